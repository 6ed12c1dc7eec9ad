#pragma once
// The simulated radio's memory banks in a file, for the tools that serve it (vyx-simpty's
// --memories, vyx-lanserver's --memories, the dummy driver's [VyxDummy] Memories): one line per
// memory that holds data, "<bank> <number> <hex of its 1A 00 block>" (bank 1-5, number 0-109, the
// block from the bank byte on), so a test sets up the radio's memories and reads what became of
// them.
#include "simulator/SimulatedRig.h"

#include <string>

namespace vyxsim {

// Reads the file's memories into the radio. True when it was read, or is not there (the radio
// keeps what it holds); false when it could not be opened or a line's block is not hex.
bool readMemoryFile(const std::string& path, SimulatedRig& rig);
// Writes every memory the radio holds, whole: through a temporary file and a rename, so a reader
// never sees half of it.
bool writeMemoryFile(const std::string& path, const SimulatedRig& rig);

}  // namespace vyxsim
