#include "shared/IniEngine.h"

#include "platform/ProgramFolder.h"
#include "shared/DataLimits.h"
#include "shared/TextCodec.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>

#include <algorithm>
#include <mutex>

namespace vyx::ini {

namespace {

// One lock for every INI file of the process: writes are read-modify-write of the whole file.
std::recursive_mutex& fileLock() {
    static std::recursive_mutex m;
    return m;
}

struct Line {
    QByteArray text;  // without its end of line
    QByteArray eol;   // "\r\n", "\n" or "" for a last line without one
    bool operator==(const Line&) const = default;
};

struct Document {
    QList<Line> lines;
    QByteArray eol = "\r\n";  // end of line for new lines
};

bool isBlank(char c) { return c == ' ' || c == '\t'; }

QByteArray trimBlanks(const QByteArray& s) {
    int b = 0, e = s.size();
    while (b < e && (isBlank(s[b]) || s[b] == '\r' || s[b] == '\n')) ++b;
    while (e > b && (isBlank(s[e - 1]) || s[e - 1] == '\r' || s[e - 1] == '\n')) --e;
    return s.mid(b, e - b);
}

bool sameName(const QByteArray& a, const QByteArray& b) {
    return a == b || decodeText(a).compare(decodeText(b), Qt::CaseInsensitive) == 0;
}

// A section header: "[name]" after leading blanks. The name is what lies between the brackets,
// trimmed.
bool sectionHeader(const QByteArray& line, QByteArray* name) {
    const QByteArray t = trimBlanks(line);
    if (!t.startsWith('[')) return false;
    int close = t.indexOf(']');
    if (name) *name = trimBlanks(close < 0 ? t.mid(1) : t.mid(1, close - 1));
    return true;
}

bool isComment(const QByteArray& trimmed) { return trimmed.startsWith(';'); }

// A key line: "key=value" (not a comment); returns the trimmed key and value.
bool keyLine(const QByteArray& line, QByteArray* key, QByteArray* value) {
    const QByteArray t = trimBlanks(line);
    if (t.isEmpty() || isComment(t)) return false;
    int eq = t.indexOf('=');
    if (eq < 0) return false;
    if (key) *key = trimBlanks(t.left(eq));
    if (value) *value = trimBlanks(t.mid(eq + 1));
    return true;
}

// Files whose writes are held in memory while a DeferredWrites scope lives (under fileLock).
struct Deferred {
    int depth = 0;
    QHash<QString, Document> documents;
};
Deferred& deferred() {
    static Deferred d;
    return d;
}

bool load(const QString& path, Document& doc, QString* error) {
    if (deferred().depth > 0) {
        const auto held = deferred().documents.constFind(path);
        if (held != deferred().documents.cend()) {
            doc = *held;
            return true;
        }
    }
    QFile f(path);
    if (!f.exists()) return true;  // a missing file reads as empty
    if (!f.open(QIODevice::ReadOnly)) {
        if (error) *error = QStringLiteral("The settings file %1 cannot be read: %2").arg(path, f.errorString());
        return false;
    }
    // Every read parses the whole file: one larger than a settings file can be is not read (and
    // so never written over).
    QByteArray data = f.read(std::min<qint64>(limits::kIniFileBytes, f.size()) + 1);
    if (!f.atEnd() && data.size() <= limits::kIniFileBytes) data += f.read(limits::kIniFileBytes + 1 - data.size());
    if (data.size() > limits::kIniFileBytes) {
        if (error)
            *error = QStringLiteral("The settings file %1 cannot be read: it holds more than %2 bytes, the most such a "
                                    "file holds")
                         .arg(path)
                         .arg(limits::kIniFileBytes);
        return false;
    }
    if (f.error() != QFileDevice::NoError) {
        if (error) *error = QStringLiteral("The settings file %1 cannot be read: %2").arg(path, f.errorString());
        return false;
    }
    bool eolChosen = false;
    int pos = 0;
    while (pos < data.size()) {
        int nl = data.indexOf('\n', pos);
        Line line;
        if (nl < 0) {
            line.text = data.mid(pos);
            pos = data.size();
        } else {
            int end = nl;
            if (end > pos && data[end - 1] == '\r') --end;
            line.text = data.mid(pos, end - pos);
            line.eol = data.mid(end, nl + 1 - end);
            pos = nl + 1;
            if (!eolChosen) {
                doc.eol = line.eol;
                eolChosen = true;
            }
        }
        doc.lines.append(line);
    }
    return true;
}

bool saveNow(const QString& path, const Document& doc, QString* error) {
    QByteArray data;
    for (const Line& l : doc.lines) {
        data += l.text;
        data += l.eol;
    }
    // The program reads no larger file: a write that would pass that size leaves the file as it was.
    if (data.size() > limits::kIniFileBytes) {
        if (error)
            *error = QStringLiteral("The settings file %1 cannot be written: it would hold more than %2 bytes, the "
                                    "most such a file holds")
                         .arg(path)
                         .arg(limits::kIniFileBytes);
        return false;
    }
    QString why;
    if (!writeFileAtomically(path, data, &why)) {
        if (error) *error = QStringLiteral("The settings file %1 cannot be written: %2").arg(path, why);
        return false;
    }
    return true;
}

bool save(const QString& path, const Document& doc, QString* error) {
    if (deferred().depth > 0) {
        deferred().documents.insert(path, doc);
        return true;
    }
    return saveNow(path, doc, error);
}

// Index of the first section header of that name, or -1.
int findSection(const Document& doc, const QByteArray& section) {
    QByteArray name;
    for (int i = 0; i < doc.lines.size(); ++i)
        if (sectionHeader(doc.lines[i].text, &name) && sameName(name, section)) return i;
    return -1;
}

// One past the last line of the section that starts at header index h.
int sectionEnd(const Document& doc, int h) {
    int i = h + 1;
    while (i < doc.lines.size() && !sectionHeader(doc.lines[i].text, nullptr)) ++i;
    return i;
}

int findKey(const Document& doc, int h, int end, const QByteArray& key) {
    QByteArray k;
    for (int i = h + 1; i < end; ++i)
        if (keyLine(doc.lines[i].text, &k, nullptr) && sameName(k, key)) return i;
    return -1;
}

// Inserts a line into the section [h, end): after its last non-blank line.
void insertIntoSection(Document& doc, int h, int end, const QByteArray& text) {
    int at = end;
    while (at > h + 1 && trimBlanks(doc.lines[at - 1].text).isEmpty()) --at;
    if (at > 0 && doc.lines[at - 1].eol.isEmpty()) doc.lines[at - 1].eol = doc.eol;
    doc.lines.insert(at, Line{text, doc.eol});
}

void appendLine(Document& doc, const QByteArray& text) {
    if (!doc.lines.isEmpty() && doc.lines.last().eol.isEmpty()) doc.lines.last().eol = doc.eol;
    doc.lines.append(Line{text, doc.eol});
}

// Names and values are single lines: a line break inside would make new keys or sections, and no
// other control character goes in either. The text codec's one-line rule (oneLineText) on the
// text the bytes hold; bytes that need no change are kept as they are.
QByteArray singleLine(const QByteArray& v) {
    const QString text = decodeText(v);
    const QString line = oneLineText(text);
    return line == text ? v : encodeText(line);
}

}  // namespace

QString resolvePath(const QString& path) {
    if (path.isEmpty() || QFileInfo::exists(path)) return path;
    const QFileInfo fi(path);
    return resolveFile(fi.path(), fi.fileName());
}

bool unreadable(const QString& path, QString* error) {
    std::lock_guard<std::recursive_mutex> lock(fileLock());
    Document doc;
    return !load(resolvePath(path), doc, error);
}

std::optional<QByteArray> readValue(const QString& path, const QByteArray& section, const QByteArray& key,
                                    QString* error) {
    std::lock_guard<std::recursive_mutex> lock(fileLock());
    Document doc;
    if (!load(resolvePath(path), doc, error)) return std::nullopt;
    int h = findSection(doc, section);
    if (h < 0) return std::nullopt;
    int k = findKey(doc, h, sectionEnd(doc, h), key);
    if (k < 0) return std::nullopt;
    QByteArray value;
    keyLine(doc.lines[k].text, nullptr, &value);
    return value;
}

namespace {
// One change applied to a loaded document: a null key deletes the section, a null value the key.
void applyChange(Document& doc, const QByteArray& section, const QByteArray* key, const QByteArray* value) {
    int h = findSection(doc, section);
    if (!key) {  // delete the section
        if (h < 0) return;
        doc.lines.erase(doc.lines.begin() + h, doc.lines.begin() + sectionEnd(doc, h));
        return;
    }
    const QByteArray k = singleLine(trimBlanks(*key));
    if (!value) {  // delete the key
        if (h < 0) return;
        int i = findKey(doc, h, sectionEnd(doc, h), k);
        if (i < 0) return;
        doc.lines.removeAt(i);
        return;
    }
    const QByteArray v = singleLine(*value);
    if (h < 0) {
        appendLine(doc, "[" + singleLine(section) + "]");
        appendLine(doc, k + "=" + v);
        return;
    }
    const int end = sectionEnd(doc, h);
    int i = findKey(doc, h, end, k);
    if (i >= 0) {
        QByteArray stored, storedValue;
        keyLine(doc.lines[i].text, &stored, &storedValue);
        // The same text written again: the line keeps the bytes it was read with, whatever the
        // codec made of them.
        if (decodeText(storedValue) == decodeText(trimBlanks(*value))) return;
        doc.lines[i].text = stored + "=" + v;
    } else {
        insertIntoSection(doc, h, end, k + "=" + v);
    }
}
}  // namespace

namespace {
// The first reason a write of each file failed, until the program takes it (under fileLock).
QHash<QString, QString>& writeFailures() {
    static QHash<QString, QString> failures;
    return failures;
}

// Loads the file, lets `edit` change it and saves it whole; a failure is kept for
// takeWriteFailure.
template <typename Edit>
bool rewrite(const QString& path, QString* error, Edit edit) {
    std::lock_guard<std::recursive_mutex> lock(fileLock());
    const QString real = resolvePath(path);
    Document doc;
    QString why;
    bool ok = load(real, doc, &why);
    if (ok) {
        const QList<Line> before = doc.lines;
        edit(doc);
        // A write that changes nothing leaves the file as it is.
        if (doc.lines != before) ok = save(real, doc, &why);
    }
    if (error) *error = why;
    if (!ok && !writeFailures().contains(real)) writeFailures().insert(real, why);
    return ok;
}
}  // namespace

QString takeWriteFailure(const QString& path) {
    std::lock_guard<std::recursive_mutex> lock(fileLock());
    return writeFailures().take(resolvePath(path));
}

bool writeValue(const QString& path, const QByteArray& section, const QByteArray* key, const QByteArray* value,
                QString* error) {
    return rewrite(path, error, [&](Document& doc) { applyChange(doc, section, key, value); });
}

bool writeValues(const QString& path, const QList<Change>& changes, QString* error) {
    return rewrite(path, error, [&](Document& doc) {
        for (const Change& c : changes) applyChange(doc, c.section, &c.key, c.remove ? nullptr : &c.value);
    });
}

QList<QByteArray> sectionNames(const QString& path, QString* error) {
    std::lock_guard<std::recursive_mutex> lock(fileLock());
    Document doc;
    QList<QByteArray> names;
    if (!load(resolvePath(path), doc, error)) return names;
    QByteArray name;
    for (const Line& l : doc.lines)
        if (sectionHeader(l.text, &name)) names.append(name);
    return names;
}

std::optional<QList<QByteArray>> sectionLines(const QString& path, const QByteArray& section, QString* error) {
    std::lock_guard<std::recursive_mutex> lock(fileLock());
    Document doc;
    if (!load(resolvePath(path), doc, error)) return std::nullopt;
    int h = findSection(doc, section);
    if (h < 0) return std::nullopt;
    QList<QByteArray> lines;
    const int end = sectionEnd(doc, h);
    for (int i = h + 1; i < end; ++i) {
        const QByteArray t = trimBlanks(doc.lines[i].text);
        if (!t.isEmpty() && !isComment(t)) lines.append(t);
    }
    return lines;
}

bool writeSection(const QString& path, const QByteArray& section, const QList<QByteArray>& lines, QString* error) {
    return rewrite(path, error, [&](Document& doc) {
        int h = findSection(doc, section);
        QList<Line> body;
        for (const QByteArray& l : lines) body.append(Line{singleLine(l), doc.eol});
        if (h < 0) {
            appendLine(doc, "[" + singleLine(section) + "]");
            for (const Line& l : body) doc.lines.append(l);
        } else {
            int end = sectionEnd(doc, h);
            // Keep the blank lines that separate this section from the next one.
            int keepFrom = end;
            while (keepFrom > h + 1 && trimBlanks(doc.lines[keepFrom - 1].text).isEmpty()) --keepFrom;
            doc.lines.erase(doc.lines.begin() + h + 1, doc.lines.begin() + keepFrom);
            if (doc.lines[h].eol.isEmpty()) doc.lines[h].eol = doc.eol;
            for (int i = 0; i < body.size(); ++i) doc.lines.insert(h + 1 + i, body[i]);
        }
    });
}

DeferredWrites::DeferredWrites() {
    std::lock_guard<std::recursive_mutex> lock(fileLock());
    ++deferred().depth;
}

DeferredWrites::~DeferredWrites() { Finish(); }

bool DeferredWrites::Finish(QString* error) {
    std::lock_guard<std::recursive_mutex> lock(fileLock());
    if (finished_) return ok_;
    finished_ = true;
    if (--deferred().depth > 0) return ok_ = true;
    ok_ = true;
    QString why;
    for (auto it = deferred().documents.cbegin(); it != deferred().documents.cend(); ++it) {
        QString one;
        if (!saveNow(it.key(), it.value(), &one)) {
            ok_ = false;
            if (why.isEmpty()) why = one;
            // Told like the failure of a write made at once.
            if (!writeFailures().contains(it.key())) writeFailures().insert(it.key(), one);
        }
    }
    deferred().documents.clear();
    if (error) *error = why;
    return ok_;
}

}  // namespace vyx::ini
