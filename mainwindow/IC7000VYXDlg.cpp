#include "mainwindow/IC7000VYXDlg.h"
#include "scanner/Scan.h"
#include "mainwindow/FramePlacement.h"

#include "mainwindow/MainLook.h"
#include "mainwindow/PanelBandsWindow.h"
#include "mainwindow/PanelFront.h"
#include "mainwindow/PanelLogic.h"

#include "app/AboutDlg.h"
#include "app/Conversions.h"
#include "app/DebugLogLanguage.h"
#include "app/RigDriver.h"
#include "app/IC7000VYXApp.h"
#include "audio/AudioRecorder.h"
#include "controls/ButtonST.h"
#include "controls/ColorEdit.h"
#include "controls/DialogBuilder.h"
#include "controls/NumEdit.h"
#include "controls/PeakMeter.h"
#include "controls/ProgressDlg.h"
#include "controls/Sliders.h"
#include "controls/SmallDialogs.h"
#include "memories/QuickSet.h"
#include "platform/MessageBoxService.h"
#include "platform/ProgramFolder.h"
#include "platform/EndMark.h"
#include "platform/LastWord.h"
#include "platform/EndSignals.h"
#include "platform/TerminationSignals.h"
#include "platform/WinTypes.h"
#include "shared/DataFiles.h"
#include "shared/Ini.h"
#include "shared/IniEngine.h"
#include "shared/Registry.h"
#include "shared/Language.h"
#include "shared/PumpWait.h"
#include "integration/RemoteControl.h"

#include <QScopeGuard>
#include "shared/UtcClock.h"
#include "shared/ToolTipLoc.h"

#include <QAbstractButton>
#include <QApplication>
#include <QCloseEvent>
#include <QContextMenuEvent>
#include <QKeySequence>
#include <QShortcut>
#include <QComboBox>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QFileInfo>
#include <QGroupBox>
#include <QGuiApplication>
#include <QWindow>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QProgressBar>
#include <QScreen>
#include <QSettings>
#include <QSlider>
#include <QTabWidget>
#include <QThread>
#include <QTimer>

#include <utility>
#include <QTimeZone>
#include <QTimerEvent>
#include <QVBoxLayout>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <limits>
#include <utility>

using namespace vyx;

namespace {

constexpr int kMainTimerId = 1;
// The start-up's pause once the floating windows are shown.
constexpr int kStartUpPauseMs = 500;

// The controls of the main window that are the program's own classes.
// The factories are process-wide, so the main window and every other dialog build a control
// kind alike: one registration serves them all.
void registerMainWindowControls() { vyx::registerProgramControls(); }

// Index in the mode list of a CI-V mode code; -1 for an unknown code.
int modeIndexOfCode(std::uint8_t code) {
    if (code <= 0x08) return code;
    if (code == mode::kDv) return 9;
    return -1;
}

std::uint8_t bcd(int v) { return static_cast<std::uint8_t>(((v / 10) % 10) << 4 | (v % 10)); }

// A link that carries nothing: the program runs off line.
class OfflineLink : public MainLink {
public:
    int LoadSettings(int) override {
        offline_ = true;
        return CONNECTION_LINK_UP;
    }
    int MeasureLinkDelay() override { return -1; }
    void ClosePorts() override {}
    bool HasLink() const override { return false; }
    bool IsLinkUp() const override { return true; }
    bool DriverMode() const override { return false; }
    bool DriverHasAudio() const override { return false; }
    bool DriverRecording() const override { return false; }
    bool DummyDriver() const override { return false; }
    bool DriverSetupDone() const override { return false; }
    bool Offline() const override { return offline_; }
    void SetOffline(bool on) override { offline_ = on; }
    int ReplyWaitMs() const override { return 1000; }
    int AudioRecorderMode() const override { return 0; }
    bool LogOn() const override { return false; }
    const ConnectionSettings& Settings() const override { return settings_; }
    void ReleaseDriver() override {}
    void StopDriver() override {}
    bool DriverHasPtt() const override { return false; }
    void DriverPtt(bool) override {}
    // No port is opened without a link: the CAT port is not there either.
    int OpenAuxPort(int port) override { return port < 1 ? 1 : 4; }
    void CloseAuxPort() override {}
    int AuxPortNumber() const override { return 0; }
    int SetLine(bool, int, int) override { return -1; }

private:
    bool offline_ = true;
    ConnectionSettings settings_;
};

}  // namespace

CIC7000VYXDlg::LinkFactory CIC7000VYXDlg::linkFactory_;

void CIC7000VYXDlg::SetLinkFactory(LinkFactory factory) { linkFactory_ = std::move(factory); }

CIC7000VYXDlg::CIC7000VYXDlg(QWidget* parent)
    : CMyFontDialog(102, parent),
      sender_(*this, commandThread),
      parser_(state, *this, *this),
      poller_(state, *this, *this),
      readBacks_([this] { return Closing() || state.shuttingDown != 0; },
                 // A wait or an operation holds, not only the read-backs' own hold while the radio is away.
                 [this] { return HeldByOthers(); }) {
    registerMainWindowControls();
    // What another program's request starts after its answer (the rig read again, the full read,
    // Split's visit) is theirs: it counts in their share of the line, so that the user's own
    // actions reach the radio within about a second however much they start.
    readBacks_.setOthers([] { return vyx::OutsideRequests::serving() != nullptr; },
                         [this](bool on) { sender_.SetActingForOthers(on); });
    state.visitStayMs = qEnvironmentVariableIntValue("VYX_TEST_VISIT_MS");
    // The debug log's header, link-test and time-out lines speak the loaded language; a waiting
    // command that runs out of time leaves its line in the log.
    logFile.SetFormatter(vyx::LanguageLogFormatter());
    sender_.SetLog(&logFile);
    parser_.setPoller(&poller_);
    indicatorClock_.start();
    indicatorTimer_.setSingleShot(true);
    connect(&indicatorTimer_, &QTimer::timeout, this, [this] { applyLinkIndicators(); });
    g_pumpWaitAbort = 0;
    // Other programs are served again (an earlier window of this process may have closed the
    // way in); what waited for a hold to end goes on once the held requests were served.
    vyx::OutsideRequests::open();
    vyx::OutsideRequests::setAfterRelease(this, [this] {
        readBacks_.poke();
        if (continuePending_) ContinueAfterStop();
    });
    state.startingUp = 1;
    state.currentVfo = kVfoUnknown;
    state.bandTrackingOn = 1;
    class WindowUtcClock : public vyx::UtcClock {
    public:
        explicit WindowUtcClock(CIC7000VYXDlg& d) : d_(d) {}
        QDateTime utcNow() const override { return vyx::UtcFromLocal(d_.clock(), d_.utcOffsetHours); }

    private:
        CIC7000VYXDlg& d_;
    };
    utcClock_ = std::make_unique<WindowUtcClock>(*this);
    vyx::setProgramUtcClock(utcClock_.get());
    CreateCompanionObjects();
    if (linkFactory_) link_ = linkFactory_(*this);
    if (!link_) link_ = makeConnectionLink(*this, ini(), commandThread, logFile, this, this);
    if (!link_) link_ = std::make_unique<OfflineLink>();
}

CIC7000VYXDlg::~CIC7000VYXDlg() {
    // A window that goes with its link still running (its shutdown never ran) releases the
    // transmitter as an end of the process would.
    if (lastWordToken_ != 0) vyx::sayLastWordOf(lastWordToken_);
    DisarmLastWord();
    // What this window's link changed on the radio means nothing to another.
    vyx::endledger::dropRadio();
    vyx::OutsideRequests::setAfterRelease(this, {});
    awayHold_.reset();
    // The engine must not hand anything to a window that is going away.
    commandThread.ClearQueues();
    commandThread.Stop(true);
    DeleteCompanionObjects();
    if (&vyx::programUtcClock() == utcClock_.get()) vyx::setProgramUtcClock(nullptr);
}

CIni& CIC7000VYXDlg::ini() const { return theApp.ini; }
CLanguage& CIC7000VYXDlg::language() const { return theLanguage(); }

QTabWidget* CIC7000VYXDlg::tabCtrl() const { return qobject_cast<QTabWidget*>(GetDlgItem(2000)); }

// ---------------------------------------------------------------------------------------------
// The modal loop and the start-up

int CIC7000VYXDlg::DoModal() {
    if (!buildFromTemplate(102)) return -1;
    // The main window blocks nothing: its floating windows (bank editors, quick set, PTT window,
    // recorder, compact window) take input while it runs. Its own loop, not QDialog::exec(),
    // which would make it application modal and end when the compact window hides it.
    setWindowModality(Qt::NonModal);
    ended_ = false;
    const bool ready = OnInitDialog();
    // Asked to end while the start-up ran its last steps: the window has its settings and ends
    // through the shutdown.
    if (ready && !state.shuttingDown && !ended_ && vyx::programEndRequested()) ShutDown();
    if (!ready || state.shuttingDown || ended_) {
        hide();
        return ended_ ? result() : IDCANCEL;
    }
    setResult(0);
    show();
    QEventLoop loop;
    runLoop_ = &loop;
    inModalLoop_ = true;
    outerLoopLevel_ = QThread::currentThread()->loopLevel() + 1;
    if (!ended_) loop.exec(QEventLoop::DialogExec);
    inModalLoop_ = false;
    runLoop_ = nullptr;
    return result();
}

void CIC7000VYXDlg::done(int r) {
    ended_ = true;
    CMyFontDialog::done(r);
    if (runLoop_) runLoop_->exit();
}

bool CIC7000VYXDlg::StartWindow() {
    if (!buildFromTemplate(102)) return false;
    outerLoopLevel_ = QThread::currentThread()->loopLevel();
    return OnInitDialog();
}

bool CIC7000VYXDlg::OnInitDialog() {
    trace(QStringLiteral("translate"));
    buildSystemMenu();
    if (!captionText.isEmpty()) setWindowTitle(captionText);
    state.filterPrefix = GetDlgItemText(1028);
    dataFolder = theApp.programFolder;
    if (dataFolder.isEmpty()) dataFolder = programFolder();
    if (!dataFolder.endsWith(QLatin1Char('/'))) dataFolder += QLatin1Char('/');

    // The connection: repeated while the user asks for the setup dialog. Asked to end during it,
    // the window goes before it has loaded anything it would save.
    if (!ConnectionLoop(0) || vyx::programEndRequested()) return false;
    EnablePolling(false);
    showLinkIndicators(2);
    // The program's icon, also for its other windows and the About boxes that show it.
    QApplication::setWindowIcon(programIcon());
    setWindowIcon(programIcon());

    PrepareScanLogFolder();
    trace(QStringLiteral("companion windows"));
    CreateCompanionWindows();
    AddTabPages();
    delete bandPanel_;
    bandPanel_ = new CBandPanel(*this);
    bandPanel_->Attach();

    // Tooltips and caption.
    addMainToolTips(ToolTip(), *this, false);
    setWindowTitle(BaseCaption());
    ini().WriteString(QStringLiteral("Setup"), QStringLiteral("Version"), VersionText());
    const QString operatorName = qEnvironmentVariable("USER");
    setText(RigWindow::Main, 1047, Text(106).replace(QLatin1String("%1"), state.callSign).replace(QLatin1String("%2"), operatorName));

    setUpNumberFields();
    lineUpStepButtons(*this);
    CreateFrontPanel();
    createMeters();
    addMainToolTips(ToolTip(), *this, true);
    // The scheme again, now that the meters and the pages are there.
    applyMainWindowColours(*this, AppliedColourScheme(this), true);
    placeMainWindow();
    // The tuning scales: their skins, their mouse reports (a release tunes, the right button
    // types a frequency); the general scale shows only outside the bands.
    for (const auto& [id, skin] : {std::pair{1236, 285}, std::pair{1250, 286}})
        if (auto* scale = DlgItem<CZipSliderCtl>(id)) {
            scale->SetSkin(skin);
            scale->EnableMouseNotify();
        }
    if (QWidget* w = GetDlgItem(1250)) w->hide();

    // The Mode button's menu: the mode names the rig model offers.
    if (auto* b = DlgItem<CMyBtnST>(1113)) {
        for (int i = 0; i < 10 && i < state.modeNames.size(); ++i) b->AddMenuItem(32774 + i, state.modeNames.at(i));
    }
    // The Filter button's menu: the filter numbers; the button shows them after its prefix.
    if (auto* b = DlgItem<CMyBtnST>(1028))
        for (int i = 0; i < 3; ++i) b->AddMenuItem(32784 + i, QString::number(i + 1));

    // The front panel's controls, connected anew to the widgets just built.
    delete frontPanel_;
    frontPanel_ = new CFrontPanel(*this);

    if (state.startingUp == 1) {
        ApplyRigModelUi();
        // The floating windows beside the main window before the radio is asked anything, then
        // a pause in which nothing is handled.
        PlaceTxRxWindow();
        PlaceAudioRecorderWindow();
        PlaceQuickSetWindow();
        keepInputAtStart();
        trace(QStringLiteral("floating windows"));
        // A signal to end cuts it short, and the start-up ends at its next wait.
        vyx::pauseUnlessEndSignalled(kStartUpPauseMs);
        state.startingUp = 0;
    }
    localTimeLabel = Text(1169);
    utcTimeLabel = Text(1170);
    StartTimer();
    state.fullPolling = ini().GetInt(QStringLiteral("CurrentSet"), QStringLiteral("Polling"), 0) != 0;
    setChecked(RigWindow::Main, 1053, state.fullPolling);
    setChecked(RigWindow::Main, 1041, ini().GetInt(QStringLiteral("CurrentSet"), QStringLiteral("Cluster"), 0) != 0);

    // The link test.
    if (!state.offline) {
        trace(QStringLiteral("link test"));
        state.linkTestRunning = 0;
        const int delay = link_->MeasureLinkDelay();
        setEnabled(true);
        if (!ApplyMeasuredDelay(delay) || vyx::programEndRequested()) {
            ShutDown();
            return false;
        }
    }

    // "Initialization in progress..." without the step number; nothing here can be stopped.
    OpenProgress(1, 4, Text(1514), {false, ProgressAbort::Disabled});
    SetProgress(1);
    paramBuffer.fill(0);
    paramBuffer[0] = 0x00;
    paramBuffer[1] = 0x92;
    paramBuffer[2] = 0x00;
    trace(QStringLiteral("set-mode 0092"));
    SendCommand(0x1A, 0x05, paramBuffer.data(), false);
    ShowStoredMemoryBanks();
    SetProgress(2);
    trace(QStringLiteral("resync"));
    Resync();
    EnablePolling(false);
    SetProgress(3);
    trace(QStringLiteral("duplex offsets"));
    ReadDuplexOffsets();
    SetProgress(4);
    StartDdeServer();
    if (vyx::programEndRequested()) {
        CloseProgress();
        ShutDown();
        return false;
    }
    trace(QStringLiteral("start-up programs"));
    RunStartupPrograms();
    CloseProgress();

    QString caption = windowTitle();
    if (state.effectiveRigModel() == kRigOther)
        caption += QStringLiteral(" - ") + VersionText();
    else
        caption += QStringLiteral("  -  RTX: ") + Text(200 + state.effectiveRigModel());
    setWindowTitle(caption);
    EnablePolling(true);
    trace(QStringLiteral("polling on"));
    // The start-up is over: the input is where it belongs, from here on the user moves it.
    takeInputBack(QGuiApplication::focusWindow());
    delete inputGuard_.data();
    return !state.closing;
}

void CIC7000VYXDlg::keepInputAtStart() {
    // A window manager gives the input to a window it maps: the companion windows just shown
    // beside the main window must not keep it, the operator starts in the main window (its keys
    // and tooltips). Through the rest of the start-up, while its progress windows come and go and
    // the input may fall back on a companion when they close; never once the user has clicked one.
    delete inputGuard_.data();
    auto* guard = new QObject(this);
    inputGuard_ = guard;
    connect(qApp, &QGuiApplication::focusWindowChanged, guard, [this](QWindow* focus) { takeInputBack(focus); });
    takeInputBack(QGuiApplication::focusWindow());
}

void CIC7000VYXDlg::takeInputBack(QWindow* focus) {
    if (!inputGuard_ || !focus || focus == windowHandle()) return;
    for (QWidget* c : {static_cast<QWidget*>(g_pAudioRecorder), static_cast<QWidget*>(g_pTxRx),
                       static_cast<QWidget*>(g_pQuickSet)}) {
        if (!c || c->windowHandle() != focus) continue;
        if (QGuiApplication::mouseButtons() != Qt::NoButton) {
            delete inputGuard_.data();  // the user's own choice
            return;
        }
        if (isVisible() && !isMinimized()) activateWindow();
        return;
    }
}

void CIC7000VYXDlg::buildSystemMenu() {
    if (systemMenu_) return;
    systemMenu_ = new QMenu(this);
    systemMenu_->setObjectName(QStringLiteral("systemMenu"));
    auto add = [this](const QString& text, int command) {
        QAction* a = systemMenu_->addAction(text);
        a->setData(command);
        connect(a, &QAction::triggered, this, [this, command] { OnSysCommand(command); });
    };
    add(tr("Minimize"), kScMinimize);
    add(tr("Close"), kScClose);
    const QString about = Text(101);
    if (!about.isEmpty()) {
        systemMenu_->addSeparator();
        add(about, kIdmAboutBox);
    }
    auto* shortcut = new QShortcut(QKeySequence(Qt::SHIFT | Qt::Key_F10), this);
    connect(shortcut, &QShortcut::activated, this,
            [this] { systemMenu_->popup(mapToGlobal(QPoint(width() / 2, height() / 4))); });
}

void CIC7000VYXDlg::contextMenuEvent(QContextMenuEvent* event) {
    if (!systemMenu_) return;
    // The system menu belongs to the window's background (and its plain texts and frames); a
    // control that passes the right button on keeps it from opening over the control.
    QWidget* under = childAt(event->pos());
    if (under && !qobject_cast<QLabel*>(under) && !qobject_cast<QGroupBox*>(under)) {
        event->ignore();
        return;
    }
    systemMenu_->popup(event->globalPos());
    event->accept();
}

void CIC7000VYXDlg::OnSysCommand(int command) {
    if ((command & 0xFFF0) == kIdmAboutBox) {
        CAboutDlg about(this);
        about.productTexts = theApp.productTexts;
        about.versionText = VersionText();
        about.ini = &ini();
        about.DoModal();
        return;
    }
    if ((command & 0xFFF0) == kScClose) {
        OnExit();
        return;
    }
    if ((command & 0xFFF0) == kScMinimize) showMinimized();
}

QString CIC7000VYXDlg::ProgramTitle() const {
    const QString title = theApp.productTexts.value(0);
    return title.isEmpty() ? QStringLiteral("IC7000VYX") : title;
}

QString CIC7000VYXDlg::BaseCaption() const {
    QString caption = ProgramTitle() + QStringLiteral(" - ") + const_cast<CIC7000VYXDlg*>(this)->VersionText();
    if (link_ && link_->DummyDriver()) caption += QStringLiteral(" - ") + theLanguage().GetText(198);
    return caption;
}

QString CIC7000VYXDlg::ReSetupCaption() const {
    QString caption = ProgramTitle() + QStringLiteral(" - Ver. ") + const_cast<CIC7000VYXDlg*>(this)->VersionText();
    const int beta = ini().GetInt(QStringLiteral("Setup"), QStringLiteral("Beta"), 0);
    if (beta != 0) caption += theLanguage().FormatText(QStringLiteral(" BETA %d"), beta);
    return caption;
}

bool CIC7000VYXDlg::ConnectionLoop(int first) {
    int result = link_->LoadSettings(first);
    for (;;) {
        trace(QStringLiteral("connection %1").arg(result));
        if (result == CONNECTION_END_PROGRAM || vyx::programEndRequested()) return false;
        if (result == CONNECTION_NOT_VALID) {
            language().MessageBox(102, MB_OK | MB_ICONERROR);
            return false;
        }
        if (result == CONNECTION_SETUP_FIRST) {
            result = link_->LoadSettings(1);
            continue;
        }
        if (result == CONNECTION_TRY_AGAIN) {
            result = link_->LoadSettings(0);
            continue;
        }
        break;
    }
    AfterConnection();
    return true;
}

// What the window takes over from a connection set-up that ended with a link (or off line).
void CIC7000VYXDlg::AfterConnection() {
    state.offline = link_->Offline() ? 1 : 0;
    state.replyWaitMs = link_->ReplyWaitMs();
    sender_.SetReplyWaitMs(state.replyWaitMs);
    audioRecorderMode = link_->AudioRecorderMode();
    if (state.offline) ShowOfflineText();
    // Registered anew with each link: its ends run before the objects of a driver loaded for it
    // go.
    if (commandThread.IsRunning()) ArmLastWord();
}

bool CIC7000VYXDlg::ApplyMeasuredDelay(int delay) {
    if (delay >= 0) {
        poller_.applyLinkDelay(delay);
        sender_.SetReplyWaitMs(state.replyWaitMs);
        if (commandThread.IsRunning()) commandThread.SetTiming(state.replyWaitMs, state.idlePeriodMs);
        ShowDelay(QStringLiteral("%1 ms").arg(delay));
        return true;
    }
    const int choice = ShowNoPort(ini().GetInt(QStringLiteral("Setup"), QStringLiteral("Porta"), 0), false);
    if (choice == NOPORT_EXIT) return false;
    if (choice == NOPORT_OFFLINE) {
        state.offline = 1;
        link_->SetOffline(true);
        ShowOfflineText();
    }
    return true;
}

void CIC7000VYXDlg::setUpNumberFields() {
    if (auto* e = DlgItem<CNumEdit>(1000)) {
        e->SetFormat(0, ',', 0, 0, 9, 0, 0, 1);
        e->EnableRightClickNotify();
        QFont f(GetDialogFontFace());
        f.setPointSizeF(static_cast<int>(GetDialogFontSize() * 3.2));
        f.setWeight(QFont::Black);
        e->setFont(f);
        e->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    }
    for (int id : {1045, 1046, 1009, 1323})
        if (auto* e = DlgItem<CNumEdit>(id)) e->SetFormat(0, ',', 0, 0, 9, 0, 0, 0);
    for (int id : {1011, 1013})
        if (auto* e = DlgItem<CNumEdit>(id)) e->SetFormat(1, ',', 0, 0, 11, 0, 0, 0);
}

void CIC7000VYXDlg::createMeters() {
    meters_.clear();
    for (CPeakMeterCtrl* m : vyx::createMeters(*this, AppliedColourScheme(this))) meters_.append(m);
    for (int i = 0; i < meters_.size(); ++i) showMeter(i, 0);
}

int CIC7000VYXDlg::MeterValue(int meter) const {
    return meter >= 0 && meter < meters_.size() && meters_.at(meter) ? meters_.at(meter)->Value() : -1;
}

void CIC7000VYXDlg::placeMainWindow() {
    const int top = profileInt(QStringLiteral("CurrentSet"), QStringLiteral("MainTop"), 0);
    const int bottom = profileInt(QStringLiteral("CurrentSet"), QStringLiteral("MainBottom"), 0);
    const int left = profileInt(QStringLiteral("CurrentSet"), QStringLiteral("MainLeft"), 0);
    // Where it was left, kept on the screens the desktop has now.
    const bool stored = top != 0 || bottom != 0;
    if (stored) PlaceFrame(this, QPoint(left, top));
    // Shown at once, so the operator sees the link come up.
    show();
}

void CIC7000VYXDlg::ApplyRigModelUi() {
    const QStringList removed = state.applyRigModel();
    if (auto* b = DlgItem<CMyBtnST>(1113)) {
        for (int i = state.modesOfModel; i < 10; ++i) b->RemoveMenuItem(32774 + i);
    }
    if (state.effectiveRigModel() == kRigIc7100) {
        if (QWidget* w = GetDlgItem(1059)) w->setEnabled(false);
        if (auto* s = qobject_cast<QSlider*>(GetDlgItem(1293))) s->setRange(0, 0);
    }
    ApplyModelToCompanionLists(removed);
}

// The front panel's handlers are connected to the controls here.
void CIC7000VYXDlg::CreateFrontPanel() {}

// ---------------------------------------------------------------------------------------------
// Files

void CIC7000VYXDlg::PrepareScanLogFolder() {
    // The scanner's recordings stay where they are: a missing ScanLog.dat no longer means that
    // nobody wants them, and the operator's recordings are never deleted behind their back.
    QDir(dataFolder).mkpath(QStringLiteral("ScanLog"));
}

void CIC7000VYXDlg::RunStartupPrograms() {
    const StartupPlan plan = readStartupPlan(dataFolder);
    // Said as it is: what was not read was not started, and the file stays as it is.
    if (plan.cutShort) {
        const QString path = resolveFile(QDir::cleanPath(dataFolder), QStringLiteral("Startup.dat"));
        tellFileOnce(path,
                     theLanguage().FormatMessageId(61105, {QDir::toNativeSeparators(path),
                                                           QString::number(limits::kStartupPrograms),
                                                           QString::number(limits::kLineBytes)}),
                     MB_ICONWARNING);
    }
    startupQueue_ = plan.launches;
    StartNextStartupProgram();
}

void CIC7000VYXDlg::StartNextStartupProgram() {
    if (state.closing) startupQueue_.clear();
    if (startupQueue_.isEmpty()) return;
    const StartupLaunch launch = startupQueue_.takeFirst();
    if (processStarter) processStarter(launch.program, launch.arguments, launch.workingDirectory);
    // One program per turn of the event loop: the window and the signals are served between starts.
    if (!startupQueue_.isEmpty()) QTimer::singleShot(0, this, [this] { StartNextStartupProgram(); });
}

void CIC7000VYXDlg::RunHelperProgram(bool update) {
    Q_UNUSED(update);
    const QDir dir(dataFolder);
    QString program = dir.filePath(QStringLiteral("Zembrak"));
    for (const QString& name : dir.entryList(QDir::Files))
        if (name.compare(QLatin1String("Zembrak"), Qt::CaseInsensitive) == 0 ||
            name.compare(QLatin1String("Zembrak.exe"), Qt::CaseInsensitive) == 0)
            program = dir.filePath(name);
    const QString iniPath = resolveFile(QDir::cleanPath(dataFolder), QStringLiteral("IC7000VYX.INI"));
    if (processStarter) processStarter(program, {QStringLiteral("GetUpdateFromWeb"), iniPath}, dataFolder);
}

// ---------------------------------------------------------------------------------------------
// Sending, waiting, answers and idle notices

SendResult CIC7000VYXDlg::SendCommand(std::uint8_t cmd, std::uint8_t sub, std::uint8_t* data, bool wait) {
    sender_.SetRigAddress(state.rigAddress);
    sender_.SetRigModel(state.effectiveRigModel());
    return sender_.SendCommand(cmd, sub, data, wait);
}

void CIC7000VYXDlg::sendPolling(std::uint8_t cmd, std::uint8_t sub, std::uint8_t* data) {
    SendPollingRead(cmd, sub, data, nullptr);
}

vyx::SendResult CIC7000VYXDlg::SendPollingRead(std::uint8_t cmd, std::uint8_t sub, std::uint8_t* data, std::uint64_t* sequence) {
    sender_.SetRigAddress(state.rigAddress);
    sender_.SetRigModel(state.effectiveRigModel());
    return sender_.SendPolling(cmd, sub, data, vyx::kParamBufferSize, sequence);
}

bool CIC7000VYXDlg::SendTransmitFrame(std::uint8_t sub, std::uint8_t value) {
    std::array<std::uint8_t, 255> buffer{};
    buffer[0] = value;
    if (value != 0x00) {
        // Released for the terminal's stop: nothing keys the radio until the program goes on.
        if (KeyingPaused()) return false;
        // A key while a read has the radio on the other VFO (Split's visit) would put the carrier
        // there: the radio goes back to the VFO in use first. A release served meanwhile (another
        // program's, which never waits) came after this key: the key does not go out after it.
        const std::uint64_t releasedBefore = sender_.LastTransmitRelease();
        const std::uint64_t releasedInTurnBefore = sender_.ReleasesInTurn();
        if (!putBacks_.empty()) ReturnToUsersChoice();
        if (sub == 0x00 && (sender_.LastTransmitRelease() != releasedBefore ||
                            sender_.ReleasesInTurn() != releasedInTurnBefore))
            return false;
        return SendCommand(0x1C, sub, buffer.data(), false) != SendResult::Refused;
    }
    sender_.SetRigAddress(state.rigAddress);
    sender_.SetRigModel(state.effectiveRigModel());
    // Another program's release while nothing may be on the air takes nothing off it: it takes
    // its turn behind the frames queued before it, the user's among them, as other programs'
    // settings do (a flood of releases ahead of the queue kept the user's clicks waiting), and a
    // release still waiting there covers the next. Once the program ends every release goes at
    // once, and so does every release while anything may be keyed.
    if (sub == 0x00 && vyx::OutsideRequests::serving() && !TransmitterMayBeKeyed() && !KeyingRefused())
        sender_.SendReleaseInTurn(0x1C, sub, buffer.data());
    else
        sender_.SendFirst(0x1C, sub, buffer.data());
    return true;
}

bool CIC7000VYXDlg::KeyOnAir() const {
    if (!link_ || !link_->HasLink() || state.offline) return true;
    if (link_->DriverMode() && link_->DriverHasPtt()) return true;
    return sender_.KeyOnAir();
}

void CIC7000VYXDlg::OnAheadOfReadsSent(std::uint64_t sequence) {
    // Another program waiting for its key's answer has it now.
    keyAnswers_.Settle();
    // Only the last key, and only while no release has come after it: the listeners hear of it
    // now, and the PTT window shows it. The rig service's RadioState is the radio's word: it
    // changes with the radio's answer to the transmit state's read (FrameParser).
    if (!sender_.OnAheadOfReadsSent(sequence)) return;
    if (g_pTxRx) g_pTxRx->KeyWentOut();
}

void CIC7000VYXDlg::EnablePolling(bool on) { poller_.enablePolling(on); }

bool CIC7000VYXDlg::engineIdle() const {
    return commandThread.IsIdle() && commandThread.GetCommandCount() == 0 && !commandThread.IsInFlight();
}

bool CIC7000VYXDlg::waitFor(int ms, const std::function<bool()>& done) {
    // The thread sleeps in the event loop: answers arrive as handed-over calls, the engine posts
    // an empty call when it goes idle or settles the first frame, and a timer ends the last
    // sleep at the deadline. Other programs' requests are held meanwhile.
    const CGestCommand::UiWaitScope engineWakes(commandThread);
    return vyx::pumpWait(ms, done, [this] { return Closing(); }) != vyx::WaitEnd::Stopped;
}

bool CIC7000VYXDlg::Closing() const {
    // An end asked for (a signal, another program's request 12) stops every wait and read, as the
    // shutdown that follows would.
    return state.closing != 0 || ((vyx::programEndRequested() || endRequested_) && !shutdownBegun_);
}

bool CIC7000VYXDlg::KeyingRefused() const {
    return shutdownBegun_ || releasedForEnd_ || endBegun_ || state.closing != 0 || state.shuttingDown != 0 ||
           lastWordSaid_.load() || endAskedOffWindow_.load();
}

void CIC7000VYXDlg::PumpWait(int ms) { waitFor(ms); }

void CIC7000VYXDlg::OnAnswersReady() {
    // A queued read-back may be waiting for this answer.
    readBacks_.poke();
    std::uint8_t buffer[1024];
    int length = sizeof buffer;
    std::uint64_t settledBefore = 0, firstSettledBefore = 0, aheadSentBefore = 0;
    if (!commandThread.PopAnswer(buffer, length, &settledBefore, &firstSettledBefore, &aheadSentBefore)) {
        parser_.onAnswer(nullptr, 0);
        return;
    }
    // What the radio said before the program's last setting of the frequency or the mode, or its
    // last change of the VFO in use, had reached it is older than what the panel shows.
    const std::uint64_t vfoChange = sender_.LastVfoChange();
    AnswerAge age;
    age.settledBefore = settledBefore;
    age.beforeFrequencySet = settledBefore < std::max(sender_.LastFrequencySet(), vfoChange);
    age.beforeModeSet = settledBefore < std::max(sender_.LastModeSet(), vfoChange);
    // A key goes out ahead of the reads queued before it: it had reached the radio when it was
    // sent ahead, while older reads still waited (those never pass a setting).
    const std::uint64_t transmitSet = sender_.LastTransmitSet();
    age.beforeTransmitSet = (settledBefore < transmitSet && aheadSentBefore < transmitSet) ||
                            firstSettledBefore < sender_.LastTransmitRelease();
    // The reads the panel makes to follow the radio wait behind the user's own actions.
    sender_.SetRefreshingPanel(true);
    const auto followed = qScopeGuard([this] { sender_.SetRefreshingPanel(false); });
    if (parser_.onAnswer(buffer, length, age) && link_ && link_->LogOn() && length > 0)
        logFile.WriteAnswer(buffer, length);
}

void CIC7000VYXDlg::OnCivFrame(const std::uint8_t* bytes, int length) {
    const bool logOn = link_ && link_->LogOn();
    if (!bytes || length <= 0 || length > 256) {
        parser_.onCivBytes(nullptr, 0);
        if (logOn) logFile.WriteReceiveError();
        return;
    }
    parser_.onCivBytes(bytes, length, [this, logOn](const std::uint8_t* frame, int n) {
        if (logOn) logFile.WriteFrameMessage(frame, n);
    });
}

void CIC7000VYXDlg::OnSerialMessage(unsigned message, std::uintptr_t, std::intptr_t) {
    // Of the serial engine's notices only the line error is acted on.
    if (message == WM_SERIAL_ERROR) OnSerialError();
}

void CIC7000VYXDlg::OnSerialError() {
    if (state.shuttingDown) return;
    paramBuffer.fill(0);
    SendCommand(0x03, 0xF9, paramBuffer.data(), false);
}

void CIC7000VYXDlg::OnDriverReceiveError() {
    state.setMainFrequency(0);
    setValue(RigWindow::Main, 1000, 0);
    setText(RigWindow::Main, 1043, QStringLiteral("Error"));
}

void CIC7000VYXDlg::OnDriverHelp(int context) { CMyFontDialog::OpenHelp(context); }

void CIC7000VYXDlg::OnCommandIdle() {
    readBacks_.poke();
    // The engine calls on a line kept busy too (other programs flooding it): the polling's turn.
    const bool lineBusy = commandThread.GetCommandCount() > 0;
    // Frames the send queue refused (a flood of requests) may have left the panel showing what
    // the radio never got: once the line is free the rig is read again, after the answer of the
    // requests (queued, never in a wait of this call, which the engine waits for).
    const std::uint64_t refused = sender_.RefusedOnUiThread();
    if (refused != refusalsReadAgain_ && !lineBusy && HasLink() && !state.offline && !Closing() && !shutdownBegun_ &&
        !state.shuttingDown && !state.startingUp) {
        refusalsReadAgain_ = refused;
        QueueResync();
    }
    poller_.onCommandIdle(lineBusy);
}

int CIC7000VYXDlg::LevelPercent(std::uint8_t sub) {
    switch (sub) {
    case 0x01: return state.afGainLevel;
    case 0x02: return state.rfGainLevel;
    case 0x03: return state.squelchLevel;
    case 0x0A: return state.rfPowerLevel;
    default: return 0;
    }
}


void CIC7000VYXDlg::writeSetting(const QString& section, const QString& key, int value) {
    ini().WriteInt(section, key, value);
}

void CIC7000VYXDlg::SendFrequencyRead() {
    paramBuffer.fill(0);
    SendCommand(0x03, 0xF9, paramBuffer.data(), false);
}

// ---------------------------------------------------------------------------------------------
// Polling, Sync and the full read

void CIC7000VYXDlg::ReadAll() {
    if (queueReadBacks()) {
        readBacks_.add(ReadBackQueue::Kind::ReadAll, [this] { return poller_.readAllSteps(); });
        return;
    }
    poller_.readAll();
}

void CIC7000VYXDlg::Resync() {
    if (queueReadBacks()) {
        QueueResync();
        return;
    }
    setBusy(true);
    poller_.resync();
    updateSubDisplayLabel();
    setBusy(false);
}

void CIC7000VYXDlg::QueueResync() {
    readBacks_.add(ReadBackQueue::Kind::Resync, [this] {
        ReadSteps steps = poller_.resyncSteps();
        steps.push_back({[this] { updateSubDisplayLabel(); }, 0, {}, true});
        return steps;
    });
}

bool CIC7000VYXDlg::Transmitting() const { return state.rigTransmitting != 0 || PttPressed(); }

void CIC7000VYXDlg::VisitOtherVfo(std::function<void()> visit) {
    // The visit would put the carrier on the other VFO's frequency: it waits until the radio is
    // back in receive.
    if (VisitAfterTransmit(visit)) return;
    if (!queueReadBacks()) {
        runSteps(*this, VisitSteps(std::move(visit)));
        return;
    }
    QueueVisit(std::move(visit));
}

vyx::ReadSteps CIC7000VYXDlg::VisitSteps(std::function<void()> visit) {
    // The radio may have keyed itself (its microphone, its own PTT) since the program last read
    // it: the visit reads the transmit state now, ahead of the frames waiting to be sent, and
    // decides on the answer. Bounded as a read: a radio that does not answer leaves the program
    // with what it knew.
    constexpr int kTransmitReadWaitMs = 5000;
    auto read = std::make_shared<std::uint64_t>(0);
    return ReadSteps{
        {[this, read] {
             std::array<std::uint8_t, 255> buffer{};
             buffer[0] = 0xFF;
             if (SendPollingRead(0x1C, 0x00, buffer.data(), read.get()) != SendResult::Queued) *read = 0;
         },
         kTransmitReadWaitMs,
         [this, read] {
             // Its answer is handled once the read has ended and no answer waits for the window.
             return *read == 0 ||
                    (commandThread.HasPollingReadEnded(*read) && commandThread.answerQueue.GetCount() == 0);
         }},
        {[this, visit] {
            if (!VisitAfterTransmit(visit)) visit();
        }}};
}

bool CIC7000VYXDlg::VisitAfterTransmit(const std::function<void()>& visit) {
    if (!Transmitting()) return false;
    trace(QStringLiteral("other VFO after the transmission"));
    visitAfterTransmit_ = visit;
    return true;
}

void CIC7000VYXDlg::QueueVisit(std::function<void()> visit) {
    // While the radio is on the other VFO other programs wait: the visit begins once the frames
    // queued before it have gone out, so that a long queue (a flood of requests) is not sent in
    // that time. Other programs are served meanwhile, on the VFO in use.
    // Polling goes on meanwhile, so the line may never stand idle on a slow link: only the frames
    // queued up to now are waited for.
    constexpr int kLineFreeWaitMs = 30000;
    const std::uint64_t queuedBefore = commandThread.LastQueuedSequence();
    readBacks_.add(ReadBackQueue::Kind::OtherVfo, [this, visit, queuedBefore] {
        ReadSteps steps{
            {{}, kLineFreeWaitMs, [this, queuedBefore] { return commandThread.HasSettled(queuedBefore) || engineIdle(); }}};
        for (ReadStep& step : VisitSteps(visit)) steps.push_back(std::move(step));
        return steps;
    });
}

void CIC7000VYXDlg::ResumeVisitAfterTransmit() {
    if (!visitAfterTransmit_) return;
    // From the event loop: the change of state is told from inside the parser or the PTT window.
    QTimer::singleShot(0, this, [this] {
        if (!visitAfterTransmit_ || Transmitting() || shutdownBegun_ || state.shuttingDown || setupRunning_) return;
        std::function<void()> visit = std::move(visitAfterTransmit_);
        visitAfterTransmit_ = nullptr;
        trace(QStringLiteral("other VFO in receive"));
        // Its steps wait for the frames queued before it (the release among them).
        QueueVisit(std::move(visit));
    });
}

void CIC7000VYXDlg::LeaveUsersChoice(std::function<void()> putBack, std::vector<vyx::PutBackCommand> atEnd) {
    if (putBacks_.empty()) {
        // Other programs' gets tell the user's choice until the radio is back on it.
        constexpr int kCodes = 102;
        awayAnswers_.assign(kCodes, -1);
        for (int code = 0; code < kCodes; ++code)
            if (vyx::RemoteControlReadsOnly(code)) awayAnswers_[std::size_t(code)] = ServeRemoteControl(code, 0);
    }
    putBacks_.push_back(std::move(putBack));
    putBackEntries_.push_back(vyx::endledger::addRadio("the VFO in use", std::move(atEnd)));
    if (!awayHold_) awayHold_ = std::make_unique<vyx::HoldScope>();
    // Other programs' reads waiting apart would read the other VFO: they wait until the frames
    // that bring the radio back are queued.
    commandThread.HoldDeferred(true);
}

void CIC7000VYXDlg::BackToUsersChoice() {
    if (!putBacks_.empty()) putBacks_.pop_back();
    commandThread.HoldDeferred(!putBacks_.empty());
    // The frames that brought the radio back are queued: the entry goes once they are out.
    if (!putBackEntries_.empty()) {
        vyx::endledger::remove(putBackEntries_.back(), std::max<std::uint64_t>(1, LastQueuedSequence()));
        putBackEntries_.pop_back();
    }
    // The held requests are served at the next turn of the event loop, in the order they came.
    if (putBacks_.empty()) {
        awayHold_.reset();
        awayAnswers_.clear();
    }
}

void CIC7000VYXDlg::ReturnToUsersChoice() {
    if (putBacks_.empty()) return;
    const std::vector<std::function<void()>> putBacks = std::move(putBacks_);
    putBacks_.clear();
    awayHold_.reset();
    awayAnswers_.clear();
    // Other programs' reads waiting apart go once the frames that bring the radio back are queued.
    const auto letGo = qScopeGuard([this] { commandThread.HoldDeferred(false); });
    // The frames the put-backs queue bring the radio back; the end ledger's entries go once
    // they are out.
    const auto backAt = [this] { return std::max<std::uint64_t>(1, LastQueuedSequence()); };
    const std::vector<std::uint64_t> entries = std::exchange(putBackEntries_, {});
    const auto dropEntries = qScopeGuard([&entries, &backAt] {
        for (std::uint64_t id : entries) vyx::endledger::remove(id, backAt());
    });
    if (!HasLink() || state.offline || !commandThread.IsRunning()) return;
    trace(QStringLiteral("return to the user's choice"));
    for (auto it = putBacks.rbegin(); it != putBacks.rend(); ++it)
        if (*it) (*it)();
    commandThread.HoldDeferred(false);
    // Bounded as the unkey's wait: a silent radio does not hold the program.
    waitFor(UnkeyWaitMs(), [this] { return engineIdle(); });
}

void CIC7000VYXDlg::PauseThen(int ms, std::function<void()> next) {
    if (!queueReadBacks()) {
        PumpWait(ms);
        next();
        return;
    }
    readBacks_.add(ReadBackQueue::Kind::Other, [ms, next] { return ReadSteps{{{}, ms, {}}, {next}}; });
}

void CIC7000VYXDlg::OnPollingCheck() { poller_.togglePollingButton(); }

void CIC7000VYXDlg::OnSync() {
    // Off line: a new set-up first. One that is still off line (the port did not open and the
    // user chose to work off line, or the driver is not connected) goes on to the measurement,
    // which then fails and offers Exit or Work off line again.
    if (state.offline && !ConnectionLoop(0)) {
        ShutDown();
        return;
    }
    state.linkTestRunning = 0;
    const int delay = link_->MeasureLinkDelay();
    setEnabled(true);
    if (delay < 0) {
        const int choice = ShowNoPort(ini().GetInt(QStringLiteral("Setup"), QStringLiteral("Porta"), 0), false);
        if (choice == NOPORT_EXIT) {
            ShutDown();
            return;
        }
        if (choice == NOPORT_OFFLINE) {
            state.offline = 1;
            link_->SetOffline(true);
            ShowOfflineText();
            return;
        }
    } else {
        ApplyMeasuredDelay(delay);
        state.offline = 0;
        link_->SetOffline(false);
    }
    Resync();
    SaveSettings();
    setChecked(RigWindow::Main, 1111, false);
}

void CIC7000VYXDlg::ReadDuplexOffsets() {
    if (!HasLink() || state.offline || link_->DummyDriver()) return;
    if (queueReadBacks()) {
        readBacks_.add(ReadBackQueue::Kind::DuplexOffsets, [this] { return duplexOffsetSteps(); });
        return;
    }
    runSteps(*this, duplexOffsetSteps());
}

ReadSteps CIC7000VYXDlg::duplexOffsetSteps() {
    struct Read {
        std::array<int, 4> offsets{};
        bool allRead = true;
    };
    static const std::uint8_t kItems[4] = {0x55, 0x56, 0x57, 0x58};
    auto read = std::make_shared<Read>();
    ReadSteps steps;
    // An offset read gets a few reply waits (at least a second), not minutes: a radio that does
    // not answer one item will not answer the next either.
    const int waitMs = poller_.duplexReadWaitMs();
    for (int i = 0; i < 4; ++i) {
        steps.push_back({[this, read, i] {
                             if (!read->allRead || state.closing) return;
                             state.settingReply = -1;
                             paramBuffer.fill(0);
                             paramBuffer[0] = 0x00;
                             paramBuffer[1] = kItems[i];
                             paramBuffer[2] = 0xFF;
                             SendCommand(0x1A, 0x05, paramBuffer.data(), false);
                         },
                         waitMs, [this, read] { return !read->allRead || state.closing || state.settingReply != -1; }});
        steps.push_back({[this, read, i] {
            if (!read->allRead || state.closing) return;
            if (state.settingReply == -1) {
                read->allRead = false;
                return;
            }
            read->offsets[std::size_t(i)] = state.settingReply * 1000;
        }});
    }
    steps.push_back({[this, read] {
                         if (!read->allRead || state.closing) {
                             trace(QStringLiteral("duplex offsets not read"));
                             return;
                         }
                         state.dupOffsetHz = read->offsets;
                         if (rewriteMemoryTxFrequencies) rewriteMemoryTxFrequencies();
                     },
                     0, {}, true});
    return steps;
}

// ---------------------------------------------------------------------------------------------
// The one-second timer

void CIC7000VYXDlg::StartTimer() {
    KillTimer();
    qtTimer_ = startTimer(1000);
    timerId = kMainTimerId;
}

void CIC7000VYXDlg::KillTimer() {
    if (qtTimer_) killTimer(qtTimer_);
    qtTimer_ = 0;
    timerId = 0;
}

void CIC7000VYXDlg::timerEvent(QTimerEvent* event) {
    if (event->timerId() == qtTimer_ && qtTimer_ != 0)
        OnTimer(timerId);
    else
        CMyFontDialog::timerEvent(event);
}

void CIC7000VYXDlg::SendRigClock(const QDateTime& local) {
    const QDate d = local.date();
    paramBuffer.fill(0);
    paramBuffer[0] = 0x00;
    if (state.effectiveRigModel() == kRigIc7100) {
        paramBuffer[1] = 0x40;
        paramBuffer[2] = bcd(d.year() / 100);
        paramBuffer[3] = bcd(d.year() % 100);
        paramBuffer[4] = bcd(d.month());
        paramBuffer[5] = bcd(d.day());
        SendCommand(0x1A, 0x05, paramBuffer.data(), false);
    } else {
        paramBuffer[1] = 0x39;
        paramBuffer[2] = bcd(d.year() / 100);
        paramBuffer[3] = bcd(d.year() % 100);
        SendCommand(0x1A, 0x05, paramBuffer.data(), false);
        paramBuffer.fill(0);
        paramBuffer[1] = 0x40;
        paramBuffer[2] = bcd(d.month());
        paramBuffer[3] = bcd(d.day());
        SendCommand(0x1A, 0x05, paramBuffer.data(), false);
    }
    paramBuffer.fill(0);
    paramBuffer[1] = 0x41;
    paramBuffer[2] = bcd(local.time().hour());
    paramBuffer[3] = bcd(local.time().minute());
    SendCommand(0x1A, 0x05, paramBuffer.data(), false);
}

void CIC7000VYXDlg::OnTimer(int id) {
    if (id != timerId || timerId == 0) return;
    const QDateTime now = clock();

    // Visits, Tune and scans that are over and whose put-back frames have gone out leave the
    // list an end runs.
    vyx::endledger::forgetSettled([this](std::uint64_t sequence) { return commandThread.HasSettled(sequence); });

    // The rig clock, at the next full minute.
    if (syncClockAtStart && now.time().second() == 0) {
        SendRigClock(now);
        syncClockAtStart = 0;
    }

    // A driver that lost its connection: off line until a new connection set-up starts the
    // engine again (Sync or Setup). A driver that comes back does not make the window look on
    // line while nothing runs.
    if (link_->DriverMode() && !state.offline && !link_->IsLinkUp()) {
        state.offline = 1;
        link_->SetOffline(true);
        ShowOfflineText();
        commandThread.Stop(false);
        trace(QStringLiteral("off line"));
    }

    if (now.time().minute() != lastTimerMinute) {
        lastTimerMinute = now.time().minute();
        const QLocale locale;
        setText(RigWindow::Main, 1143,
                QStringLiteral("%1 --> %2  -  %3")
                    .arg(localTimeLabel, now.toString(QStringLiteral("HH:mm")),
                         locale.toString(now.date(), QLocale::ShortFormat)));
        const QDateTime utc = vyx::programUtcClock().utcNow();
        const bool validUtc = utc.isValid() && utc.date().isValid();
        const QString utcClock = validUtc ? utc.toString(QStringLiteral("HH:mm")) : QString();
        if (validUtc)
            setText(RigWindow::Main, 1144,
                    QStringLiteral("%1 --> %2  -  %3")
                        .arg(utcTimeLabel, utcClock, locale.toString(utc.date(), QLocale::ShortFormat)));
        else
            setText(RigWindow::Main, 1144, QStringLiteral("Invalid DateTime"));
        CheckSkeds(validUtc ? utc.time().minute() : -1,
                   validUtc ? utc.toString(QStringLiteral("yyyyMMddHHmm")) : QString());
        // A sked's countdown waits for seconds, and a signal may end the program meanwhile: once
        // the shutdown has run, the settings are saved and the wave engine released, so this
        // tick does nothing more.
        if (shutdownBegun_ || state.shuttingDown) return;

        const qint64 nowSecs = now.toSecsSinceEpoch();
        if (updateCheckDays != 0 && (nowSecs - lastUpdateCheck) / 86400 >= updateCheckDays) {
            lastUpdateCheck = nowSecs;
            std::uint8_t bytes[8];
            for (int i = 0; i < 8; ++i) bytes[i] = static_cast<std::uint8_t>(quint64(nowSecs) >> (8 * i));
            ini().WriteHex8(QStringLiteral("UltimoCheckUpd"), bytes);
            RunHelperProgram(true);
        }
        ini().WriteInt(QStringLiteral("CurrentSet"), QStringLiteral("Vita"),
                       ini().GetInt(QStringLiteral("CurrentSet"), QStringLiteral("Vita"), 0) + 1);
        ShowRunTime();
    }
    CompanionTimerTicks();
}

// ---------------------------------------------------------------------------------------------
// Shutdown and re-setup

void CIC7000VYXDlg::closeEvent(QCloseEvent* event) {
    // The close box is the Exit button; the window closes through the shutdown only.
    event->ignore();
    if (!state.shuttingDown) OnExit();
}

bool CIC7000VYXDlg::AtOutermostLevel() const {
    // Every wait of the program holds other programs' requests; a dialog and a rig driver's own
    // wait run a loop of their own. The hold of a read that has the radio away from the user's
    // choice (Split's visit) is none of them: its read stops once an end is asked, and the
    // shutdown puts the radio back and lets go of it. A rig driver's call (its own connection
    // loop or dialog handling events) is none either: the shutdown unloads the driver.
    return vyx::openModalDialogs(this) == 0 && !HeldByOthers() && !vyx::InRigDriverCall() &&
           QThread::currentThread()->loopLevel() <= outerLoopLevel_;
}

bool CIC7000VYXDlg::HeldByOthers() const { return vyx::OutsideRequests::holdCount() > (awayHold_ ? 1 : 0); }

void CIC7000VYXDlg::EndOnRequest() {
    if (shutdownBegun_ || state.shuttingDown) return;
    endRequested_ = true;
    // The process ends with status 0 from here on, whatever else ends it meanwhile.
    vyx::claimOrderlyEnd(0);
    ReleaseForEnd();
    vyx::closePopups();
    vyx::endModalDialogs(this);
    if (AtOutermostLevel()) {
        ShutDown();
        return;
    }
    // The dialogs' callers go on from their cancelled dialogs first (and may open another one).
    QTimer::singleShot(50, this, [this] { EndOnRequest(); });
}

void CIC7000VYXDlg::ReleaseForEnd() {
    if (releasedForEnd_ || shutdownBegun_ || state.shuttingDown) return;
    releasedForEnd_ = true;
    releaseForEndQueued_ = BeginEnd();
}

void CIC7000VYXDlg::TakeEnd() {
    if (endTaken_.exchange(true)) return;
    const CGestCommand::LineSoFar line = commandThread.TakeLineForEnd();
    vyx::endmark::markEnd(line.frames, line.last, line.lastLength);
}

bool CIC7000VYXDlg::BeginEnd() {
    TakeEnd();
    if (endBegun_) return endReleaseQueued_;
    endBegun_ = true;
    // Nothing another program asks for is served from here on (what is held is answered as
    // refused), nothing is read any more, and no read-back or visit of the other VFO follows.
    vyx::OutsideRequests::close();
    EnablePolling(false);
    readBacks_.clear();
    visitAfterTransmit_ = nullptr;
    // What the program changed on the radio for a while, taken before the queue is emptied: a
    // frame that would have put it back by itself and is still queued does not go out now.
    const bool onLineAlready = endOnLine_.exchange(true);
    const std::vector<vyx::endledger::TakenRadio> taken =
        onLineAlready ? std::vector<vyx::endledger::TakenRadio>{}
                      : vyx::endledger::takeRadio(
                            [this](std::uint64_t sequence) { return commandThread.HasSettled(sequence); });
    putBacks_.clear();
    putBackEntries_.clear();
    awayHold_.reset();
    commandThread.HoldDeferred(false);
    if (onLineAlready) {
        // The signal thread began the end on the line already (ReleaseForEndSignal): the PTT
        // window lets go as well.
        if (g_pTxRx) g_pTxRx->SetPttState(0);
        endReleaseQueued_ = endReleaseQueuedOnLine_.load();
        trace(QStringLiteral("end begun on the signal thread"));
        return endReleaseQueued_;
    }
    if (!HasLink() || state.offline || !commandThread.IsRunning()) return false;
    trace(QStringLiteral("end begins"));
    commandThread.CloseForEnd();
    endReleaseQueued_ = SendUnkey();
    endReleaseQueuedOnLine_ = endReleaseQueued_;
    if (QueuePutBacks(taken) > 0) trace(QStringLiteral("put back"));
    return endReleaseQueued_;
}

int CIC7000VYXDlg::QueuePutBacks(const std::vector<vyx::endledger::TakenRadio>& taken) {
    // Built without the panel (any thread): the rig's address and model are the sender's.
    int queued = 0;
    for (const vyx::endledger::TakenRadio& change : taken) {
        for (const vyx::PutBackCommand& command : change.putBack) {
            std::array<std::uint8_t, vyx::kParamBufferSize> data{};
            std::copy_n(command.data.begin(), std::min(command.data.size(), data.size()), data.begin());
            const vyx::BuiltFrame frame = vyx::BuildCivFrame(sender_.RigAddress(), sender_.RigModel(), command.cmd,
                                                             command.sub, data.data(), nullptr, int(data.size()));
            if (frame.length > 0 && commandThread.QueuePutBack(frame.bytes, frame.length, frame.expectOk)) ++queued;
        }
    }
    return queued;
}

int CIC7000VYXDlg::PutBackWaitMs(int frames) const {
    // Each frame as the release's own wait, within a bound that lets the program end soon.
    return std::clamp(frames * UnkeyWaitFor(commandThread.MaxTransmissions(), state.replyWaitMs), 0, 4000);
}

void CIC7000VYXDlg::OnExit() {
    if (!exitEnabled_ || shutdownBegun_) return;
    if (QWidget* exit = GetDlgItem(1094); exit && !exit->isEnabled()) return;
    vyx::claimOrderlyEnd(0);
    // Inside a rig driver's own loop or dialog the driver's dialogs end first, as for any asked
    // end, and the shutdown comes once the driver's call is back.
    if (vyx::InRigDriverCall()) {
        EndOnRequest();
        return;
    }
    ShutDown();
}

int CIC7000VYXDlg::UnkeyWaitMs() const { return UnkeyWaitFor(commandThread.MaxTransmissions(), state.replyWaitMs); }

int CIC7000VYXDlg::UnkeyWaitFor(int maxTransmissions, int replyWaitMs) {
    // Every transmission the engine gives a frame and one more reply wait (the frame on the line
    // when the unkey was asked for finishes first), with room for a busy machine, within bounds
    // that let the program end soon. The engine settles or gives up the frame by itself within
    // its transmissions; this bound only keeps a stuck engine from holding the program.
    return std::clamp((maxTransmissions + 1) * replyWaitMs + 500, 500, 1500);
}

bool CIC7000VYXDlg::UnkeyTransmitter() {
    // The transmitter is released while the link is still there, whatever the program believes
    // the radio is doing: 1C 00 00 goes ahead of everything queued, a frame being retransmitted
    // gives way to it, and no clearing of the queues drops it. Its answer is awaited, bounded,
    // so a silent radio cannot hold the program.
    if (!HasLink() || state.offline || !commandThread.IsRunning()) return false;
    // A radio that has answered nothing since the link started (off, or deaf to this address)
    // will not answer the unkey either: the frame goes out on the line once and the program
    // goes on without waiting for its answer.
    const bool radioHeard = commandThread.AnsweredCount() > 0;
    const std::uint64_t sentBefore = commandThread.FirstFrameTransmissions();
    // The release an asked end sent is waited for, not sent twice, unless the radio left it
    // unanswered (the frames of the lane go out in order: a later one settled means it went).
    const bool sentForEnd =
        releaseForEndQueued_ && commandThread.FirstFrameState() != CGestCommand::FirstState::Unanswered;
    if (!sentForEnd && !SendUnkey()) return false;
    // An engine whose call to put a frame on the line has not come back for a good while (a rig
    // driver that hangs) sends nothing more: the unkey is not waited for then.
    auto engineHung = [this] { return commandThread.SendCallMs() >= kSendCallHungMs; };
    if (radioHeard)
        waitFor(UnkeyWaitMs(), [this, engineHung] {
            return commandThread.FirstFrameState() != CGestCommand::FirstState::Pending || engineHung();
        });
    else
        waitFor(UnkeyWaitMs(), [this, sentBefore, engineHung] {
            return commandThread.FirstFrameTransmissions() > sentBefore ||
                   commandThread.FirstFrameState() != CGestCommand::FirstState::Pending || engineHung();
        });
    const bool answered = commandThread.FirstFrameState() == CGestCommand::FirstState::Answered;
    trace(answered ? QStringLiteral("unkey answered") : QStringLiteral("unkey unanswered"));
    parser_.setTransmitState(false);
    return answered;
}

bool CIC7000VYXDlg::SendUnkey() {
    if (!HasLink() || state.offline || !commandThread.IsRunning()) return false;
    // The PTT window lets go too: its state, its button and a driver's own PTT.
    if (g_pTxRx) g_pTxRx->SetPttState(0);
    paramBuffer.fill(0);
    paramBuffer[0] = 0x00;
    trace(QStringLiteral("unkey"));
    return sender_.SendFirst(0x1C, 0x00, paramBuffer.data()) == SendResult::Queued;
}

void CIC7000VYXDlg::ShutDown(int) {
    // Exit, the close box, a signal or a remote request during the shutdown change nothing.
    if (state.shuttingDown || shutdownBegun_) return;
    shutdownBegun_ = true;
    TakeEnd();
    QApplication::setOverrideCursor(Qt::WaitCursor);
    // First of all the transmitter: the voice keyer stops and plays nothing more, then the end
    // begins as every end does (BeginEnd): from here on nothing keys the transmitter
    // (KeyingRefused), nothing another program asks for is served, the queue is closed, the
    // unkey goes ahead of everything and what the program changed for a while is put back.
    StopVoiceKeyer();
    releaseForEndQueued_ = BeginEnd() || releaseForEndQueued_;
    UnkeyTransmitter();
    // The putting back goes once the radio is in receive (a radio may refuse a change of VFO
    // while it transmits): the program does not end with the radio where the user did not put
    // it.
    if (commandThread.IsRunning() && commandThread.PutBacksPending() > 0) {
        waitFor(PutBackWaitMs(commandThread.PutBacksPending()), [this] { return commandThread.PutBacksPending() == 0; });
        trace(QStringLiteral("put back done"));
    }
    // A running scan ends (its thread, its recording, its log); the radio was told to stop.
    if (g_pScan) g_pScan->OnDestroy();
    state.closing = 1;
    // The pause after the engine stops lets the radio's last answers arrive; a radio that has
    // answered nothing on this link has none to send.
    const bool radioHeard = commandThread.AnsweredCount() > 0;
    if (commandThread.IsRunning()) {
        commandThread.ClearQueues();
        // An engine inside a call to the link that has not come back for a good while (a rig
        // driver that hangs) will not end soon: it is given a short wait only.
        const bool inHungCall = commandThread.SendCallMs() >= kSendCallHungMs;
        commandThread.Stop(true, inHungCall ? kHungStopWaitMs : vyx::CThread::kStopWaitMs);
    }
    // The transmitter is released and the engine stopped: an end of the process from here on
    // has nothing to tell the radio.
    DisarmLastWord();
    // An engine stuck in a call to the link (a driver that hangs) sends nothing more: the pauses
    // that let the last frames go out would only hold the program.
    const bool engineStuck = EngineStuck();
    trace(engineStuck ? QStringLiteral("engine stuck") : QStringLiteral("engine stopped"));
    if (radioHeard && !engineStuck) QThread::msleep(shutdownPauseMs);
    vyx::noteWindowAlive();
    StopDdeServer();
    vyx::noteWindowAlive();
    link_->ClosePorts();
    trace(QStringLiteral("ports closed"));
    vyx::noteWindowAlive();
    if (!engineStuck) QThread::msleep(shutdownPauseMs);
    vyx::noteWindowAlive();
    if (audioRecorderMode) StopRecorderAndPlayback();
    // Everything the shutdown saves reaches the settings file and the profile in one write each.
    auto heldIni = std::make_unique<vyx::ini::DeferredWrites>();
    auto heldProfile = std::make_unique<vyx::ProfileDeferredWrites>();
    SaveSettings();
    trace(QStringLiteral("settings saved"));
    vyx::noteWindowAlive();
    state.shuttingDown = 1;
    exitEnabled_ = false;
    if (QWidget* exit = GetDlgItem(1094)) exit->setEnabled(false);
    state.startingUp = 0;
    KillTimer();
    g_pumpWaitAbort = 1;
    if (!listeners.isEmpty() || remoteControlListenerCount() > 0) {
        NotifyListeners(12, 0);
        listeners.clear();
        clearRemoteControlListeners();
    }
    StopRemoteControl();
    CloseMemoryBanks(true);
    vyx::noteWindowAlive();
    CloseCompanionWindows();
    vyx::noteWindowAlive();
    if (logFile.IsOpen()) logFile.Close();
    if (isVisible() && !isMinimized() && !isMaximized()) {
        const QRect r = frameGeometry();
        writeProfileInt(QStringLiteral("CurrentSet"), QStringLiteral("MainTop"), r.top());
        writeProfileInt(QStringLiteral("CurrentSet"), QStringLiteral("MainBottom"), r.bottom());
        writeProfileInt(QStringLiteral("CurrentSet"), QStringLiteral("MainLeft"), r.left());
        writeProfileInt(QStringLiteral("CurrentSet"), QStringLiteral("MainRight"), r.right());
    }
    heldProfile.reset();
    heldIni.reset();
    trace(QStringLiteral("settings written"));
    vyx::noteWindowAlive();
    if (audioRecorderMode) ReleaseWaveEngine();
    // A file still being written (a recording the recorder did not stop) is left whole.
    vyx::endledger::finishFiles();
    link_->ReleaseDriver();
    trace(QStringLiteral("driver released"));
    QApplication::restoreOverrideCursor();
    // A settings file that could not be written (a full disk, a folder without write rights)
    // keeps what it held before; what no save told yet is told now, rather than never.
    vyx::tellUntoldSettingsFailure(ini());
    EndDialog(IDCANCEL);
}

void CIC7000VYXDlg::RunSetup() {
    setupRunning_ = true;
    const auto setupEnded = qScopeGuard([this] { setupRunning_ = false; });
    QApplication::setOverrideCursor(Qt::WaitCursor);
    CloseMemoryBanks(false);
    // Nothing another program asks for, and no read-back of one, runs on the link being taken
    // down; the transmitter is released first, then a read that has the radio on the other VFO
    // (Split's visit) brings it back, as the shutdown does.
    readBacks_.clear();
    visitAfterTransmit_ = nullptr;
    UnkeyTransmitter();
    ReturnToUsersChoice();
    // The floating windows leave the screen while the setup dialog is open.
    if (g_pTxRx) g_pTxRx->hide();
    if (g_pQuickSet) g_pQuickSet->hide();
    if (audioRecorderMode && g_pAudioRecorder) g_pAudioRecorder->hide();
    PumpWait(state.replyWaitMs);
    KillTimer();
    EnablePolling(false);
    if (commandThread.IsRunning()) commandThread.Stop(true);
    QThread::msleep(shutdownPauseMs);
    link_->ClosePorts();
    if (logFile.IsOpen()) logFile.Close();
    // Until a new connection starts the engine the window is off line and says so.
    state.offline = 1;
    ShowOfflineText();

    // What the pages hold is on disk before the configuration changes (the program may end).
    SaveSettings();

    driverSetupDone = 0;
    RunSetupDialog();
    // The program was asked to end while the dialog was open (which then ended as cancelled):
    // the link is not set up again.
    if (endRequested_ || vyx::programEndRequested()) {
        QApplication::restoreOverrideCursor();
        ShutDown();
        return;
    }
    auto confirmed = [this] { return driverSetupDone == 1 || link_->DriverSetupDone(); };
    if (confirmed()) {
        QApplication::restoreOverrideCursor();
        language().MessageBox(149, MB_OK | MB_ICONINFORMATION);
        ShutDown();
        return;
    }
    int result = link_->LoadSettings(0);
    for (;;) {
        if (result == CONNECTION_NOT_VALID) {
            QApplication::restoreOverrideCursor();
            language().MessageBox(102, MB_OK | MB_ICONERROR);
            ShutDown();
            return;
        }
        if (result == CONNECTION_SETUP_FIRST) {
            result = link_->LoadSettings(1);
            continue;
        }
        if (result == CONNECTION_TRY_AGAIN) {
            if (confirmed()) {
                QApplication::restoreOverrideCursor();
                language().MessageBox(149, MB_OK | MB_ICONINFORMATION);
                ShutDown();
                return;
            }
            result = link_->LoadSettings(0);
            continue;
        }
        break;
    }
    AfterConnection();
    state.startingUp = 0;
    StartTimer();
    setWindowTitle(ReSetupCaption());
    QApplication::restoreOverrideCursor();
    // Sync runs also without a link (a driver that failed is taken like a success): its
    // measurement then fails and offers Exit or Work off line.
    OnSync();
    if (state.shuttingDown || shutdownBegun_) return;
    EnablePolling(true);
}

void CIC7000VYXDlg::GoOffline() {
    UnkeyTransmitter();
    EnablePolling(false);
    if (commandThread.IsRunning()) commandThread.Stop(true);
    // Stops the engine first and a driver that carries the link (DrvStop): nothing calls into
    // the driver afterwards, and driverMode is cleared; the library stays bound.
    link_->ClosePorts();
    state.offline = 1;
    link_->SetOffline(true);
    ShowOfflineText();
}

void CIC7000VYXDlg::SaveSettings() {
    if (bandPanel_) bandPanel_->SaveSettings();
    if (QTabWidget* tabs = tabCtrl())
        ini().WriteInt(QStringLiteral("CurrentSet"), QStringLiteral("Child"), tabs->currentIndex());
    SaveCompanionSettings();
}

// ---------------------------------------------------------------------------------------------
// Commands of the panel's program buttons

bool CIC7000VYXDlg::OnCommand(int id, int code) {
    if (CMyFontDialog::OnCommand(id, code)) return true;
    switch (id) {
    case 1094: OnExit(); return true;
    case 1112: OnMini(); return true;
    case 1111: OnSync(); return true;
    case 1053: OnPollingCheck(); return true;
    case 1180: OpenHelp(102); return true;
    default: return false;
    }
}

// ---------------------------------------------------------------------------------------------
// The panel as the rig logic fills it

void CIC7000VYXDlg::setText(RigWindow w, int id, const QString& text) {
    if (w != RigWindow::Main) return;
    if (auto* n = DlgItem<CNumEdit>(id)) {
        // A line edit draws again for the text it already holds.
        if (n->text() != text) n->setText(text);
        return;
    }
    SetDlgItemText(id, text);
}

void CIC7000VYXDlg::setValue(RigWindow w, int id, double value) {
    if (w != RigWindow::Main) return;
    if (auto* n = DlgItem<CNumEdit>(id)) n->SetValue(value);
}

void CIC7000VYXDlg::setChecked(RigWindow w, int id, bool on) {
    if (w == RigWindow::PttWindow) {
        if (g_pTxRx && g_pTxRx->initialised) g_pTxRx->setChecked(id, on);
        return;
    }
    if (w == RigWindow::SetModePage) {
        setModePageChecked(id, on);
        return;
    }
    if (w != RigWindow::Main) return;
    QWidget* c = GetDlgItem(id);
    if (auto* b = qobject_cast<CMyBtnST*>(c))
        b->SetChecked(on);
    else if (auto* a = qobject_cast<QAbstractButton*>(c))
        a->setChecked(on);
}

void CIC7000VYXDlg::setSlider(RigWindow w, int id, int value) {
    if (w != RigWindow::Main) return;
    if (auto* s = qobject_cast<QSlider*>(GetDlgItem(id))) {
        const QSignalBlocker block(s);
        s->setValue(value);
    }
}

void CIC7000VYXDlg::setVisible(RigWindow w, int id, bool visible) {
    if (w != RigWindow::Main) return;
    if (QWidget* c = GetDlgItem(id)) c->setVisible(visible);
}

void CIC7000VYXDlg::showMeter(int meter, int value) {
    if (meter < 0 || meter >= meters_.size() || !meters_.at(meter)) return;
    const auto [low, high] = meterRange(meter, state.sMeterOffset, state.effectiveSMeterDivisor());
    meters_.at(meter)->SetRange(low, high);
    meters_.at(meter)->SetValue(value);
}

void CIC7000VYXDlg::showLinkIndicators(int phase) {
    // The lights flip with every frame; a screen shows one state per refresh, so a frame that
    // comes within a refresh of the last drawing is not drawn by itself: the next frame draws the
    // latest state, or, when the frames stop, a timer a few refreshes later. While frames keep
    // coming the timer is pushed on and never wakes the window.
    indicatorPhase_ = phase;
    const qint64 now = indicatorClock_.elapsed();
    const int frameMs = screenFrameMs();
    if (indicatorShownAt_ < 0 || now - indicatorShownAt_ >= frameMs) {
        indicatorTimer_.stop();
        applyLinkIndicators();
    } else {
        indicatorTimer_.start(3 * frameMs);
    }
}

void CIC7000VYXDlg::applyLinkIndicators() {
    indicatorShownAt_ = indicatorClock_.elapsed();
    auto* rx = qobject_cast<QLabel*>(GetDlgItem(1106));
    auto* tx = qobject_cast<QLabel*>(GetDlgItem(1107));
    if (!rx || !tx) return;
    rx->setEnabled(indicatorPhase_ != 1);
    tx->setEnabled(indicatorPhase_ != 0);
}

int CIC7000VYXDlg::screenFrameMs() const {
    const QScreen* s = screen();
    const qreal hz = s ? s->refreshRate() : 60.0;
    return hz >= 10.0 ? std::max(1, int(1000.0 / hz)) : 16;
}

void CIC7000VYXDlg::setBusy(bool busy) {
    if (busy)
        QApplication::setOverrideCursor(Qt::WaitCursor);
    else if (QApplication::overrideCursor())
        QApplication::restoreOverrideCursor();
}

void CIC7000VYXDlg::showFilter(int filter) {
    if (frontPanel_)
        frontPanel_->logic().ShowFilter(filter);
    else if (filter >= 1 && filter <= 3)
        SetDlgItemText(1028, state.filterPrefix + QString::number(filter));
}

void CIC7000VYXDlg::showFilterWidth(int hz) {
    if (frontPanel_) frontPanel_->logic().ShowFilterWidth(hz);
}

int CIC7000VYXDlg::filterWidthToHz(int index) { return panel::FilterWidthToHz(state.modeCode, index); }

void CIC7000VYXDlg::showPbt(int knob, int level) {
    if (frontPanel_) frontPanel_->logic().ShowPbt(knob, level);
}

void CIC7000VYXDlg::showFilterShape(int shape) {
    if (frontPanel_) frontPanel_->logic().ShowFilterShape(shape);
}

void CIC7000VYXDlg::showAgc(int speed) {
    if (frontPanel_) frontPanel_->logic().ShowAgc(speed);
}

void CIC7000VYXDlg::showAgcTimeConstant(int code) {
    if (frontPanel_) frontPanel_->logic().ShowAgcTimeConstant(code);
}

void CIC7000VYXDlg::modeChanged(std::uint8_t previous) {
    const int index = modeIndexOfCode(state.modeCode);
    const QString name = index >= 0 && index < state.modeNames.size() ? state.modeNames.at(index) : QString();
    if (!name.isEmpty()) {
        SetDlgItemText(1113, name);
        // The programs reading the rig state on the bus get the mode and its family.
        if (state.modeCode != previous) ddeSetMode(name);
    }
    if (frontPanel_ && index >= 0 && state.modeCode != previous) {
        // The values the new mode changes are read again behind the user's next action.
        sender_.SetRefreshingPanel(true);
        const auto refreshed = qScopeGuard([this] { sender_.SetRefreshingPanel(false); });
        frontPanel_->logic().ApplyModeChange();
    }
}

void CIC7000VYXDlg::updateSubDisplayLabel() {
    if (frontPanel_) frontPanel_->logic().UpdateSubDisplayLabel();
}

void CIC7000VYXDlg::ShowOfflineText() {
    state.blankMainFrequency();
    if (auto* e = DlgItem<CNumEdit>(1000)) e->ShowMessage(QStringLiteral("OFF LINE"));
}

void CIC7000VYXDlg::ShowDelay(const QString& text) { SetDlgItemText(1319, text); }

// ---------------------------------------------------------------------------------------------
// Services of the connection set-up

QString CIC7000VYXDlg::Text(int stringId) { return language().GetText(stringId); }

int CIC7000VYXDlg::MessageBox(const QString& text, unsigned style) { return language().MessageBoxText(text, style); }

QString CIC7000VYXDlg::VersionText() { return theApp.GetVersionText(); }

void CIC7000VYXDlg::ApplyFirstSettings(const ConnectionSettings& s) {
    // Setup\FontSize: the main display's font again at that size, bold (the start-up gives it its
    // own size afterwards; a later set-up keeps this one).
    if (auto* e = DlgItem<CNumEdit>(1000)) {
        QFont f = e->font();
        if (s.fontSize > 0) f.setPointSize(s.fontSize);
        f.setWeight(QFont::Bold);
        e->setFont(f);
    }
}

void CIC7000VYXDlg::ApplyPanelSettings(const ConnectionSettings& s) {
    state.rigAddress = static_cast<std::uint8_t>(s.rigAddress);
    state.rigModel = s.rigModel;
    state.callSign = s.callSign;
    state.sMeterOffset = s.sMeterLower;
    state.sMeterDivisor = s.sMeterDivisor;
    state.idlePeriodMs = s.idlePeriodMs;
    state.tempMemoryNumber = s.tempMemoryNumber;
    state.tempMemoryBank = s.tempMemoryBank;
    utcOffsetHours = s.utcOffsetHours;
    syncClockAtStart = s.syncClockAtStart ? 1 : 0;
    updateCheckDays = s.updateCheckDays;
    quint64 last = 0;
    for (int i = 0; i < 8; ++i) last |= quint64(s.lastUpdateCheck[i]) << (8 * i);
    lastUpdateCheck = qint64(last);
    theApp.toolTipsOn = s.toolTipsOn ? 1 : 0;
    ptt.modeText = s.pttModeText;
    ptt.power = s.pttPower;
    ptt.copyOn = s.pttCopyOn;
    ptt.copyOff = s.pttCopyOff;
    ptt.front = s.pttFront;
    showPtt = s.showPtt;
    showAudioRec = s.showAudioRec;
    showQuickSet = s.showQuickSet;
    recorderInFront = s.recorderInFront;
    ptt.key = s.pttKey;
    ptt.tuneSeconds = s.tuneSeconds;
    sender_.SetRigAddress(state.rigAddress);
    sender_.SetRigModel(state.effectiveRigModel());
    // The colours of the panel.
    const ColourScheme scheme = ColourScheme::FromComponents(s.background, s.text, s.checkedOn);
    applyMainWindowColours(*this, scheme, state.startingUp != 0);
    // The scheme gives the level sliders their ranges; the IC-7100 keeps its missing second
    // manual notch at rest also after a new set-up.
    if (state.startingUp == 0 && state.effectiveRigModel() == kRigIc7100)
        if (auto* notch2 = qobject_cast<QSlider*>(GetDlgItem(1293))) notch2->setRange(0, 0);
    // The two-state buttons of the pages show their pressed state in the same colours.
    for (CMyBtnST* b : findChildren<CMyBtnST*>()) b->SetCheckColors(scheme.checked, scheme.text);
    for (int i = 0; i < 5; ++i) showMeter(i, 0);
    applyCompactWindowColours();
}

void CIC7000VYXDlg::OpenProgress(int low, int high, const QString& status, ProgressLook look) {
    CloseProgress();
    progress_ = new CProgressDlg;
    if (!progress_->Create(this)) {
        delete progress_;
        progress_ = nullptr;
        return;
    }
    progress_->SetCaption(windowTitle());
    progress_->SetRange(low, high, status);
    progress_->SetStep(1);
    if (!look.showPosition) progress_->ToggleShowPosition();
    if (look.abort == ProgressAbort::Hidden) progress_->HideCancelButton();
    if (look.abort == ProgressAbort::Disabled) progress_->DisableCancelButton();
}

void CIC7000VYXDlg::SetProgress(int pos) {
    if (progress_) progress_->SetPos(pos);
}

bool CIC7000VYXDlg::ProgressCancelled() { return progress_ && progress_->CheckCancelButton(); }

void CIC7000VYXDlg::CloseProgress() {
    if (!progress_) return;
    progress_->DestroyWindow();
    delete progress_;
    progress_ = nullptr;
}

// ---------------------------------------------------------------------------------------------
// The band panel: band tracking, the Rev. button and the transmit frequency

void CIC7000VYXDlg::trackBand() {
    if (bandPanel_) bandPanel_->TrackBand();
}

void CIC7000VYXDlg::enableReverseButton() {
    if (bandPanel_) bandPanel_->EnableReverseButton();
}

void CIC7000VYXDlg::ShowTxFrequency() {
    if (bandPanel_) bandPanel_->ShowTxFrequency();
}
