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
#include "Journey.h"

#include "memories/BankFile.h"
#include "memories/MemoryContent.h"
#include "memories/MemoryEntry.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QElapsedTimer>
#include <QFile>
#include <QRegularExpression>
#include <QSet>
#include <QTemporaryDir>
#include <QThread>

#include <gtest/gtest.h>

#include <csignal>
#include <functional>
#include <map>

using vyxtest::Journey;

namespace {

const QString kMain = QStringLiteral("CIC7000VYXDlg");
// From the end's beginning to the end of the process: ten times the 3 s an end takes at most
// (bench/end prints its time).
constexpr int kEndBoundMs = 30000;
// A window opens within a second or two; many times that on two busy cores under the sanitizers
// (the file dialog's first opening most of all).
constexpr int kWindowMs = 60000;

QRegularExpression toRadio(const QString& body) {
    return QRegularExpression(QStringLiteral("^FEFE70E0") + body + QStringLiteral("FD$"));
}
const QRegularExpression kRelease = toRadio(QStringLiteral("1C0000"));
// The frames of the operations: memory mode and selections (08), clears (0B), reads and writes
// of memory contents (1A 00).
const QRegularExpression kMemoryFrame(QStringLiteral("^FEFE70E0(08|0B|1A00)"));
const QRegularExpression kClear = toRadio(QStringLiteral("0B"));
// Memory nn selected (08 00 nn); bank A's memory nn read (1A 00 01 00 nn) or written (the same
// and the rest of its 47 bytes).
const QRegularExpression kSelect = toRadio(QStringLiteral("0800([0-9]{2})"));
const QRegularExpression kRead = toRadio(QStringLiteral("1A000100([0-9]{2})"));
const QRegularExpression kWrite = toRadio(QStringLiteral("1A000100([0-9]{2})[0-9A-F]{88}"));

// Request 12 of the remote control, as another program on the session bus sends it: its answer.
int requestEnd() {
    QDBusMessage m = QDBusMessage::createMethodCall(QStringLiteral("net.ostrel.IC7000VYX"), QStringLiteral("/RemoteControl"),
                                                    QStringLiteral("net.ostrel.IC7000VYX.RemoteControl"),
                                                    QStringLiteral("Request"));
    m << 12 << 0;
    const QDBusMessage reply = QDBusConnection::sessionBus().call(m, QDBus::Block, 10000);
    return reply.type() == QDBusMessage::ReplyMessage ? reply.arguments().value(0).toInt() : -1000;
}

struct Cause {
    const char* name;
    std::function<bool(Journey&)> end;
    int status;    // the status the process ends with
    bool orderly;  // through the shutdown: the operation's own end writes the bank file
};

const Cause kCauses[] = {
    {"SIGTERM", [](Journey& j) { return j.sendSignal(SIGTERM); }, 0, true},
    {"SIGHUP", [](Journey& j) { return j.sendSignal(SIGHUP); }, 0, true},
    {"request 12", [](Journey&) { return requestEnd() == 0; }, 0, true},
    // The toolkit ends the program with status 1 when its display is gone; the window's thread may
    // not come back to the operation.
    {"the display lost", [](Journey& j) { return j.killDisplay(); }, 1, false},
};

enum class Operation { DeleteBlock, DeleteBlockSlowRadio, Synchronize, WriteCopy };

// The slow radio's time from a frame to its answer: the end comes while it waits for the answer
// to a clear, a good while on a busy machine too.
constexpr int kSlowTurnaroundMs = 800;

// A memory of bank A named `prefix` and its number, on 2 m FM.
vyx::MemoryFields memoryFields(const QString& prefix, int number, long long baseHz) {
    vyx::MemoryFields f;
    f.bank = 1;
    f.number = number;
    f.description = prefix + vyx::memoryNumberText(number);
    f.rx.frequencyHz = baseHz + number * 12500;
    f.rx.mode = QStringLiteral("FM");
    f.tx = f.rx;
    return f;
}
vyx::MemoryFields radioMemory(int n) { return memoryFields(QStringLiteral("R"), n, 145000000); }
vyx::MemoryFields copyMemory(int n) { return memoryFields(QStringLiteral("C"), n, 144000000); }

QList<vyx::MemoryEntry> bankOf(vyx::MemoryFields (*memory)(int)) {
    QList<vyx::MemoryEntry> rows;
    for (int n = 1; n <= vyx::kMemoriesPerBank; ++n) rows << vyx::entryFromFields(memory(n));
    return rows;
}
QList<vyx::MemoryEntry> emptyBank() {
    QList<vyx::MemoryEntry> rows;
    for (int n = 1; n <= vyx::kMemoriesPerBank; ++n) rows << vyx::emptyMemory(n);
    return rows;
}

// The radio's memories in the form of vyx-simpty's --memories file.
QByteArray radioMemoriesFile() {
    QByteArray out;
    for (int n = 1; n <= vyx::kMemoriesPerBank; ++n) {
        vyx::MemoryContent7000 block{};
        vyx::buildMemoryContent7000(radioMemory(n), 30000, 470000000, block);
        out += "1 " + QByteArray::number(n) + ' ' +
               QByteArray(reinterpret_cast<const char*>(block.data()), int(block.size())).toHex().toUpper() + '\n';
    }
    return out;
}

// Bank A of the radio as vyx-simpty left it: memory number -> the name it holds (absent: empty).
std::map<int, QString> radioBankA(const QString& path) {
    std::map<int, QString> names;
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly)) return names;
    for (const QByteArray& line : f.readAll().split('\n')) {
        const QList<QByteArray> parts = line.split(' ');
        if (parts.size() != 3 || parts[0] != "1") continue;
        const QByteArray block = QByteArray::fromHex(parts[2]);
        if (block.size() < 47) continue;
        names[parts[1].toInt()] = QString::fromLatin1(block.mid(38, 9)).remove(QChar(0));
    }
    return names;
}

// The memories of bank A's file: number -> its name (empty for an empty memory).
std::map<int, QString> fileBankA(const QString& path) {
    std::map<int, QString> names;
    const vyx::BankFileContent content = vyx::readBankFile(path);
    for (const auto& [n, entry] : content.records)
        names[n] = vyx::frequencyFromText(entry[vyx::ColRxFreq]) > 0 ? entry[vyx::ColDescription] : QString();
    return names;
}

// The memory numbers of the frames from `from` to `to` (exclusive) that match `re`.
QList<int> numbersHeard(const QStringList& frames, const QRegularExpression& re, int from, int to) {
    QList<int> numbers;
    for (int i = std::max(0, from); i < std::min(to, int(frames.size())); ++i)
        if (const auto m = re.match(frames[i]); m.hasMatch()) numbers << m.captured(1).toInt();
    return numbers;
}

// The memories whose clear (0B) the radio heard between `from` and `to`: each is the memory
// selected last before it.
QSet<int> clearsHeard(const QStringList& frames, int from, int to) {
    QSet<int> cleared;
    int selected = 0;
    for (int i = std::max(0, from); i < std::min(to, int(frames.size())); ++i) {
        if (const auto m = kSelect.match(frames[i]); m.hasMatch()) selected = m.captured(1).toInt();
        else if (kClear.match(frames[i]).hasMatch() && selected > 0) cleared.insert(selected);
    }
    return cleared;
}

int countHeard(const QStringList& frames, const QRegularExpression& re, int from) {
    int count = 0;
    for (int i = std::max(0, from); i < frames.size(); ++i) count += re.match(frames[i]).hasMatch();
    return count;
}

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

    QTemporaryDir radioFolder;
    ASSERT_TRUE(radioFolder.isValid());
    const QString radioMemories = radioFolder.filePath(QStringLiteral("memories"));
    {
        QFile f(radioMemories);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(radioMemoriesFile());
    }
    // Every message box is printed on the program's standard error (and answered with its first
    // button): the test sees each one, also one that an end closes at once.
    qputenv("VYX_TEST_MESSAGE_BOXES", "1");
    Journey j;
    const bool deleteBlock = op == Operation::DeleteBlock || op == Operation::DeleteBlockSlowRadio;
    QStringList radioArguments{QStringLiteral("--memories"), radioMemories};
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

    // Bank A's file: in step with the radio, or empty for the synchronisation to fill.
    const QByteArray radioBank = vyx::formatBankFile(bankOf(radioMemory));
    j.folder().write(QStringLiteral("MemA.Dat"), op == Operation::Synchronize ? vyx::formatBankFile(emptyBank()) : radioBank);
    const QString copy = j.folder().file(QStringLiteral("copy.mem"));
    if (op == Operation::WriteCopy) j.folder().write(QStringLiteral("copy.mem"), vyx::formatBankFile(bankOf(copyMemory)));

    // Bank A from the Memories page, then the operation, as the user starts it.
    j.clickOn(kMain + QStringLiteral("/QTabBar/@Memories"));
    j.clickOn(kMain + QStringLiteral("/CMem/1286"));
    ASSERT_TRUE(j.waitWindow(QStringLiteral("CDlgMem"), kWindowMs)) << j.diagnostics().toStdString();
    // The editor lays itself out once it shows: its buttons stand still before the click.
    Journey::ServerWindow editor;
    ASSERT_TRUE(j.waitServerWindow(QStringLiteral("CDlgMem"), &editor, kWindowMs)) << j.diagnostics().toStdString();
    const int startedAt = j.frameCount();
    switch (op) {
    case Operation::DeleteBlock:
    case Operation::DeleteBlockSlowRadio:
        // From 1 to 99, as the dialog offers it.
        j.clickOn(QStringLiteral("CDlgMem/1077"));
        ASSERT_TRUE(j.waitWindow(QStringLiteral("CDelBlockMem"), kWindowMs)) << j.diagnostics().toStdString();
        j.clickOn(QStringLiteral("CDelBlockMem/1057"));
        break;
    case Operation::Synchronize:
        j.clickOn(QStringLiteral("CDlgMem/1045"));
        ASSERT_TRUE(j.waitWindow(QStringLiteral("CSincronizzaMem"), kWindowMs)) << j.diagnostics().toStdString();
        j.clickOn(QStringLiteral("CSincronizzaMem/1057"));
        break;
    case Operation::WriteCopy:
        j.clickOn(QStringLiteral("CDlgMem/1092"));
        ASSERT_TRUE(j.waitWindow(QStringLiteral("QFileDialog"), kWindowMs)) << j.diagnostics().toStdString();
        j.type(copy);
        j.key(QStringLiteral("Return"));
        // A completion list the path opened takes the first Return: the dialog is still there, and
        // nothing came after it.
        if (!j.waitFor([&] { return !j.shown(QStringLiteral("QFileDialog")) || j.shown(QStringLiteral("CSincronizzaMem")); },
                       10000))
            j.key(QStringLiteral("Return"));
        ASSERT_TRUE(j.waitWindow(QStringLiteral("CSincronizzaMem"), kWindowMs)) << j.diagnostics().toStdString();
        j.clickOn(QStringLiteral("CSincronizzaMem/1057"));
        break;
    }
    // Under way: what the program printed so far is read (a probe's answer takes its output
    // along); from here on it prints no message.
    const QRegularExpression& step = deleteBlock ? kClear : op == Operation::Synchronize ? kRead : kWrite;
    ASSERT_TRUE(j.waitFor([&] { return countHeard(j.frames(), step, startedAt) >= 1; }, 120000))
        << "the operation did not get going\n" << j.diagnostics().toStdString();
    j.shown(kMain);
    const int errorsBefore = int(j.errors().size());
    // A few memories into the operation; on the slow radio, the moment it hears a clear.
    const int steps = op == Operation::DeleteBlockSlowRadio ? 3 : 4;
    ASSERT_TRUE(j.waitFor([&] { return countHeard(j.frames(), step, startedAt) >= steps; }, 120000))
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
    for (int i = release + 1; i < heard.size(); ++i)
        EXPECT_FALSE(kMemoryFrame.match(heard[i]).hasMatch())
            << "after the release the radio heard " << heard[i].toStdString() << "\nsince the end:\n" << tail.toStdString();

    // No message about the memories, least of all about those never asked for (nor any other
    // since the operation got going).
    EXPECT_FALSE(errors.contains(QLatin1String("message box:"))) << errors.toStdString();

    const std::map<int, QString> radio = radioBankA(radioMemories);
    const QByteArray fileAfter = j.folder().read(QStringLiteral("MemA.Dat"));
    const std::map<int, QString> file = fileBankA(j.folder().file(QStringLiteral("MemA.Dat")));
    ASSERT_EQ(vyx::readBankFile(j.folder().file(QStringLiteral("MemA.Dat"))).status, vyx::BankLoadStatus::Loaded);
    switch (op) {
    case Operation::DeleteBlock:
    case Operation::DeleteBlockSlowRadio: {
        // Cleared in the radio, empty in the file; held by the radio, held by the file. Or, where
        // the program's thread did not come back to the operation, the file as it was.
        // The radio cleared the memories whose clear it heard before the release, and no other.
        QSet<int> clearedInRadio;
        for (int n = 1; n <= vyx::kMemoriesPerBank; ++n)
            if (!radio.count(n)) clearedInRadio.insert(n);
        const QSet<int> heardCleared = clearsHeard(heard, startedAt, release);
        EXPECT_EQ(clearedInRadio, heardCleared);
        EXPECT_GE(heardCleared.size(), steps - 1) << "the radio's memories were not cleared";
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
        if (!cause.orderly && fileAfter == fileBefore) break;
        for (int n = 1; n <= vyx::kMemoriesPerBank; ++n) {
            const auto held = radio.find(n);
            const QString expected = held != radio.end() ? held->second : QString();
            EXPECT_EQ(file.count(n) ? file.at(n) : QStringLiteral("?"), expected)
                << "memory " << n << ": the bank file and the radio differ\nthe line since the operation's last steps:\n"
                << j.line().mid(std::max<qsizetype>(0, j.line().size() - 40)).join(QLatin1Char('\n')).toStdString()
                << "\nthe program said:\n" << errors.toStdString();
        }
        break;
    }
    case Operation::Synchronize: {
        // The radio is as it was; the file took only memories whose read the radio answered
        // before the release.
        EXPECT_EQ(int(radio.size()), vyx::kMemoriesPerBank);
        const QList<int> readBefore = numbersHeard(heard, kRead, startedAt, release);
        int taken = 0;
        for (int n = 1; n <= vyx::kMemoriesPerBank; ++n) {
            const QString name = file.count(n) ? file.at(n) : QStringLiteral("?");
            if (name.isEmpty()) continue;
            ++taken;
            EXPECT_EQ(name, radioMemory(n).description) << "memory " << n;
            EXPECT_TRUE(readBefore.contains(n)) << "memory " << n << " is in the file but was never read";
        }
        // Through the shutdown what was read reaches the file; otherwise the file may be as it was.
        if (cause.orderly) EXPECT_GE(taken, 3) << "nothing that was read reached the bank file";
        break;
    }
    case Operation::WriteCopy: {
        // The bank file is the copy, as before; the radio holds the copy's memories whose write it
        // heard before the release, its own memories otherwise.
        EXPECT_EQ(fileAfter, fileBefore) << "the bank file changed";
        const QList<int> writtenBefore = numbersHeard(heard, kWrite, startedAt, release);
        for (int n = 1; n <= vyx::kMemoriesPerBank; ++n) {
            const QString name = radio.count(n) ? radio.at(n) : QString();
            if (writtenBefore.contains(n))
                EXPECT_EQ(name, copyMemory(n).description) << "memory " << n;
            else
                EXPECT_EQ(name, radioMemory(n).description) << "memory " << n << " changed in the radio without a write";
        }
        break;
    }
    }
    std::printf("[ %s, %s ] %lld ms from the end to the process gone; %d frames of the operation before the end\n",
                qPrintable(operationName(op)), cause.name, static_cast<long long>(ending.elapsed()),
                countHeard(heard.mid(0, endAt), kMemoryFrame, startedAt));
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
