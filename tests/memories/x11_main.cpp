// Test entry of the memory windows on a real X server: a private Xvfb started with -displayfd,
// the xcb platform on it. Without Xvfb the test fails when run by ./test and skips by hand.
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

// Reads the display number that Xvfb writes to the pipe, up to a newline or 31 bytes. Returns the
// child's pid with display set to ":" plus that number. It returns -1 when the pipe, fork or read
// fails, and after a failed read it also kills and reaps the child.
pid_t startXvfb(std::string& display) {
    int fds[2];
    if (pipe(fds) != 0) return -1;
    const pid_t pid = fork();
    if (pid == 0) {
        close(fds[0]);
        const std::string fd = std::to_string(fds[1]);
        execlp("Xvfb", "Xvfb", "-displayfd", fd.c_str(), "-screen", "0", "1280x1024x24", "-nolisten", "tcp",
               "-noreset", static_cast<char*>(nullptr));
        _exit(127);
    }
    // The parent drops its write end so that read returns end of file, instead of blocking, if
    // Xvfb exits without writing.
    close(fds[1]);
    if (pid < 0) {
        close(fds[0]);
        return -1;
    }
    char buffer[32] = {};
    ssize_t n = 0, got = 0;
    while (got < ssize_t(sizeof buffer) - 1 && (n = read(fds[0], buffer + got, sizeof buffer - 1 - got)) > 0) {
        got += n;
        if (buffer[got - 1] == '\n') break;
    }
    close(fds[0]);
    if (got <= 0) {
        kill(pid, SIGTERM);
        waitpid(pid, nullptr, 0);
        return -1;
    }
    display = ":" + std::string(buffer, std::size_t(got)).substr(0, std::string(buffer).find('\n'));
    return pid;
}

}  // namespace

int main(int argc, char** argv) {
    ::testing::InitGoogleTest(&argc, argv);
    std::string display;
    const pid_t xvfb = startXvfb(display);
    if (xvfb < 0) {
        if (std::getenv("VYX_IN_SESSION")) {
            std::fprintf(stderr, "Xvfb could not be started\n");
            return 1;
        }
        std::fprintf(stderr, "Xvfb not available: skipped\n");
        return 0;
    }
    // These must be set before QApplication is constructed. The temporary XDG_CONFIG_HOME keeps
    // configuration reads and writes in a throwaway folder.
    setenv("DISPLAY", display.c_str(), 1);
    setenv("QT_QPA_PLATFORM", "xcb", 1);
    QTemporaryDir config;
    qputenv("XDG_CONFIG_HOME", config.path().toLocal8Bit());
    int result = 0;
    {
        QApplication app(argc, argv);
        result = RUN_ALL_TESTS();
    }
    kill(xvfb, SIGTERM);
    waitpid(xvfb, nullptr, 0);
    return result;
}
