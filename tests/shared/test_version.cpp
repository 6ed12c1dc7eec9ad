// The version record reader: records of real binaries read from their files, and the version text.
#include "shared/VersionInfo.h"

#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <cstring>
#include <dlfcn.h>

// This test program's own record.
VYX_VERSION_RECORD(1, 0, 0, 0, 0, 9, 1, 0,
                   "ProductName\0IC7000VYX\0"
                   "FileDescription\0Shared support tests\0");

namespace {

TEST(VersionInfoTest, ReadsADriverLibraryWithoutLoadingIt) {
    const QString path = QStringLiteral(VYX_TEST_DRIVER_PATH);
    CVersionInfo info(path);
    ASSERT_TRUE(info.IsLoaded());
    EXPECT_EQ(info.GetProductVersionHigh(), "1.25");
    EXPECT_EQ(info.GetProductVersionLow(), "3.12");
    EXPECT_EQ(info.GetFileVersionText(), "2.5.0.7");
    EXPECT_EQ(info.GetStringValue(CVersionInfo::FileDescription), "Test rig driver");
    EXPECT_EQ(info.GetStringValue(CVersionInfo::CompanyName), "OSTREL");
    // Comments is present even though its value is empty, and ProductName was never written.
    EXPECT_TRUE(info.HasStringValue(CVersionInfo::Comments));
    EXPECT_FALSE(info.HasStringValue(CVersionInfo::ProductName));
    // 12 is past the known string names, so it reads as empty and absent.
    EXPECT_EQ(info.GetStringValue(12), "");
    EXPECT_FALSE(info.HasStringValue(12));
    EXPECT_EQ(info.Translation(), vyx::kVersionTranslation);
    // An empty Comments value is kept, yet the text stays the one built from the product version.
    EXPECT_EQ(info.GetVersionText(), "1.25.312") << "an empty Comments value does not replace the text";
    // With RTLD_NOLOAD, dlopen returns a handle only for a library already in the process, so
    // nullptr shows the file was read without loading it.
    EXPECT_EQ(dlopen(QFile::encodeName(path).constData(), RTLD_LAZY | RTLD_NOLOAD), nullptr)
        << "the library was loaded to read its version";
}

TEST(VersionInfoTest, ReadsItsOwnBinary) {
    // This binary's own record is the one declared at the top of this file, with product version
    // 0.9.1.0.
    CVersionInfo own(CVersionInfo::OwnBinaryPath());
    ASSERT_TRUE(own.IsLoaded()) << CVersionInfo::OwnBinaryPath().toStdString();
    EXPECT_EQ(own.GetStringValue(CVersionInfo::FileDescription), "Shared support tests");
    EXPECT_EQ(own.GetVersionText(), "Beta.10");
}

TEST(VersionInfoTest, WithoutARecordOrATranslationEverythingIsEmpty) {
    QTemporaryDir dir;
    const QString plain = dir.filePath("plain.dll");
    QFile f(plain);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(QByteArray(4096, 'x'));
    f.close();
    // Four ways to fail: a record without a translation list, 4096 bytes with no record, a file
    // that does not exist, and an empty path.
    const QString candidates[] = {QStringLiteral(VYX_TEST_NOTRANSLATION_PATH), plain, dir.filePath("missing.dll"),
                                  QString()};
    for (const QString& p : candidates) {
        // A default-built object for each candidate, so each failure is seen on its own.
        CVersionInfo info;
        EXPECT_FALSE(info.Load(p)) << p.toStdString();
        EXPECT_FALSE(info.IsLoaded());
        EXPECT_EQ(info.GetProductVersionHigh(), "");
        EXPECT_EQ(info.GetProductVersionLow(), "");
        EXPECT_EQ(info.GetStringValue(CVersionInfo::FileDescription), "");
        EXPECT_FALSE(info.HasStringValue(CVersionInfo::FileDescription));
    }
    // A good load followed by a failed one leaves nothing of the first.
    CVersionInfo info(QStringLiteral(VYX_TEST_DRIVER_PATH));
    ASSERT_TRUE(info.IsLoaded());
    // The failed Load must also drop the strings read by the good one before it.
    EXPECT_FALSE(info.Load(plain));
    EXPECT_EQ(info.GetStringValue(CVersionInfo::FileDescription), "");
}

// A record written into a file by hand, with bytes around it, as a linker would place it.
QString recordFile(const QTemporaryDir& dir, const char* name, const std::uint32_t pv[4], const char* strings,
                   std::size_t stringsLength) {
    vyx::VersionRecord rec;
    // Zeroing first makes every field not set below, and the string area past the given bytes,
    // read as zero.
    std::memset(&rec, 0, sizeof rec);
    const unsigned char magic[] = VYX_VERSION_MAGIC_BYTES;
    std::memcpy(rec.magic, magic, sizeof magic);
    rec.recordSize = sizeof rec;
    rec.fixedInfo[0] = vyx::kVersionSignature;
    // Each word packs two parts as high << 16 | low; for {1, 25, 3, 12}, word 4 is 0x00010019 and
    // word 5 is 0x0003000C.
    rec.fixedInfo[4] = (pv[0] << 16) | pv[1];
    rec.fixedInfo[5] = (pv[2] << 16) | pv[3];
    rec.translationCount = 1;
    rec.translation = vyx::kVersionTranslation;
    // The length counts the literal's own closing zero, so "Comments\0Release candidate\0" copies
    // 8+1+17+1+1 = 28 bytes, and the list ends in two zeros.
    std::memcpy(rec.strings, strings, stringsLength);
    // 1000 filler bytes, then the first 8 bytes of the marker on their own, so the reader must
    // pass a partial match before it finds the real record; 300 zeros follow the record.
    QByteArray bytes(1000, '\x7F');
    bytes.append(reinterpret_cast<const char*>(rec.magic), 8);  // a stray half marker first
    bytes.append(reinterpret_cast<const char*>(&rec), sizeof rec);
    bytes.append(300, '\0');
    const QString path = dir.filePath(name);
    QFile f(path);
    f.open(QIODevice::WriteOnly);
    f.write(bytes);
    return path;
}

TEST(VersionInfoTest, VersionText) {
    QTemporaryDir dir;
    struct { std::uint32_t pv[4]; const char* strings; std::size_t length; const char* text; } cases[] = {
        {{1, 25, 0, 0}, "", 1, "1.25.0"},
        {{1, 25, 3, 12}, "", 1, "1.25.312"},
        {{0, 9, 1, 0}, "", 1, "Beta.10"},
        {{2, 0, 0, 1}, "Comments\0Release candidate\0", 28, "Release candidate"},
    };
    // n gives each case its own file, v0.dll to v3.dll.
    int n = 0;
    for (const auto& c : cases) {
        const QString p = recordFile(dir, QByteArray("v" + QByteArray::number(n++) + ".dll").constData(), c.pv,
                                     c.strings, c.length);
        CVersionInfo info(p);
        ASSERT_TRUE(info.IsLoaded());
        EXPECT_EQ(info.GetVersionText(), QString::fromLatin1(c.text));
    }
}

}  // namespace
