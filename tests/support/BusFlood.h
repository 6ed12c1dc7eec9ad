#pragma once
// Other programs on the session bus, as a test or a benchmark plays them against the built
// program: clients that flood its two services with frequency settings as fast as they are
// answered (the remote control's Set Frequency, the rig service's 000xcvrfreqmode), and a polite
// client that sets a frequency now and then. Every setting asks for a frequency of its own, so
// what each was answered can be held against the frames the radio heard (WireWatch):
//   remote control flood   10 MHz + n x 100 Hz (below 100 MHz)
//   rig service flood     100 MHz + n x 100 Hz (below 140 MHz)
//   polite client           7 MHz + 50 Hz + n x 100 Hz
// A frequency the user steps to by 10 Hz from any of them ends in neither 00 nor 50.
//
// WireWatch follows the radio's frame log (vyx-simpty --frame-log: one line of hex per frame)
// and keeps when each frame was first seen, on the same clock as the clients' calls.
#include <QDBusConnection>
#include <QDBusMessage>
#include <QElapsedTimer>
#include <QFile>
#include <QString>
#include <QStringList>
#include <QThread>

#include <atomic>
#include <cstdint>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

namespace vyxtest {

// The frequency a frame to the radio sets ("FEFE70E005" and five BCD bytes, lowest first); -1
// for any other frame.
inline qint64 frequencyOfFrame(const QString& hex) {
    if (hex.size() != 22 || !hex.startsWith(QLatin1String("FEFE70E005")) || !hex.endsWith(QLatin1String("FD"))) return -1;
    qint64 hz = 0, scale = 1;
    for (int i = 0; i < 5; ++i, scale *= 100) {
        bool ok = false;
        const int pair = hex.mid(10 + 2 * i, 2).toInt(&ok, 10);
        if (!ok) return -1;
        hz += pair * scale;
    }
    return hz;
}

// Who asked for a frequency, by the frequency.
enum class Asker { RemoteFlood, ServiceFlood, Polite, Other };
inline Asker askerOf(qint64 hz) {
    if (hz % 100 == 50 && hz >= 7000000 && hz < 10000000) return Asker::Polite;
    if (hz % 100 != 0) return Asker::Other;
    if (hz >= 10000000 && hz < 100000000) return Asker::RemoteFlood;
    if (hz >= 100000000 && hz < 140000000) return Asker::ServiceFlood;
    return Asker::Other;
}

class WireWatch {
public:
    struct Frame {
        QString hex;
        qint64 seenMs;  // on the clock given
    };
    WireWatch(const QString& frameLog, const QElapsedTimer& clock) : path_(frameLog), clock_(clock) {
        thread_ = std::thread([this] { run(); });
    }
    ~WireWatch() {
        stop_ = true;
        thread_.join();
    }
    WireWatch(const WireWatch&) = delete;
    WireWatch& operator=(const WireWatch&) = delete;

    std::vector<Frame> frames() const {
        const std::lock_guard<std::mutex> guard(lock_);
        return frames_;
    }
    int count() const {
        const std::lock_guard<std::mutex> guard(lock_);
        return int(frames_.size());
    }
    // The first frame from index `from` on that `match` takes, waited for until `timeoutMs` has
    // passed; its index, or -1.
    int waitFor(const std::function<bool(const QString&)>& match, int from, int timeoutMs) const {
        QElapsedTimer t;
        t.start();
        for (;;) {
            {
                const std::lock_guard<std::mutex> guard(lock_);
                for (int i = from; i < int(frames_.size()); ++i)
                    if (match(frames_.at(std::size_t(i)).hex)) return i;
            }
            if (t.elapsed() > timeoutMs) return -1;
            QThread::msleep(2);
        }
    }
    Frame at(int index) const {
        const std::lock_guard<std::mutex> guard(lock_);
        return frames_.at(std::size_t(index));
    }

private:
    void run() {
        QFile f(path_);
        QByteArray partial;
        while (!stop_) {
            if (!f.isOpen() && !f.open(QIODevice::ReadOnly)) {
                QThread::msleep(5);
                continue;
            }
            const QByteArray more = f.readAll();
            if (more.isEmpty()) {
                QThread::msleep(1);
                continue;
            }
            const qint64 now = clock_.elapsed();
            partial += more;
            const qsizetype end = partial.lastIndexOf('\n');
            if (end < 0) continue;
            const QList<QByteArray> lines = partial.left(end).split('\n');
            partial.remove(0, end + 1);
            const std::lock_guard<std::mutex> guard(lock_);
            for (const QByteArray& line : lines)
                if (!line.trimmed().isEmpty()) frames_.push_back({QString::fromLatin1(line.trimmed()), now});
        }
    }

    QString path_;
    const QElapsedTimer& clock_;
    std::atomic<bool> stop_{false};
    mutable std::mutex lock_;
    std::vector<Frame> frames_;
    std::thread thread_;
};

class BusFlood {
public:
    struct Options {
        int remoteClients = 4;   // Set Frequency as fast as answered
        int serviceClients = 0;  // 000xcvrfreqmode as fast as answered
        bool polite = true;      // one Set Frequency, then a pause
        int politePauseMs = 1000;
        QString bus;             // the bus address; empty: the session bus of the environment
    };
    struct Asked {
        Asker who;
        qint64 hz;
        bool answered;  // a reply came
        bool served;    // Request answered 0, Execute answered true
        qint64 sentMs, answeredMs;
    };

    BusFlood(const Options& options, const QElapsedTimer& clock) : o_(options), clock_(clock) {}
    ~BusFlood() { stop(); }
    BusFlood(const BusFlood&) = delete;
    BusFlood& operator=(const BusFlood&) = delete;

    void start() {
        for (int c = 0; c < o_.remoteClients; ++c)
            clients_.emplace_back([this, c] { run(Asker::RemoteFlood, QStringLiteral("vyx-flood-remote-%1").arg(c)); });
        for (int c = 0; c < o_.serviceClients; ++c)
            clients_.emplace_back([this, c] { run(Asker::ServiceFlood, QStringLiteral("vyx-flood-service-%1").arg(c)); });
        if (o_.polite) clients_.emplace_back([this] { run(Asker::Polite, QStringLiteral("vyx-flood-polite")); });
    }
    void stop() {
        stop_ = true;
        for (std::thread& t : clients_) t.join();
        clients_.clear();
    }
    std::vector<Asked> asked() const {
        const std::lock_guard<std::mutex> guard(lock_);
        return asked_;
    }
    // A remote-control request of this program's own, on a connection of its own: its result,
    // or INT_MIN without an answer.
    static int request(QDBusConnection& bus, int code, int value) {
        QDBusMessage m = QDBusMessage::createMethodCall(QStringLiteral("net.ostrel.IC7000VYX"), QStringLiteral("/RemoteControl"),
                                                        QStringLiteral("net.ostrel.IC7000VYX.RemoteControl"),
                                                        QStringLiteral("Request"));
        m << code << value;
        const QDBusMessage reply = bus.call(m, QDBus::Block, 15000);
        return reply.type() == QDBusMessage::ReplyMessage ? reply.arguments().value(0).toInt() : INT_MIN;
    }

private:
    void run(Asker who, const QString& name) {
        {
            QDBusConnection bus = o_.bus.isEmpty() ? QDBusConnection::connectToBus(QDBusConnection::SessionBus, name)
                                                   : QDBusConnection::connectToBus(o_.bus, name);
            while (!stop_) {
                const qint64 hz = who == Asker::Polite         ? 7000050 + 100 * qint64(politeNext_++ % 29000)
                                  : who == Asker::RemoteFlood ? 10000000 + 100 * qint64(remoteNext_++ % 900000)
                                                              : 100000000 + 100 * qint64(serviceNext_++ % 400000);
                Asked a{who, hz, false, false, clock_.elapsed(), 0};
                if (who == Asker::ServiceFlood) {
                    const QString khz = QString::asprintf("%lld,%03lld", hz / 1000, hz % 1000);
                    QDBusMessage m = QDBusMessage::createMethodCall(QStringLiteral("net.ostrel.ZID_Ozizizaro"),
                                                                    QStringLiteral("/DDEServer"),
                                                                    QStringLiteral("net.ostrel.DdeTopic"), QStringLiteral("Execute"));
                    m << QStringLiteral("000xcvrfreqmode<f:%1>%2").arg(khz.size()).arg(khz);
                    const QDBusMessage reply = bus.call(m, QDBus::Block, 15000);
                    a.answered = reply.type() == QDBusMessage::ReplyMessage;
                    a.served = a.answered && reply.arguments().value(0).toBool();
                } else {
                    const int result = request(bus, 1, int(hz));
                    a.answered = result != INT_MIN;
                    a.served = result == 0;
                }
                a.answeredMs = clock_.elapsed();
                {
                    const std::lock_guard<std::mutex> guard(lock_);
                    asked_.push_back(a);
                }
                if (who == Asker::Polite)
                    for (int waited = 0; waited < o_.politePauseMs && !stop_; waited += 10) QThread::msleep(10);
            }
        }
        QDBusConnection::disconnectFromBus(name);
    }

    Options o_;
    const QElapsedTimer& clock_;
    std::atomic<bool> stop_{false};
    std::atomic<int> remoteNext_{0}, serviceNext_{0}, politeNext_{0};
    mutable std::mutex lock_;
    std::vector<Asked> asked_;
    std::vector<std::thread> clients_;
};

}  // namespace vyxtest
