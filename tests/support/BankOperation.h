#pragma once
// The bank editor's long operations in a journey (tests/support/Journey.h): the radio with 99
// memories in bank A (vyx-simpty's --memories file), bank A's file MemA.Dat in step with it or
// empty, the operation started as a user starts it (bank A's editor from the Memories page, then
// Delete Block 1-99, Synchronize or Load From File of a copy), and what the radio and the bank
// file hold once the program ended part way.
#include "Journey.h"

#include "memories/MemoryContent.h"
#include "memories/MemoryEntry.h"

#include <QByteArray>
#include <QList>
#include <QRegularExpression>
#include <QSet>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

#include <map>

namespace vyxtest {

enum class BankOperation {
    DeleteBlock,  // Delete Block over the whole bank, the bank file in step with the radio
    Synchronize,  // the editor's Synchronize into an empty bank file: the radio's memories read
    WriteCopy,    // Load From File of a ".mem" copy: its synchronisation writes it into the radio
};

// The frames of the operations: memory mode and selections (08), clears (0B), reads and writes
// of memory contents (1A 00).
extern const QRegularExpression kMemoryFrame;
extern const QRegularExpression kClearFrame;
// Memory nn selected (08 00 nn); bank A's memory nn read (1A 00 01 00 nn) or written (the same
// and the rest of its 47 bytes).
extern const QRegularExpression kSelectFrame;
extern const QRegularExpression kReadFrame;
extern const QRegularExpression kWriteFrame;
// The frame each memory of the operation sends once: a clear, a read, a write.
const QRegularExpression& stepFrame(BankOperation op);

// A memory of bank A named `prefix` and its number, on 2 m FM: the radio's (R01..R99) and the
// copy's (C01..C99).
vyx::MemoryFields radioMemory(int n);
vyx::MemoryFields copyMemory(int n);
QList<vyx::MemoryEntry> bankOf(vyx::MemoryFields (*memory)(int));
QList<vyx::MemoryEntry> emptyBank();

// The radio's 99 memories of bank A in a file of vyx-simpty's --memories form, in a folder of its
// own; vyx-simpty reads it at its start and writes the radio's memories back at its end.
class RadioMemories {
public:
    bool write();
    QString path() const;
    QStringList radioArguments() const { return {QStringLiteral("--memories"), path()}; }
    // Bank A of the radio as the file holds it: memory number -> its name (absent: empty).
    std::map<int, QString> bankA() const;

private:
    QTemporaryDir dir_;
};

// Bank A's file as the operation wants it: in step with the radio, or empty for the
// synchronisation to fill. A copy for Load From File is written as copy.mem.
void prepareBankFiles(Journey& j, BankOperation op);
// The memories of a bank file: number -> its name (empty for an empty memory).
std::map<int, QString> fileBankA(const QString& path);

// Bank A's editor opened from the main window's Memories page, and the operation started with
// real clicks; false with the reason in `error`.
bool startBankOperation(Journey& j, BankOperation op, QString* error);

// The memory numbers of the frames from `from` to `to` (exclusive) that match `re`.
QList<int> numbersHeard(const QStringList& frames, const QRegularExpression& re, int from, int to);
// The memories whose clear (0B) the radio heard between `from` and `to`: each is the memory
// selected last before it.
QSet<int> clearsHeard(const QStringList& frames, int from, int to);
int countHeard(const QStringList& frames, const QRegularExpression& re, int from);

// After the release at `release` the radio heard no frame of the operation (no selection, no
// clear, no read or write of a memory).
void expectNoMemoryFrameAfter(const QStringList& heard, int release, const QString& tail);

// What the radio and bank A's file hold after the program ended during `op`, started at frame
// `startedAt`, released at `release` (the radio switched off, its memories file written):
//   - Delete Block: the radio cleared exactly the memories whose clear it heard before the
//     release (at least `minCleared`), and the file holds what the radio holds, memory by memory;
//     when the end skipped the program's shutdown (`orderly` false) the last memory whose clear
//     the radio heard may still be in the file (the process went before the file took it);
//   - Synchronize: the radio is as it was; the file holds, of the radio's memories, only those
//     whose read the radio heard before the release, and every one of them but the last, however
//     the program ended (at least 3);
//   - a copy written to the radio: the file is as before; the radio holds the copy's memories
//     whose write it heard before the release, its own otherwise.
// The file reads back as a bank file in every case.
struct BankEnd {
    BankOperation op;
    const QStringList& heard;
    int startedAt;
    int release;
    const RadioMemories& radio;
    QString bankFile;
    QByteArray fileBefore;  // the bank file when the end came (a copy written to the radio leaves it so)
    bool orderly;
    int minCleared;
};
void expectBankAfterEnd(const BankEnd& end);

}  // namespace vyxtest
