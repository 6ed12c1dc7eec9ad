/*
 * Names the bank editor's control ids, builds sample memory entries and writes, reads and inspects
 * bank files directly, without going through an editor. memoryOf starts from emptyMemory and fills
 * fixed FM settings, so entries differ only where the caller says. writeBank keys the given
 * entries by their number and writes them through rowsFromContent, so memories not given appear as
 * empty ones; onDisk reads one record back. enterRepeater works the editor's controls through the
 * EditorBench helpers, so each step behaves as a user's click or keystroke.
 */
#pragma once
// Control ids, sample memories and file helpers of the bank editor tests.
#include "EditorBench.h"

#include <QFile>

namespace memtest {

using namespace vyx;
using vyxtest::checked;
using vyxtest::fieldValue;

// IdNumber is the same 1287 that pickMemory chooses from; the other ids are handed to click,
// typeInto and choose.
enum {
    IdNumber = 1287, IdDescription = 1075, IdSelected = 1210, IdDupPlus = 1049, IdDupMinus = 1051, IdSplit = 1040,
    IdRxFreq = 1031, IdTxFreq = 1032, IdRxMode = 1154, IdTxMode = 1155, IdRxFilter = 1156, IdRxTone = 1080,
    IdRxToneOn = 1037, IdRxTsqlOn = 1538, IdRxDtcsOn = 1540, IdTxToneOn = 1038, IdTxTsqlOn = 1539, IdTxDtcsOn = 1541,
    IdDelete = 1074, IdSave = 1042, IdTransfer = 1043, IdSync = 1045, IdCopy = 1140, IdCut = 1141, IdPaste = 1142,
    IdDeleteBlock = 1077, IdRemap = 1078, IdSaveToFile = 1079, IdLoadFromFile = 1092,
};

inline const QByteArray kRepeaterFrame = QByteArray::fromHex(
    "FEFE70E01A00010005010000504501050111000885000885000023000090440105011100088500088500002352455045415445520"
    "0FD");

// Tone, squelch and DTCS fields always get the same values, so two entries made here differ only
// in number, name, frequencies and offset; txHz 0 copies rxHz, e.g. memoryOf(3, "X", 145500000)
// transmits on 145.500.000 too.
inline MemoryEntry memoryOf(int number, const QString& name, long long rxHz, const QString& offset = " ", long long txHz = 0) {
    MemoryEntry e = emptyMemory(number);
    e[ColDescription] = name;
    e[ColRxFreq] = groupedFrequencyText(rxHz);
    e[ColRxMode] = "FM";
    e[ColRxFilter] = "1";
    e[ColRxTone] = e[ColTxTone] = "88.5";
    e[ColRxTsql] = e[ColTxTsql] = "88.5";
    e[ColRxDtcs] = e[ColTxDtcs] = "023-NN";
    e[ColRxToneFunction] = e[ColTxToneFunction] = " ";
    e[ColOffset] = offset;
    e[ColTxFreq] = groupedFrequencyText(txHz ? txHz : rxHz);
    e[ColTxMode] = "FM";
    e[ColTxFilter] = "1";
    return e;
}

// Writes a bank file holding the given memories (the others empty), in number order.
inline void writeBank(const QString& path, const QList<MemoryEntry>& memories) {
    BankFileContent c;
    c.status = BankLoadStatus::Loaded;
    // The key is the leading integer of the number column, so an entry numbered "05" lands in
    // record 5, and a later entry with the same number replaces an earlier one.
    for (const MemoryEntry& e : memories) c.records[int(leadingInteger(e[ColNumber]))] = e;
    QString error;
    // A failed ASSERT inside this void helper returns only from the helper; the calling test goes
    // on running.
    ASSERT_TRUE(writeBankFile(path, rowsFromContent(c), &error)) << error.toStdString();
}

inline QByteArray readAll(const QString& path) {
    QFile f(path);
    // A missing or unreadable file gives an empty array, the same as an empty file.
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

inline MemoryEntry onDisk(const QString& path, int number) {
    const BankFileContent c = readBankFile(path);
    auto it = c.records.find(number);
    // A number the file lacks gives a default-constructed MemoryEntry, not the result of
    // emptyMemory.
    return it == c.records.end() ? MemoryEntry{} : it->second;
}

// Fills the fields of memory 05 of bank A as the repeater and leaves Save to the caller.
inline void enterRepeater(CDlgMem& a) {
    // The pick comes first so that the typed and chosen values go into memory 05's fields.
    vyxtest::pickMemory(a, 5);
    vyxtest::typeInto(a, IdDescription, "REPEATER");
    vyxtest::typeInto(a, IdRxFreq, "145500000");
    vyxtest::choose(a, IdRxMode, "FM");
    vyxtest::choose(a, IdTxMode, "FM");
    vyxtest::choose(a, IdRxFilter, "1");
    // These are mouse clicks rather than set states, so the buttons' own handlers run and the
    // result depends on each button's state in memory 05.
    vyxtest::click(a, IdDupMinus);
    vyxtest::click(a, IdRxToneOn);
    vyxtest::click(a, IdSelected);
}

inline QString hexOf(const QList<QByteArray>& frames) {
    QStringList out;
    // Each frame becomes upper-case hex with a space between bytes, one frame per line, e.g. the
    // bytes FE FD give "FE FD".
    for (const QByteArray& f : frames) out.append(QString::fromLatin1(f.toHex(' ').toUpper()));
    return out.join('\n');
}


}  // namespace memtest
