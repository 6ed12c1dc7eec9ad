// ./run in a terminal: scripts/desktop.sh with the built program, started as a shell starts a job
// (a process group of its own, the terminal's foreground) on a pseudo-terminal, on a machine
// without a display. Ctrl-C typed there, or the terminal closed, ends the program through its own
// shutdown on the desktop the script gave it: status 0, the main window's place saved in the
// profile, and the script's X server and window manager gone afterwards.
#include "TestSupport.h"
#include "XServer.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcessEnvironment>
#include <QRegularExpression>
#include <QSettings>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <fcntl.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>
#include <string>
#include <vector>

namespace {

QString procText(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? QString::fromLatin1(f.readAll()) : QString();
}

// What each of the processes is doing, for a failure's message.
QString processes(const QStringList& pids) {
    QString text;
    for (const QString& pid : pids) {
        text += QStringLiteral("\n%1 %2").arg(pid, procText(QStringLiteral("/proc/%1/stat").arg(pid)).left(40));
        for (const QString& line : procText(QStringLiteral("/proc/%1/status").arg(pid)).split('\n'))
            if (line.startsWith(QLatin1String("SigPnd")) || line.startsWith(QLatin1String("ShdPnd")) ||
                line.startsWith(QLatin1String("SigIgn")))
                text += QStringLiteral(" ") + line.simplified();
    }
    return text;
}

volatile sig_atomic_t g_hungUp = 0;

// A terminal with a shell in it: the shell (a process of this test's, the session's leader with
// the terminal as its controlling terminal) starts the command as a job in the foreground, waits
// for it and tells its status on a pipe. A closed terminal hangs up the shell, which passes
// SIGHUP on to the job, as a shell does.
class TerminalJob {
public:
    ~TerminalJob() {
        if (shell_ > 0) {
            // A job still running (a test that failed) is ended as a service manager would end
            // it, so that the script takes its desktop away; only then for good.
            if (job_ > 0 && !ended_) {
                ::kill(-job_, SIGTERM);
                if (waitStatus(30000) == -1) ::kill(-job_, SIGKILL);
            }
            ::kill(shell_, SIGKILL);
            ::waitpid(shell_, nullptr, 0);
        }
        for (int fd : {master_, status_})
            if (fd >= 0) ::close(fd);
    }

    bool start(const QStringList& command, const QStringList& environment, const QString& directory) {
        // (Not blocking: what the test types waits for nobody, whatever the terminal holds.)
        master_ = ::posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC | O_NONBLOCK);
        if (master_ < 0 || ::grantpt(master_) != 0 || ::unlockpt(master_) != 0) return false;
        const std::string slave = ::ptsname(master_);
        // Everything the children need, made before the fork.
        std::vector<std::string> args, env;
        for (const QString& a : command) args.push_back(a.toStdString());
        for (const QString& e : environment) env.push_back(e.toStdString());
        std::vector<char*> argv, envp;
        for (auto& a : args) argv.push_back(a.data());
        argv.push_back(nullptr);
        for (auto& e : env) envp.push_back(e.data());
        envp.push_back(nullptr);
        const std::string dir = directory.toStdString();
        int status[2], go[2], pgid[2];
        if (::pipe2(status, O_CLOEXEC) != 0 || ::pipe2(go, O_CLOEXEC) != 0 || ::pipe2(pgid, O_CLOEXEC) != 0) return false;
        shell_ = ::fork();
        if (shell_ < 0) return false;
        if (shell_ == 0) {
            // The shell: async-signal-safe calls only. The terminal is the test's alone: once
            // the test closes it, it is gone.
            ::close(master_);
            sigset_t none;
            sigemptyset(&none);
            ::sigprocmask(SIG_SETMASK, &none, nullptr);
            ::setsid();
            const int tty = ::open(slave.c_str(), O_RDWR);
            if (tty < 0 || ::ioctl(tty, TIOCSCTTY, 0) != 0) ::_exit(120);
            struct sigaction hup {};
            hup.sa_handler = [](int) { g_hungUp = 1; };
            sigemptyset(&hup.sa_mask);
            ::sigaction(SIGHUP, &hup, nullptr);
            // A shell keeps these for itself while a job runs in the foreground.
            for (int s : {SIGINT, SIGQUIT, SIGTSTP, SIGTTIN, SIGTTOU}) ::signal(s, SIG_IGN);
            const pid_t job = ::fork();
            if (job == 0) {
                char byte;
                ::setpgid(0, 0);
                // The job starts once the terminal is its.
                if (::read(go[0], &byte, 1) != 1) ::_exit(121);
                struct sigaction byDefault {};
                byDefault.sa_handler = SIG_DFL;
                sigemptyset(&byDefault.sa_mask);
                for (int s = 1; s < NSIG; ++s)
                    if (s != SIGKILL && s != SIGSTOP) ::sigaction(s, &byDefault, nullptr);
                ::dup2(tty, 0);
                ::dup2(tty, 1);
                ::dup2(tty, 2);
                if (tty > 2) ::close(tty);
                if (::chdir(dir.c_str()) != 0) ::_exit(122);
                ::execve(argv[0], argv.data(), envp.data());
                ::_exit(127);
            }
            ::setpgid(job, job);
            ::tcsetpgrp(tty, job);
            (void)!::write(pgid[1], &job, sizeof job);
            (void)!::write(go[1], "g", 1);
            int wstatus = 0;
            for (;;) {
                const pid_t done = ::waitpid(job, &wstatus, 0);
                if (done == job) break;
                if (done < 0 && errno != EINTR) ::_exit(123);
                if (g_hungUp == 1) {
                    g_hungUp = 2;
                    ::kill(-job, SIGHUP);
                }
            }
            (void)!::write(status[1], &wstatus, sizeof wstatus);
            ::_exit(0);
        }
        ::close(status[1]);
        ::close(go[0]);
        ::close(go[1]);
        ::close(pgid[1]);
        status_ = status[0];
        const bool known = ::read(pgid[0], &job_, sizeof job_) == ssize_t(sizeof job_);
        ::close(pgid[0]);
        // No echo of what the test types, as a program that reads its own lines would have it.
        termios mode{};
        if (known && ::tcgetattr(master_, &mode) == 0) {
            mode.c_lflag &= ~tcflag_t(ECHO);
            ::tcsetattr(master_, TCSANOW, &mode);
        }
        return known;
    }

    pid_t job() const { return job_; }
    void type(const QByteArray& bytes) { (void)!::write(master_, bytes.constData(), size_t(bytes.size())); }
    // The terminal goes away (its window closed).
    void close() {
        ::close(master_);
        master_ = -1;
    }
    // What the terminal showed so far; reads for up to `ms`.
    QString read(int ms) {
        if (master_ < 0) return screen_;
        pollfd p{master_, POLLIN, 0};
        if (::poll(&p, 1, ms) > 0 && (p.revents & POLLIN)) {
            char buf[4096];
            const ssize_t n = ::read(master_, buf, sizeof buf);
            if (n > 0) screen_ += QString::fromLocal8Bit(buf, int(n));
        }
        return screen_;
    }
    // The job's wait status once it ended within `ms`; -1 otherwise.
    int waitStatus(int ms) {
        QElapsedTimer t;
        t.start();
        while (t.elapsed() < ms) {
            pollfd p{status_, POLLIN, 0};
            if (::poll(&p, 1, 50) > 0) {
                int wstatus = 0;
                ended_ = true;
                if (::read(status_, &wstatus, sizeof wstatus) == ssize_t(sizeof wstatus)) return wstatus;
                return -1;
            }
            read(0);  // the terminal keeps being read, so that nothing waits on a full one
        }
        return -1;
    }

private:
    int master_ = -1;
    int status_ = -1;
    pid_t shell_ = -1;
    pid_t job_ = -1;
    bool ended_ = false;
    QString screen_;
};

bool onPath(const char* tool) { return !QStandardPaths::findExecutable(QString::fromLatin1(tool)).isEmpty(); }

}  // namespace

TEST(TerminalEndToEnd, CtrlCOrAClosedTerminalEndsTheProgramInOrderOnItsOwnDesktop) {
    for (const char* tool : {"Xvfb", "openbox", "xprop"})
        if (!onPath(tool)) {
            if (!vyxtest::servicesRequired()) GTEST_SKIP() << tool << " is not installed";
            FAIL() << tool << " is not installed";
        }
    struct Case {
        const char* how;
        bool hangUp;  // the terminal closed; otherwise Ctrl-C typed
    };
    for (const Case& c : {Case{"Ctrl-C", false}, Case{"the terminal closed", true}}) {
        SCOPED_TRACE(c.how);
        vyxtest::TempProgramFolder folder;
        QTemporaryDir config;
        QTemporaryDir tmp;
        ASSERT_TRUE(QFile::copy(VYX_FIRST_RUN_INI, folder.file("IC7000VYX.ini")));
        QStringList env;
        for (const QString& pair : QProcessEnvironment::systemEnvironment().toStringList()) {
            const QString name = pair.section('=', 0, 0);
            if (name == "DISPLAY" || name == "WAYLAND_DISPLAY" || name == "QT_QPA_PLATFORM" || name == "XDG_RUNTIME_DIR" ||
                name == "XDG_CONFIG_HOME" || name == "TMPDIR")
                continue;
            env << pair;
        }
        env << "XDG_CONFIG_HOME=" + config.path() << "TMPDIR=" + tmp.path() << "VYX_TEST_STDIN=1"
            << "VYX_TEST_MESSAGE_BOXES=1";
        TerminalJob term;
        ASSERT_TRUE(term.start({QStringLiteral(VYX_SOURCE_DIR "/scripts/desktop.sh"), folder.file("IC7000VYX")}, env,
                               folder.path()));
        // The main window is up once it tells where it is drawn.
        const QRegularExpression up("where CIC7000VYXDlg \\d");
        QElapsedTimer t;
        t.start();
        while (!up.match(term.read(0)).hasMatch() && t.elapsed() < 180000) {
            term.type("where CIC7000VYXDlg\n");
            term.read(500);
        }
        ASSERT_TRUE(up.match(term.read(0)).hasMatch()) << term.read(0).toStdString();
        // The script's children: the X server, the window manager and the program.
        const QStringList children = vyxtest::childProcesses(term.job());
        ASSERT_GE(children.size(), 3) << children.join(' ').toStdString();
        const QString profile = config.filePath(QStringLiteral("OSTREL/IC7000VYX.conf"));
        ASSERT_FALSE(QSettings(profile, QSettings::IniFormat).contains(QStringLiteral("CurrentSet/MainTop")));

        if (c.hangUp)
            term.close();
        else
            term.type("\x03");
        const int wstatus = term.waitStatus(15000);
        ASSERT_NE(wstatus, -1) << "still running 15 s after " << c.how << "\n" << term.read(0).toStdString()
                               << processes(QStringList{QString::number(term.job())} + children).toStdString();
        EXPECT_TRUE(WIFEXITED(wstatus)) << "ended by signal " << (WIFSIGNALED(wstatus) ? WTERMSIG(wstatus) : 0);
        EXPECT_EQ(WIFEXITED(wstatus) ? WEXITSTATUS(wstatus) : -1, 0) << term.read(0).toStdString();
        // The shutdown saved the main window's place.
        EXPECT_TRUE(QSettings(profile, QSettings::IniFormat).contains(QStringLiteral("CurrentSet/MainTop")))
            << procText(profile).toStdString() << term.read(0).toStdString();
        EXPECT_EQ(vyxtest::stillRunning(children).join(", ").toStdString(), "") << "still running";
        EXPECT_EQ(QDir(tmp.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden), QStringList{});
    }
}

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
