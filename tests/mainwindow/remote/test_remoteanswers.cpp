// What the remote control and the rig service answer must be true to the radio: a request the
// radio could not be told of (its frame refused by the full send queue) is answered as refused,
// never as done; once a flood of settings is over the panel reads what the radio has; and a read
// right after a setting answers what was set, not what the radio said before it.
#include "integration/MyServer.h"
#include "tests/mainwindow/remote/BusClient.h"
#include "tests/mainwindow/remote/RemoteWindow.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusPendingReply>
#include <QElapsedTimer>

#include <gtest/gtest.h>

#include <atomic>
#include <climits>
#include <mutex>
#include <set>
#include <thread>
#include <vector>

using vyxtest::BusClient;
using vyxtest::pumpUntil;
using vyxtest::RemoteWindow;

namespace {

QDBusMessage executeCall(const QString& command) {
    QDBusMessage m = QDBusMessage::createMethodCall(QString::fromLatin1(CMyServer::kServiceName),
                                                    QStringLiteral("/DDEServer"), QStringLiteral("net.ostrel.DdeTopic"),
                                                    QStringLiteral("Execute"));
    m << command;
    return m;
}



// The rig service's command for a frequency in kHz (three decimals) and a mode.
QString freqModeCommand(int hz, const QString& mode) {
    const QString khz = QString::asprintf("%d,%03d", hz / 1000, hz % 1000);
    return QStringLiteral("000xcvrfreqmode<f:%1>%2 <m:%3>%4").arg(khz.size()).arg(khz).arg(mode.size()).arg(mode);
}

// The five BCD bytes of a frequency set (05), as the radio receives them.
QString frequencyFrame(int hz) {
    QString out = QStringLiteral("05");
    for (int i = 0; i < 5; ++i) {
        out += QString::asprintf(" %02d", hz % 100);
        hz /= 100;
    }
    return out + QStringLiteral(" FD");
}

}  // namespace

// Four programs flood the remote control with new frequencies (each one different) and modes,
// a fifth the rig service with frequency-and-mode commands, faster than the radio answers: the
// send queue fills and refuses frames. A request answered 0 (a command answered true) reached
// the radio; one answered -1 did not. Once the flood is over, with the last setting refused (one
// program asking on while the radio is slow), Get Frequency and Get Mode answer what the radio
// has, within a bound.
TEST(RemoteAnswers, ARefusedRequestIsAnsweredSoAndThePanelReadsTheRadioAfterTheFlood) {
    if (vyxtest::sessionBusMissing()) GTEST_SKIP() << "no session bus (run under scripts/test-services.sh)";
    RemoteWindow w;
    ASSERT_TRUE(w.start());
    // The radio answers each frame after 4 ms: a few hundred frames a second.
    w.sim.setTurnaroundMs(4);
    w.settle();
    w.sim.clearReceived();

    struct Asked {
        int hz;
        bool served;
    };
    std::mutex lock;
    std::vector<Asked> remoteSets, serviceSets;
    std::atomic<int> refusedAnswers{0}, failedCalls{0};
    constexpr int kRemoteClients = 4;
    constexpr int kPerClient = 500;
    std::vector<std::thread> clients;
    std::atomic<int> running{0};
    for (int c = 0; c <= kRemoteClients; ++c) {
        ++running;
        clients.emplace_back([&, c] {
            const QString name = QStringLiteral("vyx-answers-flood-%1").arg(c);
            {
                QDBusConnection bus = QDBusConnection::connectToBus(QDBusConnection::SessionBus, name);
                static const int modes[] = {1, 2, 3, 4, 6};
                static const char* modeNames[] = {"LSB", "USB", "AM", "CW", "FM"};
                for (int i = 0; i < kPerClient; ++i) {
                    // Each frequency asked for once in the whole flood.
                    const int hz = 10000000 + (c * kPerClient + i) * 10;
                    if (c == kRemoteClients) {
                        const QDBusMessage reply =
                            bus.call(executeCall(freqModeCommand(hz, QString::fromLatin1(modeNames[i % 5]))), QDBus::Block, 10000);
                        if (reply.type() != QDBusMessage::ReplyMessage) {
                            ++failedCalls;
                            continue;
                        }
                        const bool served = reply.arguments().value(0).toBool();
                        if (!served) ++refusedAnswers;
                        const std::lock_guard<std::mutex> guard(lock);
                        serviceSets.push_back({hz, served});
                        continue;
                    }
                    const bool frequency = i % 2 == 0;
                    QDBusMessage m = QDBusMessage::createMethodCall(
                        QString::fromLatin1(CRemoteControl::kServiceName), QString::fromLatin1(CRemoteControl::kObjectPath),
                        QString::fromLatin1(CRemoteControl::kInterface), QStringLiteral("Request"));
                    m << (frequency ? 1 : 3) << (frequency ? hz : modes[(i / 2) % 5]);
                    const QDBusMessage reply = bus.call(m, QDBus::Block, 10000);
                    if (reply.type() != QDBusMessage::ReplyMessage) {
                        ++failedCalls;
                        continue;
                    }
                    const int result = reply.arguments().value(0).toInt();
                    if (result == -1) ++refusedAnswers;
                    if (frequency) {
                        const std::lock_guard<std::mutex> guard(lock);
                        remoteSets.push_back({hz, result == 0});
                    }
                }
            }
            QDBusConnection::disconnectFromBus(name);
            --running;
        });
    }
    EXPECT_TRUE(pumpUntil([&] { return running.load() == 0; }, 240000)) << "the flood did not end";
    for (std::thread& t : clients) t.join();
    EXPECT_EQ(failedCalls.load(), 0);
    EXPECT_GT(refusedAnswers.load(), 0) << "the flood never filled the send queue";

    // The flood is over; one program goes on asking, and its last settings are refused by the
    // queue it fills. The radio now answers after 200 ms, so that it does on any machine: a
    // program answered at once can ask faster than the radio is answered only on a quiet one.
    w.sim.setTurnaroundMs(200);
    BusClient client;
    int lastModeAsked = 0;
    int refusedMode = INT_MIN;
    for (int i = 0; i < 3000 && refusedMode == INT_MIN; ++i) {
        lastModeAsked = i % 2 == 0 ? 3 : 6;  // AM, FM
        if (client.request(3, lastModeAsked) == -1) refusedMode = lastModeAsked;
    }
    EXPECT_NE(refusedMode, INT_MIN) << "a Set Mode the full queue refused was answered 0";
    bool refusedCommand = false;
    for (int i = 0; i < 3000 && !refusedCommand; ++i)
        refusedCommand = !client.execute(freqModeCommand(21074000 + i * 10, QStringLiteral("RTTY")));
    EXPECT_TRUE(refusedCommand) << "a command the full queue refused was answered true";
    w.sim.setTurnaroundMs(4);

    // Within a bound the panel reads what the radio has, and stays so.
    auto matches = [&] {
        const vyxsim::RigState st = w.sim.state();
        return client.request(0, 0) == st.frequency() && client.request(2, 0) == st.mode() + 1;
    };
    EXPECT_TRUE(pumpUntil(matches, 60000)) << "frequency " << client.request(0, 0) << " and mode "
                                           << client.request(2, 0) << " shown, the radio has "
                                           << w.sim.state().frequency() << " and " << w.sim.state().mode() + 1;
    ASSERT_TRUE(pumpUntil([&] { return w.dlg->engineIdle() && !w.dlg->ReadBacksPending(); }, 60000));
    EXPECT_TRUE(matches());

    // Every frequency answered as set reached the radio, and none answered as refused did.
    std::set<QString> wire;
    for (const QString& f : w.frames()) wire.insert(f);
    int served = 0;
    QStringList untrue;
    for (const Asked& a : remoteSets) {
        const bool sent = wire.count(frequencyFrame(a.hz)) > 0;
        if (sent != a.served) untrue << QStringLiteral("%1 answered %2").arg(a.hz).arg(a.served ? 0 : -1);
        served += a.served ? 1 : 0;
    }
    for (const Asked& a : serviceSets)
        if (a.served && wire.count(frequencyFrame(a.hz)) == 0) untrue << QStringLiteral("%1 answered true").arg(a.hz);
    EXPECT_GT(served, 0);
    EXPECT_TRUE(untrue.isEmpty()) << untrue.size() << " answers the radio contradicts, such as "
                                  << untrue.mid(0, 5).join(", ").toStdString();
}

// A read right after a setting answers what was set, also while the radio has still to answer a
// read the program sent before the setting. The radio is slow (60 ms an answer), so the old
// answer certainly comes once the new setting is shown: the read is made as the setting reaches
// the radio.
TEST(RemoteAnswers, AGetRightAfterASetAnswersWhatWasSet) {
    if (vyxtest::sessionBusMissing()) GTEST_SKIP() << "no session bus (run under scripts/test-services.sh)";
    RemoteWindow w;
    ASSERT_TRUE(w.start());
    BusClient client;
    // The radio answers each frame 60 ms late: Sync finds a link delay that covers it, as on a
    // slow link, so that each frame goes out once and its answer comes within the reply wait.
    ASSERT_TRUE(w.syncWithDelay(120));
    w.sim.setTurnaroundMs(60);
    struct Row {
        const char* name;
        std::function<bool()> first;   // a setting (or a read) whose read is on its way
        std::function<bool()> second;  // the new setting
        QString reaches;               // the new setting's frame
        std::function<bool()> answersWhatWasSet;
    };
    const Row rows[] = {
        {"remote Set Mode, Set Mode, Get Mode", [&] { return client.request(3, 4) == 0; },  // CW
         [&] { return client.request(3, 6) == 0; },                                         // FM
         QStringLiteral("06 05 FD"), [&] { return client.request(2, 0) == 6; }},
        {"rig service mode, mode, RadioMode item",
         [&] { return client.execute(freqModeCommand(14100000, QStringLiteral("CW"))); },
         [&] { return client.execute(freqModeCommand(14100000, QStringLiteral("FM"))); }, QStringLiteral("06 05 FD"),
         [&] { return client.item(QStringLiteral("RadioMode")) == QLatin1String("FM") && client.request(2, 0) == 6; }},
        {"remote VFO A (a frequency read on its way), Set Frequency, Get Frequency",
         [&] {
             // The read of the VFO's frequency is on the line when the new one is set.
             return client.request(9, 0) == 0 && w.received(QStringLiteral("03 FD"), 10000);
         },
         [&] { return client.request(1, 7074000) == 0; }, frequencyFrame(7074000),
         [&] { return client.request(0, 0) == 7074000; }},
    };
    // The reads a setting starts are over (each full read takes seconds with this radio): their
    // steps have run and the radio has answered every frame queued. What the rows before queued
    // for other programs would otherwise still hold their share of the line, and the next row's
    // request would be refused.
    auto readsOver = [&] {
        return pumpUntil([&] { return !w.dlg->ReadBacksPending() && w.dlg->engineIdle(); }, 90000);
    };
    for (const Row& r : rows) {
        w.sim.modifyState([](vyxsim::RigState& st) {
            st.vfoFrequency[st.activeVfo] = 14195000;
            st.vfoMode[st.activeVfo] = 0x01;  // USB
        });
        ASSERT_TRUE(readsOver()) << r.name;
        w.sim.clearReceived();
        ASSERT_TRUE(r.first()) << r.name;
        ASSERT_TRUE(r.second()) << r.name;
        ASSERT_TRUE(w.received(r.reaches, 30000)) << r.name;
        EXPECT_TRUE(r.answersWhatWasSet()) << r.name << ": an answer the radio gave before the setting is shown";
        ASSERT_TRUE(readsOver()) << r.name;
        EXPECT_TRUE(r.answersWhatWasSet()) << r.name << ": once the radio was read again";
    }
    w.sim.setTurnaroundMs(0);
}
