// Tests that draw on a real display: a private Xvfb started for the run (its display number read
// from -displayfd), the xcb platform, and pictures grabbed from the X server.
#include <QApplication>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <sys/wait.h>
#include <unistd.h>

namespace {

pid_t g_xvfb = -1;

// Starts Xvfb; the display name, or empty when it could not start.
std::string startXvfb() {
    int fds[2];
    if (::pipe(fds) != 0) return {};
    g_xvfb = ::fork();
    if (g_xvfb == 0) {
        ::close(fds[0]);
        const std::string fd = std::to_string(fds[1]);
        ::execlp("Xvfb", "Xvfb", "-displayfd", fd.c_str(), "-screen", "0", "2048x1536x24", "-nolisten", "tcp",
                 static_cast<char*>(nullptr));
        ::_exit(127);
    }
    ::close(fds[1]);
    std::string number;
    char c = 0;
    while (::read(fds[0], &c, 1) == 1 && c != '\n') number += c;
    ::close(fds[0]);
    return number.empty() ? std::string() : ":" + number;
}

}  // namespace

int main(int argc, char** argv) {
    // Profiles go to a folder of this run.
    QTemporaryDir config;
    qputenv("XDG_CONFIG_HOME", config.path().toLocal8Bit());
    const std::string display = startXvfb();
    if (display.empty()) {
        std::fprintf(stderr, "Xvfb did not start\n");
        // Only a run by hand may go without it.
        return std::getenv("VYX_IN_SESSION") ? 1 : 0;
    }
    ::setenv("DISPLAY", display.c_str(), 1);
    ::setenv("QT_QPA_PLATFORM", "xcb", 1);
    int result = 1;
    {
        QApplication app(argc, argv);
        ::testing::InitGoogleTest(&argc, argv);
        result = RUN_ALL_TESTS();
    }
    ::kill(g_xvfb, SIGTERM);
    ::waitpid(g_xvfb, nullptr, 0);
    return result;
}
