#include "platform/Diagnostics.h"

#include <QtGlobal>
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <functional>
#include <poll.h>
#include <pty.h>
#include <string>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>

namespace {

using namespace std::chrono_literals;

// Standard error that takes nothing now, and the way to make it take again and read what came.
struct StuckOutput {
    const char* what;
    // Sets up standard error (fd 2) so that a write to it would wait; false when it cannot.
    std::function<bool(int& reader)> stick;
    // Lets it take again.
    std::function<void(int reader)> unstick;
};

// Reads what the reader has now (for a short while).
std::string drain(int reader) {
    std::string got;
    for (;;) {
        pollfd p{reader, POLLIN, 0};
        if (::poll(&p, 1, 300) != 1) return got;
        char buffer[65536];
        const ssize_t n = ::read(reader, buffer, sizeof buffer);
        if (n <= 0) return got;
        got.append(buffer, std::size_t(n));
    }
}

// Fills what `fd` leads to until it takes no more, through a file of its own that does not wait.
void fill(int fd) {
    const int own = ::open(("/proc/self/fd/" + std::to_string(fd)).c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
    const int target = own >= 0 ? own : fd;
    static const char block[4096] = {};
    while (::send(target, block, sizeof block, MSG_DONTWAIT | MSG_NOSIGNAL) > 0 || (errno == ENOTSOCK && ::write(target, block, sizeof block) > 0)) {
    }
    if (own >= 0) ::close(own);
}

// Standard error the writing end of a pipe (or a socket pair) that is full; `reader` the other.
bool fullPair(bool socket, int& reader) {
    int fds[2];
    if ((socket ? ::socketpair(AF_UNIX, SOCK_STREAM, 0, fds) : ::pipe(fds)) != 0) return false;
    ::dup2(fds[1], STDERR_FILENO);
    ::close(fds[1]);
    fill(STDERR_FILENO);
    reader = fds[0];
    return true;
}

const StuckOutput kStuck[] = {
    {"a terminal whose output is paused (Ctrl+S)",
     [](int& reader) {
         int master = -1, slave = -1;
         if (::openpty(&master, &slave, nullptr, nullptr, nullptr) != 0) return false;
         // XON/XOFF is on by default: ^S typed on the terminal stops its output.
         if (::write(master, "\x13", 1) != 1) return false;
         std::this_thread::sleep_for(100ms);
         ::dup2(slave, STDERR_FILENO);
         ::close(slave);
         reader = master;
         return true;
     },
     [](int reader) {
         [[maybe_unused]] const ssize_t n = ::write(reader, "\x11", 1);
     }},
    {"a pipe to a reader that stopped reading", [](int& reader) { return fullPair(false, reader); }, drain},
    {"a full socket (a journal's stream)", [](int& reader) { return fullPair(true, reader); }, drain},
};

}  // namespace

// Standard error that takes nothing now (a terminal paused with Ctrl+S, a pipe or a socket whose
// reader stopped reading): the program's lines and the toolkit's come back at once, dropped and
// counted; once it takes again, the next line is written after the count of those dropped.
TEST(DiagnosticsDeathTest, AStuckStandardErrorHoldsNobody) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    for (const StuckOutput& stuck : kStuck) {
        SCOPED_TRACE(stuck.what);
        // In the child: exit 0 when all went as it should, else the step that failed.
        auto child = [&stuck] {
            int reader = -1;
            if (!stuck.stick(reader)) std::_Exit(10);
            vyx::installDiagnosticWriter();
            std::atomic<bool> done{false};
            std::thread lines([&done] {
                for (int i = 0; i < 200; ++i) qWarning("the radio did not answer, line %d", i);
                vyx::writeDiagnosticLine("a line of the program's own");
                done = true;
            });
            const auto began = std::chrono::steady_clock::now();
            while (!done && std::chrono::steady_clock::now() - began < 5s) std::this_thread::sleep_for(5ms);
            if (!done) std::_Exit(11);  // held by standard error
            lines.join();
            if (vyx::droppedDiagnosticLines() == 0) std::_Exit(12);
            stuck.unstick(reader);
            drain(reader);
            if (!vyx::writeDiagnosticLine("after the pause")) std::_Exit(13);
            const std::string after = drain(reader);
            if (after.find("could not be written") == std::string::npos) std::_Exit(14);
            if (after.find("after the pause") == std::string::npos) std::_Exit(15);
            std::_Exit(0);
        };
        EXPECT_EXIT(child(), ::testing::ExitedWithCode(0), "");
    }
}
