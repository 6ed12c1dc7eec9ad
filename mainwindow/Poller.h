#pragma once
// Polling and the full read of the rig. The radio does not report its whole state by itself,
// so the program asks: one poll step each time the command engine has been idle for the
// polling period, and a full read (every setting at once) after changes and at start-up.
// Every read is queued through RigLink::sendCommand without waiting; the answers reach the
// rig state through the frame parser. UI thread only.
#include "mainwindow/RigPanel.h"
#include "mainwindow/RigState.h"

#include <array>
#include <cstdint>

namespace vyx {

// The result of reading the radio's four duplex offsets (HF, 50 MHz, 144 MHz, 430 MHz).
struct DuplexOffsetsRead {
    std::array<bool, 4> answered{};  // per row: the radio answered, state.dupOffsetHz holds it
    bool all() const { return answered[0] && answered[1] && answered[2] && answered[3]; }
};

class Poller {
public:
    Poller(RigState& state, RigPanel& panel, RigLink& link);

    // The engine's idle notice: one poll step unless the program is starting up or closing
    // or polling is off.
    void onCommandIdle();
    // A line error of the serial port: ask for the frequency again (not while shutting down).
    void onSerialError();

    // One polling step: transmit meters while transmitting; otherwise squelch (AM, FM, WFM),
    // S-meter, frequency, transmit state and, in turn, one group of the other settings.
    void pollStep();
    // Every read at once, then the memory (or the temporary memory holding the VFO) that tells
    // the duplex and split state.
    void readAll();
    // Mode and frequency first, then the full read.
    void resync();
    // In FM the AGC time constant is fixed and only shown; otherwise it is read.
    void readAgcTimeConstant();

    void enablePolling(bool on) { state_.pollingOn = on ? 1 : 0; }
    // The Polling button: full polling with the rotation of groups, or light polling. Stored
    // as CurrentSet\Polling.
    void togglePollingButton();
    // A new link delay: reply wait = delay, polling period = twice the delay; stored as
    // CurrentSet\Delay and S-Meter\Refresh. The caller passes them on to the engine.
    void applyLinkDelay(int delayMs);

    // Reads the four duplex offsets (set-mode items 0055 to 0058) one after the other, each
    // waiting at most duplexReadWaitMs() for its answer. An answered row goes into
    // state.dupOffsetHz; a row without answer keeps its old value, and the caller leaves the
    // stored offsets and the memories alone unless all() is true. Nothing is read off line;
    // the reads stop when the program closes.
    DuplexOffsetsRead readDuplexOffsets();
    // How long one duplex-offset read waits at most: every transmission the engine gives it.
    int duplexReadWaitMs() const;

    int pollCounter() const { return pollCounter_; }

    // How long the full read waits at most for the memory answer.
    int memoryWaitMs() const;

private:
    std::uint8_t* clearedBuffer();
    void read(std::uint8_t cmd, std::uint8_t sub);         // data FF: the read form
    void readPlain(std::uint8_t cmd);                      // commands that are reads as they stand
    void readItem(std::uint8_t hi, std::uint8_t lo);       // 1A 05 set-mode item
    void groupA();
    void groupB(bool withMode);
    void groupC();
    void groupD();
    void readDuplexFromMemory();

    RigState& state_;
    RigPanel& panel_;
    RigLink& link_;
    std::array<std::uint8_t, 255> buffer_{};
    int pollCounter_ = 0;
    bool metersCleared_ = false;
};

}  // namespace vyx
