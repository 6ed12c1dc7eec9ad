// The built program on a slow line (300 baud: a frame's answer may take seconds) whose radio
// leaves one frame unanswered, released while that frame waits for its answer: by another
// program's request, by the shutdown SIGTERM asks for, and by the last word SIGQUIT leaves. The
// release never waits for the answer of the frame on the line: 1C 00 00 is on the wire well
// within the shutdown's wait for it (1.5 s), far sooner than the frame's reply wait, and the
// radio is left in receive.
#include "TestSupport.h"
#include "ProgramServices.h"

#include "tests/mainwindow/shutdown/PtyRadio.h"

#include <QCoreApplication>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QElapsedTimer>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <csignal>

using e2e::PtyRadio;
using e2e::waitUntil;

namespace {

const QByteArray kUnkey = QByteArray::fromHex("fefe70e01c0000fd");
// The reads the radio never answers: the attenuator (the program reads the whole radio again
// once it has keyed it) and a transmit meter (polled while the radio transmits).
const QList<QByteArray> kSilentReads = {QByteArray::fromHex("fefe70e011fd"), QByteArray::fromHex("fefe70e01511fd")};

// The shutdown and the last word wait this long for the release's answer, then stop the engine.
constexpr int kReleaseWaitMs = 1500;

// The answer, or the bus's error on standard output.
int remoteRequest(int code, int value) {
    QString error;
    const int answer = vyxtest::remoteRequest(code, value, QDBusConnection::sessionBus(), 15000, &error);
    if (answer == INT_MIN) std::printf("request %d %d: %s\n", code, value, qPrintable(error));
    return answer;
}

enum class End { Request, Sigterm, Sigquit };

struct Release {
    const char* name;
    End end;
    int exitSignal;  // the death the end asks for (0: status 0), or -1 while the program runs on
};

const Release kReleases[] = {
    {"another program's release", End::Request, -1},
    {"the shutdown SIGTERM asks for", End::Sigterm, 0},
    {"the last word on SIGQUIT", End::Sigquit, SIGQUIT},
};

}  // namespace

TEST(SlowLine, ReleaseNeverWaitsForTheAnswerOfTheFrameOnTheLine) {
    if (!QDBusConnection::sessionBus().isConnected()) {
        if (qEnvironmentVariableIsSet("VYX_IN_SESSION")) FAIL() << "no session bus";
        GTEST_SKIP() << "no session bus (run through ctest or scripts/test-services.sh)";
    }
    for (const Release& r : kReleases) {
        SCOPED_TRACE(r.name);
        vyxtest::TempProgramFolder folder;
        QTemporaryDir config;
        PtyRadio radio;
        ASSERT_TRUE(radio.path.startsWith("/dev/"));
        radio.sim.setBaudRate(300);
        folder.write("IC7000VYX.ini", e2e::ptyIni(radio.path).replace("Baud=19200", "Baud=300"));

        e2e::OffscreenProgram program(config.path());
        program.start(folder.file("IC7000VYX"), {});
        ASSERT_TRUE(program.waitForStarted(10000));

        // The start-up reads the whole radio, frame by frame at 300 baud (the polling's watch
        // reads between its reads); then the program offers its services and polling runs.
        ASSERT_TRUE(vyxtest::waitProgramServices(180000)) << "the start-up never ended";
        ASSERT_TRUE(waitUntil([&] { return radio.frames(0x15, 0x02).size() >= 2; }, 180000)) << "no polling";
        // The reply wait the program measured on this line: what a frame on the line would keep
        // a release waiting.
        const QRegularExpressionMatch delay =
            QRegularExpression(QStringLiteral("\nDelay=(\\d+)")).match(QString::fromLatin1(folder.read("IC7000VYX.ini")));
        ASSERT_TRUE(delay.hasMatch()) << folder.read("IC7000VYX.ini").constData();
        const int replyWaitMs = delay.captured(1).toInt();
        ASSERT_GE(replyWaitMs, kReleaseWaitMs + 1000) << "the line is not slow enough to tell";

        ASSERT_EQ(remoteRequest(15, 1), 0);
        ASSERT_TRUE(waitUntil([&] { return radio.sim.state().transmitting; }, 20000)) << "not keyed";
        radio.sim.setFault(vyxsim::Fault::Silence, -1, [](const QByteArray& f) { return kSilentReads.contains(f); });
        // The release comes right after a silent read went out.
        const qsizetype keyedAt = radio.sim.framesForRig().size();
        ASSERT_TRUE(waitUntil(
            [&] {
                const QList<QByteArray> heard = radio.sim.framesForRig();
                return std::any_of(heard.begin() + keyedAt, heard.end(), [](const QByteArray& f) { return kSilentReads.contains(f); });
            },
            60000))
            << "none of the silent reads went out";
        const qsizetype heardBefore = radio.sim.framesForRig().size();
        QElapsedTimer released;
        released.start();
        switch (r.end) {
        case End::Request: EXPECT_EQ(remoteRequest(15, 0), 0); break;
        case End::Sigterm: ASSERT_EQ(::kill(pid_t(program.processId()), SIGTERM), 0); break;
        case End::Sigquit: ASSERT_EQ(::kill(pid_t(program.processId()), SIGQUIT), 0); break;
        }
        qint64 releaseMs = -1;
        waitUntil(
            [&] {
                if (radio.sim.framesForRig().indexOf(kUnkey, heardBefore) < 0) return false;
                releaseMs = released.elapsed();
                return true;
            },
            2 * replyWaitMs + 3000);
        std::printf("[ %s ] 1C 00 00 on the wire %lld ms after the release was asked for (reply wait %d ms)\n", r.name,
                    static_cast<long long>(releaseMs), replyWaitMs);
        EXPECT_GE(releaseMs, 0) << "the release never reached the radio";
        EXPECT_LE(releaseMs, kReleaseWaitMs) << "the release waited for the answer of the frame on the line";
        if (r.exitSignal >= 0) {
            EXPECT_TRUE(program.waitForFinished(20000)) << "the program did not end";
            if (r.exitSignal == 0) {
                EXPECT_EQ(program.exitStatus(), QProcess::NormalExit);
                EXPECT_EQ(program.exitCode(), 0);
            } else {
                EXPECT_EQ(program.exitStatus(), QProcess::CrashExit);
            }
        }
        radio.sim.waitUntilQuiet(3000);
        QList<QByteArray> transmit = radio.frames(0x1C, 0x00);
        transmit.removeIf([](const QByteArray& f) { return f.size() != kUnkey.size(); });  // the reads
        ASSERT_FALSE(transmit.isEmpty());
        EXPECT_EQ(transmit.last().toHex(' ').toStdString(), kUnkey.toHex(' ').toStdString());
        EXPECT_FALSE(radio.sim.state().transmitting);
    }
}

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
