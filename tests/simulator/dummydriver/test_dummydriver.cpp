// Drivers/VyxDummy.dll loaded as the program loads it, with its settings in the program's INI.
#include "TestSupport.h"
#include "platform/RigDriverApi.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QThread>

#include <gtest/gtest.h>

#include <dlfcn.h>
#include <mutex>
#include <vector>

namespace {

// A host that records what the driver sends, on whatever thread it sends it.
struct RecordingHost {
    RigDriverHost host{this, &RecordingHost::send, &RecordingHost::post};
    std::mutex mutex;
    std::vector<QByteArray> blocks;
    std::vector<bool> fromCaller;
    std::thread::id caller = std::this_thread::get_id();
    std::intptr_t (*getBuff)(int) = nullptr;

    static std::intptr_t send(void* ctx, unsigned message, std::uintptr_t w, std::intptr_t l) {
        auto* self = static_cast<RecordingHost*>(ctx);
        if (message != 0x414) return 0;
        const auto* bytes = reinterpret_cast<const char*>(self->getBuff(int(l)));
        std::lock_guard<std::mutex> g(self->mutex);
        self->blocks.emplace_back(bytes, int(w));
        self->fromCaller.push_back(std::this_thread::get_id() == self->caller);
        return 0;
    }
    static std::intptr_t post(void*, unsigned, std::uintptr_t, std::intptr_t) { return 1; }
    std::vector<QByteArray> waitBlocks(size_t n, int timeoutMs = 2000) {
        QElapsedTimer t;
        t.start();
        for (;;) {
            {
                std::lock_guard<std::mutex> g(mutex);
                if (blocks.size() >= n || t.elapsed() > timeoutMs) return blocks;
            }
            QThread::msleep(2);
        }
    }
};

class DummyDriverTest : public ::testing::Test {
protected:
    void load(const QByteArray& ini) {
        folder.write(QStringLiteral("IC7000VYX.ini"), ini);
        module = ::dlopen(QFile::encodeName(folder.file(QStringLiteral("Drivers/VyxDummy.dll"))).constData(), RTLD_NOW | RTLD_LOCAL);
        ASSERT_NE(module, nullptr) << ::dlerror();
        init = reinterpret_cast<PFN_DrvInit>(::dlsym(module, "DrvInit"));
        stop = reinterpret_cast<PFN_DrvStop>(::dlsym(module, "DrvStop"));
        sendCommand = reinterpret_cast<PFN_DrvSendCommand>(::dlsym(module, "DrvSendCommand"));
        host.getBuff = reinterpret_cast<PFN_DrvGetBuffRx>(::dlsym(module, "DrvGetBuffRx"));
        ASSERT_TRUE(init && stop && sendCommand && host.getBuff);
    }
    void TearDown() override {
        if (module) {
            stop();
            ::dlclose(module);
        }
    }
    template <typename F>
    F fn(const char* name) { return reinterpret_cast<F>(::dlsym(module, name)); }
    void sendHex(const char* h) {
        const QByteArray f = QByteArray::fromHex(h);
        sendCommand(reinterpret_cast<const std::uint8_t*>(f.constData()), int(f.size()));
    }

    vyxtest::TempProgramFolder folder;
    void* module = nullptr;
    PFN_DrvInit init = nullptr;
    PFN_DrvStop stop = nullptr;
    PFN_DrvSendCommand sendCommand = nullptr;
    RecordingHost host;
};

}  // namespace

TEST_F(DummyDriverTest, AnswersFromItsOwnThreadWithEchoAndTheConfiguredAddress) {
    load("[Setup]\r\nRTX=1\r\nIndirizzo=136\r\n");
    ASSERT_EQ(init(&host.host, 0x414, 0x415, 0x416), 3);
    EXPECT_EQ(fn<PFN_DrvIsConnected>("DrvIsConnected")(), 1);
    sendHex("fefe88e004fd");  // mode read of the IC-7100 at 88h
    const auto blocks = host.waitBlocks(2);
    ASSERT_EQ(blocks.size(), 2u);
    EXPECT_EQ(blocks[0], QByteArray::fromHex("fefe88e004fd"));
    EXPECT_EQ(blocks[1].left(5), QByteArray::fromHex("fefee08804"));
    for (bool fromCaller : host.fromCaller) EXPECT_FALSE(fromCaller);
}

TEST_F(DummyDriverTest, EchoOffDeliversOnlyTheAnswer) {
    load("[Setup]\r\nIndirizzo=112\r\n[VyxDummy]\r\nEcho=0\r\n");
    ASSERT_EQ(init(&host.host, 0x414, 0x415, 0x416), 3);
    sendHex("fefe70e003fd");
    const auto blocks = host.waitBlocks(1);
    ASSERT_EQ(blocks.size(), 1u);
    EXPECT_EQ(blocks[0].left(5), QByteArray::fromHex("fefee07003"));
}

TEST_F(DummyDriverTest, PttKeysTheSimulatedRigAndAStoppedDriverTakesNoFrames) {
    load("");
    EXPECT_EQ(fn<PFN_DrvIsSupportPTT>("DrvIsSupportPTT")(), 1);
    EXPECT_EQ(fn<PFN_DrvIsSupportAudio>("DrvIsSupportAudio")(), 0);
    ASSERT_EQ(init(&host.host, 0x414, 0x415, 0x416), 3);
    auto ptt = fn<PFN_DrvPTT>("DrvPTT");
    auto transmitting = fn<int (*)()>("VyxDummyTransmitting");
    ptt(1);
    EXPECT_EQ(transmitting(), 1);
    ptt(0);
    EXPECT_EQ(transmitting(), 0);
    stop();
    EXPECT_EQ(fn<PFN_DrvIsConnected>("DrvIsConnected")(), 0);
    const QByteArray f = QByteArray::fromHex("fefe70e003fd");
    EXPECT_EQ(sendCommand(reinterpret_cast<const std::uint8_t*>(f.constData()), int(f.size())), 0)
        << "a stopped driver takes no frames";
}

TEST_F(DummyDriverTest, BuffersAreFullPointersAndBounded) {
    load("");
    auto rx = fn<PFN_DrvGetBuffRx>("DrvGetBuffRx");
    auto audio = fn<PFN_DrvGetBuffAudio>("DrvGetBuffAudio");
    EXPECT_NE(rx(0), 0);
    EXPECT_EQ(rx(1) - rx(0), 256);
    EXPECT_EQ(rx(32), 0);
    EXPECT_EQ(rx(-1), 0);
    EXPECT_EQ(audio(10) - audio(0), 10);
    EXPECT_EQ(audio(-5), 0);
    // The addresses are whole 64-bit pointers into the library, not cut to 32 bits.
    Dl_info info{};
    EXPECT_NE(::dladdr(reinterpret_cast<void*>(rx(0)), &info), 0);
}
