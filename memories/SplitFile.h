#pragma once
// Split.Dat: one split preset per line, its four fields (description, offset, mode, filter)
// joined by " ~ ", each line ending in a line feed. No widgets: the split page and the tests use
// these directly.
#include "shared/DataLimits.h"
#include "shared/TextCodec.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

namespace vyx {

// The room of a description in a line: the other fields take at most 38 bytes with the three
// " ~ " (the offset "-999.999.999" of 12, a mode name of up to 16, the filter digit).
inline constexpr int kSplitDescriptionBytes = int(limits::kLineBytes) - (12 + 16 + 1 + 3 * 3);

// The bytes of a preset line (or of a text in it) as the file holds them: one line, whatever the
// text holds (encodeLine).
QByteArray SplitLineBytes(const QString& line);

// The lines of the file in file order, without their line ends (LF, or CR LF); empty lines at
// the end of the file are no presets. The bytes of each line are noted in `read` when given, under
// the line's place in the list returned.
QStringList ParseSplitFile(const QByteArray& bytes, ReadLineBytes* read = nullptr);
// The file's bytes: every line followed by a line feed. Line i was read (`read`) at place keys[i]
// (-1 or none: a line not read); while it is not changed it keeps the bytes it was read with.
QByteArray FormatSplitFile(const QStringList& lines, const ReadLineBytes& read = ReadLineBytes(),
                           const QList<int>& keys = {});

// The fields of a preset line, found by their separators; a missing separator leaves the fields
// after it empty.
struct SplitLineFields {
    QString description, split, mode, filter;
    int parsed = 0;  // how many fields the line held: 0, 1, 2 or 4
};
SplitLineFields ParseSplitLine(const QString& line);

}  // namespace vyx
