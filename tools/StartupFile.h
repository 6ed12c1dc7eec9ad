#pragma once
// Startup.dat as the start-up programs editor and the plug-in manager read and write it: one
// entry a line, "description"="program"="command line", CR LF line ends, each line's text encoded
// on its own (shared/TextCodec.h).
// Window-free, so any reader of the file can be driven with arbitrary bytes.
#include "mainwindow/StartupPrograms.h"
#include "shared/TextCodec.h"

#include <QByteArray>
#include <QList>
#include <QString>

namespace vyx {

// The path of Startup.dat in `folder` (an existing file in any letter case, else "Startup.dat").
QString startupFilePath(const QString& folder);

// The entries of the file's bytes that the reading rule accepts, in file order.
QList<StartupEntryLine> parseStartupEntries(const QByteArray& bytes);
// The same from a file, as far as the start-up reads it (limits::kStartupPrograms lines of at
// most limits::kLineBytes; a longer line is left out and the lines after it are read;
// `cutShort` tells when the file holds more than was read); a missing or unreadable file has none.
// `lines` gets the bytes of each entry's line, without its line end.
QList<StartupEntryLine> readStartupEntries(const QString& path, bool* cutShort = nullptr,
                                           QList<QByteArray>* lines = nullptr);

// A field can be stored when it holds no quote followed by an equals sign and no line break.
bool startupFieldStorable(const QString& field);
// The line of one entry, without its line end.
QString startupLine(const StartupEntryLine& entry);
// The same as the file holds it: one line, whatever the fields hold (encodeLine).
QByteArray startupLineBytes(const StartupEntryLine& entry);
// The entry's line fits on a line of the file (limits::kLineBytes).
bool startupLineFits(const StartupEntryLine& entry);

// The file's bytes for these entries. Entry i was read (`read`, with its startupLine) under
// keys[i] (-1 or none: an entry not read); while it is not changed its line keeps its bytes.
QByteArray startupFileBytes(const QList<StartupEntryLine>& entries, const ReadLineBytes& read = ReadLineBytes(),
                            const QList<int>& keys = {});
// Replaces the file with those bytes (temporary file and rename); false with the reason.
bool writeStartupEntries(const QString& path, const QList<StartupEntryLine>& entries, QString* error,
                         const ReadLineBytes& read = ReadLineBytes(), const QList<int>& keys = {});
// Why an entry is not appended: the file lists as many programs as the start-up reads, it holds
// more than the start-up reads, or the entry's line is longer than a line of the file.
enum class StartupAppendRefusal { None, Full, ReadInPart, LineTooLong };
// Appends one entry, first ending a last line that has no line end, when the start-up reads it
// back; false with the reason (a refusal in `refusal`, `error` then empty).
bool appendStartupEntry(const QString& path, const StartupEntryLine& entry, QString* error,
                        StartupAppendRefusal* refusal = nullptr);

}  // namespace vyx
