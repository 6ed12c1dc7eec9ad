// The recorder's WAV layout and the checks of a file before it is played.
#include "audio/WavFile.h"
#include "platform/EndLedger.h"

#include <QFile>
#include <QTemporaryDir>
#include <QtEndian>

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

quint32 u32(const QByteArray& b, int at) { return qFromLittleEndian<quint32>(b.constData() + at); }

QByteArray chunk(const char* id, const QByteArray& body) {
    QByteArray c(id, 4);
    quint32 size = qToLittleEndian<quint32>(quint32(body.size()));
    c += QByteArray(reinterpret_cast<const char*>(&size), 4) + body;
    if (body.size() % 2)
        c += '\0';
    return c;
}

QByteArray pcmFormat() {
    const vyx::WaveFormatEx f{1, 1, 8000, 16000, 2, 16, 0};
    return QByteArray(reinterpret_cast<const char*>(&f), 16);
}

QByteArray withBlockAlign(quint16 align) {
    vyx::WaveFormatEx f{1, 1, 8000, 16000, 2, 16, 0};
    f.nBlockAlign = align;
    return QByteArray(reinterpret_cast<const char*>(&f), 16);
}

QByteArray riff(const QByteArray& chunks) {
    return chunk("RIFF", QByteArray("WAVE") + chunks);
}

}  // namespace

TEST(WavWriter, LayoutWithSizesPatchedAtClose) {
    QTemporaryDir dir;
    const QString path = dir.filePath("rec.wav");
    std::uint8_t block[50] = {};
    const vyx::WaveFormatEx f{1, 1, 11025, 11025, 1, 8, 0};
    std::memcpy(block, &f, sizeof f);
    vyx::WavWriter w;
    ASSERT_EQ(w.Create(path, block, 50), 0);
    ASSERT_TRUE(w.Append("abc", 3));
    w.Close();
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QByteArray b = file.readAll();
    ASSERT_EQ(b.size(), 12 + 8 + 50 + 12 + 8 + 4);  // data padded to an even size
    EXPECT_EQ(b.left(4), "RIFF");
    EXPECT_EQ(u32(b, 4), quint32(b.size() - 8));
    EXPECT_EQ(b.mid(8, 8), "WAVEfmt ");
    EXPECT_EQ(u32(b, 16), 50u);
    EXPECT_EQ(b.mid(70, 4), "fact");
    EXPECT_EQ(b.mid(82, 4), "data");
    EXPECT_EQ(u32(b, 86), 3u);
    EXPECT_EQ(b.mid(90, 3), "abc");

    // The file plays back: its data chunk is found past the fact chunk.
    vyx::WavInfo info;
    ASSERT_EQ(vyx::ReadWavInfo(path, 50, 0, &info), 0);
    EXPECT_EQ(info.dataSize, 3u);
    EXPECT_EQ(info.dataOffset, 90);
}

// A recording takes no more sound than its limit: what fits is written, the rest refused with the
// reason, and the file reads back whole with every byte written. The limit the program records
// with is what the file's 32-bit counts hold behind the header the writer writes.
TEST(WavWriter, ARecordingStopsAtItsLimitAndReadsBackWhole) {
    QTemporaryDir dir;
    const QString path = dir.filePath("rec.wav");
    std::uint8_t block[50] = {};
    const vyx::WaveFormatEx f{1, 1, 8000, 16000, 2, 16, 0};
    std::memcpy(block, &f, sizeof f);
    vyx::WavWriter w;
    ASSERT_EQ(w.Create(path, block, 50, 1001), 0);
    const QByteArray sound(600, 'x');
    EXPECT_TRUE(w.Append(sound.constData(), sound.size()));
    EXPECT_TRUE(w.errorString().isEmpty());
    EXPECT_FALSE(w.Append(sound.constData(), sound.size()));
    EXPECT_EQ(w.errorString(), "a recording holds at most 1001 bytes of sound");
    EXPECT_EQ(w.dataBytes(), 1001);
    EXPECT_FALSE(w.Append(sound.constData(), 1));
    EXPECT_EQ(w.dataBytes(), 1001);
    w.Close();
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QByteArray b = file.readAll();
    EXPECT_EQ(u32(b, 4), quint32(b.size() - 8));
    EXPECT_EQ(u32(b, 86), 1001u);
    vyx::WavInfo info;
    ASSERT_EQ(vyx::ReadWavInfo(path, 50, 0, &info), 0);
    EXPECT_EQ(info.dataSize, 1000u);  // whole frames
    // The largest recording: its RIFF count (every byte after the first 8, a pad byte included)
    // is the largest a 32-bit count holds.
    EXPECT_EQ(info.dataOffset + vyx::WavWriter::maxDataBytes(50) + 1 - 8, 0xFFFFFFFFLL);
}

// The program may end at any moment of a recording's close (a signal, the display lost), on
// another thread: the end finishes what the end ledger still lists, then the process is gone.
// Whenever the recording has left the ledger its sizes are on the disk already: an end that comes
// right then, at the first look that finds it gone, leaves a file that reads back whole. Many
// closes, so that some ends come right between the two.
TEST(WavWriter, AnEndAsTheRecordingLeavesTheEndLedgerFindsItsSizesWritten) {
    QTemporaryDir dir;
    std::uint8_t block[50] = {};
    const vyx::WaveFormatEx f{1, 1, 8000, 16000, 2, 16, 0};
    std::memcpy(block, &f, sizeof f);
    const QByteArray sound(1000, 'x');
    constexpr int kCloses = 300;
    int notWhole = 0;
    QString firstSeen;
    for (int round = 0; round < kCloses; ++round) {
        const QString path = dir.filePath(QStringLiteral("rec%1.wav").arg(round));
        vyx::WavWriter w;
        ASSERT_EQ(w.Create(path, block, 50), 0);
        ASSERT_TRUE(w.Append(sound.constData(), sound.size()));
        const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_CLOEXEC);
        ASSERT_GE(fd, 0);
        std::atomic<bool> watching{false};
        QByteArray atEnd;
        std::thread end([&] {
            auto listed = [] {
                const std::vector<std::string> names = vyx::endledger::listed();
                return std::find(names.begin(), names.end(), "a recording") != names.end();
            };
            watching = true;
            while (listed()) {
            }
            // The end: what is still listed is finished; then the process would be gone, and
            // the disk holds what it holds now.
            vyx::endledger::finishFiles();
            char head[90];
            struct stat st {};
            const ssize_t n = ::pread(fd, head, sizeof head, 0);
            ::fstat(fd, &st);
            atEnd = QByteArray(head, int(std::max<ssize_t>(n, 0)));
            atEnd += QByteArray::number(qint64(st.st_size));
        });
        while (!watching) {
        }
        w.Close();
        end.join();
        ::close(fd);
        ASSERT_EQ(atEnd.size(), 90 + QByteArray::number(90 + 1000).size());
        const qint64 size = atEnd.mid(90).toLongLong();
        if (u32(atEnd, 4) != quint32(size - 8) || u32(atEnd, 86) != 1000u) {
            if (notWhole++ == 0)
                firstSeen = QStringLiteral("RIFF %1, data %2, file %3").arg(u32(atEnd, 4)).arg(u32(atEnd, 86)).arg(size);
        }
    }
    EXPECT_EQ(notWhole, 0) << "of " << kCloses << " ends, the first: " << firstSeen.toStdString();
}

// An end of the program (on its own thread) writes the sizes of a recording under way; the
// recorder, which runs on for the moment the process still has, writes nothing more after them:
// the file on the disk reads back whole when the process goes.
TEST(WavWriter, NothingFollowsTheSizesAnEndWrote) {
    QTemporaryDir dir;
    std::uint8_t block[50] = {};
    const vyx::WaveFormatEx f{1, 1, 8000, 16000, 2, 16, 0};
    std::memcpy(block, &f, sizeof f);
    const QByteArray sound(1000, 'x');
    const QString path = dir.filePath(QStringLiteral("rec.wav"));
    vyx::WavWriter w;
    ASSERT_EQ(w.Create(path, block, 50), 0);
    ASSERT_TRUE(w.Append(sound.constData(), sound.size()));
    std::thread([] { vyx::endledger::finishFiles(); }).join();
    EXPECT_TRUE(w.Append(sound.constData(), sound.size())) << "the recorder was told of a failure";
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QByteArray onDisk = file.readAll();
    EXPECT_EQ(u32(onDisk, 4), quint32(onDisk.size() - 8)) << onDisk.size() << " bytes";
    EXPECT_EQ(u32(onDisk, 86), 1000u);
    EXPECT_EQ(onDisk.size(), 90 + 1000);
}

TEST(WavWriter, FileThatCannotBeCreated) {
    std::uint8_t block[50] = {};
    vyx::WavWriter w;
    EXPECT_EQ(w.Create("/nonexistent-folder/x.wav", block, 50), 11);
}

TEST(WavReader, FileCodes) {
    QTemporaryDir dir;
    const QByteArray data4 = chunk("data", "\1\2\3\4");
    const struct {
        const char* name;
        QByteArray bytes;
        quint32 offset;
        int code;
    } cases[] = {
        {"not RIFF", QByteArray("RIFX") + QByteArray(20, '\0'), 0, 2},
        {"not WAVE", chunk("RIFF", "AVI xxxx"), 0, 2},
        {"no fmt", riff(data4), 0, 3},
        {"fmt too large", riff(chunk("fmt ", QByteArray(60, '\0')) + data4), 0, 4},
        {"no data", riff(chunk("fmt ", pcmFormat())), 0, 6},
        {"empty data", riff(chunk("fmt ", pcmFormat()) + chunk("data", "")), 0, 7},
        {"offset beyond data", riff(chunk("fmt ", pcmFormat()) + data4), 5, 8},
        // A playback must have something to play: an offset at the end is refused as well.
        {"offset at the end", riff(chunk("fmt ", pcmFormat()) + data4), 4, 8},
        {"offset on the last frame", riff(chunk("fmt ", pcmFormat()) + data4), 2, 0},
        // "fmt " blocks that cannot be played: no frame size, a frame larger than a buffer, a
        // chunk too short for the fields that are read, a chunk cut by the end of the file.
        {"block align 0", riff(chunk("fmt ", withBlockAlign(0)) + data4), 0, 5},
        {"block align above a buffer", riff(chunk("fmt ", withBlockAlign(32001)) + data4), 0, 5},
        {"block align of a whole buffer", riff(chunk("fmt ", withBlockAlign(32000)) + data4), 0, 7},
        {"fmt of 14 bytes", riff(chunk("fmt ", pcmFormat().left(14)) + data4), 0, 5},
        {"fmt cut by the file's end", QByteArray("RIFF\x30\0\0\0WAVEfmt \x10\0\0\0\1\0\1\0", 24), 0, 5},
        {"data of half a frame", riff(chunk("fmt ", pcmFormat()) + chunk("data", "\1")), 0, 7},
        {"other chunks skipped", riff(chunk("LIST", "abc") + chunk("fmt ", pcmFormat()) + chunk("junk", "12") + data4), 0, 0},
    };
    int n = 0;
    for (const auto& c : cases) {
        const QString path = dir.filePath(QString::number(n++) + ".wav");
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(c.bytes);
        f.close();
        EXPECT_EQ(vyx::ReadWavInfo(path, 50, c.offset, nullptr), c.code) << c.name;
    }
    EXPECT_EQ(vyx::ReadWavInfo(dir.filePath("missing.wav"), 50, 0, nullptr), 1);
}
