// The built program on a private desktop with a window manager, the simulated transceiver on a
// pty at 19200 baud answering 200 ms late. The user is on VFO A (another program's request 9).
// A split preset's Active, clicked on the Split page (the preset as Split.Dat holds it), or a sked
// with Split at its minute, puts the radio on VFO B for the other VFO's frequency and mode, then
// back on VFO A: the moment the radio hears that 07 01 the program is ended, by a logout's
// SIGTERM, another program's request 12 or the display lost. Whatever the end: the release
// reaches the radio first and at once, then 07 00 puts it back on VFO A and nothing else follows;
// VFO A heard no frequency and no mode meanwhile, so it keeps its own; the process is gone soon,
// with the status its end asks. Once more with the visit held as an automatic run asks for it
// (VYX_TEST_VISIT_MS), as the end matrix does.
#include "Journey.h"
#include "ProgramServices.h"
#include "ReleaseCheck.h"

#include <QDateTime>
#include <QElapsedTimer>
#include <QRegularExpression>
#include <QThread>

#include <gtest/gtest.h>

#include <climits>
#include <csignal>
#include <cstdio>
#include <string>

using vyxtest::Journey;
using vyxtest::toRadio;

namespace {

const QString kMain = QStringLiteral("CIC7000VYXDlg");
const QRegularExpression kVisit = toRadio(QStringLiteral("0701"));
const QRegularExpression kBack = toRadio(QStringLiteral("0700"));

// From the end's beginning to the end of the process: the shutdown's own waits (the release's
// answer and the put-back's on a radio that answers late, the engine's stop, two pauses of half
// a second) on a loaded machine, ten times over.
constexpr int kGoneBoundMs = 30000;
// An end that came after the visit was over proves nothing: the row is run again, this often.
constexpr int kAttempts = 3;
// The sked fires at the first of these minutes that comes once the program runs.
constexpr int kSkedMinutes = 4;

enum class Operation { Preset, Sked };
enum class Cause { Term, Request12, DisplayLost };

struct Row {
    Operation op;
    Cause cause;
    int status;        // the process's exit status
    int visitMs = 0;   // VYX_TEST_VISIT_MS: the visit lasts that long (0: as it comes)
};

// The frame's body, between the addresses and FD ("0701"); empty for the radio's own frames.
QString body(const QString& frame) {
    if (!frame.startsWith(QLatin1String("FEFE70E0")) || !frame.endsWith(QLatin1String("FD"))) return {};
    return frame.mid(8, frame.size() - 10);
}

int request(int code, int value) { return vyxtest::remoteRequest(code, value, QDBusConnection::sessionBus(), 15000); }

// Skeds with Split at each of the minutes from the next one at least 50 s away: the program,
// started on a radio that answers late, reads it whole first.
QByteArray skedLines() {
    QDateTime at = QDateTime::currentDateTimeUtc().addSecs(50 + 60);
    at.setTime(QTime(at.time().hour(), at.time().minute()));
    QByteArray lines;
    for (int i = 0; i < kSkedMinutes; ++i)
        lines += at.addSecs(60 * i).toString(QStringLiteral("yyyyMMddHHmm")).toLatin1() +
                 " ~ E2E ~ 14250000 ~ USB ~ 2 ~ 14260000 ~ CW ~ 1 ~ SPLIT ~ VFO A ~ 0 ~ 0 ~ 0 ~ \r\n";
    return lines;
}

enum class Outcome { Done, Missed };

Outcome runRow(const Row& row) {
    Journey j;
    Journey::Options options;
    options.turnaroundMs = 200;
    if (row.visitMs > 0) options.environment << QStringLiteral("VYX_TEST_VISIT_MS=%1").arg(row.visitMs);
    if (row.op == Operation::Preset) {
        options.files << qMakePair(QStringLiteral("Split.Dat"), QByteArray("DX ~ +10.000 ~ CW ~ 1\n"));
        options.moreSettings = "[Split]\nCorrente=0\n";
    } else {
        options.files << qMakePair(QStringLiteral("Skeds.Dat"), skedLines());
    }
    QString error;
    bool skip = false;
    if (!j.start(options, &error, &skip)) {
        if (skip) {
            ADD_FAILURE() << "skipped: " << error.toStdString();
            return Outcome::Done;
        }
        ADD_FAILURE() << "the program did not start: " << error.toStdString();
        return Outcome::Done;
    }
    // The user's VFO: A. A sked's countdown refuses other programs; the request is made again once
    // it is over.
    int from = j.frameCount();
    int vfoA = request(9, 0);
    for (int tries = 0; vfoA != 0 && tries < kSkedMinutes && j.shown(QStringLiteral("CAttivaSkeds")); ++tries) {
        j.waitNoWindow(QStringLiteral("CAttivaSkeds"), 120000);
        from = j.frameCount();
        vfoA = request(9, 0);
    }
    if (vfoA != 0) {
        ADD_FAILURE() << "VFO A refused: " << vfoA << "\n" << j.diagnostics().toStdString();
        return Outcome::Done;
    }
    if (!j.waitFrame(kBack, from, 30000)) {
        ADD_FAILURE() << "VFO A not selected\n" << j.diagnostics().toStdString();
        return Outcome::Done;
    }
    const qint64 releaseBoundMs = vyxtest::releaseBoundMs(vyxtest::takeUpMs(j));
    from = j.frameCount();

    if (row.op == Operation::Preset) {
        j.clickOn(kMain + QStringLiteral("/QTabBar/@Split"));
        if (!j.waitText(kMain + QStringLiteral("/CSplit/1068"), QRegularExpression(QStringLiteral("^DX$")))) {
            ADD_FAILURE() << "the preset is not loaded\n" << j.diagnostics().toStdString();
            return Outcome::Done;
        }
        from = j.frameCount();
        j.clickOn(kMain + QStringLiteral("/CSplit/1038"));  // Active
    }
    // The visit's 07 01 on the line: looked for often, the end follows at once.
    int visitAt = -1;
    QElapsedTimer looking;
    looking.start();
    const int lookMs = row.op == Operation::Preset ? 30000 : (kSkedMinutes + 1) * 60000;
    while (visitAt < 0 && looking.elapsed() < lookMs && j.running()) {
        visitAt = int(j.frames().indexOf(kVisit, from));
        if (visitAt < 0) QThread::msleep(5);
    }
    if (visitAt < 0) {
        ADD_FAILURE() << "no visit of VFO B\n" << j.diagnostics().toStdString();
        return Outcome::Done;
    }
    if (row.visitMs > 0) {
        // An automatic run holds the visit: the radio stays on VFO B meanwhile.
        QThread::msleep(1000);
        EXPECT_LT(j.frames().indexOf(kBack, visitAt), 0) << "the visit was not held\n" << j.diagnostics().toStdString();
    }
    QElapsedTimer ending;
    ending.start();
    switch (row.cause) {
    case Cause::Term: EXPECT_TRUE(j.sendSignal(SIGTERM)); break;
    case Cause::Request12: EXPECT_EQ(request(12, 0), 0) << "request 12 was not served"; break;
    case Cause::DisplayLost: EXPECT_TRUE(j.killDisplay()); break;
    }
    const qint64 releaseMs = vyxtest::waitRelease(j, visitAt, ending, int(3 * releaseBoundMs));
    int status = INT_MIN;
    const bool gone = j.waitExit(int(std::max<qint64>(1, kGoneBoundMs - ending.elapsed())), &status);
    const qint64 goneMs = ending.elapsed();
    // What was still on its way to the radio arrives.
    QThread::msleep(500);
    const QStringList heard = j.frames();
    const QString tail = heard.mid(visitAt).join(QLatin1Char('\n'));
    const int release = int(heard.indexOf(vyxtest::kUnkey, visitAt));
    const int firstBack = int(heard.indexOf(kBack, visitAt));
    // The operation had brought the radio back before the release came: the end came too late.
    if (firstBack >= 0 && (release < 0 || firstBack < release) && gone) {
        std::printf("the end came after the visit (%lld ms):\n%s\n", static_cast<long long>(goneMs),
                    tail.left(400).toStdString().c_str());
        return Outcome::Missed;
    }

    EXPECT_TRUE(gone) << "the program still runs " << kGoneBoundMs << " ms after the end was asked\n"
                      << j.diagnostics().toStdString();
    if (gone) EXPECT_EQ(status, row.status) << "died of signal " << j.exitSignal() << "\n" << j.errors().toStdString();
    for (const char* report : {"ERROR: AddressSanitizer", "runtime error:", "ERROR: LeakSanitizer"})
        EXPECT_FALSE(j.errors().contains(QLatin1String(report))) << j.errors().toStdString();
    // The release first and at once; after it only the radio put back on VFO A (and releases).
    if (release < 0) {
        ADD_FAILURE() << "no release after the end was asked:\n" << tail.toStdString();
        return Outcome::Done;
    }
    EXPECT_GE(releaseMs, 0);
    EXPECT_LE(releaseMs, releaseBoundMs) << "the release came late\n" << tail.toStdString();
    const QRegularExpression putBack(QStringLiteral("^(1C0000|0700)$"));
    for (int i = release + 1; i < heard.size(); ++i)
        EXPECT_TRUE(putBack.match(body(heard[i])).hasMatch())
            << "after the release the radio heard " << heard[i].toStdString() << "\n" << tail.toStdString();
    EXPECT_GT(int(heard.indexOf(kBack, release)), release) << "the radio was not put back on VFO A\n"
                                                           << tail.toStdString();
    // Where the radio is left: VFO A, which heard no frequency or mode since the user chose it.
    int vfo = 0;
    for (int i = from; i < heard.size(); ++i) {
        const QString b = body(heard[i]);
        if (b == QLatin1String("0700")) vfo = 0;
        if (b == QLatin1String("0701")) vfo = 1;
        if (vfo == 0 && (b.startsWith(QLatin1String("05")) || (b.startsWith(QLatin1String("06")) && b.size() > 2)))
            ADD_FAILURE() << "VFO A heard " << heard[i].toStdString() << "\n" << tail.toStdString();
    }
    EXPECT_EQ(vfo, 0) << "the radio is left on VFO B\n" << tail.toStdString();
    std::printf("release after %lld ms, gone after %lld ms with status %d:\n%s\n", static_cast<long long>(releaseMs),
                static_cast<long long>(goneMs), status, tail.left(300).toStdString().c_str());
    return Outcome::Done;
}

void run(const Row& row) {
    if (!QDBusConnection::sessionBus().isConnected()) {
        if (qEnvironmentVariableIsSet("VYX_IN_SESSION")) FAIL() << "no session bus";
        GTEST_SKIP() << "no session bus (run through ctest or scripts/test-services.sh)";
    }
    Outcome outcome = Outcome::Missed;
    for (int attempt = 0; outcome == Outcome::Missed && attempt < kAttempts; ++attempt) outcome = runRow(row);
    EXPECT_EQ(outcome, Outcome::Done) << "the end never came while the radio was on VFO B (" << kAttempts
                                      << " attempts): the release waited for the visit's end";
}

}  // namespace

TEST(VisitPutBack, PresetSIGTERM) { run({Operation::Preset, Cause::Term, 0}); }
TEST(VisitPutBack, PresetRequest12) { run({Operation::Preset, Cause::Request12, 0}); }
TEST(VisitPutBack, PresetDisplayLost) { run({Operation::Preset, Cause::DisplayLost, 1}); }
// As the end matrix holds the visit for its cells.
TEST(VisitPutBack, PresetHeldSIGTERM) { run({Operation::Preset, Cause::Term, 0, 20000}); }
TEST(VisitPutBack, SkedSIGTERM) { run({Operation::Sked, Cause::Term, 0}); }
TEST(VisitPutBack, SkedRequest12) { run({Operation::Sked, Cause::Request12, 0}); }
TEST(VisitPutBack, SkedDisplayLost) { run({Operation::Sked, Cause::DisplayLost, 1}); }

int main(int argc, char** argv) { return vyxtest::runJourneys(argc, argv); }
