#pragma once
// The memory bank file (MemA.Dat .. MemE.Dat and the ".mem" copies): a signature line, then one
// record of 18 lines per memory in the grid's display order, every line ended by CR LF and its text
// encoded on its own (shared/TextCodec.h).
#include "memories/MemoryEntry.h"
#include "shared/TextCodec.h"

#include <QByteArray>
#include <QList>
#include <QString>

#include <map>

namespace vyx {

// The first line of every bank file; compared byte for byte.
QByteArray bankFileSignature();

enum class BankLoadStatus {
    Loaded,    // signature accepted, records read
    Missing,   // no such file (or it cannot be opened)
    Refused,   // empty file or a first line that is not the signature
};

struct BankFileContent {
    BankLoadStatus status = BankLoadStatus::Missing;
    QString error;                        // why the file could not be opened
    std::map<int, MemoryEntry> records;   // by memory number 1..99; later duplicates win
    bool cutShort = false;                // the file is larger than a bank file can be: reading stopped there
    ReadLineBytes read;                   // the bytes of the texts read, to write back unchanged ones as read
};

// Reads the records of a bank file's bytes. Lines may end in CR LF or LF. Empty lines between
// records are skipped; a number line outside 1..99 is skipped alone; a record cut short by the
// end of the file keeps empty texts for what is missing. Every record is read: a later record
// of a number replaces an earlier one.
BankFileContent parseBankFile(const QByteArray& bytes, const QByteArray& signature = bankFileSignature());

// The file bytes for rows in display order (normally 99 of them). A text read before (`read`)
// and not changed keeps the bytes it was read with.
QByteArray formatBankFile(const QList<MemoryEntry>& rows, const QByteArray& signature = bankFileSignature(),
                          const ReadLineBytes& read = ReadLineBytes());

// The file's records as far as a bank file goes (limits::kBankFileBytes, lines of at most
// limits::kLineBytes); cutShort when it holds more.
BankFileContent readBankFile(const QString& path, const QByteArray& signature = bankFileSignature());

// The same records with the first line passed over unread, whatever it holds: the memory page
// lists a bank's memories so.
BankFileContent readBankRecords(const QString& path);

// Writes the whole file through a temporary file and a rename; on failure the old file is
// untouched and `error` holds the system's description.
bool writeBankFile(const QString& path, const QList<MemoryEntry>& rows, QString* error = nullptr,
                   const ReadLineBytes& read = ReadLineBytes(), const QByteArray& signature = bankFileSignature());

// The 99 rows of a bank in number order, filled from loaded records.
QList<MemoryEntry> rowsFromContent(const BankFileContent& content);

}  // namespace vyx
