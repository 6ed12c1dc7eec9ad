#pragma once
// The language selection dialog: lists the language files of the program folder, loads the one
// the user picks into the language table and stores its file name as [Setup] Language.
//
// Result: IDOK when a language is loaded (also when it is the one already set), IDCANCEL after
// Abort. Enter, Escape and the close box do nothing: only Ok and Abort end the dialog.
#include "controls/MyFontDialog.h"

class QComboBox;

class CDlgLng : public CMyFontDialog {
    Q_OBJECT
public:
    explicit CDlgLng(QWidget* parent = nullptr);
    ~CDlgLng() override;

    void OnSelect();

protected:
    bool OnInitDialog() override;
    void OnOK() override {}
    void OnCancel() override {}
    int HelpContextId() const override { return 101; }
    // Its texts stay as they are: it is where the language is chosen, before any may be loaded.
    bool TranslatesTexts() const override { return false; }

private:
    QComboBox* combo_ = nullptr;
};
