#pragma once
// vyx-lanserver started by a test with its log of what the client sent: "frame <type> <payload in
// hex>" for each frame, "client connected" and "client gone" as the client comes and goes.
#include <QDir>
#include <QElapsedTimer>
#include <QProcess>
#include <QProcessEnvironment>
#include <QString>
#include <QStringList>

namespace vyxtest {

class LanServerProcess {
public:
    // The server of the program folder `folder`, on a free port unless `extra` names one.
    LanServerProcess(const QString& folder, const QProcessEnvironment& env, const QStringList& extra = {}) {
        process.setProcessEnvironment(env);
        process.start(QDir(folder).filePath("vyx-lanserver"), QStringList{"--port", "0", "--log"} + extra);
        if (waitFor("listening on "))
            port = log.last().mid(log.last().lastIndexOf(':') + 1).toUShort();
    }
    ~LanServerProcess() {
        if (process.state() == QProcess::NotRunning)
            return;
        process.write("quit\n");
        process.waitForBytesWritten(1000);
        if (!process.waitForFinished(3000))
            process.kill();
        process.waitForFinished(3000);
    }
    LanServerProcess(const LanServerProcess&) = delete;
    LanServerProcess& operator=(const LanServerProcess&) = delete;

    void read() {
        process.waitForReadyRead(20);
        while (process.canReadLine())
            log.append(QString::fromLatin1(process.readLine()).trimmed());
    }
    bool waitFor(const QString& line, int timeoutMs = 10000) {
        QElapsedTimer t;
        t.start();
        do {
            read();
            for (const QString& l : log)
                if (l.startsWith(line))
                    return true;
        } while (t.elapsed() < timeoutMs);
        return false;
    }
    int count(const QString& line) const { return int(log.count(line)); }
    // The server goes away as a crashed one does: its connections close at once.
    void kill() {
        read();
        process.kill();
        process.waitForFinished(5000);
    }

    QProcess process;
    quint16 port = 0;
    QStringList log;
};

}  // namespace vyxtest
