#pragma once
// How text is stored in the program's data files (the settings file and every file in INI format,
// the bank files, Split.Dat, Skeds.Dat, Startup.dat, the plug-in files, the scan files) and in the
// memory CSV files.
//
// The files have always held single-byte text in the Windows code page 1252 (Latin-1 with the
// euro sign and typographic quotes in 0x80-0x9F), which other programs and the radio tools read.
// A text that fits that code page is still written in it, byte for byte as before; a text that
// does not (Cyrillic, Greek, CJK ...) is written as UTF-8. Reading takes bytes that are valid
// UTF-8 with at least one multi-byte sequence as UTF-8, and anything else as code page 1252, so
// files written before read as they did, and whatever the user typed reads back as typed.
//
// The choice is made per unit of text that the caller passes: a line of a data file, a value of
// an INI file, or a whole exported file. A file's lines therefore keep their bytes when another
// line of it is added or changed, and a line that is written again unchanged keeps its bytes.
// No byte-order mark is written: the files carry none, and the programs that read them expect
// none.
#include <QByteArray>
#include <QByteArrayView>
#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>
#include <QStringView>

namespace vyx {

// The text of a unit of bytes (see above). Every byte sequence reads as some text. A UTF-8
// byte-order mark at the start (which some editors put before UTF-8) is no part of the text.
QString decodeText(QByteArrayView bytes);

// The bytes of a text: code page 1252 when every character fits it and those bytes cannot be
// taken for UTF-8, otherwise UTF-8. decodeText(encodeText(t)) == t for every text that does not
// begin with U+FEFF.
QByteArray encodeText(QStringView text);

// The longest leading part of `text` whose bytes (encodeText) are at most `maxBytes`, for a text
// that goes into a line of limited length; `text` itself when it fits. No character is split.
// A limit of 0 or below gives the empty text.
QString leftFittingBytes(QStringView text, qsizetype maxBytes);

// A text as it goes into a one-line field or a line of a file of one record a line: every line
// break and every other control character (C0, DEL, C1, and the line and paragraph separators)
// becomes a blank, so that the text can never split its record.
QString oneLineText(QStringView text);

// The bytes of a line of a file of one record a line: encodeText(oneLineText(text)).
QByteArray encodeLine(QStringView text);

// The code units of the one character just before `at` in a text, and of the one just after it:
// 2 for a character outside the Basic Multilingual Plane (a surrogate pair), else 1. The blank on
// either side of a "~" between fields is one character, dropped whole: half a pair would be
// written back as "?".
int unitsOfCharBefore(QStringView text, qsizetype at);
int unitsOfCharAfter(QStringView text, qsizetype at);

// The lines of a file, each encoded on its own (encodeLine) and followed by `lineEnd`.
QByteArray encodeLines(const QStringList& lines, QByteArrayView lineEnd);

// The bytes the lines of a data file were read with, for writing back a line the user did not
// change as it was read. A line whose bytes the codec would not give again for its text (code
// page 1252 "Caf" C3 A9, which reads as UTF-8 "Café"; a control character, which a writer makes
// a blank) would otherwise be written in other bytes each time the program saves the file.
//
// The bytes stay with the record whose line they are, named by a key the caller chooses (the
// line's place in the file as read, a memory's number and field): two records whose lines read
// the same but were held in other bytes each keep their own, whatever is sorted, added, changed
// or deleted around them.
class ReadLineBytes {
public:
    // Notes that the line of record `key` was read as `bytes` and is held by the program as
    // `text` (its decodeText, or the line the program builds again from what it read). A later
    // note of the same key takes the place of the earlier one.
    void note(int key, const QString& text, QByteArrayView bytes);
    // decodeText(bytes), noted for `key`.
    QString read(int key, QByteArrayView bytes);
    // The bytes of the line of record `key` (negative: a record not read from the file) that now
    // holds `text`: those it was read with while its text is the one noted, otherwise
    // encodeLine(text), cut to `maxBytes` (leftFittingBytes) when that is not negative.
    QByteArray line(int key, const QString& text, qsizetype maxBytes = -1) const;
    // Every line followed by `lineEnd`, line i being that of record keys[i] (none: not read).
    QByteArray encodeLines(const QStringList& lines, const QList<int>& keys, QByteArrayView lineEnd) const;
    void clear() { lines_.clear(); }
    // The keys of `count` lines kept in the order they were read: 0, 1, 2 ...
    static QList<int> inOrder(qsizetype count);

private:
    struct Read {
        QString text;
        QByteArray bytes;
    };
    QHash<int, Read> lines_;  // only lines that encodeLine would change
};

}  // namespace vyx
