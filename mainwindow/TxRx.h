#pragma once
// CTxRx: the small floating PTT window (dialog 249). It keys the transmitter, runs a timed Tune
// carrier with its own mode and power, keys the rig while it plays a 1750 Hz tone file, starts
// the rig's antenna tuner, counts the transmit time of this run and in total, and shows the PTT
// hot key. Its SetPtt is the one way the whole program switches transmit: the hot key, the
// clipboard markers, the remote-control request, the D-Bus commands, the setup run and the
// shutdown all come through it (directly or through the main window's SetPtt).
//
// UI thread only. Tune waits while the UI goes on, so a second click on Tune during the carrier
// runs inside the first one and stops it at once.
#include "controls/MyFontDialog.h"
#include "platform/EndLedger.h"

#include <QPixmap>
#include <QString>

#include <cstdint>
#include <functional>
#include <map>

class CIni;
class CButtonST;
class CPTTSet;

namespace vyx {

// The keying settings the PTT window uses and its Setup button changes.
struct PttSettings {
    QString modeText = QStringLiteral("RTTY");  // Setup\PTTModo: the mode of Tune
    int power = 20;                             // Setup\PTTPower: RF power percent of Tune
    QString copyOn = QStringLiteral("@[on]@");  // Setup\PTTCopyON: clipboard marker, transmit
    QString copyOff = QStringLiteral("@[off]@");
    int front = 0;                              // Setup\PTTFront: stays on top
    int key = 0;                                // Setup\PTTKey: virtual-key code, 0 none
    int tuneSeconds = 5;                        // TxRx\TuneSec: 0 disables Tune
};

// A transmit time; hours grow without limit.
struct TxTime {
    int hours = 0, minutes = 0, seconds = 0;
    void addSecond();
    void clear() { hours = minutes = seconds = 0; }
    // "%d:%02d:%02d"
    QString text() const;
};

// The key name the label shows: CTRL 17, ALT GR 18, F11 122, F12 123; empty for the others.
QString PttKeyName(int code);

// What the PTT window needs of the main window.
class PttHost {
public:
    virtual ~PttHost() = default;
    // The program's sender (sub-command 0xF9: none); nothing goes out off line.
    virtual void SendCommand(std::uint8_t cmd, std::uint8_t sub, std::uint8_t* data, bool wait) = 0;
    // The transmit frame 1C 00: the key is queued ahead of the reads queued before it (false
    // when the full send queue refused it: the radio is not told); the release goes ahead of
    // everything queued, takes back a key still queued, and is never refused.
    virtual bool SendPtt(bool on) = 0;
    // The last key has reached the radio and the radio took it: its frame went out, the radio
    // answered it FB and no release came after it (or it needs none: a rig driver that keys the
    // transmitter itself, or no link at all). The window shows its key pressed only then (a key
    // the radio refused or left unanswered is never shown pressed); KeyWentOut() tells it the
    // moment it comes.
    virtual bool KeyOnAir() const = 0;
    // The tuner's stop (1C 01 00), which goes like the release above.
    virtual void SendTunerStop() = 0;
    // Re-reads mode, frequency and the rig state.
    virtual void Resync() = 0;
    // Waits while the UI goes on; false when it ended because the program is closing.
    virtual bool PumpWait(int ms) = 0;
    // The program is ending: nothing keys the transmitter any more.
    virtual bool KeyingRefused() const = 0;
    // Released for the terminal's stop (Ctrl+Z): nothing keys it until the program goes on.
    virtual bool KeyingPaused() const = 0;
    // The reply wait of the link (ms).
    virtual int replyWaitMs() const = 0;
    // A rig driver carries the link.
    virtual bool driverMode() const = 0;
    // A rig driver that keys the transmitter itself carries the link.
    virtual bool driverHasPtt() const = 0;
    virtual void DrvPTT(bool on) = 0;
    // The mode name on the main window's Mode button, and the RF power percent it holds.
    virtual QString modeText() const = 0;
    virtual int rfPowerLevel() const = 0;
    virtual PttSettings& pttSettings() = 0;
    virtual QString dataFolder() const = 0;
    virtual CIni& ini() = 0;
    // A translated string-table text.
    virtual QString Text(int id) = 0;
    virtual int MessageBox(const QString& text, unsigned style) = 0;
    // Plays `file` of `folder` whole, telling `notify` at its end (the recorder's Play): 0 when
    // it plays, 11 when the file cannot be opened, another code of the audio device.
    virtual int PlayFile(const QString& file, const QString& folder, QObject* notify) = 0;
    virtual void StopPlaying() = 0;
    // The sequence number of the last frame queued to the radio.
    virtual std::uint64_t LastQueuedSequence() const = 0;
};

}  // namespace vyx

class CTxRx : public CMyFontDialog {
    Q_OBJECT
public:
    static constexpr int kTemplateId = 249;
    static constexpr int kPttId = 1038, kToneId = 1028, kTuneId = 1027, kAutoTuneId = 1029;
    static constexpr int kResetId = 1113, kSetupId = 1026;
    static constexpr int kPartialId = 1216, kTotalId = 1104, kKeyLabelId = 1217;

    CTxRx();
    ~CTxRx() override;

    vyx::PttHost* mainDialog = nullptr;
    int savedMode = -1;   // CI-V mode to restore after Tune, -1 none
    int savedPower = -1;  // RF power percent to restore after Tune, -1 none
    // While Tune has the radio on its own mode and power: the end ledger puts them back at any
    // end of the program.
    vyx::endledger::Scope tuneChange;
    std::uint8_t pttWasOn = 0;
    std::uint8_t initialised = 0;
    vyx::TxTime partial;
    vyx::TxTime total;
    // The state last passed to SetPtt (what was asked; the PTT button shows what the radio
    // was told).
    int transmitting = 0;

    // Transmit (non-zero) or receive: the driver's PTT when it has one, CI-V 1C 00 in every
    // case, the PTT button, then the rig is read again. Once the program is ending transmit is
    // refused (nothing changes, false), and so is a key the full send queue refused; receive is
    // always done, its frame ahead of everything queued.
    bool SetPtt(int on);
    // The same without the re-read: for the voice keyer, whose phrase goes on the air at once.
    bool SetPttNoResync(int on);
    // The window's side of a change without the CI-V frame, which the caller sends: the state,
    // the driver's own PTT and the button (pressed once the key is on the air). The shutdown
    // sends its 1C 00 00 ahead of the queue.
    bool SetPttState(int on);
    // The key asked for last has gone out to the radio and the radio took it: the button shows
    // it pressed.
    void KeyWentOut();
    // Every second while transmitting: one second more of transmit time, and the blink.
    void CountTxSecond();
    void BlinkPttButton();
    // The total time to the INI file; the rectangle to the profile while the window is visible.
    void SaveSettings();
    void ShowPttKey();
    void ShowTxTime();

    // Button handlers; they act on the check state the click left.
    void OnPttButton();
    void OnReset();
    void OnSetup();
    void OnTune();
    void OnTone1750();
    void OnAutoTune();

    bool isChecked(int id) const;
    void setChecked(int id, bool on);
    // Which pressed image the PTT button shows (it alternates while transmitting).
    int pttBlinkImage() const { return blinkImage_; }

    // How the PTT setup dialog is answered (tests); unset: the dialog runs.
    std::function<int(CPTTSet& dialog)> setupDialogHook;

protected:
    bool OnInitDialog() override;
    bool OnCommand(int id, int code) override;
    // Esc does nothing; the close box only hides the window.
    void OnOK() override {}
    void OnCancel() override {}
    void closeEvent(class QCloseEvent* event) override;
    // Put away: the settings are saved while the window still stands where the user left it.
    void setVisible(bool visible) override;
    bool event(QEvent* event) override;

private:
    void sendPower(int percent);
    void sendModeWithoutFilter(int code);
    void restoreAfterTune(int fromStep);
    void endTone();
    CButtonST* button(int id) const;
    // The buttons' picture `id` (see buttonImage), the same one at every use.
    const QPixmap& image(int id);

    int blinkImage_ = 254;
    std::map<int, QPixmap> images_;
};

extern CTxRx* g_pTxRx;
