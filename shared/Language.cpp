#include "shared/Language.h"

#include "platform/MessageBoxService.h"
#include "platform/ProgramFolder.h"
#include "shared/DataFiles.h"
#include "resources/StringTable.h"

#include <QAbstractButton>
#include <QComboBox>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QGroupBox>
#include <QLabel>
#include <QListWidget>
#include <QStringDecoder>
#include <QTabWidget>
#include <QWidget>

#include <algorithm>
#include <array>

namespace {

constexpr int kLetterCodes = 65536;

// The language-file marker, kept scrambled in the program (XOR with a repeating 8-byte key).
constexpr std::array<unsigned char, 8> kScrambleKey = {0x5A, 0xC3, 0x17, 0x8E, 0x21, 0x6B, 0xF4, 0x39};
constexpr char kPlainMarker[] = "#IC7000VYX-LANGUAGE#";
constexpr std::array<unsigned char, sizeof(kPlainMarker)> scramble() {
    std::array<unsigned char, sizeof(kPlainMarker)> out{};
    for (size_t i = 0; i < sizeof(kPlainMarker); ++i)
        out[i] = static_cast<unsigned char>(static_cast<unsigned char>(kPlainMarker[i]) ^ kScrambleKey[i % 8]);
    return out;
}
constexpr auto kScrambledMarker = scramble();

QString trimSpaces(const QString& s) {
    int b = 0, e = s.size();
    while (b < e && s[b] == ' ') ++b;
    while (e > b && s[e - 1] == ' ') --e;
    return s.mid(b, e - b);
}

// A help file is named by its bare file name; it is opened from the program folder.
bool isBareFileName(const QString& name) {
    if (name.isEmpty() || name == "." || name == "..") return false;
    for (QChar c : name)
        if (c == '/' || c == '\\' || c == ':' || c.unicode() < 32) return false;
    return true;
}

// The caption of the table's message boxes: the driver's name, or in the program the name of its
// executable (the message-box service's caption, which start-up sets).
QString applicationName() {
#ifdef VYX_DRIVER_BUILD
    return QStringLiteral("VYXClient2");
#else
    return vyx::defaultMessageBoxCaption();
#endif
}

QString firstLine(const QString& path, bool* ok) {
    QFile f(path);
    *ok = f.open(QIODevice::ReadOnly);
    if (!*ok) return QString();
    QByteArray line = f.readLine(64 * 1024);
    while (line.endsWith('\n') || line.endsWith('\r')) line.chop(1);
    return QString::fromLatin1(line);
}

}  // namespace

CLanguage::CLanguage() : firstByLetter_(kLetterCodes, -1), endByLetter_(kLetterCodes, -1) {}

CLanguage::~CLanguage() { clear(); }

void CLanguage::clear() {
    active_ = 0;
    fileName_.clear();
    translations_.clear();
    sources_.clear();
    index_.clear();
    std::fill(firstByLetter_.begin(), firstByLetter_.end(), -1);
    std::fill(endByLetter_.begin(), endByLetter_.end(), -1);
}

QByteArray CLanguage::Unscramble(const QByteArray& scrambled) {
    QByteArray out;
    for (int i = 0; i < scrambled.size(); ++i) {
        const char c = static_cast<char>(static_cast<unsigned char>(scrambled[i]) ^ kScrambleKey[static_cast<size_t>(i) % 8]);
        if (c == 0) break;
        out += c;
    }
    return out;
}

QString CLanguage::Marker() {
    return QString::fromLatin1(Unscramble(QByteArray(reinterpret_cast<const char*>(kScrambledMarker.data()),
                                                     static_cast<int>(kScrambledMarker.size()))));
}

int CLanguage::letterCode(const QString& text) {
    if (text.isEmpty()) return 0;
    const ushort c = text[0].unicode();
    return (c >= 'a' && c <= 'z') ? c - 'a' + 'A' : c;
}

QString CLanguage::DecodeEscapes(const QString& text) {
    if (text.size() < 2 || !text.contains('\\')) return text;
    QString out;
    out.reserve(text.size());
    for (int i = 0; i < text.size(); ++i) {
        if (text[i] != '\\') {
            out += text[i];
            continue;
        }
        if (i + 1 >= text.size()) break;  // a trailing backslash is dropped
        const QChar n = text[++i];
        switch (n.toLatin1()) {
        case '"': case '\'': case '\\': out += n; break;
        case 'a': out += QChar(7); break;
        case 'b': out += QChar(8); break;
        case 'f': out += QChar(12); break;
        case 'n': out += QChar(10); break;
        case 'r': out += QChar(13); break;
        case 't': out += QChar(9); break;
        case 'v': out += QChar(11); break;
        default: break;  // an unknown escape is dropped with its character
        }
    }
    return out;
}

int CLanguage::Load(const QString& path, bool setHelpFile) {
    clear();
    lastError_.clear();
    auto cannotOpen = [&](const QString& why) {
        lastError_ = QStringLiteral("The language file %1 cannot be opened%2").arg(path, why.isEmpty() ? QString() : ": " + why);
        return 2;
    };
    if (path.isEmpty() || QFileInfo(path).isDir()) return cannotOpen(QString());
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly)) return cannotOpen(f.errorString());
    // No more than a language file can hold is read, whatever the file's size.
    QByteArray data = f.read(f.isSequential() ? kMaxFileBytes : std::min<qint64>(kMaxFileBytes, f.size()));
    if (!f.atEnd() && data.size() < kMaxFileBytes) data += f.read(kMaxFileBytes - data.size());
    if (f.error() != QFileDevice::NoError) return cannotOpen(f.errorString());
    bool cutShort = !f.atEnd();
    f.close();

    // Language files are Windows-1252 text (the euro sign and typographic quotes included);
    // Latin-1 where the system has no such codec.
    QStringDecoder cp1252("windows-1252");
    auto decode = [&](QByteArrayView bytes) {
        return cp1252.isValid() ? QString(cp1252.decode(bytes)) : QString::fromLatin1(bytes);
    };
    // The lines one by one, each without its CR LF or LF; a line longer than a language file's
    // lines, or the last line of a file read in part, ends the reading.
    qsizetype at = 0;
    auto nextLine = [&](QString* line) {
        if (at >= data.size()) return false;
        qsizetype end = data.indexOf('\n', at);
        if (end < 0) {
            if (cutShort) return false;
            end = data.size();
        }
        qsizetype length = end - at;
        if (length > 0 && data[end - 1] == '\r') --length;
        if (length > kMaxLineBytes) {
            cutShort = true;
            return false;
        }
        *line = decode(QByteArrayView(data.constData() + at, length));
        at = end + 1;
        return true;
    };

    QString line;
    if (!nextLine(&line) && at == 0) line = decode(QByteArrayView(data.constData(), std::min<qsizetype>(data.size(), kMaxLineBytes)));
    if (!line.contains(Marker())) {
        lastError_ = QStringLiteral("%1 is not a language file of this program (its first line lacks the marker).").arg(path);
        return 1;
    }
    int prev = 0;
    while (nextLine(&line)) {
        line = trimSpaces(line);
        if (line.left(5).compare(QLatin1String("HELP="), Qt::CaseInsensitive) == 0) {
            // The last HELP= line names the help file; an empty one names none. A name with a
            // path is refused: help opens from the program folder only.
            const QString name = line.mid(5);
            if (name.isEmpty() || isBareFileName(name)) helpName_ = name;
            continue;
        }
        const int split = line.indexOf(QLatin1String("\"="));
        if (split < 0) continue;
        if (sources_.size() >= kMaxEntries) {
            cutShort = true;
            break;
        }
        // The source lies between the line's first character and the split; a line that begins
        // with the split has an empty one.
        const QString source = split < 1 ? QString() : trimSpaces(DecodeEscapes(line.mid(1, split - 1)));
        const int start = split + 3;
        const int length = line.size() - 1 - start;
        QString translation = length > 0 ? DecodeEscapes(line.mid(start, length)) : QString();
        if (translation == source) translation.clear();
        const int c = letterCode(source);
        if (c != prev) {
            if (prev != 0) endByLetter_[prev] = static_cast<int>(sources_.size());
            firstByLetter_[c] = static_cast<int>(sources_.size()) + 1;
            prev = c;
        }
        sources_.append(source);
        translations_.append(translation);
    }
    data.clear();
    if (!sources_.isEmpty()) {
        if (prev != 0) endByLetter_[prev] = static_cast<int>(sources_.size()) + 1;
        fileName_ = path;
        active_ = 1;
        buildIndex();
    } else {
        sources_.clear();
        translations_.clear();
    }
    if (setHelpFile && !helpName_.isEmpty()) helpFilePath_ = QDir(vyx::programFolder()).filePath(helpName_);
    if (cutShort)
        vyx::tellFileReadInPart(path, QStringLiteral("%1 entries, %2 MB, lines of at most %3 characters")
                                          .arg(kMaxEntries)
                                          .arg(kMaxFileBytes / (1024 * 1024))
                                          .arg(kMaxLineBytes));
    return 0;
}

// The entry each text finds: the first one of its letter's group (as the letter tables bound it)
// with the same source and a translation. Found in one step, whatever the size of the table.
void CLanguage::buildIndex() {
    const int count = static_cast<int>(sources_.size());
    index_.reserve(count);
    for (int i = 0; i < count; ++i) {
        if (translations_[i].isEmpty()) continue;
        const int c = letterCode(sources_[i]);
        const int start = std::max(firstByLetter_[c] - 1, 0);
        int end = endByLetter_[c];
        if (end < 0 || end > count) end = count;
        if (i >= start && i < end && !index_.contains(sources_[i])) index_.insert(sources_[i], i);
    }
}

QString CLanguage::Translate(const QString& text) const {
    if (!active_ || text.isEmpty()) return text;
    const QString t = trimSpaces(text);
    const auto it = index_.constFind(t);
    return it != index_.constEnd() ? translations_[*it] : t;
}

QString CLanguage::TranslateId(int id) const {
    const QString source = vyx::loadString(id);
    return source.isEmpty() ? QString() : Translate(source);
}

int CLanguage::MessageBox(int id, unsigned type, unsigned helpId) const {
    (void)helpId;  // the message box service has no help button; F1 help belongs to dialogs
    return vyx::messageBox(TranslateId(id), applicationName(), type);
}

int CLanguage::MessageBoxText(const QString& text, unsigned type, unsigned helpId) const {
#ifdef VYX_DRIVER_BUILD
    (void)helpId;
#else
    helpId = 0;  // the program's build always shows text boxes without a help context
    (void)helpId;
#endif
    return vyx::messageBox(Translate(text), applicationName(), type);
}

QString CLanguage::formatTextV(const QString& format, const std::vector<vyx::FormatArg>& args) const {
    const QString translated = Translate(format);
    // A translation whose conversions differ from the source's would read the arguments wrongly.
    const bool usable = vyx::printfConversions(translated) == vyx::printfConversions(format);
    return vyx::formatPrintf(usable ? translated : format, args);
}

QString CLanguage::formatIdV(int id, const std::vector<vyx::FormatArg>& args) const {
    return formatTextV(vyx::loadString(id), args);
}

QString CLanguage::FormatMessageText(const QString& format, const QStringList& inserts) const {
    return vyx::formatMessage(Translate(format), inserts);
}

QString CLanguage::FormatMessageId(int id, const QStringList& inserts) const {
    return FormatMessageText(vyx::loadString(id), inserts);
}

QString CLanguage::FormatString1(int id, const QString& text1) const { return FormatMessageId(id, {text1}); }

QString CLanguage::FormatString2(int id, const QString& text1, const QString& text2) const {
    return FormatMessageId(id, {text1, text2});
}

void CLanguage::TranslateDialog(QWidget* window) const {
    if (!active_ || !window) return;
    const QList<QWidget*> children = window->findChildren<QWidget*>();
    for (QWidget* w : children) {
        if (w->isWindow()) continue;  // owned windows translate themselves
        if (auto* label = qobject_cast<QLabel*>(w)) {
            if (!label->text().isEmpty()) label->setText(Translate(label->text()));
        } else if (auto* button = qobject_cast<QAbstractButton*>(w)) {
            if (!button->text().isEmpty()) button->setText(Translate(button->text()));
        } else if (auto* group = qobject_cast<QGroupBox*>(w)) {
            if (!group->title().isEmpty()) group->setTitle(Translate(group->title()));
        }
        if (auto* tabs = qobject_cast<QTabWidget*>(w)) {
            for (int i = 0; i < tabs->count(); ++i) tabs->setTabText(i, Translate(tabs->tabText(i)));
        }
    }
    if (!window->windowTitle().isEmpty()) window->setWindowTitle(Translate(window->windowTitle()));
}

bool CLanguage::FindLanguageFiles(const QString& folder) {
    languageFiles_.clear();
    const QString dirPath = folder.isEmpty() ? QStringLiteral(".") : folder;
    QDir dir(dirPath);
    // Everything the pattern finds counts as found; what cannot be opened as a file (a folder, a
    // file without read rights) is passed over below.
    const QStringList names = dir.entryList({QStringLiteral("*.lng")},
                                            QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System,
                                            QDir::Name);
    if (!dir.exists()) return false;
    if (names.isEmpty()) return false;
    const QString marker = Marker();
    for (const QString& name : names) {
        bool ok = false;
        const QString path = dir.filePath(name);
        const QString line = firstLine(path, &ok);
        if (ok && line.contains(marker)) languageFiles_.append(folder.isEmpty() ? QStringLiteral("./") + name : path);
    }
    return true;
}

bool CLanguage::FillLanguageCombo(const QString& folder, QComboBox* combo) {
    if (combo) combo->clear();
    if (!FindLanguageFiles(folder)) return false;
    for (const QString& file : languageFiles_) {
        const QString name = QFileInfo(file).fileName();
        if (combo) combo->addItem(name.left(name.size() - 4));
    }
    return true;
}

bool CLanguage::FillLanguageList(const QString& folder, QListWidget* list) {
    if (list) list->clear();
    if (!FindLanguageFiles(folder)) return false;
    for (const QString& file : languageFiles_) {
        const QString name = QFileInfo(file).fileName();
        if (list) list->addItem(name.left(name.size() - 4));
    }
    return true;
}

QString CLanguage::GetLanguageFile(int index) const {
    return (index >= 0 && index < languageFiles_.size()) ? languageFiles_[index] : QString();
}

CLanguage& theLanguage() {
    static CLanguage table;
    return table;
}
