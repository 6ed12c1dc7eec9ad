// Drivers/VyxDummy.dll loaded as the program loads it, with its settings in the program's INI.
#include "TestSupport.h"
#include "platform/RigDriverApi.h"
#include "simulator/RigStateFile.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QElapsedTimer>
#include <QThread>

#include <gtest/gtest.h>

#include <dlfcn.h>
#include <cstring>
#include <mutex>
#include <string>
#include <utility>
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
        open();
    }
    // The library of the folder bound again, its settings as they are.
    void open() {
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
    // The radio's answer (echo off) to the command `body` (hex from the command byte on), in hex.
    std::string ask(const QByteArray& body) {
        {
            std::lock_guard<std::mutex> g(host.mutex);
            host.blocks.clear();
        }
        const QByteArray f = QByteArray::fromHex("fefe70e0" + body + "fd");
        sendCommand(reinterpret_cast<const std::uint8_t*>(f.constData()), int(f.size()));
        const auto blocks = host.waitBlocks(1);
        return blocks.empty() ? std::string("<none>") : blocks.front().toHex().toStdString();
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

namespace {

// What the driver says on standard error (through the toolkit's messages, as in the program).
std::mutex g_saidMutex;
QStringList g_said;
void recordSaid(QtMsgType, const QMessageLogContext&, const QString& text) {
    std::lock_guard<std::mutex> g(g_saidMutex);
    if (text.startsWith(QLatin1String("VyxDummy"))) g_said << text;
}
// What was said since the last look, a line each.
std::string said() {
    std::lock_guard<std::mutex> g(g_saidMutex);
    return std::exchange(g_said, {}).join('\n').toStdString();
}
struct SaidRecorder {
    QtMessageHandler previous = qInstallMessageHandler(recordSaid);
    SaidRecorder() { said(); }
    ~SaidRecorder() { qInstallMessageHandler(previous); }
};

// The radio as the user left it, set by frames: VFO A on 7.074 MHz CW filter 2, VFO B on 145 MHz
// FM, split on, DUP+ with a 500 kHz offset, bank C memory 12 selected (back in the VFO mode), a
// memory of bank B, and a set-mode item.
const char* const kSettings[] = {
    "050040070700", "060302", "0701", "050000004501", "060501", "0700", "0f01", "0f12", "0d005000",
    "08a003", "080012", "07", "1a0002000500140700", "1a05007101",
};
constexpr char kDefaultFrequency[] = "fefee070030050191400fd";  // 14.195 MHz

// What the radio answers about it: each read and the answer it gets. VFO B is visited and left;
// the VFO into the selected memory (09) shows the selection, split and duplex.
struct Read {
    const char* ask;
    const char* answer;  // its beginning
};
const Read kReadsBack[] = {
    {"03", "fefee070030040070700fd"},
    {"04", "fefee070040302fd"},
    {"0f", "fefee0700f01fd"},
    {"0c", "fefee0700c005000fd"},
    {"1a00020005", "fefee0701a0002000500140700fd"},
    {"1a050071", "fefee0701a05007101fd"},
    {"0701", "fefee070fbfd"},
    {"03", "fefee070030000004501fd"},
    {"04", "fefee070040501fd"},
    {"0700", "fefee070fbfd"},
    {"09", "fefee070fbfd"},
    {"1a00030012", "fefee0701a000300121000400707000302200008"},
};

}  // namespace

// Tuned, split, given memories and a set-mode item, the radio is the same radio when the driver
// starts again: after a stop (the program's end, or Setup's Cancel opening it again), after the
// library was freed and bound again, and from the file as it is while the radio runs (a program
// killed right then), read by the driver of another program folder.
TEST_F(DummyDriverTest, TheRadioKeepsItsStateInItsFileAcrossStops) {
    load("[VyxDummy]\r\nEcho=0\r\n");
    ASSERT_EQ(init(&host.host, 0x414, 0x415, 0x416), 3);
    for (const char* setting : kSettings) ASSERT_EQ(ask(setting), "fefee070fbfd") << setting;
    auto readBack = [&](const char* when) {
        SCOPED_TRACE(when);
        for (const Read& r : kReadsBack) {
            const std::string answer = ask(r.ask);
            EXPECT_EQ(answer.substr(0, std::strlen(r.answer)), r.answer) << r.ask;
        }
    };

    // The file while the radio runs: once it holds the last change (written at once, not at the
    // stop), it starts the same radio elsewhere.
    QElapsedTimer t;
    t.start();
    while (!folder.read(QStringLiteral("VyxDummy.state")).contains("setmode 0071 01") && t.elapsed() < 10000) QThread::msleep(5);
    {
        vyxtest::TempProgramFolder other;
        other.write(QStringLiteral("IC7000VYX.ini"), "[VyxDummy]\r\nEcho=0\r\n");
        other.write(QStringLiteral("VyxDummy.state"), folder.read(QStringLiteral("VyxDummy.state")));
        void* otherModule = ::dlopen(QFile::encodeName(other.file(QStringLiteral("Drivers/VyxDummy.dll"))).constData(),
                                     RTLD_NOW | RTLD_LOCAL);
        ASSERT_NE(otherModule, nullptr) << ::dlerror();
        ASSERT_NE(otherModule, module);
        auto otherInit = reinterpret_cast<PFN_DrvInit>(::dlsym(otherModule, "DrvInit"));
        auto otherStop = reinterpret_cast<PFN_DrvStop>(::dlsym(otherModule, "DrvStop"));
        auto otherSend = reinterpret_cast<PFN_DrvSendCommand>(::dlsym(otherModule, "DrvSendCommand"));
        auto otherBuff = reinterpret_cast<PFN_DrvGetBuffRx>(::dlsym(otherModule, "DrvGetBuffRx"));
        ASSERT_TRUE(otherInit && otherStop && otherSend && otherBuff);
        RecordingHost otherHost;
        otherHost.getBuff = otherBuff;
        ASSERT_EQ(otherInit(&otherHost.host, 0x414, 0x415, 0x416), 3);
        for (const Read& r : kReadsBack) {
            const QByteArray f = QByteArray::fromHex(QByteArray("fefe70e0") + r.ask + "fd");
            {
                std::lock_guard<std::mutex> g(otherHost.mutex);
                otherHost.blocks.clear();
            }
            otherSend(reinterpret_cast<const std::uint8_t*>(f.constData()), int(f.size()));
            const auto blocks = otherHost.waitBlocks(1);
            const std::string answer = blocks.empty() ? std::string("<none>") : blocks.front().toHex().toStdString();
            EXPECT_EQ(answer.substr(0, std::strlen(r.answer)), r.answer) << "while running: " << r.ask;
        }
        otherStop();
        ::dlclose(otherModule);
    }

    stop();
    ASSERT_EQ(init(&host.host, 0x414, 0x415, 0x416), 3);
    readBack("stopped and started");

    stop();
    ::dlclose(module);
    module = nullptr;
    open();
    ASSERT_EQ(init(&host.host, 0x414, 0x415, 0x416), 3);
    readBack("freed, bound and started");
}

// A file that is not there or cannot be read starts the radio at its defaults, and standard error
// says why, once; the file is written anew, so the next start says nothing.
TEST_F(DummyDriverTest, AStateFileMissingOrUnreadableStartsTheDefaultRadioAndSaysWhy) {
    load("[VyxDummy]\r\nEcho=0\r\n");
    const QString path = folder.file(QStringLiteral("VyxDummy.state"));
    const QByteArray good = "VyxDummy radio state 1\nmodel IC-7000\nvfo 0 7074000 03 02\n";
    struct Case {
        const char* name;
        QByteArray text;  // empty: no file
        QString why;
    };
    const Case cases[] = {
        {"no file", QByteArray(), path + " is not there"},
        {"another file", "[Setup]\nRTX=0\n", path + " could not be read: line 1: not \"VyxDummy radio state 1\""},
        {"another radio's", QByteArray(good).replace("IC-7000", "IC-7100"),
         path + " could not be read: line 2: the state of an IC-7100, not of this radio (an IC-7000)"},
        {"a frequency it does not tune", QByteArray(good).replace("7074000", "999999999"),
         path + " could not be read: line 3: a frequency the radio does not tune"},
        {"a memory cut short", good + "memory 1 5 02000\n", path + " could not be read: line 4: no memory's bytes in hex"},
        {"no model", "VyxDummy radio state 1\nvfo 0 7074000 03 02\n", path + " could not be read: line 3: no model"},
        {"too large", good + QByteArray(vyxsim::kRigStateFileMaxBytes, '\n'),
         path + QStringLiteral(" could not be read: it is larger than %1 bytes").arg(vyxsim::kRigStateFileMaxBytes)},
    };
    SaidRecorder recorder;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QFile::remove(path);
        if (!c.text.isEmpty()) folder.write(QStringLiteral("VyxDummy.state"), c.text);
        ASSERT_EQ(init(&host.host, 0x414, 0x415, 0x416), 3);
        EXPECT_EQ(ask("03"), kDefaultFrequency);
        EXPECT_EQ(said(), ("VyxDummy: the simulated radio starts at its defaults: " + c.why).toStdString());
        stop();
        ASSERT_EQ(init(&host.host, 0x414, 0x415, 0x416), 3);
        EXPECT_EQ(ask("03"), kDefaultFrequency);
        EXPECT_EQ(said(), "");
        stop();
    }
    // The good file: its radio, without a word.
    folder.write(QStringLiteral("VyxDummy.state"), good);
    ASSERT_EQ(init(&host.host, 0x414, 0x415, 0x416), 3);
    EXPECT_EQ(ask("03"), "fefee070030040070700fd");
    EXPECT_EQ(said(), "");
}

// A state that cannot be written is said once, not at every change; the radio runs on, and the
// next write that can be done puts its state in the file.
TEST_F(DummyDriverTest, AStateThatCannotBeWrittenIsSaidOnce) {
    load("[VyxDummy]\r\nEcho=0\r\n");
    SaidRecorder recorder;
    ASSERT_EQ(init(&host.host, 0x414, 0x415, 0x416), 3);
    said();  // the file is not there yet
    // The temporary file's place is taken by a folder: no write can begin.
    ASSERT_TRUE(QDir(folder.path()).mkdir(QStringLiteral("VyxDummy.state.new")));
    ASSERT_EQ(ask("050040070700"), "fefee070fbfd");
    QElapsedTimer t;
    t.start();
    std::string failed;
    while ((failed = said()).empty() && t.elapsed() < 10000) QThread::msleep(5);
    EXPECT_EQ(failed, QStringLiteral("VyxDummy: the simulated radio's state could not be saved in %1: Is a directory")
                          .arg(folder.file(QStringLiteral("VyxDummy.state")))
                          .toStdString());
    ASSERT_EQ(ask("060302"), "fefee070fbfd");
    ASSERT_EQ(ask("050000071400"), "fefee070fbfd");
    QThread::msleep(200);
    EXPECT_EQ(said(), "");
    EXPECT_FALSE(QFile::exists(folder.file(QStringLiteral("VyxDummy.state"))));
    ASSERT_TRUE(QDir(folder.path()).rmdir(QStringLiteral("VyxDummy.state.new")));
    stop();
    ASSERT_EQ(init(&host.host, 0x414, 0x415, 0x416), 3);
    EXPECT_EQ(ask("03"), "fefee070030000071400fd");
    EXPECT_EQ(ask("04"), "fefee070040302fd");
    EXPECT_EQ(said(), "");
}

// [VyxDummy] Memories names the radio's memories (a test's fixture): they take the place of those
// of the state file, whose other state the radio keeps.
TEST_F(DummyDriverTest, TheMemoriesSettingTakesThePlaceOfTheStateFilesMemories) {
    load("[VyxDummy]\r\nEcho=0\r\nMemories=fixture.txt\r\n");
    folder.write(QStringLiteral("fixture.txt"), "2 3 0200030014070000\n");
    folder.write(QStringLiteral("VyxDummy.state"),
                 "VyxDummy radio state 1\nmodel IC-7000\nvfo 0 7074000 03 02\nmemory 1 1 0100010014070000\n");
    SaidRecorder recorder;
    ASSERT_EQ(init(&host.host, 0x414, 0x415, 0x416), 3);
    EXPECT_EQ(ask("03"), "fefee070030040070700fd");
    EXPECT_EQ(ask("1a00010001"), "fefee0701a00010001fffd") << "the state file's memory";
    EXPECT_EQ(ask("1a00020003"), "fefee0701a000200030014070000fd");
    EXPECT_EQ(said(), "");
}
