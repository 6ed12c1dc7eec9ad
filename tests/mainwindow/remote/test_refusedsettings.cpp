// A setting another program asks for, through the remote control or the rig service, that the
// program refuses (beyond the share of the line other programs may hold, or a value the radio
// cannot be sent) sends nothing to the radio, starts no visit of the other VFO and no read, and
// changes nothing the program shows or answers: the panel, Get, the rig service's items and the
// listeners' notifications stay as they were. The same setting asked again once it can be
// served goes to the radio.
#include "app/Conversions.h"
#include "app/GestCommand.h"
#include "integration/MainDialogHost.h"
#include "integration/MyServer.h"
#include "mainwindow/PanelControls.h"
#include "mainwindow/PanelFront.h"
#include "mainwindow/TxRx.h"
#include "memories/BankFile.h"
#include "memories/MemPage.h"
#include "tests/mainwindow/remote/BusClient.h"
#include "tests/mainwindow/remote/RemoteWindow.h"
#include "tests/support/BusFlood.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusPendingReply>
#include <QElapsedTimer>
#include <QSlider>

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <climits>
#include <functional>
#include <thread>

using namespace vyx;
using vyxtest::BusClient;
using vyxtest::levelFrame;
using vyxtest::pumpUntil;
using vyxtest::RemoteWindow;

namespace {

// The frames but the polling's watch of the transmitter and the meters, which goes on with
// Polling off.
QStringList withoutWatch(const QStringList& frames) {
    static const QStringList watch{QStringLiteral("15 01 FD"), QStringLiteral("15 02 FD"), QStringLiteral("1C 00 FD")};
    QStringList out;
    for (const QString& f : frames)
        if (!watch.contains(f)) out << f;
    return out;
}

constexpr int kFreqA = 145500000;
constexpr int kFreqB = 145000000;

}  // namespace

// Other programs flood the remote control with new frequencies while the radio takes nothing
// from the line (it hears, answers nothing, and the program sends the frame on the line again
// and again): other programs' share of the line stays full, so every setting of theirs is
// refused, the test's own among them. Each setting of the table, through either service, is
// answered as refused and leaves Get, the panel's control and the rig service's item as they
// were; nobody is told of a change; no visit or read is waiting. Once the line is free the radio
// has heard nothing but the flood's frequencies, the program still shows what it did, and each
// setting asked again is served and reaches the radio.
TEST(RefusedSetting, UnderAFloodARefusedSettingSendsNothingAndChangesNothing) {
    if (vyxtest::sessionBusMissing()) GTEST_SKIP() << "no session bus (run under scripts/test-services.sh)";
    RemoteWindow w;
    // Both VFOs on FM (the duplex buttons act there), the functions off, AGC fast, the levels
    // at half.
    w.sim.modifyState([](vyxsim::RigState& st) {
        st.vfoFrequency[0] = kFreqA;
        st.vfoFrequency[1] = kFreqB;
        st.vfoMode[0] = st.vfoMode[1] = 0x05;
        st.vfoFilter[0] = st.vfoFilter[1] = 2;
        st.functions[0x12] = 1;
        for (std::uint8_t sub : {0x01, 0x02, 0x03, 0x0A}) st.levels[sub] = 128;
    });
    ASSERT_TRUE(w.start());
    BusClient client;
    ASSERT_EQ(client.request(66, 0), 0);
    // VFO A in use and VFO B known to the second display; a memory of bank C chosen, so that
    // memory mode would select it on the radio.
    QList<MemoryEntry> memories{emptyMemory(5)};
    memories[0][ColDescription] = QStringLiteral("M5");
    ASSERT_NE(g_pMem, nullptr);
    ASSERT_TRUE(writeBankFile(g_pMem->mainDialog->bankFilePath(3), memories));
    for (const auto& [code, value] : {std::pair{10, 0}, {9, 0}, {101, 3}, {99, 5}}) {
        ASSERT_EQ(client.request(code, value), 0) << code;
        w.settle();
    }
    ASSERT_EQ(client.request(2, 0), 6) << "FM";
    ASSERT_EQ(client.request(4, 0), 2);
    ASSERT_EQ(client.request(75, 0), 1) << "VFO A";
    ASSERT_TRUE(pumpUntil([&] { return !w.dlg->ReadBacksPending() && w.dlg->engineIdle(); }, 30000));

    CFrontPanel* panel = w.dlg->frontPanel();
    ASSERT_NE(panel, nullptr);
    auto on = [&](int id) { return panel->checked(id) ? QStringLiteral("on") : QStringLiteral("off"); };
    auto slider = [&](int id) {
        auto* s = qobject_cast<QSlider*>(w.dlg->GetDlgItem(id));
        return s ? s->value() : -1;
    };
    auto get = [&](int code) { return client.request(code, 0); };
    auto pttShown = [&] { return QString::number(g_pTxRx ? g_pTxRx->transmitting : -1); };
    // What the program shows and answers of each setting: Get, the panel's controls, the rig
    // service's items.
    struct Row {
        const char* name;
        std::function<bool()> ask;  // true when answered as done (0, or true)
        QStringList frames;         // what it sends when it is served
        std::function<QString()> shown;
        std::function<bool()> again = {};  // asked again once the line is free (none: `ask`)
    };
    auto request = [&](int code, int value) { return [&, code, value] { return client.request(code, value) == 0; }; };
    auto command = [&](const char* text) { return [&, text] { return client.execute(QString::fromLatin1(text)); }; };
    auto function = [&](int getCode, int button) {
        return [&, getCode, button] { return QStringLiteral("%1 %2").arg(get(getCode)).arg(on(button)); };
    };
    auto level = [&](int getCode, int id) {
        return [&, getCode, id] { return QStringLiteral("%1 %2").arg(get(getCode)).arg(slider(id)); };
    };
    auto splitShown = [&] { return QStringLiteral("%1 %2 %3").arg(get(6)).arg(on(pid::kSplit)).arg(client.item(QStringLiteral("RadioSplit"))); };
    auto vfoShown = [&] {
        return QStringLiteral("%1 %2 %3 %4").arg(get(75)).arg(on(pid::kVfoA)).arg(on(pid::kVfoB)).arg(client.item(QStringLiteral("RadioVFO")));
    };
    auto secondShown = [&] {
        return w.text(pid::kSubLabel) + QLatin1Char(' ') + client.item(QStringLiteral("AltFreqDisplay"), QStringLiteral("/ZID_OzizizaroUI"));
    };
    auto keyShown = [&] { return pttShown() + QLatin1Char(' ') + client.item(QStringLiteral("RadioState")); };
    auto frequencyShown = [&] {
        return QStringLiteral("%1 %2 %3").arg(get(0)).arg(w.text(pid::kMainDisplay)).arg(client.item(QStringLiteral("RcvFreq")));
    };
    auto modeShown = [&] {
        return QStringLiteral("%1 %2 %3 %4 %5")
            .arg(get(2))
            .arg(w.text(pid::kMode))
            .arg(client.item(QStringLiteral("RadioMode")))
            .arg(get(4))
            .arg(w.text(pid::kFilter));
    };
    auto memoryShown = [&] {
        return QStringLiteral("%1 %2 %3").arg(get(75)).arg(w.dlg->memoryPageSelection().memoryMode ? 1 : 0).arg(on(pid::kVfoA));
    };
    // In the order that lets each one, asked again at the end, change something on the radio
    // (and each one change what the program shows, were it carried out).
    const Row rows[] = {
        {"ATT", request(23, 0), {"11 12 FD"}, function(22, pid::kAtt)},
        {"Pre", request(25, 0), {"16 02 01 FD"}, function(24, pid::kPre)},
        {"AGC", request(27, 3), {"16 12 03 FD"}, [&] { return QStringLiteral("%1 %2").arg(get(26)).arg(w.text(pid::kAgc)); }},
        {"NB", request(29, 0), {"16 22 01 FD"}, function(28, pid::kNb)},
        {"NR", request(31, 0), {"16 40 01 FD"}, function(30, pid::kNr)},
        {"Tone", request(40, 1), {"16 42 01 FD"}, function(39, pid::kTone)},
        {"TSQL", request(45, 1), {"16 43 01 FD"}, function(41, pid::kTsql)},
        {"VOX", request(47, 1), {"16 46 01 FD"}, function(46, pid::kVox)},
        {"Comp", request(51, 1), {"16 44 01 FD"}, function(50, pid::kComp)},
        {"DUP+", request(53, 1), {"0F 12 FD"}, [&] { return on(pid::kDupPlus) + QLatin1Char(' ') + secondShown(); }},
        {"DUP-", request(55, 1), {"0F 11 FD"}, [&] { return on(pid::kDupMinus) + QLatin1Char(' ') + secondShown(); }},
        {"offset", request(57, 5000), {"0D 00 00 05 FD"},
         [&] { return QStringLiteral("%1 %2").arg(get(56)).arg(w.text(1009)); }},
        {"RF power", request(68, 80), {levelFrame(0x0A, 80)}, level(67, 1012)},
        {"RF power beyond 100 %", request(68, 150), {levelFrame(0x0A, 100)}, level(67, 1012)},
        {"AF gain", request(70, 80), {levelFrame(0x01, 80)}, level(69, 1271)},
        {"squelch", request(72, 80), {levelFrame(0x03, 80)}, level(71, 1008)},
        {"RF gain", request(74, 80), {levelFrame(0x02, 80)}, level(73, 1025)},
        {"filter", request(5, 3), {"06 05 03 FD"}, modeShown},
        {"rig service filter", command("000setfilterwide"), {"06 05 01 FD"}, modeShown},
        {"A=B", request(11, 0), {"07 A0 FD"}, secondShown},
        {"rig service A=B", command("000setvboequal"), {"07 A0 FD"}, secondShown},
        {"rig service Split", command("000setspliton"), {"0F 01 FD"}, splitShown},
        {"Split off", request(7, 0), {"0F 00 FD"}, splitShown},
        {"Split", request(7, 1), {"0F 01 FD"}, splitShown},
        {"rig service VFO B", command("000setvfob"), {"07 01 FD"}, vfoShown},
        {"VFO A", request(9, 0), {"07 00 FD"}, vfoShown},
        {"VFO B", request(10, 0), {"07 01 FD"}, vfoShown},
        {"key", request(15, 1), {"1C 00 01 FD"}, keyShown},
        {"rig service key", command("000transmit"), {"1C 00 01 FD"}, keyShown},
        {"frequency", request(1, 7074350), {"05 50 43 07 07 00 FD"}, frequencyShown},
        {"rig service frequency and mode", command("000xcvrfreqmode<f:8>7074,150 <m:2>CW"),
         {"05 50 41 07 07 00 FD", "06 03 FD"}, [&] { return frequencyShown() + QLatin1Char(' ') + modeShown(); }},
        {"mode", request(3, 3), {"06 02 FD"}, modeShown},
        // VFO A, asked again before, chose no memory any more.
        {"memory mode", request(97, 0), {"08 A0 03 FD", "08 00 05 FD"}, memoryShown,
         [&] { return client.request(99, 5) == 0 && client.request(97, 0) == 0; }},
    };

    // The radio hears every frame and answers none; the program sends the frame on the line again
    // and again instead of giving it up, so nothing leaves the send queue meanwhile.
    const int heardBefore = int(w.sim.framesForRig().size());
    w.sim.setFault(vyxsim::Fault::Silence);
    w.dlg->commandThread.SetMaxTransmissions(1000000);
    QElapsedTimer clock;
    clock.start();
    vyxtest::BusFlood::Options options;
    options.remoteClients = 4;
    options.polite = false;
    vyxtest::BusFlood flood(options, clock);
    flood.start();
    auto refusedFlood = [&] {
        int refused = 0;
        for (const auto& a : flood.asked()) refused += a.answered && !a.served ? 1 : 0;
        return refused;
    };
    ASSERT_TRUE(pumpUntil([&] { return refusedFlood() >= 20; }, 120000)) << "the flood never filled the share";
    // Whatever the flood's requests taken before told the listeners has come.
    pumpUntil([] { return false; }, 300);
    const int notesBefore = int(client.notes.size());

    QStringList shownBefore;
    for (const Row& r : rows) {
        const QString before = r.shown();
        shownBefore << before;
        EXPECT_FALSE(r.ask()) << r.name << ": a setting beyond the share was answered as done";
        EXPECT_EQ(r.shown(), before) << r.name << ": a refused setting changed what the program shows";
        EXPECT_FALSE(w.dlg->ReadBacksPending()) << r.name << ": a refused setting started a visit or a read";
    }
    pumpUntil([] { return false; }, 300);
    QStringList told;
    for (int i = notesBefore; i < client.notes.size(); ++i)
        told << QStringLiteral("%1=%2").arg(client.notes[i].first).arg(client.notes[i].second);
    EXPECT_TRUE(told.isEmpty()) << "listeners were told of refused settings: " << told.join(", ").toStdString();
    EXPECT_GT(refusedFlood(), 20);

    // The flood ends (its callers are answered meanwhile), then the radio answers again.
    std::atomic<bool> stopped{false};
    std::thread stopper([&] {
        flood.stop();
        stopped = true;
    });
    EXPECT_TRUE(pumpUntil([&] { return stopped.load(); }, 60000));
    stopper.join();
    w.sim.clearFault();
    w.dlg->commandThread.SetMaxTransmissions(CGestCommand::kDefaultMaxTransmissions);
    ASSERT_TRUE(pumpUntil([&] { return w.dlg->engineIdle() && !w.dlg->ReadBacksPending(); }, 120000));
    w.settle();

    // The radio heard nothing but the flood's frequencies and the polling's watch: no frame of a
    // refused setting, no visit of the other VFO, no read of the rig.
    QStringList others;
    for (const QString& f : withoutWatch(w.frames().mid(heardBefore)))
        if (vyxtest::frequencyOfFrame(QStringLiteral("FEFE70E0") + QString(f).remove(QLatin1Char(' '))) < 0) others << f;
    EXPECT_TRUE(others.isEmpty()) << others.size() << " frames besides the flood's: "
                                  << others.mid(0, 20).join(", ").toStdString();
    for (int i = 0; i < int(std::size(rows)); ++i)
        EXPECT_EQ(rows[i].shown(), shownBefore[i]) << rows[i].name << ": once the line is free";

    // Asked again, now that the line is free, each setting is served and reaches the radio.
    for (const Row& r : rows) {
        w.sim.clearReceived();
        EXPECT_TRUE(r.again ? r.again() : r.ask()) << r.name << ": asked again on a free line";
        for (const QString& f : r.frames) EXPECT_TRUE(w.received(f, 30000)) << r.name << ": " << f.toStdString();
        if (r.frames.contains(QStringLiteral("1C 00 01 FD"))) EXPECT_EQ(client.request(15, 0), 0);
        pumpUntil([&] { return w.dlg->engineIdle() && !w.dlg->ReadBacksPending(); }, 30000);
    }
}

// What each setting does with a value it does not take. A frequency outside the radio's limits,
// a mode the radio does not have and an AGC speed beyond 0..3 are answered -1: nothing goes to the
// radio and Get answers what it did. A filter beyond 1..3, a memory beyond 1..99 and a bank beyond
// 1..5 do nothing and are answered 0. A level beyond 0..100 % sends the level's end (0 or 255)
// and is answered 0; Get and the listeners then tell 0 or 100 %. The values next to them are taken.
//
// The polling is held off around each case (a new mode's full read of the rig switches it on at
// its end): every frame the radio hears then, but the watch on the transmitter and the meters,
// is the request's own.
TEST(RefusedSetting, AValueTheSettingDoesNotTakeIsAnsweredAsThePanelWould) {
    if (vyxtest::sessionBusMissing()) GTEST_SKIP() << "no session bus (run under scripts/test-services.sh)";
    RemoteWindow w;
    ASSERT_TRUE(w.start());
    BusClient client;
    ASSERT_EQ(client.request(66, 0), 0);
    constexpr int kSame = INT_MIN;  // Get answers what it did before
    struct Case {
        int code;
        int value;
        int getCode;         // the read of what the setting sets
        int result;
        QStringList frames;  // what the radio hears
        int got;             // what Get answers afterwards, and listeners are told
        bool reads = false;  // the radio hears the reads the setting starts besides
    };
    const Case cases[] = {
        {3, -1, 2, -1, {}, kSame},
        {3, 0, 2, -1, {}, kSame},
        {3, 10, 2, -1, {}, kSame},
        {3, 11, 2, -1, {}, kSame},
        {3, 12, 2, -1, {}, kSame},
        {3, 23, 2, -1, {}, kSame},
        {3, 24, 2, -1, {}, kSame},  // DV: the IC-7100's, not this radio's
        {3, 255, 2, -1, {}, kSame},
        {3, 256, 2, -1, {}, kSame},
        {3, 257, 2, -1, {}, kSame},  // one byte of it would be LSB
        {3, INT_MAX, 2, -1, {}, kSame},
        {3, INT_MIN, 2, -1, {}, kSame},
        {3, 1, 2, 0, {"06 00 FD"}, 1, true},  // LSB
        {3, 9, 2, 0, {"06 08 FD"}, 9, true},  // RTTY-R
        {5, 0, 4, 0, {}, kSame},
        {5, 4, 4, 0, {}, kSame},
        {5, INT_MIN, 4, 0, {}, kSame},
        {5, 3, 4, 0, {"06 08 03 FD"}, 3, true},
        {27, -1, 26, -1, {}, kSame},
        {27, 4, 26, -1, {}, kSame},
        {27, 3, 26, 0, {"16 12 03 FD"}, 3, true},
        {68, 50, 67, 0, {levelFrame(0x0A, 50)}, 50},
        {68, -1, 67, 0, {"14 0A 00 00 FD"}, 0},
        {68, 101, 67, 0, {"14 0A 02 55 FD"}, 100},
        {70, 200, 69, 0, {"14 01 02 55 FD"}, 100},
        {72, 30, 71, 0, {levelFrame(0x03, 30)}, 30},
        {72, INT_MIN, 71, 0, {"14 03 00 00 FD"}, 0},
        {74, INT_MAX, 73, 0, {"14 02 02 55 FD"}, 100},
        {74, 0, 73, 0, {"14 02 00 00 FD"}, 0},
        {74, 100, 73, 0, {"14 02 02 55 FD"}, 100},
        {1, 29999, 0, -1, {}, kSame},
        {1, INT_MIN, 0, -1, {}, kSame},
        {1, 470000001, 0, -1, {}, kSame},
        {99, 0, 98, 0, {}, kSame},
        {99, 100, 98, 0, {}, kSame},
        {99, -1, 98, 0, {}, kSame},
        {101, 0, 100, 0, {}, kSame},
        {101, 6, 100, 0, {}, kSame},
        {101, INT_MAX, 100, 0, {}, kSame},
    };
    const QList<int> levelSlider{1012, 1271, 1008, 1025};  // of 68, 70, 72, 74
    for (const Case& c : cases) {
        SCOPED_TRACE(QStringLiteral("request %1 with %2").arg(c.code).arg(c.value).toStdString());
        ASSERT_TRUE(pumpUntil([&] { return w.dlg->engineIdle() && !w.dlg->ReadBacksPending(); }, 30000));
        w.dlg->EnablePolling(false);
        w.settle();
        const int before = client.request(c.getCode, 0);
        const int notesBefore = int(client.notes.size());
        w.sim.clearReceived();
        EXPECT_EQ(client.request(c.code, c.value), c.result);
        ASSERT_TRUE(pumpUntil([&] { return w.dlg->engineIdle() && !w.dlg->ReadBacksPending(); }, 30000));
        const QStringList heard = withoutWatch(w.frames());
        if (c.reads) {
            for (const QString& f : c.frames) EXPECT_TRUE(heard.contains(f)) << f.toStdString();
        } else {
            EXPECT_EQ(heard, c.frames);
        }
        const int got = c.got == kSame ? before : c.got;
        EXPECT_EQ(client.request(c.getCode, 0), got);
        // What the listeners were told meanwhile (their notices come ahead of the answer to Get).
        QList<QPair<int, int>> told = client.notes.mid(notesBefore);
        if (c.code >= 68 && c.code <= 74) {
            // The level: the slider and the listeners show the percent Get answers.
            auto* slider = qobject_cast<QSlider*>(w.dlg->GetDlgItem(levelSlider.at((c.code - 68) / 2)));
            ASSERT_NE(slider, nullptr);
            EXPECT_EQ(slider->value(), got);
            EXPECT_EQ(told, (QList<QPair<int, int>>{{c.getCode, got}}));
        } else if (c.frames.isEmpty()) {
            EXPECT_EQ(told, (QList<QPair<int, int>>{})) << "nothing changed, yet listeners were told";
        }
    }
    // The rig service's mode name of a mode this radio does not have sends no mode; the
    // frequency of the same command is tuned.
    w.settle();
    w.sim.clearReceived();
    EXPECT_TRUE(client.execute(QStringLiteral("000xcvrfreqmode<f:8>7074,000 <m:2>DV")));
    ASSERT_TRUE(pumpUntil([&] { return w.dlg->engineIdle() && !w.dlg->ReadBacksPending(); }, 30000));
    EXPECT_TRUE(w.frames().contains(QStringLiteral("05 00 40 07 07 00 FD")));
    EXPECT_EQ(w.frames({QStringLiteral("06")}), QStringList());
}
