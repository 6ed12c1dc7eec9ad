#pragma once
// What the utility page tests share: a main window stand-in for the page (FakeTools beside the
// companions' FakeMainDialog), archives written entry by entry, and a byte-for-byte picture of
// a folder.
#include "tests/integration/FakeMainDialog.h"
#include "tools/UtilityHost.h"

#include <QByteArray>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QMap>
#include <QString>
#include <QStringList>

#include <minizip/zip.h>
#include <zlib.h>

namespace vyxtest {

class FakeTools : public vyx::UtilityHost {
public:
    void SaveSettings() override {
        calls << "SaveSettings";
        if (onSave) onSave();
    }
    void ShutDown() override { calls << "ShutDown"; }
    void RunSetup() override { calls << "RunSetup"; }
    void RunHelperProgram(bool update) override { calls << QStringLiteral("RunHelperProgram %1").arg(update); }
    void PlaceFloatingWindow(vyx::FloatingWindow w, bool show) override {
        calls << QStringLiteral("Place %1 %2").arg(int(w)).arg(show);
    }
    void HideMemoryBanks() override { calls << "HideMemoryBanks"; }
    QStringList splitPresetLines() const override { return splits; }
    QStringList skedLines() const override { return skeds; }
    void PrintMemoryBanks() override { calls << "PrintMemoryBanks"; }
    QString mainCaption() const override { return QStringLiteral("IC7000VYX - 1.25.0"); }

    QStringList calls;
    QStringList splits;
    QStringList skeds;
    std::function<void()> onSave;
};

struct ZipEntry {
    QString name;
    QByteArray bytes;
    bool stored = false;  // no compression: the bytes stand as they are in the archive
};

// An archive with exactly these entries, in this order.
inline bool writeZip(const QString& path, const QList<ZipEntry>& entries) {
    zipFile zip = zipOpen64(QFile::encodeName(path).constData(), APPEND_STATUS_CREATE);
    if (!zip) return false;
    bool ok = true;
    for (const ZipEntry& e : entries) {
        zip_fileinfo info{};
        const QByteArray name = e.name.toLatin1();  // as archives written on Windows hold them
        ok = ok && zipOpenNewFileInZip64(zip, name.constData(), &info, nullptr, 0, nullptr, 0, nullptr,
                                         e.stored ? 0 : Z_DEFLATED, e.stored ? 0 : Z_DEFAULT_COMPRESSION, 0) == ZIP_OK;
        ok = ok && zipWriteInFileInZip(zip, e.bytes.constData(), unsigned(e.bytes.size())) == ZIP_OK;
        ok = ok && zipCloseFileInZip(zip) == ZIP_OK;
    }
    return zipClose(zip, nullptr) == ZIP_OK && ok;
}

// Every file under `folder` (hidden ones too) with its bytes.
inline QMap<QString, QByteArray> folderPicture(const QString& folder) {
    QMap<QString, QByteArray> picture;
    QDirIterator it(folder, QDir::Files | QDir::Hidden | QDir::System, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        QFile f(path);
        picture.insert(QDir(folder).relativeFilePath(path), f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("?"));
    }
    return picture;
}

inline void writeFile(const QString& path, const QByteArray& bytes) {
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile f(path);
    if (f.open(QIODevice::WriteOnly | QIODevice::Truncate)) f.write(bytes);
}

inline QByteArray readFile(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

}  // namespace vyxtest
