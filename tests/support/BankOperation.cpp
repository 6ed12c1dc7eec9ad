#include "BankOperation.h"

#include "memories/BankFile.h"

#include <QFile>

#include <gtest/gtest.h>

#include <algorithm>

namespace vyxtest {

namespace {

const QString kMain = QStringLiteral("CIC7000VYXDlg");
// A window opens within a second or two; many times that on two busy cores under the sanitizers
// (the file dialog's first opening most of all).
constexpr int kWindowMs = 60000;

QRegularExpression frameTo(const QString& body) {
    return QRegularExpression(QStringLiteral("^FEFE70E0") + body + QStringLiteral("FD$"));
}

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

}  // namespace

const QRegularExpression kMemoryFrame(QStringLiteral("^FEFE70E0(08|0B|1A00)"));
const QRegularExpression kClearFrame = frameTo(QStringLiteral("0B"));
const QRegularExpression kSelectFrame = frameTo(QStringLiteral("0800([0-9]{2})"));
const QRegularExpression kReadFrame = frameTo(QStringLiteral("1A000100([0-9]{2})"));
const QRegularExpression kWriteFrame = frameTo(QStringLiteral("1A000100([0-9]{2})[0-9A-F]{88}"));

const QRegularExpression& stepFrame(BankOperation op) {
    switch (op) {
    case BankOperation::DeleteBlock: return kClearFrame;
    case BankOperation::Synchronize: return kReadFrame;
    case BankOperation::WriteCopy: return kWriteFrame;
    }
    return kClearFrame;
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

bool RadioMemories::write() {
    if (!dir_.isValid()) return false;
    QByteArray out;
    for (int n = 1; n <= vyx::kMemoriesPerBank; ++n) {
        vyx::MemoryContent7000 block{};
        vyx::buildMemoryContent7000(radioMemory(n), 30000, 470000000, block);
        out += "1 " + QByteArray::number(n) + ' ' +
               QByteArray(reinterpret_cast<const char*>(block.data()), int(block.size())).toHex().toUpper() + '\n';
    }
    QFile f(path());
    return f.open(QIODevice::WriteOnly) && f.write(out) == out.size();
}

QString RadioMemories::path() const { return dir_.filePath(QStringLiteral("memories")); }

std::map<int, QString> RadioMemories::bankA() const {
    std::map<int, QString> names;
    QFile f(path());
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

void prepareBankFiles(Journey& j, BankOperation op) {
    j.folder().write(QStringLiteral("MemA.Dat"),
                     vyx::formatBankFile(op == BankOperation::Synchronize ? emptyBank() : bankOf(radioMemory)));
    if (op == BankOperation::WriteCopy) j.folder().write(QStringLiteral("copy.mem"), vyx::formatBankFile(bankOf(copyMemory)));
}

std::map<int, QString> fileBankA(const QString& path) {
    std::map<int, QString> names;
    const vyx::BankFileContent content = vyx::readBankFile(path);
    for (const auto& [n, entry] : content.records)
        names[n] = vyx::frequencyFromText(entry[vyx::ColRxFreq]) > 0 ? entry[vyx::ColDescription] : QString();
    return names;
}

bool startBankOperation(Journey& j, BankOperation op, QString* error) {
    auto fail = [&](const QString& what) {
        *error = what + QLatin1Char('\n') + j.diagnostics();
        return false;
    };
    j.clickOn(kMain + QStringLiteral("/QTabBar/@Memories"));
    j.clickOn(kMain + QStringLiteral("/CMem/1286"));
    if (!j.waitWindow(QStringLiteral("CDlgMem"), kWindowMs)) return fail(QStringLiteral("the bank editor did not open"));
    // The editor lays itself out once it shows: its buttons stand still before the click.
    Journey::ServerWindow editor;
    if (!j.waitServerWindow(QStringLiteral("CDlgMem"), &editor, kWindowMs))
        return fail(QStringLiteral("the bank editor did not stand still"));
    switch (op) {
    case BankOperation::DeleteBlock:
        // From 1 to 99, as the dialog offers it.
        j.clickOn(QStringLiteral("CDlgMem/1077"));
        if (!j.waitWindow(QStringLiteral("CDelBlockMem"), kWindowMs)) return fail(QStringLiteral("no Delete Block dialog"));
        j.clickOn(QStringLiteral("CDelBlockMem/1057"));
        // Its question, answered Yes (by the program itself where it answers every message box).
        if (qEnvironmentVariableIsEmpty("VYX_TEST_MESSAGE_BOXES")) {
            if (!j.waitText(QStringLiteral("QMessageBox"), QRegularExpression(QStringLiteral("^Delete all memories")), kWindowMs))
                return fail(QStringLiteral("no question before the clears"));
            j.clickOn(QStringLiteral("QMessageBox/@Yes"));
        }
        break;
    case BankOperation::Synchronize:
        j.clickOn(QStringLiteral("CDlgMem/1045"));
        if (!j.waitWindow(QStringLiteral("CSincronizzaMem"), kWindowMs))
            return fail(QStringLiteral("no synchronisation dialog"));
        j.clickOn(QStringLiteral("CSincronizzaMem/1057"));
        break;
    case BankOperation::WriteCopy:
        j.clickOn(QStringLiteral("CDlgMem/1092"));
        if (!j.waitWindow(QStringLiteral("QFileDialog"), kWindowMs)) return fail(QStringLiteral("no file dialog"));
        j.type(j.folder().file(QStringLiteral("copy.mem")));
        j.key(QStringLiteral("Return"));
        // A completion list the path opened takes the first Return: the dialog is still there, and
        // nothing came after it.
        if (!j.waitFor([&] { return !j.shown(QStringLiteral("QFileDialog")) || j.shown(QStringLiteral("CSincronizzaMem")); },
                       10000))
            j.key(QStringLiteral("Return"));
        if (!j.waitWindow(QStringLiteral("CSincronizzaMem"), kWindowMs))
            return fail(QStringLiteral("no synchronisation dialog after the copy"));
        j.clickOn(QStringLiteral("CSincronizzaMem/1057"));
        break;
    }
    return true;
}

QList<int> numbersHeard(const QStringList& frames, const QRegularExpression& re, int from, int to) {
    QList<int> numbers;
    for (int i = std::max(0, from); i < std::min(to, int(frames.size())); ++i)
        if (const auto m = re.match(frames[i]); m.hasMatch()) numbers << m.captured(1).toInt();
    return numbers;
}

namespace {
// The memories whose clear the radio heard, in their order (a clear sent again counts again).
QList<int> clearsInOrder(const QStringList& frames, int from, int to) {
    QList<int> cleared;
    int selected = 0;
    for (int i = std::max(0, from); i < std::min(to, int(frames.size())); ++i) {
        if (const auto m = kSelectFrame.match(frames[i]); m.hasMatch()) selected = m.captured(1).toInt();
        else if (kClearFrame.match(frames[i]).hasMatch() && selected > 0) cleared << selected;
    }
    return cleared;
}
}  // namespace

QSet<int> clearsHeard(const QStringList& frames, int from, int to) {
    const QList<int> cleared = clearsInOrder(frames, from, to);
    return QSet<int>(cleared.cbegin(), cleared.cend());
}

int countHeard(const QStringList& frames, const QRegularExpression& re, int from) {
    int count = 0;
    for (int i = std::max(0, from); i < frames.size(); ++i) count += re.match(frames[i]).hasMatch();
    return count;
}

void expectNoMemoryFrameAfter(const QStringList& heard, int release, const QString& tail) {
    for (int i = release + 1; i < heard.size(); ++i)
        EXPECT_FALSE(kMemoryFrame.match(heard[i]).hasMatch())
            << "after the release the radio heard " << heard[i].toStdString() << "\nsince the end:\n" << tail.toStdString();
}

void expectBankAfterEnd(const BankEnd& end) {
    const std::map<int, QString> radio = end.radio.bankA();
    const std::map<int, QString> file = fileBankA(end.bankFile);
    ASSERT_EQ(vyx::readBankFile(end.bankFile).status, vyx::BankLoadStatus::Loaded) << "the bank file is not whole";
    QByteArray fileAfter;
    {
        QFile f(end.bankFile);
        if (f.open(QIODevice::ReadOnly)) fileAfter = f.readAll();
    }
    auto fileHolds = [&](int n) { return file.count(n) ? file.at(n) : QStringLiteral("?"); };
    switch (end.op) {
    case BankOperation::DeleteBlock: {
        // The radio cleared the memories whose clear it heard before the release, and no other.
        QSet<int> clearedInRadio;
        for (int n = 1; n <= vyx::kMemoriesPerBank; ++n)
            if (!radio.count(n)) clearedInRadio.insert(n);
        const QSet<int> heardCleared = clearsHeard(end.heard, end.startedAt, end.release);
        EXPECT_EQ(clearedInRadio, heardCleared);
        EXPECT_GE(heardCleared.size(), end.minCleared) << "the radio's memories were not cleared";
        // Cleared in the radio, empty in the file; held by the radio, held by the file. An end
        // that skips the program's shutdown may come between the radio's clearing a memory and
        // the file's taking it: that one memory, the last whose clear the radio heard, may still
        // be in the file.
        const QList<int> inOrder = clearsInOrder(end.heard, end.startedAt, end.release);
        const int inFlight = !end.orderly && !inOrder.isEmpty() ? inOrder.last() : 0;
        for (int n = 1; n <= vyx::kMemoriesPerBank; ++n) {
            const auto held = radio.find(n);
            const QString expected = held != radio.end() ? held->second : QString();
            if (n == inFlight && expected.isEmpty() && fileHolds(n) == radioMemory(n).description) continue;
            EXPECT_EQ(fileHolds(n), expected) << "memory " << n << ": the bank file and the radio differ";
        }
        break;
    }
    case BankOperation::Synchronize: {
        // The radio is as it was; the file took only memories whose read the radio heard before
        // the release.
        EXPECT_EQ(int(radio.size()), vyx::kMemoriesPerBank) << "the radio lost memories to a synchronisation";
        const QList<int> readBefore = numbersHeard(end.heard, kReadFrame, end.startedAt, end.release);
        int taken = 0;
        for (int n = 1; n <= vyx::kMemoriesPerBank; ++n) {
            const QString name = fileHolds(n);
            if (name.isEmpty()) continue;
            ++taken;
            EXPECT_EQ(name, radioMemory(n).description) << "memory " << n;
            EXPECT_TRUE(readBefore.contains(n)) << "memory " << n << " is in the file but was never read";
        }
        // The file took each memory as it was read, however the program ended: every memory read
        // before the release but the last (whose answer, or whose save, the end may have cut off).
        QList<int> readInOrder;
        for (int n : readBefore)
            if (!readInOrder.contains(n)) readInOrder << n;
        for (int i = 0; i + 1 < readInOrder.size(); ++i)
            EXPECT_EQ(fileHolds(readInOrder[i]), radioMemory(readInOrder[i]).description)
                << "memory " << readInOrder[i] << " was read before the release, but the bank file does not hold it";
        EXPECT_GE(taken, 3) << "nothing that was read reached the bank file";
        break;
    }
    case BankOperation::WriteCopy: {
        // The bank file is the copy, as before; the radio holds the copy's memories whose write it
        // heard before the release, its own memories otherwise.
        EXPECT_EQ(fileAfter, end.fileBefore) << "the bank file changed";
        const QList<int> writtenBefore = numbersHeard(end.heard, kWriteFrame, end.startedAt, end.release);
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
}

}  // namespace vyxtest
