// Startup.dat: which lines start what, and a real start with an argument vector in the
// program's own folder, never through a shell.
#include "mainwindow/StartupPrograms.h"
#include "shared/DataLimits.h"
#include "tests/support/TestSupport.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QSet>
#include <QThread>

#include <gtest/gtest.h>

using namespace vyx;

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
        ASSERT_EQ(entry.has_value(), c.valid);
        if (!c.valid) continue;
        const StartupLaunch launch = launchFor(*entry);
        EXPECT_EQ(launch.program, QString::fromLatin1(c.program));
        EXPECT_EQ(launch.arguments, c.arguments);
        EXPECT_EQ(launch.workingDirectory.isEmpty() ? QString() : launch.workingDirectory,
                  QString::fromLatin1(c.folder).isEmpty() ? QString()
                                                          : QFileInfo(QString::fromLatin1(c.program)).absolutePath());
    }
}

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
    EXPECT_EQ(runStartupPrograms(folder.path() + QStringLiteral("/missing"), [](auto&&...) { return true; }), 0);
}

TEST(StartupPrograms, AsManyAsTheEditorHoldsEachStartedOnce) {
    const auto line = [](int i) { return QByteArray("\"P") + QByteArray::number(i) + "\"=\"/bin/p" + QByteArray::number(i) + "\"=\"\"\r\n"; };
    QByteArray manyDistinct, sameOver, longLine;
    for (int i = 0; i < limits::kStartupPrograms + 50; ++i) manyDistinct += line(i);
    for (int i = 0; i < 100000; ++i) sameOver += "\"Logger\"=\"/bin/true\"=\"-v\"\r\n";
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
        {"one entry repeated over megabytes", sameOver, 1, "/bin/true", true},
        {"a line longer than a line can be", longLine, 1, "/bin/p0", true},
        {"the same start twice", line(3) + line(4) + line(3), 2, "/bin/p4", false},
    };
    for (const auto& c : cases) {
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
        EXPECT_EQ(QSet<QString>(tried.begin(), tried.end()).size(), tried.size()) << c.what;
    }
}

TEST(StartupPrograms, RealStartKeepsArgumentsAndFolderAndNoShell) {
    vyxtest::TempProgramFolder folder(false);
    const QString tools = folder.file(QStringLiteral("tools"));
    QDir().mkpath(tools);
    const QString script = tools + QStringLiteral("/record.sh");
    {
        QFile f(script);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("#!/bin/sh\n{ pwd; for a in \"$@\"; do echo \"[$a]\"; done; } > out.tmp && mv out.tmp out.txt\n");
    }
    QFile::setPermissions(script, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    const QString cwdBefore = QDir::currentPath();
    folder.write(QStringLiteral("Startup.dat"),
                 ("\"Rec\"=\"" + script + "\"=\"-port 7 \"two words\" ;touch hacked $(id)\"\r\n").toLocal8Bit());
    EXPECT_EQ(runStartupPrograms(folder.path()), 1);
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
