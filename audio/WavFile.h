#pragma once
// The WAV files of the recorder: the layout it writes (RIFF "WAVE", a "fmt " chunk as large as
// the engine's format block, a "fact" chunk and the "data" chunk, sizes patched at close) and
// the reader used for playback, which needs only "fmt " and "data" and skips other chunks.
#include <QByteArray>
#include <QFile>
#include <QString>

#include <cstdint>
#include <memory>
#include <mutex>
#include <string>

namespace vyx {

#pragma pack(push, 1)
// The format block's fixed part (18 bytes, little-endian as in the file).
struct WaveFormatEx {
    std::uint16_t wFormatTag;
    std::uint16_t nChannels;
    std::uint32_t nSamplesPerSec;
    std::uint32_t nAvgBytesPerSec;
    std::uint16_t nBlockAlign;
    std::uint16_t wBitsPerSample;
    std::uint16_t cbSize;
};
#pragma pack(pop)
static_assert(sizeof(WaveFormatEx) == 18);

constexpr std::uint16_t kWaveFormatPcm = 1;
// The largest block alignment a playback buffer (32000 bytes) can hold.
constexpr std::uint16_t kMaxBlockAlign = 32000;

// A "fmt " chunk that can be played: at least 16 bytes, nBlockAlign 1..32000.
bool FormatChunkUsable(const QByteArray& chunk);

// Writes one recording. Every failure leaves the file closed.
//
// A WAV file counts its bytes in 32 bits: a recording holds at most a little less than 4 GiB of
// sound (maxDataBytes), and the writer takes no more, so that every file it writes reads back
// whole.
class WavWriter {
public:
    ~WavWriter();
    // The most bytes of sound a file holds behind a "fmt " chunk of `formatSize` bytes.
    static qint64 maxDataBytes(int formatSize);
    // 0, or the file codes 11 (cannot create) to 17 (a header part could not be written). The
    // recording takes at most `dataLimit` bytes of sound (below 0, or above what the file can
    // count: maxDataBytes).
    int Create(const QString& path, const std::uint8_t* formatBlock, int formatSize, qint64 dataLimit = -1);
    // False when the write was short, or when the bytes would pass the recording's limit (what
    // fits is written); errorString() tells why. Once an end of the program has written the
    // file's sizes (the end ledger), nothing more is written: the file stays whole to the end.
    bool Append(const char* bytes, qint64 count);
    // Writes the chunk sizes (and a pad byte for an odd data size) and closes.
    void Close();
    bool isOpen() const { return file_.isOpen(); }
    qint64 dataBytes() const { return dataBytes_; }
    QString fileName() const { return file_.fileName(); }
    QString errorString() const { return error_; }

private:
    QFile file_;
    // Listed in the end ledger while the file is open: however the program ends, the sizes are
    // written for what is on the disk, so the recording reads back.
    std::uint64_t endEntry_ = 0;
    // Shared with the end's work: a write and the end's sizes never cross, and after the end's no
    // write follows.
    struct EndShare {
        std::mutex mutex;
        bool finished = false;  // under mutex
    };
    std::shared_ptr<EndShare> endShare_;
    qint64 dataStart_ = 0;
    qint64 dataBytes_ = 0;
    qint64 dataLimit_ = 0;
    QString error_;
};

// Writes the sizes of a recording that was not closed (the program ended while it recorded):
// the RIFF size and the data size for the bytes on the disk after `dataStart`, and a pad byte
// after odd data. Any thread, no event loop; false when the file could not be written.
bool FinishWavOnDisk(const std::string& path, qint64 dataStart);

struct WavInfo {
    QByteArray format;         // the "fmt " chunk's bytes
    qint64 dataOffset = 0;     // file offset of the first data byte
    quint32 dataSize = 0;      // bytes of the "data" chunk
};

// Checks a file for playback: 0, or the file codes 1 (cannot open), 2 no RIFF "WAVE", 3 no
// "fmt ", 4 "fmt " above maxFormatSize, 5 "fmt " cut or not usable (FormatChunkUsable), 6 no
// "data", 7 empty "data", 8 start offset at or beyond the end of the data.
int ReadWavInfo(const QString& path, int maxFormatSize, quint32 startOffset, WavInfo* info);

}  // namespace vyx
