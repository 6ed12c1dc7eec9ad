#pragma once
// CVersionInfo reads the version record compiled into a binary (the program or a rig driver
// library) straight from its file, without loading it: the record is a marked byte block that
// the reader finds by scanning the file.
//
// A binary embeds its record once, at namespace scope in one of its sources:
//
//   VYX_VERSION_RECORD(1, 25, 0, 0,            // file version
//                      1, 25, 0, 0,            // product version
//                      "CompanyName\0OSTREL\0"
//                      "FileDescription\0CI-V control\0"
//                      "Comments\0\0");        // name, value pairs, each ended by \0
//
// The string values belong to the record's one translation (US English, code page 1252).
// VYX_VERSION_RECORD_NO_TRANSLATION makes a record without a translation list, which the reader
// refuses like a resource without one.
#include <QString>

#include <cstdint>

namespace vyx {

constexpr int kVersionMagicSize = 16;
constexpr int kVersionStringsSize = 1024;
constexpr std::uint32_t kVersionSignature = 0xFEEF04BD;
constexpr std::uint32_t kVersionTranslation = 0x04E40409;  // language 0x0409, code page 1252

// The record as it sits in the file (all fields little-endian).
struct VersionRecord {
    unsigned char magic[kVersionMagicSize];
    std::uint32_t recordSize;           // sizeof(VersionRecord)
    std::uint32_t fixedInfo[13];        // signature, struct version, file ms/ls, product ms/ls,
                                        // flags mask, flags, OS, type, subtype, date ms/ls
    std::uint32_t translationCount;     // 0 or 1
    std::uint32_t translation;          // language id low 16 bits, code page high 16 bits
    char strings[kVersionStringsSize];  // name\0value\0 ... ended by an empty name
};

}  // namespace vyx

// The marker bytes; the reader builds its search pattern at run time so that it never finds
// itself in a file.
#define VYX_VERSION_MAGIC_BYTES {'<', 'V', 'Y', 'X', '-', 'V', 'E', 'R', 'S', 'I', 'O', 'N', '-', 'R', 'E', '>'}

#define VYX_VERSION_RECORD_IMPL(count, f1, f2, f3, f4, p1, p2, p3, p4, strs)                          \
    extern "C" __attribute__((used, visibility("default"))) const vyx::VersionRecord vyx_version_record = { \
        VYX_VERSION_MAGIC_BYTES,                                                                  \
        sizeof(vyx::VersionRecord),                                                               \
        {vyx::kVersionSignature, 0x00010000u,                                                     \
         (std::uint32_t(f1) << 16) | std::uint32_t(f2), (std::uint32_t(f3) << 16) | std::uint32_t(f4), \
         (std::uint32_t(p1) << 16) | std::uint32_t(p2), (std::uint32_t(p3) << 16) | std::uint32_t(p4), \
         0x3Fu, 0u, 0x40004u, 1u, 0u, 0u, 0u},                                                    \
        count, (count) ? vyx::kVersionTranslation : 0u, strs}

#define VYX_VERSION_RECORD(f1, f2, f3, f4, p1, p2, p3, p4, strs) \
    VYX_VERSION_RECORD_IMPL(1u, f1, f2, f3, f4, p1, p2, p3, p4, strs)
#define VYX_VERSION_RECORD_NO_TRANSLATION(f1, f2, f3, f4, p1, p2, p3, p4, strs) \
    VYX_VERSION_RECORD_IMPL(0u, f1, f2, f3, f4, p1, p2, p3, p4, strs)

class CVersionInfo {
public:
    enum StringIndex {
        CompanyName = 0, FileDescription, FileVersion, InternalName, LegalCopyRight,
        OriginalFileName, ProductName, ProductVersion, Comments, LegalTrademarks,
        PrivateBuild, SpecialBuild
    };

    CVersionInfo();
    explicit CVersionInfo(const QString& path);
    explicit CVersionInfo(const char* path);
    ~CVersionInfo();
    CVersionInfo(const CVersionInfo&) = default;
    CVersionInfo& operator=(const CVersionInfo&) = default;

    bool Load(const QString& path);
    void Reset();
    bool IsLoaded() const { return !path_.isEmpty(); }
    QString GetPath() const { return path_; }

    // "%d.%d" of the product version's high (low) double word; empty when nothing is loaded.
    QString GetProductVersionHigh() const;
    QString GetProductVersionLow() const;
    QString GetFileVersionText() const;  // "a.b.c.d"; empty when nothing is loaded
    QString GetStringValue(int index) const;
    bool HasStringValue(int index) const;
    QString GetCodePageName() const;
    QString GetOsText(int stringId) const;
    QString GetFileTypeText(int stringId) const;
    std::uint32_t Translation() const { return translation_; }
    const std::uint32_t* FixedInfo() const { return fixedInfo_; }

    static const char* StringName(int index);  // nullptr above 11

    // The version text shown to the user: "%s.%d" of the high product version ("Beta" when its
    // first number is 0) and the low one's digits; the "Comments" value instead when not empty.
    // 1.25.0.0 gives 1.25.0, 1.25.3.12 gives 1.25.312, 0.9.1.0 gives Beta.10.
    QString GetVersionText() const;

    // The path of the running binary (the executable, or the library this code is linked into).
    static QString OwnBinaryPath();

private:
    QString path_;
    QByteArray block_;  // the string area of the record
    std::uint32_t translation_ = 0;
    std::uint32_t fixedInfo_[13] = {};
};
