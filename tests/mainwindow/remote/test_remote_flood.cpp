// Ten programs flood the built program's remote control on the session bus while an eleventh
// measures how long it waits for each answer. It runs alone (no other test beside it), since
// the figures are the machine's as much as the program's.
#include "RemoteBus.h"
#include "TestSupport.h"
#include "shared/PumpWait.h"

#include <QCoreApplication>
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusReply>
#include <QElapsedTimer>
#include <QProcess>
#include <QTemporaryDir>
#include <QThread>

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <climits>
#include <cstdio>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <random>
#include <thread>
#include <vector>

namespace {

using remotebus::kInterface;
using remotebus::kPath;
using remotebus::kService;
using remotebus::request;
using remotebus::waitFor;

}  // namespace

namespace {

struct Latencies {
    std::vector<qint64> ms;
    qint64 percentile(int p) const {
        if (ms.empty()) return -1;
        std::vector<qint64> sorted = ms;
        std::sort(sorted.begin(), sorted.end());
        return sorted.at(std::min(sorted.size() - 1, sorted.size() * std::size_t(p) / 100));
    }
    qint64 longest() const { return ms.empty() ? -1 : *std::max_element(ms.begin(), ms.end()); }
};

// A value that makes sense for each code: frequencies in the radio's range, modes, filters,
// on and off, levels in percent, small port numbers.
int valueFor(int code, std::mt19937& random) {
    auto pick = [&](std::initializer_list<int> values) {
        return *(values.begin() + std::uniform_int_distribution<int>(0, int(values.size()) - 1)(random));
    };
    switch (code) {
    case 1: return pick({14074000, 7074000, 145500000, 3573000});
    case 3: return pick({1, 2, 3, 4, 5, 6, 8});
    case 5: case 27: return pick({1, 2, 3});
    case 57: return pick({600, 5000});
    case 60: return 0;
    case 62: case 63: return pick({1, 0x10001});
    case 68: case 70: case 72: case 74: return pick({0, 25, 50, 100});
    case 99: return pick({0, 1, 2, 100});
    case 101: return pick({1, 3, 5, 6});
    default: return pick({0, 1});
    }
}

}  // namespace

// Ten programs flood the remote control with every code from 0 to 110 but the shutdown and the
// registration (VFO switches, modes, filters, split, keying, levels, memories: each starts
// frames and most a read-back of the radio at 19200 baud), three more listen to every change,
// and an eleventh caller asks for the frequency every 10 ms.
// Every request is answered, 99 in 100 within a twentieth of the time the program may hold a
// request (150 ms); Set Mode and Set Split, whose read-backs follow, within a tenth (300 ms). How
// long a request's answer takes is bench/remotecontrol's to say.
TEST(RemoteControlProgram, TenFloodingClientsAreEachAnsweredAtOnce) {
    if (!QDBusConnection::sessionBus().isConnected()) {
        if (qEnvironmentVariableIsSet("VYX_IN_SESSION")) FAIL() << "no session bus";
        GTEST_SKIP() << "no session bus (run under scripts/test-services.sh)";
    }
    vyxtest::TempProgramFolder folder;
    QTemporaryDir config;
    folder.write("IC7000VYX.ini", "[Setup]\r\nLanguage=English.lng\r\nIndirizzo=112\r\nRTX=0\r\n"
                                  "Driver=VyxDummy.dll - Dummy driver\r\n[AudioRecorder]\r\nAbilitato=0\r\n"
                                  "[CurrentSet]\r\nPolling=1\r\n[VyxDummy]\r\nEcho=1\r\nBaud=19200\r\n");
    QProcess program;
    remotebus::startProgram(program, folder.file("IC7000VYX"), config.path());
    ASSERT_TRUE(program.waitForStarted(10000));
    QDBusConnectionInterface* bus = QDBusConnection::sessionBus().interface();
    ASSERT_TRUE(waitFor([&] { return bus->isServiceRegistered(kService).value(); }, 60000));
    ASSERT_EQ(request(64, 0), 1250);

    // Three programs listen to every change, as logging programs do.
    std::vector<std::unique_ptr<QProcess>> listeners;
    for (int i = 0; i < 3; ++i) {
        auto listener = std::make_unique<QProcess>();
        listener->start(QString::fromLocal8Bit(VYX_BUS_LISTENER), {});
        ASSERT_TRUE(listener->waitForStarted(10000));
        QProcess* l = listener.get();
        ASSERT_TRUE(waitFor([&] { return l->canReadLine() || l->state() == QProcess::NotRunning; }, 30000));
        ASSERT_TRUE(l->readLine().startsWith("registered")) << l->readAllStandardError().toStdString();
        listeners.push_back(std::move(listener));
    }

    constexpr int kClients = 10;
    constexpr int kFloodMs = 20000;
    std::atomic<bool> flooding{true};
    std::mutex lock;
    Latencies all, modes, splits, probes;
    std::map<int, qint64> longestByCode;
    int failures = 0;
    QStringList errors;
    auto call = [&](QDBusConnection& conn, int code, int value, Latencies* extra) {
        QDBusMessage m = QDBusMessage::createMethodCall(kService, kPath, kInterface, QStringLiteral("Request"));
        m << code << value;
        QElapsedTimer t;
        t.start();
        const QDBusMessage reply = conn.call(m, QDBus::Block, 10000);
        const qint64 ms = t.elapsed();
        const std::lock_guard<std::mutex> guard(lock);
        if (reply.type() != QDBusMessage::ReplyMessage) {
            ++failures;
            if (errors.size() < 5) errors << QStringLiteral("code %1: %2").arg(code).arg(reply.errorMessage());
            return;
        }
        if (extra) extra->ms.push_back(ms);
        if (extra == &probes) return;
        all.ms.push_back(ms);
        if (code == 3) modes.ms.push_back(ms);
        if (code == 7) splits.ms.push_back(ms);
        longestByCode[code] = std::max(longestByCode[code], ms);
    };
    std::vector<std::thread> clients;
    for (int c = 0; c < kClients; ++c) {
        clients.emplace_back([&, c] {
            const QString name = QStringLiteral("vyx-flood-%1").arg(c);
            {
                QDBusConnection conn = QDBusConnection::connectToBus(QDBusConnection::SessionBus, name);
                std::mt19937 random(1234u + unsigned(c));
                std::uniform_int_distribution<int> codes(0, 110);
                while (flooding) {
                    int code = codes(random);
                    // The shutdown comes at the end. A caller that registers (66) gets every
                    // change as a signal, which a program that only calls never reads: the
                    // listening programs above are the ones that register.
                    if (code == 12 || code == 66) continue;
                    // Mode, split and VFO switches more often than their share: they start the
                    // read-backs that once held every caller.
                    if (random() % 4 == 0) code = std::array<int, 6>{3, 7, 9, 10, 11, 5}[random() % 6];
                    call(conn, code, valueFor(code, random), nullptr);
                }
            }
            QDBusConnection::disconnectFromBus(name);
        });
    }
    std::thread prober([&] {
        const QString name = QStringLiteral("vyx-flood-prober");
        {
            QDBusConnection conn = QDBusConnection::connectToBus(QDBusConnection::SessionBus, name);
            while (flooding) {
                call(conn, 0, 0, &probes);
                QThread::msleep(10);
            }
        }
        QDBusConnection::disconnectFromBus(name);
    });
    QElapsedTimer flood;
    flood.start();
    while (flood.elapsed() < kFloodMs) QThread::msleep(50);
    flooding = false;
    for (std::thread& t : clients) t.join();
    prober.join();

    std::printf("flood: %zu requests from %d clients in %d s, %d failed\n", all.ms.size(), kClients, kFloodMs / 1000,
                failures);
    auto show = [](const char* what, const Latencies& l) {
        std::printf("%s: %zu, median %lld ms, 99th percentile %lld ms, longest %lld ms\n", what, l.ms.size(),
                    static_cast<long long>(l.percentile(50)), static_cast<long long>(l.percentile(99)),
                    static_cast<long long>(l.longest()));
    };
    show("all requests", all);
    show("probes", probes);
    show("Set Mode", modes);
    show("Set Split", splits);
    QStringList slowest;
    for (const auto& [code, ms] : longestByCode)
        if (ms >= 50) slowest << QStringLiteral("%1: %2 ms").arg(code).arg(ms);
    if (!slowest.isEmpty()) std::printf("codes that once took 50 ms or more: %s\n", qPrintable(slowest.join(", ")));

    EXPECT_EQ(failures, 0) << errors.join("; ").toStdString();
    ASSERT_GE(all.ms.size(), std::size_t(1000));
    ASSERT_GE(probes.ms.size(), std::size_t(100));
    ASSERT_GE(modes.ms.size(), std::size_t(20));
    ASSERT_GE(splits.ms.size(), std::size_t(20));
    // A caller held for a read-back waits seconds at 19200 baud, up to the time a held request
    // waits before it is refused: the answers are held to parts of that time.
    constexpr qint64 kHeld = vyx::OutsideRequests::kExpiryMs;
    EXPECT_LT(all.percentile(99), kHeld / 20);
    EXPECT_LT(probes.percentile(99), kHeld / 20);
    // Set Mode and Set Split: their read-backs follow the answer. A pause of the whole machine
    // may hold one beyond the bound (every caller then waits alike); none is held for its
    // read-back.
    EXPECT_LT(modes.percentile(99), kHeld / 10);
    EXPECT_LT(splits.percentile(99), kHeld / 10);
    // Split's visit to the other VFO holds every caller until the radio is back, at most as long
    // as a held request waits before it is refused.
    EXPECT_LT(modes.longest(), kHeld + kHeld / 6);
    EXPECT_LT(splits.longest(), kHeld + kHeld / 6);

    for (auto& l : listeners) EXPECT_EQ(l->state(), QProcess::Running) << "a listener program ended";

    // The program is still itself: it answers, and it ends on request.
    // Once the last visit and the read after the flood are over.
    QElapsedTimer answering;
    answering.start();
    int frequency = request(0, 0);
    while (frequency <= 0 && answering.elapsed() < 15000) {
        QThread::msleep(200);
        frequency = request(0, 0);
    }
    EXPECT_GT(frequency, 0);
    EXPECT_EQ(request(12, 0), 0);
    EXPECT_TRUE(program.waitForFinished(30000));
    EXPECT_EQ(program.exitCode(), 0);
    for (auto& l : listeners) {
        l->kill();
        l->waitForFinished(5000);
    }
}

