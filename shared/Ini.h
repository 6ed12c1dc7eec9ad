#pragma once
// CIni: the settings store. One object addresses one INI file by its path; every value is a
// single line of text after "key=". Every read names the default it returns when the key (or
// the file) is absent. Nothing is cached: each read goes to the file and each write rewrites the
// file whole (temporary file + rename), under a process-wide lock, so another thread never sees
// half a file and two writers never lose each other's change.
//
// Texts read back as they were written, in any script: each name and value is stored in the
// single-byte code page the files have always used when it fits, else in UTF-8
// (shared/TextCodec.h); a value that is not written keeps its bytes.
// "None" for a section, key or text argument is a null QString (QString()); an empty literal ""
// is an empty text, not none.
#include <QPoint>
#include <QRect>
#include <QString>
#include <QStringList>

#include <cstdint>

class CIni {
public:
    CIni();
    explicit CIni(const QString& path);
    virtual ~CIni();
    CIni(const CIni&) = default;
    CIni& operator=(const CIni&) = default;

    // A null path empties the current one.
    void SetPathName(const QString& path);
    QString GetPathName() const;
    // Copies at most size-1 characters and a terminating zero; returns the length copied.
    int GetPathName(char* buffer, int size) const;

    // ---- single values -------------------------------------------------------------------
    QString ReadRaw(const QString& section, const QString& key, const QString& def = QString()) const;
    QString GetString(const QString& section, const QString& key, const QString& def = QString()) const;
    // Copies at most size-1 characters of the value (or default) and always terminates the
    // buffer (when size > 0); the program's build copies at most 64 characters. Returns the
    // number of characters copied; without a buffer, the value's length.
    int GetStringBuf(const QString& section, const QString& key, char* buffer, int size,
                     const QString& def = QString()) const;
    bool WriteString(const QString& section, const QString& key, const QString& value);
    bool AppendString(const QString& section, const QString& key, const QString& text);

    // Bases 2, 8 and 16 as given; any other base means 10.
    int GetInt(const QString& section, const QString& key, int def, int base = 10) const;
    bool WriteInt(const QString& section, const QString& key, int value, int base = 10);
    bool AddInt(const QString& section, const QString& key, int delta, int base = 10);
    unsigned GetUInt(const QString& section, const QString& key, unsigned def, int base = 10) const;
    bool WriteUInt(const QString& section, const QString& key, unsigned value, int base = 10);
    bool AddUInt(const QString& section, const QString& key, unsigned delta, int base = 10);

    bool GetBool(const QString& section, const QString& key, bool def) const;
    bool WriteBool(const QString& section, const QString& key, bool value);
    bool ToggleBool(const QString& section, const QString& key);

    double GetDouble(const QString& section, const QString& key, double def) const;
    bool WriteDouble(const QString& section, const QString& key, double value, int decimals = 0);
    bool AddDouble(const QString& section, const QString& key, double delta, int decimals = 0);

    char GetChar(const QString& section, const QString& key, char def) const;
    bool WriteChar(const QString& section, const QString& key, char c);

    QPoint GetPoint(const QString& section, const QString& key, const QPoint& def) const;
    bool WritePoint(const QString& section, const QString& key, const QPoint& pt);
    QRect GetRect(const QString& section, const QString& key, const QRect& def) const;
    bool WriteRect(const QString& section, const QString& key, const QRect& rc);

    // A byte block stored as two hex digits per byte. Skips `offset` bytes and copies at most
    // `size`; returns the count copied, or without a buffer the count after the offset. Any
    // character that is not a hex digit makes the whole value unreadable (0).
    int GetBinary(const QString& section, const QString& key, std::uint8_t* buffer, int size,
                  int offset = 0) const;
    bool WriteBinary(const QString& section, const QString& key, const std::uint8_t* bytes, int length);
    bool AppendBinary(const QString& section, const QString& key, const std::uint8_t* bytes, int length);

    // Fixed-argument forms the main program uses.
    bool WriteFreq(const QString& section, unsigned value);             // key "FREQUENZA", "%u"
    int GetHex8(const QString& key, std::uint8_t* buffer8) const;       // [Setup], 8 bytes
    bool WriteHex8(const QString& key, const std::uint8_t* bytes8);     // [Setup], 8 bytes

    // One change of WriteBatch: a value written, or (remove) the key deleted.
    struct Change {
        QString section;
        QString key;
        QString value;
        bool remove = false;
    };
    // Applies the changes in order and saves the file once, so that either all of them or none
    // reach it. False (nothing written) when a section or key is null or the file fails.
    bool WriteBatch(const QList<Change>& changes);

    bool KeyExists(const QString& section, const QString& key) const;
    bool DeleteKey(const QString& section, const QString& key);
    bool CopyKey(const QString& section, const QString& key, const QString& targetSection,
                 const QString& targetKey, bool failIfExists);
    bool MoveKey(const QString& section, const QString& key, const QString& targetSection,
                 const QString& targetKey, bool failIfExists);

    // ---- lists, sections and keys --------------------------------------------------------
    // Buffer form: items zero-separated, one more zero at the end; returns the characters
    // written (each item's zero included, the final zero not). Without a buffer: the size needed.
    int GetStringList(const QString& section, const QString& key, char* buffer, int size,
                      const QString& delimiter = QString(), bool trim = true) const;
    int GetStringList(const QString& section, const QString& key, QStringList& list,
                      const QString& delimiter = QString()) const;
    bool WriteStringList(const QString& section, const QString& key, const QStringList& list,
                         int count = -1, const QString& delimiter = QString());

    bool SectionExists(const QString& section) const;
    int GetSectionNames(char* buffer, int size) const;
    void GetSectionNames(QStringList& names) const;
    int GetSectionEntries(const QString& section, char* buffer, int size) const;
    void GetSectionEntries(const QString& section, QStringList& lines) const;
    int GetKeyList(const QString& section, char* buffer, int size) const;
    void GetKeyList(const QString& section, QStringList& keys) const;
    bool DeleteSection(const QString& section);
    bool CopySection(const QString& source, const QString& target, bool failIfExists);
    bool MoveSection(const QString& source, const QString& target, bool failIfExists);

    // Why the last operation failed (an unreadable file, a folder without write rights ...);
    // empty after a success. A file that exists but cannot be read is never written over.
    QString LastError() const;
    // False when the file exists but cannot be read; true for a readable or a missing file.
    bool IsReadable() const;
    // The writes keep no-error forms for their callers; this tells why a write of this file
    // failed since the last call (the first failure, by any CIni of the process), empty when
    // every write went through.
    QString TakeWriteFailure() const;

private:
    QString path_;
    mutable QString lastError_;
};
