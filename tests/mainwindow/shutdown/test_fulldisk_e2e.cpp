// The built program ended by a signal while its folder lies on a disk that has filled since the
// start: no message box is shown at such an end, so every save that fails on the way out (the
// skeds, which lose an old sked dropped at the start, and the settings) is told on standard error,
// and the files stay as they were. A file nobody changed (the split presets) is not written.
#include "TestSupport.h"

#include <QCoreApplication>
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDir>
#include <QDirIterator>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QScopeGuard>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <sys/mount.h>

#include <cerrno>
#include <csignal>
#include <cstring>

namespace {

const QByteArray kSettings = "[Setup]\r\nLanguage=English.lng\r\nDriver=VyxDummy.dll - Simulated transceiver\r\n"
                             "RTX=0\r\nIndirizzo=112\r\n[AudioRecorder]\r\nAbilitato=0\r\n[Skeds]\r\nAutoDeleteOld=1\r\n";
const QByteArray kSkeds = "200001010000 ~ Old ~ 7.000.000 ~ LSB ~ 1 ~ 0 ~ LSB ~ 1 ~ NOSPLIT ~ VFO A ~ \r\n"
                          "209901010000 ~ Later ~ 7.000.000 ~ LSB ~ 1 ~ 0 ~ LSB ~ 1 ~ NOSPLIT ~ VFO A ~ \r\n";
const QByteArray kSplits = "Ham ~ +1.500 ~ USB ~ 2\r\n";

// The built program folder copied onto a tmpfs of its own, with room for little more than the
// program: the disk a user fills while the program runs.
struct SmallDisk {
    SmallDisk() {
        qint64 bytes = 0;
        QList<QPair<QString, QString>> files;
        const QDir from(vyxtest::builtProgramFolder());
        QDirIterator it(from.path(), QDir::Files, QDirIterator::Subdirectories);
        while (it.hasNext()) {
            const QString p = it.next();
            const QString rel = from.relativeFilePath(p);
            if (rel.startsWith(QLatin1String("bench/"))) continue;
            files.append({p, rel});
            bytes += QFileInfo(p).size() + 4096;
        }
        const QByteArray options = "size=" + QByteArray::number(bytes + 1024 * 1024);
        mounted = ::mount("tmpfs", QFile::encodeName(dir.path()).constData(), "tmpfs", 0, options.constData()) == 0;
        if (!mounted) {
            error = QString::fromLocal8Bit(std::strerror(errno));
            return;
        }
        for (const auto& [source, rel] : files) {
            const QString dest = dir.filePath(rel);
            QDir().mkpath(QFileInfo(dest).path());
            if (!QFile::copy(source, dest)) error = QStringLiteral("cannot copy ") + rel;
            QFile(dest).setPermissions(QFile(source).permissions() | QFile::WriteOwner);
        }
    }
    ~SmallDisk() {
        if (mounted) ::umount2(QFile::encodeName(dir.path()).constData(), MNT_DETACH);
    }
    QString file(const QString& name) const { return dir.filePath(name); }
    void write(const QString& name, const QByteArray& bytes) const {
        QFile f(file(name));
        if (f.open(QIODevice::WriteOnly | QIODevice::Truncate)) f.write(bytes);
    }
    QByteArray read(const QString& name) const {
        QFile f(file(name));
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }
    // Writes until the disk is full.
    void fill() const {
        QFile filler(file(QStringLiteral("filler")));
        if (!filler.open(QIODevice::WriteOnly)) return;
        const QByteArray block(4096, 'x');
        while (filler.write(block) == block.size() && filler.flush()) {
        }
    }

    QTemporaryDir dir;
    bool mounted = false;
    QString error;
};

}  // namespace

TEST(ShutdownFullDisk, EveryFailedSaveAtAnEndBySignalIsToldOnStandardError) {
    SmallDisk disk;
    if (!disk.mounted) {
        if (qEnvironmentVariableIsSet("VYX_IN_SESSION")) FAIL() << "no tmpfs: " << disk.error.toStdString();
        GTEST_SKIP() << "no tmpfs: " << disk.error.toStdString();
    }
    ASSERT_TRUE(disk.error.isEmpty()) << disk.error.toStdString();
    disk.write("IC7000VYX.ini", kSettings);
    disk.write("Skeds.Dat", kSkeds);
    disk.write("Split.Dat", kSplits);

    QTemporaryDir config;
    QProcess program;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("QT_QPA_PLATFORM", "offscreen");
    env.insert("XDG_CONFIG_HOME", config.path());
    env.insert("VYX_TEST_MESSAGE_BOXES", "1");
    env.insert("VYX_TEST_REPORT_DIALOGS", "1");
    program.setProcessEnvironment(env);
    program.setWorkingDirectory(QDir::tempPath());
    program.start(disk.file("IC7000VYX"), {});
    ASSERT_TRUE(program.waitForStarted(10000));
    auto cleanup = qScopeGuard([&program] {
        if (program.state() != QProcess::NotRunning) {
            program.kill();
            program.waitForFinished(3000);
        }
    });
    QByteArray err;
    QElapsedTimer clock;
    clock.start();
    while (!err.contains("dialog shown: IC7000VYX") && clock.elapsed() < 60000 && program.state() == QProcess::Running) {
        program.waitForReadyRead(100);
        err += program.readAllStandardError();
    }
    ASSERT_TRUE(err.contains("dialog shown: IC7000VYX")) << "the main window did not come up:\n" << err.toStdString();
    // The start-up is over once the program is on the bus: an end asked for earlier leaves before
    // anything is loaded that it would save.
    QDBusConnectionInterface* bus = QDBusConnection::sessionBus().interface();
    ASSERT_NE(bus, nullptr) << "no session bus";
    while (!bus->isServiceRegistered(QStringLiteral("net.ostrel.IC7000VYX")) && clock.elapsed() < 60000 &&
           program.state() == QProcess::Running) {
        program.waitForReadyRead(50);
        err += program.readAllStandardError();
    }
    ASSERT_TRUE(bus->isServiceRegistered(QStringLiteral("net.ostrel.IC7000VYX"))) << err.toStdString();

    disk.fill();
    ASSERT_EQ(::kill(pid_t(program.processId()), SIGTERM), 0);
    ASSERT_TRUE(program.waitForFinished(20000)) << "still running after the signal";
    err += program.readAllStandardError();
    const QString text = QString::fromLocal8Bit(err);
    EXPECT_EQ(program.exitCode(), 0);

    // One line each, with the system's reason.
    const QString full = QString::fromLocal8Bit(std::strerror(ENOSPC));
    const char* told[] = {"IC7000VYX: Impossible to save the skeds : ", "IC7000VYX: The settings could not be saved: "};
    for (const char* start : told) {
        SCOPED_TRACE(start);
        QStringList lines;
        for (const QString& line : text.split('\n'))
            if (line.startsWith(QLatin1String(start))) lines << line;
        ASSERT_EQ(lines.size(), 1) << text.toStdString();
        EXPECT_TRUE(lines[0].contains(full)) << lines[0].toStdString();
    }
    EXPECT_FALSE(text.contains("Impossible to save the split")) << text.toStdString();
    EXPECT_EQ(disk.read("Skeds.Dat"), kSkeds);
    EXPECT_EQ(disk.read("Split.Dat"), kSplits);
}

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
