/*
 * Holds two dialogs. CDlgWaitConn is a modeless window with Abort, shown while a connection is
 * attempted. CStart reads the login settings, stores them on Connect and runs a retry loop of
 * ConnectSocket behind the wait window; it can also open CSetup or end the run offline.
 * connecting_ shuts out the other buttons and keys while the loop runs. endedWhileInit_ tells
 * DoModal that an automatic connect already ended the dialog before exec. The topmost flag is
 * dropped around message boxes and the setup dialog and set again afterwards.
 */
#include "netdriver/StartDialog.h"

#include "netdriver/DialogUnits.h"
#include "netdriver/DriverSettings.h"
#include "netdriver/SetupDialog.h"
#include "netdriver/VYXClient2App.h"
#include "platform/WinTypes.h"

#include <QApplication>
#include <QCheckBox>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>
#include <QWindow>

#include <chrono>
#include <thread>

namespace vyx::net {

// ---------------------------------------------------------------------------------------------
// Wait window

CDlgWaitConn::CDlgWaitConn(CVYXClient2App& app, QWidget* parent) : QDialog(parent), app_(app) {
    setObjectName(QStringLiteral("2004"));
    setWindowTitle(QStringLiteral("VYXClient2 - Wait Connection"));
    edit_ = new QLineEdit(this);
    edit_->setObjectName(QStringLiteral("2006"));
    edit_->setReadOnly(true);
    edit_->setAlignment(Qt::AlignCenter);
    auto* abort = new QPushButton(QStringLiteral("Abort"), this);
    abort->setObjectName(QStringLiteral("2007"));
    abort->setAutoDefault(false);
    connect(abort, &QPushButton::clicked, this, &CDlgWaitConn::OnAbort);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(edit_);
    layout->addWidget(abort, 0, Qt::AlignHCenter);
    resize(dialogUnitsSize(this, 257, 49));
}

CDlgWaitConn::~CDlgWaitConn() = default;

// The owner is the given widget or the active window, never the wait window itself; ownerDisabled
// is set only when there is an owner. Always returns true.
bool CDlgWaitConn::CreateModeless(QWidget* owner) {
    owner_ = owner ? owner : QApplication::activeWindow();
    if (owner_ == this)
        owner_ = nullptr;
    if (owner_) {
        // The owner takes no input while this window exists. The window belongs to its owner
        // and blocks it, rather than disabling it: the owner is often a modal dialog, whose own
        // loop would keep the input from any window that is not its own, Abort included.
        setParent(owner_, windowFlags());
        setWindowModality(Qt::WindowModal);
        ownerDisabled = true;
    }
    setWindowFlag(Qt::WindowStaysOnTopHint, true);
    show();
    return true;
}

void CDlgWaitConn::setMessage(const QString& text) { edit_->setText(text); }

// Any done call, whoever makes it, marks the window as ended; connectLoop checks this mark after
// every step.
void CDlgWaitConn::done(int r) {
    endedByProgram = true;
    QDialog::done(r);
}

// Processing pending events lets a click on Abort, repaints and requests to end the program be
// handled between attempts, so any handler may run inside this call.
bool CDlgWaitConn::IsAborted() {
    QCoreApplication::processEvents(QEventLoop::AllEvents);
    return aborted;
}

void CDlgWaitConn::keyPressEvent(QKeyEvent* e) {
    if (e->key() == Qt::Key_F1) {
        app_.ShowHelp(2);
        return;
    }
    if (e->key() == Qt::Key_Return || e->key() == Qt::Key_Enter || e->key() == Qt::Key_Escape)
        return;  // Enter and Escape do nothing in the wait window
    QDialog::keyPressEvent(e);
}

// ---------------------------------------------------------------------------------------------
// Access Control

CStart::CStart(CVYXClient2App& app, QWidget* parent) : QDialog(parent), app_(app) {
    setObjectName(QStringLiteral("2007"));
    setWindowTitle(QStringLiteral("VYXClient2 - Access Control"));
    setWindowFlag(Qt::WindowStaysOnTopHint, true);
    serverEdit_ = new QLineEdit(this);
    serverEdit_->setObjectName(QStringLiteral("2000"));
    passwordEdit_ = new QLineEdit(this);
    passwordEdit_->setObjectName(QStringLiteral("2002"));
    passwordEdit_->setEchoMode(QLineEdit::Password);
    autoCheck_ = new QCheckBox(QStringLiteral("Connect to startup "), this);
    autoCheck_->setObjectName(QStringLiteral("2009"));
    autoCheck_->setLayoutDirection(Qt::RightToLeft);
    auto* form = new QFormLayout;
    form->addRow(QStringLiteral("Connect to"), serverEdit_);
    form->addRow(QStringLiteral("Password"), passwordEdit_);
    form->addRow(autoCheck_);

    auto* setup = new QPushButton(QStringLiteral("Setup"), this);
    setup->setObjectName(QStringLiteral("2010"));
    auto* connectButton = new QPushButton(QStringLiteral("Connect"), this);
    connectButton->setObjectName(QString::number(IDOK));
    connectButton->setDefault(true);
    auto* exitButton = new QPushButton(QStringLiteral("Exit"), this);
    exitButton->setObjectName(QString::number(IDCANCEL));
    auto* offline = new QPushButton(QStringLiteral("Off-Line"), this);
    offline->setObjectName(QStringLiteral("2011"));
    for (QPushButton* b : {setup, exitButton, offline})
        b->setAutoDefault(false);
    connect(connectButton, &QPushButton::clicked, this, &CStart::OnConnect);
    // While the connect loop runs, Exit does nothing.
    connect(exitButton, &QPushButton::clicked, this, [this] {
        if (!connecting_)
            reject();
    });
    connect(offline, &QPushButton::clicked, this, &CStart::OnOffline);
    connect(setup, &QPushButton::clicked, this, &CStart::OnSetup);

    auto* buttons = new QHBoxLayout;
    buttons->addWidget(setup);
    buttons->addStretch();
    buttons->addWidget(connectButton);
    buttons->addWidget(offline);
    buttons->addWidget(exitButton);
    auto* top = new QVBoxLayout(this);
    top->addLayout(form);
    top->addLayout(buttons);
    resize(dialogUnitsSize(this, 208, 85));
}

// While connecting, every key but F1 is swallowed, so Escape cannot end the dialog in the middle
// of the loop.
void CStart::keyPressEvent(QKeyEvent* e) {
    if (e->key() == Qt::Key_F1) {
        app_.ShowHelp(2);
        return;
    }
    if (connecting_)
        return;
    QDialog::keyPressEvent(e);
}

void CStart::setTopmost(bool on) {
    // Told to the window system without hiding the window: a dialog hidden while it runs
    // modally ends its run, as Exit would.
    const Qt::WindowFlags flags = on ? windowFlags() | Qt::WindowStaysOnTopHint : windowFlags() & ~Qt::WindowStaysOnTopHint;
    overrideWindowFlags(flags);
    // The native window, when it exists, gets the flags as well; raising happens only when turning
    // the flag on for a visible window.
    if (QWindow* window = windowHandle())
        window->setFlags(flags);
    if (on && isVisible())
        raise();
}

// Drops the topmost flag and lowers the dialog so a message box or the setup dialog opened next is
// not hidden behind it.
void CStart::stepBack() {
    setTopmost(false);
    show();
    lower();
}

void CStart::readLogin() {
    DriverSettings s(&app_.ini());
    server = s.server();
    port = s.port();
    password = QString::fromLatin1(s.plainPasswordForDialog());
}

bool CStart::FillAdapterList() {
    adapters = BuildAdapterList();
    adapterCount = int(adapters.size());
    return adapterCount > 0;
}

// Empty when no adapter has that name, ignoring case.
QString CStart::firstAddressOf(const QString& adapterName) const {
    for (const AdapterRecord& a : adapters)
        if (a.Name().compare(adapterName, Qt::CaseInsensitive) == 0)
            return a.AddressAt(0);
    return QString();
}

void CStart::chooseBindAddress(bool loneAdapterCounts) {
    // The first address of the adapter the user chose; at the opening a lone adapter is used
    // whatever the choice. Without either the system picks the address to connect from.
    bindAddress = QStringLiteral("000.000.000.000");
    FillAdapterList();
    netAdapter = DriverSettings::profileString(QStringLiteral("Setup/NetAdapter"), QStringLiteral("0"));
    // Example: two adapters and a stored name matching neither leaves the all-zero text,
    // GetBindAddress sums it to 0, and connectLoop passes an empty bind string.
    const QString a = loneAdapterCounts && adapterCount == 1 ? adapters.front().AddressAt(0) : firstAddressOf(netAdapter);
    if (!a.isEmpty())
        bindAddress = a;
}

void CStart::OnInitDialog() {
    app_.language().TranslateDialog(this);
    DriverSettings s(&app_.ini());
    readLogin();
    autoConnect = s.autoConnect();
    chooseBindAddress(true);
    toControls();
}

// With automatic connect, OnConnect runs before exec. If it ended the dialog, its result is
// returned without running exec; if it failed, exec shows the dialog after the error message.
int CStart::DoModal() {
    OnInitDialog();
    if (autoConnect != 0) {
        OnConnect();
        if (endedWhileInit_)
            return result();
    }
    return exec();
}

void CStart::toControls() {
    serverEdit_->setText(server);
    passwordEdit_->setText(password);
    autoCheck_->setChecked(autoConnect != 0);
}

void CStart::fromControls() {
    server = serverEdit_->text();
    password = passwordEdit_->text();
    autoConnect = autoCheck_->isChecked() ? 1 : 0;
}

// Each part counts only its leading digits, capped at 99999, so "12x" reads as 12. A text without
// exactly four parts returns 0 and leaves bindOctets as it was. A nonzero sum means at least one
// octet is nonzero.
int CStart::GetBindAddress() {
    const QStringList parts = bindAddress.split(QLatin1Char('.'));
    if (parts.size() != 4)
        return 0;
    int sum = 0;
    for (int i = 0; i < 4; ++i) {
        int v = 0;
        for (QChar c : parts[i]) {
            if (c.unicode() < '0' || c.unicode() > '9')
                break;
            v = std::min(v * 10 + (c.unicode() - '0'), 99999);
        }
        bindOctets[std::size_t(i)] = v;
        sum += v;
    }
    return sum;
}

CStart::LoopEnd CStart::connectLoop() {
    const QString bind = GetBindAddress() != 0
                             ? QStringLiteral("%1.%2.%3.%4").arg(bindOctets[0]).arg(bindOctets[1]).arg(bindOctets[2]).arg(bindOctets[3])
                             : QString();
    // Local to the loop, so the window goes away on every return.
    CDlgWaitConn wait(app_);
    wait.setMessage(app_.language().FormatText(driverString(IDS_WAIT_CONNECTION), server, port));
    // Our own buttons stay out of action while the loop runs.
    wait.CreateModeless(this);
    app_.language().TranslateDialog(&wait);
    // The events handled between the attempts may end the program, which ends its dialogs, the
    // wait window among them: the loop ends at its next step then.
    for (;;) {
        if (wait.endedByProgram)
            return LoopEnd::EndedByProgram;
        wait.repaint();
        if (app_.ConnectSocket(server, port, bind))
            return LoopEnd::Connected;
        // Pause between attempts: each step sleeps 10 ms after handling events, so 100 steps wait
        // about a second.
        for (int step = 0; step < retrySteps; ++step) {
            wait.repaint();
            if (wait.IsAborted() || wait.endedByProgram)
                break;
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        if (wait.endedByProgram)
            return LoopEnd::EndedByProgram;
        if (wait.IsAborted())
            return LoopEnd::Aborted;
    }
}

void CStart::OnConnect() {
    if (connecting_)
        return;
    fromControls();
    DriverSettings s(&app_.ini());
    // The topmost flag is dropped so the message box can be seen, then set again; nothing is
    // stored and no attempt is made.
    if (!s.canStore(password.toLatin1())) {
        setTopmost(false);
        app_.showMessage(app_.language().Translate(driverString(IDS_PASSWORD_NOT_USABLE)), MB_ICONSTOP);
        setTopmost(true);
        return;
    }
    // Stored before any attempt, so the values stay stored even when the connection fails.
    s.setServer(server);
    s.setPort(port);
    s.setIntValue(QStringLiteral("AutoConnect"), autoConnect);
    s.storePlainPassword(password.toLatin1());

    connecting_ = true;
    const LoopEnd loop = connectLoop();
    // A failure in StartReceiving after a successful connect is reported as a failed connection,
    // the same as a failed attempt.
    const bool connected = loop == LoopEnd::Connected && app_.StartReceiving();
    connecting_ = false;
    if (connected) {
        fromControls();
        offlineChosen = false;
        // Set together with done so DoModal, after an automatic connect, skips exec.
        endedWhileInit_ = true;
        done(QDialog::Accepted);
        return;
    }
    if (loop == LoopEnd::EndedByProgram) {
        // The program ends: so does this dialog, as through Exit, without a word.
        endedWhileInit_ = true;
        done(QDialog::Rejected);
        return;
    }
    stepBack();
    app_.showMessage(app_.language().FormatText(driverString(IDS_ERROR_CONNECTION), server, port), MB_ICONSTOP);
    setTopmost(true);
}

void CStart::OnOffline() {
    if (connecting_)
        return;
    // Accepted like a connection; offlineChosen is what sets this end apart.
    offlineChosen = true;
    fromControls();
    endedWhileInit_ = true;
    done(QDialog::Accepted);
}

void CStart::OnSetup() {
    if (connecting_)
        return;
    stepBack();
    CSetup setup(app_, this);
    const int r = setup.DoModal();
    setTopmost(true);
    if (r != QDialog::Accepted)
        return;
    // Recomputed with false, so the adapter chosen in setup counts even when only one exists; the
    // login is reread because setup may have changed server or password.
    chooseBindAddress(false);
    readLogin();
    toControls();
    // Login-only changes just refresh the fields; any other change ends the dialog as rejected
    // after the restart message.
    if (setup.changedExceptLogin != 0) {
        setTopmost(false);
        app_.showMessage(app_.language().Translate(driverString(IDS_RESTART_PROGRAM)), MB_ICONEXCLAMATION);
        endedWhileInit_ = true;
        done(QDialog::Rejected);
    }
}

}  // namespace vyx::net
