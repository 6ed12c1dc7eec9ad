#pragma once
// KeyAnswers: what another program is told of its key of the transmitter. Its request (Request(15,
// 1), Execute 000transmit) is answered once the radio has answered the key: true when it took it
// (FB), false when it refused it (FA: out of band, transmit inhibited) or never answered it before
// the engine gave it up (or stopped). A key that will not go is answered false at once: a release
// took it back, the queues were cleared, the engine stopped, or it still waited behind the frames
// queued before it after kPatienceMs, when it is taken back. So a key answered as done is on the
// wire and taken by the radio, and one answered as refused that reached the wire was turned down
// by it or went unanswered. UI thread only.
#include "app/GestCommand.h"
#include "shared/PumpWait.h"

#include <QObject>
#include <QTimer>

#include <chrono>
#include <cstdint>
#include <functional>
#include <vector>

namespace vyx {

class KeyAnswers : public QObject {
public:
    // As long as a request of another program may be held before it is refused: the frames
    // ahead of the key go unanswered then.
    static constexpr int kPatienceMs = OutsideRequests::kExpiryMs;
    // How often the keys still on their way are looked at (the engine also says when a key went
    // out: Settle()).
    static constexpr int kLookMs = 10;

    explicit KeyAnswers(CGestCommand& engine);
    // Every key still on its way is answered as not keyed, unless the radio has taken it.
    ~KeyAnswers() override;
    KeyAnswers(const KeyAnswers&) = delete;
    KeyAnswers& operator=(const KeyAnswers&) = delete;

    // `key`: the engine's sequence number of the key, queued ahead of reads. `answer` is called
    // once, on this thread: true once the radio has taken the key, false when it refused it, left
    // it unanswered, or the key will not go.
    void Add(std::uint64_t key, std::function<void(bool keyed)> answer);
    // Answers every key whose fate is known now.
    void Settle();

private:
    struct Waiting {
        std::uint64_t key = 0;
        std::function<void(bool)> answer;
        std::chrono::steady_clock::time_point takenBackAt;
    };
    // Whether the radio took the key, did not (or it will not go), or it is still on its way.
    enum class Outcome { OnItsWay, Keyed, NotKeyed };
    Outcome outcome(const Waiting& w, bool last);

    CGestCommand& engine_;
    std::vector<Waiting> pending_;
    QTimer look_;
};

}  // namespace vyx
