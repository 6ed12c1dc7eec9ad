#include "platform/EndLedger.h"
#include "platform/LastWord.h"

#include <QtGlobal>
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <mutex>
#include <ctime>
#include <fcntl.h>
#include <string>
#include <sys/resource.h>
#include <thread>
#include <unistd.h>

namespace {

using namespace std::chrono_literals;

// In the child of a death test: the ends installed, a last word that takes a while (an unkey
// waits for the radio's answer) and says so on standard error, then the end itself.
[[noreturn]] void endWith(const std::function<void()>& end) {
    const rlimit none{0, 0};
    ::setrlimit(RLIMIT_CORE, &none);
    vyx::installLastWordEnds();
    vyx::setLastWord([] {
        std::this_thread::sleep_for(300ms);
        std::fprintf(stderr, "last word said\n");
        std::fflush(stderr);
    });
    end();
    std::this_thread::sleep_for(10s);  // a signal for another thread is taken there meanwhile
    std::_Exit(99);
}

}  // namespace

// Each end says the last word before the process goes, and the process still goes as that end
// asks: exit()'s status, the signal's default action (SIGQUIT's and SIGABRT's, core dump and
// all), a fatal message printed after the word.
TEST(LastWordDeathTest, EveryEndSaysItFirstAndEndsAsAsked) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(endWith([] { std::exit(3); }), ::testing::ExitedWithCode(3), "last word said");
    EXPECT_EXIT(endWith([] { qFatal("the toolkit gives up"); }), ::testing::KilledBySignal(SIGABRT),
                "last word said.*the toolkit gives up");
    EXPECT_EXIT(endWith([] { std::abort(); }), ::testing::KilledBySignal(SIGABRT), "last word said");
    EXPECT_EXIT(endWith([] { ::kill(::getpid(), SIGQUIT); }), ::testing::KilledBySignal(SIGQUIT), "last word said");
    // Sent from another thread, or SIGABRT sent to the process: the word is said all the same.
    EXPECT_EXIT(endWith([] { std::thread([] { ::kill(::getpid(), SIGQUIT); }).join(); }),
                ::testing::KilledBySignal(SIGQUIT), "last word said");
    EXPECT_EXIT(endWith([] { ::kill(::getpid(), SIGABRT); }), ::testing::KilledBySignal(SIGABRT), "last word said");
    // Without a last word the signal takes its default action at once.
    EXPECT_EXIT(
        {
            vyx::installLastWordEnds();
            ::kill(::getpid(), SIGQUIT);
            std::this_thread::sleep_for(10s);
            std::_Exit(99);
        },
        ::testing::KilledBySignal(SIGQUIT), "");
}

// exit() asked again inside the last word of an exit() (as a toolkit whose display broke calls it
// from an event handled there) ends the process at once with the first exit's status, through the
// program's own exit() and through the C library's exit handlers alike; an exit() on another
// thread while the word is said ends it with the first status as well, once the word was said.
TEST(LastWordDeathTest, AnExitAskedAgainEndsAsTheFirstAsked) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    using ExitFunction = void (*)(int);
    auto exitInsideTheWord = [](ExitFunction exitFunction) {
        vyx::installLastWordEnds();
        vyx::setLastWord([exitFunction] {
            std::fprintf(stderr, "saying\n");
            std::fflush(stderr);
            exitFunction(4);
            std::fprintf(stderr, "went on after the inner exit\n");
        });
        exitFunction(3);
        std::_Exit(99);
    };
    const auto saidOnceAndEnded =
        ::testing::AllOf(::testing::HasSubstr("saying"), ::testing::Not(::testing::HasSubstr("went on")));
    EXPECT_EXIT(exitInsideTheWord(&vyx::exitAfterLastWord), ::testing::ExitedWithCode(3), saidOnceAndEnded);
    EXPECT_EXIT(exitInsideTheWord(&std::exit), ::testing::ExitedWithCode(3), saidOnceAndEnded);
    auto exitOnAnotherThreadWhileSaid = [] {
        vyx::installLastWordEnds();
        vyx::setLastWord([] {
            std::thread([] { vyx::exitAfterLastWord(4); }).detach();
            std::this_thread::sleep_for(300ms);
            std::fprintf(stderr, "last word said\n");
            std::fflush(stderr);
        });
        vyx::exitAfterLastWord(3);
    };
    EXPECT_EXIT(exitOnAnotherThreadWhileSaid(), ::testing::ExitedWithCode(3), "last word said");
    // A fatal error first: an exit() inside its last word ends the process as the fatal error does.
    auto exitInsideTheWordOfAFatalError = [] {
        const rlimit none{0, 0};
        ::setrlimit(RLIMIT_CORE, &none);
        vyx::installLastWordEnds();
        vyx::setLastWord([] { vyx::exitAfterLastWord(4); });
        qFatal("the toolkit gives up");
    };
    EXPECT_EXIT(exitInsideTheWordOfAFatalError(), ::testing::KilledBySignal(SIGABRT), "");
}

// An end of another kind during the program's orderly end (the display lost, so the toolkit calls
// exit(1); SIGQUIT; a fatal error; abort) says the last word, leaves the files being written
// whole, and ends the process with the orderly end's status, without a core.
TEST(LastWordDeathTest, AnEndDuringAnOrderlyEndKeepsItsStatus) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    struct Case {
        const char* name;
        std::function<void()> end;
    };
    const Case cases[] = {
        {"exit(1)", [] { vyx::exitAfterLastWord(1); }},
        {"exit(1) on another thread", [] { std::thread([] { vyx::exitAfterLastWord(1); }).join(); }},
        {"a fatal error", [] { qFatal("the display broke"); }},
        {"SIGQUIT", [] { ::kill(::getpid(), SIGQUIT); }},
        {"SIGQUIT on another thread", [] { std::thread([] { ::kill(::getpid(), SIGQUIT); }).join(); }},
        {"SIGABRT", [] { std::abort(); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        for (const bool registered : {true, false}) {
            SCOPED_TRACE(registered ? "a last word registered" : "none registered (the shutdown said it)");
            auto endDuringOrderlyEnd = [&c, registered] {
                const rlimit none{0, 0};
                ::setrlimit(RLIMIT_CORE, &none);
                vyx::installLastWordEnds();
                if (registered)
                    vyx::setLastWord([] {
                        std::fprintf(stderr, "last word said\n");
                        std::fflush(stderr);
                    });
                vyx::endledger::addFile("a recording", [] {
                    std::fprintf(stderr, "file finished\n");
                    std::fflush(stderr);
                });
                vyx::claimOrderlyEnd(0);
                c.end();
                std::this_thread::sleep_for(10s);
                std::_Exit(99);
            };
            const ::testing::Matcher<const std::string&> said =
                registered ? ::testing::Matcher<const std::string&>(
                                 ::testing::AllOf(::testing::HasSubstr("last word said"), ::testing::HasSubstr("file finished")))
                           : ::testing::Matcher<const std::string&>(::testing::HasSubstr("file finished"));
            EXPECT_EXIT(endDuringOrderlyEnd(), ::testing::ExitedWithCode(0), said);
        }
    }
    // The first end counts: an orderly end asked after another one changes nothing.
    auto orderlyEndAfterAnExit = [] {
        vyx::installLastWordEnds();
        vyx::setLastWord([] { vyx::claimOrderlyEnd(0); });
        vyx::exitAfterLastWord(3);
    };
    EXPECT_EXIT(orderlyEndAfterAnExit(), ::testing::ExitedWithCode(3), "");
}

// An end that comes while an earlier end's last word is said (the radio answering slowly), or
// while that end leaves a recording whole, waits for both, and the process ends with the first
// end's status soon after: no thread is held by the second end, so none waits for another until
// the cap. The second end: SIGQUIT, or a signal that asks for the orderly end (which no event loop
// takes any more).
TEST(LastWordDeathTest, AnEndDuringTheLastWordOfAnotherEndsAsTheFirst) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    struct Case {
        const char* name;
        int secondAfterMs;  // from the first end's beginning
        int wordMs, fileMs;
    };
    const Case cases[] = {
        {"during the word", 200, 600, 50},
        {"while the recording is left whole", 300, 50, 600},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        for (const int second : {SIGQUIT, SIGTERM, SIGUSR1}) {
            SCOPED_TRACE(sigabbrev_np(second));
            auto exitThenSignal = [&c, second] {
                const rlimit none{0, 0};
                ::setrlimit(RLIMIT_CORE, &none);
                vyx::installLastWordEnds();
                vyx::endledger::addFile("a recording", [ms = c.fileMs] {
                    std::this_thread::sleep_for(std::chrono::milliseconds(ms));
                    std::fprintf(stderr, "file finished\n");
                    std::fflush(stderr);
                });
                vyx::setLastWord([ms = c.wordMs] {
                    std::this_thread::sleep_for(std::chrono::milliseconds(ms));
                    std::fprintf(stderr, "last word said\n");
                    std::fflush(stderr);
                });
                std::thread([&c, second] {
                    std::this_thread::sleep_for(std::chrono::milliseconds(c.secondAfterMs));
                    ::kill(::getpid(), second);
                }).detach();
                vyx::exitAfterLastWord(3);
            };
            EXPECT_EXIT(exitThenSignal(), ::testing::ExitedWithCode(3), "last word said\nfile finished\n");
        }
    }
}

namespace {

long long monotonicMs() {
    timespec ts{};
    ::clock_gettime(CLOCK_MONOTONIC, &ts);
    return static_cast<long long>(ts.tv_sec) * 1000 + ts.tv_nsec / 1000000;
}

}  // namespace

// An end that comes while another end is under way waits for it kLastWordWaitMs at most in all:
// for its last word, and for the files it then leaves whole in what is left of that, not that
// bound and endledger::kFinishWaitMs on top. Here the first end's word takes nearly the whole
// bound and the recording's owner is stuck closing it (a disk that hangs): the process is gone
// within the bound of the second end's coming, with the first end's status.
TEST(LastWordDeathTest, AnEndWaitsForAnotherWithinOneBound) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    static constexpr int kSecondAfterMs = 200;
    static constexpr int kWordMs = vyx::kLastWordWaitMs + kSecondAfterMs - 300;
    auto exitThenSignal = [] {
        vyx::installLastWordEnds();
        const std::uint64_t recording = vyx::endledger::addFile("a recording", [] {});
        std::thread([recording] {
            vyx::endledger::ownerFinishes(recording);
            std::this_thread::sleep_for(60s);
        }).detach();
        vyx::setLastWord([] { std::this_thread::sleep_for(std::chrono::milliseconds(kWordMs)); });
        std::thread([] {
            std::this_thread::sleep_for(std::chrono::milliseconds(kSecondAfterMs));
            std::fprintf(stderr, "second end at %lld\n", monotonicMs());
            std::fflush(stderr);
            ::kill(::getpid(), SIGUSR1);
        }).detach();
        vyx::exitAfterLastWord(3);
    };
    long long secondAt = 0;
    EXPECT_EXIT(exitThenSignal(), ::testing::ExitedWithCode(3), ::testing::Truly([&](const std::string& err) {
                    const auto at = err.find("second end at ");
                    if (at != std::string::npos) secondAt = std::stoll(err.substr(at + 14));
                    return at != std::string::npos;
                }));
    const long long tookMs = monotonicMs() - secondAt;
    // The bound, and a second for the process to go and the test to see it.
    EXPECT_LE(tookMs, vyx::kLastWordWaitMs + 1000) << "the second end waited beyond its bound";
    std::printf("the process went %lld ms after the second end\n", tookMs);
}

// Every exit() ends the process without the C library's flush of its streams, once the exit
// handlers have run: standard output that nobody reads (a full pipe) holding a line not yet
// written does not hold the end. A thread of the child ends it with status 2 should it hang.
TEST(LastWordDeathTest, AnExitWaitsForNoStream) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    auto exitWithAFullStandardOutput = [] {
        vyx::endExitsBeforeStdioCleanup();
        int fds[2];
        if (::pipe(fds) != 0) std::_Exit(10);
        ::dup2(fds[1], STDOUT_FILENO);
        const int own = ::open("/proc/self/fd/1", O_WRONLY | O_NONBLOCK | O_CLOEXEC);
        static const char block[4096] = {};
        while (::write(own, block, sizeof block) > 0) {
        }
        std::printf("a line for a reader that does not read\n");
        std::thread([] {
            std::this_thread::sleep_for(5s);
            std::_Exit(2);
        }).detach();
        std::exit(0);
    };
    EXPECT_EXIT(exitWithAFullStandardOutput(), ::testing::ExitedWithCode(0), "");
}

// A thread that holds a lock the last word needs (the command engine's queue, the end's list)
// when SIGQUIT comes is not stopped there: it goes on and lets go, and then the word is said and
// the process ends as SIGQUIT asks. Whichever thread holds it, the UI thread too.
TEST(LastWordDeathTest, ALockHeldWhenTheSignalComesDoesNotHoldTheWord) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    static std::mutex queue;
    auto signalUnderTheLock = [](bool onThisThread) {
        const rlimit none{0, 0};
        ::setrlimit(RLIMIT_CORE, &none);
        vyx::installLastWordEnds();
        vyx::setLastWord([] {
            std::lock_guard<std::mutex> lock(queue);
            std::fprintf(stderr, "last word said\n");
            std::fflush(stderr);
        });
        auto work = [] {
            std::lock_guard<std::mutex> lock(queue);
            ::kill(::getpid(), SIGQUIT);
            std::this_thread::sleep_for(300ms);
        };
        if (onThisThread)
            work();
        else
            std::thread(work).join();
        std::this_thread::sleep_for(10s);
        std::_Exit(99);
    };
    EXPECT_EXIT(signalUnderTheLock(true), ::testing::KilledBySignal(SIGQUIT), "last word said");
    EXPECT_EXIT(signalUnderTheLock(false), ::testing::KilledBySignal(SIGQUIT), "last word said");
}

// abort() inside the last word, on the thread that says it, ends the process at once as the
// first end asked: nothing waits for the thread that aborted.
TEST(LastWordDeathTest, AnAbortInsideTheLastWordEndsAsTheFirstEnd) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    auto abortInsideTheWord = [] {
        const rlimit none{0, 0};
        ::setrlimit(RLIMIT_CORE, &none);
        vyx::installLastWordEnds();
        vyx::setLastWord([] { std::abort(); });
        vyx::exitAfterLastWord(3);
    };
    EXPECT_EXIT(abortInsideTheWord(), ::testing::ExitedWithCode(3), "");
}

// Said once per registration; an end on another thread while it is being said waits until it
// was, so the process does not go before the radio was told; a window that goes meanwhile waits
// for it too, and clearing with an old token leaves a newer registration alone.
TEST(LastWord, SaidOnceAndWaitedFor) {
    std::atomic<int> said{0};
    std::atomic<bool> saying{false};
    const std::uint64_t token = vyx::setLastWord([&] {
        saying = true;
        std::this_thread::sleep_for(300ms);
        ++said;
    });
    EXPECT_TRUE(vyx::lastWordPending());
    std::thread first([] { vyx::sayLastWord(); });
    while (!saying) std::this_thread::sleep_for(1ms);
    EXPECT_FALSE(vyx::lastWordPending());
    EXPECT_TRUE(vyx::sayLastWord());  // the other end: waits for the word being said
    EXPECT_EQ(said.load(), 1);
    first.join();
    EXPECT_FALSE(vyx::sayLastWord());
    EXPECT_EQ(said.load(), 1);
    vyx::clearLastWord(token);

    said = 0;
    saying = false;
    const std::uint64_t second = vyx::setLastWord([&] {
        saying = true;
        std::this_thread::sleep_for(300ms);
        ++said;
    });
    std::thread end([] { vyx::sayLastWord(); });
    while (!saying) std::this_thread::sleep_for(1ms);
    vyx::clearLastWord(second);  // returns once the call has
    EXPECT_EQ(said.load(), 1);
    end.join();

    const std::uint64_t third = vyx::setLastWord([&] { ++said; });
    vyx::clearLastWord(second);
    EXPECT_TRUE(vyx::lastWordPending());
    EXPECT_FALSE(vyx::sayLastWordOf(second));
    EXPECT_TRUE(vyx::sayLastWordOf(third));
    EXPECT_EQ(said.load(), 2);
    vyx::clearLastWord(third);
}
