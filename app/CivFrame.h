#pragma once
// CI-V frames to the radio: the per-command layout, the per-model filter and the command
// sender that builds, filters, queues and (on request) waits.
//
// A frame: FE FE <radio address> E0 <command> [<sub-command>] <data...> FD. The callers pass a
// command, a sub-command and the main window's 255-byte parameter buffer, cleared and holding
// the data bytes; its conventions (a first data byte FF turns a set into a read, and the rest)
// are those of the layout in CivFrame.cpp.
#include <atomic>
#include <cstdint>

namespace vyx {

class CGestCommand;
class DebugLog;

constexpr int kParamBufferSize = 255;
constexpr int kCivWorkBuffer = 100;

// What the frame layouts read of the main window. Called only for the commands that the UI
// thread sends (05, 06, 0D, 14).
class CivPanel {
public:
    virtual ~CivPanel() = default;
    // The filter number that the Filter button shows (1-3).
    virtual int GetFilterNumber() = 0;
    // The main display's frequency in Hz (a fraction is cut).
    virtual double MainFrequencyValue() = 0;
    // The duplex offset display's value (a fraction is cut).
    virtual double DuplexOffsetValue() = 0;
    // The stored percent field of a level: 01 AF gain, 02 RF gain, 03 squelch, 0A RF power.
    virtual int LevelPercent(std::uint8_t sub) = 0;
};

struct CivNotification {
    int code = -1;  // remote-control code; -1: none
    int value = 0;
    bool valid() const { return code >= 0; }
};

struct BuiltFrame {
    std::uint8_t bytes[kCivWorkBuffer] = {};
    int length = 0;
    std::uint8_t expectOk = 0;      // 1: an FB answer settles the command
    CivNotification notification;   // to the remote-control listeners
    bool ddeFrequency = false;      // the DDE server takes the main display's frequency
    int ddeFrequencyHz = 0;
};

// Builds the frame of one command by the layout table. `data` holds `dataSize` bytes (bytes
// beyond it read as 0; null reads as all zero). For 06 with a first data byte 00 the Filter
// button's number is used and written back into data[0]. `panel` may be null (values 0).
BuiltFrame BuildCivFrame(std::uint8_t rigAddress, int rigModel, std::uint8_t cmd, std::uint8_t sub,
                         std::uint8_t* data, CivPanel* panel, int dataSize = kParamBufferSize);

// The per-model filter for frames to (and, by the parser, from) the radio. False drops the
// frame; for the IC-7100 (model 1) set-mode item numbers are rewritten in place.
bool FilterForModel(int rigModel, std::uint8_t* frame, int& length);

// True for the set-mode items of 1A 05 whose value is one byte.
bool IsOneByteSetModeItem(std::uint8_t item0, std::uint8_t item1);
// The key of the transmitter: a built frame 1C 00 with a value other than 00 (the release).
bool IsTransmitKey(const std::uint8_t* f, int length);

// The main window's side of the sender.
class CommandSenderHost : public CivPanel {
public:
    // A link exists (a CAT port object or a rig driver).
    virtual bool HasLink() = 0;
    virtual bool IsOffline() = 0;
    // The window closes: a waiting send ends. (On the UI thread the sender waits in the
    // program's one wait, PumpWait, which serves the engine's hand-overs to the window.)
    virtual bool IsClosing() = 0;
    virtual void NotifyListeners(int code, int value) = 0;
    virtual void SetDdeFrequency(int hz) = 0;
};

enum class SendResult {
    NoLink,     // no link or off line: nothing built or queued
    Filtered,   // the model filter dropped the frame
    Refused,    // the send queue refused it
    Queued,     // queued, no wait asked
    Idle,       // queued, and the engine went idle within the wait
    TimedOut,   // queued, the wait ran out (logged)
    Closing,    // queued, the wait ended because the window closes
};

class CommandSender {
public:
    // Other programs' requests (the remote control, the rig service's commands) and what they
    // start (the rig read again, the full read, Split's visit) may keep about this much of the
    // line's time queued, at least and at most so many frames: with the polling's turns between
    // them (up to a quarter of a slow line) the user's own actions, the polling, the scanner and
    // the memory work then reach the radio within about a second, whatever other programs ask
    // for, also from a radio that answers each frame 50 ms late (some sixteen frames a second).
    // The least keeps a program that sets one thing right after another served on a slower line
    // still.
    static constexpr int kOutsideShareMs = 750;
    static constexpr int kOutsideShareLeast = 12;
    static constexpr int kOutsideShareMost = 500;
    // Their reads (the panel's values their requests read back, the rig read again) wait apart,
    // behind the user's own actions (CGestCommand::QueueDeferred), and count in that share only
    // once they are let into the queue; a read waits apart once however often it is asked for.
    // The send queue's owner of other programs' frames.
    static constexpr std::uint8_t kOutsideOwner = 0x80;
    // The most frames one request of another program queues while it is served (a new mode and
    // the reads of its panel take some twenty; the reads of the rig it starts come after its
    // answer, a few at a time): a request is taken only while the send queue has room for so
    // many, so that none of its frames is refused once it is taken.
    static constexpr int kOutsideRequestMost = 64;

    CommandSender(CommandSenderHost& host, CGestCommand& engine);

    void SetRigAddress(std::uint8_t address) { rigAddress_ = address; }
    void SetRigModel(int model) { rigModel_ = model; }
    void SetReplyWaitMs(int ms) { replyWaitMs_ = ms; }
    void SetLog(DebugLog* log) { log_ = log; }
    std::uint8_t RigAddress() const { return rigAddress_.load(); }
    int RigModel() const { return rigModel_.load(); }
    int ReplyWaitMs() const { return replyWaitMs_.load(); }

    // Builds, filters and queues one frame; listeners are told of a set once it is queued.
    // With wait: returns when the engine is idle, the reply wait ran out or the window closes.
    //
    // While the UI thread serves another program's request (OutsideRequests::serving()), or runs
    // what one started (SetActingForOthers), the frame is other programs' and counts against
    // their share (OutsideShare); such a frame that is a read waits behind what is queued after
    // it (CGestCommand::QueueDeferred), so that the user's own action never waits behind the
    // panel other programs read back (nor behind the reads that refresh the panel:
    // SetRefreshingPanel); not while the radio is away from what the user chose
    // (CGestCommand::HoldDeferred: Split's visit reads the other VFO between the frames that go
    // there and back), where reads keep their place. A request is taken
    // whole or refused whole, by what is queued when its first frame comes: refused when other
    // programs' frames already fill the share. A request refused, or one whose frame the full
    // queue refused, has its frames still queued taken back, so a request answered as refused
    // leaves nothing for the radio. The program's own frames are never held to the share, nor
    // are the releases of SendFirst.
    //
    // A request that sets something asks TakeOutsideRequest first, before it changes anything,
    // and runs only when it is taken.
    SendResult SendCommand(std::uint8_t cmd, std::uint8_t sub, std::uint8_t* data, bool wait,
                           int dataSize = kParamBufferSize);
    // Builds and filters one read of the polling's turn like SendCommand and queues it ahead of
    // the send queue (CGestCommand::QueuePolling); never waits, tells nobody and is never held to
    // other programs' share. Queued, or Refused when the polling's reads fill their lane or the
    // process ends; NoLink and Filtered as for SendCommand.
    // `sequence`, when given, receives the read's number (CGestCommand::HasPollingReadEnded).
    SendResult SendPolling(std::uint8_t cmd, std::uint8_t sub, std::uint8_t* data, int dataSize = kParamBufferSize,
                           std::uint64_t* sequence = nullptr);
    // Builds and filters one frame like SendCommand and hands it to the engine as a frame that
    // goes before everything queued (CGestCommand::SendFirst); never waits. Queued or Refused
    // (no engine running); NoLink and Filtered as for SendCommand. The release of the transmitter
    // (1C 00 00) or of the tuner (1C 01 00) takes back the key (1C 00 01) or tuning (1C 01 nn)
    // still queued, so that it is the last word the radio hears of it.
    SendResult SendFirst(std::uint8_t cmd, std::uint8_t sub, std::uint8_t* data, int dataSize = kParamBufferSize);
    // SendFirst through CGestCommand::SendFirstAfterExchange: the frame waits for the exchange in
    // flight to end, then goes ahead of everything queued. For a release while the program holds
    // no key (KeyedSinceRelease false and the radio last said it receives), which changes nothing
    // on the air, when the send queue has no room for it (SendReleaseInTurn).
    SendResult SendFirstAfterExchange(std::uint8_t cmd, std::uint8_t sub, std::uint8_t* data,
                                      int dataSize = kParamBufferSize);
    // Another program's release of the transmitter while the program holds no key
    // (KeyedSinceRelease false and the radio last said it receives): it takes nothing off the
    // air, so it takes its turn in the send queue as other programs' settings do, behind the
    // frames queued before it and never ahead of the user's; a release of this kind still waiting
    // there covers it (nothing more is queued). A key queued after it goes after it. It leaves
    // what the program holds of the key as it is (the radio's word on its transmitter included)
    // and the listeners hear of it at once. Queued (or covered); when the send queue refuses it
    // (full) it goes as SendFirstAfterExchange. NoLink and Filtered as for SendCommand.
    SendResult SendReleaseInTurn(std::uint8_t cmd, std::uint8_t sub, std::uint8_t* data,
                                 int dataSize = kParamBufferSize);
    // SendReleaseInTurn calls so far: a key that waited for the radio to come back to the VFO in
    // use does not go once a release was served meanwhile.
    std::uint64_t ReleasesInTurn() const { return releasesInTurn_.load(); }
    // True when a key of the transmitter (1C 00 nn) or a start of the tuner (1C 01 nn), nn not
    // 00, was queued since the last release of the transmitter that went ahead of the queue,
    // whether it still waits, has gone out or was taken back by that release's successor.
    bool KeyedSinceRelease() const { return lastKeying_.load() > releasedAfter_.load(); }
    // The engine's sequence numbers of the last frequency setting (05), mode setting (06) and
    // change of the VFO in use (07 selecting or exchanging a VFO) queued; 0: none yet. A frequency
    // or mode the radio reported before such a frame's transmission had ended is older than what
    // the program set, or belongs to the other VFO.
    std::uint64_t LastFrequencySet() const { return lastFrequencySet_.load(); }
    std::uint64_t LastModeSet() const { return lastModeSet_.load(); }
    std::uint64_t LastVfoChange() const { return lastVfoChange_.load(); }
    // The same for the last split or duplex setting (0F): what the radio held before it is older
    // than the split and duplex the panel shows.
    std::uint64_t LastSplitDuplexSet() const { return lastSplitDuplexSet_.load(); }
    // The same for the last key or release of the transmitter (1C 00) queued, and the ticket of
    // the last release that went ahead of the queue (CGestCommand::SendFirst): what the radio said
    // of its transmitter before either had reached it is older than what it was told.
    std::uint64_t LastTransmitSet() const { return lastTransmitSet_.load(); }
    std::uint64_t LastTransmitRelease() const { return lastTransmitRelease_.load(); }
    // The transmitter was released by a frame put in the engine's first lane past the sender (the
    // terminal's stop releases so on the signal thread), `ticket` its number there: what the
    // sender tells of the key follows as for a release of its own, and the listeners hear of it;
    // nothing is sent. Window's thread.
    void NoteReleaseSentPast(std::uint64_t ticket);
    // The key of the transmitter (1C 00 01) goes out ahead of the reads queued before it
    // (CGestCommand::QueueAheadOfReads), so that the radio transmits when the caller is told it
    // does, and the next release finds it on the air rather than still queued. The sequence
    // number of the last key queued (0: none yet).
    std::uint64_t LastKey() const { return lastKey_.load(); }
    // True from the moment the radio took (FB) a key queued after the last release until the
    // next release (which takes back a key still queued, or follows it).
    bool KeyOnAir() const { return onAir_.load(); }
    // The engine's word that a frame queued ahead of reads went out (the window's thread): a key
    // queued after the last release that the radio took puts the transmitter on the air; the
    // listeners hear of it now (they hear of a key only once it is on the air) and the result is
    // true. A key the radio refused (FA) or left unanswered leaves it as it was: false.
    bool OnAheadOfReadsSent(std::uint64_t sequence);
    // Frames the engine's send queue refused (it was full) to senders on the UI thread, since
    // construction: a request served on that thread while this grew was not carried out. The
    // scanner's thread counts apart.
    std::uint64_t RefusedOnUiThread() const { return refusedOnUiThread_.load(); }
    // Whether the request of another program that the UI thread serves now is taken: its frames
    // fit in other programs' share of the line and in the send queue (kOutsideRequestMost). The
    // decision is made once per request, here or at its first frame, whichever comes first; a
    // request refused here must not run at all, so that it sends nothing, starts nothing and
    // changes nothing the program shows. True when the thread acts for the program itself.
    bool TakeOutsideRequest();
    // Requests of other programs refused by TakeOutsideRequest since construction.
    std::uint64_t RefusedOutsideRequests() const { return refusedRequests_.load(); }
    // The window's thread runs a read-back another program's request started (the rig read
    // again, the full read, Split's visit): while it is on, what it queues is that program's and
    // counts in their share of the line, although no request is served (it is never refused
    // for it). Nests.
    void SetActingForOthers(bool on) { actingForOthers_ += on ? 1 : -1; }
    // The window's thread reads the radio again to refresh the panel (the values a new mode
    // changes, or what an answer of the radio calls for): the reads it queues meanwhile wait
    // behind what is queued after them, as other programs' reads do, so that the user's next
    // action does not wait behind them. Nests.
    void SetRefreshingPanel(bool on) { refreshingPanel_ += on ? 1 : -1; }
    // A read sent now from this thread would wait apart (QueueDeferred): another program's
    // request is served or what one started runs, or the panel is refreshed, and no visit of the
    // other VFO holds such reads.
    bool ReadsWaitApart() const;
    // How many frames other programs may keep queued now: kOutsideShareMs of the line's time
    // by the engine's measure of it, within [kOutsideShareLeast, kOutsideShareMost].
    int OutsideShare() const;

private:
    static bool OnWindowThread();
    // Whether a read goes apart (QueueDeferred), sent for other programs or not.
    bool readsWaitApart(bool forOthers, bool onWindowThread) const;
    // Builds the frame and filters it for the radio: Queued when it may go, else NoLink or Filtered.
    SendResult Build(std::uint8_t cmd, std::uint8_t sub, std::uint8_t* data, int dataSize, BuiltFrame& frame);
    SendResult sendFirst(std::uint8_t cmd, std::uint8_t sub, std::uint8_t* data, int dataSize, bool cutsShort);
    // The request of another program the UI thread serves (UI thread only).
    struct OutsideTurn {
        std::uint64_t id = 0;        // OutsideRequests::Serving::id
        std::uint64_t first = 0;     // the sequence number of its first frame queued (0: none)
        bool refused = false;        // not taken, or a frame of it was refused: so is the rest
    };
    // The turn of the request served now; null when the thread acts for the program.
    OutsideTurn* CurrentOutsideTurn();

    CommandSenderHost& host_;
    CGestCommand& engine_;
    std::atomic<std::uint8_t> rigAddress_{0x70};
    std::atomic<int> rigModel_{0};
    std::atomic<int> replyWaitMs_{1000};
    std::atomic<DebugLog*> log_{nullptr};
    std::atomic<std::uint64_t> lastFrequencySet_{0};
    std::atomic<std::uint64_t> lastModeSet_{0};
    std::atomic<std::uint64_t> lastVfoChange_{0};
    std::atomic<std::uint64_t> lastSplitDuplexSet_{0};
    std::atomic<std::uint64_t> lastTransmitSet_{0};
    std::atomic<std::uint64_t> lastTransmitRelease_{0};
    std::atomic<std::uint64_t> releasesInTurn_{0};
    std::atomic<std::uint64_t> lastKey_{0};
    std::atomic<std::uint64_t> lastKeying_{0};  // the last key or tuner start queued
    std::atomic<std::uint64_t> releasedAfter_{0};  // the last frame queued when the last release came
    std::atomic<bool> onAir_{false};
    std::atomic<std::uint64_t> refusedOnUiThread_{0};
    std::atomic<std::uint64_t> refusedRequests_{0};
    OutsideTurn turn_;
    int actingForOthers_ = 0;  // the window's thread only
    int refreshingPanel_ = 0;
};

}  // namespace vyx
