/*
 * Sends the CI-V frames the bank editors use for one memory, all through MemoryHost::SendCommand:
 * a memory block, a selection, a clear, and a copy of a memory to the VFO. Only clearMemoryOnRadio
 * waits for each answer. It stops at the first frame the radio does not take. The other sequences
 * send without waiting and check nothing.
 */
#include "memories/MemoryTransfer.h"

#include "memories/MemoryHost.h"

#include "app/Conversions.h"
#include "shared/PumpWait.h"

#include <cstring>

namespace vyx {

namespace {
constexpr std::uint8_t kNoSub = 0xF9;
}

// Puts a frequency in a band by its value: 14200000 gives 0, 50000000 gives 1, 145500000 gives 2
// and 430000000 gives 3. A value equal to a bound falls in the higher band, so 30000000 gives 1.
int dupOffsetBandIndex(long long hz) {
    if (hz < 30000000) return 0;
    if (hz < 60000000) return 1;
    if (hz < 200000000) return 2;
    return 3;
}

void sendMemoryBlock(MemoryHost& host, const MemoryContent7000& block) {
    std::uint8_t param[255] = {};
    std::memcpy(param, block.data(), block.size());
    host.SendCommand(0x1A, 0x00, param, false);
    host.SendCommand(0x1A, 0x00, param, false);
}

void selectMemoryOnRadio(MemoryHost& host, int bank, int number) {
    std::uint8_t param[255] = {};
    param[0] = std::uint8_t(bank);
    host.SendCommand(0x08, 0xA0, param, false);
    // The buffer is zeroed between the two frames so that the bank byte does not stay in front of
    // the memory number.
    std::memset(param, 0, sizeof param);
    NumberToBcd2(param, number);
    host.SendCommand(0x08, kNoSub, param, false);
}

RadioStep clearMemoryOnRadio(MemoryHost& host, int bank, int number, const std::function<void()>& beforeClear) {
    if (bank < 1 || bank > 5 || number < 1 || number > 99) return RadioStep::NotTaken;
    // The memory selected, then cleared: nothing another program asks for comes in between.
    const HoldScope clearing;
    std::uint8_t param[255] = {};
    auto selected = [&](std::uint8_t command, std::uint8_t sub) {
        const RadioStep step = host.SendCommand(command, sub, param, true);
        // Zeroing after each frame leaves the buffer empty for the next selection, which writes
        // only its own bytes.
        std::memset(param, 0, sizeof param);
        return step;
    };
    // Each selection must have reached the radio, or the clear would take another memory: the
    // clear is not sent after one the radio did not take.
    const RadioStep step = selected(0x08, 0x00);
    if (step == RadioStep::Offline) {
        if (beforeClear) beforeClear();
        return step;
    }
    if (step != RadioStep::Done) return RadioStep::NotTaken;
    param[0] = std::uint8_t(bank);
    if (selected(0x08, 0xA0) != RadioStep::Done) return RadioStep::NotTaken;
    NumberToBcd2(param, number);
    if (selected(0x08, kNoSub) != RadioStep::Done) return RadioStep::NotTaken;
    // This point is reached only after all three selections were taken. The pause comes before the
    // clear, and if the program ends during it, no clear is sent.
    host.PumpWait(500);
    if (host.closing()) return RadioStep::NotTaken;
    if (beforeClear) beforeClear();
    if (host.closing()) return RadioStep::NotTaken;
    return host.SendCommand(0x0B, kNoSub, param, true);
}

bool transferMemoryToVfo(MemoryHost& host, int bank, int number) {
    if (bank < 1 || bank > 5 || number < 1 || number > 99) return false;
    host.OnVfoA();
    selectMemoryOnRadio(host, bank, number);
    std::uint8_t param[255] = {};
    host.SendCommand(0x0A, kNoSub, param, false);
    host.Resync();
    return true;
}

}  // namespace vyx
