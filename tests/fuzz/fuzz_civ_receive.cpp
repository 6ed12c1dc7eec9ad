// Bytes from the radio's line, as the program takes them: the serial engines' frame assembly,
// the command engine's routing of what it received, and the main window's answer handling and
// frame parser. The first byte chooses the rig model and whether a command engine receives the
// frames (otherwise they take the fallback path through the window).
#include "app/GestCommand.h"
#include "app/SerialFrameRing.h"
#include "mainwindow/FrameParser.h"
#include "mainwindow/RigState.h"
#include "tests/fuzz/FuzzSupport.h"
#include "tests/mainwindow/core/RigRecorders.h"

#include <vector>

namespace {

class ParserOwner : public vyx::SerialOwner {
public:
    explicit ParserOwner(vyx::FrameParser& parser) : parser_(parser) {}
    void sendCivFrame(const std::uint8_t* bytes, int length) override {
        if (bytes && length > 0) parser_.onCivBytes(bytes, length);
    }
    void postSerialMessage(unsigned, std::uintptr_t, std::intptr_t) override {}

private:
    vyx::FrameParser& parser_;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 1) return 0;
    const std::uint8_t mode = data[0];
    ++data;
    --size;

    vyx::RigState state;
    state.rigModel = mode % 3;
    state.startingUp = (mode & 0x08) ? 1 : 0;
    vyxtest::RecordingPanel panel;
    vyxtest::RecordingLink link;
    vyx::FrameParser parser(state, panel, link);
    ParserOwner owner(parser);

    static vyx::CGestCommand engine;
    engine.Configure(nullptr, nullptr, true, 100, 300, 0x70, nullptr, false);
    engine.ClearQueues();
    vyx::SetCivFrameSink((mode & 0x04) ? nullptr : &engine);

    vyx::CivFrameRing ring;
    std::vector<std::uint8_t> answer(1024);
    for (std::size_t i = 0; i < size; ++i) {
        ring.assemble(data[i], &owner);
        // The window takes answers while the bytes still come.
        int length = int(answer.size());
        while (engine.PopAnswer(answer.data(), length)) {
            parser.onAnswer(answer.data(), length);
            length = int(answer.size());
        }
    }
    vyx::SetCivFrameSink(nullptr);
    engine.ClearQueues();
    return 0;
}
