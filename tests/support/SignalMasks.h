#pragma once
// The signals a program the program started was given: it copies its own status
// (/proc/self/status) into a file, and the test reads the masks from there.
#include <QByteArray>
#include <QElapsedTimer>
#include <QFile>
#include <QString>
#include <QThread>

namespace vyxtest {

// Writes an executable script at `path` that copies its status to `statusFile`. perl, not a
// shell: a shell clears the mask it was given before it runs anything.
inline bool writeStatusCopier(const QString& path, const QString& statusFile) {
    QFile script(path);
    if (!script.open(QIODevice::WriteOnly)) return false;
    script.write("#!/usr/bin/perl\nopen(my $in, '<', '/proc/self/status') or die;\nopen(my $out, '>', '" +
                 QFile::encodeName(statusFile) + "') or die;\nprint {$out} <$in>;\n");
    script.close();
    return script.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
}

struct SignalMasks {
    bool read = false;  // the status was there, whole
    quint64 blocked = ~quint64(0);
    quint64 ignored = ~quint64(0);
};

// The masks in the status copied to `statusFile`, once the copy is whole (at most `timeoutMs`).
inline SignalMasks copiedSignalMasks(const QString& statusFile, int timeoutMs = 10000) {
    QByteArray status;
    QElapsedTimer t;
    t.start();
    // The masks are whole once the line after them is there.
    while (!status.contains("SigCgt:") && t.elapsed() < timeoutMs) {
        QThread::msleep(10);
        QFile f(statusFile);
        if (f.open(QIODevice::ReadOnly)) status = f.readAll();
    }
    SignalMasks m;
    m.read = status.contains("SigCgt:");
    for (const QByteArray& line : status.split('\n')) {
        if (line.startsWith("SigBlk:")) m.blocked = line.mid(7).trimmed().toULongLong(nullptr, 16);
        if (line.startsWith("SigIgn:")) m.ignored = line.mid(7).trimmed().toULongLong(nullptr, 16);
    }
    return m;
}

inline bool hasSignal(quint64 mask, int signal) { return (mask >> (signal - 1)) & 1; }

}  // namespace vyxtest
