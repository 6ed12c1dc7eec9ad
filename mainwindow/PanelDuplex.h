#pragma once
// Repeater shift without windows: the transmit frequency of a duplex setting, the reverse
// (receive on the transmit frequency and the other direction), and the rewrite of the transmit
// frequency of every duplex memory in the bank files when the radio's offsets changed.
#include "mainwindow/PanelLogic.h"

#include <QString>

#include <array>
#include <functional>

class CIni;

namespace vyx {

struct ReversePlan {
    bool active = false;   // a duplex direction is on
    int receiveHz = 0;     // the new receive frequency (both displays)
    bool send = false;     // within the radio's limits: 05, 0F 10, then the new direction
    bool dupPlus = false;  // the direction afterwards
    bool dupMinus = false;
};
// The offset counts in whole kHz here, as the radio's shift does.
ReversePlan planReverse(int mainHz, double offsetKHz, bool dupPlus, bool dupMinus, int lowerLimit, int upperLimit);

// The offsets (Hz) of the HF, 50, 144 and 430 MHz ranges.
using DuplexOffsets = std::array<int, 4>;

struct DuplexRewriteHooks {
    // Bank 1..5: its editor saves it before the file is read (false: the save failed, and the
    // editor told it; the rewrite stops there), and loads it again after a rewrite.
    std::function<bool(int bank)> saveBank;
    std::function<void(int bank)> loadBank;
    // Progress 1..495 while the banks are read; called first with 0 when a rewrite starts.
    std::function<void(int position)> progress;
};

struct DuplexRewriteResult {
    bool ran = false;      // the offsets differed from the ones last applied
    int banksWritten = 0;
    int memoriesChanged = 0;
    QString error;         // a file that could not be written: the rewrite stopped there
};

// Brings the duplex memories of MemA.Dat .. MemE.Dat in `dataFolder` up to date with the
// offsets, once per change: [CurrentSet] DUPHF, DUP50, DUP144, DUP430 hold the offsets last
// applied and are written when every bank was done. An offset that is not a positive number
// of Hz (never read) changes no memory.
DuplexRewriteResult rewriteDuplexMemories(const QString& dataFolder, const DuplexOffsets& offsets, CIni& ini,
                                          const DuplexRewriteHooks& hooks = {});

}  // namespace vyx
