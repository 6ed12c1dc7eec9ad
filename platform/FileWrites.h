#pragma once
// Writing a file so that a failure comes with its reason. A disk that fills up first takes part
// of a write and gives no reason (a short write); only the next attempt fails with one ("No space
// left on device"). Header only: the file readers and writers that are fuzzed link Qt Core alone.
#include <QByteArrayView>
#include <QFileDevice>

namespace vyx {

// Writes every byte, or fails with the file's errorString() telling why.
inline bool writeAll(QFileDevice& file, QByteArrayView bytes) {
    while (!bytes.isEmpty()) {
        const qint64 written = file.write(bytes.data(), bytes.size());
        if (written <= 0) return false;
        bytes = bytes.sliced(written);
    }
    return true;
}

// Flushes what the file holds back, or fails with the reason.
inline bool flushAll(QFileDevice& file) {
    for (qint64 left = file.bytesToWrite();;) {
        if (file.flush()) return true;
        const qint64 now = file.bytesToWrite();
        if (now == 0 || now >= left) return false;
        left = now;
    }
}

}  // namespace vyx
