// Binding a rig driver library from Setup\Driver, and the host side of its messages.
#include "app/RigDriver.h"
#include "platform/ProgramFolder.h"
#include "TestSupport.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QThread>

#include <gtest/gtest.h>

#include <chrono>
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
