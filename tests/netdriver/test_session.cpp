// The driver's session against the LAN test server on loopback: start, login, version check,
// relay of CI-V both ways, PTT, COM lines, recorded messages, stop and dropped links.
#include "TestHost.h"
#include "netdriver/VYXClient2App.h"
#include "simulator/lanserver/LanServer.h"
#include "platform/MessageBoxService.h"
#include "shared/Registry.h"
#include "TestSupport.h"

#include <QElapsedTimer>
#include <QFile>
#include <QSettings>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>
#include <QTimer>

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netdb.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <functional>
#include <set>
#include <thread>
#include <vector>

using namespace vyx::net;
using vyx::IDOK;
using vyx::MB_ICONSTOP;
using vyxsim::LanServer;

namespace {

class FakeUi : public DriverUi {
public:
    AccessResult result = Connected;
    int setupResult = -1;
    std::function<void()> onSetup;
    int accessRuns = 0, setupRuns = 0;
    quint16 port = 0;

    AccessResult runAccessDialog(CVYXClient2App& app) override {
        ++accessRuns;
        if (result != Connected)
            return result;
        return app.ConnectSocket("127.0.0.1", QString::number(port), QString()) && app.StartReceiving() ? Connected
                                                                                                       : Abandoned;
    }
    int runSetupDialog(CVYXClient2App&) override {
        ++setupRuns;
        if (onSetup)
            onSetup();
        return setupResult;
    }
};

class FakeAudio : public AudioHooks {
public:
    // Written on the driver's receive thread, read by the test.
    std::atomic<int> starts{0}, stops{0};
    // Runs inside the start, on the receive thread.
    std::function<void(CVYXClient2App&)> onStart;
    bool start(CVYXClient2App& app, const QString&, int*, QString*) override {
        if (onStart)
            onStart(app);
        return ++starts, true;
    }
    void stop(CVYXClient2App&) override { ++stops; }
};

class Session : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(server.start());
        ui.port = server.port();
        QSettings host(QStringLiteral("OSTREL"), QStringLiteral("IC7000VYX"));
        host.setValue(QStringLiteral("Setup/LastPath"), dir.path() + QStringLiteral("/"));
        writeIni(1);
        app = std::make_unique<CVYXClient2App>();
        app->InitInstance(dir.path());
        app->setUi(&ui);
        app->setAudioHooks(&audio);
        host_ = std::make_unique<vyxtest::TestHost>([this](int slot) { return app->RxSlotAddress(slot); });
    }
    void TearDown() override {
        app->Stop();
        app.reset();
        server.stop();
    }
    void writeIni(int audioOn, const QByteArray& extra = {}) {
        QFile f(dir.filePath(QStringLiteral("IC7000VYX.ini")));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write("[VYXClient2]\r\nServer=127.0.0.1\r\nPort=" + QByteArray::number(server.port()) +
                "\r\nAudioOn=" + QByteArray::number(audioOn) + "\r\n" + extra);
    }
    // Starts a session and waits until the login conversation is over, then forgets its frames.
    void startSession(int frameCount) {
        ASSERT_EQ(init(), 13);
        ASSERT_TRUE(QTest::qWaitFor([&] { return app->IsConnected(); }, 3000));
        ASSERT_TRUE(server.waitForFrames(frameCount, 2000));
        QTest::qWait(30);
        server.clearFrames();
    }
    int init() { return app->Init(host_->handle(), vyxtest::kWmDriverData, vyxtest::kWmDriverAudio, vyxtest::kWmDriverHelp); }
    // Frames after the login, once the driver has answered the login reply.
    QList<std::uint8_t> typesAfterLogin(int count) {
        EXPECT_TRUE(QTest::qWaitFor([&] { return server.frames().size() >= 2 + count; }, 3000));
        QTest::qWait(50);  // nothing more should follow
        return server.types().mid(2);
    }

    QTemporaryDir dir;
    LanServer server;
    FakeUi ui;
    FakeAudio audio;
    std::unique_ptr<CVYXClient2App> app;
    std::unique_ptr<vyxtest::TestHost> host_;
    vyxtest::MessageBoxRecorder boxes;
};

}  // namespace

TEST_F(Session, AcceptedLoginWithAudioSendsVersionRequestLoginAndAudioFrames) {
    EXPECT_EQ(init(), 13);
    EXPECT_EQ(app->hostKind(), 2);
    EXPECT_TRUE(QTest::qWaitFor([&] { return app->IsConnected(); }, 3000));
    const auto frames = server.frames();
    ASSERT_GE(frames.size(), 2);
    EXPECT_EQ(frames[0].type, LAN_VERSION_REQUEST);
    EXPECT_TRUE(frames[0].payload.isEmpty());
    EXPECT_EQ(frames[1].type, LAN_LOGIN);
    EXPECT_EQ(frames[1].payload, ScramblePassword("OSTREL", defaultScrambleTable()));
    EXPECT_EQ(typesAfterLogin(4), (QList<std::uint8_t>{LAN_AUDIO_TX_STOP, LAN_AUDIO_RX_START, LAN_AUDIO_PARAMS,
                                                       LAN_AUDIO_TX_START}));
    EXPECT_EQ(app->serverVersion(), "2.0.1");
    EXPECT_TRUE(boxes.boxes.isEmpty());
    EXPECT_TRUE(app->IsSupportAudio());
}

TEST_F(Session, LoginOutcomes) {
    struct Case {
        const char* name;
        int audioOn;
        LanServer::VersionMode version;
        QByteArray versionText;
        bool refuse;
        QByteArray loginReply;  // null: the server checks the password
        QList<std::uint8_t> after;  // frames after VERSION_REQUEST and LOGIN
        QString message;
    };
    const Case cases[] = {
        {"no audio", 0, LanServer::VersionMode::Current, "2.0.1", false, {}, {LAN_AUDIO_TX_STOP, LAN_AUDIO_RX_STOP}, {}},
        {"no audio, old server", 0, LanServer::VersionMode::Old, "", false, {}, {LAN_AUDIO_TX_STOP, LAN_AUDIO_RX_STOP}, {}},
        {"audio, old server", 1, LanServer::VersionMode::Old, "", false, {}, {LAN_PTT}, "Needs VYXServer2"},
        {"audio, no version", 1, LanServer::VersionMode::Missing, "", false, {}, {LAN_PTT}, "Needs VYXServer2"},
        {"audio, version 10.0", 1, LanServer::VersionMode::Current, "10.0", false, {}, {LAN_PTT}, "Needs VYXServer2"},
        {"refused", 1, LanServer::VersionMode::Current, "2.0.1", true, {}, {LAN_PTT}, "Wrong Password"},
        {"empty reply", 0, LanServer::VersionMode::Current, "2.0.1", false, QByteArray(""), {LAN_PTT}, "Wrong Password"},
        {"any other first byte accepts", 0, LanServer::VersionMode::Current, "2.0.1", false, QByteArray("\x07", 1),
         {LAN_AUDIO_TX_STOP, LAN_AUDIO_RX_STOP}, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TearDown();
        boxes.boxes.clear();
        server.setVersionMode(c.version);
        if (!c.versionText.isEmpty())
            server.setVersionText(c.versionText);
        server.setRefuseLogin(c.refuse);
        server.setLoginReply(c.loginReply);
        server.clearFrames();
        SetUp();
        writeIni(c.audioOn);
        EXPECT_EQ(init(), 13);
        EXPECT_EQ(typesAfterLogin(int(c.after.size())), c.after);
        if (c.message.isEmpty()) {
            EXPECT_TRUE(boxes.boxes.isEmpty());
            EXPECT_TRUE(QTest::qWaitFor([&] { return app->IsConnected(); }, 2000));
        } else {
            ASSERT_TRUE(QTest::qWaitFor([&] { return !boxes.boxes.isEmpty(); }, 2000));
            EXPECT_EQ(boxes.boxes[0].text, c.message);
            EXPECT_EQ(boxes.boxes[0].caption, "VYXClient2");
            EXPECT_EQ(boxes.boxes[0].type & 0xF0, unsigned(MB_ICONSTOP));
            EXPECT_FALSE(boxes.boxes[0].type & vyx::MB_TOPMOST) << "a box like any other, not above every window";
            // The refused session is closed: PTT off went out, then the connection ended.
            EXPECT_EQ(server.frames().last().payload, QByteArray(1, '\0'));
            EXPECT_TRUE(QTest::qWaitFor([&] { return !server.hasClient(); }, 2000));
            EXPECT_FALSE(app->IsConnected());
            EXPECT_TRUE(QTest::qWaitFor([&] { return app->offline(); }, 2000));
        }
        server.setVersionText("2.0.1");
    }
    server.setLoginReply({});
}

// A refused login closes the session: what came behind the reply in the same read belongs to it
// and is not handled (a CONNECTED there would report the closed link as up).
TEST_F(Session, NothingBehindARefusedLoginReplyIsHandled) {
    writeIni(0);
    server.setRefuseLogin(true);
    server.setReportConnected(false);
    server.setFrameObserver([&](int type, const QByteArray&) {
        if (type == LAN_LOGIN)
            server.sendRaw(BuildFrame(LAN_LOGIN, QByteArray("0")) + BuildFrame(LAN_CONNECTED) +
                           BuildFrame(LAN_CIV, QByteArray::fromHex("fefee07000fd")));
    });
    ASSERT_EQ(init(), 13);
    ASSERT_TRUE(QTest::qWaitFor([&] { return app->offline(); }, 3000));
    QTest::qWait(100);
    server.setFrameObserver({});
    EXPECT_FALSE(app->IsConnected());
    EXPECT_EQ(host_->count(), 0);
    // One box: the server's own refusal behind these frames is not handled either.
    ASSERT_EQ(boxes.boxes.size(), 1);
    EXPECT_EQ(boxes.boxes[0].text, "Wrong Password");
}

TEST_F(Session, AHalfFrameOfAnEarlierConnectionDoesNotSwallowTheNextOne) {
    writeIni(0);
    startSession(4);
    // A frame announcing 16 bytes, of which only 2 come before the server goes away.
    server.sendRaw(QByteArray::fromHex("55aa053310000000fefe"));
    QTest::qWait(50);
    server.dropClient();
    ASSERT_TRUE(QTest::qWaitFor([&] { return !app->IsConnected(); }, 3000));
    app->Stop();
    host_->clear();
    startSession(4);
    server.sendCiv(QByteArray::fromHex("fefee07000fd"));
    ASSERT_TRUE(QTest::qWaitFor([&] { return host_->count() == 1; }, 3000));
    EXPECT_EQ(host_->deliveries()[0].bytes, QByteArray::fromHex("fefee07000fd"));
}

TEST_F(Session, ScrambleTableAndDefaultPasswordAreSettings) {
    const ScrambleTable table{0x11, 0x22, 0x33, 0x44, 0x55, 0x66};
    QSettings profile(QStringLiteral("OSTREL"), QStringLiteral("VYXClient2"));
    profile.setValue(QStringLiteral("Security/ScrambleTable"), QStringLiteral("112233445566"));
    profile.setValue(QStringLiteral("Security/DefaultPassword"), QStringLiteral("ham radio"));
    profile.sync();
    server.setScrambleTable(table);
    server.setPassword("ham radio");
    writeIni(0);
    const int result = init();
    profile.remove(QStringLiteral("Security"));
    profile.sync();
    ASSERT_EQ(result, 13);
    ASSERT_TRUE(server.waitForFrames(2, 2000));
    EXPECT_EQ(server.frames()[1].payload, ScramblePassword("ham radio", table));
    EXPECT_TRUE(QTest::qWaitFor([&] { return app->IsConnected(); }, 3000));  // the server agrees
}

TEST_F(Session, RefusedLoginMessageIsShownOnTheUiThread) {
    server.setRefuseLogin(true);
    bool onUi = false;
    int calls = 0;
    vyx::setMessageBoxHook([&](const QString&, const QString&, unsigned) {
        onUi = QThread::currentThread() == qApp->thread();
        ++calls;
        return IDOK;
    });
    EXPECT_EQ(init(), 13);
    EXPECT_TRUE(QTest::qWaitFor([&] { return calls > 0; }, 3000));
    EXPECT_TRUE(onUi);
    // A second session after the refused one works with the right password.
    server.setRefuseLogin(false);
    EXPECT_TRUE(QTest::qWaitFor([&] { return app->offline(); }, 2000));
    EXPECT_EQ(init(), 13);
    EXPECT_TRUE(QTest::qWaitFor([&] { return app->IsConnected(); }, 3000));
}

TEST_F(Session, StoredPasswordIsSentAndAnEmptyOrBrokenValueSendsTheDefault) {
    const QByteArray secret = ScramblePassword("s3cret", defaultScrambleTable());
    const std::pair<QByteArray, QByteArray> cases[] = {
        {"Password=" + PasswordToHex(secret) + "\r\n", secret},
        {"Password=\r\n", ScramblePassword("OSTREL", defaultScrambleTable())},
        {"Password=4G4G\r\n", ScramblePassword("OSTREL", defaultScrambleTable())},
    };
    for (const auto& [line, expected] : cases) {
        TearDown();
        server.clearFrames();
        SetUp();
        writeIni(0, line);
        init();
        ASSERT_TRUE(server.waitForFrames(2, 2000));
        EXPECT_EQ(server.frames()[1].payload, expected) << line.constData();
    }
}

TEST_F(Session, CivIsRelayedBothWaysThroughTheRing) {
    writeIni(0);
    ASSERT_EQ(init(), 13);
    const QByteArray read = QByteArray::fromHex("fefe70e003fd");
    EXPECT_TRUE(app->SendCommand(reinterpret_cast<const std::uint8_t*>(read.constData()), int(read.size())));
    ASSERT_TRUE(server.waitForType(LAN_CIV, 2000));
    for (const auto& f : server.frames()) {
        if (f.type == LAN_CIV) {
            EXPECT_EQ(f.payload, read);
        }
    }

    // 33 frames from the radio go to slots 0..31 and then 0 again, each copied by the host.
    for (int i = 0; i < 33; ++i)
        server.sendCiv(QByteArray::fromHex("fefee07003") + QByteArray(1, char(i)) + QByteArray::fromHex("fd"));
    ASSERT_TRUE(QTest::qWaitFor([&] { return host_->count() == 33; }, 3000));
    const auto d = host_->deliveries();
    for (int i = 0; i < 33; ++i) {
        EXPECT_EQ(d[i].message, vyxtest::kWmDriverData);
        EXPECT_EQ(d[i].slot, i % 32);
        EXPECT_EQ(d[i].length, 7);
        EXPECT_EQ(d[i].bytes[5], char(i));
        EXPECT_TRUE(d[i].onUiThread);
    }
}

TEST_F(Session, OnlyPayloadsThatFitASlotAreDelivered) {
    writeIni(0);
    ASSERT_EQ(init(), 13);
    ASSERT_TRUE(QTest::qWaitFor([&] { return server.hasClient(); }, 2000));
    server.sendCiv(QByteArray());                 // nothing to deliver
    server.sendCiv(QByteArray(257, '\x11'));      // would overflow a slot
    server.sendCiv(QByteArray(256, '\x22'));      // fits exactly
    server.sendCiv(QByteArray::fromHex("fefee07000fd"));
    ASSERT_TRUE(QTest::qWaitFor([&] { return host_->count() == 2; }, 3000));
    QTest::qWait(50);
    const auto d = host_->deliveries();
    ASSERT_EQ(d.size(), 2);
    EXPECT_EQ(d[0].bytes, QByteArray(256, '\x22'));
    EXPECT_EQ(d[0].slot, 0);
    EXPECT_EQ(d[1].bytes, QByteArray::fromHex("fefee07000fd"));
    EXPECT_EQ(app->RxSlotAddress(5) - app->RxSlotAddress(0), 1280);
    EXPECT_EQ(app->RxSlotAddress(32), 0);
    EXPECT_EQ(app->RxSlotAddress(-1), 0);
}

TEST_F(Session, PttAndComLineFrames) {
    writeIni(0);
    startSession(4);
    app->SetPtt(1);
    EXPECT_EQ(app->pttState(), 1);
    app->SetPtt(0x101);  // the low byte goes out
    app->SetPtt(0);
    EXPECT_EQ(app->pttState(), 0);
    EXPECT_TRUE(app->OpenCom(3));
    EXPECT_TRUE(app->SetDtr(1, 1));
    EXPECT_TRUE(app->SetRts(0, 0x100));
    EXPECT_TRUE(app->CloseCom());
    ASSERT_TRUE(server.waitForFrames(7, 2000));
    const std::pair<int, QByteArray> expected[] = {
        {LAN_PTT, QByteArray("\x01", 1)},      {LAN_PTT, QByteArray("\x01", 1)}, {LAN_PTT, QByteArray("\x00", 1)},
        {LAN_OPEN_COM, QByteArray("\x03", 1)}, {LAN_SET_DTR, QByteArray("\x01\x01", 2)},
        {LAN_SET_RTS, QByteArray("\x00\x00", 2)}, {LAN_CLOSE_COM, QByteArray()}};
    const auto frames = server.frames();
    for (int i = 0; i < 7; ++i) {
        EXPECT_EQ(frames[i].type, expected[i].first) << i;
        EXPECT_EQ(frames[i].payload, expected[i].second) << i;
    }
}

TEST_F(Session, RecordedMessageCarriesItsCountAndChecksItsRange) {
    startSession(6);
    auto* area = reinterpret_cast<std::uint8_t*>(app->AudioAddress(0));
    ASSERT_NE(area, nullptr);
    for (int i = 0; i < 300; ++i)
        area[100 + i] = std::uint8_t(i);
    EXPECT_TRUE(app->SendRecordedMessage(100, 300));
    ASSERT_TRUE(server.waitForType(LAN_RECORDED_MESSAGE, 2000));
    const QByteArray p = server.frames().last().payload;
    ASSERT_EQ(p.size(), 305);
    EXPECT_EQ(p.left(5), "00300");
    EXPECT_EQ(std::uint8_t(p[5 + 299]), std::uint8_t(299 & 0xFF));

    const std::pair<int, int> refused[] = {{0, 0}, {-1, 10}, {33792 - 9, 10}, {0, 33793}, {2147483647, 1}, {0, -5}};
    for (const auto& [offset, length] : refused)
        EXPECT_FALSE(app->SendRecordedMessage(offset, length)) << offset << "," << length;
    EXPECT_TRUE(app->SendRecordedMessage(33792 - 10, 10));
    EXPECT_EQ(app->AudioAddress(33792), 0);
    EXPECT_EQ(app->AudioAddress(-1), 0);
}

TEST_F(Session, FramesFromSeveralThreadsReachTheServerWhole) {
    // The command engine, the UI thread and the receive thread all send; large frames make the
    // kernel take each one in several pieces, which must never interleave with another frame's.
    writeIni(0);
    startSession(4);
    constexpr int kThreads = 3, kFrames = 4, kSize = 1536 * 1024;
    std::vector<std::thread> senders;
    std::atomic<int> written{0};
    for (int t = 0; t < kThreads; ++t) {
        senders.emplace_back([&, t] {
            for (int i = 0; i < kFrames; ++i) {
                const QByteArray payload(kSize, char(t * 16 + i));
                if (app->SendCommand(reinterpret_cast<const std::uint8_t*>(payload.constData()), kSize))
                    ++written;
            }
        });
    }
    for (auto& s : senders)
        s.join();
    EXPECT_EQ(written.load(), kThreads * kFrames);
    ASSERT_TRUE(server.waitForFrames(kThreads * kFrames, 10000)) << server.frames().size();
    std::set<int> seen;
    for (const auto& f : server.frames()) {
        ASSERT_EQ(f.type, LAN_CIV);
        ASSERT_EQ(f.payload.size(), kSize);
        EXPECT_EQ(f.payload.count(f.payload[0]), kSize) << "bytes of two frames mixed";
        seen.insert(std::uint8_t(f.payload[0]));
    }
    EXPECT_EQ(int(seen.size()), kThreads * kFrames);
    EXPECT_TRUE(app->IsConnected());
}

TEST_F(Session, SendCommandSendsWhatItIsGivenAndRefusesWhatCannotBeRead) {
    writeIni(0);
    startSession(4);
    const std::uint8_t b[2] = {0xFE, 0xFD};
    const struct {
        const std::uint8_t* bytes;
        int length;
        bool sent;
    } cases[] = {
        {b, -1, false},      // no such length
        {nullptr, 2, false},  // no bytes to read
        {b, 0, true},        // an empty frame
        {nullptr, 0, true},
        {b, 2, true},
    };
    QList<QByteArray> expected;
    for (const auto& c : cases) {
        EXPECT_EQ(app->SendCommand(c.bytes, c.length), c.sent) << c.length;
        if (c.sent)
            expected.append(QByteArray(reinterpret_cast<const char*>(c.bytes), c.length));
    }
    ASSERT_TRUE(server.waitForFrames(int(expected.size()), 2000));
    QTest::qWait(50);
    QList<QByteArray> payloads;
    for (const auto& f : server.frames()) {
        EXPECT_EQ(f.type, LAN_CIV);
        payloads.append(f.payload);
    }
    EXPECT_EQ(payloads, expected);
}

TEST_F(Session, StopSendsPttOffThenClosesAndASecondStopSendsNothing) {
    ASSERT_EQ(init(), 13);
    ASSERT_TRUE(QTest::qWaitFor([&] { return app->IsConnected(); }, 3000));
    ASSERT_TRUE(server.waitForFrames(6, 2000));
    server.clearFrames();
    // PTT asked for while the stop waits (its pauses serve the host's events, as a remote
    // request would be served) never follows the stop's PTT off.
    bool pttAsked = false;
    QTimer::singleShot(30, [&] { app->SetPtt(1); pttAsked = true; });
    QTimer::singleShot(150, [&] { app->SetPtt(1); });
    QElapsedTimer t;
    t.start();
    app->Stop();
    EXPECT_TRUE(pttAsked);
    EXPECT_GE(t.elapsed(), 250);  // three pauses of about 100 ms
    EXPECT_TRUE(server.waitForDisconnect(2000));
    const auto frames = server.frames();
    ASSERT_EQ(frames.size(), 1);
    EXPECT_EQ(frames[0].type, LAN_PTT);
    EXPECT_EQ(frames[0].payload, QByteArray(1, '\0'));
    EXPECT_FALSE(app->IsConnected());
    EXPECT_TRUE(app->offline());
    EXPECT_FALSE(app->IsSupportAudio());  // until the next start
    server.clearFrames();
    t.restart();
    app->Stop();
    EXPECT_LT(t.elapsed(), 50);
    EXPECT_FALSE(app->SendCommand(reinterpret_cast<const std::uint8_t*>("\xFE"), 1));
    EXPECT_TRUE(server.frames().isEmpty());
}

// A stop reached again on the thread that runs one (an event its pauses serve stops the driver
// again, or the library's end comes among the exit handlers while it ran) returns at once and
// leaves the job to the running stop, which still says goodbye; a stop asked on another thread
// meanwhile waits until the running one is done.
TEST_F(Session, AStopReachedAgainOnItsOwnThreadNeverWaitsForItself) {
    const struct {
        const char* name;
        std::function<void(CVYXClient2App&)> again;
    } rows[] = {
        {"Stop", [](CVYXClient2App& a) { a.Stop(); }},
        {"the library's end", [](CVYXClient2App& a) { a.ExitInstance(); }},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        app = std::make_unique<CVYXClient2App>();
        app->InitInstance(dir.path());
        app->setUi(&ui);
        app->setAudioHooks(&audio);
        ASSERT_EQ(init(), 13);
        ASSERT_TRUE(QTest::qWaitFor([&] { return app->IsConnected(); }, 3000));
        ASSERT_TRUE(server.waitForFrames(6, 2000));
        server.clearFrames();
        bool againReturned = false;
        QTimer::singleShot(30, [&] {
            row.again(*app);
            againReturned = true;
        });
        std::thread other;
        std::atomic<bool> otherDone{false}, offlineWhenDone{false};
        QTimer::singleShot(60, [&] {
            other = std::thread([&] {
                app->Stop();
                offlineWhenDone = app->offline();
                otherDone = true;
            });
        });
        app->Stop();  // waiting for itself, the stop asked again would never return
        EXPECT_TRUE(againReturned) << "not asked again during the stop";
        ASSERT_TRUE(other.joinable());
        other.join();
        EXPECT_TRUE(offlineWhenDone) << "the other thread's stop returned before the running one was done";
        EXPECT_TRUE(server.waitForDisconnect(2000));
        const auto frames = server.frames();
        ASSERT_EQ(frames.size(), 1);
        EXPECT_EQ(frames[0].type, LAN_PTT);
        EXPECT_EQ(frames[0].payload, QByteArray(1, '\0'));
        server.clearFrames();
    }
}

TEST_F(Session, AudioParametersStartTheAudioOnceAndNeverWithAudioSupportOff) {
    QByteArray block(32, '\0');  // longer than the 28-byte block: the rest is ignored
    block[0] = 1;
    block[2] = char(0x40);
    block[31] = char(0x77);
    // With audio support on, a block the server sends ahead of its login reply starts the audio.
    server.setFrameObserver([&](int type, const QByteArray&) {
        if (type == LAN_LOGIN)
            server.sendFrame(LAN_AUDIO_PARAMS, block);
    });
    ASSERT_EQ(init(), 13);
    ASSERT_TRUE(QTest::qWaitFor([&] { return audio.starts.load() == 1; }, 3000));
    EXPECT_TRUE(app->audioRunning());
    EXPECT_EQ(app->audioParams().bytes[2], 0x40);
    ASSERT_TRUE(QTest::qWaitFor([&] { return server.types().count(LAN_AUDIO_TX_START) == 1; }, 3000));
    server.setFrameObserver({});
    // Once: a second block and a recorded message find the audio tried.
    server.sendFrame(LAN_AUDIO_PARAMS, block);
    server.sendFrame(LAN_RECORDED_MESSAGE, "x");
    QTest::qWait(100);
    EXPECT_EQ(audio.starts, 1);
    EXPECT_EQ(server.types().count(LAN_AUDIO_TX_START), 1);  // only the one after the login
    app->Stop();
    EXPECT_EQ(audio.stops, 1);
    EXPECT_FALSE(app->audioRunning());

    // With audio support off nothing starts the audio (the stop would never end it).
    writeIni(0);
    startSession(4);
    server.sendFrame(LAN_AUDIO_PARAMS, block);
    QTest::qWait(100);
    EXPECT_EQ(audio.starts, 1);
    EXPECT_FALSE(app->audioRunning());
}

// A DrvInit during a session reads the settings anew on the UI thread while the receive thread
// starts the audio with the server and the sound devices: the audio start reads whole texts,
// the old ones or the new ones.
TEST_F(Session, SettingsReadAnewDuringASessionWhileTheAudioStarts) {
    const QString inA = QStringLiteral("Input device A ").repeated(8), inB = QStringLiteral("Input device B ").repeated(5);
    const QString serverA = QStringLiteral("radio-a.example.net"), serverB = QStringLiteral("b.example.net");
    std::atomic<bool> reading{false}, stopReading{false};
    std::atomic<long> reads{0}, strange{0};
    audio.onStart = [&](CVYXClient2App& a) {
        reading = true;
        while (!stopReading) {
            const QString in = a.audioInputSetting();
            const QString server = a.server();
            if ((in != inA && in != inB && in != QStringLiteral("  Default")) ||
                (server != serverA && server != serverB && server != QStringLiteral("127.0.0.1")))
                ++strange;
            ++reads;
        }
    };
    QByteArray block(28, '\0');
    block[0] = 1;  // audio enabled
    server.setAudioParams(block);
    QSettings profile(QStringLiteral("OSTREL"), QStringLiteral("VYXClient2"));
    profile.remove(QStringLiteral("Audio/AudioInput"));
    profile.sync();
    ASSERT_EQ(init(), 13);
    ASSERT_TRUE(QTest::qWaitFor([&] { return reading.load(); }, 3000)) << "the audio start runs";
    for (int i = 0; i < 200; ++i) {
        profile.setValue(QStringLiteral("Audio/AudioInput"), i % 2 ? inA : inB);
        profile.sync();
        QFile f(dir.filePath(QStringLiteral("IC7000VYX.ini")));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write("[VYXClient2]\r\nServer=" + (i % 2 ? serverA : serverB).toLatin1() + "\r\nPort=" +
                QByteArray::number(server.port()) + "\r\nAudioOn=1\r\n");
        f.close();
        ASSERT_EQ(init(), 13) << i;
    }
    stopReading = true;
    ASSERT_TRUE(QTest::qWaitFor([&] { return audio.starts.load() == 1; }, 3000));
    EXPECT_GT(reads.load(), 0);
    EXPECT_EQ(strange.load(), 0);
    profile.remove(QStringLiteral("Audio/AudioInput"));
}

TEST_F(Session, RecordedMessageFromTheServerStartsTransmitAudioWhileNoneRuns) {
    const struct {
        const char* name;
        int audioOn;
        bool beforeLoginReply;
        QList<std::uint8_t> after;  // frames after VERSION_REQUEST and LOGIN
    } cases[] = {
        {"audio on, the block disabled", 1, false,
         {LAN_AUDIO_TX_STOP, LAN_AUDIO_RX_START, LAN_AUDIO_PARAMS, LAN_AUDIO_TX_START, LAN_AUDIO_TX_START}},
        {"audio off", 0, false, {LAN_AUDIO_TX_STOP, LAN_AUDIO_RX_STOP, LAN_AUDIO_TX_START}},
        {"ahead of the login reply", 0, true, {LAN_AUDIO_TX_START, LAN_AUDIO_TX_STOP, LAN_AUDIO_RX_STOP}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TearDown();
        server.clearFrames();
        SetUp();
        writeIni(c.audioOn);
        server.setAudioParams(QByteArray(28, '\0'));  // enable 0: the session does not start
        server.setFrameObserver([&](int type, const QByteArray&) {
            if (type == LAN_LOGIN && c.beforeLoginReply)
                server.sendFrame(LAN_RECORDED_MESSAGE, "whatever");
        });
        ASSERT_EQ(init(), 13);
        ASSERT_TRUE(QTest::qWaitFor([&] { return app->IsConnected(); }, 3000));
        if (!c.beforeLoginReply) {
            ASSERT_TRUE(server.waitForFrames(2 + int(c.after.size()) - 1, 2000));
            QTest::qWait(30);
            server.sendFrame(LAN_RECORDED_MESSAGE, "whatever");
        }
        EXPECT_EQ(typesAfterLogin(int(c.after.size())), c.after);
        server.setFrameObserver({});
    }
}

TEST_F(Session, ServerDroppingTheConnectionClearsConnectedWithoutMessage) {
    ASSERT_EQ(init(), 13);
    ASSERT_TRUE(QTest::qWaitFor([&] { return app->IsConnected(); }, 3000));
    server.dropClient();
    EXPECT_TRUE(QTest::qWaitFor([&] { return !app->IsConnected(); }, 3000));
    EXPECT_TRUE(boxes.boxes.isEmpty());
    EXPECT_FALSE(app->offline());  // until the host stops the driver
    app->Stop();
    EXPECT_TRUE(app->offline());
    EXPECT_EQ(init(), 13);  // and connects again
    EXPECT_TRUE(QTest::qWaitFor([&] { return app->IsConnected(); }, 3000));
}

TEST_F(Session, ConnectedFrameSetsTheStateEvenBeforeTheLoginReply) {
    server.setVersionMode(LanServer::VersionMode::Missing);
    writeIni(0);
    server.setRefuseLogin(true);  // the reply comes, but a CONNECTED first
    server.setReportConnected(false);
    ui.result = DriverUi::Connected;
    ASSERT_TRUE(app->ConnectSocket("127.0.0.1", QString::number(server.port()), QString()));
    ASSERT_TRUE(app->StartReceiving());
    ASSERT_TRUE(QTest::qWaitFor([&] { return server.hasClient(); }, 2000));
    server.sendFrame(LAN_CONNECTED);
    EXPECT_TRUE(QTest::qWaitFor([&] { return app->IsConnected(); }, 2000));
    app->socket().StopComm();
}

TEST_F(Session, StartOutcomes) {
    // Off-Line: 14, and nothing goes out on the network.
    ui.result = DriverUi::OffLine;
    EXPECT_EQ(init(), 14);
    QTest::qWait(50);
    EXPECT_EQ(server.connections(), 0);
    EXPECT_TRUE(app->IsSupportAudio());
    // Exit: -11.
    ui.result = DriverUi::Abandoned;
    EXPECT_EQ(init(), -11);
    // No server configured: the setup runs; no change gives 10, a change reads again.
    ui.result = DriverUi::Connected;
    QFile::remove(dir.filePath("IC7000VYX.ini"));
    ui.setupResult = 0;
    EXPECT_EQ(init(), 10);
    EXPECT_EQ(ui.setupRuns, 1);
    ui.setupResult = 1;
    ui.onSetup = [this] { writeIni(0); };
    EXPECT_EQ(init(), 13);
    EXPECT_EQ(ui.setupRuns, 2);
    // A start while the session is up opens no dialog and logs in again on the open link.
    // The first login's conversation (VERSION_REQUEST, LOGIN, then 03 and 01 in answer to the
    // login reply) ends before the frames are forgotten.
    ASSERT_TRUE(server.waitForFrames(4, 2000));
    ASSERT_TRUE(QTest::qWaitFor([&] { return app->IsConnected(); }, 3000));
    QTest::qWait(30);
    const int runs = ui.accessRuns;
    server.clearFrames();
    EXPECT_EQ(init(), 13);
    EXPECT_EQ(ui.accessRuns, runs);
    ASSERT_TRUE(server.waitForFrames(4, 2000));
    EXPECT_EQ(server.types().mid(0, 4), (QList<std::uint8_t>{LAN_VERSION_REQUEST, LAN_LOGIN, LAN_AUDIO_TX_STOP,
                                                            LAN_AUDIO_RX_STOP}));
    EXPECT_EQ(server.connections(), 1);
}

TEST_F(Session, SetupStopsARunningSessionFirst) {
    ASSERT_EQ(init(), 13);
    ASSERT_TRUE(QTest::qWaitFor([&] { return app->IsConnected(); }, 3000));
    bool connectedDuringSetup = true;
    ui.onSetup = [&] { connectedDuringSetup = app->IsConnected() || !app->offline(); };
    ui.setupResult = 0;
    EXPECT_FALSE(app->Setup(host_->handle(), vyxtest::kWmDriverHelp));
    EXPECT_FALSE(connectedDuringSetup);
    EXPECT_TRUE(server.waitForDisconnect(2000));
    ui.setupResult = 2;
    EXPECT_TRUE(app->Setup(host_->handle(), vyxtest::kWmDriverHelp));
}

TEST_F(Session, HostDetectionPicksTheSettingsFileByTitle) {
    app->DetectHost(host_->handle());
    EXPECT_EQ(app->hostKind(), 2);
    EXPECT_EQ(app->ini().GetPathName(), dir.filePath("IC7000VYX.ini"));
    const QString name = QCoreApplication::applicationName();
    QCoreApplication::setApplicationName("another host");
    QSettings other(QStringLiteral("OSTREL"), QStringLiteral("IC706_VYX"));
    other.remove(QStringLiteral("Setup/LastPath"));
    other.sync();
    app->DetectHost(host_->handle());
    QCoreApplication::setApplicationName(name);
    EXPECT_EQ(app->hostKind(), 1);
    EXPECT_EQ(app->ini().GetPathName(), "IC706_VYX.ini");
}

// The host's folder is read through the registry wrapper: also from a key the wrapper made,
// and a value longer than the wrapper's text gives the bare file name.
TEST_F(Session, HostFolderComesThroughTheRegistryWrapper) {
    const QString name = QCoreApplication::applicationName();
    QCoreApplication::setApplicationName("another host");
    const QString key = QStringLiteral("Software\\OSTREL\\IC706_VYX\\Setup");
    QSettings other(QStringLiteral("OSTREL"), QStringLiteral("IC706_VYX"));
    other.remove(QStringLiteral("Setup"));
    other.sync();
    QTemporaryDir hostDir;
    const struct {
        const char* name;
        QString value;
        QString settingsFile;
    } cases[] = {
        {"a key the wrapper created", hostDir.path() + "/", hostDir.filePath("IC706_VYX.ini")},
        {"199 characters", "/" + QString(198, 'a'), "/" + QString(198, 'a') + "/IC706_VYX.ini"},
        {"200 characters", "/" + QString(199, 'a'), "IC706_VYX.ini"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        CRegistry reg;
        ASSERT_TRUE(reg.CreateKey(HKEY_CURRENT_USER, key));
        ASSERT_TRUE(reg.WriteString("LastPath", c.value));
        reg.Close();
        app->DetectHost(host_->handle());
        EXPECT_EQ(app->hostKind(), 1);
        EXPECT_EQ(app->ini().GetPathName(), c.settingsFile);
        CRegistry().DeleteKey(HKEY_CURRENT_USER, key);
    }
    QCoreApplication::setApplicationName(name);
}

TEST_F(Session, StoredPasswordFileIsReadableByItsOwnerOnly) {
    app->DetectHost(host_->handle());
    DriverSettings s(&app->ini());
    ASSERT_TRUE(s.storePlainPassword("hunter2"));
    const QString path = app->ini().GetPathName();
    EXPECT_EQ(QFile::permissions(path) & (QFileDevice::ReadGroup | QFileDevice::ReadOther), QFileDevice::Permissions());
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const QByteArray text = f.readAll();
    EXPECT_FALSE(text.contains("hunter2"));
    EXPECT_EQ(s.plainPasswordForDialog(), "hunter2");
    // The host rewrites the whole file for any other key: it stays private.
    ASSERT_TRUE(app->ini().WriteString("Setup", "Language", "English.lng"));
    EXPECT_EQ(QFile::permissions(path) & (QFileDevice::ReadGroup | QFileDevice::ReadOther), QFileDevice::Permissions());
    // A password the scrambling would cut short is not stored.
    const ScrambleTable t = s.scrambleTable();
    QByteArray bad = "ab";
    bad[1] = char(t[1]);
    EXPECT_FALSE(s.storePlainPassword(bad));
    EXPECT_EQ(s.plainPasswordForDialog(), "hunter2");
}

// ---- the socket on its own ----

namespace {
class RecordingSocket : public CSocketComm {
public:
    std::atomic<int> dropped{0};
    QByteArray data;

protected:
    void OnDataReceived(const std::uint8_t* d, std::size_t n) override { data.append(reinterpret_cast<const char*>(d), qsizetype(n)); }
    void OnConnectionEvent(unsigned event) override {
        if (event == EventDropped)
            ++dropped;
    }
};
}  // namespace

TEST(Socket, AWriteThatCannotProgressTimesOutAsADroppedLink) {
    // A peer that accepts and never reads.
    const int lfd = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ASSERT_EQ(::bind(lfd, reinterpret_cast<sockaddr*>(&a), sizeof(a)), 0);
    ASSERT_EQ(::listen(lfd, 1), 0);
    socklen_t len = sizeof(a);
    ::getsockname(lfd, reinterpret_cast<sockaddr*>(&a), &len);

    RecordingSocket s;
    s.setSendTimeoutMs(200);
    ASSERT_TRUE(s.ConnectBound("127.0.0.1", QString::number(ntohs(a.sin_port)), AF_INET, SOCK_STREAM, QString()));
    EXPECT_FALSE(s.ConnectBound("127.0.0.1", QString::number(ntohs(a.sin_port)), AF_INET, SOCK_STREAM, QString()));
    const QByteArray chunk(1 << 16, 'x');
    EXPECT_FALSE(s.WriteComm(chunk.constData(), std::size_t(chunk.size())));  // the thread is not running
    ASSERT_TRUE(s.WatchComm());
    EXPECT_FALSE(s.WatchComm());
    QElapsedTimer t;
    t.start();
    bool ok = true;
    while (ok && t.elapsed() < 10000)
        ok = s.WriteComm(chunk.constData(), std::size_t(chunk.size()));
    EXPECT_FALSE(ok);
    EXPECT_LT(t.elapsed(), 10000);
    EXPECT_TRUE(QTest::qWaitFor([&] { return s.dropped.load() == 1; }, 2000));
    s.StopComm();
    ::close(lfd);
}

TEST(Socket, ConnectFailuresAndBinding) {
    RecordingSocket s;
    // Nobody listens on this port.
    const int probe = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ::bind(probe, reinterpret_cast<sockaddr*>(&a), sizeof(a));
    socklen_t len = sizeof(a);
    ::getsockname(probe, reinterpret_cast<sockaddr*>(&a), &len);
    const QString freePort = QString::number(ntohs(a.sin_port));
    ::close(probe);
    EXPECT_FALSE(s.ConnectBound("127.0.0.1", freePort, AF_INET, SOCK_STREAM, QString()));
    EXPECT_FALSE(s.ConnectBound("no-such-host.invalid", "7060", AF_INET, SOCK_STREAM, QString()));
    EXPECT_FALSE(s.IsOpen());

    LanServer server;
    ASSERT_TRUE(server.start());
    // A local address that is not ours cannot be bound.
    EXPECT_FALSE(s.ConnectBound("127.0.0.1", QString::number(server.port()), AF_INET, SOCK_STREAM, "192.0.2.77"));
    // Bound to a chosen loopback address, the server sees that source; with no address chosen
    // the system picks the route's own (127.0.0.1 here), never the host name's 127.0.1.1.
    const struct {
        const char* bind;
        const char* source;
    } cases[] = {{"127.0.0.2", "127.0.0.2"}, {"", "127.0.0.1"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.bind);
        ASSERT_TRUE(s.ConnectBound("127.0.0.1", QString::number(server.port()), AF_INET, SOCK_STREAM,
                                   QString::fromLatin1(c.bind)));
        EXPECT_TRUE(s.WatchComm());
        EXPECT_TRUE(QTest::qWaitFor([&] { return server.hasClient(); }, 2000));
        EXPECT_EQ(server.clientAddress(), QString::fromLatin1(c.source));
        s.StopComm();
        EXPECT_FALSE(s.IsOpen());
        EXPECT_FALSE(s.IsStart());
        EXPECT_TRUE(server.waitForDisconnect(2000));
    }
}

// An empty server text is this machine's own name, as any other name looked up.
TEST(Socket, AnEmptyServerIsThisMachinesOwnName) {
    LanServer server;
    ASSERT_TRUE(server.start(QStringLiteral("0.0.0.0")));
    char name[256] = {};
    ASSERT_EQ(::gethostname(name, sizeof name - 1), 0);
    addrinfo hints{};
    hints.ai_family = AF_INET;
    addrinfo* list = nullptr;
    const bool resolves = ::getaddrinfo(name, nullptr, &hints, &list) == 0 && list;
    if (list)
        ::freeaddrinfo(list);
    RecordingSocket s;
    ASSERT_EQ(s.ConnectBound(QString(), QString::number(server.port()), AF_INET, SOCK_STREAM, QString()), resolves)
        << name;
    if (!resolves)
        return;
    ASSERT_TRUE(s.WatchComm());
    EXPECT_TRUE(QTest::qWaitFor([&] { return server.hasClient(); }, 2000));
    s.StopComm();
}

// A server that never answers the connection (its queue of connections is full, so the system
// drops the request) ends an attempt within seconds, not after the system's minutes of retries:
// the connection loop goes on and serves Abort.
TEST(Socket, AnAttemptAtAServerThatNeverAnswersEndsWithinSeconds) {
    const int lfd = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ASSERT_EQ(::bind(lfd, reinterpret_cast<sockaddr*>(&a), sizeof(a)), 0);
    ASSERT_EQ(::listen(lfd, 0), 0);
    socklen_t len = sizeof(a);
    ::getsockname(lfd, reinterpret_cast<sockaddr*>(&a), &len);
    // Fill the queue with connections nobody accepts.
    std::vector<int> queued;
    for (int i = 0; i < 4; ++i) {
        const int c = ::socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK, 0);
        ::connect(c, reinterpret_cast<sockaddr*>(&a), sizeof(a));
        queued.push_back(c);
    }
    QThread::msleep(200);
    RecordingSocket s;
    QElapsedTimer t;
    t.start();
    EXPECT_FALSE(s.ConnectBound("127.0.0.1", QString::number(ntohs(a.sin_port)), AF_INET, SOCK_STREAM, QString()));
    EXPECT_LT(t.elapsed(), 8000);
    EXPECT_FALSE(s.IsOpen());
    for (int c : queued)
        ::close(c);
    ::close(lfd);
}
