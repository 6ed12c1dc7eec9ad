#pragma once
// What the window-free rig logic (frame parser, poller) needs of the windows and of the link.
//
// RigPanel: the displays, buttons and sliders of the main window and of the pages and dialogs
// that show rig values, the remote-control listeners, the DDE items, the audio recorder and
// the PTT window. The main window implements it; only the operations of windows still to be
// built keep a default.
//
// RigLink: the command sender and the waits of the UI thread.
#include <QString>

#include <cstdint>
#include <functional>

namespace vyx {

// The windows whose controls the rig logic fills, each addressed by control id.
enum class RigWindow {
    Main,           // the main window's front panel
    SettingDialog,  // open only while the setting dialog runs
    SetModePage,    // the set-mode page, always there
    PttWindow,      // the PTT window, once initialised
};

// What the memory page shows: the bank (1-5) and memory (1-99) chosen there, and whether the
// radio is in memory mode.
struct MemoryPageSelection {
    bool memoryMode = false;
    int bank = 1;
    int memory = 1;
};

class RigPanel {
public:
    virtual ~RigPanel() = default;

    // --- controls by id ---
    virtual bool isOpen(RigWindow w) const = 0;
    virtual void setText(RigWindow w, int id, const QString& text) = 0;
    virtual void setValue(RigWindow w, int id, double value) = 0;  // number fields
    virtual void setChecked(RigWindow w, int id, bool on) = 0;     // two-state buttons and check boxes
    virtual void setSlider(RigWindow w, int id, int value) = 0;
    virtual void selectEntry(RigWindow w, int id, int entry) = 0;
    virtual void setVisible(RigWindow w, int id, bool visible) = 0;
    // Meters 0..4: SIG, SWR, PO, COM, ALC.
    virtual void showMeter(int meter, int value) = 0;
    // The receive/transmit link indicators; phase 0 or 1 swaps their two pictures, 2 shows
    // both at rest.
    virtual void showLinkIndicators(int phase) = 0;
    virtual void setBusy(bool busy) = 0;  // wait cursor

    // --- panel operations of the main window ---
    virtual void showFilter(int filter) = 0;  // 1..3
    virtual void showFilterWidth(int hz) = 0;
    virtual int filterWidthToHz(int index) = 0;
    virtual void showPbt(int knob, int level) = 0;  // knob 1 inner, 2 outer
    virtual void showFilterShape(int shape) = 0;
    virtual void showAgc(int speed) = 0;
    virtual void showAgcTimeConstant(int code) = 0;
    // A new mode code was stored in the rig state; `previous` is the one it replaced.
    virtual void modeChanged(std::uint8_t previous) = 0;
    virtual void updateSubDisplayLabel() = 0;
    virtual void trackBand() = 0;
    virtual void enableReverseButton() = 0;

    // --- the set-mode page's clock ---
    virtual void showClockDate(int year, int month, int day) = 0;
    virtual void showClockTime(int hour, int minute) = 0;
    virtual void showClock2Enabled(bool on) = 0;
    virtual void showClock2Offset(int hours, int minutes, bool negative) = 0;

    // --- the CW settings dialog, while it is open ---
    virtual bool cwSettingsOpen() const = 0;
    // One set-mode item of the CW settings as the radio reported it: 0013, 0014, 0015 the level
    // 0-255; 0100, 0101 the BCD byte as a number; the others the byte as it stands.
    virtual void cwSettingReply(int item, int value) = 0;
    virtual void cwKeyerMemory(int number, const QString& text) = 0;

    // --- the PTT window ---
    virtual bool pttWindowInitialised() const = 0;
    virtual void pttWindowTransmitting(bool on) = 0;

    // --- the audio recorder: squelch changes, only while it records only with the squelch open ---
    virtual bool recorderFollowsSquelch() const = 0;
    virtual void recorderSquelch(bool open) = 0;

    // --- remote-control listeners and DDE items ---
    virtual void notifyListeners(int code, int value) = 0;
    virtual void ddeSetFrequency(double hz) = 0;
    virtual void ddeSetSMeter(const QString& text) = 0;
    virtual void ddeSetRadioState(bool transmitting) = 0;

    // --- the memory page ---
    virtual MemoryPageSelection memoryPageSelection() const = 0;

    // --- settings (the INI store) ---
    virtual void writeSetting(const QString& section, const QString& key, int value) = 0;
};

class RigLink {
public:
    virtual ~RigLink() = default;
    // The sender: builds the frame for cmd/sub/data, passes the model filter and queues it
    // (the program's SendCommand). `data` is a 255-byte parameter buffer, null for commands
    // without data; the sender may write into it. With `wait` it returns once the engine is
    // idle or the reply wait has run out.
    virtual void sendCommand(std::uint8_t cmd, std::uint8_t sub, std::uint8_t* data, bool wait) = 0;
    // A read of the polling's turn: built as sendCommand builds it, queued ahead of the frames
    // that wait to be sent (the program's SendPolling), never waiting.
    virtual void sendPolling(std::uint8_t cmd, std::uint8_t sub, std::uint8_t* data) = 0;
    // A frame from the radio that reached the window before the engine was the serial port's
    // receiver: handed to the engine (CGestCommand::PushReceived).
    virtual void pushReceived(const std::uint8_t* frame, int length) = 0;
    // True while the command engine has nothing to send and waits for nothing.
    virtual bool engineIdle() const = 0;
    // Waits up to `ms` milliseconds while the UI thread goes on handling events, returning
    // early once `done` (when given) is true. Returns false when the wait ended because the
    // program is closing.
    virtual bool waitFor(int ms, const std::function<bool()>& done = {}) = 0;
    // Grows with every split or duplex setting (0F) queued: a reading of the radio's split and
    // duplex begun before it changed is older than what the panel shows.
    virtual std::uint64_t splitDuplexSets() const = 0;
    // The engine's sequence number of the last frame queued (0: none yet); an answer whose
    // AnswerAge::settledBefore is below it came before that frame had gone out.
    virtual std::uint64_t lastQueuedSequence() const = 0;
    // True once every frame up to the sequence number `sequence` has gone out (answered, refused,
    // given up or taken back).
    virtual bool hasGoneOut(std::uint64_t sequence) const = 0;
    // A read queued now waits apart and enters the send queue a few at a time by itself (another
    // program's read-back): nobody needs to meter it.
    virtual bool readsWaitApart() const = 0;
};

}  // namespace vyx
