// One frame as the radio might send it, straight into the frame parser, in each rig model and
// with the set-mode page, the setting and CW dialogs open or closed.
#include "mainwindow/FrameParser.h"
#include "mainwindow/RigState.h"
#include "tests/fuzz/FuzzSupport.h"
#include "tests/mainwindow/core/RigRecorders.h"

#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 1) return 0;
    const std::uint8_t mode = data[0];
    vyx::RigState state;
    state.rigModel = mode % 3;
    state.startingUp = 0;
    vyxtest::RecordingPanel panel;
    panel.settingOpen = (mode & 0x10) != 0;
    panel.cwOpen = (mode & 0x20) != 0;
    vyxtest::RecordingLink link;
    vyx::FrameParser parser(state, panel, link);
    // A copy of exactly the input's length, so a read past the frame is seen.
    std::vector<std::uint8_t> frame(data + 1, data + size);
    if (mode & 0x40)
        parser.onAnswer(frame.data(), int(frame.size()));
    else
        parser.parseFrame(frame.data(), int(frame.size()));
    return 0;
}
