#pragma once
// CProgressDlg: the progress window of long operations (reading and writing memories,
// synchronising, printing, the full read of the radio).
//
//     CProgressDlg progress;
//     progress.Create();                  // disables the window it belongs to
//     progress.SetCaption(title);
//     progress.SetRange(0, count, "Reading");
//     progress.SetStep(1);
//     for (...) {
//         progress.SetPos(i);             // handles waiting events, shows "Reading : i"
//         if (progress.CheckCancelButton()) break;
//     }
//     progress.DestroyWindow();           // or let it go out of scope
//
// The owner (the active modal dialog, the active window or the main window when Create runs) is
// disabled while the window shows and is enabled again however the window goes: DestroyWindow,
// hiding, or destruction. Abort, Escape and the close box only raise the cancel flag that the
// caller polls; Enter does nothing.
#include "controls/MyFontDialog.h"

#include <QPointer>

#include <functional>

class QLabel;
class QProgressBar;
class QPushButton;

class CProgressDlg : public CMyFontDialog {
    Q_OBJECT
public:
    CProgressDlg();
    ~CProgressDlg() override;
    CProgressDlg(const CProgressDlg&) = delete;
    CProgressDlg& operator=(const CProgressDlg&) = delete;

    // Shows the window (template 129) and disables its owner. The parent argument has no effect:
    // the owner is the safe owner at this moment. False when the window cannot be made (the owner
    // is then enabled again).
    bool Create(QWidget* parentIgnored = nullptr);
    void SetCaption(const QString& caption);
    void SetRange(int lower, int upper, const QString& text = QString());
    // Returns the previous step.
    int SetStep(int step);
    // Handles every waiting event, moves the bar, updates the status line; returns the previous
    // position.
    int SetPos(int pos);
    // Handles every waiting event, then tells whether Abort was pressed since the last call.
    bool CheckCancelButton();
    // How SetPos and CheckCancelButton let the waiting events be handled: by default every one of
    // them at once; a caller inside the program's waits passes its own wait (one that holds what
    // other programs ask meanwhile), or nothing to do when its waits handle them.
    void SetPump(std::function<void()> pump) { pump_ = std::move(pump); }
    void HideCancelButton();
    // Abort stays in view but takes no click.
    void DisableCancelButton();
    void ToggleShowPosition();
    // Enables the owner again and closes the window.
    bool DestroyWindow();

    QString StatusText() const;  // what the status line shows now
    int Pos() const { return pos_; }
    QWidget* Owner() const { return owner_.data(); }
    bool OwnerDisabled() const { return ownerDisabled_; }

protected:
    bool OnInitDialog() override;
    void OnOK() override {}
    void OnCancel() override { cancelled_ = true; }
    void keyPressEvent(QKeyEvent* e) override;
    void hideEvent(QHideEvent* e) override;

private:
    using CMyFontDialog::Create;
    void enableOwner();
    void updateStatus();
    void pump();

    QString statusText_;
    QProgressBar* progressBar_ = nullptr;
    QLabel* status_ = nullptr;
    int lower_ = 0;
    int upper_ = 100;
    int step_ = 10;
    int pos_ = 0;
    bool cancelled_ = false;
    bool ownerDisabled_ = false;
    bool showPosition_ = true;
    bool created_ = false;
    QPointer<QWidget> owner_;
    std::function<void()> pump_;
};
