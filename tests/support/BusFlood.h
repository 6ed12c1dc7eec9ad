#pragma once
// Other programs on the session bus, as a test or a benchmark plays them against the built
// program: clients that flood its two services with frequency settings as fast as they are
// answered (the remote control's Set Frequency, the rig service's 000xcvrfreqmode), and a polite
// client that sets a frequency now and then. Every setting asks for a frequency of its own, so
// what each was answered can be held against the frames the radio heard (WireWatch):
//   remote control flood   20 MHz + n x 100 Hz (below 100 MHz)
//   rig service flood     100 MHz + n x 100 Hz (below 140 MHz)
//   polite client           7 MHz + 50 Hz + n x 100 Hz
// A frequency the user steps to by 10 Hz from any of them ends in neither 00 nor 50, and none of
// them is one the radio starts on (14.195 MHz) or the user steps back to from there (a flood of
// tens of thousands of requests once reached it: the user's step back, heard on the wire, then
// looked like a refused request that went out all the same).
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

#include <algorithm>
#include <atomic>
#include <climits>
#include <cstdint>
#include <functional>
#include <mutex>
#include <thread>
#include <utility>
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

// The line's time off vyx-simpty's --line-log ("> hex" heard, "< hex" said by the radio): what
// the bytes on the line take at `baud` (10 bits a byte), which does not depend on how busy the
// machine is.
struct LineTime {
    // From the start of line `from` to the start of line `to` (every byte of the lines between).
    // A radio that answers `turnaroundMs` late keeps the line that much longer before each of its
    // answers.
    static double wireMs(const QStringList& line, int from, int to, int baud = 19200, int turnaroundMs = 0) {
        qint64 bytes = 0;
        int answers = 0;
        for (int i = std::max(0, from); i < std::min<int>(to, int(line.size())); ++i) {
            bytes += (line.at(i).size() - 2) / 2;
            if (line.at(i).startsWith(QLatin1Char('<'))) ++answers;
        }
        return double(bytes) * 10.0 * 1000.0 / baud + double(answers) * turnaroundMs;
    }
    // The lines from `from` to `to` that `match` takes (the whole line, with its "> " or "< ").
    static std::vector<int> matching(const QStringList& line, int from, int to, const std::function<bool(const QString&)>& match) {
        std::vector<int> at;
        for (int i = std::max(0, from); i < std::min<int>(to, int(line.size())); ++i)
            if (match(line.at(i))) at.push_back(i);
        return at;
    }
    // The longest time on the line without a frame `match` takes, between `from` and `to`: from
    // `from` to the first one, between two in a row, and from the last one to `to`. `where` gets
    // the line the longest gap ends at.
    static double longestGapMs(const QStringList& line, int from, int to, const std::function<bool(const QString&)>& match,
                               int* where = nullptr, int baud = 19200) {
        std::vector<int> at = matching(line, from, to, match);
        at.insert(at.begin(), from);
        at.push_back(std::min<int>(to, int(line.size())));
        double longest = 0;
        for (std::size_t i = 1; i < at.size(); ++i) {
            const double gap = wireMs(line, at[i - 1], at[i], baud);
            if (gap > longest) {
                longest = gap;
                if (where) *where = at[i];
            }
        }
        return longest;
    }
};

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
        // Instead of Set Frequency, the remote-control clients ask for everything a logging
        // program or a panel of its own asks for, gets and sets mixed (MixedRequest), each with
        // this many calls in flight on its one connection.
        bool mixed = false;
        int inFlight = 1;
        // A mode (its CI-V code) the mixed flood never asks for, so that the frame of the user's
        // own pick of it is told from the flood's; -1: none spared.
        int spareMode = -1;
        // The mixed flood also releases the transmitter (Request(15, 0)), one request in
        // kReleaseEvery, as a logging program that unkeys after every QSO and then some does.
        bool releases = false;
    };
    struct Asked {
        Asker who;
        qint64 hz;
        bool answered;  // a reply came
        bool served;    // Request answered 0, Execute answered true
        qint64 sentMs, answeredMs;
    };

    static constexpr std::uint32_t kReleaseEvery = 16;

    BusFlood(const Options& options, const QElapsedTimer& clock) : o_(options), clock_(clock) {}
    ~BusFlood() { stop(); }
    BusFlood(const BusFlood&) = delete;
    BusFlood& operator=(const BusFlood&) = delete;

    void start() {
        for (int c = 0; c < o_.remoteClients; ++c) {
            if (o_.mixed) {
                // One connection per client, its calls in flight from threads of its own.
                const QString name = QStringLiteral("vyx-flood-mixed-%1").arg(c);
                QDBusConnection bus = o_.bus.isEmpty() ? QDBusConnection::connectToBus(QDBusConnection::SessionBus, name)
                                                       : QDBusConnection::connectToBus(o_.bus, name);
                mixedNames_ << name;
                for (int call = 0; call < std::max(1, o_.inFlight); ++call)
                    clients_.emplace_back([this, bus, seed = c * 100 + call]() mutable { runMixed(bus, std::uint32_t(seed)); });
                continue;
            }
            clients_.emplace_back([this, c] { run(Asker::RemoteFlood, QStringLiteral("vyx-flood-remote-%1").arg(c)); });
        }
        for (int c = 0; c < o_.serviceClients; ++c)
            clients_.emplace_back([this, c] { run(Asker::ServiceFlood, QStringLiteral("vyx-flood-service-%1").arg(c)); });
        if (o_.polite) clients_.emplace_back([this] { run(Asker::Polite, QStringLiteral("vyx-flood-polite")); });
    }
    void stop() {
        stop_ = true;
        for (std::thread& t : clients_) t.join();
        clients_.clear();
        for (const QString& name : std::as_const(mixedNames_)) QDBusConnection::disconnectFromBus(name);
        mixedNames_.clear();
    }
    // The mixed requests: how many were answered (a code without a request meaning answers -1),
    // answered -1 (refused), or not at all.
    struct MixedCounts {
        int answered = 0, refused = 0, failed = 0;
    };
    MixedCounts mixedCounts() const { return {mixedAnswered_.load(), mixedRefused_.load(), mixedFailed_.load()}; }

    // One request of the mixed flood, drawn by `draw` (any 32-bit number): a code of 0-11, 20-31,
    // 39-57, 67-75 or 97-101 (the gets and sets of the frequency, mode, filter, split, VFOs, the
    // front panel's functions and levels, the duplex offset and the memories; never Shutdown,
    // PTT, the recorder or the COM ports) with a value that code takes.
    static std::pair<int, int> mixedRequest(std::uint32_t draw) {
        static const int kCodes[] = {0,  1,  2,  3,  4,  5,  6,  7,  8,  9,  10, 11, 20, 21, 22, 23, 24, 25, 26, 27,
                                     28, 29, 30, 31, 39, 40, 41, 42, 43, 44, 45, 46, 47, 48, 49, 50, 51, 52, 53, 54,
                                     55, 56, 57, 67, 68, 69, 70, 71, 72, 73, 74, 75, 97, 98, 99, 100, 101};
        const int code = kCodes[draw % (sizeof kCodes / sizeof kCodes[0])];
        const std::uint32_t v = draw / 64;
        switch (code) {
        case 1: return {code, int(10000000 + 100 * (v % 900000))};
        case 3: return {code, int(1 + v % 9)};           // LSB .. RTTY-R, the CI-V code + 1
        case 5: return {code, int(1 + v % 3)};           // filter 1 .. 3
        case 27: return {code, int(1 + v % 3)};          // AGC
        case 57: return {code, int(100 + v % 9900)};     // duplex offset, kHz
        case 68: case 70: case 72: case 74: return {code, int(v % 101)};  // levels, percent
        case 99: return {code, int(1 + v % 99)};         // memory
        case 101: return {code, int(1 + v % 5)};         // bank
        default: return {code, int(v % 2)};              // on/off, or a get's unused value
        }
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
                                  : who == Asker::RemoteFlood ? 20000000 + 100 * qint64(remoteNext_++ % 800000)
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

    void runMixed(QDBusConnection bus, std::uint32_t seed) {
        std::uint32_t x = seed * 2654435761u + 12345u;
        while (!stop_) {
            x ^= x << 13;
            x ^= x >> 17;
            x ^= x << 5;
            auto [code, value] = mixedRequest(x);
            if (code == 3 && value - 1 == o_.spareMode) value = value % 9 + 1;
            if (o_.releases && (x >> 20) % kReleaseEvery == 0) {
                code = 15;
                value = 0;
            }
            const int result = request(bus, code, value);
            // Codes without a request meaning are always answered -1.
            const bool meaningless = code == 8 || (code >= 42 && code <= 44) || code == 48 || code == 49 || code == 52 ||
                                     code == 54;
            (result == INT_MIN ? mixedFailed_ : result == -1 && !meaningless ? mixedRefused_ : mixedAnswered_) += 1;
        }
    }

    Options o_;
    const QElapsedTimer& clock_;
    QStringList mixedNames_;
    std::atomic<int> mixedAnswered_{0}, mixedRefused_{0}, mixedFailed_{0};
    std::atomic<bool> stop_{false};
    std::atomic<int> remoteNext_{0}, serviceNext_{0}, politeNext_{0};
    mutable std::mutex lock_;
    std::vector<Asked> asked_;
    std::vector<std::thread> clients_;
};

}  // namespace vyxtest
