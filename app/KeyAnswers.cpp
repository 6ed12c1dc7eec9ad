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
        if (w.answer) w.answer(outcome(w, true) == Outcome::Keyed);
}

void KeyAnswers::Add(std::uint64_t key, std::function<void(bool)> answer) {
    if (!answer) return;
    pending_.push_back({key, std::move(answer), std::chrono::steady_clock::now() + std::chrono::milliseconds(kPatienceMs)});
    Settle();
}

KeyAnswers::Outcome KeyAnswers::outcome(const Waiting& w, bool last) {
    switch (engine_.AheadOfReadsFate(w.key)) {
    case CFrameFifo::AheadFate::Popped:
        // Taken for the line: it is written out right away. Answered by the radio's answer to it
        // once its exchange is over (as the window is told of it): FB keyed, FA or none not. An
        // exchange the engine's stop ended, or one still under way at the last look, had no
        // answer the program knows of.
        switch (engine_.AheadOfReadsEnding(w.key)) {
        case CGestCommand::Ending::Accepted: return Outcome::Keyed;
        case CGestCommand::Ending::Refused:
        case CGestCommand::Ending::Unanswered: return Outcome::NotKeyed;
        case CGestCommand::Ending::NotYet: break;
        }
        return !engine_.IsRunning() || last ? Outcome::NotKeyed : Outcome::OnItsWay;
    case CFrameFifo::AheadFate::Waiting:
        // Nothing sends it any more, or it has waited too long: taken back, unless the engine
        // has taken it for the line meanwhile.
        if (last || !engine_.IsRunning() || std::chrono::steady_clock::now() >= w.takenBackAt) {
            if (engine_.TakeBackAheadOfReads(w.key)) return Outcome::NotKeyed;
            return outcome(w, last);
        }
        return Outcome::OnItsWay;
    case CFrameFifo::AheadFate::Removed:
    case CFrameFifo::AheadFate::Unknown:
        break;
    }
    return Outcome::NotKeyed;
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
        decided.emplace_back(std::move(it->answer), o == Outcome::Keyed);
        it = pending_.erase(it);
    }
    if (pending_.empty())
        look_.stop();
    else if (!look_.isActive())
        look_.start();
    for (auto& [answer, keyed] : decided) answer(keyed);
}

}  // namespace vyx
