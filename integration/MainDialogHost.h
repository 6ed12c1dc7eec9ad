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

class MainDialogHost {
public:
    virtual ~MainDialogHost() = default;

    // ---- the radio ----------------------------------------------------------------------
    // The program's sender: builds FE FE addr E0 cmd [sub] data FD, filters it for the rig
    // model and queues it. Sub-command 0xF9 means none. `data` is the 255-byte parameter
    // buffer (null for commands without data). With `wait` it returns once the engine is idle.
    // Off line it sends nothing.
    virtual void SendCommand(std::uint8_t cmd, std::uint8_t sub, std::uint8_t* data, bool wait) = 0;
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

inline QString MainDialogHost::bankFilePath(int bank) const
{
    if (bank < 1 || bank > 5)
        return QString();
    return dataFolder() + QStringLiteral("Mem") + QChar(QLatin1Char(char('A' + bank - 1))) + QStringLiteral(".Dat");
}

}  // namespace vyx
