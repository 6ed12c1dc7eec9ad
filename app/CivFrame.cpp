#include "app/CivFrame.h"

#include "app/DebugLog.h"
#include "app/GestCommand.h"
#include "shared/PumpWait.h"

#include <QCoreApplication>
#include <QThread>
#include <QTimer>

#include <algorithm>
#include <chrono>
#include <utility>

namespace vyx {

namespace {

constexpr std::uint8_t FD = 0xFD;
constexpr std::uint8_t FF = 0xFF;

// Remote-control codes of the on/off functions of 16.
int functionCode(std::uint8_t sub) {
    switch (sub) {
    case 0x02: return 24;  // preamplifier
    case 0x12: return 26;  // AGC
    case 0x22: return 28;  // noise blanker
    case 0x42: return 39;  // tone
    case 0x43: return 41;  // tone squelch
    case 0x44: return 50;  // compressor
    case 0x46: return 46;  // VOX
    default: return -1;
    }
}

int levelCode(std::uint8_t sub) {
    switch (sub) {
    case 0x01: return 69;  // AF gain
    case 0x02: return 73;  // RF gain
    case 0x03: return 71;  // squelch
    case 0x0A: return 67;  // RF power
    default: return -1;
    }
}

}  // namespace

bool IsOneByteSetModeItem(std::uint8_t item0, std::uint8_t item1) {
    if (item0 == 0x00) {
        if (item1 >= 0x03 && item1 <= 0x12)
            return true;
        switch (item1) {
        case 0x16: case 0x36: case 0x42: case 0x44: case 0x51: case 0x71: case 0x78: case 0x79: case 0x92:
            return true;
        default:
            return false;
        }
    }
    if (item0 == 0x01) {
        switch (item1) {
        case 0x00: case 0x01: case 0x02: case 0x03: case 0x04: case 0x05: case 0x14: case 0x17:
            return true;
        default:
            return false;
        }
    }
    return false;
}

BuiltFrame BuildCivFrame(std::uint8_t rigAddress, int rigModel, std::uint8_t cmd, std::uint8_t sub,
                         std::uint8_t* data, CivPanel* panel, int dataSize) {
    BuiltFrame out;
    std::uint8_t* f = out.bytes;
    auto d = [&](int i) -> std::uint8_t { return (data && i < dataSize) ? data[i] : 0; };
    f[0] = 0xFE;
    f[1] = 0xFE;
    f[2] = rigAddress;
    f[3] = 0xE0;
    f[4] = cmd;
    f[5] = sub;
    // The data bytes d(0)..d(count-1) from frame byte `at` on, then FD.
    auto put = [&](int at, int count) {
        for (int i = 0; i < count; ++i)
            f[at + i] = d(i);
        f[at + count] = FD;
        out.length = at + count + 1;
    };
    auto end = [&](int at) {  // FD at `at`, no data
        f[at] = FD;
        out.length = at + 1;
    };
    auto notify = [&](int code, int value) { out.notification = {code, value}; };

    switch (cmd) {
    case 0x05:
        put(6, 4);
        out.expectOk = 1;
        if (panel) {
            const int hz = int(panel->MainFrequencyValue());
            notify(0, hz);
            out.ddeFrequency = true;
            out.ddeFrequencyHz = hz;
        }
        break;
    case 0x06:
        out.expectOk = 1;
        if (d(0) == FD) {
            end(6);
        } else {
            std::uint8_t filter = d(0);
            if (filter == 0x00) {
                filter = std::uint8_t(panel ? panel->GetFilterNumber() : 0);
                if (data && dataSize > 0)
                    data[0] = filter;
            }
            f[6] = filter;
            end(7);
        }
        notify(2, sub + 1);
        break;
    case 0x07:
        out.expectOk = 1;
        if (sub == 0xF9) {
            end(5);
            notify(8, 1);
        } else {
            end(6);
            notify(sub == 0x00 ? 9 : 10, 1);
        }
        break;
    case 0x08:
        out.expectOk = 1;
        if (sub == 0x00 || sub == FD) {
            end(5);
        } else if (sub == 0xA0) {
            put(6, 1);
        } else {
            put(5, 2);  // memory number; the sub-command is not sent
        }
        break;
    case 0x09: case 0x0A: case 0x0B:
        out.expectOk = 1;
        end(5);
        break;
    case 0x0D:
        out.expectOk = 1;
        put(6, 2);
        if (panel)
            notify(56, int(panel->DuplexOffsetValue()));
        break;
    case 0x0E: case 0x10: case 0x13:
        out.expectOk = 1;
        end(6);
        break;
    case 0x0F:
        out.expectOk = 1;
        end(6);
        if (sub == 0x11)
            notify(55, 1);
        else if (sub == 0x12)
            notify(53, 1);
        else
            notify(6, sub);
        break;
    case 0x11:
        if (sub == FF) {
            end(5);
        } else {
            out.expectOk = 1;
            end(6);
            notify(22, sub == 0x12 ? 1 : 0);
        }
        break;
    case 0x14:
        if (d(0) == FF) {
            end(6);
        } else {
            out.expectOk = 1;
            put(6, 2);
            if (levelCode(sub) >= 0 && panel)
                notify(levelCode(sub), panel->LevelPercent(sub));
        }
        break;
    case 0x15: case 0x19:
        end(6);
        break;
    case 0x16:
        if (d(0) == FF) {
            end(6);
        } else {
            out.expectOk = 1;
            put(6, 1);
            if (functionCode(sub) >= 0)
                notify(functionCode(sub), d(0));
        }
        break;
    case 0x1A:
        if (d(0) == FF) {
            end(6);
        } else if (sub == 0x00) {
            if (d(3) == FF) {
                put(6, 3);
            } else {
                out.expectOk = 1;
                put(6, 47);
            }
        } else if (sub == 0x01) {
            if (d(2) == FF) {
                put(6, 2);
            } else {
                out.expectOk = 1;
                put(6, 19);
            }
        } else if (sub == 0x02) {
            if (d(1) == FF) {
                put(6, 1);
            } else {
                out.expectOk = 1;
                put(6, 56);
            }
        } else if (sub == 0x04) {
            out.expectOk = 1;
            put(6, 1);
        } else if (d(2) == FF) {
            put(6, 2);  // two-byte read, e.g. a set-mode item
        } else if (sub == 0x05 && d(1) != FF) {
            out.expectOk = 1;
            if (IsOneByteSetModeItem(d(0), d(1)))
                put(6, 3);
            else if (d(0) == 0x00 && d(1) == 0x40 && rigModel == 1)
                put(6, 6);  // the IC-7100's date: year as two bytes, month, day
            else if (d(1) == 0x43)
                put(6, 5);
            else if (d(1) == 0x37)
                put(6, 12);
            else
                put(6, 4);
        } else {
            out.expectOk = d(1) == FF ? 0 : 1;
            put(6, 1);
        }
        break;
    case 0x1B:
        if (d(0) == FF) {
            end(6);
        } else {
            out.expectOk = 1;
            put(6, 3);
        }
        break;
    case 0x1C:
        if (sub == 0x00 || sub == 0x01) {
            if (d(0) == FF) {
                end(6);
            } else {
                out.expectOk = 1;
                put(6, 1);
                if (sub == 0x00)
                    notify(15, d(0));
            }
            break;
        }
        end(5);
        break;
    default:
        end(5);
        break;
    }
    return out;
}

bool FilterForModel(int rigModel, std::uint8_t* frame, int& length) {
    if (rigModel != 1)
        return true;
    if (!frame || length < 6)
        return false;
    if (frame[4] == 0x16 && frame[5] == 0x51)
        return false;
    if (frame[4] == 0x1A && frame[5] == 0x05 && length >= 9 && frame[6] == 0x00) {
        struct Renumber {
            std::uint8_t from, to0, to1;
        };
        static constexpr Renumber kItems[] = {
            {0x10, 0x01, 0x41}, {0x11, 0x01, 0x42}, {0x12, 0x01, 0x43}, {0x36, 0x01, 0x16},
            {0x39, 0x01, 0x20}, {0x40, 0x01, 0x20}, {0x41, 0x01, 0x21}, {0x42, 0x01, 0x24},
            {0x43, 0x01, 0x23}, {0x44, 0x01, 0x25},
        };
        if (frame[7] == 0x92)
            return false;
        for (const Renumber& r : kItems) {
            if (frame[7] == r.from) {
                frame[6] = r.to0;
                frame[7] = r.to1;
                break;
            }
        }
    }
    return true;
}


CommandSender::CommandSender(CommandSenderHost& host, CGestCommand& engine) : host_(host), engine_(engine) {}

int CommandSender::OutsideShare() const {
    return engine_.FramesInLineTime(kOutsideShareMs, kOutsideShareLeast, kOutsideShareMost);
}

CommandSender::OutsideTurn* CommandSender::CurrentOutsideTurn() {
    const OutsideRequests::Serving* serving = OutsideRequests::serving();
    if (!serving)
        return nullptr;
    if (turn_.id != serving->id()) {
        // The request's first frame, or its question: whether it is taken is decided once, for
        // all its frames.
        turn_ = OutsideTurn();
        turn_.id = serving->id();
        // Other programs' frames in the send queue (their reads let into it among them), and
        // their reads waiting apart.
        const int share = OutsideShare();
        const int queued = engine_.commandQueue.OwnedCount(kOutsideOwner) +
                           engine_.commandQueue.OwnedCount(CGestCommand::kDeferredOwner);
        turn_.refused = queued >= share ||
                        engine_.commandQueue.GetCount() > CFrameFifo::kCapacity - kOutsideRequestMost ||
                        engine_.DeferredCount() > CFrameFifo::kCapacity - kOutsideRequestMost;
    }
    return &turn_;
}

bool CommandSender::TakeOutsideRequest() {
    const OutsideTurn* outside = CurrentOutsideTurn();
    if (!outside || !outside->refused)
        return true;
    ++refusedRequests_;
    return false;
}

SendResult CommandSender::Build(std::uint8_t cmd, std::uint8_t sub, std::uint8_t* data, int dataSize,
                                 BuiltFrame& frame) {
    if (!host_.HasLink() || host_.IsOffline())
        return SendResult::NoLink;
    const int model = rigModel_.load();
    frame = BuildCivFrame(rigAddress_.load(), model, cmd, sub, data, &host_, dataSize);
    if (model != 0 && !FilterForModel(model, frame.bytes, frame.length))
        return SendResult::Filtered;
    return SendResult::Queued;
}

SendResult CommandSender::SendFirst(std::uint8_t cmd, std::uint8_t sub, std::uint8_t* data, int dataSize) {
    return sendFirst(cmd, sub, data, dataSize, true);
}

SendResult CommandSender::SendFirstAfterExchange(std::uint8_t cmd, std::uint8_t sub, std::uint8_t* data,
                                                 int dataSize) {
    return sendFirst(cmd, sub, data, dataSize, false);
}

SendResult CommandSender::sendFirst(std::uint8_t cmd, std::uint8_t sub, std::uint8_t* data, int dataSize,
                                    bool cutsShort) {
    BuiltFrame frame;
    if (const SendResult built = Build(cmd, sub, data, dataSize, frame); built != SendResult::Queued)
        return built;
    std::uint64_t ticket = 0;
    const bool taken = cutsShort ? engine_.SendFirst(frame.bytes, frame.length, frame.expectOk, &ticket)
                                 : engine_.SendFirstAfterExchange(frame.bytes, frame.length, frame.expectOk, &ticket);
    if (!taken)
        return SendResult::Refused;
    // A release of the transmitter (1C 00 00) or of the tuner (1C 01 00) that goes ahead of the
    // queue takes back the keying queued before it: nothing keys the radio again after it.
    if (frame.length == 8 && frame.bytes[4] == 0x1C && (frame.bytes[5] == 0x00 || frame.bytes[5] == 0x01) &&
        frame.bytes[6] == 0x00) {
        const std::uint8_t sub = frame.bytes[5];
        if (sub == 0x00) {
            // From here on the transmitter is off the air, whatever key went before.
            CGestCommand::RaiseTo(releasedAfter_, engine_.LastQueuedSequence());
            onAir_ = false;
        }
        engine_.DiscardQueuedIf([sub](const std::uint8_t* queued, int length) {
            return length == 8 && queued[4] == 0x1C && queued[5] == sub && queued[6] != 0x00 && queued[6] != 0xFD;
        });
        if (sub == 0x00) CGestCommand::RaiseTo(lastTransmitRelease_, ticket);
    }
    if (frame.notification.valid())
        host_.NotifyListeners(frame.notification.code, frame.notification.value);
    return SendResult::Queued;
}

SendResult CommandSender::SendReleaseInTurn(std::uint8_t cmd, std::uint8_t sub, std::uint8_t* data, int dataSize) {
    BuiltFrame frame;
    if (const SendResult built = Build(cmd, sub, data, dataSize, frame); built != SendResult::Queued)
        return built;
    ++releasesInTurn_;
    // Not through SendCommand: what the radio says of its transmitter meanwhile is not taken for
    // older than this release (it changes nothing there), so a flood of such releases never hides
    // the radio's own key.
    const bool covered = engine_.commandQueue.Contains(frame.bytes, frame.length, frame.expectOk, kOutsideOwner);
    if (!covered && !engine_.QueueCommand(frame.bytes, frame.length, frame.expectOk, kOutsideOwner))
        return sendFirst(cmd, sub, data, dataSize, false);
    if (frame.notification.valid())
        host_.NotifyListeners(frame.notification.code, frame.notification.value);
    return SendResult::Queued;
}

void CommandSender::NoteReleaseSentPast(std::uint64_t ticket) {
    CGestCommand::RaiseTo(releasedAfter_, engine_.LastQueuedSequence());
    onAir_ = false;
    CGestCommand::RaiseTo(lastTransmitRelease_, ticket);
    host_.NotifyListeners(15, 0);
}

bool CommandSender::OnWindowThread() {
    const QCoreApplication* application = QCoreApplication::instance();
    return application && QThread::currentThread() == application->thread();
}

bool CommandSender::readsWaitApart(bool forOthers, bool onWindowThread) const {
    return (forOthers || (refreshingPanel_ > 0 && onWindowThread)) && !engine_.DeferredHeld();
}

bool CommandSender::ReadsWaitApart() const {
    const bool onWindowThread = OnWindowThread();
    const bool forOthers = OutsideRequests::serving() != nullptr || (actingForOthers_ > 0 && onWindowThread);
    return readsWaitApart(forOthers, onWindowThread);
}

bool CommandSender::OnAheadOfReadsSent(std::uint64_t sequence) {
    // A key queued before the last release went out before it (or was cut short by it): the
    // release followed it.
    if (sequence == 0 || sequence <= releasedAfter_.load() || sequence > lastKey_.load())
        return false;
    // A key the radio refused (FA) or left unanswered put nothing on the air that the program
    // knows of: the radio's own word, read by the polling, tells if it transmits all the same.
    if (engine_.AheadOfReadsEnding(sequence) != CGestCommand::Ending::Accepted)
        return false;
    onAir_ = true;
    host_.NotifyListeners(15, 1);
    return true;
}

SendResult CommandSender::SendPolling(std::uint8_t cmd, std::uint8_t sub, std::uint8_t* data, int dataSize,
                                      std::uint64_t* sequence) {
    BuiltFrame frame;
    if (const SendResult built = Build(cmd, sub, data, dataSize, frame); built != SendResult::Queued)
        return built;
    return engine_.QueuePolling(frame.bytes, frame.length, frame.expectOk, sequence) ? SendResult::Queued
                                                                                      : SendResult::Refused;
}

SendResult CommandSender::SendCommand(std::uint8_t cmd, std::uint8_t sub, std::uint8_t* data, bool wait,
                                      int dataSize) {
    BuiltFrame frame;
    if (const SendResult built = Build(cmd, sub, data, dataSize, frame); built != SendResult::Queued)
        return built;
    std::uint64_t sequence = 0;
    OutsideTurn* outside = CurrentOutsideTurn();
    const bool onWindowThread = OnWindowThread();
    const bool forOthers = outside || (actingForOthers_ > 0 && onWindowThread);
    const std::uint8_t owner = forOthers ? kOutsideOwner : 0;
    // The key of the transmitter goes out ahead of the reads queued before it; other programs'
    // reads wait behind what is queued after them.
    const bool key = IsTransmitKey(frame.bytes, frame.length);
    const bool deferred = frame.expectOk == 0 && readsWaitApart(forOthers, onWindowThread);
    const bool queued =
        !(outside && outside->refused) &&
        (key        ? engine_.QueueAheadOfReads(frame.bytes, frame.length, frame.expectOk, owner, &sequence)
         : deferred ? engine_.QueueDeferred(frame.bytes, frame.length, frame.expectOk, owner, &sequence)
                    : engine_.QueueCommand(frame.bytes, frame.length, frame.expectOk, owner, &sequence));
    if (!queued) {
        if (onWindowThread)
            ++refusedOnUiThread_;
        if (outside) {
            outside->refused = true;
            if (outside->first > 0)
                engine_.DiscardQueued(kOutsideOwner, std::exchange(outside->first, 0));
        }
        return SendResult::Refused;
    }
    if (outside && outside->first == 0)
        outside->first = sequence;
    auto raise = [sequence](std::atomic<std::uint64_t>& last) { CGestCommand::RaiseTo(last, sequence); };
    if (frame.length > 5) {
        switch (frame.bytes[4]) {
        case 0x05: raise(lastFrequencySet_); break;
        case 0x06: raise(lastModeSet_); break;
        case 0x0F: raise(lastSplitDuplexSet_); break;
        case 0x1C:
            // A key or a release; a read (1C 00 FD) leaves the state as it is.
            if (frame.bytes[5] == 0x00 && frame.length == 8) raise(lastTransmitSet_);
            break;
        case 0x07:
            // VFO A, VFO B, or the two exchanged (not A=B, which leaves the VFO in use as it is).
            if (frame.bytes[5] == 0x00 || frame.bytes[5] == 0x01 || frame.bytes[5] == 0xB0)
                raise(lastVfoChange_);
            break;
        default: break;
        }
    }

    if (key)
        CGestCommand::RaiseTo(lastKey_, sequence);
    // A key or a start of the tuner (1C 01 nn): the transmitter may be on the air from it on.
    if (key || (frame.length == 8 && frame.bytes[4] == 0x1C && frame.bytes[5] == 0x01 && frame.bytes[6] != 0x00 &&
                frame.bytes[6] != 0xFD))
        CGestCommand::RaiseTo(lastKeying_, sequence);
    // Listeners hear of a set only once it is on its way to the radio, of a key once it is on
    // the air (OnAheadOfReadsSent).
    if (frame.notification.valid() && !key)
        host_.NotifyListeners(frame.notification.code, frame.notification.value);
    if (frame.ddeFrequency)
        host_.SetDdeFrequency(frame.ddeFrequencyHz);

    if (!wait)
        return SendResult::Queued;

    using Clock = std::chrono::steady_clock;
    const Clock::time_point deadline = Clock::now() + std::chrono::milliseconds(replyWaitMs_.load());
    const QCoreApplication* app = QCoreApplication::instance();
    if (app && QThread::currentThread() == app->thread()) {
        // The window's thread waits in the program's one wait: the engine's answers come as
        // handed-over calls, a driver's data the same way and the end of the work as the
        // engine's wake-up call; what other programs ask for meanwhile is held.
        const CGestCommand::UiWaitScope engineWakes(engine_);
        switch (pumpWait(replyWaitMs_.load(), [this] { return engine_.IsIdle(); }, [this] { return host_.IsClosing(); })) {
        case WaitEnd::Done: return SendResult::Idle;
        case WaitEnd::Stopped: return SendResult::Closing;
        case WaitEnd::TimeUp: break;
        }
    } else {
        // Another thread (the scanner's) has no events to handle: it sleeps until the engine is
        // idle, looking at the closing flag now and then.
        for (;;) {
            if (host_.IsClosing())
                return SendResult::Closing;
            const auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline - Clock::now()).count();
            if (engine_.WaitIdle(int(std::clamp<std::int64_t>(left, 0, 50))))
                return SendResult::Idle;
            if (left <= 0)
                break;
        }
    }
    if (DebugLog* log = log_.load())
        log->WriteCommandTimeout();
    return SendResult::TimedOut;
}

bool IsTransmitKey(const std::uint8_t* f, int length) {
    return length == 8 && f[4] == 0x1C && f[5] == 0x00 && f[6] != 0x00 && f[6] != FD;
}

}  // namespace vyx
