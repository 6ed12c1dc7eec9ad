#pragma once
// The program-wide keys while the main window exists: a configurable key keys the transmitter
// while it is held (press: transmit on, release: transmit off), and the released keys F2 to F9
// step the frequency (down, or up when Shift was held as the key went down or up): one step for
// each press and release, however quickly they follow each other, and one for a key held down
// however long the system repeats it. A key that does one of these is not passed on to the
// focused control.
// An F-key pressed or let go with Alt held is a system key and never steps; Alt+F4 that reaches a
// window of the program (no window manager took it) does what the window's close box does. No
// step goes out while the main window takes no input (disabled, as during a sked's countdown).
//
// Installed as an event filter on the application; the main window provides the target.
#include <QObject>

#include <cstdint>

class QKeyEvent;
class QWindow;

namespace vyx {

class KeyTarget {
public:
    virtual ~KeyTarget() = default;
    virtual bool transmitting() const = 0;
    // The PTT key as a Windows virtual-key code (INI [Setup] PTTKey); 0 for none.
    virtual int pttKey() const = 0;
    virtual void setPtt(bool on) = 0;
    // F2..F9 are steps 0..7: 10 MHz, 1 MHz, 100 kHz, 10 kHz, 1 kHz, 100 Hz, 10 Hz, 1 Hz.
    virtual void step(int index, bool up) = 0;
    // Whether the main window takes input now (false while it is disabled): no step otherwise.
    virtual bool takesSteps() const = 0;
};

// The Windows virtual-key code of a Qt key, 0 when it has none here. `keysym` is the key's own
// symbol (QKeyEvent::nativeVirtualKey, an X/xkb keysym): the PTT key "ALT GR" (18) is the
// right-hand key alone, AltGr, or Alt_R on a keyboard without AltGr; the left Alt, which opens
// menus and switches windows, has no code.
int virtualKeyOf(int qtKey, std::uint32_t keysym = 0);

class KeyHandling : public QObject {
    Q_OBJECT
public:
    explicit KeyHandling(QObject* parent = nullptr);
    void setTarget(KeyTarget* target) { target_ = target; }
    KeyTarget* target() const { return target_; }
    // Watches the keys of every window of the application from now on, and asks the display to
    // repeat a held key with presses alone where it can (platform/KeyRepeat.h): a release is
    // then always the key let go, whatever repeat mark the toolkit gives it.
    void install();
    void uninstall();
    // Whether a release can be a held key's repeat (the toolkit's repeat mark on a release
    // counts): true until install() finds the display repeating with presses alone.
    void setRepeatReleases(bool repeatReleases) { repeatReleases_ = repeatReleases; }
    // The rule for one key event; true when it was used (and must not reach the control).
    // `autoRepeat`: the toolkit's repeat mark. `shift`, `alt`: Shift, Alt was held when the event
    // happened (the event's own modifiers).
    bool handleKey(bool press, int virtualKey, bool autoRepeat, bool shift, bool alt = false);
    // The program has lost the keyboard: its keys are let go where it does not see them. Every
    // key held is forgotten (with the Shift it was pressed with), and when the PTT key keyed the
    // transmitter, the transmitter is switched off.
    void forgetHeldKeys();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void applicationStateChanged(Qt::ApplicationState state);
    // Alt+F4 at `window`: what its close box does, unless the window takes no input.
    static void closeAsItsCloseBox(QWindow* window);

    KeyTarget* target_ = nullptr;
    bool repeatReleases_ = true;
    // One bit per step key F2..F9: the key is down (pressed, not let go yet).
    unsigned down_ = 0;
    // One bit per step key F2..F9: Shift was held at its press or at one of its repeats.
    unsigned shiftAtPress_ = 0;
    // One bit per step key F2..F9: Alt was held at its press or at one of its repeats (a system
    // key: its release does not step, also when Alt was let go first).
    unsigned altAtPress_ = 0;
    // The PTT key keyed the transmitter and has not been let go yet.
    bool pttHeld_ = false;
};

}  // namespace vyx
