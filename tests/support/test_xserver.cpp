// The private X server of the tests and its window manager: a window manager that ends while it
// starts is started once more, and a failure says how each start ended and what the window
// manager wrote to its standard error.
#include "XServer.h"

#include <QCoreApplication>
#include <QFile>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <cstdio>

using vyxtest::PrivateXServer;

namespace {

// A stand-in window manager: a shell script that ends with `status` after writing `message` to
// its standard error, the first `failures` times it is started (counted in `dir`), and runs
// openbox after that.
QString fakeWindowManager(const QTemporaryDir& dir, int failures, int status, const QString& message) {
    const QString path = dir.filePath(QStringLiteral("wm.sh"));
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly)) return {};
    f.write(QStringLiteral("#!/bin/sh\n"
                           "count=$(cat '%1/starts' 2>/dev/null || echo 0)\n"
                           "count=$((count + 1))\n"
                           "echo $count > '%1/starts'\n"
                           "if [ $count -le %2 ]; then echo \"%3 $count\" >&2; exit %4; fi\n"
                           "exec openbox --sm-disable\n")
                .arg(dir.path())
                .arg(failures)
                .arg(message)
                .arg(status)
                .toLocal8Bit());
    f.close();
    f.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    return path;
}

}  // namespace

TEST(PrivateXServer, AWindowManagerThatEndsAtItsStartIsStartedOnceMore) {
    struct Case {
        const char* what;
        int failures;  // how many starts end at once
        bool started;
        int starts;
    } cases[] = {
        {"ends at its first start", 1, true, 2},
        {"ends at every start", 99, false, 2},
        {"runs at once", 0, true, 1},
    };
    for (const Case& c : cases) {
        PrivateXServer x;
        QString error;
        ASSERT_TRUE(x.start(320, 240, &error)) << error.toStdString();
        QTemporaryDir dir;
        const QString wm = fakeWindowManager(dir, c.failures, 3, QStringLiteral("cannot manage the screen, try"));
        ASSERT_FALSE(wm.isEmpty());
        x.setWindowManagerCommand({wm});
        error.clear();
        EXPECT_EQ(x.startWindowManager(&error), c.started) << c.what << ": " << error.toStdString();
        EXPECT_EQ(x.windowManagerStarts(), c.starts) << c.what;
        EXPECT_EQ(x.windowManagerRunning(), c.started) << c.what;
        if (!c.started) {
            // Each start is told: how it ended and what it wrote.
            EXPECT_TRUE(error.contains(QLatin1String("start 1: exited with status 3"))) << error.toStdString();
            EXPECT_TRUE(error.contains(QLatin1String("start 2: exited with status 3"))) << error.toStdString();
            EXPECT_TRUE(error.contains(QLatin1String("cannot manage the screen, try 1"))) << error.toStdString();
            EXPECT_TRUE(error.contains(QLatin1String("cannot manage the screen, try 2"))) << error.toStdString();
        }
    }
}

TEST(PrivateXServer, AWindowManagerThatRunsWithoutManagingIsNotStartedTwice) {
    PrivateXServer x;
    QString error;
    ASSERT_TRUE(x.start(320, 240, &error)) << error.toStdString();
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("idle.sh"));
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("#!/bin/sh\necho 'waiting for nothing' >&2\nexec sleep 60\n");
    f.close();
    f.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    x.setWindowManagerCommand({path});
    EXPECT_FALSE(x.startWindowManager(&error));
    EXPECT_EQ(x.windowManagerStarts(), 1);
    EXPECT_FALSE(x.windowManagerRunning());
    EXPECT_TRUE(error.contains(QLatin1String("without managing the screen"))) << error.toStdString();
    EXPECT_TRUE(error.contains(QLatin1String("waiting for nothing"))) << error.toStdString();
}

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    for (const char* tool : {"Xvfb", "openbox", "xprop"}) {
        if (QStandardPaths::findExecutable(QString::fromLatin1(tool)).isEmpty()) {
            if (vyxtest::servicesRequired()) {
                std::fprintf(stderr, "%s is not installed\n", tool);
                return 1;
            }
            std::printf("Skipped: %s is not installed\n", tool);
            return 0;
        }
    }
    return RUN_ALL_TESTS();
}
