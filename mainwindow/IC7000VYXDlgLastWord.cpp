// The main window's last word to the radio (platform/LastWord.h): when the process ends without
// the window's shutdown (the X server gone, a fatal error of the toolkit, SIGQUIT, a plain
// exit()), the transmitter is released through the link in use before the process goes.
#include "mainwindow/IC7000VYXDlg.h"

#include "app/CivFrame.h"
#include "platform/EndLedger.h"
#include "platform/EndSignals.h"
#include "platform/LastWord.h"
#include "platform/ProgramThread.h"

#include <QTimer>

#include <algorithm>
#include <array>
#include <utility>

void CIC7000VYXDlg::ArmLastWord() {
    lastWordToken_ = vyx::setLastWord([this] { LastWord(); });
    terminalStopToken_ =
        vyx::setTerminalStopCalls([this] { ReleaseForTerminalStop(); }, [this] { AfterTerminalStop(); });
    endReleaseToken_ = vyx::setEndReleaseCall([this] { ReleaseForEndSignal(); });
}

void CIC7000VYXDlg::DisarmLastWord() {
    vyx::clearLastWord(std::exchange(lastWordToken_, 0));
    vyx::clearTerminalStopCalls(std::exchange(terminalStopToken_, 0));
    vyx::clearEndReleaseCall(std::exchange(endReleaseToken_, 0));
    pausedByTerminalStop_ = false;
}

void CIC7000VYXDlg::ReleaseForTerminalStop() {
    // The signal thread, no event loop, before the process stops (Ctrl+Z, a background job that
    // used the terminal): the transmitter is let go as an end lets it go, ahead of everything
    // queued, the keys queued before it taken back and a rig driver's own PTT off; its answer is
    // waited for, bounded. Nothing keys it again until the program goes on.
    pausedByTerminalStop_ = true;
    stopReleaseTicket_ = 0;
    stopReleaseAnswered_ = false;
    if (lastWordSaid_.load() || !commandThread.IsRunning()) return;
    // From a thread of its own, bounded: a driver whose call does not come back must not hold the
    // signal thread, which the ends need.
    if (link_ && link_->DriverHasPtt())
        vyx::runOnOwnThreadFor("vyx-release", [this] { DriverPtt(false); }, 2 * kDriverPttLockMs);
    commandThread.DiscardQueuedIf([](const std::uint8_t* frame, int length) { return vyx::IsTransmitKey(frame, length); });
    std::uint8_t off[1] = {0x00};
    const vyx::BuiltFrame unkey =
        vyx::BuildCivFrame(sender_.RigAddress(), sender_.RigModel(), 0x1C, 0x00, off, nullptr, 1);
    // A radio that has answered nothing on this link will not answer the release either.
    const bool radioHeard = commandThread.AnsweredCount() > 0;
    const std::uint64_t sentBefore = commandThread.FirstFrameTransmissions();
    std::uint64_t ticket = 0;
    if (commandThread.SendFirst(unkey.bytes, unkey.length, unkey.expectOk, &ticket)) {
        stopReleaseTicket_ = ticket;
        stopReleaseAnswered_ =
            commandThread.WaitFirstSettled(UnkeyWaitFor(commandThread.MaxTransmissions(), sender_.ReplyWaitMs()),
                                           radioHeard ? std::nullopt : std::optional<std::uint64_t>(sentBefore));
    }
}

void CIC7000VYXDlg::ReleaseForEndSignal() {
    // The signal thread, no event loop: a signal asked for the orderly end, which the window's
    // thread may be too held to begin (a display that stalls, a listener that does not return).
    // Nothing keys the transmitter from here on; the end begins on the line here, as BeginEnd
    // begins it, unless the window's thread began it already: the program takes its end, what it
    // changed on the radio for a while is taken from the end ledger before the queues are
    // emptied, the release goes ahead of everything, a rig driver's own PTT lets go, and the
    // frames that put the radio back follow the release. The window's shutdown waits for them.
    endAskedOffWindow_ = true;
    if (lastWordSaid_.load() || !commandThread.IsRunning()) return;
    if (endOnLine_.exchange(true)) return;
    TakeEnd();
    const std::vector<vyx::endledger::TakenRadio> taken =
        vyx::endledger::takeRadio([this](std::uint64_t sequence) { return commandThread.HasSettled(sequence); });
    commandThread.HoldDeferred(false);
    commandThread.CloseForEnd();
    std::uint8_t off[1] = {0x00};
    const vyx::BuiltFrame unkey =
        vyx::BuildCivFrame(sender_.RigAddress(), sender_.RigModel(), 0x1C, 0x00, off, nullptr, 1);
    endReleaseQueuedOnLine_ = commandThread.SendFirst(unkey.bytes, unkey.length, unkey.expectOk);
    // From a thread of its own, bounded: a driver whose call does not come back must not hold the
    // signal thread, which the ends need.
    if (link_ && link_->DriverHasPtt())
        vyx::runOnOwnThreadFor("vyx-release", [this] { DriverPtt(false); }, 2 * kDriverPttLockMs);
    QueuePutBacks(taken);
}

void CIC7000VYXDlg::AfterTerminalStop() {
    // The signal thread: the program goes on (SIGCONT, after the terminal's stop or any other,
    // SIGSTOP's too). The radio may have changed meanwhile: the window reads it again.
    QMetaObject::invokeMethod(this, [this] { ContinueAfterStop(); }, Qt::QueuedConnection);
}

void CIC7000VYXDlg::ContinueAfterStop() {
    // A wait under way (the click's own resynchronisation, a read-back, a visit) finishes first:
    // the continue's work runs once the outermost one is over (OutsideRequests' after-release
    // call), never nested in it, and keying stays paused until then. Nor does it run inside a call
    // the engine handed to the window, which would hold the engine for the reads it waits for.
    if (vyx::OutsideRequests::holdCount() > 0) {
        continuePending_ = true;
        return;
    }
    if (commandThread.InWindowCall()) {
        continuePending_ = true;
        QTimer::singleShot(0, this, [this] { ContinueAfterStop(); });
        return;
    }
    continuePending_ = false;
    trace(QStringLiteral("continue after stop"));
    const bool released = pausedByTerminalStop_.exchange(false);
    if (!HasLink() || state.offline || !commandThread.IsRunning() || Closing() || KeyingRefused() || state.startingUp)
        return;
    // The key the program gave was let go for the terminal's stop and is not given again: the PTT
    // window, the rig service and the listeners hear of it as of any release. The radio heard that
    // release: nothing more is sent, so a transmission the operator began meanwhile (the radio's
    // own PTT) stays on the air and is read and shown as any other. A release the radio did not
    // answer goes once more: the program's own key may still hold.
    if (released && Transmitting()) {
        if (stopReleaseAnswered_.load()) {
            if (g_pTxRx) g_pTxRx->SetPttState(0);
            sender_.NoteReleaseSentPast(stopReleaseTicket_.load());
        } else {
            SetPtt(false);
        }
    }
    Resync();
}

void CIC7000VYXDlg::DriverPtt(bool on) {
    if (!link_) return;
    // Bounded: a driver call that never came back must not hold the last word's release. A key
    // checks under the lock that the program still keys: once the last word has begun (it may
    // run on another thread) no key reaches the driver after its release.
    std::unique_lock<std::timed_mutex> hold(driverPttLock_, std::defer_lock);
    (void)hold.try_lock_for(std::chrono::milliseconds(kDriverPttLockMs));
    if (on && (KeyingRefused() || KeyingPaused())) return;
    link_->DriverPtt(on);
}

void CIC7000VYXDlg::LastWord() {
    // Any thread, no event loop: the window's thread may be the one ending right now (inside
    // exit(), or in abort()'s handler), so nothing here waits for it. The steps are those of
    // every end (BeginEnd): the release, then what the program changed on the radio for a while
    // is put back, then the files being written are left whole.
    lastWordSaid_ = true;  // nothing keys the transmitter from here on
    TakeEnd();
    if (!commandThread.IsRunning()) {
        // No link runs: nothing to tell the radio; a driver still bound goes quiet all the same.
        vyx::endledger::dropRadio();
        vyx::endledger::finishFiles();
        if (link_) link_->StopDriver();
        return;
    }
    // The engine's own thread may be the one ending (exit(), a fatal error or an abort inside a
    // rig driver's call): it sends nothing more, and whatever it holds (the
    // driver's call, the driver's locks) stays held.
    const bool engineHeld = commandThread.IsOwnThread(vyx::lastWordEndThread());
    // What the orderly shutdown has not taken yet (it may have begun: its put-backs are queued).
    const std::vector<vyx::endledger::TakenRadio> taken =
        vyx::endledger::takeRadio([this](std::uint64_t sequence) { return commandThread.HasSettled(sequence); });
    // The engine stops waiting for calls it handed to the window, and takes no other frame:
    // what was queued is dropped, and the unkey goes ahead of a frame still waiting for its
    // answer.
    commandThread.EndWithFirstFrame();
    std::uint8_t off[1] = {0x00};
    const vyx::BuiltFrame unkey =
        vyx::BuildCivFrame(sender_.RigAddress(), sender_.RigModel(), 0x1C, 0x00, off, nullptr, 1);
    const bool driverPtt = link_ && link_->DriverHasPtt();
    if (engineHeld) {
        // The release is written here, on the line the engine writes to, then what puts the
        // radio back, and the driver's own PTT lets go and the driver stops; all of it from a
        // thread of its own, bounded, since the held thread may keep a lock these calls need.
        std::vector<vyx::BuiltFrame> putBack;
        for (const vyx::endledger::TakenRadio& change : taken)
            for (const vyx::PutBackCommand& command : change.putBack) {
                std::array<std::uint8_t, vyx::kParamBufferSize> data{};
                std::copy_n(command.data.begin(), std::min(command.data.size(), data.size()), data.begin());
                putBack.push_back(vyx::BuildCivFrame(sender_.RigAddress(), sender_.RigModel(), command.cmd, command.sub,
                                                     data.data(), nullptr, int(data.size())));
            }
        vyx::runOnOwnThreadFor(
            "vyx-release",
            [this, unkey, driverPtt, putBack] {
                commandThread.WriteNow(unkey.bytes, unkey.length);
                for (const vyx::BuiltFrame& frame : putBack)
                    if (frame.length > 0) commandThread.WriteNow(frame.bytes, frame.length);
                if (driverPtt) DriverPtt(false);
                link_->StopDriver();
            },
            UnkeyWaitFor(1, sender_.ReplyWaitMs()) * int(1 + putBack.size()));
        vyx::endledger::finishFiles();
        commandThread.Stop(false);
        return;
    }
    // A rig driver's own PTT lets go as well, as the PTT window's release does.
    if (driverPtt) DriverPtt(false);
    // A radio that has answered nothing on this link (off, or deaf to this address) will not
    // answer the unkey either: once it is on the line the process goes on.
    const bool radioHeard = commandThread.AnsweredCount() > 0;
    const std::uint64_t sentBefore = commandThread.FirstFrameTransmissions();
    if (commandThread.SendFirst(unkey.bytes, unkey.length, unkey.expectOk))
        commandThread.WaitFirstSettled(UnkeyWaitFor(commandThread.MaxTransmissions(), sender_.ReplyWaitMs()),
                                       radioHeard ? std::nullopt : std::optional<std::uint64_t>(sentBefore));
    // Then, and only then, the radio goes back where the user had it (those of an orderly end
    // under way are queued already).
    QueuePutBacks(taken);
    const bool hung = commandThread.SendCallMs() >= kSendCallHungMs;
    if (!hung && radioHeard && commandThread.PutBacksPending() > 0)
        commandThread.WaitPutBacksDone(PutBackWaitMs(commandThread.PutBacksPending()));
    // The files being written are left whole.
    vyx::endledger::finishFiles();
    // Nothing follows onto the line, and the engine's thread is gone before the process tears
    // down what it uses.
    commandThread.Stop(true, hung ? kHungStopWaitMs : vyx::CThread::kStopWaitMs);
    // The driver stops too, and with it its threads that hand the radio's frames to the window:
    // none of them runs on, or waits for the window, while the process destroys its static
    // objects. A driver whose call never came back is left alone: stopping it could hang too.
    if (!hung && link_) link_->StopDriver();
}
