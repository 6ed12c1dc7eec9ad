// The bank editor's long operations ended part way, in every way a program is ended: a logout's
// or service manager's SIGTERM, a closed terminal's SIGHUP, another program's request 12 on the
// session bus, the display lost. The built program on a private desktop, the radio on a pty with
// 99 memories in bank A, the operation started with real clicks: Delete Block over the whole
// bank (also on a radio that answers late, ended while a clear waits for its answer), the
// editor's Synchronize (which copies the radio's memories into an empty bank), and Load From File
// of a ".mem" copy, whose synchronisation writes the copy into the radio.
//
// Whatever the end: after the release of the transmitter the radio hears no frame of the
// operation any more; the bank file holds what the radio holds (Delete Block), or only what the
// synchronisation read (Synchronize), or is left as it was (a copy being written to the radio); no
// message tells of memories the operation never asked for; the program is gone soon with the
// status of its end.
#include "BankOperation.h"
#include "Journey.h"
#include "ProgramServices.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QElapsedTimer>
#include <QRegularExpression>
#include <QThread>

#include <gtest/gtest.h>

#include <csignal>
#include <functional>

using vyxtest::Journey;

namespace {

const QString kMain = QStringLiteral("CIC7000VYXDlg");
// From the end's beginning to the end of the process: ten times the 3 s an end takes at most
// (bench/end prints its time).
constexpr int kEndBoundMs = 30000;
const QRegularExpression kRelease(QStringLiteral("^FEFE70E01C0000FD$"));


struct Cause {
    const char* name;
    std::function<bool(Journey&)> end;
    int status;    // the status the process ends with
    bool orderly;  // through the shutdown: the operation's own end writes the bank file
};

const Cause kCauses[] = {
    {"SIGTERM", [](Journey& j) { return j.sendSignal(SIGTERM); }, 0, true},
    {"SIGHUP", [](Journey& j) { return j.sendSignal(SIGHUP); }, 0, true},
    {"request 12", [](Journey&) { return vyxtest::remoteRequest(12, 0) == 0; }, 0, true},
    // The toolkit ends the program with status 1 when its display is gone; the window's thread may
    // not come back to the operation.
    {"the display lost", [](Journey& j) { return j.killDisplay(); }, 1, false},
};

enum class Operation { DeleteBlock, DeleteBlockSlowRadio, Synchronize, WriteCopy };

// The slow radio's time from a frame to its answer: the end comes while it waits for the answer
// to a clear, a good while on a busy machine too.
constexpr int kSlowTurnaroundMs = 800;

QString operationName(Operation op) {
    switch (op) {
    case Operation::DeleteBlock: return QStringLiteral("Delete Block");
    case Operation::DeleteBlockSlowRadio: return QStringLiteral("Delete Block on a slow radio");
    case Operation::Synchronize: return QStringLiteral("Synchronize");
    case Operation::WriteCopy: return QStringLiteral("Load From File");
    }
    return {};
}

class LongOperationEnded : public ::testing::TestWithParam<std::tuple<Operation, int>> {};

}  // namespace

TEST_P(LongOperationEnded, StopsAtItsNextStepWithTheBankWhole) {
    const Operation op = std::get<0>(GetParam());
    const Cause& cause = kCauses[std::get<1>(GetParam())];
    SCOPED_TRACE(operationName(op).toStdString() + ", ended by " + cause.name);
    const vyxtest::BankOperation bankOp = op == Operation::Synchronize ? vyxtest::BankOperation::Synchronize
                                          : op == Operation::WriteCopy  ? vyxtest::BankOperation::WriteCopy
                                                                        : vyxtest::BankOperation::DeleteBlock;

    vyxtest::RadioMemories radioMemories;
    ASSERT_TRUE(radioMemories.write());
    // Every message box is printed on the program's standard error (and answered with its first
    // button): the test sees each one, also one that an end closes at once.
    qputenv("VYX_TEST_MESSAGE_BOXES", "1");
    Journey j;
    QStringList radioArguments = radioMemories.radioArguments();
    if (op == Operation::DeleteBlockSlowRadio)
        radioArguments << QStringLiteral("--turnaround") << QString::number(kSlowTurnaroundMs);
    j.setRadioArguments(radioArguments);
    QString error;
    bool skip = false;
    if (!j.start(Journey::Options{}, &error, &skip)) {
        if (skip) GTEST_SKIP() << error.toStdString();
        FAIL() << error.toStdString();
    }
    // The polling has read the radio: the program is up.
    ASSERT_TRUE(j.waitText(kMain + QStringLiteral("/1000"), QRegularExpression(QStringLiteral("[1-9]")), 60000))
        << j.diagnostics().toStdString();

    vyxtest::prepareBankFiles(j, bankOp);
    const int startedAt = j.frameCount();
    ASSERT_TRUE(vyxtest::startBankOperation(j, bankOp, &error)) << error.toStdString();
    // Under way: what the program printed so far is read (a probe's answer takes its output
    // along); from here on it prints no message.
    const QRegularExpression& step = vyxtest::stepFrame(bankOp);
    ASSERT_TRUE(j.waitFor([&] { return vyxtest::countHeard(j.frames(), step, startedAt) >= 1; }, 120000))
        << "the operation did not get going\n" << j.diagnostics().toStdString();
    j.shown(kMain);
    const int errorsBefore = int(j.errors().size());
    // A few memories into the operation; on the slow radio, the moment it hears a clear.
    const int steps = op == Operation::DeleteBlockSlowRadio ? 3 : 4;
    ASSERT_TRUE(j.waitFor([&] { return vyxtest::countHeard(j.frames(), step, startedAt) >= steps; }, 120000))
        << "the operation stopped\n" << j.diagnostics().toStdString();
    const int endAt = j.frameCount();
    // What the bank file holds as the operation runs (a copy loaded is in it by now).
    const QByteArray fileBefore = j.folder().read(QStringLiteral("MemA.Dat"));
    if (op == Operation::WriteCopy) ASSERT_TRUE(fileBefore.contains("C01")) << "the copy is not in the bank file";
    QElapsedTimer ending;
    ending.start();
    ASSERT_TRUE(cause.end(j)) << "could not end the program that way";
    int status = -2;
    const bool ended = j.waitExit(kEndBoundMs, &status);
    EXPECT_TRUE(ended) << "the program still runs " << kEndBoundMs << " ms after the end\n" << j.diagnostics().toStdString();
    if (!ended) return;
    QThread::msleep(300);  // what was on its way to the radio arrives
    ASSERT_TRUE(j.stopRadio()) << "the radio did not switch off";

    const QStringList heard = j.frames();
    const QString tail = heard.mid(endAt).join(QLatin1Char('\n'));
    const QString errors = j.errors().mid(errorsBefore);
    EXPECT_EQ(status, cause.status) << errors.toStdString();
    EXPECT_EQ(j.exitSignal(), 0) << errors.toStdString();

    // The release first; nothing of the operation after it.
    const int release = int(heard.indexOf(kRelease, endAt));
    ASSERT_GE(release, 0) << "no release of the transmitter\n" << tail.toStdString();
    vyxtest::expectNoMemoryFrameAfter(heard, release, tail);

    // No message about the memories, least of all about those never asked for (nor any other
    // since the operation got going).
    EXPECT_FALSE(errors.contains(QLatin1String("message box:"))) << errors.toStdString();

    if (op == Operation::DeleteBlockSlowRadio && cause.orderly) {
        // The row is about a clear the radio heard and had not answered when the release came.
        const QStringList line = j.line();
        const int released = int(line.indexOf(QRegularExpression(QStringLiteral("^> FEFE70E01C0000FD$"))));
        const int lastClear = int(line.lastIndexOf(QRegularExpression(QStringLiteral("^> FEFE70E00BFD$")), released));
        ASSERT_GE(lastClear, 0);
        EXPECT_EQ(line.mid(lastClear, released - lastClear).filter(QStringLiteral("< ")).size(), 0)
            << "the clear was answered before the release came: the end came too late for this row\n"
            << line.mid(lastClear).join(QLatin1Char('\n')).toStdString();
    }
    vyxtest::expectBankAfterEnd({bankOp, heard, startedAt, release, radioMemories, j.folder().file(QStringLiteral("MemA.Dat")),
                                 fileBefore, cause.orderly, steps - 1});
    std::printf("[ %s, %s ] %lld ms from the end to the process gone; %d frames of the operation before the end\n",
                qPrintable(operationName(op)), cause.name, static_cast<long long>(ending.elapsed()),
                vyxtest::countHeard(heard.mid(0, endAt), vyxtest::kMemoryFrame, startedAt));
}

namespace {
std::string rowName(const ::testing::TestParamInfo<LongOperationEnded::ParamType>& info) {
    static const char* const kOps[] = {"DeleteBlock", "DeleteBlockSlowRadio", "Synchronize", "WriteCopy"};
    static const char* const kEnds[] = {"SIGTERM", "SIGHUP", "Request12", "DisplayLost"};
    return std::string(kOps[int(std::get<0>(info.param))]) + "_" + kEnds[std::get<1>(info.param)];
}
}  // namespace

INSTANTIATE_TEST_SUITE_P(EveryCause, LongOperationEnded,
                         ::testing::Combine(::testing::Values(Operation::DeleteBlock, Operation::DeleteBlockSlowRadio,
                                                              Operation::Synchronize, Operation::WriteCopy),
                                            ::testing::Range(0, int(std::size(kCauses)))),
                         rowName);

int main(int argc, char** argv) { return vyxtest::runJourneys(argc, argv); }
