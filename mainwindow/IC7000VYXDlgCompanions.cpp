// The main window and its companion windows and pages: the one place where the main window
// creates, lays out, saves, ticks and closes them, and where it runs the setup and the
// link-failure dialogs.
#include "mainwindow/IC7000VYXDlg.h"

#include "app/Conversions.h"
#include "app/IC7000VYXApp.h"
#include "app/DlgLng.h"
#include "app/NoPort.h"
#include "app/RigDriver.h"
#include "audio/AudioRecorder.h"
#include "audio/AudioSet.h"
#include "audio/AutoCQ.h"
#include "controls/ButtonST.h"
#include "controls/SmallDialogs.h"
#include "integration/MainDialogHost.h"
#include "integration/MyServer.h"
#include "integration/PlugIn.h"
#include "mainwindow/PanelBandsWindow.h"
#include "integration/RemoteControl.h"
#include "mainwindow/PanelFront.h"
#include "mainwindow/Mini.h"
#include "mainwindow/SetMode.h"
#include "mainwindow/TonePicker.h"
#include "memories/DlgMem.h"
#include "memories/MemPage.h"
#include "memories/QuickSet.h"
#include "memories/SyncDialog.h"
#include "memories/SplitPage.h"
#include "platform/MessageBoxService.h"
#include "platform/ProgramFolder.h"
#include "platform/WinTypes.h"
#include "platform/WindowOwner.h"
#include "scanner/Scan.h"
#include "scanner/ScanHost.h"
#include "mainwindow/ScanHostAdapter.h"
#include "setup/IC7000VYXSetup.h"
#include "shared/Ini.h"
#include "shared/Language.h"
#include "shared/PumpWait.h"
#include "shared/Registry.h"
#include "skeds/Skeds.h"
#include "tools/AboutBox.h"
#include "tools/PrintBanks.h"
#include "tools/Utility.h"
#include "tools/UtilityHost.h"

#include <QAbstractButton>
#include <QByteArray>
#include <QComboBox>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QGuiApplication>
#include <QScreen>
#include <QTabWidget>
#include <QThread>

#include <algorithm>
#include <array>

using namespace vyx;

namespace {

constexpr int kTabPages = 10;

// What the companion objects see of the main window.
class CompanionHost : public MainDialogHost, public KeyerHost {
public:
    explicit CompanionHost(CIC7000VYXDlg& d) : d_(d) {}

    std::uint64_t LastQueuedSequence() const override { return d_.LastQueuedSequence(); }
    void SendCommand(std::uint8_t cmd, std::uint8_t sub, std::uint8_t* data, bool wait) override {
        d_.SendCommand(cmd, sub, data, wait);
    }
    void Resync() override { d_.Resync(); }
    void NotifyListeners(int code, int value) override { d_.NotifyListeners(code, value); }
    bool PumpWait(int milliseconds) override { return d_.waitFor(milliseconds); }
    CIni& ini() override { return d_.ini(); }
    QString dataFolder() const override { return d_.dataFolder; }
    int rigModel() const override { return d_.state.effectiveRigModel(); }
    bool driverMode() const override { return d_.link() && d_.link()->DriverMode(); }
    bool rigTransmitting() const override { return d_.state.rigTransmitting != 0; }
    double freqLowerLimit() const override { return d_.state.freqLowerLimit; }
    double freqUpperLimit() const override { return d_.state.freqUpperLimit; }
    QStringList modeNames() const override {
        QStringList names = d_.state.modeNames;
        if (!names.isEmpty() && names.last().isEmpty()) names.removeLast();
        return names;
    }
    int utcOffsetHours() const override { return d_.utcOffsetHours; }
    int currentVfo() const override { return d_.state.currentVfo; }
    void setCurrentVfo(int vfo) override { d_.state.currentVfo = vfo; }
    void setMainFrequency(double hz) override {
        d_.state.setMainFrequency(hz);
        d_.setValue(RigWindow::Main, 1000, hz);
        // The band button and the tuning scale follow: the radio's answer, the same frequency,
        // changes nothing on the display any more.
        d_.trackBand();
    }
    // The front panel's VFO buttons.
    void OnVfoA() override {
        if (CFrontPanel* panel = d_.frontPanel()) panel->OnVfoA();
    }
    void OnVfoB() override {
        if (CFrontPanel* panel = d_.frontPanel()) panel->OnVfoB();
    }
    void setDriverSetupDone(bool done) override { d_.driverSetupDone = done ? 1 : 0; }
    void FreeRigDriver() override { vyx::FreeRigDriver(); }

    // ---- the rig driver's audio and recording ----
    bool driverHasAudio() const override { return d_.link() && d_.link()->DriverHasAudio(); }
    bool driverRecording() const override { return d_.link() && d_.link()->DriverRecording(); }
    bool DrvSupportRecording() override {
        return RigDriverLoaded() && g_rigDriver.DrvSupportRecording && g_rigDriver.DrvSupportRecording() != 0;
    }
    bool DrvSupportMainRecording() override {
        return RigDriverLoaded() && g_rigDriver.DrvSupportMainRecording && g_rigDriver.DrvSupportMainRecording() != 0;
    }
    bool DrvRecording(bool start, const QString& file, const QString& folder, bool append, bool appendIfExists) override {
        if (!RigDriverLoaded() || !g_rigDriver.DrvRecording) return false;
        // Writable buffers, as the driver may write into them.
        QByteArray fileBuffer = file.toLocal8Bit();
        QByteArray folderBuffer = folder.toLocal8Bit();
        fileBuffer.resize(std::max<qsizetype>(fileBuffer.size() + 1, 260), '\0');
        folderBuffer.resize(std::max<qsizetype>(folderBuffer.size() + 1, 260), '\0');
        return g_rigDriver.DrvRecording(start ? 1 : 0, fileBuffer.data(), folderBuffer.data(), append ? 1 : 0,
                                        appendIfExists ? 1 : 0) != 0;
    }
    void DrvAudioPause(int pause) override {
        if (RigDriverLoaded() && g_rigDriver.DrvAudioPause) g_rigDriver.DrvAudioPause(pause);
    }

    // ---- KeyerHost ----
    // The keyer keys like the PTT window but without its re-read of the rig: the phrase goes on
    // the air as soon as the key has, with no silent carrier while the radio is read back.
    bool SetPtt(bool on) override {
        if (!g_pTxRx) return !on;
        if (!g_pTxRx->SetPttNoResync(on ? 1 : 0)) return false;
        if (on) {
            keyFrame_ = d_.sender().LastTransmitSet();
            releasesAtKey_ = d_.sender().LastTransmitRelease();
            driverKeyed_ = d_.link() && d_.link()->DriverMode() && d_.link()->DriverHasPtt();
        }
        return true;
    }
    KeyState LastKey() const override {
        // A release that went ahead of the queue since took back the key, or followed it.
        if (d_.sender().LastTransmitRelease() != releasesAtKey_) return KeyState::TakenBack;
        // A rig driver's own PTT keys at once; the frame is on the air once its exchange with the
        // radio has ended, also while reads queued before it wait (off line nothing was queued,
        // and nothing waits).
        if (driverKeyed_ || d_.commandThread.HasGoneOut(keyFrame_)) return KeyState::OnAir;
        return KeyState::OnItsWay;
    }
    bool LinkUp() const override {
        return d_.link() && d_.link()->HasLink() && d_.link()->IsLinkUp() && d_.state.offline == 0;
    }
    // From the start of the shutdown on, no phrase starts: it would key the transmitter.
    bool Closing() const override { return d_.KeyingRefused(); }
    BandEntry& bandRow(int row) override {
        BandTable& table = d_.bandPanel() ? d_.bandPanel()->bandTable : spareBands_;
        return table.rows[std::size_t(std::clamp(row, 0, kBandRows - 1))];
    }
    void GoOffline() override { d_.GoOffline(); }
    // The memory page's bank buttons.
    void ShowMemoryBank(bool show, int bank, int memory) override { d_.ShowMemoryBank(show, bank, memory); }
    void SaveBankEditor(int bank) override {
        // The open editor of the rig model in use; a hidden one has nothing the user changed.
        CDlgMem* editor = d_.bankEditor(bank);
        if (editor && editor->isVisible()) editor->SaveBank();
    }
    bool RunLanguageDialog() override {
        // Owned by the window it was opened from (an editor or the main window), which takes
        // the input back when it closes.
        CDlgLng dialog(CMyFontDialog::SafeOwner());
        return dialog.DoModal() == IDOK;
    }

    // The front panel as quick sets and split presets use it.
    bool vfoButtonChecked(int vfo) const override { return panelButtonChecked(vfo == 0 ? 1031 : 1032); }
    void setVfoButtonChecked(int vfo, bool on) override { d_.setChecked(RigWindow::Main, vfo == 0 ? 1031 : 1032, on); }
    void setSplitButtonChecked(bool on) override { d_.setChecked(RigWindow::Main, 1040, on); }
    void copyMainToSecondDisplay() override {
        d_.state.setOtherVfoFrequency(d_.state.mainFrequency());
        d_.setValue(RigWindow::Main, 1045, d_.state.subFrequency);
    }
    bool MainFrequencyToBcd(std::uint8_t* bcd) override {
        const double hz = d_.state.mainFrequency();
        if (hz < d_.state.freqLowerLimit || hz > d_.state.freqUpperLimit) return false;
        return vyx::FrequencyToBcd(int(hz), bcd, d_.state.freqLowerLimit, d_.state.freqUpperLimit) != 0;
    }
    bool panelButtonChecked(int id) const override {
        CFrontPanel* panel = d_.frontPanel();
        return panel && panel->checked(id);
    }
    int panelSliderPosition(int id) const override {
        CFrontPanel* panel = d_.frontPanel();
        return panel ? panel->sliderPosition(id) : 0;
    }
    double mainFrequency() const override { return d_.state.mainFrequency(); }
    int modeCode() const override { return d_.state.modeCode; }
    int filterNumber() const override { return d_.state.filterNumber; }
    void setFilterNumber(int filter) override { d_.state.filterNumber = filter; }
    void SetMode(std::uint8_t code) override {
        if (CFrontPanel* panel = d_.frontPanel()) panel->SetMode(code);
    }
    void SetFilter(int filter) override {
        if (CFrontPanel* panel = d_.frontPanel()) panel->SetFilter(filter);
    }
    void OnFrequencyEntered() override {
        if (CFrontPanel* panel = d_.frontPanel()) panel->OnFrequencyEntered();
    }
    void ReadAll() override { d_.ReadAll(); }
    bool AskVfoInUse() override {
        CFrontPanel* panel = d_.frontPanel();
        return panel && panel->AskVfoInUse();
    }
    void setOtherVfoModeAndFilter(const QString& modeText, int filter) override {
        d_.state.otherVfoFilter = filter;
        if (CFrontPanel* panel = d_.frontPanel()) {
            panel->logic().otherVfoModeText = modeText;
            panel->logic().UpdateSubDisplayLabel();
        }
    }

    // A split preset's or a sked's visit of the other VFO, as Split's own visit: the end ledger
    // and the hold of other programs' requests until the radio is back.
    void LeaveUsersVfo(int vfo) override {
        const std::uint8_t sub = vfo == 0 ? 0x00 : 0x01;
        d_.LeaveUsersChoice([this, sub] { d_.SendCommand(0x07, sub, nullptr, false); }, {{0x07, sub, {}}});
    }
    void BackToUsersVfo() override { d_.BackToUsersChoice(); }
    bool StayOnOtherVfo() override { return d_.state.visitStayMs <= 0 || d_.waitFor(d_.state.visitStayMs); }

    // The second display's transmit frequency and the Store button.
    void ShowTxFrequency() override { d_.ShowTxFrequency(); }
    void enableStoreButton(bool enabled) override {
        if (QWidget* store = d_.GetDlgItem(5)) store->setEnabled(enabled);
    }

    // The memory bank editors of the rig model in use.


private:
    CIC7000VYXDlg& d_;
    // The band table while the window has no band panel (a build or test without it).
    BandTable spareBands_;
    // The keyer's last key: its frame's sequence number, the releases that had gone ahead of the
    // queue when it was queued, and whether a rig driver's own PTT keyed the radio.
    std::uint64_t keyFrame_ = 0;
    std::uint64_t releasesAtKey_ = 0;
    bool driverKeyed_ = false;
};

// The memory work's view of the program's end: asked for (a signal, another program's request 12,
// Exit) or under way (the shutdown, the last word). From then on its long loops stop at their
// next step and send nothing more.
bool memoryWorkEnds(const CIC7000VYXDlg& d) { return d.Closing() || d.KeyingRefused(); }

// Takes the frames of the memory work (selections 08, clears 0B, reads and writes 1A 00) still
// waiting in the send queue back out of it, once the program ends: none of them may follow the
// release of the transmitter onto the line. The memory work waits for each of its frames before
// it sends the next, so they are its own.
// How long the memory work gives the idle engine to take a frame it queued: microseconds as a
// rule, milliseconds on a busy machine.
constexpr int kTakeFrameMs = 200;

int takeBackMemoryFrames(CGestCommand& engine) {
    return engine.DiscardQueuedIf([](const std::uint8_t* frame, int length) {
        if (length < 6) return false;
        const std::uint8_t command = frame[4];
        return command == 0x08 || command == 0x0B || (command == 0x1A && frame[5] == 0x00);
    });
}

// One frame of the memory work through the main window's sender. Without `wait`: Done once it is
// queued. With it, the frame is followed until the engine is through with it: Done when the radio
// answered it, NotTaken when it never went out or the radio refused it (FA), Unanswered when it
// went out and no answer came (or the engine stalled). `alone` (always so with `wait`): the frame
// of a long operation, which has one frame outstanding at a time. The end of the program met
// before the frame is queued sends nothing; met while it waits, the frame is taken back when it
// has not gone out yet, and one that has is followed until the release of the transmitter, which
// goes ahead of it, ends its wait. `transmissionMs` is how long the engine waits for the answer to
// one transmission.
RadioStep sendMemoryStep(CIC7000VYXDlg& d, std::uint8_t command, std::uint8_t subCommand, const std::uint8_t* data,
                         bool wait, bool alone, int transmissionMs) {
    alone = alone || wait;
    if (memoryWorkEnds(d)) return RadioStep::NotTaken;
    // Off line nothing goes out (the sender says so at once); without the engine's thread (the
    // link being set up again) nothing would.
    if (!d.HasLink() || d.state.offline) return RadioStep::Offline;
    CGestCommand& engine = d.commandThread;
    if (!engine.IsRunning()) return RadioStep::NotTaken;
    std::array<std::uint8_t, kParamBufferSize> buffer{};
    if (data) std::copy(data, data + kParamBufferSize, buffer.begin());
    auto ends = [&d] { return memoryWorkEnds(d); };
    // A wait lasts while the engine keeps putting frames on the line, and ends when nothing went
    // out for as long as one frame may take (every transmission it may have and one more), with
    // room for a busy machine.
    const int stallMs = (engine.MaxTransmissions() + 1) * std::max(1, transmissionMs) + 1000;
    int transmissions = engine.TransmissionCount();
    QElapsedTimer quiet;
    quiet.start();
    auto stalled = [&] {
        if (const int now = engine.TransmissionCount(); now != transmissions) {
            transmissions = now;
            quiet.restart();
        }
        return quiet.elapsed() >= stallMs;
    };
    const CGestCommand::UiWaitScope wakes(engine);
    auto idle = [&d] { return d.engineIdle(); };
    if (alone) {
        // What was queued before (the reads of a full read on a slow radio) goes first, so that
        // what the engine tells of the frame is the frame's own.
        while (!idle() && !stalled() && !ends()) pumpWait(100, idle, ends);
        if (ends()) return RadioStep::NotTaken;
    }
    const std::uint64_t answeredBefore = engine.AnsweredCount();
    const int unansweredBefore = engine.UnansweredCount();
    switch (d.SendCommand(command, subCommand, data ? buffer.data() : nullptr, false)) {
    case SendResult::Queued: break;
    case SendResult::NoLink: return RadioStep::Offline;
    default: return RadioStep::NotTaken;
    }
    if (alone) {
        // The idle engine takes the frame before this thread handles anything else, the end of the
        // program included: the frame is on its way, and no release of the transmitter comes in
        // ahead of it to leave it queued behind the release.
        QElapsedTimer taking;
        taking.start();
        while (engine.commandQueue.GetCount() > 0 && taking.elapsed() < kTakeFrameMs) QThread::usleep(200);
    }
    if (!wait) return RadioStep::Done;
    const std::uint64_t sequence = engine.LastQueuedSequence();
    auto settled = [&engine, sequence] { return engine.HasSettled(sequence); };
    quiet.restart();
    while (!settled() && !stalled() && !ends()) pumpWait(100, settled, ends);
    if (!settled() && ends()) {
        if (takeBackMemoryFrames(engine) > 0) return RadioStep::NotTaken;
        // On its way already: the release of the transmitter goes ahead of it and ends its wait.
        quiet.restart();
        while (!settled() && !stalled()) pumpWait(100, settled);
    }
    if (engine.UnansweredCount() != unansweredBefore || !settled()) return RadioStep::Unanswered;
    return engine.AnsweredCount() != answeredBefore ? RadioStep::Done : RadioStep::NotTaken;
}

// What the memory synchronisation sees of the main window: the sender, and the reply slot of
// 1A 00 that the frame parser fills.
class SyncRadioHost : public MemorySyncRadio {
public:
    explicit SyncRadioHost(CIC7000VYXDlg& d) : d_(d) {}

    RadioStep SendCommand(std::uint8_t command, std::uint8_t subCommand, const std::uint8_t* data, bool wait) override {
        return sendMemoryStep(d_, command, subCommand, data, wait, wait, exchangeMs());
    }
    RadioStep RequestMemory(int bank, int number) override {
        d_.state.memoryReplySlot.fill(0);
        std::array<std::uint8_t, kParamBufferSize> buffer{};
        buffer[0] = std::uint8_t(bank);
        NumberToBcd2(&buffer[1], number);
        buffer[3] = 0xFF;
        return sendMemoryStep(d_, 0x1A, 0x00, buffer.data(), false, true, exchangeMs());
    }
    bool WaitMemoryReply(int bank, int number, int timeoutMs, const std::function<bool()>& stop,
                         MemoryContent7000& reply) override {
        std::uint8_t bcd[2];
        NumberToBcd2(bcd, number);
        const auto& slot = d_.state.memoryReplySlot;
        // The answer is this memory's only when bank and number both match.
        auto arrived = [&] { return slot[0] == bank && slot[1] == bcd[0] && slot[2] == bcd[1]; };
        d_.waitFor(timeoutMs, [&] { return arrived() || (stop && stop()); });
        // The read is not sent after the release of the transmitter.
        if (!arrived() && memoryWorkEnds(d_)) takeBackMemoryFrames(d_.commandThread);
        if (!arrived()) return false;
        std::copy(slot.begin(), slot.end(), reply.begin());
        return true;
    }
    void SetExchangeWait(int ms) override {
        exchangeMs_ = std::max(0, ms);
        if (!d_.commandThread.IsRunning()) return;
        if (ms > 0) {
            d_.commandThread.SetTiming(ms, d_.state.idlePeriodMs);
            d_.commandThread.SetMaxTransmissions(1);
        } else {
            d_.commandThread.SetTiming(d_.state.replyWaitMs, d_.state.idlePeriodMs);
            d_.commandThread.SetMaxTransmissions(CGestCommand::kDefaultMaxTransmissions);
        }
    }
    int replyWaitMs() const override { return d_.state.replyWaitMs; }
    bool closing() const override { return memoryWorkEnds(d_); }
    bool offline() const override { return d_.state.offline != 0 || !d_.link() || !d_.link()->HasLink(); }
    void EnablePolling(bool on) override { d_.EnablePolling(on); }
    SyncLimits limits() const override {
        SyncLimits l;
        l.lower = (long long)d_.state.freqLowerLimit;
        l.upper = (long long)d_.state.freqUpperLimit;
        for (int i = 0; i < 4; ++i) l.dupOffsetHz[i] = d_.state.dupOffsetHz[i];
        return l;
    }
    QString bankFilePath(int bank) const override {
        if (bank < 1 || bank > 5) return QString();
        if (g_pDlgMem[bank - 1] && !g_pDlgMem[bank - 1]->bankFilePath.isEmpty()) {
            const QFileInfo info(g_pDlgMem[bank - 1]->bankFilePath);
            return resolveFile(info.path(), info.fileName());
        }
        return resolveFile(d_.dataFolder, QStringLiteral("Mem%1.Dat").arg(bankNumberToLetter(bank)));
    }

private:
    // The engine's wait for one answer.
    int exchangeMs() const { return exchangeMs_ > 0 ? exchangeMs_ : d_.state.replyWaitMs; }

    CIC7000VYXDlg& d_;
    int exchangeMs_ = 0;  // SetExchangeWait: the engine's wait for one answer (0: the link's own)
};

// What the utility page sees of the main window.
class ToolsHost : public UtilityHost {
public:
    explicit ToolsHost(CIC7000VYXDlg& d) : d_(d) {}

    void SaveSettings() override { d_.SaveSettings(); }
    void ShutDown() override { d_.ShutDown(); }
    void RunSetup() override { d_.RunSetup(); }
    void RunHelperProgram(bool update) override { d_.RunHelperProgram(update); }
    void PlaceFloatingWindow(FloatingWindow window, bool show) override {
        // The show setting changes, then the window's own placement shows it beside the main
        // window (kept on the screens) or hides it.
        switch (window) {
        case FloatingWindow::QuickSet:
            d_.showQuickSet = show;
            d_.PlaceQuickSetWindow();
            break;
        case FloatingWindow::AudioRecorder:
            d_.showAudioRec = show;
            d_.PlaceAudioRecorderWindow();
            break;
        case FloatingWindow::Ptt:
            d_.showPtt = show;
            d_.PlaceTxRxWindow();
            break;
        }
    }
    void HideMemoryBanks() override {
        for (int bank = 1; bank <= 5; ++bank) d_.ShowMemoryBank(false, bank, 0);
    }
    QStringList splitPresetLines() const override { return g_pSplit ? g_pSplit->presetLines() : QStringList(); }
    QStringList skedLines() const override { return g_pSkeds ? g_pSkeds->entryList : QStringList(); }
    void PrintMemoryBanks() override {
        PrintBankFiles(d_.memoryBankHost(), d_.dataFolder,
                       [](int bank) { return g_pMem ? g_pMem->GetBankName(bank) : QString(); });
    }
    QString mainCaption() const override { return d_.windowTitle(); }

private:
    CIC7000VYXDlg& d_;
};

// What the memory bank editors see of the main window and of the memory page.
class BankEditorHost : public MemoryHost {
public:
    explicit BankEditorHost(CIC7000VYXDlg& d) : d_(d), syncRadio_(d) {}

    RadioStep SendCommand(std::uint8_t command, std::uint8_t subCommand, const std::uint8_t* data, bool wait) override {
        return sendMemoryStep(d_, command, subCommand, data, wait, wait, d_.state.replyWaitMs);
    }
    long long freqLowerLimit() const override { return d_.state.freqLowerLimit; }
    long long freqUpperLimit() const override { return d_.state.freqUpperLimit; }
    int dupOffsetHz(int index) const override { return index >= 0 && index < 4 ? d_.state.dupOffsetHz[index] : 0; }
    bool offline() const override { return d_.state.offline != 0; }
    bool closing() const override { return memoryWorkEnds(d_); }
    void EnablePolling(bool on) override { d_.EnablePolling(on); }
    // Transfer to VFO: the VFO A button's own action (the listeners hear of it, the memory page
    // leaves memory mode, the rig is read back).
    void OnVfoA() override {
        if (CFrontPanel* panel = d_.frontPanel()) panel->OnVfoA();
    }
    void Resync() override { d_.Resync(); }
    void PumpWait(int milliseconds) override { d_.waitFor(milliseconds); }
    CIni& ini() override { return d_.ini(); }
    void ShowMemoryBank(bool show, int bank, int memory) override { d_.ShowMemoryBank(show, bank, memory); }
    void MirrorDuplex(bool dupMinus, bool dupPlus, bool split) override {
        d_.state.dupMinus = dupMinus ? 1 : 0;
        d_.state.dupPlus = dupPlus ? 1 : 0;
        d_.setChecked(RigWindow::Main, 1051, dupMinus);
        d_.setChecked(RigWindow::Main, 1049, dupPlus);
        d_.setChecked(RigWindow::Main, 1040, split);
        // Setting the buttons runs no handler: the second display follows the new duplex here.
        d_.ShowTxFrequency();
    }
    bool PickTone(double& hz) override { return vyx::pickTone(hz); }
    // Bank 0: all banks, with the bank choice free. Afterwards the editor of every bank that was
    // synchronised is reloaded, shown or hidden, so that no editor writes its old grid back.
    bool RunSynchronisation(int bank, SyncMode mode) override {
        if (d_.state.effectiveRigModel() == 1) return false;
        if (syncRadio_.offline()) {
            messageBox(QStringLiteral("The program works off line: the memories cannot be synchronised with the radio."),
                       QString(), MB_OK | MB_ICONINFORMATION);
            return false;
        }
        CSincronizzaMem dialog(&syncRadio_, &d_.ini(), CMyFontDialog::SafeOwner());
        dialog.SetBank(bank, bank == 0);
        dialog.mode = mode;
        const int result = dialog.DoModal();
        // Once the program ends the radio is not made to follow a reloaded editor.
        for (int b : dialog.synchronisedBanks)
            if (CDlgMem* editor = g_pDlgMem[b - 1]) editor->ReloadBank(editor->isVisible() && !memoryWorkEnds(d_));
        return result == IDOK;
    }
    MemorySyncRadio& syncRadio() { return syncRadio_; }
    QString mainCaption() const override { return d_.windowTitle(); }
    bool memoryModePressed() const override {
        auto* b = g_pMem ? g_pMem->DlgItem<QAbstractButton>(CMem::kMemoryModeId) : nullptr;
        return b && b->isChecked();
    }
    void setMemoryModePressed(bool pressed) override {
        if (auto* b = g_pMem ? g_pMem->DlgItem<QAbstractButton>(CMem::kMemoryModeId) : nullptr) b->setChecked(pressed);
    }
    void selectMemoryPageEntry(int bankIndex, int memoryIndex) override {
        if (g_pMem) g_pMem->SelectEntry(bankIndex, memoryIndex + 1);
    }
    void OnMemoryMode() override {
        if (g_pMem) g_pMem->OnMemoryMode();
    }
    void releaseBankButton(int bank) override {
        auto* b = g_pMem ? g_pMem->DlgItem<QAbstractButton>(CMem::kFirstBankButtonId + bank - 1) : nullptr;
        if (b) b->setChecked(false);
    }
    void DeleteBankMemory(int bank, int number) override {
        if (bank >= 1 && bank <= 5 && g_pDlgMem[bank - 1]) g_pDlgMem[bank - 1]->DeleteMemory(number);
    }
    MemoryClipboard& memoryClipboard() override { return clipboard_; }
    QString bankName(int bank) const override { return g_pMem ? g_pMem->GetBankName(bank) : QString(); }

private:
    CIC7000VYXDlg& d_;
    SyncRadioHost syncRadio_;
    MemoryClipboard clipboard_;
};

// The remote-control service's way into the main window.
class RemoteControlRequests : public RemoteControlHost {
public:
    explicit RemoteControlRequests(CIC7000VYXDlg& d) : d_(d) {}
    int OnRemoteControl(int code, int value) override { return d_.OnRemoteControl(code, value); }
    bool AnswerWhenKeyDone(std::function<void(bool)> answer) override { return d_.AnswerWhenKeyDone(std::move(answer)); }

private:
    CIC7000VYXDlg& d_;
};

// What the commands other programs execute on the rig service act through.
class DdeCommands : public DdeCommandHost {
public:
    explicit DdeCommands(CIC7000VYXDlg& d) : d_(d) {}
    bool SetPtt(bool on) override {
        if (!on) {
            d_.ReleaseForOtherProgram();
            return true;
        }
        // Refused while the program keys nothing (it ends, or the terminal's stop holds it).
        bool keyed = false;
        serve([this, &keyed] { keyed = d_.KeyForOtherProgram(); });
        return keyed;
    }
    bool AnswerWhenKeyDone(std::function<void(bool)> answer) override { return d_.AnswerWhenKeyDone(std::move(answer)); }
    void OnVfoAEqualsB() override { onPanel([](CFrontPanel& panel) { panel.logic().OnVfoAEqualsB(); }); }
    bool splitPressed() const override { return d_.frontPanel() && d_.frontPanel()->checked(1040); }
    void OnSplit() override { onPanel([](CFrontPanel& panel) { panel.OnSplit(); }); }
    void OnVfoA() override { onPanel([](CFrontPanel& panel) { panel.OnVfoA(); }); }
    void OnVfoB() override { onPanel([](CFrontPanel& panel) { panel.OnVfoB(); }); }
    void SetFilter(int filter) override { onPanel([filter](CFrontPanel& panel) { panel.SetFilter(filter); }); }
    void SetMode(int code) override {
        onPanel([code](CFrontPanel& panel) { panel.SetMode(static_cast<std::uint8_t>(code)); });
    }
    void TuneTo(double hz) override {
        serve([this, hz] {
            // The typed entry refuses what the radio cannot tune; the display keeps its value then.
            if (hz < d_.state.freqLowerLimit || hz > d_.state.freqUpperLimit) return;
            d_.state.setMainFrequency(hz);
            d_.setValue(RigWindow::Main, 1000, hz);
            if (CFrontPanel* panel = d_.frontPanel()) panel->OnFrequencyEntered();
        });
    }
    std::uint64_t RefusedFrames() const override {
        return d_.sender().RefusedOnUiThread() + d_.sender().RefusedOutsideRequests();
    }

private:
    // Each command comes from another program on the bus: one beyond other programs' share of
    // the line is refused before any of it runs (it changes nothing), and the read-backs of one
    // taken follow its answer.
    template <typename Act>
    void serve(Act act) {
        if (!d_.sender().TakeOutsideRequest()) return;
        const auto request = d_.ServingRequest();
        act();
    }
    template <typename Act>
    void onPanel(Act act) {
        serve([this, &act] {
            if (CFrontPanel* panel = d_.frontPanel()) act(*panel);
        });
    }

    CIC7000VYXDlg& d_;
};

// What the PTT window sees of the main window.
class TxRxHost : public PttHost {
public:
    explicit TxRxHost(CIC7000VYXDlg& d) : d_(d) {}

    void SendCommand(std::uint8_t cmd, std::uint8_t sub, std::uint8_t* data, bool wait) override {
        d_.SendCommand(cmd, sub, data, wait);
    }
    bool SendPtt(bool on) override { return d_.SendTransmitFrame(0x00, on ? 0x01 : 0x00); }
    bool KeyOnAir() const override { return d_.KeyOnAir(); }
    void SendTunerStop() override { d_.SendTransmitFrame(0x01, 0x00); }
    void Resync() override { d_.Resync(); }
    bool PumpWait(int ms) override { return d_.waitFor(ms); }
    bool KeyingRefused() const override { return d_.KeyingRefused(); }
    bool KeyingPaused() const override { return d_.KeyingPaused(); }
    int replyWaitMs() const override { return d_.state.replyWaitMs; }
    bool driverMode() const override { return d_.link() && d_.link()->DriverMode(); }
    bool driverHasPtt() const override { return d_.link() && d_.link()->DriverHasPtt(); }
    void DrvPTT(bool on) override { d_.DriverPtt(on); }
    QString modeText() const override { return d_.GetDlgItemText(1113); }
    int rfPowerLevel() const override { return d_.state.rfPowerLevel; }
    PttSettings& pttSettings() override { return d_.ptt; }
    QString dataFolder() const override { return d_.dataFolder; }
    CIni& ini() override { return d_.ini(); }
    QString Text(int id) override { return d_.Text(id); }
    int MessageBox(const QString& text, unsigned style) override { return d_.MessageBox(text, style); }
    int PlayFile(const QString& file, const QString& folder, QObject* notify) override {
        if (!g_pAudioRecorder) return 11;
        return g_pAudioRecorder->Play(true, file, folder, 0, 0, notify);
    }
    void StopPlaying() override {
        if (g_pAudioRecorder) g_pAudioRecorder->Play(false, QStringLiteral("AUTO"), QString());
    }
    std::uint64_t LastQueuedSequence() const override { return d_.LastQueuedSequence(); }

private:
    CIC7000VYXDlg& d_;
};

}  // namespace

CDlgMem* g_pDlgMem[5] = {};
CDlgMem7100* g_pDlgMem7100[5] = {};

struct CIC7000VYXDlg::Companions {
    explicit Companions(CIC7000VYXDlg& d)
        : host(d), bankHost(d), toolsHost(d), txRxHost(d), requests(d), ddeCommands(d),
          scanHost(vyx::MakeMainScanHost(d)) {}
    CompanionHost host;
    BankEditorHost bankHost;
    ToolsHost toolsHost;
    TxRxHost txRxHost;
    RemoteControlRequests requests;
    DdeCommands ddeCommands;
    std::unique_ptr<vyx::ScanPageHost> scanHost;
    CMyServer* ddeServer = nullptr;
    CRemoteControl* remoteControl = nullptr;
};

vyx::MemoryHost* CIC7000VYXDlg::memoryBankHost() const { return companions_ ? &companions_->bankHost : nullptr; }

vyx::MainDialogHost* CIC7000VYXDlg::companionHost() const { return companions_ ? &companions_->host : nullptr; }
vyx::MemorySyncRadio* CIC7000VYXDlg::memorySyncRadio() const {
    return companions_ ? &companions_->bankHost.syncRadio() : nullptr;
}

void CIC7000VYXDlg::CreateCompanionObjects() {
    companions_ = new Companions(*this);
    g_pScan = new CScan;
    g_pSplit = new CSplit;
    g_pAboutBox = new CAboutBox;
    g_pUtility = new CUtility;
    g_pSkeds = new CSkeds;
    for (int i = 0; i < 5; ++i) {
        g_pDlgMem[i] = new CDlgMem(&companions_->bankHost);
        g_pDlgMem7100[i] = new CDlgMem7100(&companions_->bankHost);
    }
    g_pMem = new CMem;
    g_pTxRx = new CTxRx;
    g_pTxRx->mainDialog = &companions_->txRxHost;
    g_pAudioRecorder = new CAudioRecorder;
    g_pAutoCQ = new CAutoCQ;
    g_pPlugIn = new CPlugIn;
    g_pInProgress = new CInProgress;
    g_pQuickSet = new CQuickSet;
    g_pSetMode = new CSetMode;
    g_pSetMode->mainDialog = this;
    g_pMini = new CIC7000VYXMini;
    g_pMini->mainDialog = this;
    compactWindow = g_pMini;
    companions_->ddeServer = new CMyServer(this);
    companions_->ddeServer->mainDialog = &companions_->host;
    companions_->ddeServer->commands = &companions_->ddeCommands;
    companions_->remoteControl = new CRemoteControl(this);
    companions_->remoteControl->mainDialog = &companions_->requests;
}

void CIC7000VYXDlg::DeleteCompanionObjects() {
    // Pages the tab control holds are deleted with it; take them out first.
    if (QTabWidget* tabs = tabCtrl())
        while (tabs->count() > 0) tabs->removeTab(0);
    delete g_pScan;
    g_pScan = nullptr;
    delete g_pSplit;
    g_pSplit = nullptr;
    delete g_pAboutBox;
    g_pAboutBox = nullptr;
    delete g_pUtility;
    g_pUtility = nullptr;
    delete g_pSkeds;
    g_pSkeds = nullptr;
    delete g_pMem;
    g_pMem = nullptr;
    delete g_pTxRx;
    g_pTxRx = nullptr;
    for (int i = 0; i < 5; ++i) {
        delete g_pDlgMem[i];
        g_pDlgMem[i] = nullptr;
        delete g_pDlgMem7100[i];
        g_pDlgMem7100[i] = nullptr;
    }
    delete g_pAutoCQ;
    g_pAutoCQ = nullptr;
    delete g_pPlugIn;
    g_pPlugIn = nullptr;
    delete g_pInProgress;
    g_pInProgress = nullptr;
    delete g_pAudioRecorder;
    g_pAudioRecorder = nullptr;
    delete g_pQuickSet;
    g_pQuickSet = nullptr;
    delete g_pSetMode;
    g_pSetMode = nullptr;
    if (compactWindow == g_pMini) compactWindow = nullptr;
    delete g_pMini;
    g_pMini = nullptr;
    delete companions_;
    companions_ = nullptr;
}

void CIC7000VYXDlg::CreateCompanionWindows() {
    MainDialogHost* host = &companions_->host;
    const QString face = GetDialogFontFace();
    const int size = GetDialogFontSize();
    auto page = [&](CTabPageSSL* p, int templateId) {
        if (!p) return;
        p->SetDialogFont(face, size);
        p->Create(templateId, this);
        p->hide();
    };
    // The memory bank editors of both kinds, each with its bank file.
    for (int i = 0; i < 5; ++i) {
        const QString letter(QChar(QLatin1Char(char('A' + i))));
        for (CDlgMem* editor : {static_cast<CDlgMem*>(g_pDlgMem[i]), static_cast<CDlgMem*>(g_pDlgMem7100[i])}) {
            editor->bankLetter = letter;
            editor->bankFilePath = dataFolder + QStringLiteral("Mem") + letter + QStringLiteral(".Dat");
            editor->SetDialogFont(otherFontFace, otherFontSize);
            editor->CreateEditor(nullptr);
            followMainWindow(editor);
            editor->hide();
            editor->LoadBank();
        }
    }
    g_pMem->mainDialog = host;
    g_pMem->memoryHost = &companions_->bankHost;
    page(g_pMem, 146);
    g_pScan->mainDialog = host;
    g_pScan->scanHost = companions_->scanHost.get();
    g_pScan->logFilePath = dataFolder + QStringLiteral("ScanLog.dat");
    g_pScan->recordingFolder = dataFolder + QStringLiteral("ScanLog/");
    page(g_pScan, CScan::kTemplateId);
    g_pSplit->mainDialog = host;
    g_pSplit->filePath = dataFolder + QStringLiteral("Split.Dat");
    page(g_pSplit, 144);
    g_pAboutBox->mainDialog = host;
    g_pAboutBox->versionText = VersionText();
    g_pAboutBox->noticeText = QStringLiteral("Free for amateur radio use");
    g_pAboutBox->mailAddress = QString::fromLatin1(kProgramMail);
    g_pAboutBox->webAddress = QString::fromLatin1(kProgramWeb);
    g_pAboutBox->forumAddress = QString::fromLatin1(kProgramForum);
    page(g_pAboutBox, CAboutBox::kTemplateId);
    g_pUtility->mainDialog = host;
    g_pUtility->tools = &companions_->toolsHost;
    page(g_pUtility, CUtility::kTemplateId);
    g_pSkeds->mainDialog = host;
    g_pSkeds->filePath = dataFolder + QStringLiteral("Skeds.Dat");
    g_pSkeds->recorder = g_pAudioRecorder;
    page(g_pSkeds, 227);
    g_pAudioRecorder->mainDialog = host;
    g_pAudioRecorder->SetDialogFont(otherFontFace, otherFontSize);
    g_pAudioRecorder->Create(CAudioRecorder::kTemplateId, nullptr);
    followMainWindow(g_pAudioRecorder);
    g_pAudioRecorder->setWindowFlag(Qt::WindowStaysOnTopHint, link_ && link_->Settings().recorderInFront);
    g_pAudioRecorder->hide();
    // The caption shows the recording format once the window exists.
    if (audioRecorderMode) g_pAudioRecorder->LoadSettings();
    g_pAutoCQ->mainDialog = host;
    g_pAutoCQ->keyerHost = &companions_->host;
    g_pAutoCQ->recorder = g_pAudioRecorder;
    g_pAutoCQ->audioRecorderMode = audioRecorderMode;
    page(g_pAutoCQ, 253);
    g_pPlugIn->mainDialog = host;
    page(g_pPlugIn, 274);
    g_pTxRx->SetDialogFont(otherFontFace, otherFontSize);
    g_pTxRx->Create(CTxRx::kTemplateId, nullptr);
    // A tool window with a caption and no window menu.
    g_pTxRx->setWindowFlag(Qt::Tool);
    captionWithoutWindowMenu(g_pTxRx);
    followMainWindow(g_pTxRx);
    g_pTxRx->hide();
    g_pQuickSet->mainDialog = host;
    g_pQuickSet->filePath = dataFolder + QStringLiteral("QuickSet.dat");
    g_pQuickSet->SetDialogFont(otherFontFace, otherFontSize);
    g_pQuickSet->Create(CQuickSet::kTemplateId, nullptr);
    followMainWindow(g_pQuickSet);
    g_pQuickSet->LoadButtons();
    g_pQuickSet->hide();
    page(g_pSetMode, CSetMode::kTemplateId);
    // The work-in-progress page keeps its template's font and stays out of the tab control.
    g_pInProgress->Create(4002, this);
    g_pInProgress->hide();
    g_pMini->SetDialogFont(otherFontFace, otherFontSize);
    // A window of its own: it stays up while the main window is hidden.
    g_pMini->Create(CIC7000VYXMini::kTemplateId, nullptr);
}

void CIC7000VYXDlg::AddTabPages() {
    QTabWidget* tabs = tabCtrl();
    if (!tabs) return;
    while (tabs->count() > 0) tabs->removeTab(0);
    // Split, Memories, Scanner, Skeds, Bands, Set Mode, Utility, Auto CQ, Plug-In, Info; the
    // pages not built yet hold their place.
    QWidget* pages[kTabPages] = {g_pSplit, g_pMem,     g_pScan,   g_pSkeds,   nullptr,
                                 g_pSetMode, g_pUtility, g_pAutoCQ, g_pPlugIn, g_pAboutBox};
    for (int i = 0; i < kTabPages; ++i) {
        QWidget* page = pages[i];
        if (!page) {
            page = new QWidget(tabs);
            page->setObjectName(QStringLiteral("page%1").arg(i));
        }
        tabs->addTab(page, Text(2000 + i));
    }
    const int child = ini().GetInt(QStringLiteral("CurrentSet"), QStringLiteral("Child"), 9);
    if (child >= 0 && child < kTabPages) tabs->setCurrentIndex(child);
}

void CIC7000VYXDlg::ApplyModelToCompanionLists(const QStringList& removed) {
    auto removeFrom = [&](QWidget* page, int comboId) {
        auto* dialog = qobject_cast<CMyFontDialog*>(page);
        if (!dialog) return;
        auto* combo = dialog->DlgItem<QComboBox>(comboId);
        if (!combo) return;
        for (const QString& name : removed) {
            const int index = combo->findText(name, Qt::MatchStartsWith);
            if (index >= 0) combo->removeItem(index);
        }
    };
    removeFrom(g_pSplit, 1027);
    removeFrom(g_pScan, 1015);
    removeFrom(g_pSkeds, 1154);
    removeFrom(g_pSkeds, 1155);
    if (g_pSetMode) g_pSetMode->ApplyRigModel(state.effectiveRigModel());
    if (g_pMini) g_pMini->SetModeNames(companionModeNames());
}

void CIC7000VYXDlg::SaveCompanionSettings() {
    if (g_pMem) g_pMem->SaveSettings();
    if (g_pSplit) g_pSplit->SaveSplits();
    if (g_pScan) g_pScan->SaveSettings();
    if (g_pSkeds) g_pSkeds->SaveSkeds();
    if (g_pAutoCQ) g_pAutoCQ->SavePauses();
}

CDlgMem* CIC7000VYXDlg::bankEditor(int bank) const {
    if (bank < 1 || bank > 5) return nullptr;
    return state.effectiveRigModel() == kRigIc7100 ? static_cast<CDlgMem*>(g_pDlgMem7100[bank - 1])
                                                     : g_pDlgMem[bank - 1];
}

void CIC7000VYXDlg::ShowStoredMemoryBanks() {
    for (int bank = 1; bank <= 5; ++bank)
        ShowMemoryBank(ini().GetInt(QStringLiteral("CurrentSet"), QStringLiteral("OnMemGrid%1").arg(bank), 0) != 0,
                       bank, 0);
}

void CIC7000VYXDlg::CloseMemoryBanks(bool rememberShown) {
    for (int i = 0; i < 5; ++i) {
        if (rememberShown)
            ini().WriteInt(QStringLiteral("CurrentSet"), QStringLiteral("OnMemGrid%1").arg(i + 1),
                           g_pDlgMem[i] && g_pDlgMem[i]->isVisible() ? 1 : 0);
        if (rememberShown) {
            if (g_pDlgMem[i]) g_pDlgMem[i]->close();
            if (g_pDlgMem7100[i]) g_pDlgMem7100[i]->close();
        } else {
            ShowMemoryBank(false, i + 1, 0);
        }
    }
}

MemoryPageSelection CIC7000VYXDlg::memoryPageSelection() const {
    MemoryPageSelection selection;
    if (!g_pMem) return selection;
    auto* mode = g_pMem->DlgItem<QAbstractButton>(CMem::kMemoryModeId);
    selection.memoryMode = mode && mode->isChecked();
    if (auto* banks = g_pMem->DlgItem<QComboBox>(CMem::kBankListId)) selection.bank = banks->currentIndex() + 1;
    selection.memory = g_pMem->selectedMemoryNumber();
    return selection;
}

void CIC7000VYXDlg::CloseCompanionWindows() {
    // The compact window keeps its place for the next run.
    if (g_pMini) g_pMini->hide();
    if (g_pTxRx) {
        // The transmit time counts also while the window is hidden: the totals are saved at
        // every end, the rectangle only while the window is visible.
        g_pTxRx->SaveSettings();
        g_pTxRx->close();
    }
    if (g_pAudioRecorder) {
        if (g_pAudioRecorder->isVisible()) g_pAudioRecorder->SaveSettings();
        g_pAudioRecorder->close();
    }
    if (g_pQuickSet) {
        if (g_pQuickSet->isVisible()) g_pQuickSet->SaveWindowPosition();
        g_pQuickSet->close();
    }
}

namespace {

// One line for the services that could not be put on the bus (other programs cannot reach the
// program through them), each with why; empty when both are there.
QString servicesOffTheBus(const CRemoteControl* remote, const CMyServer* rig) {
    struct Service {
        QString what;
        QString why;
    };
    QList<Service> off;
    if (remote && !remote->started)
        off.append({QStringLiteral("the remote control (%1)").arg(QString::fromLatin1(CRemoteControl::kServiceName)),
                    remote->startFailure});
    if (rig && !rig->started)
        off.append({QStringLiteral("the rig service (%1)").arg(QString::fromLatin1(CMyServer::kServiceName)),
                    rig->startFailure});
    if (off.isEmpty()) return QString();
    QString line;
    if (off.size() == 2 && off[0].why == off[1].why)
        line = QStringLiteral("%1 and %2 are not on the session bus: %3").arg(off[0].what, off[1].what, off[0].why);
    else
        for (const Service& s : std::as_const(off))
            line += (line.isEmpty() ? QString() : QStringLiteral("; ")) +
                    QStringLiteral("%1 is not on the session bus: %2").arg(s.what, s.why);
    line[0] = line[0].toUpper();
    return line;
}

}  // namespace

void CIC7000VYXDlg::StartDdeServer() {
    if (companions_ && companions_->ddeServer) companions_->ddeServer->Start();
    if (companions_ && companions_->remoteControl) companions_->remoteControl->Start();
    trace(QStringLiteral("dde server started"));
    // Said once: the start-up puts the services on the bus once.
    if (companions_) {
        const QString off = servicesOffTheBus(companions_->remoteControl, companions_->ddeServer);
        if (!off.isEmpty()) qWarning("%s", qPrintable(off));
    }
}

void CIC7000VYXDlg::StopDdeServer() {
    if (companions_ && companions_->ddeServer && companions_->ddeServer->started) companions_->ddeServer->Shutdown();
    // The remote control stays on the bus until its listeners had their last notification.
    trace(QStringLiteral("dde server ended"));
}

void CIC7000VYXDlg::SetDdeFrequency(int hz) { ddeSetFrequency(hz); }

void CIC7000VYXDlg::ddeSetFrequency(double hz) {
    if (companions_ && companions_->ddeServer) companions_->ddeServer->SetFrequency(hz);
}

void CIC7000VYXDlg::ddeSetSMeter(const QString& text) {
    if (companions_ && companions_->ddeServer) companions_->ddeServer->SetSMeter(text);
}

void CIC7000VYXDlg::ddeSetRadioState(bool transmitting) {
    if (companions_ && companions_->ddeServer) companions_->ddeServer->SetRadioState(transmitting);
    // Every change of the transmit state comes through here: a visit kept for the end of the
    // transmission may go now.
    if (!transmitting) ResumeVisitAfterTransmit();
}

void CIC7000VYXDlg::ddeSetMode(const QString& name) {
    if (companions_ && companions_->ddeServer) companions_->ddeServer->SetMode(name);
}

void CIC7000VYXDlg::ddeSetVfo(bool vfoA) {
    if (companions_ && companions_->ddeServer) companions_->ddeServer->SetVfo(vfoA);
}

void CIC7000VYXDlg::ddeSetSplit(bool on) {
    if (companions_ && companions_->ddeServer) companions_->ddeServer->SetSplit(on);
}

void CIC7000VYXDlg::ddeSetAltFrequency(double hz) {
    if (companions_ && companions_->ddeServer) companions_->ddeServer->SetAltFrequency(hz);
}

QString CIC7000VYXDlg::ddeItem(const QString& item) const {
    if (!companions_ || !companions_->ddeServer) return QString();
    const QString rig = companions_->ddeServer->itemValue(QString::fromLatin1(CMyServer::kRigTopic), item);
    return rig.isEmpty() ? companions_->ddeServer->itemValue(QString::fromLatin1(CMyServer::kUiTopic), item) : rig;
}

bool CIC7000VYXDlg::recorderFollowsSquelch() const {
    return g_pAudioRecorder && g_pAudioRecorder->isChecked(CAudioRecorder::kRecSqlId);
}

void CIC7000VYXDlg::recorderSquelch(bool open) {
    // WM_SQUELCH_OPEN and WM_SQUELCH_CLOSED (WM_USER+13, WM_USER+12).
    if (g_pAudioRecorder) g_pAudioRecorder->OnSquelchMessage(open ? 0x400 + 13 : 0x400 + 12);
}

void CIC7000VYXDlg::CheckSkeds(int utcMinute, const QString& stamp) {
    trace(QStringLiteral("skeds %1 %2").arg(utcMinute).arg(stamp));
    if (g_pSkeds) g_pSkeds->CheckSkeds(utcMinute, stamp);
}

void CIC7000VYXDlg::ShowRunTime() {
    if (g_pAboutBox) g_pAboutBox->ShowRunTime();
}

void CIC7000VYXDlg::CompanionTimerTicks() {
    if (g_pTxRx && g_pTxRx->transmitting) {
        g_pTxRx->CountTxSecond();
        g_pTxRx->BlinkPttButton();
    }
    if (audioRecorderMode && g_pAudioRecorder) g_pAudioRecorder->OnTimerTick();
}

void CIC7000VYXDlg::StopRecorderAndPlayback() {
    if (!g_pAudioRecorder) return;
    if (g_pAudioRecorder->isChecked(CAudioRecorder::kRecordId)) {
        g_pAudioRecorder->Record(false, QStringLiteral("AUTO"), QString());
        waitFor(1000);
    }
    if (g_pAudioRecorder->isChecked(CAudioRecorder::kPlayId)) g_pAudioRecorder->Play(false, QString(), QString());
}

void CIC7000VYXDlg::StopVoiceKeyer() {
    if (!g_pAutoCQ) return;
    const bool wasKeyed = g_pAutoCQ->keyed();
    g_pAutoCQ->StopForShutdown();
    // The unkeying (a release, which goes ahead of everything) goes out before the end goes on;
    // the engine takes nothing of its queues any more, so it is waited for, not the queues.
    if (wasKeyed)
        waitFor(state.replyWaitMs,
                [this] { return commandThread.FirstFrameState() != CGestCommand::FirstState::Pending; });
}

void CIC7000VYXDlg::ReleaseWaveEngine() {
    if (g_pAudioRecorder) g_pAudioRecorder->engine.Release();
}

CRemoteControl* CIC7000VYXDlg::remoteControl() const { return companions_ ? companions_->remoteControl : nullptr; }

int CIC7000VYXDlg::remoteControlListenerCount() const {
    return companions_ && companions_->remoteControl ? companions_->remoteControl->listenerCount() : 0;
}

void CIC7000VYXDlg::remoteControlNotify(int code, int value) {
    if (companions_ && companions_->remoteControl) companions_->remoteControl->SendNotify(code, value);
}

void CIC7000VYXDlg::clearRemoteControlListeners() {
    if (companions_ && companions_->remoteControl) companions_->remoteControl->ClearListeners();
}

void CIC7000VYXDlg::StopRemoteControl() {
    if (companions_ && companions_->remoteControl) companions_->remoteControl->Shutdown();
}

bool CIC7000VYXDlg::PttPressed() const {
    // The PTT window's key, also on its way to the radio, or a phrase of the voice keyer on the air.
    return (g_pTxRx && (g_pTxRx->transmitting != 0 || g_pTxRx->isChecked(CTxRx::kPttId))) ||
           (g_pAutoCQ && g_pAutoCQ->keyed());
}

bool CIC7000VYXDlg::SetPtt(bool on) { return g_pTxRx && g_pTxRx->SetPtt(on ? 1 : 0); }

bool CIC7000VYXDlg::KeyForOtherProgram() {
    requestKey_ = 0;
    const std::uint64_t before = sender_.LastKey();
    if (!SetPtt(true)) return false;
    // A rig driver's own PTT has keyed the transmitter already.
    const bool driverKeyed = link_ && link_->DriverMode() && link_->DriverHasPtt();
    if (sender_.LastKey() != before && !driverKeyed) requestKey_ = sender_.LastKey();
    return true;
}

bool CIC7000VYXDlg::AnswerWhenKeyDone(std::function<void(bool)> answer) {
    const std::uint64_t key = std::exchange(requestKey_, 0);
    if (key == 0) return false;
    keyAnswers_.Add(key, std::move(answer));
    return true;
}

bool CIC7000VYXDlg::pttWindowInitialised() const { return g_pTxRx && g_pTxRx->initialised; }

void CIC7000VYXDlg::pttWindowTransmitting(bool on) {
    if (!g_pTxRx) return;
    g_pTxRx->setChecked(CTxRx::kPttId, on);
    g_pTxRx->transmitting = on ? 1 : 0;
}

void CIC7000VYXDlg::RunAudioSettings() {
    CAudioSet dialog(ini(), this);
    dialog.mainDialog = companions_ ? &companions_->host : nullptr;
    dialog.driverInUse = link_ && link_->DriverMode() ? 1 : 0;
    dialog.DoModal();
}

int CIC7000VYXDlg::InitWaveEngine() {
    if (!g_pAudioRecorder) return 1;
    g_pAudioRecorder->mainDialog = companions_ ? &companions_->host : nullptr;
    g_pAudioRecorder->engine.mainWindow = g_pAudioRecorder->mainDialog;
    return g_pAudioRecorder->engine.Init();
}

void CIC7000VYXDlg::LoadRecordingFormat() {
    // The saved format (a block that is no usable PCM format is ignored), folder and file name.
    if (g_pAudioRecorder) g_pAudioRecorder->LoadSettings();
}

void CIC7000VYXDlg::SetUpRecorder(int mode, bool inFront) {
    audioRecorderMode = mode;
    if (g_pAutoCQ) {
        g_pAutoCQ->audioRecorderMode = mode;
        g_pAutoCQ->EnableButtons(mode);
    }
    if (g_pAudioRecorder && g_pAudioRecorder->initialised) {
        const bool visible = g_pAudioRecorder->isVisible();
        g_pAudioRecorder->setWindowFlag(Qt::WindowStaysOnTopHint, inFront);
        if (visible) g_pAudioRecorder->show();
    }
}

void CIC7000VYXDlg::OnDriverAudioData(const std::uint8_t* bytes, int length) {
    if (audioRecorderMode && g_pAudioRecorder) g_pAudioRecorder->OnDriverAudio(bytes, length);
}

void CIC7000VYXDlg::OnDriverAudioFormat(const std::uint8_t* block, int length) {
    if (!audioRecorderMode || !g_pAudioRecorder) return;
    CWaveEngine& engine = g_pAudioRecorder->engine;
    if (!engine.IsInitialised() && InitWaveEngine() != 0) {
        MessageBox(Text(1259), MB_ICONERROR);
        return;
    }
    engine.SetFormat(block, length);
}

void CIC7000VYXDlg::RunSetupDialog() {
    if (setupDialogHook) {
        setupDialogHook();
        return;
    }
    CIC7000VYXSetup setup;
    setup.mainDialog = &companions_->host;
    setup.DoModal();
}

int CIC7000VYXDlg::ShowNoPort(int port, bool withSetup) {
    if (noPortHook) return noPortHook(port, withSetup);
    CNoPort dialog(this);
    dialog.portNumber = port;
    dialog.showSetup = withSetup;
    dialog.DoModal();
    return dialog.choice == CNoPort::None ? NOPORT_EXIT : dialog.choice;
}

// ---- the set-mode page and its dialogs, as the rig logic fills them ----

bool CIC7000VYXDlg::isOpen(RigWindow w) const {
    switch (w) {
    case RigWindow::Main: return true;
    case RigWindow::SetModePage: return g_pSetMode != nullptr;
    case RigWindow::SettingDialog: return g_pSetting != nullptr;
    case RigWindow::PttWindow: return g_pTxRx && g_pTxRx->initialised;
    }
    return false;
}

void CIC7000VYXDlg::selectEntry(RigWindow w, int id, int entry) {
    if (w == RigWindow::Main) {
        if (auto* c = DlgItem<QComboBox>(id)) c->setCurrentIndex(entry);
        return;
    }
    if (w == RigWindow::SetModePage && g_pSetMode) g_pSetMode->SelectEntry(id, entry);
    if (w == RigWindow::SettingDialog && g_pSetting) g_pSetting->SelectEntry(id, entry);
}

void CIC7000VYXDlg::showClockDate(int year, int month, int day) {
    if (g_pSetMode) g_pSetMode->ShowClockDate(year, month, day);
}

void CIC7000VYXDlg::showClockTime(int hour, int minute) {
    if (g_pSetMode) g_pSetMode->ShowClockTime(hour, minute);
}

void CIC7000VYXDlg::showClock2Enabled(bool on) {
    if (g_pSetMode) g_pSetMode->ShowClock2Enabled(on);
}

void CIC7000VYXDlg::showClock2Offset(int hours, int minutes, bool negative) {
    if (g_pSetMode) g_pSetMode->ShowClock2Offset(hours, minutes, negative);
}

void CIC7000VYXDlg::setModePageChecked(int id, bool on) {
    if (g_pSetMode) g_pSetMode->SetChecked(id, on);
}

void CIC7000VYXDlg::applyCompactWindowColours() {
    if (g_pMini) g_pMini->ApplyColours();
}

bool CIC7000VYXDlg::cwSettingsOpen() const { return g_pCWSetting != nullptr; }

void CIC7000VYXDlg::cwSettingReply(int item, int value) {
    if (g_pCWSetting) g_pCWSetting->SettingReply(item, value);
}

void CIC7000VYXDlg::cwKeyerMemory(int number, const QString& text) {
    if (g_pCWSetting) g_pCWSetting->KeyerMemoryReply(number, text);
}

QStringList CIC7000VYXDlg::companionModeNames() const {
    QStringList names = state.modeNames;
    if (!names.isEmpty() && names.last().isEmpty()) names.removeLast();
    if (state.modesOfModel > 0 && state.modesOfModel < names.size()) names = names.mid(0, state.modesOfModel);
    return names;
}

void CIC7000VYXDlg::OnModeFilterMenu(int id) {
    CFrontPanel* panel = frontPanel();
    if (!panel) return;
    if (id >= 32774 && id <= 32783) {
        const int index = id - 32774;
        panel->SetMode(index == 9 ? mode::kDv : static_cast<std::uint8_t>(index));
    } else if (id >= 32784 && id <= 32786) {
        panel->SetFilter(id - 32784 + 1);
    }
}
