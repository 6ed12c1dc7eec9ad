// What a key of the transmitter is answered with is the radio's word on it, and what another
// program's release does when nothing is keyed. The radio is the simulated transceiver on a pty at
// 19200 baud, as the program's own serial link reaches it.
//
// A radio that refuses the key (FA: out of band, transmit inhibited) stays in receive: the key is
// answered as refused (Request(15, 1) -1, Execute 000transmit false), the PTT window does not show
// it pressed and the listeners hear nothing of it; so does a key the radio never answers, once the
// engine has given it up. A radio that takes it (FB): 0, true, shown and told.
//
// Another program's release while nothing is keyed takes nothing off the air: it takes its turn
// behind the user's frames queued before it, one release waiting covers the next, and such releases
// read the rig at most once a second; once anything may be keyed a release goes first, at once.
#include "app/GestCommand.h"
#include "integration/MyServer.h"
#include "mainwindow/TxRx.h"
#include "tests/mainwindow/remote/BusClient.h"
#include "tests/mainwindow/remote/RemoteWindow.h"
#include "tests/mainwindow/shutdown/PtyRadio.h"

#include <QAbstractButton>
#include <QElapsedTimer>

#include <gtest/gtest.h>

#include <array>
#include <memory>

using namespace vyx;
using vyxtest::BusClient;
using vyxtest::pumpUntil;
using vyxtest::RemoteWindow;

namespace {

using e2e::hex;
using e2e::ptyIni;

constexpr const char* kKey = "1C 00 01 FD";
constexpr const char* kRelease = "1C 00 00 FD";
constexpr const char* kModeRead = "04 FD";

QStringList wire(const e2e::PtyRadio& radio) {
    QStringList out;
    for (const QByteArray& f : radio.sim.framesForRig()) out << hex(f);
    return out;
}

bool isKeyFrame(const QByteArray& f) {
    return f.size() == 8 && std::uint8_t(f[4]) == 0x1C && std::uint8_t(f[5]) == 0x00 && std::uint8_t(f[6]) == 0x01;
}

// A setting of the user's own (the CW pitch, 14 09, which nothing else sends) at `percent` %: the
// window queues it as a click on the panel would, without waiting.
QString queueUsersSetting(RemoteWindow& w, int percent) {
    std::array<std::uint8_t, 255> buffer{};
    NumberToBcd2(buffer.data(), PercentToLevel(percent));
    EXPECT_EQ(w.dlg->SendCommand(0x14, 0x09, buffer.data(), false), SendResult::Queued);
    return vyxtest::levelFrame(0x09, percent);
}

struct Started {
    std::unique_ptr<e2e::PtyRadio> radio;
    std::unique_ptr<RemoteWindow> w;
    std::unique_ptr<BusClient> client;
};

// The window on the radio, the radio answering each frame `turnaroundMs` late from the start (so
// the program's measure of the link knows it), another program registered as a listener.
Started start(int turnaroundMs) {
    Started s;
    s.radio = std::make_unique<e2e::PtyRadio>();
    EXPECT_TRUE(s.radio->path.startsWith("/dev/"));
    s.radio->sim.setTurnaroundMs(turnaroundMs);
    s.w = std::make_unique<RemoteWindow>(ptyIni(s.radio->path), RemoteWindow::Link::Program);
    EXPECT_TRUE(s.w->start());
    EXPECT_TRUE(s.w->dlg->link() && s.w->dlg->link()->HasLink());
    EXPECT_NE(g_pTxRx, nullptr);
    s.client = std::make_unique<BusClient>();
    EXPECT_EQ(s.client->request(66, 0), 0) << "registered as a listener";
    s.w->settle();
    s.radio->sim.clearReceived();
    return s;
}

}  // namespace

// Each way of keying against a radio that takes the key, one that refuses it and one that never
// answers it. The key's frame reaches the radio in every row; what the caller hears, what the PTT
// window shows and what the listeners are told follow the radio's answer. The release that follows
// goes out in every row, and the radio ends in receive.
TEST(RadiosAnswer, AKeyIsAnsweredAsTheRadioAnsweredIt) {
    if (vyxtest::sessionBusMissing()) GTEST_SKIP() << "no session bus (run under scripts/test-services.sh)";
    enum class Radio { Takes, Refuses, Silent };
    enum class Who { RemoteControl, RigService, PttWindow };
    struct Row {
        const char* name;
        Radio radio;
        Who who;
    };
    const Row rows[] = {
        {"Request(15, 1), the radio takes the key", Radio::Takes, Who::RemoteControl},
        {"Request(15, 1), the radio refuses it", Radio::Refuses, Who::RemoteControl},
        {"Request(15, 1), the radio never answers it", Radio::Silent, Who::RemoteControl},
        {"Execute 000transmit, the radio takes the key", Radio::Takes, Who::RigService},
        {"Execute 000transmit, the radio refuses it", Radio::Refuses, Who::RigService},
        {"Execute 000transmit, the radio never answers it", Radio::Silent, Who::RigService},
        {"the PTT window, the radio takes the key", Radio::Takes, Who::PttWindow},
        {"the PTT window, the radio refuses it", Radio::Refuses, Who::PttWindow},
    };
    Started s = start(0);
    ASSERT_TRUE(s.w && s.client);
    e2e::PtyRadio& radio = *s.radio;
    RemoteWindow& w = *s.w;
    BusClient& client = *s.client;
    auto* ptt = g_pTxRx->DlgItem<QAbstractButton>(CTxRx::kPttId);
    ASSERT_NE(ptt, nullptr);
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        const bool takes = row.radio == Radio::Takes;
        if (row.radio != Radio::Takes)
            radio.sim.setFault(row.radio == Radio::Refuses ? vyxsim::Fault::Refuse : vyxsim::Fault::Silence, -1,
                               isKeyFrame);
        radio.sim.clearReceived();
        client.notes.clear();
        // The button shown pressed from the moment the key is asked for (a click presses it
        // itself, and the window lets it go again until the radio has taken the key).
        int pressedShown = 0;
        const QMetaObject::Connection shown = QObject::connect(ptt, &QAbstractButton::toggled, [&](bool on) {
            if (on) ++pressedShown;
        });
        const std::uint64_t keyBefore = w.dlg->sender().LastKey();
        switch (row.who) {
        case Who::RemoteControl: EXPECT_EQ(client.request(15, 1, 30000), takes ? 0 : -1); break;
        case Who::RigService: EXPECT_EQ(client.execute(QStringLiteral("000transmit")), takes); break;
        case Who::PttWindow: {
            ptt->click();
            --pressedShown;  // the click's own
            // The window hears of the key once its exchange with the radio is over.
            const std::uint64_t key = w.dlg->sender().LastKey();
            ASSERT_NE(key, keyBefore) << "no key queued";
            ASSERT_TRUE(pumpUntil([&] { return w.dlg->commandThread.HasGoneOut(key); }, 15000));
            w.settle();
            break;
        }
        }
        QObject::disconnect(shown);
        // The key reached the radio in every row (as often as the engine sends a frame that goes
        // unanswered); only the radio that took it transmits.
        const int keysHeard = int(wire(radio).count(QLatin1String(kKey)));
        EXPECT_EQ(keysHeard, row.radio == Radio::Silent ? w.dlg->commandThread.MaxTransmissions() : 1);
        EXPECT_EQ(radio.sim.state().transmitting, takes);
        // What the program shows and tells follows the radio's answer.
        EXPECT_EQ(ptt->isChecked(), takes);
        EXPECT_EQ(pressedShown, takes ? 1 : 0);
        EXPECT_EQ(w.dlg->KeyOnAir(), takes);
        // The listeners' notifications travel the bus: a key told is waited for, and one not told
        // is looked for once the line is quiet.
        if (takes) {
            EXPECT_TRUE(pumpUntil([&] { return client.notesWith({15}).contains(qMakePair(15, 1)); }, 5000));
        } else {
            w.settle();
            pumpUntil([] { return false; }, 300);
            EXPECT_FALSE(client.notesWith({15}).contains(qMakePair(15, 1))) << "the listeners were told transmit";
        }

        // The release goes out, whatever the radio made of the key, and the radio ends in receive.
        radio.sim.clearFault();
        radio.sim.clearReceived();
        EXPECT_EQ(client.request(15, 0), 0);
        EXPECT_TRUE(pumpUntil([&] { return wire(radio).contains(QLatin1String(kRelease)); }, 5000));
        w.settle();
        EXPECT_FALSE(radio.sim.state().transmitting);
        EXPECT_FALSE(ptt->isChecked());
        EXPECT_EQ(g_pTxRx->transmitting, 0);
    }
    s.client.reset();
    w.dlg->ShutDown();
}

// Another program's releases while nothing is keyed, the radio answering each frame 50 ms late:
// the user's own settings queued before them go out first, then one release, however many came
// while it waited; nothing is read ahead of the user's settings either.
TEST(QuietReleases, ReleasesWithNothingKeyedWaitTheirTurnBehindTheUsersFrames) {
    if (vyxtest::sessionBusMissing()) GTEST_SKIP() << "no session bus (run under scripts/test-services.sh)";
    constexpr int kUsersSettings = 16;  // some 1.2 s of the line
    constexpr int kReleases = 4;
    Started s = start(50);
    ASSERT_TRUE(s.w && s.client);
    e2e::PtyRadio& radio = *s.radio;
    RemoteWindow& w = *s.w;
    QStringList users;
    for (int i = 0; i < kUsersSettings; ++i) users << queueUsersSetting(w, 10 + i);
    for (int i = 0; i < kReleases; ++i) EXPECT_EQ(s.client->request(15, 0), 0) << "release " << i + 1;
    ASSERT_TRUE(pumpUntil([&] { return wire(radio).contains(users.last()) && wire(radio).contains(QLatin1String(kRelease)); },
                          30000));
    w.settle();
    const QStringList sent = wire(radio);
    const qsizetype lastUsers = sent.indexOf(users.last());
    const qsizetype firstRelease = sent.indexOf(QLatin1String(kRelease));
    const qsizetype firstRead = sent.indexOf(QLatin1String(kModeRead));
    std::printf("the radio heard: %s\n", qPrintable(sent.join(QStringLiteral(" | "))));
    EXPECT_GT(firstRelease, lastUsers) << "a release went ahead of the user's settings";
    EXPECT_EQ(sent.count(QLatin1String(kRelease)), 1) << "a release waiting did not cover the next";
    if (firstRead >= 0) EXPECT_GT(firstRead, lastUsers) << "the rig was read ahead of the user's settings";
    for (const QString& f : users) EXPECT_EQ(sent.count(f), 1) << qPrintable(f);
    EXPECT_FALSE(radio.sim.state().transmitting);
    EXPECT_FALSE(g_pTxRx->isChecked(CTxRx::kPttId));
    s.client.reset();
    w.dlg->ShutDown();
}

// Another program releases every 50 ms for 3 s with nothing keyed, on a line that takes no time:
// each read of the rig a release starts takes a fraction of a second there, and still they come
// at most once a second (each begins with the mode, 04, which nothing else reads here).
TEST(QuietReleases, ReleasesWithNothingKeyedReadTheRigAtMostOnceASecond) {
    if (vyxtest::sessionBusMissing()) GTEST_SKIP() << "no session bus (run under scripts/test-services.sh)";
    constexpr int kPeriodMs = 50;
    constexpr int kRunMs = 3000;
    Started s = start(0);
    ASSERT_TRUE(s.w && s.client);
    e2e::PtyRadio& radio = *s.radio;
    RemoteWindow& w = *s.w;
    radio.sim.setByteTimeUs(0);
    QElapsedTimer clock;
    clock.start();
    int asked = 0, refused = 0;
    qint64 next = 0;
    while (clock.elapsed() < kRunMs) {
        pumpUntil([&] { return clock.elapsed() >= next; }, kPeriodMs + 1000);
        next += kPeriodMs;
        ++asked;
        if (s.client->request(15, 0) != 0) ++refused;
    }
    const qint64 ran = clock.elapsed();
    w.settle();
    const int reads = int(wire(radio).count(QLatin1String(kModeRead)));
    std::printf("%d releases in %lld ms, %d refused; the rig was read %d times\n", asked,
                static_cast<long long>(ran), refused, reads);
    EXPECT_EQ(refused, 0);
    EXPECT_GE(reads, 1) << "the releases never read the rig";
    // One at the first release, then one a second at most while they came.
    EXPECT_LE(reads, int(ran / 1000) + 1);
    EXPECT_FALSE(radio.sim.state().transmitting);
    s.client.reset();
    w.dlg->ShutDown();
}

// A release waiting its turn never takes back a key queued after it: the key goes after it and
// the radio transmits. Once anything may be keyed, another program's release goes first, at once,
// ahead of the user's settings still queued, and the radio is back in receive.
TEST(QuietReleases, AKeyAfterAWaitingReleaseStaysOnTheAirUntilTheNextReleaseWhichGoesFirst) {
    if (vyxtest::sessionBusMissing()) GTEST_SKIP() << "no session bus (run under scripts/test-services.sh)";
    constexpr int kUsersSettings = 12;  // under a second of the line: the key waits behind them
    struct Row {
        const char* name;
        bool pttWindow;  // the user's PTT window keys; otherwise another program (Request(15, 1))
    };
    const Row rows[] = {{"another program keys", false}, {"the PTT window keys", true}};
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        Started s = start(50);
        ASSERT_TRUE(s.w && s.client);
        e2e::PtyRadio& radio = *s.radio;
        RemoteWindow& w = *s.w;
        BusClient& client = *s.client;
        for (int i = 0; i < kUsersSettings; ++i) queueUsersSetting(w, 10 + i);
        EXPECT_EQ(client.request(15, 0), 0);
        if (row.pttWindow) {
            EXPECT_TRUE(w.dlg->SetPtt(true));
        } else {
            EXPECT_EQ(client.request(15, 1, 30000), 0);
        }
        ASSERT_TRUE(pumpUntil([&] { return radio.sim.state().transmitting; }, 15000)) << "never keyed";
        w.settle();
        QStringList sent = wire(radio);
        const qsizetype key = sent.indexOf(QLatin1String(kKey));
        ASSERT_GE(key, 0);
        EXPECT_LT(sent.indexOf(QLatin1String(kRelease)), key) << "the release did not go before the key";
        EXPECT_FALSE(sent.mid(key).contains(QLatin1String(kRelease))) << "the waiting release took back the key";
        EXPECT_TRUE(radio.sim.state().transmitting);

        // Keyed: the next release goes ahead of the user's settings queued before it.
        QStringList users;
        for (int i = 0; i < kUsersSettings; ++i) users << queueUsersSetting(w, 40 + i);
        const qsizetype before = wire(radio).size();
        EXPECT_EQ(client.request(15, 0), 0);
        ASSERT_TRUE(pumpUntil([&] { return !radio.sim.state().transmitting; }, 5000)) << "still transmitting";
        sent = wire(radio).mid(before);
        const qsizetype release = sent.indexOf(QLatin1String(kRelease));
        ASSERT_GE(release, 0);
        // At most the frame on the line when the release came, and one more begun while the
        // request travelled the bus, went before it.
        int usersBefore = 0;
        for (const QString& f : sent.mid(0, release)) usersBefore += users.contains(f) ? 1 : 0;
        EXPECT_LE(usersBefore, 2) << "the release waited behind the user's settings";
        w.settle();
        EXPECT_FALSE(radio.sim.state().transmitting);
        s.client.reset();
        w.dlg->ShutDown();
    }
}

// A release with nothing keyed is never refused, also when the send queue is full (the radio does
// not answer the reads, each given up after its last transmission, which keeps it full): it goes
// ahead of the queue once the exchange on the line is over, and is answered 0.
TEST(QuietReleases, AReleaseWithNothingKeyedGoesAlsoWhenTheSendQueueIsFull) {
    if (vyxtest::sessionBusMissing()) GTEST_SKIP() << "no session bus (run under scripts/test-services.sh)";
    Started s = start(0);
    ASSERT_TRUE(s.w && s.client);
    e2e::PtyRadio& radio = *s.radio;
    RemoteWindow& w = *s.w;
    radio.sim.setFault(vyxsim::Fault::Silence, -1, [](const QByteArray& f) {
        return f.size() == 7 && std::uint8_t(f[4]) == 0x19 && std::uint8_t(f[5]) == 0x00;
    });
    auto fill = [&] {
        std::array<std::uint8_t, 255> buffer{};
        while (w.dlg->SendCommand(0x19, 0x00, buffer.data(), false) != SendResult::Refused) {
        }
    };
    fill();
    ASSERT_TRUE(pumpUntil([&] { return w.dlg->commandThread.IsInFlight(); }, 5000));
    fill();
    ASSERT_GE(w.dlg->commandThread.GetCommandCount(), CFrameFifo::kCapacity - 1) << "the queue is not full";
    EXPECT_EQ(s.client->request(15, 0), 0);
    EXPECT_TRUE(pumpUntil([&] { return wire(radio).contains(QLatin1String(kRelease)); }, 10000))
        << "the release waits behind the full queue";
    EXPECT_GE(w.dlg->commandThread.GetCommandCount(), CFrameFifo::kCapacity - 10) << "the queue went first";
    radio.sim.clearFault();
    radio.sim.setByteTimeUs(0);
    EXPECT_TRUE(pumpUntil([&] { return w.dlg->commandThread.GetCommandCount() == 0; }, 60000));
    s.client.reset();
    w.dlg->ShutDown();
}
