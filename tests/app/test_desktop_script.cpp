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
#include <QFileInfo>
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
// with or without a session bus, with or without the tests' own sound server, with the signals
// `ignored` as whoever starts it left them, the command in `mode`, and with `--lock <lock>`
// when a lock file is named.
struct Setup {
    QString display{};
    QString pathFirst{};
    bool bus = true;
    bool sound = true;
    std::vector<int> ignored{};
    const char* mode = kReport;
    QString lock{};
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
        // Without the tests' sound server (named by PULSE_SERVER, with its runtime folder) nothing
        // is left where a client looks for one: the script's own runtime folder is empty.
        if (!setup.sound)
            for (const char* name : {"PULSE_SERVER", "PULSE_RUNTIME_PATH", "PULSE_CLIENTCONFIG"}) env.remove(name);
        env.insert("TMPDIR", tmp.path());
        p.setProcessEnvironment(env);
        const std::vector<int> ignored = setup.ignored;
        p.setChildProcessModifier([ignored] {
            for (int s : ignored) ::signal(s, SIG_IGN);
        });
        QStringList args;
        if (!setup.lock.isEmpty()) args << QStringLiteral("--lock") << setup.lock;
        args << QCoreApplication::applicationFilePath() << QString::fromLatin1(setup.mode);
        p.start(QStringLiteral(VYX_SOURCE_DIR "/scripts/desktop.sh"), args);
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

QByteArray procFile(const QString& pid, const char* name) {
    QFile f(QStringLiteral("/proc/%1/%2").arg(pid, QLatin1String(name)));
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// The child of the script whose command line holds `word` ("" when none does).
QString childRunning(const QStringList& children, const char* word) {
    for (const QString& pid : children)
        if (procFile(pid, "cmdline").contains(word)) return pid;
    return QString();
}

// The session a process belongs to (its stat's sixth field).
QString sessionOf(const QString& pid) {
    const QByteArray stat = procFile(pid, "stat");
    const QList<QByteArray> fields = stat.mid(stat.lastIndexOf(')') + 2).split(' ');
    return fields.size() > 3 ? QString::fromLatin1(fields.at(3)) : QString();
}

// The processes among `pids` that hold `file` open.
QStringList holding(const QStringList& pids, const QString& file) {
    QStringList holders;
    const QString target = QFileInfo(file).canonicalFilePath();
    for (const QString& pid : pids) {
        const QDir fds(QStringLiteral("/proc/%1/fd").arg(pid));
        for (const QString& fd : fds.entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::System))
            if (QFileInfo(fds.filePath(fd)).symLinkTarget() == target) holders << pid;
    }
    return holders;
}

// Runs `tool` with `args` and `env` added to the environment; its output, or "" when it failed.
QString run(const QString& tool, const QStringList& args, const QStringList& env = {}) {
    QProcess p;
    QProcessEnvironment e = QProcessEnvironment::systemEnvironment();
    for (const QString& pair : env) e.insert(pair.section('=', 0, 0), pair.section('=', 1));
    p.setProcessEnvironment(e);
    p.start(tool, args);
    if (!p.waitForFinished(30000) || p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0) return QString();
    return QString::fromLocal8Bit(p.readAllStandardOutput());
}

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

// Without a sound server it can reach (the tests' own is kept from it) the command gets a
// PulseAudio of its own, in a session of its own, with a null sink as the default, whose address
// the script says and gives the command; it goes with the command, and so do its files. With the
// tests' own the script starts none (the tests above).
TEST(DesktopScript, WithoutASoundServerTheCommandGetsOneOfItsOwn) {
    for (const char* tool : {"Xvfb", "openbox", "xprop", "pulseaudio", "pactl"})
        if (!onPath(tool)) {
            if (!vyxtest::servicesRequired()) GTEST_SKIP() << tool << " is not installed";
            FAIL() << tool << " is not installed";
        }
    ScriptRun r;
    ASSERT_TRUE(r.start({.sound = false})) << r.out.toStdString() << r.p.readAllStandardError().constData();
    const QString said = QString::fromLocal8Bit(r.p.readAllStandardError());
    const QRegularExpressionMatch named =
        QRegularExpression("^No display: the program runs under Xvfb on :[0-9]+\\n"
                           "No sound server: the program's sound goes to a PulseAudio of its own with a null "
                           "sink \\(nothing is heard\\), PULSE_SERVER=(unix:[^\\n]+)\\n$")
            .match(said);
    ASSERT_TRUE(named.hasMatch()) << said.toStdString();
    const QString server = named.captured(1);
    // The X server, the window manager, the sound server and the command.
    EXPECT_EQ(r.children.size(), 4) << r.children.join(' ').toStdString();
    const QString sound = childRunning(r.children, "pulseaudio");
    const QString command = childRunning(r.children, kReport);
    ASSERT_FALSE(sound.isEmpty()) << r.children.join(' ').toStdString();
    ASSERT_FALSE(command.isEmpty()) << r.children.join(' ').toStdString();
    // Out of the terminal's reach: the sound server leads a session of its own.
    EXPECT_EQ(sessionOf(sound), sound);
    EXPECT_NE(sessionOf(command), sound);
    // The command has its address, and the server answers there with the null sink as default.
    EXPECT_TRUE(procFile(command, "environ").split('\0').contains("PULSE_SERVER=" + server.toLocal8Bit()));
    const QString info = run(QStringLiteral("pactl"), {QStringLiteral("info")}, {"PULSE_SERVER=" + server});
    EXPECT_TRUE(info.contains(QLatin1String("Default Sink: vyx_null"))) << info.toStdString();
    ASSERT_EQ(::kill(pid_t(r.p.processId()), SIGTERM), 0);
    ASSERT_TRUE(r.p.waitForFinished(30000));
    EXPECT_EQ(r.p.exitCode(), SIGTERM) << r.p.readAllStandardError().constData();
    EXPECT_EQ(r.leftRunning().join(", ").toStdString(), "") << "still running";
    EXPECT_EQ(r.leftFiles().join(", ").toStdString(), "") << "left in the temporary folder";
}

// A sound server of its own that does not start is named, with what it said, and the command runs
// all the same, without sound.
TEST(DesktopScript, ASoundServerThatDoesNotStartIsNamedAndTheCommandRuns) {
    for (const char* tool : {"Xvfb", "pactl"})
        if (!onPath(tool)) {
            if (!vyxtest::servicesRequired()) GTEST_SKIP() << tool << " is not installed";
            FAIL() << tool << " is not installed";
        }
    QTemporaryDir bin;
    QFile fake(bin.filePath(QStringLiteral("pulseaudio")));
    ASSERT_TRUE(fake.open(QIODevice::WriteOnly));
    fake.write("#!/bin/sh\necho 'no sound card here' >&2\nexit 1\n");
    fake.close();
    fake.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    ScriptRun r;
    ASSERT_TRUE(r.start({.pathFirst = bin.path(), .sound = false})) << r.out.toStdString() << r.p.readAllStandardError().constData();
    const QString command = childRunning(r.children, kReport);
    ASSERT_FALSE(command.isEmpty());
    EXPECT_FALSE(procFile(command, "environ").contains("PULSE_SERVER="));
    ASSERT_EQ(::kill(pid_t(r.p.processId()), SIGTERM), 0);
    ASSERT_TRUE(r.p.waitForFinished(30000));
    const QString err = QString::fromLocal8Bit(r.p.readAllStandardError());
    EXPECT_EQ(r.p.exitCode(), SIGTERM) << err.toStdString();
    EXPECT_TRUE(err.contains(QLatin1String("No sound server, and PulseAudio did not start: the program has no sound\n"
                                           "  pulseaudio: no sound card here\n")))
        << err.toStdString();
    EXPECT_EQ(r.leftRunning().join(", ").toStdString(), "") << "still running";
    EXPECT_EQ(r.leftFiles().join(", ").toStdString(), "") << "left in the temporary folder";
}

// One command at a time on a lock file: a second start says that a copy runs (the command's
// process) and starts nothing, neither the command nor a desktop; nothing the first started holds
// the lock, so once its command has gone, killed as a crash would end it, the next start runs.
// Without a command the script only checks.
TEST(DesktopScript, ASecondStartOnTheSameLockFileSaysACopyRunsAndStartsNothing) {
    for (const char* tool : {"Xvfb", "openbox", "xprop", "dbus-daemon", "pulseaudio", "pactl", "flock"})
        if (!onPath(tool)) {
            if (!vyxtest::servicesRequired()) GTEST_SKIP() << tool << " is not installed";
            FAIL() << tool << " is not installed";
        }
    QTemporaryDir folder;
    const QString lock = folder.filePath(QStringLiteral("IC7000VYX.lock"));
    const QString busy = QStringLiteral("A copy of the program already runs on the folder %1 (process %2): a second "
                                        "one is not started\n");
    auto check = [&](QString* err) {
        QProcess p;
        p.start(QStringLiteral(VYX_SOURCE_DIR "/scripts/desktop.sh"), {QStringLiteral("--lock"), lock});
        if (!p.waitForFinished(30000)) return -1;
        *err = QString::fromLocal8Bit(p.readAllStandardError());
        return p.exitCode();
    };
    ScriptRun first;
    ASSERT_TRUE(first.start({.bus = false, .sound = false, .lock = lock}))
        << first.out.toStdString() << first.p.readAllStandardError().constData();
    // The X server, the window manager, the bus, the sound server and the command: none holds the
    // lock, which goes with the script alone.
    ASSERT_EQ(first.children.size(), 5) << first.children.join(' ').toStdString();
    EXPECT_EQ(holding(first.children, lock).join(' ').toStdString(), "");
    EXPECT_EQ(holding({QString::number(first.p.processId())}, lock).size(), 1);
    const QString command = childRunning(first.children, kReport);
    ASSERT_FALSE(command.isEmpty());

    ScriptRun second;
    second.launch({.lock = lock});
    ASSERT_TRUE(second.p.waitForFinished(30000));
    EXPECT_EQ(second.p.exitCode(), 1);
    EXPECT_EQ(QString::fromLocal8Bit(second.p.readAllStandardError()),
              busy.arg(QFileInfo(folder.path()).canonicalFilePath(), command));
    EXPECT_EQ(QString::fromLocal8Bit(second.p.readAllStandardOutput()), QString()) << "the command ran";
    EXPECT_EQ(second.leftFiles().join(", ").toStdString(), "") << "left in the temporary folder";
    QString err;
    EXPECT_EQ(check(&err), 1);
    EXPECT_EQ(err, busy.arg(QFileInfo(folder.path()).canonicalFilePath(), command));

    // The command killed as a crash ends it: the script goes with its desktop, and the lock with it.
    ASSERT_EQ(::kill(command.toInt(), SIGKILL), 0);
    ASSERT_TRUE(first.p.waitForFinished(30000));
    EXPECT_EQ(first.leftRunning().join(", ").toStdString(), "") << "still running";
    EXPECT_EQ(check(&err), 0) << err.toStdString();
    EXPECT_EQ(err, QString());
    ScriptRun third;
    ASSERT_TRUE(third.start({.lock = lock})) << third.out.toStdString() << third.p.readAllStandardError().constData();
    ASSERT_EQ(::kill(pid_t(third.p.processId()), SIGTERM), 0);
    ASSERT_TRUE(third.p.waitForFinished(30000));
    EXPECT_EQ(third.p.exitCode(), SIGTERM);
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
