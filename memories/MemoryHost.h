#pragma once
// What the memory bank editors need of the main window and of the memory page. The main
// window implements it; tests give their own.
#include "memories/MemoryContent.h"

#include <QString>

#include <cstdint>

class CIni;

namespace vyx {

// What became of one frame of the memory work sent to the radio.
enum class RadioStep {
    Done,        // waited for: the radio answered it; not waited for: it is on its way
    Offline,     // there is no link: nothing was sent (the program works off line)
    NotTaken,    // nothing reached the radio (the frame was refused, or the program ends), or the
                 // radio refused it
    Unanswered,  // it went out, but no answer came: the radio may have acted on it
};

// The copy/cut buffer shared by all bank editors (kept by the memory page).
struct MemoryClipboard {
    enum Mode { Empty = 0, Copy = 1, Cut = 2 };
    int bank = 0;     // 1..5
    int number = 0;   // 1..99
    int mode = Empty;
    MemoryFields fields;  // snapshot of the source editor's fields
};

class MemoryHost {
public:
    virtual ~MemoryHost() = default;

    // ---- the radio (the main window's CI-V sender) ----
    // Builds FE FE addr E0 cmd [sub] data FD and queues it; sub-command 0xF9 means none. `data`
    // holds at least 255 bytes (the parameter buffer). With wait it returns once the engine is
    // through with the frame. Off line it sends nothing; once the program ends it sends nothing
    // either, and a frame still waiting to go out is taken back.
    virtual RadioStep SendCommand(std::uint8_t command, std::uint8_t subCommand, const std::uint8_t* data,
                                  bool wait) = 0;
    virtual long long freqLowerLimit() const = 0;
    virtual long long freqUpperLimit() const = 0;
    // Duplex offsets in Hz: below 30 MHz, 30-60 MHz, 60-200 MHz, from 200 MHz.
    virtual int dupOffsetHz(int index) const = 0;
    virtual bool offline() const = 0;
    // The program ends (asked to by a signal, another program or Exit, or shutting down): long
    // work stops at its next step and asks nothing more of the radio or of the user.
    virtual bool closing() const = 0;
    virtual void EnablePolling(bool on) = 0;
    virtual void OnVfoA() = 0;
    virtual void Resync() = 0;
    // Waits while the UI keeps running.
    virtual void PumpWait(int milliseconds) = 0;
    // The settings file.
    virtual CIni& ini() = 0;
    // Shows or hides the editor of a bank (1..5), selecting a memory when shown.
    virtual void ShowMemoryBank(bool show, int bank, int memory) = 0;
    // The main window's DUP-, DUP+ and Split buttons and its second display follow an editor.
    virtual void MirrorDuplex(bool dupMinus, bool dupPlus, bool split) = 0;
    // The tone picker of the main window: true with the picked tone after OK.
    virtual bool PickTone(double& hz) = 0;
    // The memory synchronisation of bank 1..5, or of the banks the user picks for bank 0; the
    // editor of every synchronised bank is reloaded afterwards. False when the user cancelled
    // it or it could not run (off line).
    enum class SyncMode { Normal, AfterImport, Remap };
    virtual bool RunSynchronisation(int bank, SyncMode mode) = 0;
    // The caption of the main window (print titles).
    virtual QString mainCaption() const = 0;

    // ---- the memory page ----
    virtual bool memoryModePressed() const = 0;
    virtual void setMemoryModePressed(bool pressed) = 0;
    // Selects the page's bank list (index 0..4) and memory list (index 0..98).
    virtual void selectMemoryPageEntry(int bankIndex, int memoryIndex) = 0;
    // Acts on the page's Memory Mode button state: selects the memory or returns to the VFO.
    virtual void OnMemoryMode() = 0;
    virtual void releaseBankButton(int bank) = 0;
    // Clears a memory through the IC-7000 editor of its bank (after a cut and paste).
    virtual void DeleteBankMemory(int bank, int number) = 0;
    virtual MemoryClipboard& memoryClipboard() = 0;
    // The name field of a bank on the memory page.
    virtual QString bankName(int bank) const = 0;
};

// The duplex offset entry (0..3) of a receive frequency.
int dupOffsetBandIndex(long long hz);

}  // namespace vyx
