/*
 * Turns a SimulatedRig's state into the line-based text described beside the declarations and
 * back, and moves that text to and from the disk. rigStateText writes the header, the model, the
 * single values, every memory that holds data and every set-mode item. applyRigStateText checks
 * every line into copies and changes the rig only after the whole text has passed.
 * writeRigStateFile and readRigStateFile handle only bytes and paths, independent of any radio.
 */
#include "simulator/RigStateFile.h"

#include <QFile>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <map>
#include <unistd.h>

namespace vyxsim {

namespace {

constexpr char kHeader[] = "VyxDummy radio state 1";
constexpr int kMaxLine = 1024;
constexpr int kMaxBlockBytes = 256;

// Every model other than RigModel::IC7100 is named IC-7000, both when writing and when checking a
// file's model line.
const char* modelName(RigModel model) { return model == RigModel::IC7100 ? "IC-7100" : "IC-7000"; }

// Always two upper-case digits: 0x0A gives "0A", which hexValue reads back.
QByteArray hexByte(std::uint8_t b) { return QByteArray(1, char(b)).toHex().toUpper(); }

bool isHex(const QByteArray& text) {
    // Empty or odd-length text is refused before the character check, so a later fromHex never
    // meets half a byte.
    if (text.isEmpty() || text.size() % 2 != 0) return false;
    for (char c : text)
        if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F'))) return false;
    return true;
}

// A decimal number within [low, high]; false when it is none.
bool number(const QByteArray& text, long long low, long long high, long long* value) {
    bool ok = false;
    const long long v = text.toLongLong(&ok, 10);
    if (!ok || v < low || v > high) return false;
    *value = v;
    return true;
}

// One hex byte within [low, high].
bool hexValue(const QByteArray& text, int low, int high, std::uint8_t* value) {
    if (text.size() != 2 || !isHex(text)) return false;
    // isHex has already passed, so the conversion cannot fail; "FF" gives 255 before the range
    // test.
    const int v = text.toInt(nullptr, 16);
    if (v < low || v > high) return false;
    *value = std::uint8_t(v);
    return true;
}

QString systemError(int error) { return QString::fromLocal8Bit(std::strerror(error)); }

}  // namespace

QByteArray rigStateText(const SimulatedRig& rig) {
    const RigState s = rig.state();
    QByteArray out = QByteArray(kHeader) + '\n';
    out += QByteArray("model ") + modelName(rig.model()) + '\n';
    // VFO 0 at 14100000 Hz with mode byte 0x01 and filter 0x02 gives the line "vfo 0 14100000 01
    // 02".
    for (int vfo = 0; vfo < 2; ++vfo)
        out += "vfo " + QByteArray::number(vfo) + ' ' + QByteArray::number(s.vfoFrequency[vfo]) + ' ' +
               hexByte(s.vfoMode[vfo]) + ' ' + hexByte(s.vfoFilter[vfo]) + '\n';
    out += "active " + QByteArray::number(s.activeVfo) + '\n';
    out += "memorymode " + QByteArray::number(s.memoryMode ? 1 : 0) + '\n';
    out += "selected " + QByteArray::number(s.memoryBank) + ' ' + QByteArray::number(s.memoryNumber) + '\n';
    out += "split " + QByteArray::number(s.split ? 1 : 0) + '\n';
    out += "duplex " + hexByte(s.duplex) + '\n';
    out += "offset " + QByteArray::number(s.offsetHundredHz) + '\n';
    // Memories go out in bank and number order, empty ones left out, over the same ranges that
    // applyRigStateText accepts.
    for (int bank = 1; bank <= 5; ++bank)
        for (int n = 0; n <= 109; ++n) {
            const QByteArray block = rig.memory(bank, n);
            if (!block.isEmpty())
                out += "memory " + QByteArray::number(bank) + ' ' + QByteArray::number(n) + ' ' + block.toHex().toUpper() + '\n';
        }
    for (const auto& [item, value] : s.setModeItems)
        out += "setmode " + QByteArray::number(item, 16).rightJustified(4, '0').toUpper() + ' ' + value.toHex().toUpper() + '\n';
    return out;
}

bool applyRigStateText(const QByteArray& text, SimulatedRig& rig, QString* why) {
    // Starting from the current state, values the text does not name keep what the rig holds; this
    // copy is written back only at the end.
    RigState s = rig.state();
    // Memories and set-mode items gather here so that nothing reaches the rig before every line
    // has passed.
    std::map<std::pair<int, int>, QByteArray> memories;
    std::map<std::uint16_t, QByteArray> setModeItems;
    bool modelSeen = false;
    const QList<QByteArray> lines = text.split('\n');
    auto fail = [why](int line, const QString& what) {
        if (why) *why = QStringLiteral("line %1: %2").arg(line).arg(what);
        return false;
    };
    // The header must be the first line; blanks around it are tolerated by trimmed().
    if (lines.isEmpty() || lines.first().trimmed() != kHeader)
        return fail(1, QStringLiteral("not \"%1\"").arg(QLatin1String(kHeader)));
    for (int i = 1; i < lines.size(); ++i) {
        const int line = i + 1;
        // The length is tested on the raw line, before simplified() shortens runs of blanks.
        if (lines.at(i).size() > kMaxLine) return fail(line, QStringLiteral("longer than %1 characters").arg(kMaxLine));
        // simplified() turns tabs and repeated blanks into single spaces, so fields split on any
        // whitespace; a blank line leaves an empty key and is skipped.
        const QList<QByteArray> f = lines.at(i).simplified().split(' ');
        const QByteArray key = f.value(0);
        if (key.isEmpty()) continue;
        long long a = 0, b = 0;
        std::uint8_t x = 0, y = 0;
        // A known key with the wrong number of fields falls through to the final else and is
        // refused like an unknown one.
        if (key == "model" && f.size() == 2) {
            // The state of the other model is refused, so an IC-7100's file is never loaded into
            // an IC-7000 or the other way round.
            if (f.at(1) != modelName(rig.model()))
                return fail(line, QStringLiteral("the state of an %1, not of this radio (an %2)")
                                      .arg(QString::fromLatin1(f.at(1).left(16)), QLatin1String(modelName(rig.model()))));
            modelSeen = true;
        } else if (key == "vfo" && f.size() == 5) {
            if (!number(f.at(1), 0, 1, &a)) return fail(line, QStringLiteral("no VFO 0 or 1"));
            // The bounds are the rig's own band edges from its current state, and the constructor
            // widens the upper one for the IC-7100.
            if (!number(f.at(2), s.lowerEdge, s.upperEdge, &b)) return fail(line, QStringLiteral("a frequency the radio does not tune"));
            const int lastMode = rig.model() == RigModel::IC7100 ? 0x17 : 0x08;
            // Mode bytes 0x00-0x08 pass on both models and 0x17 only on the IC-7100; 0x09-0x16 are
            // refused everywhere.
            if (!hexValue(f.at(3), 0x00, lastMode, &x) || (x > 0x08 && x != 0x17)) return fail(line, QStringLiteral("a mode the radio does not have"));
            if (!hexValue(f.at(4), 1, 3, &y)) return fail(line, QStringLiteral("a filter other than 01-03"));
            s.vfoFrequency[a] = int(b);
            s.vfoMode[a] = x;
            s.vfoFilter[a] = y;
        } else if (key == "active" && f.size() == 2) {
            if (!number(f.at(1), 0, 1, &a)) return fail(line, QStringLiteral("no VFO 0 or 1"));
            s.activeVfo = int(a);
        } else if (key == "memorymode" && f.size() == 2) {
            if (!number(f.at(1), 0, 1, &a)) return fail(line, QStringLiteral("neither 0 nor 1"));
            s.memoryMode = a != 0;
        } else if (key == "selected" && f.size() == 3) {
            if (!number(f.at(1), 1, 5, &a) || !number(f.at(2), 0, 109, &b)) return fail(line, QStringLiteral("no bank 1-5 and memory 0-109"));
            s.memoryBank = int(a);
            s.memoryNumber = int(b);
        } else if (key == "split" && f.size() == 2) {
            if (!number(f.at(1), 0, 1, &a)) return fail(line, QStringLiteral("neither 0 nor 1"));
            s.split = a != 0;
        } else if (key == "duplex" && f.size() == 2) {
            if (!hexValue(f.at(1), 0x10, 0x12, &x)) return fail(line, QStringLiteral("not 10, 11 or 12"));
            s.duplex = x;
        } else if (key == "offset" && f.size() == 2) {
            if (!number(f.at(1), 0, 999999, &a)) return fail(line, QStringLiteral("an offset outside 0-999999"));
            s.offsetHundredHz = int(a);
        } else if (key == "memory" && f.size() == 4) {
            if (!number(f.at(1), 1, 5, &a) || !number(f.at(2), 0, 109, &b)) return fail(line, QStringLiteral("no bank 1-5 and memory 0-109"));
            if (!isHex(f.at(3)) || f.at(3).size() > 2 * kMaxBlockBytes) return fail(line, QStringLiteral("no memory's bytes in hex"));
            // A bank and number given twice keep the block of the later line.
            memories[{int(a), int(b)}] = QByteArray::fromHex(f.at(3));
        } else if (key == "setmode" && f.size() == 3) {
            if (f.at(1).size() != 4 || !isHex(f.at(1))) return fail(line, QStringLiteral("no item of four hex digits"));
            if (!isHex(f.at(2)) || f.at(2).size() > 2 * kMaxBlockBytes) return fail(line, QStringLiteral("no value's bytes in hex"));
            // The item was checked as four hex digits, so toUInt cannot fail and the value fits 16
            // bits.
            setModeItems[std::uint16_t(f.at(1).toUInt(nullptr, 16))] = QByteArray::fromHex(f.at(2));
        } else {
            return fail(line, QStringLiteral("not an entry of the radio's state"));
        }
    }
    // A missing model is reported against the last line number, which counts the empty piece after
    // a trailing newline.
    if (!modelSeen) return fail(int(lines.size()), QStringLiteral("no model"));
    // The set-mode items replace the whole map, so items the text does not name return to their
    // defaults; memories are only added or overwritten, and those the text omits stay.
    s.setModeItems = std::move(setModeItems);
    rig.setState(s);
    for (const auto& [where, block] : memories) rig.setMemory(where.first, where.second, block);
    return true;
}

bool writeRigStateFile(const QString& path, const QByteArray& text, QString* why) {
    const QByteArray target = QFile::encodeName(path);
    const QByteArray temporary = target + ".new";
    // The temporary file lies beside the target, so the rename stays within one directory.
    const int fd = ::open(temporary.constData(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd < 0) {
        if (why) *why = systemError(errno);
        return false;
    }
    qsizetype done = 0;
    int error = 0;
    while (done < text.size()) {
        const ssize_t n = ::write(fd, text.constData() + done, std::size_t(text.size() - done));
        // An interrupted write is retried; a write of zero bytes makes no progress and is reported
        // as EIO instead of looping.
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) {
            error = n < 0 ? errno : EIO;
            break;
        }
        done += n;
    }
    // The data reaches the disk before the rename, so the name never points at contents still held
    // only in the cache.
    if (error == 0 && ::fsync(fd) != 0) error = errno;
    // A close interrupted by a signal is not counted as a failure.
    if (::close(fd) != 0 && error == 0 && errno != EINTR) error = errno;
    if (error == 0 && std::rename(temporary.constData(), target.constData()) != 0) error = errno;
    if (error != 0) {
        ::unlink(temporary.constData());
        if (why) *why = systemError(error);
        return false;
    }
    return true;
}

bool readRigStateFile(const QString& path, QByteArray* text, bool* missing, QString* why) {
    *missing = false;
    QFile f(path);
    if (!f.exists()) {
        *missing = true;
        if (why) *why = QStringLiteral("it is not there");
        return false;
    }
    if (!f.open(QIODevice::ReadOnly)) {
        if (why) *why = f.errorString();
        return false;
    }
    *text = f.read(kRigStateFileMaxBytes + 1);
    if (f.error() != QFileDevice::NoError) {
        if (why) *why = f.errorString();
        return false;
    }
    if (text->size() > kRigStateFileMaxBytes) {
        if (why) *why = QStringLiteral("it is larger than %1 bytes").arg(kRigStateFileMaxBytes);
        return false;
    }
    return true;
}

}  // namespace vyxsim
