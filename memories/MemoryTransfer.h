#pragma once
// The CI-V sequences the bank editors send for one memory.
#include "memories/MemoryContent.h"
#include "memories/MemoryHost.h"

#include <functional>

namespace vyx {

// 1A 00 with the block, sent twice in a row without waiting.
void sendMemoryBlock(MemoryHost& host, const MemoryContent7000& block);

// Memory mode (08), bank (08 A0 b) and memory (08 nn), each waited for; after 500 ms the
// selected memory is cleared (0B), waited for too. `beforeClear` runs just before 0B. Done when
// the radio answered every frame: the memory is clear there. Offline when there is no link
// (nothing is sent, and there is no pause). Unanswered when 0B went out and no answer came.
// NotTaken when 0B did not go out (a selection the radio did not take, after which nothing more is
// sent; the program's end) or the radio refused it, and for a bank outside 1..5 or a number
// outside 1..99.
RadioStep clearMemoryOnRadio(MemoryHost& host, int bank, int number, const std::function<void()>& beforeClear = {});

// VFO A, then bank, memory and 0A (memory to VFO), none waited for, then a full read.
bool transferMemoryToVfo(MemoryHost& host, int bank, int number);

// Selects bank and memory (08 A0 b, 08 nn) without waiting.
void selectMemoryOnRadio(MemoryHost& host, int bank, int number);

}  // namespace vyx
