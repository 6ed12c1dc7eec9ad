#pragma once
// The INI file engine under CIni, with the semantics of the system's private-profile functions:
// section and key names match without regard to letter case, the first matching section and key
// win, lines that a write does not touch keep their exact bytes and order, and every write
// rewrites the file whole through a temporary file and a rename, under one lock, so that a
// reader never sees half a file and concurrent writers never lose each other's change.
//
// Texts are byte strings, each name and value encoded on its own (shared/TextCodec.h); names match
// as texts. A file that exists but cannot be read is never written over: the write fails and
// `error` says why.
#include <QByteArray>
#include <QList>
#include <QString>

#include <optional>

namespace vyx::ini {

// The file's actual path: `path` itself, or a file of the same name in another letter case.
QString resolvePath(const QString& path);

// The value of section/key (trimmed of blanks and tabs), or nothing when absent.
std::optional<QByteArray> readValue(const QString& path, const QByteArray& section,
                                    const QByteArray& key, QString* error = nullptr);
// Writes section/key=value; a null value deletes the key; a null key deletes the section.
bool writeValue(const QString& path, const QByteArray& section, const QByteArray* key,
                const QByteArray* value, QString* error = nullptr);
// One key of a batch: its new value, or (remove) the key deleted.
struct Change {
    QByteArray section;
    QByteArray key;
    QByteArray value;
    bool remove = false;
};
// Applies every change in order and saves the file once: all of them or, when the file cannot
// be read or written, none.
bool writeValues(const QString& path, const QList<Change>& changes, QString* error = nullptr);
// Every section name in file order.
QList<QByteArray> sectionNames(const QString& path, QString* error = nullptr);
// The entry lines ("key=value", trimmed, comments and blank lines left out) of the first section
// of that name; nothing when the section does not exist.
std::optional<QList<QByteArray>> sectionLines(const QString& path, const QByteArray& section,
                                              QString* error = nullptr);
// Replaces the whole section by `lines` (creates it at the end when missing).
bool writeSection(const QString& path, const QByteArray& section, const QList<QByteArray>& lines,
                  QString* error = nullptr);
// True when the file exists but cannot be read.
bool unreadable(const QString& path, QString* error = nullptr);
// Why a write of the file failed (the first failure since the last call: a full disk, a folder
// without write rights, an unreadable file), then forgotten; empty when every write went through.
QString takeWriteFailure(const QString& path);

// While one of these lives, the writes to every INI file of the process (from any thread) are
// kept in memory, and reads see them; the files are written once, each whole, when the last
// scope ends. For a burst of writes such as the settings saved at exit: one rewrite of the file
// instead of one per key.
class DeferredWrites {
public:
    DeferredWrites();
    ~DeferredWrites();
    DeferredWrites(const DeferredWrites&) = delete;
    DeferredWrites& operator=(const DeferredWrites&) = delete;
    // Ends the scope now (the outermost scope writes the files); false when a file could not
    // be written, with the first reason in `error`. The old file then stays whole.
    bool Finish(QString* error = nullptr);

private:
    bool finished_ = false;
    bool ok_ = true;
};

}  // namespace vyx::ini
