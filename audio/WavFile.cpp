#include "audio/WavFile.h"

#include "platform/EndLedger.h"
#include "platform/FileWrites.h"

#include <QScopeGuard>
#include <QtEndian>

#include <algorithm>
#include <cstring>
#include <utility>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace vyx {

namespace {
bool writeU32(QFile& f, quint32 v)
{
    const quint32 le = qToLittleEndian(v);
    return f.write(reinterpret_cast<const char*>(&le), 4) == 4;
}
}  // namespace

WavWriter::~WavWriter()
{
    Close();
}

namespace {
// What comes before the sound: "RIFF", its size, "WAVE"; "fmt " and its size; "fact", its size and
// its count; "data" and its size.
qint64 headerBytes(int formatSize)
{
    return 12 + 8 + formatSize + formatSize % 2 + 12 + 8;
}
}  // namespace

qint64 WavWriter::maxDataBytes(int formatSize)
{
    // The RIFF size counts every byte after its own 8, a pad byte after odd data included.
    return 0xFFFFFFFFLL + 8 - headerBytes(formatSize) - 1;
}

int WavWriter::Create(const QString& path, const std::uint8_t* formatBlock, int formatSize, qint64 dataLimit)
{
    Close();
    error_.clear();
    dataLimit_ = dataLimit < 0 ? maxDataBytes(formatSize) : std::min(dataLimit, maxDataBytes(formatSize));
    file_.setFileName(path);
    // Unbuffered: a short write shows at once, and the sizes written at close match the disk.
    if (!file_.open(QIODevice::WriteOnly | QIODevice::Truncate | QIODevice::Unbuffered))
        return 11;
    auto fail = [this](int code) {
        file_.close();
        return code;
    };
    if (file_.write("RIFF", 4) != 4 || !writeU32(file_, 0) || file_.write("WAVE", 4) != 4)
        return fail(12);
    if (file_.write("fmt ", 4) != 4 || !writeU32(file_, quint32(formatSize)))
        return fail(13);
    if (file_.write(reinterpret_cast<const char*>(formatBlock), formatSize) != formatSize)
        return fail(14);
    if (formatSize % 2 && file_.write("\0", 1) != 1)
        return fail(14);
    if (file_.write("fact", 4) != 4 || !writeU32(file_, 4))
        return fail(15);
    // The sample count of the data present at creation: none yet.
    if (!writeU32(file_, 0))
        return fail(16);
    if (file_.write("data", 4) != 4 || !writeU32(file_, 0))
        return fail(17);
    dataStart_ = file_.pos();
    dataBytes_ = 0;
    endShare_ = std::make_shared<EndShare>();
    endEntry_ = endledger::addFile("a recording", [path = std::string(QFile::encodeName(path).constData()),
                                                   start = dataStart_, share = endShare_] {
        std::lock_guard<std::mutex> lock(share->mutex);
        share->finished = true;
        FinishWavOnDisk(path, start);
    });
    return 0;
}

bool WavWriter::Append(const char* bytes, qint64 count)
{
    if (!file_.isOpen())
        return false;
    // The program ends, and its end has written the sizes for what is there: nothing more goes
    // in (the recorder's thread may go on for the moment the process has left).
    std::unique_lock<std::mutex> endLock;
    if (endShare_) {
        endLock = std::unique_lock<std::mutex>(endShare_->mutex);
        if (endShare_->finished)
            return true;
    }
    const qint64 take = std::clamp<qint64>(dataLimit_ - dataBytes_, 0, count);
    const qint64 before = file_.pos();
    const bool written = writeAll(file_, QByteArrayView(bytes, take));
    dataBytes_ += file_.pos() - before;
    if (!written) {
        error_ = file_.errorString();
        return false;
    }
    if (take < count) {
        error_ = QStringLiteral("a recording holds at most %1 bytes of sound").arg(dataLimit_);
        return false;
    }
    return true;
}

void WavWriter::Close()
{
    // The sizes are on the disk before the end ledger lets go of the file: an end in between
    // finds the recording whole, one before it writes them itself.
    const auto unlist = qScopeGuard([this] { endledger::remove(std::exchange(endEntry_, 0)); });
    if (!file_.isOpen())
        return;
    // Marked as being finished here: an end that comes meanwhile waits for this instead of
    // writing the sizes beside it. An end that took the file first writes them itself, and the
    // process ends right after: they are left to it.
    if (!endledger::ownerFinishes(endEntry_)) {
        file_.close();
        return;
    }
    // After a short write the file holds fewer bytes than were offered: count what is there.
    dataBytes_ = std::max<qint64>(0, std::min(dataBytes_, file_.size() - dataStart_));
    file_.seek(dataStart_ + dataBytes_);
    if (dataBytes_ % 2)
        file_.write("\0", 1);
    const qint64 end = file_.pos();
    file_.seek(4);
    writeU32(file_, quint32(end - 8));
    file_.seek(dataStart_ - 4);
    writeU32(file_, quint32(dataBytes_));
    file_.close();
}

bool FinishWavOnDisk(const std::string& path, qint64 dataStart)
{
    const int fd = ::open(path.c_str(), O_RDWR | O_CLOEXEC);
    if (fd < 0)
        return false;
    bool ok = false;
    struct stat st {};
    if (::fstat(fd, &st) == 0 && st.st_size >= dataStart && dataStart >= 8) {
        qint64 data = qint64(st.st_size) - dataStart;
        // What a file can count; the writer never passes it.
        data = std::min<qint64>(data, 0xFFFFFFFFLL - dataStart);
        qint64 end = dataStart + data;
        ok = true;
        if (data % 2) {
            const char pad = 0;
            ok = ::pwrite(fd, &pad, 1, off_t(end)) == 1;
            ++end;
        }
        auto put = [fd](qint64 at, quint32 value) {
            unsigned char le[4];
            qToLittleEndian(value, le);
            return ::pwrite(fd, le, 4, off_t(at)) == 4;
        };
        ok = ok && put(4, quint32(end - 8)) && put(dataStart - 4, quint32(data));
    }
    ::close(fd);
    return ok;
}

bool FormatChunkUsable(const QByteArray& chunk)
{
    // The fixed part without cbSize (16 bytes) at least; a block size that divides the data
    // into frames a buffer can hold.
    if (chunk.size() < 16)
        return false;
    const quint16 blockAlign = qFromLittleEndian<quint16>(chunk.constData() + 12);
    return blockAlign != 0 && blockAlign <= kMaxBlockAlign;
}

int ReadWavInfo(const QString& path, int maxFormatSize, quint32 startOffset, WavInfo* info)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return 1;
    auto readChunk = [&f](char id[4], quint32& size) {
        char head[8];
        if (f.read(head, 8) != 8)
            return false;
        std::memcpy(id, head, 4);
        size = qFromLittleEndian<quint32>(head + 4);
        return true;
    };
    char id[4];
    quint32 size = 0;
    char wave[4];
    if (!readChunk(id, size) || std::memcmp(id, "RIFF", 4) != 0 || f.read(wave, 4) != 4 || std::memcmp(wave, "WAVE", 4) != 0)
        return 2;
    const qint64 riffEnd = std::min<qint64>(f.size(), 8 + qint64(size));
    WavInfo result;
    bool haveFormat = false;
    while (f.pos() + 8 <= riffEnd) {
        if (!readChunk(id, size))
            break;
        const qint64 body = f.pos();
        if (std::memcmp(id, "fmt ", 4) == 0 && !haveFormat) {
            if (size > quint32(maxFormatSize))
                return 4;
            result.format = f.read(size);
            if (result.format.size() != qsizetype(size) || !FormatChunkUsable(result.format))
                return 5;
            haveFormat = true;
        } else if (std::memcmp(id, "data", 4) == 0) {
            if (!haveFormat)
                return 3;
            result.dataOffset = body;
            result.dataSize = quint32(std::min<qint64>(size, f.size() - body));
            // Whole sample frames only: a cut last frame is not played.
            const quint16 blockAlign = qFromLittleEndian<quint16>(result.format.constData() + 12);
            result.dataSize -= result.dataSize % blockAlign;
            if (result.dataSize == 0)
                return 7;
            // A playback must have at least one byte to play.
            if (startOffset >= result.dataSize || !f.seek(body + startOffset))
                return 8;
            if (info)
                *info = result;
            return 0;
        }
        if (!f.seek(body + size + (size % 2)))
            break;
    }
    return haveFormat ? 6 : 3;
}

}  // namespace vyx
