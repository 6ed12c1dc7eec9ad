#pragma once
// What the simulated radio keeps while it is switched off, as a text file: the dummy driver's
// radio keeps it in the program folder (VyxDummy.state), so that it is the radio it was at the
// program's last run. One entry per line, first the line "VyxDummy radio state 1":
//
//   model IC-7000 | IC-7100       the radio it is of
//   vfo <0|1> <Hz> <mode> <filter>   each VFO (mode and filter as hex bytes, as CI-V has them)
//   active <0|1>                  the VFO in use
//   memorymode <0|1>              memory mode, else the VFO mode
//   selected <bank> <number>      the bank (1-5) and memory (0-109) selected
//   split <0|1>
//   duplex <10|11|12>             simplex, DUP-, DUP+ (0F's sub-command)
//   offset <units of 100 Hz>      the duplex offset, 0-999999
//   memory <bank> <number> <hex>  a memory that holds data: its 1A 00 block from the bank byte on
//   setmode <item> <hex>          a set-mode item that was set: four hex digits, its value's bytes
//
// What is not there keeps the radio's default.
#include "simulator/SimulatedRig.h"

#include <QByteArray>
#include <QString>

namespace vyxsim {

// The largest state file read (a radio with all its memories and set-mode items is far smaller).
constexpr qint64 kRigStateFileMaxBytes = 1024 * 1024;

// The state of `rig` as the file's text.
QByteArray rigStateText(const SimulatedRig& rig);

// Puts the state of `text` into `rig`. False, and `rig` untouched, when the text is not such a
// state or is the state of the other model; `why` then says what is wrong (with the line).
bool applyRigStateText(const QByteArray& text, SimulatedRig& rig, QString* why);

// Writes `text` to `path` whole and on the disk (a temporary file beside it, flushed to the disk,
// then renamed over it), so that a crash or a power cut leaves the old file or the new one. On
// failure the old file is untouched and `why` says what failed.
bool writeRigStateFile(const QString& path, const QByteArray& text, QString* why);

// Reads the file at `path` (at most kRigStateFileMaxBytes). False with `why` when it is not there
// (`missing` set), cannot be read or is larger.
bool readRigStateFile(const QString& path, QByteArray* text, bool* missing, QString* why);

}  // namespace vyxsim
