#pragma once
// Telling the user once when a data file holds more than the program reads (readBoundedLines,
// shared/DataLimits.h) or cannot be read, and keeping such a file aside instead of writing over it.
#include "shared/DataLimits.h"

#include <QByteArray>
#include <QList>
#include <QString>

#include <functional>

class CIni;

namespace vyx {

// Tells the user, once per file and run, that `path` holds more than the program reads (`what`
// names the limit) and that the file is kept.
void tellFileCutShort(const QString& path, const QString& what);
// The same for a file the program only reads (a language file): it is left as it is.
void tellFileReadInPart(const QString& path, const QString& what);

// Tells the user `text` about `path`, once per file, text and run.
void tellFileOnce(const QString& path, const QString& text, unsigned icon);

// Renames a file that could not be read whole to "<path>.refused" (or ".refusedN" when that is
// taken), so that a save writes a new file and loses nothing. The new name, or empty (errno set).
QString keepFileAside(const QString& path);
// The name keepFileAside would give `path` now.
QString asideFileName(const QString& path);

// Tells the user, once per file and run, that `path` exists but cannot be read (`why`), and that
// what is saved goes to a new file while this one is kept.
void tellFileUnreadable(const QString& path, const QString& why);

// Tells the user that a save failed (`text`, in the user's language): in a message box with
// `caption` (empty: the program's name) and on standard error as well. When the program ends on
// a signal or with the desktop session no box is shown, and standard error is then the one place
// where the failure is told.
void tellSaveFailed(const QString& text, const QString& caption = QString());

// Tells (tellSaveFailed) that a save of the settings file `ini` has just failed, with the reason
// of that save; the file keeps what it held before. A failure told here is not told again when
// the program ends.
void tellSettingsSaveFailed(const CIni& ini);
// Tells (tellSaveFailed) the first failed write of the settings file `ini` that has not been told
// yet (a setting written as a control changed); nothing when every write went through.
void tellUntoldSettingsFailure(const CIni& ini);

// Before a save over a file that could not be read whole: puts it aside (keepFileAside) and tells
// the user where it went. True when the save may go on (also when there is no such file any
// more); false with the system's reason in `error`.
bool setAsideUnreadFile(const QString& path, QString* error);

// The data file of a list that a window edits (Skeds.Dat, Split.Dat, ScanPreset.Dat, Startup.dat)
// as the window knows it. Each commit of the window saves it at once; a file that holds what the
// window would write is left as it is (its bytes and its time), and a file that was not read whole
// is set aside (told to the user) before it is first written, so nothing of it is lost.
class ListFile {
public:
    // The window has read the file: `bytes` is what it would write for what it read.
    void loaded(const QByteArray& bytes, bool readInPart);
    // The list differs from the file although it writes the same bytes (lines left out as read).
    void changed() { changed_ = true; }
    // Writes `bytes` to `path` through a temporary file and a rename, unless the file holds them.
    // A failure is told (tellSaveFailed) with `failure` made from the system's reason; false then,
    // and the next save tries again.
    bool save(const QString& path, const QByteArray& bytes, const std::function<QString(const QString&)>& failure);

private:
    QByteArray saved_;
    bool readInPart_ = false;
    bool changed_ = false;
};

}  // namespace vyx
