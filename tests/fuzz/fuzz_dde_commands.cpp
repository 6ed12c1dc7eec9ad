// Texts other programs send to the rig service on the session bus: Execute commands and Poke
// values, taken by a rig topic as its D-Bus methods take them, the command run from the event
// loop as the service runs it. What reaches the main window must be what it can act on.
#include "integration/MyServer.h"
#include "tests/fuzz/FuzzSupport.h"

#include <QCoreApplication>

#include <cmath>

namespace {

class Commands : public vyx::DdeCommandHost {
public:
    bool SetPtt(bool) override { return true; }
    bool AnswerWhenKeyDone(std::function<void(bool)>) override { return false; }
    void OnVfoAEqualsB() override {}
    bool splitPressed() const override { return split; }
    void OnSplit() override { split = !split; }
    void OnVfoA() override {}
    void OnVfoB() override {}
    void SetFilter(int filter) override { vyxfuzz::require(filter >= 1 && filter <= 3, "filter 1 to 3"); }
    void SetMode(int code) override { vyxfuzz::require(code >= 0 && code <= 0xFF, "a CI-V mode code"); }
    void TuneTo(double hz) override { vyxfuzz::require(std::isfinite(hz), "a frequency is a number"); }
    std::uint64_t RefusedFrames() const override { return 0; }
    bool split = false;
};

CMyServer* server = nullptr;
CRigTopic* topic = nullptr;
Commands commands;

}  // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
    static QCoreApplication app(*argc, *argv);
    server = new CMyServer(QDBusConnection(QString()), nullptr);
    server->commands = &commands;
    topic = new CRigTopic;
    topic->setServer(server);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 1) return 0;
    // The first byte: a poke into one of the topic's items, or a command.
    const QString text = vyxfuzz::textOf(data + 1, size - 1);
    const QStringList items = topic->Items();
    if (data[0] & 1) {
        const QString item = items[int(data[0] >> 1) % int(items.size())];
        topic->Poke(item, text);
        vyxfuzz::require(topic->Request(item) == text, "a poked text is stored as it came");
    } else {
        vyxfuzz::require(topic->Execute(text), "a rig topic takes every command");
        QCoreApplication::processEvents();
    }
    return 0;
}
