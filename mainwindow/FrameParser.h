#pragma once
// Turns every frame the radio sends into rig state: members of RigState, the displays, buttons
// and sliders of the panel, the open setting pages, the DDE items and the listener
// notifications. Runs on the UI thread, one frame at a time in order of arrival.
#include "mainwindow/RigPanel.h"
#include "mainwindow/RigState.h"

#include <QObject>

#include <cstdint>
#include <functional>

namespace vyx {

class Poller;

// Where a CI-V frame lies in a run of received bytes: the first FE followed by FE, up to the
// first FD after it. `found` is false when there is none or it is not 3..256 bytes long.
struct FoundFrame {
    bool found = false;
    int start = 0;
    int length = 0;
};
FoundFrame findCivFrame(const std::uint8_t* bytes, int length);

// The S-meter text: "S %d" below 10, else "S 9+%d" with 10 dB per unit above S9.
QString sMeterTextFor(int sMeter);

// How an answer stands to what the program set last: the radio sent it before the last
// frequency (or mode) setting, or change of the VFO in use, had reached it, so a frequency (or
// mode) in it is older than the one the panel shows, or the other VFO's, and is not shown.
struct AnswerAge {
    bool beforeFrequencySet = false;
    bool beforeModeSet = false;
    // Said before the program's last key or release of the transmitter reached the radio.
    bool beforeTransmitSet = false;
    // The engine's sequence number of the last frame whose transmission had ended when the
    // answer came (0: not known).
    std::uint64_t settledBefore = 0;
};

class FrameParser {
public:
    FrameParser(RigState& state, RigPanel& panel, RigLink& link);

    // The poller the parser starts a step with when the radio begins to transmit.
    void setPoller(Poller* poller) { poller_ = poller; }

    // One answer taken from the engine (length 0 when there was none): swaps the link
    // indicators, then parses the frame when it comes from the radio's address. True when the
    // frame was handed to parseFrame (the caller then logs it).
    bool onAnswer(const std::uint8_t* frame, int length, AnswerAge age = {});

    // The fallback receive path: bytes of one serial ring slot that arrived while no engine was
    // the port's receiver. A frame from the radio found in them is given to `passing` (the
    // debug log) and then handed to the engine, and returned; found is false otherwise.
    FoundFrame onCivBytes(const std::uint8_t* bytes, int length,
                          const std::function<void(const std::uint8_t* frame, int length)>& passing = {});

    // Interprets one frame from the radio. A frame whose length is not the exact length of its
    // kind is ignored: nothing is read beyond `length` and no stale byte reaches the state.
    void parseFrame(const std::uint8_t* frame, int length);

    // The band-edge answer of CI-V 02: FE FE E0 addr 02 [lower, 5 BCD] 2D [upper, 5 BCD] FD.
    void showBandEdges(const std::uint8_t* frame, int length);

    // A new transmit state, as the radio reported it or as the program just keyed or unkeyed
    // it: stored and published to the programs on the bus, and the power field shows the set
    // power again on receive. False (and nothing done) when the state is the one already known.
    bool setTransmitState(bool transmitting);

private:
    void parseFrequency(const std::uint8_t* f, int n);
    void parseMode(const std::uint8_t* f, int n);
    void parseBandEdges(const std::uint8_t* f, int n);
    void parseOffset(const std::uint8_t* f, int n);
    void parseAttenuator(const std::uint8_t* f, int n);
    void parseLevel(const std::uint8_t* f, int n);
    void parseMeter(const std::uint8_t* f, int n);
    void parseFunction(const std::uint8_t* f, int n);
    void parseMemoryAndSettings(const std::uint8_t* f, int n);
    void parseSetModeItem(const std::uint8_t* f, int n);
    void parseTone(const std::uint8_t* f, int n);
    void parseTransmit(const std::uint8_t* f, int n);
    // The item number a set-mode answer means to this program: the radio's own number, or for
    // the IC-7100 its renumbered item mapped back. -1 when the program does not read it.
    int setModeItemFor(int item) const;

    RigState& state_;
    RigPanel& panel_;
    RigLink& link_;
    Poller* poller_ = nullptr;
    AnswerAge age_;  // of the frame being parsed
    // The context of the delayed frequency read after the transmitter went off: it ends with
    // the parser.
    QObject later_;
};

}  // namespace vyx
