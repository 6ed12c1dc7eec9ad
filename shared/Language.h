#pragma once
// CLanguage: the language table. The program's own texts are the source language; a language
// file ("*.lng") maps source texts to translations. While no file is loaded the table is
// inactive and every text passes unchanged.
//
// Language file (8-bit Windows-1252 text, CR LF or LF):
//   line 1      must contain the language-file marker anywhere in it
//   HELP=name   names the help file (a bare file name; anything with a path is refused)
//   "source"="translation"   an entry; C escapes (\n, \t, \", \\ ...) are decoded
//   any other line is ignored (blank lines, comments)
//
// Each binary (the program and the network driver) has its own table: theLanguage().
#include <QHash>
#include <QString>
#include <QStringList>

#include <cstdint>
#include <initializer_list>
#include <vector>

class QComboBox;
class QListWidget;
class QWidget;

namespace vyx {

// One argument of a printf-style format. Formatting never reads past the arguments given and
// never reads an argument as another type: a missing argument formats as 0 or empty.
class FormatArg {
public:
    enum Kind { Int, UInt, Double, Text };
    FormatArg(int v) : kind_(Int), i_(v) {}
    FormatArg(long v) : kind_(Int), i_(v) {}
    FormatArg(long long v) : kind_(Int), i_(v) {}
    FormatArg(unsigned v) : kind_(UInt), u_(v) {}
    FormatArg(unsigned long v) : kind_(UInt), u_(v) {}
    FormatArg(unsigned long long v) : kind_(UInt), u_(v) {}
    FormatArg(char v) : kind_(Int), i_(static_cast<unsigned char>(v)) {}
    FormatArg(unsigned char v) : kind_(UInt), u_(v) {}
    FormatArg(double v) : kind_(Double), d_(v) {}
    FormatArg(const char* v) : kind_(Text), s_(QString::fromLatin1(v ? v : "")) {}
    FormatArg(const QString& v) : kind_(Text), s_(v) {}
    Kind kind() const { return kind_; }
    long long toInt() const;
    unsigned long long toUInt() const;
    double toDouble() const;
    QString toText() const;

private:
    Kind kind_;
    long long i_ = 0;
    unsigned long long u_ = 0;
    double d_ = 0;
    QString s_;
};

// printf-style formatting (%d %i %u %x %X %o %c %s %f %e %g %p %%, flags, width, precision,
// '*', length modifiers accepted and ignored).
QString formatPrintf(const QString& format, const std::vector<FormatArg>& args);
// The conversion characters of a printf format in order ("%%" skipped, '*' counted as 'd').
QString printfConversions(const QString& format);
// Message inserts as the system's message formatter has them: %1..%99 (optionally %n!fmt!),
// %% %n %r %t %0 %. %! "% ".
QString formatMessage(const QString& format, const QStringList& inserts);

}  // namespace vyx

class CLanguage {
public:
    CLanguage();
    ~CLanguage();
    CLanguage(const CLanguage&) = delete;
    CLanguage& operator=(const CLanguage&) = delete;

    // What a language file can hold: the program's every text translated many times over. A file
    // that holds more is read up to the first limit it reaches and the user is told once; the
    // file is left as it is.
    static constexpr int kMaxEntries = 20000;
    static constexpr qsizetype kMaxLineBytes = 16 * 1024;
    static constexpr qsizetype kMaxFileBytes = 4 * 1024 * 1024;

    // 0 when loaded (also for a file with the marker and no entries, which leaves the table
    // inactive); non-zero otherwise: 1 no marker, 2 cannot open or read. A failed load leaves the
    // table empty and inactive. With setHelpFile, a HELP= line names the help file (see
    // HelpFilePath()).
    int Load(const QString& path, bool setHelpFile);
    // Why the last Load failed, in words; empty after success.
    QString LastError() const { return lastError_; }

    QString Translate(const QString& text) const;
    QString TranslateId(int id) const;
    QString GetText(int id) const { return TranslateId(id); }
    QString& TranslateId(QString& out, int id) const { return out = TranslateId(id); }
    QString& GetText(QString& out, int id) const { return out = TranslateId(id); }

    // Message boxes through the program's message-box service, captioned with the application's
    // name. `helpId` is the help context (the main program's build always uses 0 for texts).
    int MessageBox(int id, unsigned type = 0, unsigned helpId = 0) const;
    int MessageBoxText(const QString& text, unsigned type = 0, unsigned helpId = 0) const;

    // printf-style formatting of a translated text. A translation is used as the format only
    // when its conversions match the source's; otherwise the source text is the format.
    template <typename... A>
    QString FormatId(int id, const A&... args) const { return formatIdV(id, {vyx::FormatArg(args)...}); }
    template <typename... A>
    QString FormatText(const QString& format, const A&... args) const {
        return formatTextV(format, {vyx::FormatArg(args)...});
    }
    QString formatIdV(int id, const std::vector<vyx::FormatArg>& args) const;
    QString formatTextV(const QString& format, const std::vector<vyx::FormatArg>& args) const;

    // Message inserts "%1", "%2" ... filled with the texts in order.
    QString FormatMessageId(int id, const QStringList& inserts) const;
    QString FormatMessageText(const QString& format, const QStringList& inserts) const;
    QString FormatString1(int id, const QString& text1) const;
    QString FormatString2(int id, const QString& text1, const QString& text2) const;
    void FormatString1(QString& out, int id, const QString& text1) const { out = FormatString1(id, text1); }
    void FormatString2(QString& out, int id, const QString& t1, const QString& t2) const {
        out = FormatString2(id, t1, t2);
    }

    // While active: the text of every descendant control (labels, buttons, group boxes, edits,
    // tab titles) and then the window's own caption are replaced by their translations.
    void TranslateDialog(QWidget* window) const;

    // Language files: files "*.lng" of the folder whose first line holds the marker.
    bool FindLanguageFiles(const QString& folder);
    bool FillLanguageCombo(const QString& folder, QComboBox* combo);
    bool FillLanguageList(const QString& folder, QListWidget* list);
    QString GetLanguageFile(int index) const;
    const QStringList& GetLanguageFiles() const { return languageFiles_; }
    QString GetFileName() const { return fileName_; }
    QString GetHelpName() const { return helpName_; }
    // The help file named by the last HELP= line (program folder + name) when Load was asked to
    // set it; empty otherwise.
    QString HelpFilePath() const { return helpFilePath_; }
    bool IsActive() const { return active_ != 0; }
    int EntryCount() const { return static_cast<int>(sources_.size()); }

    static QByteArray Unscramble(const QByteArray& scrambled);
    static QString DecodeEscapes(const QString& text);
    // The marker every language file carries in its first line.
    static QString Marker();

private:
    void clear();
    void buildIndex();
    static int letterCode(const QString& text);

    QStringList translations_;
    QStringList sources_;
    QStringList languageFiles_;
    QString fileName_;
    QString helpName_;
    QString helpFilePath_;
    QString lastError_;
    std::vector<std::int32_t> firstByLetter_;
    std::vector<std::int32_t> endByLetter_;
    QHash<QString, int> index_;  // source -> the entry Translate finds (see buildIndex)
    std::uint8_t active_ = 0;
};

// The table of this binary (the program's, or the network driver's own).
CLanguage& theLanguage();
