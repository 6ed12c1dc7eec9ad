#pragma once
// CI-V frame assembly shared by both serial engines, the frame sink that hands completed frames
// to the command engine, and the owner that stands in for the port objects' owner window.
#include "app/CivTransport.h"
#include "platform/UiHandover.h"

#include <array>
#include <cstdint>
#include <functional>
#include <vector>

class QObject;

namespace vyx {

// Window messages of the serial engines (numbers relative to WM_USER).
enum : unsigned {
    WM_SERIAL_BREAK = 0x401,
    WM_SERIAL_CTS = 0x402,
    WM_SERIAL_ERROR = 0x404,
    WM_SERIAL_RING = 0x405,
    WM_SERIAL_RXFLAG = 0x408,
    WM_CIV_FRAME = 0x40A,
};

// Port events a CSerialPort can be told to wait for (the event-mask bits).
enum : std::uint32_t {
    EV_RXCHAR = 0x0001,
    EV_RXFLAG = 0x0002,
    EV_TXEMPTY = 0x0004,
    EV_CTS = 0x0008,
    EV_DSR = 0x0010,
    EV_BREAK = 0x0040,
    EV_ERR = 0x0080,
    EV_RING = 0x0100,
};

// The owner of a port object. sendCivFrame stands for WM_CIV_FRAME sent with SendMessage: it runs
// while the serial thread waits, so the bytes are valid only during the call (length 0 and no
// bytes: a frame was discarded for length). postSerialMessage stands for the posted WM_SERIAL_*.
class SerialOwner {
public:
    virtual ~SerialOwner() = default;
    virtual void sendCivFrame(const std::uint8_t* bytes, int length) = 0;
    virtual void postSerialMessage(unsigned message, std::uintptr_t wParam, std::intptr_t lParam) = 0;
};

// An owner that lives on a window's (UI) thread: frames are handed over and waited for, messages
// are queued to that thread.
class WindowSerialOwner : public SerialOwner {
public:
    using FrameHandler = std::function<void(const std::uint8_t* bytes, int length)>;
    using MessageHandler = std::function<void(unsigned message, std::uintptr_t wParam, std::intptr_t lParam)>;

    // `handled`: the messages the window acts on; the others are not queued to it (empty: all).
    WindowSerialOwner(QObject* window, FrameHandler onFrame, MessageHandler onMessage,
                      std::vector<unsigned> handled = {});
    ~WindowSerialOwner() override;

    void sendCivFrame(const std::uint8_t* bytes, int length) override;
    void postSerialMessage(unsigned message, std::uintptr_t wParam, std::intptr_t lParam) override;

    // Releases a serial thread that waits for the window (the program is stopping).
    void stop();

private:
    UiHandover handover_;
    FrameHandler onFrame_;
    MessageHandler onMessage_;
    std::vector<unsigned> handled_;
};

// The one frame sink of all serial port objects (the command engine). It is called on the
// serial thread; null means frames go to the owner. The sink must outlive the port objects.
void SetCivFrameSink(CivFrameSink* sink, int ignored = 0);
CivFrameSink* GetCivFrameSink();

// 32 slots of 256 bytes; each port object assembles into its own ring.
class CivFrameRing {
public:
    static constexpr int kSlots = 32;
    static constexpr int kSlotSize = 256;

    CivFrameRing();
    void clear();

    // Feeds one received byte; a completed frame goes to the sink or to the owner.
    void assemble(std::uint8_t b, SerialOwner* owner);

    int currentSlot() const { return slot_; }

    // How many more bytes the frame being assembled takes before it ends, so that the reader can
    // sleep while they come instead of waking for each. The echo of the frame written last has
    // its length; the answer to it (also before it began, right after the echo) the length the
    // last two answers to the same frame had; another frame whose head is incomplete the rest of the
    // shortest frame (FE FE to from command FD); a frame with its head (to, from, command, first
    // data byte) the length the last two frames with that head had. 0 when no frame is under
    // way (and no answer is due) or its length is not known: its bytes are then read as they come.
    int bytesToFrameEnd() const;
    // A frame the program has just put on the line: its echo and its answer come next.
    void wrote(const std::uint8_t* frame, int length);
    // The bytes of the echo of the frame written last, while the line is known to echo and the
    // echo has not come yet; else 0.
    int echoBytesDue() const;

    static constexpr int kShortestFrame = 6;

private:
    void nextSlot();
    void discard(SerialOwner* owner);
    void deliver(SerialOwner* owner);
    // What a completed frame (in the current slot) tells of the lengths to come.
    void learnFromFrame();
    void learn(std::uint64_t key, int length);
    int knownLength(std::uint64_t key) const;
    std::uint64_t answerKey() const;

    std::array<std::array<std::uint8_t, kSlotSize>, kSlots> slots_{};
    std::array<int, kSlots> counts_{};
    int slot_ = 0;

    // Frame lengths, by head of a received frame and by written frame (of its answer); a few
    // dozen of each come and go on a link.
    struct KnownLength {
        std::uint64_t key = 0;
        std::uint16_t length = 0;
        bool confirmed = false;  // the last two frames of this key had this length
    };
    std::array<KnownLength, 256> lengths_{};
    std::array<std::uint8_t, kSlotSize> written_{};
    int writtenLength_ = 0;
    enum class Awaited { Nothing, Echo, Answer };
    Awaited awaited_ = Awaited::Nothing;
    bool echoes_ = true;  // the echo of the last written frame came back before anything else
};

}  // namespace vyx
