#include "app/KeyAnswers.h"

#include <utility>

namespace vyx {

KeyAnswers::KeyAnswers(CGestCommand& engine) : engine_(engine) {
    look_.setInterval(kLookMs);
    connect(&look_, &QTimer::timeout, this, &KeyAnswers::Settle);
}

KeyAnswers::~KeyAnswers() {
    look_.stop();
    std::vector<Waiting> left = std::exchange(pending_, {});
    for (Waiting& w : left)
        if (w.answer) w.answer(outcome(w, true) == Outcome::WentOut);
}

void KeyAnswers::Add(std::uint64_t key, std::function<void(bool)> answer) {
    if (!answer) return;
    pending_.push_back({key, std::move(answer), std::chrono::steady_clock::now() + std::chrono::milliseconds(kPatienceMs)});
    Settle();
}

KeyAnswers::Outcome KeyAnswers::outcome(const Waiting& w, bool last) {
    switch (engine_.AheadOfReadsFate(w.key)) {
    case CFrameFifo::AheadFate::Popped:
        // Taken for the line: it is written out right away. Answered once its exchange with the
        // radio is over, as the window is told of it, or once the engine has stopped.
        return engine_.HasGoneOut(w.key) || !engine_.IsRunning() || last ? Outcome::WentOut : Outcome::OnItsWay;
    case CFrameFifo::AheadFate::Waiting:
        // Nothing sends it any more, or it has waited too long: taken back, unless the engine
        // has taken it for the line meanwhile.
        if (last || !engine_.IsRunning() || std::chrono::steady_clock::now() >= w.takenBackAt) {
            if (engine_.TakeBackAheadOfReads(w.key)) return Outcome::NotSent;
            return outcome(w, last);
        }
        return Outcome::OnItsWay;
    case CFrameFifo::AheadFate::Removed:
    case CFrameFifo::AheadFate::Unknown:
        break;
    }
    return Outcome::NotSent;
}

void KeyAnswers::Settle() {
    // An answer may lead its caller's next request here: the list is walked on a copy of what
    // is decided.
    std::vector<std::pair<std::function<void(bool)>, bool>> decided;
    for (auto it = pending_.begin(); it != pending_.end();) {
        const Outcome o = outcome(*it, false);
        if (o == Outcome::OnItsWay) {
            ++it;
            continue;
        }
        decided.emplace_back(std::move(it->answer), o == Outcome::WentOut);
        it = pending_.erase(it);
    }
    if (pending_.empty())
        look_.stop();
    else if (!look_.isActive())
        look_.start();
    for (auto& [answer, wentOut] : decided) answer(wentOut);
}

}  // namespace vyx
