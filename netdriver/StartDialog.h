#pragma once
// The Access Control dialog (log-in window) with its connection loop, and the wait window that
// shows the connection attempts and offers Abort.
#include "netdriver/AdapterList.h"

#include <QDialog>
#include <QString>

#include <array>
#include <vector>

class QCheckBox;
class QLineEdit;
class QPushButton;

namespace vyx::net {

class CVYXClient2App;

class CDlgWaitConn : public QDialog {
    Q_OBJECT
public:
    // F1 opens the driver's help through `app` (topic 2), as in its other dialogs.
    explicit CDlgWaitConn(CVYXClient2App& app, QWidget* parent = nullptr);
    ~CDlgWaitConn() override;
    // Blocks the owner's input while the window exists; false when it could not be created.
    bool CreateModeless(QWidget* owner);
    void setMessage(const QString& text);
    // Handles every waiting event, then tells whether Abort was pressed.
    bool IsAborted();
    void OnAbort() { aborted = true; }

    bool aborted = false;
    bool ownerDisabled = false;
    // The window was ended from outside, as the program ends its dialogs when it is asked to
    // end: the connection loop ends, and so does the Access Control dialog.
    bool endedByProgram = false;

    // Ended as any dialog (not by Abort, Enter, Escape or the close box, which do nothing).
    void done(int r) override;

protected:
    void keyPressEvent(QKeyEvent* e) override;
    void reject() override {}  // Escape does nothing here

private:
    CVYXClient2App& app_;
    QWidget* owner_ = nullptr;
    QLineEdit* edit_;
};

class CStart : public QDialog {
    Q_OBJECT
public:
    explicit CStart(CVYXClient2App& app, QWidget* parent = nullptr);

    // Fills the dialog; connects at once with AutoConnect and then ends without being shown.
    // Returns QDialog::Accepted (IDOK) or QDialog::Rejected.
    int DoModal();
    void OnInitDialog();
    void OnConnect();
    void OnOffline();
    void OnSetup();
    int GetBindAddress();
    bool FillAdapterList();

    QString server, port, password, bindAddress, netAdapter;
    int autoConnect = 0;
    bool offlineChosen = false;
    std::array<int, 4> bindOctets{};
    std::vector<AdapterRecord> adapters;
    int adapterCount = 0;
    // Steps of 10 ms between two connection attempts.
    int retrySteps = 199;

protected:
    void keyPressEvent(QKeyEvent* e) override;

private:
    void readLogin();
    void toControls();
    void fromControls();
    QString firstAddressOf(const QString& adapterName) const;
    // Refills the adapters and takes the bind address from the stored choice (or, with
    // `loneAdapterCounts`, from the only adapter there is).
    void chooseBindAddress(bool loneAdapterCounts);
    enum class LoopEnd { Connected, Aborted, EndedByProgram };
    LoopEnd connectLoop();
    void setTopmost(bool on);
    // Drops the topmost state and goes beneath the other windows, while a message or the setup
    // dialog is shown.
    void stepBack();

    CVYXClient2App& app_;
    QLineEdit* serverEdit_;
    QLineEdit* passwordEdit_;
    QCheckBox* autoCheck_;
    bool connecting_ = false;
    bool endedWhileInit_ = false;
};

}  // namespace vyx::net
