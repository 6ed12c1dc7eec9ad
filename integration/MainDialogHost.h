#pragma once
// What the companion windows and pages (memory page, split presets, quick sets, scanner, skeds,
// audio recorder and voice keyer, setup, utility, plug-ins, about page, the D-Bus service) need
// of the main window. The main window implements it (itself, or through a small adapter object
// it owns when its own members already carry these names) and hands it to each object as its
// `mainDialog`; tests give their own. Everything is called on the UI thread.
#include <QString>
#include <QStringList>

#include <cstdint>

class CIni;

namespace vyx {

struct BandEntry;

class MainDialogHost {
public:
    virtual ~MainDialogHost() = default;

    // ---- the radio ----------------------------------------------------------------------
    // The program's sender: builds FE FE addr E0 cmd [sub] data FD, filters it for the rig
    // model and queues it. Sub-command 0xF9 means none. `data` is the 255-byte parameter
    // buffer (null for commands without data). With `wait` it returns once the engine is idle.
    // Off line it sends nothing.
    virtual void SendCommand(std::uint8_t cmd, std::uint8_t sub, std::uint8_t* data, bool wait) = 0;
    // The sequence number of the last frame queued to the radio.
    virtual std::uint64_t LastQueuedSequence() const = 0;
    // Re-reads mode, frequency and the whole rig state.
    virtual void Resync() = 0;
    // Tells the remote-control listeners (code, value).
    virtual void NotifyListeners(int code, int value) = 0;
    // Waits while the UI goes on; false when the wait ended because the program is closing.
    virtual bool PumpWait(int milliseconds) = 0;

    // ---- settings and folders -------------------------------------------------------------
    virtual CIni& ini() = 0;
    // The data folder (the program folder), ending with '/'.
    virtual QString dataFolder() const = 0;

    // ---- rig state --------------------------------------------------------------------------
    virtual int rigModel() const = 0;            // 0 IC-7000, 1 IC-7100, 2 OTHER
    virtual bool driverMode() const = 0;         // a rig driver carries the link
    virtual bool driverHasAudio() const = 0;     // the driver delivers the audio
    virtual bool rigTransmitting() const = 0;
    virtual double freqLowerLimit() const = 0;
    virtual double freqUpperLimit() const = 0;
    // The mode names of the panel (without the empty last entry).
    virtual QStringList modeNames() const = 0;
    // [Setup] UTCOffset in hours, 127 for AUTO (the PC's UTC clock).
    virtual int utcOffsetHours() const = 0;

    // ---- VFOs and panel ---------------------------------------------------------------------
    virtual int currentVfo() const = 0;          // 0 VFO A, 1 VFO B, 249 unknown
    virtual void setCurrentVfo(int vfo) = 0;
    virtual bool vfoButtonChecked(int vfo) const = 0;
    virtual void setVfoButtonChecked(int vfo, bool checked) = 0;
    virtual void OnVfoA() = 0;
    virtual void OnVfoB() = 0;
    virtual void setSplitButtonChecked(bool checked) = 0;
    // The main display shows `hz`; the second display takes the main display's value.
    virtual void setMainFrequency(double hz) = 0;
    virtual void copyMainToSecondDisplay() = 0;
    // The main display's frequency as 5 BCD bytes into `bcd`; false when it cannot be coded.
    virtual bool MainFrequencyToBcd(std::uint8_t* bcd) = 0;
    virtual void ShowTxFrequency() = 0;
    virtual void enableStoreButton(bool enabled) = 0;

    // ---- the front panel, as quick sets and split presets read and set it ------------------
    // The check state of the main window's two-state button `id` (VFO A 1031, VFO B 1032,
    // Att 1030, Pre 1034, NR 1044, NB 1036, ANF 1057, Comp 1048).
    virtual bool panelButtonChecked(int id) const = 0;
    // The position, in percent, of the level slider `id` (PO 1012, SQL 1008, RF 1025).
    virtual int panelSliderPosition(int id) const = 0;
    // The main display's frequency in Hz.
    virtual double mainFrequency() const = 0;
    // The CI-V mode code the panel shows (0xFF while unknown) and the filter 1..3 (0 unknown).
    virtual int modeCode() const = 0;
    virtual int filterNumber() const = 0;
    virtual void setFilterNumber(int filter) = 0;
    // The panel's mode and filter setters: they send, show and read back.
    virtual void SetMode(std::uint8_t code) = 0;
    virtual void SetFilter(int filter) = 0;
    // Sends the main display's frequency when it lies within the radio's limits.
    virtual void OnFrequencyEntered() = 0;
    // Reads the whole rig state back into the panel.
    virtual void ReadAll() = 0;
    // True when the VFO in use is known, after asking the user when it was not; false when the
    // user cancelled.
    virtual bool AskVfoInUse() = 0;
    // The mode text and filter the second display remembers for the other VFO; its label follows.
    virtual void setOtherVfoModeAndFilter(const QString& modeText, int filter) = 0;

    // ---- a visit of the other VFO -----------------------------------------------------------
    // An operation that has the radio on the other VFO for a while (a split preset's Active, a
    // sked that sets both VFOs) calls LeaveUsersVfo with the VFO the user has (0 A, 1 B) before
    // its first frame, and BackToUsersVfo once the frame that brings the radio back is queued.
    // From the one to the other, and on until that frame is on the line, every end of the program
    // puts the radio back on that VFO right after the release (the end ledger,
    // platform/EndLedger.h); meanwhile a key brings it back first and what other programs ask
    // for waits.
    virtual void LeaveUsersVfo(int vfo) = 0;
    virtual void BackToUsersVfo() = 0;
    // An automatic run may ask a visit to last (VYX_TEST_VISIT_MS): the radio stays on the other
    // VFO that long. False when the program is ending meanwhile: the visit goes no further, the
    // end puts the radio back. True at once otherwise.
    virtual bool StayOnOtherVfo() = 0;

    // ---- memory banks -----------------------------------------------------------------------
    // Shows or hides the editor of bank 1..5, selecting `memory` (0 none).
    virtual void ShowMemoryBank(bool show, int bank, int memory) = 0;
    // The bank file of bank 1..5 (data folder, "Mem", letter, ".Dat").
    virtual QString bankFilePath(int bank) const;
    // Saves the open editor of bank 1..5 to its file.
    virtual void SaveBankEditor(int bank) = 0;

    // ---- setup and driver --------------------------------------------------------------------
    virtual void setDriverSetupDone(bool done) = 0;
    // Frees the bound rig driver library.
    virtual void FreeRigDriver() = 0;

    // The live band table's row 0..12 (160 m .. 70 cm, then General); the limits dialog edits
    // its limit fields.
    virtual BandEntry& bandRow(int row) = 0;
    // Takes the window off line before a dialog runs a rig driver's own setup: polling and the
    // command engine stop, a running driver is stopped (DrvStop) and no longer used, and the
    // main display shows "OFF LINE". Nothing is unloaded.
    virtual void GoOffline() = 0;
    // Runs the language selection; true when a language was chosen (not cancelled).
    virtual bool RunLanguageDialog() = 0;

    // ---- recording through the rig driver ------------------------------------------------------
    // The driver records at the remote station (driverMode and a DrvInit result of 10 or more).
    virtual bool driverRecording() const = 0;
    virtual bool DrvSupportRecording() = 0;
    virtual bool DrvSupportMainRecording() = 0;
    virtual bool DrvRecording(bool start, const QString& file, const QString& folder, bool append,
                              bool appendIfExists) = 0;
    // Pauses (1) or resumes (0) the driver's audio while a file plays.
    virtual void DrvAudioPause(int pause) = 0;
};

// What a split preset or a sked set on a VFO, as the second display's label tells it of the
// other VFO: the mode's name and its filter (-1 when the radio kept its own).
struct VfoMode {
    QString text;
    int filter = -1;
};

// Sets the mode `text` (CI-V `code`; a negative code, a name the radio does not know, sends
// nothing) with `filter` (1 to 3; 0 keeps the radio's) on the VFO the radio is on: 06 <mode>
// <filter>, WFM with its one filter, 1. Returns what that VFO then has.
inline VfoMode SetVfoMode(MainDialogHost& m, const QString& text, int code, int filter)
{
    filter = code == 6 ? 1 : (filter < 0 ? 0 : filter > 3 ? 3 : filter);
    if (code >= 0) {
        std::uint8_t data[255] = {};
        data[0] = std::uint8_t(filter);
        m.SendCommand(0x06, std::uint8_t(code), data, false);
    }
    return {text, filter > 0 ? filter : -1};
}

inline QString MainDialogHost::bankFilePath(int bank) const
{
    if (bank < 1 || bank > 5)
        return QString();
    return dataFolder() + QStringLiteral("Mem") + QChar(QLatin1Char(char('A' + bank - 1))) + QStringLiteral(".Dat");
}

}  // namespace vyx
