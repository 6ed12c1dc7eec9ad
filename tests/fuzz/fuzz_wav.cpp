// A WAV file as any program may have written it, checked as the recorder checks a file before
// it plays it.
#include "audio/WavFile.h"
#include "tests/fuzz/FuzzSupport.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 4) return 0;
    const quint32 offset = quint32(data[0]) * 64;
    const QString path = vyxfuzz::writeInput(QStringLiteral("fuzz.wav"), vyxfuzz::bytesOf(data + 1, size - 1));
    vyx::WavInfo info;
    (void)vyx::ReadWavInfo(path, 50, offset, &info);
    (void)vyx::ReadWavInfo(path, 2048, 0, &info);
    return 0;
}
