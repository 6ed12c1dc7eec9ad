/*
 * Tells the user about data files that were read only in part, could not be read or could not be
 * saved, and moves such files aside before a save writes over them. Every notice about a file goes
 * through firstTime. Its mutex-guarded set of absolute paths and topics is shared by all the tell
 * functions, so a path is told about once per run. A failed save is written to the diagnostic
 * output and also shown in a box. ListFile remembers the bytes last read or written, so a save of
 * the same bytes leaves the file untouched, and it puts a file read in part aside
 * (setAsideUnreadFile) before its first write.
 */
#include "shared/DataFiles.h"

#include "platform/Diagnostics.h"
#include "platform/MessageBoxService.h"
#include "platform/ProgramFolder.h"
#include "platform/WinTypes.h"
#include "shared/Ini.h"
#include "shared/Language.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMutex>
#include <QSet>

#include <cerrno>
#include <cstdio>
#include <cstring>

namespace vyx {

namespace {
// True the first time it is asked about a file in this run (about one `topic` of it, when given).
bool firstTime(const QString& path, const QString& topic = QString()) {
    // The set and its mutex are function statics shared by every caller, so a notice asked for
    // from several threads still comes once.
    static QMutex mutex;
    static QSet<QString> told;
    QMutexLocker lock(&mutex);
    // The absolute path makes a relative and an absolute name of one file count as one; the
    // newline keeps the path and the topic apart in the key.
    const QString key = QFileInfo(path).absoluteFilePath() + QLatin1Char('\n') + topic;
    if (told.contains(key)) return false;
    told.insert(key);
    return true;
}
}  // namespace

void tellFileCutShort(const QString& path, const QString& what) {
    // No topic: this, tellFileReadInPart and tellFileUnreadable share one entry per path, so only
    // the first of them for a given file is shown.
    if (!firstTime(path)) return;
    CLanguage& language = theLanguage();
    language.MessageBoxText(
        language.Translate(QStringLiteral("The file %1 holds more than the program can read (%2). What lies within "
                                          "that was read; the file is kept: a save puts it aside as %1.refused."))
            .arg(QDir::toNativeSeparators(path), what),
        MB_OK | MB_ICONWARNING);
}

void tellFileReadInPart(const QString& path, const QString& what) {
    if (!firstTime(path)) return;
    CLanguage& language = theLanguage();
    language.MessageBoxText(language.Translate(QStringLiteral("The file %1 holds more than the program can read (%2). "
                                                              "What lies within that was read; the file is left as it is."))
                                .arg(QDir::toNativeSeparators(path), what),
                            MB_OK | MB_ICONWARNING);
}

void tellFileOnce(const QString& path, const QString& text, unsigned icon) {
    // The text is the topic, so each different message about the same file is still shown, once.
    if (!firstTime(path, text)) return;
    theLanguage().MessageBoxText(text, MB_OK | icon);
}

QString asideFileName(const QString& path) {
    QString aside = path + QStringLiteral(".refused");
    // Tries ".refused", then ".refused1", ".refused2" and so on; with ".refused" and ".refused1"
    // taken it returns path + ".refused2".
    for (int i = 1; QFileInfo::exists(aside); ++i) aside = path + QStringLiteral(".refused%1").arg(i);
    return aside;
}

QString keepFileAside(const QString& path) {
    const QString aside = asideFileName(path);
    // Empty on failure; setAsideUnreadFile reads errno right after this call for the reason.
    return replaceFile(path, aside) ? aside : QString();
}

}  // namespace vyx

namespace vyx {

void tellFileUnreadable(const QString& path, const QString& why) {
    if (!firstTime(path)) return;
    CLanguage& language = theLanguage();
    language.MessageBoxText(language.Translate(QStringLiteral("The file %1 cannot be read: %2\nWhat you add is saved in a "
                                                              "new file; this one is then kept as %1.refused."))
                                .arg(QDir::toNativeSeparators(path), why),
                            MB_OK | MB_ICONWARNING);
}

void tellSaveFailed(const QString& text, const QString& caption) {
#ifdef VYX_DRIVER_BUILD
    const char* program = "VYXClient2";
#else
    const char* program = "IC7000VYX";
#endif
    QString line = text;
    // Double line ends are replaced first so a paragraph break becomes one space ("a\n\nb" gives
    // "a b"), keeping the diagnostic record on one line.
    line.replace(QStringLiteral("\n\n"), QStringLiteral(" ")).replace(QLatin1Char('\n'), QLatin1Char(' '));
    // Prefixed with the build's program name, chosen by VYX_DRIVER_BUILD above.
    vyx::writeDiagnosticLine(QByteArray(program) + ": " + line.toLocal8Bit());
    messageBox(text, caption, MB_OK | MB_ICONERROR);
}

namespace {
void tellSettingsNotSaved(const QString& why) {
    tellSaveFailed(
        theLanguage()
            .Translate(QStringLiteral("The settings could not be saved:\n%1\n\nThe settings file was left as it was before."))
            .arg(why));
}
}  // namespace

void tellSettingsSaveFailed(const CIni& ini) {
    const QString why = ini.LastError();
    const QString untold = ini.TakeWriteFailure();
    // The reason of the last call is preferred; without one, the pending write failure is used,
    // and taking it here keeps it from being told again.
    tellSettingsNotSaved(why.isEmpty() ? untold : why);
}

void tellUntoldSettingsFailure(const CIni& ini) {
    const QString why = ini.TakeWriteFailure();
    // Nothing is shown when no write failure is pending.
    if (!why.isEmpty()) tellSettingsNotSaved(why);
}

bool setAsideUnreadFile(const QString& path, QString* error) {
    // Nothing to keep when the file is gone, so the save may go on.
    if (!QFileInfo::exists(path)) return true;
    const QString aside = keepFileAside(path);
    if (aside.isEmpty()) {
        // errno is turned into text before any other call can change it.
        if (error) *error = QString::fromLocal8Bit(std::strerror(errno));
        return false;
    }
    CLanguage& language = theLanguage();
    language.MessageBoxText(language.Translate(QStringLiteral("The file %1 was not read whole: it is kept as %2, and "
                                                              "what is saved now goes to a new %1."))
                                .arg(QDir::toNativeSeparators(path), QDir::toNativeSeparators(aside)),
                            MB_OK | MB_ICONINFORMATION);
    return true;
}

void ListFile::loaded(const QByteArray& bytes, bool readInPart) {
    // These bytes become the baseline that save compares against to decide whether a write is
    // needed.
    saved_ = bytes;
    readInPart_ = readInPart;
    changed_ = false;
}

bool ListFile::save(const QString& path, const QByteArray& bytes,
                    const std::function<QString(const QString&)>& failure) {
    // Same bytes and no change: the file is not rewritten, so its content and its time stay as
    // they were.
    if (bytes == saved_ && !changed_) return true;
    QString error;
    if (readInPart_) {
        if (!setAsideUnreadFile(path, &error)) {
            tellSaveFailed(failure(error));
            return false;
        }
        // Cleared only after the file was set aside, so a failed set-aside is tried again on the
        // next save.
        readInPart_ = false;
    }
    // A failed write leaves saved_ and changed_ as they were, so the next save writes again.
    if (!writeFileAtomically(path, bytes, &error)) {
        tellSaveFailed(failure(error));
        return false;
    }
    saved_ = bytes;
    changed_ = false;
    return true;
}

}  // namespace vyx
