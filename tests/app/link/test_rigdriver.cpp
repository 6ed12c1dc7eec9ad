// Binding a rig driver library from Setup\Driver, and the host side of its messages.
#include "app/RigDriver.h"
#include "platform/LastWord.h"
#include "platform/ProgramFolder.h"
#include "TestSupport.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QThread>
#include <QTimer>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <memory>
#include <cstring>
#include <dlfcn.h>
#include <mutex>
#include <thread>
#include <vector>

using namespace vyx;

TEST(DriverSetting, WhatTheEntryNames) {
    const struct {
        const char* value;
        DriverSetting::Kind kind;
        const char* file;
        bool dummy;
    } cases[] = {
        {"COM3", DriverSetting::SerialPort, "", false},
        {"COM9 - whatever", DriverSetting::SerialPort, "", false},
        {"vyxdummy.dll - Dummy driver 1.0.0.1", DriverSetting::Library, "vyxdummy.dll", true},
        {"VYXClient2.dll - Client for lan CAT Control 2.0.0.1", DriverSetting::Library, "VYXClient2.dll", false},
        {"COM0 - x", DriverSetting::Library, "COM0", false},
        {"COMX - y", DriverSetting::Library, "COMX", false},
        {"VyxDummy.dll", DriverSetting::None, "", false},       // no hyphen
        {"- description", DriverSetting::None, "", false},      // no file name
        {"CO", DriverSetting::None, "", false},
        {"", DriverSetting::None, "", false},
        {"../../bin/evil.so - x", DriverSetting::None, "", false},
        {"/tmp/evil.so - x", DriverSetting::None, "", false},
        {"..\\evil.dll - x", DriverSetting::None, "", false},
        {".. - x", DriverSetting::None, "", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.value);
        const DriverSetting s = ParseDriverSetting(QString::fromLatin1(c.value));
        EXPECT_EQ(s.kind, c.kind);
        EXPECT_EQ(s.fileName, QString::fromLatin1(c.file));
        EXPECT_EQ(s.dummy, c.dummy);
    }
}

class DriverBinding : public ::testing::Test {
protected:
    void SetUp() override { SetRigDriverReloadPauseMs(500); }
    void TearDown() override { FreeRigDriver(); }
    vyxtest::TempProgramFolder folder;
};

TEST_F(DriverBinding, DummyFromTheDriversFolderWithoutRegardToCase) {
    bool dummy = false;
    ASSERT_TRUE(LoadDriverFromSetting(QStringLiteral("vyxdummy.DLL - Dummy"), &dummy));
    EXPECT_TRUE(dummy);
    EXPECT_TRUE(RigDriverLoaded());
#define VYX_EXPECT_BOUND(name) EXPECT_NE(reinterpret_cast<void*>(g_rigDriver.name), nullptr) << #name;
    VYX_RIG_DRIVER_EXPORTS(VYX_EXPECT_BOUND)
#undef VYX_EXPECT_BOUND
}

TEST_F(DriverBinding, EntriesThatLoadNothing) {
    for (const char* value : {"COM3", "VyxDummy.dll", "- x", "Missing.dll - x", "../VyxDummy.dll - x"}) {
        bool dummy = true;
        EXPECT_FALSE(LoadDriverFromSetting(QString::fromLatin1(value), &dummy)) << value;
        EXPECT_FALSE(RigDriverLoaded()) << value;
    }
}

TEST_F(DriverBinding, LibraryMissingExportsIsRefused) {
    const QString target = folder.file(QStringLiteral("Drivers/Partial.dll"));
    ASSERT_TRUE(QFile::copy(QStringLiteral(VYX_PARTIAL_DRIVER), target));
    QString error;
    EXPECT_FALSE(LoadDriverFromSetting(QStringLiteral("Partial.dll - x"), nullptr, &error));
    EXPECT_FALSE(RigDriverLoaded());
    EXPECT_TRUE(error.contains(QLatin1String("DrvGetBuffRx"))) << error.toStdString();
}

TEST_F(DriverBinding, SecondLibraryWaitsAfterTheFirstIsFreed) {
    const QString path = DriverLibraryPath(QStringLiteral("VyxDummy.dll"));
    QElapsedTimer first;
    first.start();
    ASSERT_TRUE(LoadRigDriver(path));
    EXPECT_LT(first.elapsed(), 400);
    QElapsedTimer second;
    second.start();
    ASSERT_TRUE(LoadRigDriver(path));
    EXPECT_GE(second.elapsed(), 500);
    FreeRigDriver();
    EXPECT_FALSE(RigDriverLoaded());
    EXPECT_EQ(g_rigDriver.DrvInit, nullptr);
}

// The host side with the dummy driver bound: data, audio and help messages.
class DriverHost : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(LoadDriverFromSetting(QStringLiteral("VyxDummy.dll - Dummy"), nullptr));
        RigDriverHostWindow::Handlers h;
        h.pushReceived = [this](const std::uint8_t* b, int n) {
            std::lock_guard<std::mutex> l(receivedMutex);
            received.emplace_back(reinterpret_cast<const char*>(b), n);
            if (QThread::currentThread() == window.thread()) ++onWindowThread;
        };
        h.receiveError = [this] { ++errors; };
        h.recorderOn = [this] { return recorderOn; };
        h.audioData = [this](const std::uint8_t* b, int n) { audio.append(reinterpret_cast<const char*>(b), n); };
        h.audioFormat = [this](const std::uint8_t* b, int n) { format = QByteArray(reinterpret_cast<const char*>(b), n); };
        h.help = [this](int context) { helpContext = context; };
        host = std::make_unique<RigDriverHostWindow>(&window, h);
    }
    void TearDown() override {
        host->StopDriver();
        host.reset();
        FreeRigDriver();
    }
    bool pumpUntil(const std::function<bool()>& done, int timeoutMs = 2000) {
        QElapsedTimer t;
        t.start();
        while (!done() && t.elapsed() < timeoutMs) QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        return done();
    }
    std::uint8_t* audioArea() { return reinterpret_cast<std::uint8_t*>(g_rigDriver.DrvGetBuffAudio(0)); }

    vyxtest::TempProgramFolder folder;
    QObject window;
    std::unique_ptr<RigDriverHostWindow> host;
    // What the engine got, from whichever thread brought it.
    std::vector<QByteArray> receivedSoFar() {
        std::lock_guard<std::mutex> l(receivedMutex);
        return received;
    }
    std::mutex receivedMutex;
    std::vector<QByteArray> received;
    int onWindowThread = 0;
    int errors = 0;
    bool recorderOn = true;
    QByteArray audio;
    QByteArray format;
    int helpContext = -1;
};

// The driver's blocks reach the engine on the window's thread, in the order the driver sent
// them: while the window's thread does not pump, none arrives.
TEST_F(DriverHost, DriverDataGoesToTheEngineOnTheWindowsThread) {
    ASSERT_EQ(g_rigDriver.DrvInit(host->handle(), WM_DRIVER_DATA, WM_DRIVER_AUDIO, WM_DRIVER_HELP), 3);
    const QByteArray read = QByteArray::fromHex("fefe70e003fd");
    // The command engine sends from its own thread; the window's thread does not pump meanwhile.
    std::thread engine([&] { g_rigDriver.DrvSendCommand(reinterpret_cast<const std::uint8_t*>(read.constData()), int(read.size())); });
    engine.join();
    for (int i = 0; i < 200 && receivedSoFar().empty(); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    EXPECT_TRUE(receivedSoFar().empty()) << "a block went past the window's thread";
    EXPECT_TRUE(pumpUntil([&] { return receivedSoFar().size() >= 2; }));
    const std::vector<QByteArray> got = receivedSoFar();
    ASSERT_EQ(got.size(), 2u);
    EXPECT_EQ(got[0], read);  // the echo
    EXPECT_EQ(got[1], QByteArray::fromHex("fefee070030050191400fd"));  // 14.195.000 Hz
    EXPECT_EQ(onWindowThread, 2);
}

TEST_F(DriverHost, DataCountOutsideOneTo256IsAnError) {
    const struct { std::uintptr_t count; int errors; size_t blocks; } cases[] = {
        {0, 1, 0}, {257, 1, 0}, {256, 0, 1}, {1, 0, 1},
    };
    for (const auto& c : cases) {
        errors = 0;
        received.clear();
        host->OnDriverData(c.count, 0);
        EXPECT_EQ(errors, c.errors) << c.count;
        ASSERT_EQ(received.size(), c.blocks) << c.count;
        if (c.blocks) {
            EXPECT_EQ(received[0].size(), int(c.count));
        }
    }
}

TEST_F(DriverHost, AudioBlocksByTheirFirstByte) {
    std::uint8_t* area = audioArea();
    ASSERT_NE(area, nullptr);
    // A PCM format block: tag 1, mono, 8000 Hz, 16000 bytes/s, align 2, 16 bits, no extra.
    const std::uint8_t pcm[18] = {1, 0, 1, 0, 0x40, 0x1F, 0, 0, 0x80, 0x3E, 0, 0, 2, 0, 16, 0, 0, 0};
    area[0] = 1;
    std::memcpy(area + 1, pcm, sizeof pcm);
    host->OnDriverAudio(1 + sizeof pcm, 0);
    EXPECT_EQ(format, QByteArray(reinterpret_cast<const char*>(pcm), sizeof pcm));

    // An extra size that runs past the block is refused.
    format.clear();
    area[1 + 16] = 0xFF;
    host->OnDriverAudio(1 + sizeof pcm, 0);
    EXPECT_TRUE(format.isEmpty());
    host->OnDriverAudio(1 + 10, 0);  // too short for a format
    EXPECT_TRUE(format.isEmpty());

    area[100] = 0;
    area[101] = 0x55;
    area[102] = 0x66;
    host->OnDriverAudio(3, 100);
    EXPECT_EQ(audio, QByteArray::fromHex("5566"));

    audio.clear();
    area[100] = 2;  // unknown kind
    host->OnDriverAudio(3, 100);
    area[100] = 0;
    host->OnDriverAudio(32769, 0);  // too long
    recorderOn = false;
    host->OnDriverAudio(3, 100);
    EXPECT_TRUE(audio.isEmpty());
}

TEST_F(DriverHost, HelpReachesTheWindow) {
    host->handle()->sendMessage(host->handle()->context, WM_DRIVER_HELP, 2001, 0);
    EXPECT_EQ(helpContext, 2001);
}

TEST_F(DriverHost, StoppingWhileTheDriverWaitsForTheWindowDoesNotHang) {
    ASSERT_EQ(g_rigDriver.DrvInit(host->handle(), WM_DRIVER_DATA, WM_DRIVER_AUDIO, WM_DRIVER_HELP), 3);
    const QByteArray read = QByteArray::fromHex("fefe70e003fd");
    for (int i = 0; i < 5; ++i)
        g_rigDriver.DrvSendCommand(reinterpret_cast<const std::uint8_t*>(read.constData()), int(read.size()));
    QThread::msleep(20);  // the driver's thread now waits for the window, which does not pump
    QElapsedTimer t;
    t.start();
    host->StopDriver();
    EXPECT_LT(t.elapsed(), 1000);
    EXPECT_FALSE(g_rigDriver.DrvIsConnected());
    // The window takes messages again for the next driver start.
    ASSERT_EQ(g_rigDriver.DrvInit(host->handle(), WM_DRIVER_DATA, WM_DRIVER_AUDIO, WM_DRIVER_HELP), 3);
    {
        std::lock_guard<std::mutex> l(receivedMutex);
        received.clear();
    }
    g_rigDriver.DrvSendCommand(reinterpret_cast<const std::uint8_t*>(read.constData()), int(read.size()));
    EXPECT_TRUE(pumpUntil([&] { return receivedSoFar().size() >= 2; }));
}

// The host's stop of a driver whose DrvStop is the test's own.
namespace {
std::function<void()> g_testDrvStop;
void testDrvStop() {
    if (g_testDrvStop) g_testDrvStop();
}
}  // namespace

class DriverStop : public ::testing::Test {
protected:
    void SetUp() override {
        saved = g_rigDriver;
        g_rigDriver = RigDriverApi{};
        g_rigDriver.DrvStop = &testDrvStop;
        host = std::make_unique<RigDriverHostWindow>(&window, RigDriverHostWindow::Handlers{});
    }
    void TearDown() override {
        host.reset();
        g_testDrvStop = nullptr;
        g_rigDriver = saved;
    }
    RigDriverApi saved;
    QObject window;
    std::unique_ptr<RigDriverHostWindow> host;
};

// One DrvStop at a time: a stop that the running DrvStop leads back to on its own thread returns
// at once (false: the driver's stop still runs, so its library must stay) instead of stopping the
// driver inside its own stop; one asked on another thread meanwhile waits for the running one.
TEST_F(DriverStop, OneAtATimeAndNeverInsideItself) {
    using namespace std::chrono_literals;
    std::atomic<int> calls{0}, running{0}, overlapped{0};
    bool nestedResult = true;
    g_testDrvStop = [&] {
        const int call = ++calls;
        if (++running > 1) ++overlapped;
        if (call == 1) nestedResult = host->StopDriver();  // the driver's stop leads back here
        std::this_thread::sleep_for(300ms);
        --running;
    };
    std::atomic<bool> otherResult{false};
    std::thread other([&] {
        std::this_thread::sleep_for(100ms);
        otherResult = host->StopDriver();
    });
    EXPECT_TRUE(host->StopDriver());
    other.join();
    EXPECT_FALSE(nestedResult);
    EXPECT_TRUE(otherResult) << "the other thread's stop did not wait for the running one";
    EXPECT_EQ(calls.load(), 1);
    EXPECT_EQ(overlapped.load(), 0);
}

// Once the process is ending, a stop asked on the window's thread runs the driver's DrvStop on a
// thread of its own: however the driver waits (here it handles events, as the network driver's
// pauses do), nothing of the window is handled meanwhile; and a DrvStop that does not come back
// is waited for a bounded time (ten times the bound at most, on a busy machine).
namespace {
bool g_stopOnWindowThread = true;
bool g_eventHandled = false;
[[noreturn]] void stopWhileTheProcessEnds(void (*drvStop)()) {
    QObject window;
    g_rigDriver = RigDriverApi{};
    g_rigDriver.DrvStop = drvStop;
    RigDriverHostWindow host(&window, RigDriverHostWindow::Handlers{});
    QTimer::singleShot(0, &window, [] { g_eventHandled = true; });
    UiHandover::endProcess();
    QElapsedTimer t;
    t.start();
    const bool stopped = host.StopDriver();
    std::fprintf(stderr, "stopped %d, on the window's thread %d, event handled %d, within the bound %d\n", int(stopped),
                 int(g_stopOnWindowThread), int(g_eventHandled),
                 int(t.elapsed() < 10 * RigDriverHostWindow::kStopAtEndWaitMs));
    std::fflush(stderr);
    std::_Exit(0);
}
}  // namespace

TEST(DriverStopDeathTest, OnceTheProcessEndsTheStopRunsOffTheWindowsThreadBounded) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(stopWhileTheProcessEnds([] {
                    g_stopOnWindowThread = QThread::currentThread() == qApp->thread();
                    QCoreApplication::processEvents();
                }),
                ::testing::ExitedWithCode(0), "stopped 1, on the window's thread 0, event handled 0, within the bound 1");
    EXPECT_EXIT(stopWhileTheProcessEnds([] {
                    g_stopOnWindowThread = QThread::currentThread() == qApp->thread();
                    std::this_thread::sleep_for(std::chrono::seconds(30));
                }),
                ::testing::ExitedWithCode(0), "stopped 0, on the window's thread 0, event handled 0, within the bound 1");
}

// A driver's DrvStop that does not come back within its bound while the process ends through
// exit(): the library stays loaded and the process ends right after the last word, with exit()'s
// status, before the exit handlers and the static destructors, which would destroy what the
// driver's stop still uses (the driver's own objects among them).
namespace {
struct SaysWhenDestroyed {
    ~SaysWhenDestroyed() {
        std::fprintf(stderr, "static object destroyed\n");
        std::fflush(stderr);
    }
};
[[noreturn]] void exitWhileTheDriversStopHangs() {
    static SaysWhenDestroyed watched;
    static QObject window;
    g_rigDriver = RigDriverApi{};
    g_rigDriver.module = ::dlopen(nullptr, RTLD_NOW);  // a handle that may be closed
    g_rigDriver.DrvStop = [] { std::this_thread::sleep_for(std::chrono::seconds(30)); };
    static RigDriverHostWindow host(&window, RigDriverHostWindow::Handlers{});
    vyx::installLastWordEnds();
    vyx::setLastWord([] {
        const bool stopped = host.StopDriver();
        // What the window's shutdown does with a driver it could not stop.
        FreeRigDriver();
        std::fprintf(stderr, "last word said: stopped %d, still bound %d\n", int(stopped), int(RigDriverLoaded()));
        std::fflush(stderr);
    });
    vyx::exitAfterLastWord(5);
}
}  // namespace

TEST(DriverStopDeathTest, AStopThatDoesNotComeBackEndsTheProcessRightAfterTheLastWord) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    QElapsedTimer t;
    t.start();
    EXPECT_EXIT(exitWhileTheDriversStopHangs(), ::testing::ExitedWithCode(5),
                ::testing::AllOf(::testing::HasSubstr("last word said: stopped 0, still bound 1"),
                                 ::testing::Not(::testing::HasSubstr("static object destroyed"))));
    // The stop's bound, and room for a busy machine, not the driver's 30 s.
    EXPECT_LT(t.elapsed(), 10 * RigDriverHostWindow::kStopAtEndWaitMs);
}
