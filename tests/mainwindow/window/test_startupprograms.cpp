// Startup.dat: which lines start what, and a real start with an argument vector in the
// program's own folder, never through a shell.
#include "mainwindow/StartupPrograms.h"
#include "platform/ProgramThread.h"
#include "shared/DataLimits.h"
#include "tests/support/TestSupport.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QThread>

#include <gtest/gtest.h>

#include <csignal>

#include <pthread.h>
#include <unistd.h>

using namespace vyx;

// Each row is one Startup.dat line, whether parseStartupLine takes it, and what launchFor makes of
// it. Backslashes in the path come out as slashes. A quoted group is one argument. Shell signs
// such as ; | ~ arrive as plain words. A bare name gets no folder. A line is refused when it lacks
// its opening quote, lacks the third field, or has an empty name. A third field with only its
// opening quote is still taken and gives no arguments.
TEST(StartupPrograms, LinesAndWhatTheyStart) {
    struct Case {
        const char* line;
        bool valid;
        const char* program;
        QStringList arguments;
        const char* folder;
    };
    const Case cases[] = {
        {"\"Logger\"=\"C:\\Log\\log.exe\"=\"\"", true, "C:/Log/log.exe", {}, "C:/Log"},
        {"\"Logger\"=\"/opt/log/log\"=\"-port 7\"", true, "/opt/log/log", {"-port", "7"}, "/opt/log"},
        {"\"Q\"=\"/opt/a b/run\"=\"\"one two\" x\"", true, "/opt/a b/run", {"one two", "x"}, "/opt/a b"},
        {"\"Bare\"=\"xclock\"=\"-digital\"", true, "xclock", {"-digital"}, ""},
        {"\"Shell\"=\"/bin/echo\"=\"a; rm -rf ~ | cat\"", true, "/bin/echo", {"a;", "rm", "-rf", "~", "|", "cat"}, "/bin"},
        {"Logger\"=\"/bin/true\"=\"\"", false, "", {}, ""},
        {"\"Logger\"=\"/bin/true\"=\"", true, "/bin/true", {}, "/bin"},
        {"\"Logger\"=\"/bin/true\"", false, "", {}, ""},
        {"\"\"=\"/bin/true\"=\"\"", false, "", {}, ""},
        {"\"", false, "", {}, ""},
        {"", false, "", {}, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line);
        const auto entry = parseStartupLine(QString::fromLatin1(c.line));
        // An ASSERT inside the loop ends the whole test at the first row whose verdict differs, so
        // the rows after it go unchecked.
        ASSERT_EQ(entry.has_value(), c.valid);
        if (!c.valid) continue;
        const StartupLaunch launch = launchFor(*entry);
        EXPECT_EQ(launch.program, QString::fromLatin1(c.program));
        EXPECT_EQ(launch.arguments, c.arguments);
        // The folder column is only read as empty or not. When it is set, the folder expected is
        // what QFileInfo gives as the program's absolute path, not the text of the column, so a
        // path like C:/Log is judged the same way the code under test would resolve it.
        EXPECT_EQ(launch.workingDirectory.isEmpty() ? QString() : launch.workingDirectory,
                  QString::fromLatin1(c.folder).isEmpty() ? QString()
                                                          : QFileInfo(QString::fromLatin1(c.program)).absolutePath());
    }
}

// The file is named in capitals and is still read. It mixes CRLF endings with a last LF line. The
// first three lines are refused and never reach the starter. /bin/d fails to start, yet /bin/e is
// tried after it, and the count is only of starts that succeeded: three tried, one failed, two.
TEST(StartupPrograms, BadLinesStartNothingAndTheRestGoOn) {
    vyxtest::TempProgramFolder folder(false);
    folder.write(QStringLiteral("STARTUP.DAT"),
                 "no quotes at all\r\n"
                 "\"\"=\"/bin/a\"=\"\"\r\n"
                 "\"two\"=\"/bin/b\"\r\n"
                 "\"ok\"=\"/bin/c\"=\"-x\"\r\n"
                 "\"fails\"=\"/bin/d\"=\"\"\r\n"
                 "\"ok2\"=\"/bin/e\"=\"\"\n");
    QStringList tried;
    const int started = runStartupPrograms(folder.path(), [&](const QString& p, const QStringList&, const QString&) {
        tried << p;
        return p != QStringLiteral("/bin/d");
    });
    EXPECT_EQ(tried, (QStringList{"/bin/c", "/bin/d", "/bin/e"}));
    EXPECT_EQ(started, 2);
    // A folder that is not there yields zero starts.
    EXPECT_EQ(runStartupPrograms(folder.path() + QStringLiteral("/missing"), [](auto&&...) { return true; }), 0);
}

// readStartupPlan keeps at most limits::kStartupPrograms entries and sets cutShort when it drops
// any. Then runStartupPrograms must try exactly the planned programs, in the planned order.
TEST(StartupPrograms, AsManyAsTheEditorHoldsEachEntryStarted) {
    const auto line = [](int i) { return QByteArray("\"P") + QByteArray::number(i) + "\"=\"/bin/p" + QByteArray::number(i) + "\"=\"\"\r\n"; };
    QByteArray manyDistinct, sameOver, longLine;
    // Fifty lines past the limit, with p0 first, so the last kept is p(kStartupPrograms - 1),
    // which the table gives as /bin/p99.
    for (int i = 0; i < limits::kStartupPrograms + 50; ++i) manyDistinct += line(i);
    // A hundred thousand copies of one line, to show the cap counts entries and not distinct
    // lines, across megabytes of input.
    for (int i = 0; i < 100000; ++i) sameOver += "\"Logger\"=\"/bin/true\"=\"-v\"\r\n";
    // The 5000-character argument puts the middle line over the line limit. Dropping it also sets
    // cutShort, even though only two entries result.
    longLine = line(0) + "\"Long\"=\"/bin/long\"=\"" + QByteArray(5000, 'a') + "\"\r\n" + line(1);
    const struct {
        const char* what;
        QByteArray file;
        int launches;
        const char* last;  // the last program started
        bool cutShort;
    } cases[] = {
        {"within the limits", line(0) + line(1), 2, "/bin/p1", false},
        {"more entries than the editor holds", manyDistinct, limits::kStartupPrograms,
         "/bin/p99", true},
        {"one entry repeated over megabytes", sameOver, limits::kStartupPrograms, "/bin/true", true},
        // The long line is left out; the entry after it starts.
        {"a line longer than a line can be", longLine, 2, "/bin/p1", true},
        {"the same line twice", line(3) + line(4) + line(3), 3, "/bin/p3", false},
    };
    for (const auto& c : cases) {
        // Each case gets a fresh folder, so no case reads another case's Startup.dat.
        vyxtest::TempProgramFolder folder(false);
        folder.write(QStringLiteral("Startup.dat"), c.file);
        const StartupPlan plan = readStartupPlan(folder.path());
        ASSERT_EQ(plan.launches.size(), c.launches) << c.what;
        EXPECT_EQ(plan.launches.last().program, QString::fromLatin1(c.last)) << c.what;
        EXPECT_EQ(plan.cutShort, c.cutShort) << c.what;
        QStringList tried;
        EXPECT_EQ(runStartupPrograms(folder.path(), [&](const QString& p, const QStringList&, const QString&) {
                      tried << p;
                      return true;
                  }),
                  c.launches)
            << c.what;
        QStringList planned;
        for (const StartupLaunch& l : plan.launches) planned << l.program;
        EXPECT_EQ(tried, planned) << c.what;
    }
}

// The script prints its working directory, then each argument in brackets. The expected lines
// prove several things: the start ran in the script's own folder; -port and 7 arrived apart; "two
// words" stayed whole; ;touch and $(id) arrived as literal text. The missing hacked file shows no
// shell ran the text.
TEST(StartupPrograms, RealStartKeepsArgumentsAndFolderAndNoShell) {
    vyxtest::TempProgramFolder folder(false);
    const QString tools = folder.file(QStringLiteral("tools"));
    QDir().mkpath(tools);
    const QString script = tools + QStringLiteral("/record.sh");
    {
        QFile f(script);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        // Relative names resolve in the working directory, so out.txt lands in tools only if the
        // start set that folder. Writing out.tmp and then renaming it means the poll below never
        // reads a half-written file.
        f.write("#!/bin/sh\n{ pwd; for a in \"$@\"; do echo \"[$a]\"; done; } > out.tmp && mv out.tmp out.txt\n");
    }
    // The owner execute bit lets the script run directly by its path, through its own #! line.
    QFile::setPermissions(script, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    const QString cwdBefore = QDir::currentPath();
    folder.write(QStringLiteral("Startup.dat"),
                 ("\"Rec\"=\"" + script + "\"=\"-port 7 \"two words\" ;touch hacked $(id)\"\r\n").toLocal8Bit());
    EXPECT_EQ(runStartupPrograms(folder.path()), 1);
    // Starting a program in its folder must not change the current directory of the process that
    // starts it.
    EXPECT_EQ(QDir::currentPath(), cwdBefore);
    const QString out = tools + QStringLiteral("/out.txt");
    QElapsedTimer t;
    t.start();
    while (!QFile::exists(out) && t.elapsed() < 5000) QThread::msleep(10);
    QFile f(out);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const QStringList lines = QString::fromLocal8Bit(f.readAll()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    EXPECT_EQ(lines, (QStringList{QFileInfo(tools).canonicalFilePath(), "[-port]", "[7]", "[two words]", "[;touch]",
                                  "[hacked]", "[$(id)]"}));
    EXPECT_FALSE(QFile::exists(tools + QStringLiteral("/hacked")));
}

// Two identical lines are two entries: the program runs twice.
TEST(StartupPrograms, IdenticalLinesEachStartTheProgram) {
    vyxtest::TempProgramFolder folder(false);
    const QString script = folder.file(QStringLiteral("count.sh"));
    {
        QFile f(script);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        // Appending with >> lets each of the two runs leave its own line in runs.txt.
        f.write("#!/bin/sh\necho \"run $1\" >> runs.txt\n");
    }
    QFile::setPermissions(script, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    const QByteArray line = ("\"Count\"=\"" + script + "\"=\"x\"\r\n").toLocal8Bit();
    folder.write(QStringLiteral("Startup.dat"), line + line);
    EXPECT_EQ(runStartupPrograms(folder.path()), 2);
    const QString runs = folder.file(QStringLiteral("runs.txt"));
    QByteArray text;
    QElapsedTimer t;
    t.start();
    // The test waits for two lines or ten seconds. Both runs write the same line, so the order in
    // which they end does not matter.
    while (text.count('\n') < 2 && t.elapsed() < 10000) {
        QThread::msleep(10);
        QFile f(runs);
        if (f.open(QIODevice::ReadOnly)) text = f.readAll();
    }
    EXPECT_EQ(text, QByteArray("run x\nrun x\n"));
}

namespace {

// Children of this process that have ended and were not reaped.
int zombieChildren() {
    int zombies = 0;
    const QString self = QString::number(::getpid());
    // Entries with no readable stat file, such as the ones that are not process numbers, are
    // passed over.
    for (const QString& pid : QDir(QStringLiteral("/proc")).entryList(QDir::Dirs)) {
        QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
        if (!stat.open(QIODevice::ReadOnly)) continue;
        // pid (name) state ppid ...: the name may hold blanks, the fields after it do not.
        const QByteArray text = stat.readAll();
        // After the last ')' and its blank, field 0 is the state and field 1 is the parent's pid.
        // Z marks a process that has ended but was not reaped.
        const QList<QByteArray> rest = text.mid(text.lastIndexOf(')') + 2).split(' ');
        if (rest.size() > 1 && rest[0] == "Z" && rest[1] == self.toLatin1()) ++zombies;
    }
    return zombies;
}

}  // namespace

// The start does not wait for the program on the caller's thread, so what the caller's thread
// has set for itself must not reach the program: it starts with no signal blocked or ignored,
// and once it ends it is reaped, not left as a zombie.
TEST(StartupPrograms, AStartedProgramHasFreshSignalsAndIsReaped) {
    vyxtest::TempProgramFolder folder(false);
    // Starting from zero means any zombie seen later can only be the child started here.
    ASSERT_EQ(zombieChildren(), 0);

    // cp copies its own status (its masks) into the folder it runs in.
    // As every thread of the program has them: the signals that end it blocked, SIGPIPE ignored.
    sigset_t before;
    // The block and the SIGPIPE ignore are set only around the start and undone at once. The
    // child's masks are fixed when it starts, so the later check shows what it inherited.
    const sigset_t blocked = vyx::endSignalSet();
    ASSERT_EQ(pthread_sigmask(SIG_BLOCK, &blocked, &before), 0);
    const auto pipeBefore = std::signal(SIGPIPE, SIG_IGN);
    // /proc/self/status read by cp is cp's own status. status.txt is relative, so it lands in the
    // folder given as the working directory.
    const bool started = startDetachedProcess(QStringLiteral("cp"), {QStringLiteral("/proc/self/status"), QStringLiteral("status.txt")},
                                              folder.path());
    std::signal(SIGPIPE, pipeBefore);
    pthread_sigmask(SIG_SETMASK, &before, nullptr);
    ASSERT_TRUE(started);

    // Once cp has ended (and so written the whole file), it is reaped.
    QElapsedTimer t;
    t.start();
    while ((!QFile::exists(folder.file(QStringLiteral("status.txt"))) || zombieChildren() > 0) && t.elapsed() < 10000)
        QThread::msleep(10);
    EXPECT_EQ(zombieChildren(), 0);
    QFile f(folder.file(QStringLiteral("status.txt")));
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    // All bits start set, so a status file with no SigBlk or SigIgn line fails the checks below.
    quint64 sigBlk = ~quint64(0), sigIgn = ~quint64(0);
    for (const QByteArray& line : f.readAll().split('\n')) {
        // mid(7) skips the seven characters of the label, and the rest is a hex mask.
        if (line.startsWith("SigBlk:")) sigBlk = line.mid(7).trimmed().toULongLong(nullptr, 16);
        if (line.startsWith("SigIgn:")) sigIgn = line.mid(7).trimmed().toULongLong(nullptr, 16);
    }
    EXPECT_EQ(sigBlk, 0u) << "blocked";
    for (int sig : {SIGHUP, SIGINT, SIGPIPE, SIGTERM}) {
        // Signal n is bit n - 1 of the mask. For example, SIGPIPE, 13, is bit 12, which is 0x1000.
        const quint64 bit = quint64(1) << (sig - 1);
        EXPECT_EQ(sigIgn & bit, 0u) << "ignored: " << sig;
    }

    // A program that is not there is not started.
    EXPECT_FALSE(startDetachedProcess(folder.file(QStringLiteral("missing")), {}, folder.path()));
    EXPECT_FALSE(startDetachedProcess(QStringLiteral("no-such-program-of-vyx"), {}, QString()));
}
