// The main window's side of the remote control: the requests other programs (and the compact
// window) send, and the notifications of every change of the rig state.
#include "mainwindow/IC7000VYXDlg.h"

#include "app/Conversions.h"
#include "audio/AudioRecorder.h"
#include "controls/NumEdit.h"
#include "integration/RemoteControl.h"
#include "mainwindow/PanelBandsWindow.h"
#include "mainwindow/PanelControls.h"
#include "mainwindow/PanelFront.h"
#include "mainwindow/TxRx.h"
#include "memories/MemPage.h"

#include <QAbstractButton>
#include <QComboBox>
#include <QScopeGuard>
#include <QSlider>
#include <QThread>
#include <QTimer>

#include <algorithm>

using namespace vyx;

namespace {

// Request codes.
enum : int {
    RC_GET_FREQUENCY = 0, RC_SET_FREQUENCY = 1, RC_GET_MODE = 2, RC_SET_MODE = 3, RC_GET_FILTER = 4,
    RC_SET_FILTER = 5, RC_GET_SPLIT = 6, RC_SET_SPLIT = 7, RC_SELECT_VFO_A = 9, RC_SELECT_VFO_B = 10,
    RC_VFO_A_EQUALS_B = 11, RC_SHUTDOWN = 12, RC_RECORDER_AVAILABLE = 14, RC_SET_PTT = 15,
    RC_RECORDER_RECORD = 16, RC_RECORDER_PAUSE = 17, RC_RECORDER_PLAY = 18, RC_GET_SMETER = 20,
    RC_GET_SQUELCH = 21, RC_GET_ATT = 22, RC_SET_ATT = 23, RC_GET_PREAMP = 24, RC_SET_PREAMP = 25,
    RC_GET_AGC = 26, RC_SET_AGC = 27, RC_GET_NB = 28, RC_SET_NB = 29, RC_GET_NR = 30, RC_SET_NR = 31,
    RC_GET_TONE = 39, RC_SET_TONE = 40, RC_GET_TSQL = 41, RC_SET_TSQL = 45, RC_GET_VOX = 46, RC_SET_VOX = 47,
    RC_GET_COMP = 50, RC_SET_COMP = 51, RC_SET_DUP_PLUS = 53, RC_SET_DUP_MINUS = 55, RC_GET_OFFSET = 56,
    RC_SET_OFFSET = 57, RC_GET_COM_PORT = 58, RC_ALWAYS_ZERO = 59, RC_OPEN_AUX_PORT = 60,
    RC_CLOSE_AUX_PORT = 61, RC_SET_DTR = 62, RC_SET_RTS = 63, RC_GET_VERSION = 64,
    RC_REGISTER_LISTENER = 66, RC_GET_RF_POWER = 67, RC_SET_RF_POWER = 68, RC_GET_AF_GAIN = 69,
    RC_SET_AF_GAIN = 70, RC_GET_SQUELCH_LEVEL = 71, RC_SET_SQUELCH_LEVEL = 72, RC_GET_RF_GAIN = 73,
    RC_SET_RF_GAIN = 74, RC_GET_VFO_STATE = 75, RC_MEMORY_MODE = 97, RC_GET_MEMORY = 98,
    RC_SELECT_MEMORY = 99, RC_GET_BANK = 100, RC_SELECT_BANK = 101,
};

constexpr int kOffsetField = 1009;

// The requests that set something on the rig: what they send counts against other programs'
// share of the line. (The release of the transmitter and the end are served before this.)
bool SetsTheRig(int code) {
    switch (code) {
    case RC_SET_FREQUENCY: case RC_SET_MODE: case RC_SET_FILTER: case RC_SET_SPLIT: case RC_SELECT_VFO_A:
    case RC_SELECT_VFO_B: case RC_VFO_A_EQUALS_B: case RC_SET_PTT: case RC_SET_ATT: case RC_SET_PREAMP:
    case RC_SET_AGC: case RC_SET_NB: case RC_SET_NR: case RC_SET_TONE: case RC_SET_TSQL: case RC_SET_VOX:
    case RC_SET_COMP: case RC_SET_DUP_PLUS: case RC_SET_DUP_MINUS: case RC_SET_OFFSET: case RC_SET_RF_POWER:
    case RC_SET_AF_GAIN: case RC_SET_SQUELCH_LEVEL: case RC_SET_RF_GAIN: case RC_MEMORY_MODE:
    case RC_SELECT_MEMORY: case RC_SELECT_BANK:
        return true;
    default:
        return false;
    }
}

}  // namespace

int CIC7000VYXDlg::OnRemoteControl(int code, int value) {
    if (code == RC_SET_PTT && value == 0) {
        ReleaseForOtherProgram();
        return 0;
    }
    // Nothing else is served while the program ends; an end asked for then is the one under way.
    if (shutdownBegun_ || state.shuttingDown || state.closing) return code == RC_SHUTDOWN ? 0 : -1;
    // A get while the radio is away from the user's choice (the panel shows the other VFO) tells
    // what the user chose.
    if (!awayAnswers_.empty() && RemoteControlReadsOnly(code))
        return code >= 0 && code < int(awayAnswers_.size()) ? awayAnswers_[std::size_t(code)] : -1;
    // A setting beyond other programs' share of the line (a flood) is refused before any of it
    // runs: it sends nothing, starts no visit or read, and the panel, the answers, the rig
    // service and the listeners stay as they were.
    if (SetsTheRig(code) && !sender_.TakeOutsideRequest()) return -1;
    // A request whose frames the send queue refused all the same (it is full) was not carried
    // out, whatever the panel shows: "cannot be served now". The rig is read again once the line
    // is free.
    const std::uint64_t refusedBefore = sender_.RefusedOnUiThread();
    const int result = ServeRemoteControl(code, value);
    return sender_.RefusedOnUiThread() != refusedBefore ? -1 : result;
}

void CIC7000VYXDlg::ReleaseForOtherProgram() {
    if (!g_pTxRx) return;
    const auto served = ServingRequest();
    // With nothing on the air the release changes nothing on the radio: a read of the rig that
    // waits or runs already (the one the first of a burst of releases started) covers it, and so
    // does one such a release started less than a second ago, so releases read the rig at most
    // once a second however often they come.
    const bool quiet = !TransmitterMayBeKeyed();
    const bool covered =
        quiet && (readBacks_.has(vyx::ReadBackQueue::Kind::Resync) ||
                  (quietReleaseRead_.isValid() && quietReleaseRead_.elapsed() < kQuietReleaseReadMs));
    // Once the program ends the radio is told again, and nothing is read from it any more.
    if (KeyingRefused() || covered) {
        g_pTxRx->SetPttNoResync(0);
        return;
    }
    if (quiet) quietReleaseRead_.start();
    g_pTxRx->SetPtt(0);
}

int CIC7000VYXDlg::ServeRemoteControl(int code, int value) {
    // The caller waits for the answer: the read-backs a request starts (the rig state after a
    // VFO switch or a new mode, the other VFO's frequency when Split goes on, the duplex offsets
    // after a new one) are queued and run once it has it, without a nested event loop.
    const auto served = ServingRequest();
    CFrontPanel* panel = frontPanel_;
    auto pressed = [&](int id) { return panel && panel->checked(id) ? 1 : 0; };
    // The panel's two-state buttons: the handler switches its button over, so the button is
    // first put in the state opposite to the one asked for.
    auto setFunction = [&](int id, bool on) {
        if (!panel) return;
        panel->setChecked(id, !on);
        panel->logic().ToggleFunction(id);
    };
    // Attenuator, preamp, NB and NR: the button takes the state given and its handler switches
    // it over. Callers pass the state they show (the compact window relies on this).
    auto switchOver = [&](int id, bool shown) {
        if (!panel) return;
        panel->setChecked(id, shown);
        panel->logic().ToggleFunction(id);
    };
    auto setLevel = [&](int& stored, int slider, std::uint8_t sub) {
        // A percent beyond 0..100 sends the level's end (PercentToLevel), and is kept as that
        // end: the slider, Get and the listeners tell 0 or 100 %, as the radio has it.
        const int percent = std::clamp(value, 0, 100);
        stored = percent;
        if (auto* s = qobject_cast<QSlider*>(GetDlgItem(slider))) {
            const QSignalBlocker block(s);
            s->setValue(percent);
        }
        paramBuffer.fill(0);
        NumberToBcd2(paramBuffer.data(), PercentToLevel(value));
        SendCommand(0x14, sub, paramBuffer.data(), false);
        return 0;
    };
    auto recorderButton = [&](int id, void (CAudioRecorder::*handler)()) {
        if (!audioRecorderMode || !g_pAudioRecorder) return -1;
        g_pAudioRecorder->setChecked(id, value != 0);
        (g_pAudioRecorder->*handler)();
        return 0;
    };
    auto memoryCombo = [&](int id) { return g_pMem ? g_pMem->DlgItem<QComboBox>(id) : nullptr; };

    switch (code) {
    case RC_GET_FREQUENCY: return int(TruncateFrequency(state.mainFrequency()));
    // A frequency outside the radio's limits, a mode it does not have and an AGC speed beyond
    // 0..3 are refused (-1): nothing is sent and nothing changes.
    case RC_SET_FREQUENCY: {
        const double hz = double(TruncateFrequency(double(value)));
        // A frequency the radio cannot tune is not sent (the typed entry would refuse it too);
        // it does not go into the display either, whose band tracking works in 32 bits.
        if (hz < state.freqLowerLimit || hz > state.freqUpperLimit) return -1;
        state.setMainFrequency(hz);
        setValue(RigWindow::Main, 1000, hz);
        if (panel) panel->OnFrequencyEntered();
        return 0;
    }
    case RC_GET_MODE: return ModeNameToCode(GetDlgItemText(pid::kMode)) + 1;
    case RC_SET_MODE:
        // The CI-V code + 1 of a mode the rig model has.
        if (!state.offersMode(value > 0 ? value - 1 : -1)) return -1;
        if (panel) panel->SetMode(static_cast<std::uint8_t>(value - 1));
        return 0;
    case RC_GET_FILTER: {
        // The number the Filter button shows: it changes with the radio's answer, not when a
        // filter is asked for (the radio may refuse it, or keep filter 1 in WFM).
        const QString shown = GetDlgItemText(pid::kFilter);
        return shown.isEmpty() ? 0 : std::max(0, shown.back().digitValue());
    }
    case RC_SET_FILTER:
        // A filter beyond 1..3 is ignored there.
        if (panel) panel->SetFilter(value);
        return 0;
    case RC_GET_SPLIT: return pressed(pid::kSplit);
    case RC_SET_SPLIT:
        if (panel) {
            panel->setChecked(pid::kSplit, value == 0);
            panel->OnSplit();
        }
        return 0;
    case RC_SELECT_VFO_A:
        if (panel) panel->OnVfoA();
        return 0;
    case RC_SELECT_VFO_B:
        if (panel) panel->OnVfoB();
        return 0;
    case RC_VFO_A_EQUALS_B:
        if (panel) panel->logic().OnVfoAEqualsB();
        return 0;
    case RC_SHUTDOWN:
        // The caller has its answer before the program goes, which ends as on a signal: never
        // from inside a dialog, a wait or a rig driver's call. It comes through any hold (served
        // at once, as a release is), and the end it asks releases the transmitter at once.
        QTimer::singleShot(0, this, [this] { EndOnRequest(); });
        return 0;
    case 13:
    case 19:
    case 94: return 1;
    case RC_RECORDER_AVAILABLE: return audioRecorderMode != 0 ? 1 : 0;
    case RC_SET_PTT: return KeyForOtherProgram() ? 0 : -1;  // the release was served before
    case RC_RECORDER_RECORD: return recorderButton(CAudioRecorder::kRecordId, &CAudioRecorder::OnRecord);
    case RC_RECORDER_PAUSE: return recorderButton(CAudioRecorder::kPauseId, &CAudioRecorder::OnPause);
    case RC_RECORDER_PLAY: return recorderButton(CAudioRecorder::kPlayId, &CAudioRecorder::OnPlay);
    case RC_GET_SMETER: return state.sMeter;
    case RC_GET_SQUELCH: return state.squelchClosed() ? 1 : 0;
    case RC_GET_ATT: return pressed(pid::kAtt);
    case RC_SET_ATT: switchOver(pid::kAtt, value != 0); return 0;
    case RC_GET_PREAMP: return pressed(pid::kPre);
    case RC_SET_PREAMP: switchOver(pid::kPre, value != 0); return 0;
    case RC_GET_AGC: return panel ? panel->logic().agcSpeed() : 0;
    case RC_SET_AGC:
        if (value < 0 || value > 3) return -1;
        if (panel) panel->SetAgc(value);
        return 0;
    case RC_GET_NB: return pressed(pid::kNb);
    case RC_SET_NB: switchOver(pid::kNb, value != 0); return 0;
    case RC_GET_NR: return pressed(pid::kNr);
    case RC_SET_NR: switchOver(pid::kNr, value != 0); return 0;
    case RC_GET_TONE: return pressed(pid::kTone);
    case RC_SET_TONE: setFunction(pid::kTone, value != 0); return 0;
    case RC_GET_TSQL: return pressed(pid::kTsql);
    case RC_SET_TSQL: setFunction(pid::kTsql, value != 0); return 0;
    case RC_GET_VOX: return pressed(pid::kVox);
    case RC_SET_VOX: setFunction(pid::kVox, value != 0); return 0;
    case RC_GET_COMP: return pressed(pid::kComp);
    case RC_SET_COMP: setFunction(pid::kComp, value != 0); return 0;
    case RC_SET_DUP_PLUS: setFunction(pid::kDupPlus, value != 0); return 0;
    case RC_SET_DUP_MINUS: setFunction(pid::kDupMinus, value != 0); return 0;
    case RC_GET_OFFSET: {
        auto* field = DlgItem<CNumEdit>(kOffsetField);
        return field ? int(TruncateFrequency(field->GetValue())) : 0;
    }
    case RC_SET_OFFSET:
        // The field takes the offset first, then it goes to the radio (as the panel's own entry
        // does); one the command cannot carry (beyond 0-9999 kHz) is refused, and the field keeps
        // what it showed.
        return bandPanel_ && bandPanel_->SendDuplexOffset(value) ? 0 : -1;
    case RC_GET_COM_PORT: return link_ && !link_->DriverMode() ? link_->Settings().comPort : 0;
    case RC_ALWAYS_ZERO: return 0;
    case RC_OPEN_AUX_PORT: return link_ ? link_->OpenAuxPort(value) : 4;
    case RC_CLOSE_AUX_PORT:
        if (link_) link_->CloseAuxPort();
        return 0;
    case RC_SET_DTR:
    case RC_SET_RTS:
        if (!link_) return -1;
        return link_->SetLine(code == RC_SET_DTR, value & 0xFFFF, (value >> 16) & 0xFFFF);
    case RC_GET_VERSION: return VersionNumber(VersionText());
    case RC_REGISTER_LISTENER: return 0;  // the bus service registers its caller
    case RC_GET_RF_POWER: return state.rfPowerLevel;
    case RC_SET_RF_POWER: return setLevel(state.rfPowerLevel, 1012, 0x0A);
    case RC_GET_AF_GAIN: return state.afGainLevel;
    case RC_SET_AF_GAIN: return setLevel(state.afGainLevel, 1271, 0x01);
    case RC_GET_SQUELCH_LEVEL: return state.squelchLevel;
    case RC_SET_SQUELCH_LEVEL: return setLevel(state.squelchLevel, 1008, 0x03);
    case RC_GET_RF_GAIN: return state.rfGainLevel;
    case RC_SET_RF_GAIN: return setLevel(state.rfGainLevel, 1025, 0x02);
    case RC_GET_VFO_STATE:
        if (pressed(pid::kVfoA)) return 1;
        if (pressed(pid::kVfoB)) return 2;
        if (memoryPageSelection().memoryMode) return 4;
        return 0;
    case 93:
    case 95: return 99;
    case 96: return 5;
    case RC_MEMORY_MODE:
        if (auto* box = g_pMem ? g_pMem->DlgItem<QAbstractButton>(CMem::kMemoryModeId) : nullptr) {
            box->setChecked(true);
            g_pMem->OnMemoryMode();
        }
        return 0;
    // Memories are named by their numbers, as the radio and the memory notifications name them:
    // in a bank whose file skips numbers, the n-th entry of the list is not memory n.
    case RC_GET_MEMORY: return g_pMem ? g_pMem->selectedMemoryNumber() : 0;
    case RC_SELECT_MEMORY:
        // Another number does nothing.
        if (value < 1 || value > 99) return 0;
        // A number the listed bank does not hold chooses nothing.
        if (auto* list = memoryCombo(CMem::kMemoryListId); list && list->findData(value) >= 0) {
            list->setCurrentIndex(list->findData(value));
            g_pMem->OnMemoryChange();
        }
        return 0;
    case RC_GET_BANK: {
        auto* list = memoryCombo(CMem::kBankListId);
        return list && list->currentIndex() >= 0 ? list->currentIndex() + 1 : 0;
    }
    case RC_SELECT_BANK:
        if (value < 1 || value > 5) return 0;
        if (auto* list = memoryCombo(CMem::kBankListId); list && value - 1 < list->count()) {
            list->setCurrentIndex(value - 1);
            g_pMem->OnBankChange();
        }
        return 0;
    default: return -1;
    }
}

void CIC7000VYXDlg::NotifyListeners(int code, int value) { SendNotification(code, value); }

int CIC7000VYXDlg::SendNotification(int code, int value) {
    // The scan thread's commands tell nobody: only the UI thread notifies.
    if (QThread::currentThread() != thread()) return -1;
    if (compactWindow && compactWindow->listening()) compactWindow->OnRemoteControlNotify(code, value);
    const int onBus = remoteControlListenerCount();
    if (listeners.isEmpty() && onBus < 1) return -1;
    const auto copy = listeners;
    for (const auto& l : copy)
        if (l) l(code, value);
    if (onBus > 0) remoteControlNotify(code, value);
    return 0;
}
