// scripts/desktop.sh, through which ./run starts the program: without a display it gives the
// command an X server of its own with a window manager on it, passes every signal that would end
// a process on to the command, ends with the command's status and leaves nothing behind; with a
// display it uses that one. The command here is this test program itself, which tells what it
// found and ends with the number of the signal it took as its status.
#include "TestSupport.h"
#include "XServer.h"

#include <QCoreApplication>
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <gtest/gtest.h>
#include <xcb/xcb.h>

#include <csignal>
#include <cstdio>
#include <cstring>
#include <iterator>
#include <memory>
#include <vector>
#include <unistd.h>

namespace {

constexpr char kReport[] = "--report-signals";

constexpr char kReportBus[] = "--report-bus";
// A name the command takes on the session bus it finds (with --report-bus).
constexpr char kBusName[] = "net.ostrel.VyxTest.DesktopCommand";

// The command: "ready <managed|bare> <display> ignoring <INT,QUIT|->" once it runs (the last,
// which of SIGINT and SIGQUIT it found ignored), then at the first signal "got <number>" and the
// number as its status.
[[noreturn]] void reportSignals() {
    QByteArray ignoring;
    for (const auto& [number, name] : {std::pair{SIGINT, "INT"}, std::pair{SIGQUIT, "QUIT"}}) {
        struct sigaction now {};
        ::sigaction(number, nullptr, &now);
        if (now.sa_handler == SIG_IGN) ignoring += (ignoring.isEmpty() ? "" : ",") + QByteArray(name);
    }
    if (ignoring.isEmpty()) ignoring = "-";
    bool managed = false;
    xcb_connection_t* c = xcb_connect(nullptr, nullptr);
    if (c && !xcb_connection_has_error(c)) {
        static const char kCheck[] = "_NET_SUPPORTING_WM_CHECK";
        xcb_intern_atom_reply_t* a = xcb_intern_atom_reply(c, xcb_intern_atom(c, 1, sizeof kCheck - 1, kCheck), nullptr);
        if (a && a->atom != XCB_ATOM_NONE) {
            const xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(c)).data->root;
            xcb_get_property_reply_t* p =
                xcb_get_property_reply(c, xcb_get_property(c, 0, root, a->atom, XCB_ATOM_WINDOW, 0, 1), nullptr);
            managed = p && xcb_get_property_value_length(p) == 4;
            free(p);
        }
        free(a);
    }
    if (c) xcb_disconnect(c);
    struct sigaction sa {};
    sa.sa_handler = [](int signal) {
        char line[16] = "got ";
        int n = 4;
        if (signal >= 10) line[n++] = char('0' + signal / 10);
        line[n++] = char('0' + signal % 10);
        line[n++] = '\n';
        (void)!::write(1, line, size_t(n));
        ::_exit(signal);
    };
    // (A command started in the background by a script finds SIGINT and SIGQUIT ignored; a
    // handler of its own takes them all the same, as the program's do.)
    for (int s = 1; s <= SIGRTMAX; ++s)
        if (s != SIGKILL && s != SIGSTOP) ::sigaction(s, &sa, nullptr);
    std::printf("ready %s %s ignoring %s\n", managed ? "managed" : "bare", qgetenv("DISPLAY").constData(),
                ignoring.constData());
    std::fflush(stdout);
    for (;;) ::pause();
}

// How the script is started: on `display` (none: without one), with `pathFirst` ahead of PATH,
// with or without a session bus, with the signals `ignored` as whoever starts it left them, and
// the command in `mode`.
struct Setup {
    QString display{};
    QString pathFirst{};
    bool bus = true;
    std::vector<int> ignored{};
    const char* mode = kReport;
};

// The script running the command, in an environment without a display (or with one).
struct ScriptRun {
    QTemporaryDir tmp;
    QProcess p;
    QString out;
    QStringList children;  // the script's, once the command runs

    // A script still running (a test that failed) is ended as a service manager would end it, so
    // that it takes its desktop away; only then for good.
    ~ScriptRun() {
        if (p.state() == QProcess::NotRunning) return;
        ::kill(pid_t(p.processId()), SIGTERM);
        if (!p.waitForFinished(30000)) p.kill();
        p.waitForFinished(5000);
    }

    bool start(const Setup& setup = {}) {
        launch(setup);
        return waitReady();
    }
    void launch(const Setup& setup = {}) {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM", "XDG_RUNTIME_DIR"}) env.remove(name);
        if (!setup.display.isEmpty()) env.insert("DISPLAY", setup.display);
        if (!setup.pathFirst.isEmpty()) env.insert("PATH", setup.pathFirst + ':' + env.value("PATH"));
        // A bus named is one the script takes as it is (the tests' own, or a name for one where
        // they run without any: these runs do not use it).
        if (!setup.bus) env.remove("DBUS_SESSION_BUS_ADDRESS");
        else if (!env.contains("DBUS_SESSION_BUS_ADDRESS")) env.insert("DBUS_SESSION_BUS_ADDRESS", "unix:path=" + tmp.filePath("none"));
        env.insert("TMPDIR", tmp.path());
        p.setProcessEnvironment(env);
        const std::vector<int> ignored = setup.ignored;
        p.setChildProcessModifier([ignored] {
            for (int s : ignored) ::signal(s, SIG_IGN);
        });
        p.start(QStringLiteral(VYX_SOURCE_DIR "/scripts/desktop.sh"),
                {QCoreApplication::applicationFilePath(), QString::fromLatin1(setup.mode)});
    }
    bool waitReady() {
        QElapsedTimer t;
        t.start();
        while (!out.contains('\n') && t.elapsed() < 60000 && p.state() != QProcess::NotRunning) {
            p.waitForReadyRead(200);
            out += QString::fromLocal8Bit(p.readAllStandardOutput());
        }
        children = vyxtest::childProcesses(p.processId());
        return out.startsWith(QLatin1String("ready "));
    }
    // What is still running of what the script started, once it has ended.
    QStringList leftRunning() const { return vyxtest::stillRunning(children); }
    QStringList leftFiles() const { return QDir(tmp.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden); }
};

bool onPath(const char* tool) { return !QStandardPaths::findExecutable(QString::fromLatin1(tool)).isEmpty(); }

}  // namespace

// Without a display: an X server with openbox managing it; each signal that would end a process is
// the command's, whose status is the script's; the X server, the window manager and the script's
// files go with it.
TEST(DesktopScript, EverySignalThatEndsAProcessReachesTheCommandOnADesktopOfItsOwn) {
    for (const char* tool : {"Xvfb", "openbox", "xprop"})
        if (!onPath(tool)) {
            if (!vyxtest::servicesRequired()) GTEST_SKIP() << tool << " is not installed";
            FAIL() << tool << " is not installed";
        }
    // Side by side: each start of an X server takes its second or two.
    const int ends[] = {SIGTERM, SIGHUP,  SIGINT,    SIGQUIT, SIGUSR1, SIGUSR2,
                           SIGALRM, SIGPIPE, SIGXCPU, SIGVTALRM, SIGPWR,  SIGRTMIN + 2};
    std::vector<std::unique_ptr<ScriptRun>> runs;
    for (std::size_t i = 0; i < std::size(ends); ++i) {
        runs.push_back(std::make_unique<ScriptRun>());
        runs.back()->launch();
    }
    for (std::size_t i = 0; i < runs.size(); ++i) {
        ScriptRun& r = *runs[i];
        SCOPED_TRACE(::strsignal(ends[i]));
        ASSERT_TRUE(r.waitReady()) << r.out.toStdString() << r.p.readAllStandardError().constData();
        EXPECT_TRUE(r.out.startsWith(QLatin1String("ready managed :"))) << r.out.toStdString();
        EXPECT_TRUE(r.out.endsWith(QLatin1String(" ignoring -\n"))) << r.out.toStdString();
        // The X server, the window manager and the command.
        EXPECT_EQ(r.children.size(), 3) << r.children.join(' ').toStdString();
        ASSERT_EQ(::kill(pid_t(r.p.processId()), ends[i]), 0);
    }
    for (std::size_t i = 0; i < runs.size(); ++i) {
        ScriptRun& r = *runs[i];
        const int signal = ends[i];
        SCOPED_TRACE(::strsignal(signal));
        ASSERT_TRUE(r.p.waitForFinished(30000)) << "the script still runs 30 s after the signal";
        r.out += QString::fromLocal8Bit(r.p.readAllStandardOutput());
        const QString err = QString::fromLocal8Bit(r.p.readAllStandardError());
        EXPECT_TRUE(r.out.contains(QStringLiteral("got %1\n").arg(signal))) << r.out.toStdString();
        EXPECT_EQ(r.p.exitStatus(), QProcess::NormalExit);
        EXPECT_EQ(r.p.exitCode(), signal) << err.toStdString();
        // Only where it runs: the window manager said nothing on the console.
        EXPECT_TRUE(QRegularExpression("^No display: the program runs under Xvfb on :[0-9]+\\n$").match(err).hasMatch())
            << err.toStdString();
        EXPECT_EQ(r.leftRunning().join(", ").toStdString(), "") << "still running";
        EXPECT_EQ(r.leftFiles().join(", ").toStdString(), "") << "left in the temporary folder";
    }
}

// A window manager that cannot start is named, and the command runs all the same on the bare X
// server.
TEST(DesktopScript, AWindowManagerThatDoesNotStartIsNamedAndTheCommandRuns) {
    if (!onPath("Xvfb")) {
        if (!vyxtest::servicesRequired()) GTEST_SKIP() << "Xvfb is not installed";
        FAIL() << "Xvfb is not installed";
    }
    QTemporaryDir bin;
    QFile fake(bin.filePath(QStringLiteral("openbox")));
    ASSERT_TRUE(fake.open(QIODevice::WriteOnly));
    fake.write("#!/bin/sh\necho 'cannot open display' >&2\nexit 1\n");
    fake.close();
    fake.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    ScriptRun r;
    ASSERT_TRUE(r.start({.pathFirst = bin.path()})) << r.out.toStdString() << r.p.readAllStandardError().constData();
    EXPECT_TRUE(r.out.startsWith(QLatin1String("ready bare :"))) << r.out.toStdString();
    ASSERT_EQ(::kill(pid_t(r.p.processId()), SIGTERM), 0);
    ASSERT_TRUE(r.p.waitForFinished(30000));
    const QString err = QString::fromLocal8Bit(r.p.readAllStandardError());
    EXPECT_EQ(r.p.exitCode(), SIGTERM) << err.toStdString();
    EXPECT_TRUE(err.contains(QLatin1String("The window manager (openbox) did not start on :"))) << err.toStdString();
    // How each of its two starts ended, with what it said.
    EXPECT_EQ(err.count(QLatin1String("openbox: cannot open display")), 2) << err.toStdString();
    EXPECT_TRUE(err.contains(QLatin1String("openbox (start 2) ended with status 1"))) << err.toStdString();
    EXPECT_EQ(r.leftRunning().join(", ").toStdString(), "") << "still running";
    EXPECT_EQ(r.leftFiles().join(", ").toStdString(), "") << "left in the temporary folder";
}

// With a display the command runs there: no X server or window manager of the script's own.
TEST(DesktopScript, AnExistingDisplayIsUsed) {
    vyxtest::PrivateXServer x;
    QString error;
    if (!x.start(640, 480, &error)) {
        if (!vyxtest::servicesRequired()) GTEST_SKIP() << error.toStdString();
        FAIL() << error.toStdString();
    }
    ScriptRun r;
    ASSERT_TRUE(r.start({.display = x.display()})) << r.out.toStdString() << r.p.readAllStandardError().constData();
    EXPECT_EQ(r.out, QStringLiteral("ready bare %1 ignoring -\n").arg(x.display()));
    EXPECT_EQ(r.children.size(), 1) << r.children.join(' ').toStdString();
    ASSERT_EQ(::kill(pid_t(r.p.processId()), SIGUSR1), 0);
    ASSERT_TRUE(r.p.waitForFinished(30000));
    EXPECT_EQ(r.p.exitCode(), SIGUSR1);
    EXPECT_EQ(QString::fromLocal8Bit(r.p.readAllStandardError()), QString());
}

// The command takes Ctrl-C and Ctrl-\ as a command started in the foreground does (a command a
// script starts in the background finds them ignored), unless whoever started the script had them
// ignored already: that stays so.
TEST(DesktopScript, TheCommandTakesCtrlCAndCtrlBackslashUnlessTheyWereIgnoredAlready) {
    vyxtest::PrivateXServer x;
    QString error;
    if (!x.start(640, 480, &error)) {
        if (!vyxtest::servicesRequired()) GTEST_SKIP() << error.toStdString();
        FAIL() << error.toStdString();
    }
    struct Case {
        std::vector<int> ignored;
        const char* commandIgnores;
    };
    const Case cases[] = {{{}, "-"}, {{SIGINT}, "INT"}, {{SIGQUIT, SIGHUP}, "QUIT"}, {{SIGINT, SIGQUIT}, "INT,QUIT"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.commandIgnores);
        ScriptRun r;
        ASSERT_TRUE(r.start({.display = x.display(), .ignored = c.ignored}))
            << r.out.toStdString() << r.p.readAllStandardError().constData();
        EXPECT_EQ(r.out, QStringLiteral("ready bare %1 ignoring %2\n").arg(x.display(), QLatin1String(c.commandIgnores)));
        ASSERT_EQ(::kill(pid_t(r.p.processId()), SIGTERM), 0);
        ASSERT_TRUE(r.p.waitForFinished(30000));
        EXPECT_EQ(r.p.exitCode(), SIGTERM);
    }
}

// Without a session bus the command gets one of its own, whose address the script says; it goes
// with the command. With one, the command finds that one and the script starts none (above).
TEST(DesktopScript, WithoutASessionBusTheCommandGetsOneOfItsOwn) {
    for (const char* tool : {"Xvfb", "openbox", "xprop", "dbus-daemon"})
        if (!onPath(tool)) {
            if (!vyxtest::servicesRequired()) GTEST_SKIP() << tool << " is not installed";
            FAIL() << tool << " is not installed";
        }
    ScriptRun r;
    ASSERT_TRUE(r.start({.bus = false, .mode = kReportBus})) << r.out.toStdString() << r.p.readAllStandardError().constData();
    const QString said = QString::fromLocal8Bit(r.p.readAllStandardError());
    const QRegularExpressionMatch named =
        QRegularExpression("^No display: the program runs under Xvfb on :[0-9]+\\n"
                           "No session bus: the program's services are on a bus of its own, "
                           "DBUS_SESSION_BUS_ADDRESS=(unix:path=[^\\n]+)\\n$")
            .match(said);
    ASSERT_TRUE(named.hasMatch()) << said.toStdString();
    // The X server, the window manager, the bus and the command.
    EXPECT_EQ(r.children.size(), 4) << r.children.join(' ').toStdString();
    // Another program reaches the command's name at the address said.
    {
        QDBusConnection other = QDBusConnection::connectToBus(named.captured(1), QStringLiteral("other"));
        ASSERT_TRUE(other.isConnected()) << other.lastError().message().toStdString();
        EXPECT_TRUE(other.interface()->isServiceRegistered(QString::fromLatin1(kBusName)).value());
    }
    QDBusConnection::disconnectFromBus(QStringLiteral("other"));
    ASSERT_EQ(::kill(pid_t(r.p.processId()), SIGTERM), 0);
    ASSERT_TRUE(r.p.waitForFinished(30000));
    EXPECT_EQ(r.p.exitCode(), SIGTERM) << r.p.readAllStandardError().constData();
    EXPECT_EQ(r.leftRunning().join(", ").toStdString(), "") << "still running";
    EXPECT_EQ(r.leftFiles().join(", ").toStdString(), "") << "left in the temporary folder";
}

int main(int argc, char** argv) {
    if (argc == 2 && std::strcmp(argv[1], kReport) == 0) reportSignals();
    if (argc == 2 && std::strcmp(argv[1], kReportBus) == 0) {
        QCoreApplication app(argc, argv);
        QDBusConnection bus = QDBusConnection::sessionBus();
        if (!bus.registerService(QString::fromLatin1(kBusName))) {
            std::printf("no bus: %s\n", qPrintable(bus.lastError().message()));
            return 1;
        }
        reportSignals();
    }
    QCoreApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
