#pragma once
// PumpWait: the one wait of the UI thread. It waits while the thread's events keep being
// handled, so windows repaint and buttons work during long operations. It ends early when the
// program is asked to close or when g_pumpWaitAbort is set; each wait clears the flag when it
// starts, and a wait that ends because of a close request sets the flag so the waits further
// out end too. A close request is taken by the wait that sees it, as a message in the queue is:
// the waits after it run their time.
//
// Every wait holds what other programs ask for (OutsideRequests): a request is never served
// inside a wait, whoever waits (a user's action, the sender waiting for the radio, the link's
// pauses, a long operation), but held and served once the outermost hold has ended, in the
// order the requests came, whichever service they came through. A release of the transmitter
// is the one exception: it is served at once, wherever the thread waits.
#include <atomic>
#include <cstdint>
#include <functional>

// 1 means that running waits must end.
extern std::atomic<unsigned char> g_pumpWaitAbort;

void PumpWait(std::uint32_t milliseconds);

namespace vyx {

enum class WaitEnd {
    Done,     // `done` held
    TimeUp,   // the time ran out
    Stopped,  // `stop` held, the abort flag was set or the program is asked to close
};

// PumpWait with the caller's end condition (`done`) and stop condition (`stop`), both looked at
// after every pass of the event loop; the caller makes sure something wakes the thread when
// they change. Off the UI thread it only sleeps, in short steps, and holds nothing.
WaitEnd pumpWait(int milliseconds, const std::function<bool()>& done = {}, const std::function<bool()>& stop = {});

// While a hold lives, what other programs ask for is held (Short) or refused at once (Long: a
// wait that may outlast a caller's patience, such as Tune's carrier or a synchronisation of a
// whole bank). Every wait takes a Short hold; an operation whose frames must not be mixed with
// anyone else's takes one for its whole length. UI thread only.
class HoldScope {
public:
    enum class Length { Short, Long };
    explicit HoldScope(Length length = Length::Short);
    ~HoldScope();
    HoldScope(const HoldScope&) = delete;
    HoldScope& operator=(const HoldScope&) = delete;

private:
    bool active_ = false;
    Length length_ = Length::Short;
};

// The requests of other programs (remote-control requests, the rig service's commands), each
// with what serves it and what tells its caller it was refused. UI thread only.
class OutsideRequests {
public:
    enum class Admission {
        Now,      // nothing holds: the caller serves it at once
        Held,     // kept; `run` or `refuse` is called later
        Refused,  // not taken: the caller answers it as refused now
    };
    // A caller's time-out is not sent with its call; a request held this long is answered as
    // refused and never run, since its caller may have given up on it.
    static constexpr int kExpiryMs = 3000;
    // Held requests beyond this number are refused at once.
    static constexpr int kMaxHeld = 64;

    // What a request asks of the transmitter. A release is never held or refused, whatever
    // holds and also once the program ends: it is served at once (Now), inside whatever wait or
    // loop the thread is in, and the keys held before it are taken back (refused), so that no
    // key that came before a release is served after it. The end of the program (End) releases
    // the transmitter first and is taken the same way: no hold keeps a program from ending it. A
    // key is held and refused as any request.
    enum class Keying { None, Key, Release, End };

    // `source` names the service (withdraw). A request that comes while another one is held
    // is held too, so that they keep their order.
    static Admission admit(const void* source, std::function<void()> run, std::function<void()> refuse,
                           Keying keying = Keying::None);
    // How many holds live: an owner that holds for itself tells its own hold from the others'.
    static int holdCount();
    // The program ends: everything held is refused now, and so is every later request.
    static void close();
    // A new main window takes requests again.
    static void open();
    // A service stops: its held requests are refused now.
    static void withdraw(const void* source);
    // Called after the held requests were served once the last hold ended (what the owner queued
    // meanwhile goes on then); a null hook removes the owner's.
    static void setAfterRelease(const void* owner, std::function<void()> hook);

    // While a Serving lives the UI thread serves the request of another program: what it sends
    // to the radio counts against the share of the line other programs may hold
    // (CommandSender). A wait inside it handles
    // the thread's own events (a user's click, the polling), which are not the request's: the
    // request counts again once the wait is over. Off the UI thread it does nothing.
    class Serving {
    public:
        Serving();
        ~Serving();
        Serving(const Serving&) = delete;
        Serving& operator=(const Serving&) = delete;
        // A number of its own for every request served.
        std::uint64_t id() const { return id_; }

    private:
        std::uint64_t id_ = 0;
        bool active_ = false;
        const Serving* outer_ = nullptr;
    };
    // The request the UI thread serves right now, outside any wait begun while serving it; null
    // when the thread acts for the program itself (and off the UI thread).
    static const Serving* serving();
};

// A close request (main window closed, quit requested) waits for the running PumpWait to take
// it. Set by the application's quit (watched automatically once PumpWait has run, or after
// watchProgramClosing()).
void setProgramClosing(bool closing);
bool programClosing();
// True once for each request: the request is taken.
bool takeProgramClosing();
// Makes quit requests and QCoreApplication::aboutToQuit set the closing flag.
void watchProgramClosing();

}  // namespace vyx
