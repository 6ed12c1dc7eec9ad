#pragma once
// A page of the main window's tab control: a CMyFontDialog made as a child widget of the window
// it is created in. Enter and Escape never close or hide a page.
//
// A page handles its own commands. With forwardCommands set, every command is also passed to
// the parent window (when that is a CMyFontDialog) and the parent's answer is the result;
// forwardNotifications does the same for notifications (OnNotify).
#include "controls/MyFontDialog.h"

class CTabPageSSL : public CMyFontDialog {
    Q_OBJECT
public:
    explicit CTabPageSSL(int templateId, QWidget* parent = nullptr);
    ~CTabPageSSL() override;

    // Builds the page from its template as a child of `parent` (hidden until shown).
    bool Create(int templateId, QWidget* parent) override;

    // A control notification (code = what happened); true when handled.
    virtual bool OnNotify(int id, int code);
    bool OnCommand(int id, int code) override;

    bool forwardCommands = false;
    bool forwardEvents = false;
    bool forwardNotifications = false;

protected:
    void OnOK() override {}
    void OnCancel() override {}

private:
    CMyFontDialog* parentDialog() const;
};
