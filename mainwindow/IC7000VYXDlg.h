#pragma once
// The main window: the front panel of the radio and the hub of the program. It holds the rig
// state, the command engine and the link; its start-up brings the link up and reads the whole
// rig; the engine's answers reach the frame parser and its idle notices the poller through it;
// its one-second timer keeps the clocks, the driver's connection state, the skeds, the update
// check and the running time; its shutdown takes everything down in order.
//
// Everything here runs on the UI thread. The engine's thread hands its answers and idle notices
// over to the window and waits until they were handled.
#include "app/CivFrame.h"
#include "app/ConnectionSetup.h"
#include "app/DebugLog.h"
#include "app/GestCommand.h"
#include "app/KeyAnswers.h"
#include "controls/MyFontDialog.h"
#include "mainwindow/FrameParser.h"
#include "mainwindow/MainLink.h"
#include "mainwindow/Poller.h"
#include "mainwindow/RigPanel.h"
#include "mainwindow/RigState.h"
#include "mainwindow/StartupPrograms.h"
#include "mainwindow/TxRx.h"
#include "platform/EndLedger.h"
#include "platform/TerminationSignals.h"

#include <QDateTime>
#include <QPointer>
#include <QScopeGuard>
#include <QElapsedTimer>
#include <QRect>
#include <QTimer>
#include <QString>
#include <QStringList>

#include <array>
#include <atomic>
#include <mutex>
#include <cstdint>
#include <functional>
#include <memory>

class CIni;
class CRemoteControl;
namespace vyx {
class HoldScope;
class MainDialogHost;
class MemoryHost;
class UtcClock;
class MemorySyncRadio;
class RemoteControlListener;
}
class CLanguage;
class CProgressDlg;
class CPeakMeterCtrl;
class QMenu;
class QProgressBar;
class QTabWidget;
class QWindow;
class CIC7000VYXDlg;

// Created by the main window; the front panel's handlers (frequency entry, VFOs, mode and filter
// menus, sliders, bands) live in it.
class CFrontPanel;
// Created by the main window; band plan, band stacking, Store, duplex reverse and clipboard tuning.
class CBandPanel;
class CDlgMem;
class CDlgMem7100;
// The memory bank editors of banks A to E, of the IC-7000 and the IC-7100 kind.
extern CDlgMem* g_pDlgMem[5];
extern CDlgMem7100* g_pDlgMem7100[5];

class CIC7000VYXDlg : public CMyFontDialog,
                      public vyx::CommandEngineWindow,
                      public vyx::CommandSenderHost,
                      public vyx::RigLink,
                      public vyx::RigPanel,
                      public vyx::ConnectionHost {
    Q_OBJECT
public:
    explicit CIC7000VYXDlg(QWidget* parent = nullptr);
    ~CIC7000VYXDlg() override;

    // How a test or another build gives the window its link in place of the connection set-up.
    using LinkFactory = std::function<std::unique_ptr<vyx::MainLink>(CIC7000VYXDlg& dialog)>;
    static void SetLinkFactory(LinkFactory factory);

    // The font of the floating windows (memory banks, PTT window, recorder, quick set, compact
    // window); empty face or size 0 means none chosen.
    QString otherFontFace;
    int otherFontSize = 0;
    // The caption: program title and version.
    QString captionText;

    // ---- the rig state and the link ----
    vyx::RigState state;
    vyx::CGestCommand commandThread;
    vyx::DebugLog logFile;
    std::array<std::uint8_t, vyx::kParamBufferSize> paramBuffer{};
    QString dataFolder;  // ends with '/'
    int driverSetupDone = 0;
    int audioRecorderMode = 0;
    int timerId = 0;
    int syncClockAtStart = 0;
    int lastTimerMinute = 0;
    int utcOffsetHours = 127;  // 127: the PC clock's UTC
    int updateCheckDays = 30;
    qint64 lastUpdateCheck = 0;  // seconds since 1970
    QString localTimeLabel, utcTimeLabel;
    // The keying settings (Tune, hot key, clipboard markers, PTT window in front).
    vyx::PttSettings ptt;

    vyx::MainLink* link() const { return link_.get(); }
    vyx::CommandSender& sender() { return sender_; }
    vyx::FrameParser& parser() { return parser_; }
    vyx::Poller& poller() { return poller_; }
    CIni& ini() const;
    CLanguage& language() const;

    // ---- the operations other windows call ----
    // Builds, filters and queues one frame (nothing off line); with wait, returns once the
    // engine is idle or the reply wait ran out.
    vyx::SendResult SendCommand(std::uint8_t cmd, std::uint8_t sub, std::uint8_t* data, bool wait);
    // A transmit frame 1C `sub` `value` (sub 00 the transmitter, 01 the tuner). A key or a tuning
    // is queued like any frame: false when the full send queue refused it, or when a release was
    // served while the key waited for the radio to come back to the VFO in use. A release (value 00)
    // goes ahead of everything queued, takes back what keys still queued, and is never refused;
    // another program's release while the transmitter may not be keyed (TransmitterMayBeKeyed)
    // takes nothing off the air and takes its turn in the send queue (SendReleaseInTurn).
    bool SendTransmitFrame(std::uint8_t sub, std::uint8_t value);
    // A key or a tuner start was queued since the last release, or the radio last said it
    // transmits: a release now may take something off the air.
    bool TransmitterMayBeKeyed() const { return sender_.KeyedSinceRelease() || state.rigTransmitting != 0; }
    void EnablePolling(bool on) override;
    bool PollingEnabled() const override { return state.pollingOn != 0; }
    void PollStep() { poller_.pollStep(); }
    // The full read and the re-read of the rig. While a remote-control request is served, or
    // while read-backs it started are still to come, they are queued and run after its answer
    // without a nested event loop; otherwise they run at once and wait for the radio.
    void ReadAll();
    void Resync();
    // The visit of the other VFO when Split goes on, and a pause before the next action: at once,
    // or queued with the read-backs as above.
    void VisitOtherVfo(std::function<void()> visit);
    // The radio transmits, as the program keyed it or as the radio last said.
    bool Transmitting() const;
    void PauseThen(int ms, std::function<void()> next);
    // A read or an operation has taken the radio away from what the user chose (the other VFO
    // during Split's visit, a split preset's or a sked's) until BackToUsersChoice: what other
    // programs ask for is held meanwhile (served once it is back, in order), a key first brings
    // the radio back with `putBack`, and every end of the program with `atEnd` (the end ledger,
    // platform/EndLedger.h) until the frames queued by then have gone out.
    void LeaveUsersChoice(std::function<void()> putBack, std::vector<vyx::PutBackCommand> atEnd);
    void BackToUsersChoice();
    // While the guard lives the window serves a request of another program (the remote control,
    // the rig service's commands): the read-backs it starts are queued, as ReadAll says.
    [[nodiscard]] auto ServingRequest() {
        ++readBacksDeferred_;
        return qScopeGuard([this] { --readBacksDeferred_; });
    }
    // True while read-backs are queued or run.
    bool ReadBacksPending() const { return readBacks_.busy(); }
    void OnSync();
    void OnPollingCheck();
    void OnExit();
    void ShutDown(int ignored = 0);
    // True while the window's own modal loop runs (after its start-up, until it ends).
    bool InModalLoop() const { return inModalLoop_; }
    // True when the window's thread runs no wait of the program (the link's, the radio's, a long
    // operation's), no dialog's own loop and no loop nested in the window's own: the shutdown
    // may take the link and a rig driver away now without pulling them from under running code.
    bool AtOutermostLevel() const;
    // Ends the program as a signal does: the transmitter is released at once (ReleaseForEnd), the
    // open popups close and the open dialogs end as cancelled, and the shutdown runs once the
    // window's thread is back at its outermost level (another program's request).
    void EndOnRequest();
    // An end was asked for: 1C 00 00 goes ahead of everything queued now, wherever the window's
    // thread is (a menu's or a dialog's loop, a wait), without waiting for its answer, and from
    // here on nothing keys the transmitter. Once per end; the shutdown releases it again.
    void ReleaseForEnd();
    // The first steps of every end of the program, whoever asks (Exit, a signal, another
    // program's request, the last word): polling stops, the send queue closes to everything but
    // the release and the putting back, 1C 00 00 goes ahead of everything, and right after it
    // the commands the end ledger lists put the radio back where the user had it (the VFO after
    // Split's visit, Tune's mode and power, a scan stopped). Nothing else goes on the line from
    // here on. Once; true when the release was queued.
    bool BeginEnd();
    // The moment the program takes its end, the first thing every end does (the shutdown, an
    // asked end, the last word; any thread, once): the engine begins nothing of its queues any
    // more, so that the release is the next frame on the line (the one on it finishes), and an
    // automatic run is told where that was (platform/EndMark.h).
    void TakeEnd();
    std::atomic<bool> endTaken_{false};
    // The frames of the end ledger's radio entries into the engine's put-back lane (any thread);
    // how many were queued.
    int QueuePutBacks(const std::vector<vyx::endledger::TakenRadio>& taken);
    // The longest wait for `frames` put-back frames to go out (no event loop needed).
    int PutBackWaitMs(int frames) const;
    // The sequence number of the last frame queued to the engine.
    std::uint64_t LastQueuedSequence() const { return commandThread.LastQueuedSequence(); }
    // True when the command engine's thread is still inside a call that did not return (a rig
    // driver that hangs) after it was asked to stop.
    bool EngineStuck() const { return commandThread.StopOverran(); }
    void RunSetup();
    // Takes the link delay the start-up's or Sync's measurement found: the reply wait, the
    // polling's pace; false when the measurement failed and the user chose Exit.
    bool ApplyMeasuredDelay(int delay);
    // Off line before a dialog runs a rig driver's own setup: the transmitter unkeyed, polling
    // and the command engine stopped, the ports closed and a running driver stopped, "OFF LINE".
    void GoOffline();
    void OnTimer(int id);
    void RunHelperProgram(bool update);
    // Starts the programs of Startup.dat, the first at once and each further one at a later turn
    // of the event loop; none after the program began closing.
    void RunStartupPrograms();
    void StartNextStartupProgram();
    void ReadDuplexOffsets();
    // Shows (and places) or hides the memory bank editor of bank 1..5 that the rig model uses.
    void ShowMemoryBank(bool show, int bank, int memory);
    // The memory bank editor of bank 1..5 that the rig model uses; null for another bank.
    CDlgMem* bankEditor(int bank) const;
    // Switches transmit on or off through the PTT window, the one way the program keys the rig;
    // false when it refused to key (the program is ending).
    bool SetPtt(bool on);
    // Another program's key (Request(15, 1), Execute 000transmit): SetPtt(true), remembering the
    // key it queued for AnswerWhenKeyDone.
    bool KeyForOtherProgram();
    // The caller of the key served last is answered once the radio has answered that key:
    // true when it took it (FB), false when it refused it (FA) or left it unanswered, or when the
    // key will not go; false when there is nothing to wait for (no key was queued, or a rig
    // driver's own PTT keyed at once).
    bool AnswerWhenKeyDone(std::function<void(bool keyed)> answer);
    // Once the shutdown has begun nothing keys the transmitter again: every way of keying asks.
    // A rig driver's own PTT, keyed or let go; a key is refused once the program keys nothing.
    void DriverPtt(bool on);
    static constexpr int kDriverPttLockMs = 1000;
    bool KeyingRefused() const;
    // Released for the terminal's stop (Ctrl+Z): no key until the program goes on again.
    bool KeyingPaused() const { return pausedByTerminalStop_.load(); }
    // The last key has reached the radio and the radio took it (FB), and no release came after
    // it. With no link nothing goes out, and a rig driver that keys the transmitter itself has
    // keyed it at once: true then. The PTT window, the rig service and the listeners say transmit only
    // once it is.
    bool KeyOnAir() const;
    // ---- the floating companions (CompanionPlacement.cpp) ----
    // Each shows its window where it was last, or at its place beside the main window, kept on
    // the screens; hides it when its show setting is off or the compact window is up.
    void PlaceTxRxWindow();
    void PlaceAudioRecorderWindow();
    void PlaceQuickSetWindow();
    // Which companions are shown (Setup\PTT, AudioRec, QuickSet) and whether the recorder stays
    // in front (AudioRecorder\Front); the utility page's show boxes change them.
    bool showPtt = true, showAudioRec = true, showQuickSet = true;
    bool recorderInFront = false;
    // The bank editors placed since the start (A..E).
    std::array<std::uint8_t, 5> bankPlaced{};
    // The compact window in place of the main window (Mini button), and back.
    void OnMini();
    void HideForCompact();
    void ShowFull();
    // A command of the mode or filter menu (of this window or the compact window).
    void OnModeFilterMenu(int id);
    // The mode names the rig model offers, in menu order.
    QStringList companionModeNames() const;
    // Sets the radio's clock (date, then time) to a local time.
    void SendRigClock(const QDateTime& local);
    void SaveSettings();
    void ApplyRigModelUi();
    // The main display shows "OFF LINE".
    void ShowOfflineText();
    // The full caption as set at start-up.
    QString BaseCaption() const;
    // The caption after a new set-up: title, " - Ver. " and the version (and a beta number).
    QString ReSetupCaption() const;
    // Text 0 of the product texts, the title every caption begins with.
    QString ProgramTitle() const;

    // ---- what the window is made of ----
    QWidget* control(int id) const { return GetDlgItem(id); }
    QTabWidget* tabCtrl() const;
    CFrontPanel* frontPanel() const { return frontPanel_; }
    CBandPanel* bandPanel() const { return bandPanel_; }
    // What the memory bank editors see of the window; null before the companions exist.
    vyx::MemoryHost* memoryBankHost() const;
    // What the companion windows and dialogs (setup, limits, ...) see of the window; null before
    // the companions exist.
    vyx::MainDialogHost* companionHost() const;
    // What the memory synchronisation uses of the window (sender and 1A 00 reply slot).
    vyx::MemorySyncRadio* memorySyncRadio() const;
    // The second display shows the transmit frequency of the duplex setting.
    void ShowTxFrequency();

    // The window's system menu: Minimize and Close, then under a separator the About entry
    // (command 16) when text 101 is not empty. It opens with the right button on the window's
    // background and with Shift+F10. OnSysCommand acts on its commands (the low four bits are
    // ignored): About runs the About box, close is the Exit button.
    static constexpr int kIdmAboutBox = 16;
    static constexpr int kScMinimize = 0xF020;
    static constexpr int kScClose = 0xF060;
    void OnSysCommand(int command);
    QMenu* systemMenu() const { return systemMenu_; }

    // Builds the window and runs the start-up without entering the modal loop (DoModal does
    // both); false when the start-up ended the program.
    bool StartWindow();

    // The rewrite of the duplex memories' transmit frequencies after new offsets were read;
    // the front panel's duplex code provides it.
    std::function<void()> rewriteMemoryTxFrequencies;

    // ---- seams for tests and automatic runs ----
    // The pauses of the shutdown after the engine stopped and after the ports closed.
    int shutdownPauseMs = 500;
    // The setup dialog and the link-failure dialog (NoPortChoice), when a test answers them.
    std::function<void()> setupDialogHook;
    std::function<int(int port, bool withSetup)> noPortHook;
    // The clock of the one-second timer (local time). The program's UTC now follows it with
    // [Setup] UTCOffset, for the timer, the skeds page and its dialogs alike.
    std::function<QDateTime()> clock = [] { return QDateTime::currentDateTime(); };
    // How programs are started (the update check, the start-up programs).
    vyx::ProcessStarter processStarter = vyx::startDetachedProcess;
    QList<vyx::StartupLaunch> startupQueue_;
    // Steps of the start-up and the shutdown as they happen ("engine stopped", ...).
    std::function<void(const QString& step)> traceStep;
    // Registered remote-control listeners in this process (each gets every notification).
    QList<std::function<void(int code, int value)>> listeners;
    // The compact window's hook: told of every change first, listeners or not.
    vyx::RemoteControlListener* compactWindow = nullptr;

    // ---- remote control ----
    // One request of another program or of the compact window: the value asked for, 0 for a
    // set, -1 when the code has no request meaning or cannot be served now (also when the send
    // queue refused a frame of it: the radio is not told).
    int OnRemoteControl(int code, int value);
    // Another program's release of the transmitter (request 15 0, the rig service's receive):
    // never refused, also inside a wait, a dialog or a long operation and while the program ends.
    // Its frame goes ahead of everything queued and takes back a key still queued; the rig is read
    // back after the request's answer, never once the shutdown has begun. With nothing keyed it
    // takes nothing off the air: its frame takes its turn in the send queue (SendReleaseInTurn),
    // and it reads the rig only when no read of the rig waits or runs already and no release of
    // this kind started one within kQuietReleaseReadMs.
    void ReleaseForOtherProgram();
    static constexpr int kQuietReleaseReadMs = 1000;
    // Tells the compact window and every registered listener (code, value); 0 when listeners
    // are registered, -1 when none. Never waits for a listener on the bus.
    int SendNotification(int code, int value);
    // The service on the bus; null before the companions exist.
    CRemoteControl* remoteControl() const;

    // ---- vyx::CommandEngineWindow ----
    void OnAnswersReady() override;
    void OnCommandIdle() override;
    // The key of the transmitter went out: what the program shows and publishes says transmit.
    void OnAheadOfReadsSent(std::uint64_t sequence) override;

    // ---- vyx::CommandSenderHost ----
    int GetFilterNumber() override { return state.filterNumber; }
    double MainFrequencyValue() override { return state.mainFrequency(); }
    double DuplexOffsetValue() override { return state.duplexOffsetKHz; }
    int LevelPercent(std::uint8_t sub) override;
    bool HasLink() override { return link_ && link_->HasLink(); }
    bool IsOffline() override { return state.offline != 0; }
    // Also read by the scan thread: the end request is an atomic flag.
    bool IsClosing() override { return state.closing != 0 || vyx::programEndRequested(); }
    void NotifyListeners(int code, int value) override;
    void SetDdeFrequency(int hz) override;

    // ---- vyx::RigLink ----
    void sendCommand(std::uint8_t cmd, std::uint8_t sub, std::uint8_t* data, bool wait) override {
        SendCommand(cmd, sub, data, wait);
    }
    void sendPolling(std::uint8_t cmd, std::uint8_t sub, std::uint8_t* data) override;
    // A read ahead of the waiting frames; `sequence`, when given, receives its number.
    vyx::SendResult SendPollingRead(std::uint8_t cmd, std::uint8_t sub, std::uint8_t* data, std::uint64_t* sequence);
    void pushReceived(const std::uint8_t* frame, int length) override { commandThread.PushReceived(frame, length); }
    bool engineIdle() const override;
    bool waitFor(int ms, const std::function<bool()>& done = {}) override;
    std::uint64_t splitDuplexSets() const override { return sender_.LastSplitDuplexSet(); }
    std::uint64_t lastQueuedSequence() const override { return commandThread.LastQueuedSequence(); }
    bool hasGoneOut(std::uint64_t sequence) const override { return commandThread.HasSettled(sequence); }
    bool readsWaitApart() const override { return sender_.ReadsWaitApart(); }

    // ---- vyx::RigPanel ----
    // The main window is always open; the setting dialog, the set-mode page and the PTT window
    // are not part of this window yet.
    void setText(vyx::RigWindow w, int id, const QString& text) override;
    void setValue(vyx::RigWindow w, int id, double value) override;
    void setChecked(vyx::RigWindow w, int id, bool on) override;
    void setSlider(vyx::RigWindow w, int id, int value) override;
    using CMyFontDialog::setVisible;
    void setVisible(vyx::RigWindow w, int id, bool visible) override;
    void showMeter(int meter, int value) override;
    void showLinkIndicators(int phase) override;
    void setBusy(bool busy) override;
    void showFilter(int filter) override;
    void showFilterWidth(int hz) override;
    int filterWidthToHz(int index) override;
    void showPbt(int knob, int level) override;
    void showFilterShape(int shape) override;
    void showAgc(int speed) override;
    void showAgcTimeConstant(int code) override;
    void modeChanged(std::uint8_t previous) override;
    void updateSubDisplayLabel() override;
    void trackBand() override;
    void enableReverseButton() override;
    void notifyListeners(int code, int value) override { NotifyListeners(code, value); }
    void ddeSetFrequency(double hz) override;
    void ddeSetSMeter(const QString& text) override;
    void ddeSetRadioState(bool transmitting) override;
    bool pttWindowInitialised() const override;
    void pttWindowTransmitting(bool on) override;
    // The VFO in use, split and the second display's frequency, for the programs reading the
    // rig state on the bus.
    void ddeSetMode(const QString& name);
    void ddeSetVfo(bool vfoA);
    void ddeSetSplit(bool on);
    void ddeSetAltFrequency(double hz);
    // The value of one published item ("RadioVFO", "AltFreqDisplay", ...), empty without a server.
    QString ddeItem(const QString& item) const;
    bool isOpen(vyx::RigWindow w) const override;
    void selectEntry(vyx::RigWindow w, int id, int entry) override;
    void showClockDate(int year, int month, int day) override;
    void showClockTime(int hour, int minute) override;
    void showClock2Enabled(bool on) override;
    void showClock2Offset(int hours, int minutes, bool negative) override;
    bool cwSettingsOpen() const override;
    void cwSettingReply(int item, int value) override;
    void cwKeyerMemory(int number, const QString& text) override;
    bool recorderFollowsSquelch() const override;
    vyx::MemoryPageSelection memoryPageSelection() const override;
    void recorderSquelch(bool open) override;
    void writeSetting(const QString& section, const QString& key, int value) override;

    // ---- vyx::ConnectionHost ----
    QString Text(int stringId) override;
    int MessageBox(const QString& text, unsigned style) override;
    void RunSetupDialog() override;
    int ShowNoPort(int port, bool withSetup) override;
    void ApplyFirstSettings(const vyx::ConnectionSettings& s) override;
    void ApplyPanelSettings(const vyx::ConnectionSettings& s) override;
    void ShowOffline() override { ShowOfflineText(); }
    void ShowDelay(const QString& text) override;
    QString VersionText() override;
    void SendFrequencyRead() override;
    void RunAudioSettings() override;
    int InitWaveEngine() override;
    void LoadRecordingFormat() override;
    void SetUpRecorder(int mode, bool inFront) override;
    void OnDriverAudioData(const std::uint8_t* bytes, int length) override;
    void OnDriverAudioFormat(const std::uint8_t* block, int length) override;
    void PumpWait(int ms) override;
    void PlaceWindows() override;
    // The program is closing, or was asked to end and its shutdown has not begun: the waits of
    // the start-up and of the operations under way end; those of the shutdown (the unkey) run.
    bool Closing() const override;
    void OpenProgress(int low, int high, const QString& status, vyx::ProgressLook look) override;
    void SetProgress(int pos) override;
    bool ProgressCancelled() override;
    void CloseProgress() override;
    // The fallback receive path and the serial engine's line errors and hang-ups.
    void OnCivFrame(const std::uint8_t* bytes, int length) override;
    void OnSerialMessage(unsigned message, std::uintptr_t wParam, std::intptr_t lParam) override;
    void OnSerialError();
    void OnDriverReceiveError() override;
    void OnDriverHelp(int context) override;

    // The value the main display shows (Hz) and the meter bars, as a person sees them.
    int MeterValue(int meter) const;

protected:
    int DoModal() override;
    bool OnInitDialog() override;
    bool OnCommand(int id, int code) override;
    // Enter and Escape never close the main window.
    void OnOK() override {}
    void OnCancel() override {}
    void closeEvent(QCloseEvent* event) override;
    // Minimised, restored and activated: the companions follow.
    void changeEvent(QEvent* event) override;
    // Remembers that the dialog was ended, also before its modal loop runs.
    void done(int result) override;
    void timerEvent(QTimerEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;
    int HelpContextId() const override { return 102; }

private:
    // The program's UTC now while this window lives: its clock with its UTC offset.
    std::unique_ptr<vyx::UtcClock> utcClock_;
    void trace(const QString& step) const {
        if (traceStep) traceStep(step);
    }
    // Creates the front panel (frequency entry, VFOs, mode and filter menus, sliders, bands)
    // once the controls exist.
    void CreateFrontPanel();
    void createMeters();
    void buildSystemMenu();
    void setUpNumberFields();
    void placeMainWindow();
    void StartTimer();
    void KillTimer();
    // The first step of every way out (and of the re-setup): 1C 00 00 before anything queued,
    // its answer awaited at most UnkeyWaitMs(); true when the radio answered.
    bool UnkeyTransmitter();
    // Its first half: the PTT window lets go and 1C 00 00 goes ahead of everything queued;
    // false when there is no link to send it on.
    bool SendUnkey();
    int UnkeyWaitMs() const;
    // The longest wait for the unkey's answer: a transmission per try and one more reply wait
    // (the frame on the line finishes first), within bounds that let the program end soon.
    static int UnkeyWaitFor(int maxTransmissions, int replyWaitMs);
    // The last word (platform/LastWord.h, IC7000VYXDlgLastWord.cpp): registered while the
    // window has a link, cleared once its shutdown has released the transmitter and stopped
    // the link. LastWord() runs on any thread, without the event loop.
    void ArmLastWord();
    void DisarmLastWord();
    void LastWord();
    std::uint64_t lastWordToken_ = 0;
    // The terminal's stop (Ctrl+Z, platform/EndSignals.h), armed with the last word: on the signal
    // thread the transmitter is released before the process stops, and nothing keys it until the
    // program goes on (KeyingPaused); then the window reads the radio again.
    void ReleaseForTerminalStop();
    void AfterTerminalStop();
    // The continue's work on the window's thread: after every wait under way, never nested in one.
    void ContinueAfterStop();
    unsigned long long terminalStopToken_ = 0;
    // The stop's release: its number in the engine's first lane (0: none went), and whether the
    // radio answered it.
    std::atomic<std::uint64_t> stopReleaseTicket_{0};
    std::atomic<bool> stopReleaseAnswered_{false};
    // The continue came while a wait was under way: its work runs once the outermost one is over.
    bool continuePending_ = false;
    // A signal that asks for the orderly end (platform/EndSignals.h), armed with the last word:
    // on the signal thread, before the end is handed to the window's thread, the end begins on
    // the line as BeginEnd begins it (the release ahead of everything, a rig driver's own PTT
    // off, then what puts the radio back), without the window's thread, which may be held.
    void ReleaseForEndSignal();
    unsigned long long endReleaseToken_ = 0;
    // Set by ReleaseForEndSignal(): nothing keys the transmitter any more (KeyingRefused).
    std::atomic<bool> endAskedOffWindow_{false};
    // The end has begun on the line (once, by BeginEnd or ReleaseForEndSignal), and whether its
    // release went to the lane.
    std::atomic<bool> endOnLine_{false};
    std::atomic<bool> endReleaseQueuedOnLine_{false};
    std::atomic<bool> pausedByTerminalStop_{false};
    // Set by LastWord(): nothing keys the transmitter any more (KeyingRefused).
    std::atomic<bool> lastWordSaid_{false};
    // A rig driver's own PTT is keyed and let go under this: a key on the window's thread and the
    // last word's release on another never cross (DriverPtt).
    std::timed_mutex driverPttLock_;
    // Deletes the recordings of ScanLog/ that no log lists (kept: see the .cpp).
    void PrepareScanLogFolder();
    // A connection set-up: true when the link stands (or runs off line by choice).
    bool ConnectionLoop(int first);
    void AfterConnection();
    // Companion windows and pages: created, laid out, saved, closed.
    bool placeCompanion(QWidget* w, int which, bool shown, bool topmost);
    // The companions shown beside the main window are placed once more beside its frame, once
    // the window manager has framed it.
    void placeCompanionsWhenFramed();
    bool companionsAwaitFrame_ = false;
    // The window a floating window belongs to now, so that it stays above it: the main window
    // while it is shown, else the compact window in its place; none for a window that stays on
    // top of every window (it stays on screen when the main window is minimised).
    QWidget* floatingWindowOwner(const QWidget* w) const;
    // Where a companion window (which: a vyx::Companion) opens beside the main window, placed with the
    // other companions that are shown.
    QPoint companionPlace(int which) const;
    void followMainWindow(QWidget* w);
    // Hands the input back to the main window when the window manager gives it to a companion
    // window the start-up has just shown.
    void keepInputAtStart();
    void takeInputBack(QWindow* focus);
    // Lives while the input is handed back (keepInputAtStart).
    QPointer<QObject> inputGuard_;
    void OnMinimised();
    void OnRestored();
    void OnActivated(bool byClick);
    void setModePageChecked(int id, bool on);
    void applyCompactWindowColours();
    void CreateCompanionObjects();
    void CreateCompanionWindows();
    // Takes the mode names the rig model does not offer out of the other windows' mode lists.
    void ApplyModelToCompanionLists(const QStringList& removed);
    void AddTabPages();
    void SaveCompanionSettings();
    // The bank editors CurrentSet\OnMemGrid1..5 names are shown at start.
    void ShowStoredMemoryBanks();
    // Hides the bank editors; at the end of the program notes which were shown and closes them.
    void CloseMemoryBanks(bool rememberShown);
    void CloseCompanionWindows();
    void DeleteCompanionObjects();
    void StartDdeServer();
    void StopDdeServer();
    void CheckSkeds(int utcMinute, const QString& stamp);
    void ShowRunTime();
    void CompanionTimerTicks();
    void StopRecorderAndPlayback();
    // A phrase the voice keyer transmits or loops ends, unkeyed, and nothing is keyed again.
    void StopVoiceKeyer();
    void ReleaseWaveEngine();
    bool PttPressed() const;
    int remoteControlListenerCount() const;
    void remoteControlNotify(int code, int value);
    void clearRemoteControlListeners();
    // Leaves the bus once the listeners had the end of the program.
    void StopRemoteControl();

    struct Companions;
    Companions* companions_ = nullptr;
    std::unique_ptr<vyx::MainLink> link_;
    vyx::CommandSender sender_;
    // Other programs' keys, answered once they have gone out (or will not).
    vyx::KeyAnswers keyAnswers_{commandThread};
    std::uint64_t requestKey_ = 0;  // the key the request served last queued (0: none)
    vyx::FrameParser parser_;
    vyx::Poller poller_;
    CFrontPanel* frontPanel_ = nullptr;
    CBandPanel* bandPanel_ = nullptr;
    // Guarded: a rebuild of the window deletes them before new ones are made.
    QList<QPointer<CPeakMeterCtrl>> meters_;
    CProgressDlg* progress_ = nullptr;
    QMenu* systemMenu_ = nullptr;
    int qtTimer_ = 0;
    // The link indicators as last asked for, and when they were last drawn.
    void applyLinkIndicators();
    int screenFrameMs() const;
    int indicatorPhase_ = 2;
    QTimer indicatorTimer_;
    QElapsedTimer indicatorClock_;
    qint64 indicatorShownAt_ = -1;
    bool exitEnabled_ = true;
    bool shutdownBegun_ = false;
    // The re-setup runs: the floating windows stay off the screen until it ends.
    bool setupRunning_ = false;
    // Where the window's frame stood when the compact window took its place.
    QRect frameBeforeCompact_;
    bool ended_ = false;
    // The loop DoModal runs until the window ends (done()); hiding the window does not end it.
    class QEventLoop* runLoop_ = nullptr;
    bool inModalLoop_ = false;
    // The event loop level of the window's own loop (or of the code that started the window).
    int outerLoopLevel_ = 0;
    // An end was asked for (EndOnRequest): the waits and the reads stop as on a signal (Closing),
    // and a re-setup goes no further than its dialog.
    bool endRequested_ = false;
    // ReleaseForEnd() has sent the release of an asked end: nothing keys the transmitter.
    bool releasedForEnd_ = false;
    // BeginEnd() ran (UI thread).
    bool endBegun_ = false;
    bool endReleaseQueued_ = false;
    bool releaseForEndQueued_ = false;  // and the release went to the lane
    // A transport call that puts one frame on the line takes far less: one that ran this long
    // does not come back.
    static constexpr int kSendCallHungMs = 250;
    static constexpr int kHungStopWaitMs = 100;
    // Read-backs that a remote-control request starts run after its answer: while a request is
    // served (readBacksDeferred_ above 0) they go to the queue, and so does every read-back
    // started while the queue holds any, so that they keep their order.
    int readBacksDeferred_ = 0;
    vyx::ReadBackQueue readBacks_;
    // When a release of another program that took nothing off the air last started a read of the
    // rig (invalid: never).
    QElapsedTimer quietReleaseRead_;
    // The frames that bring the radio back to what the user chose, innermost last, and the hold
    // of other programs' requests while there are any.
    std::vector<std::function<void()>> putBacks_;
    std::vector<std::uint64_t> putBackEntries_;  // their entries in the end ledger
    // A visit of the other VFO asked for while the radio transmitted: it goes once the radio is
    // back in receive (ResumeVisitAfterTransmit).
    std::function<void()> visitAfterTransmit_;
    void ResumeVisitAfterTransmit();
    // The visit as a read-back, after the frames queued before it.
    void QueueVisit(std::function<void()> visit);
    // The visit's own steps: the transmit state read, then the visit unless the radio transmits.
    vyx::ReadSteps VisitSteps(std::function<void()> visit);
    // While the radio transmits the visit is kept for the return to receive: true then.
    bool VisitAfterTransmit(const std::function<void()>& visit);
    std::unique_ptr<vyx::HoldScope> awayHold_;
    // What other programs' gets answered when the radio left the user's choice, by code: while
    // it is away the panel shows the other VFO, and a get (answered at once, never held) tells
    // what the user chose. Empty while the radio is on the user's choice.
    std::vector<int> awayAnswers_;
    // Another hold than awayHold_ lives: a wait or an operation runs.
    bool HeldByOthers() const;
    // The shutdown: a radio a read has taken away from what the user chose is brought back.
    void ReturnToUsersChoice();
    // The refusals of the send queue already followed by a read of the whole rig.
    std::uint64_t refusalsReadAgain_ = 0;
    void QueueResync();
    bool queueReadBacks() const { return readBacksDeferred_ > 0 || readBacks_.busy(); }
    vyx::ReadSteps duplexOffsetSteps();
    int ServeRemoteControl(int code, int value);
    static LinkFactory linkFactory_;
};
