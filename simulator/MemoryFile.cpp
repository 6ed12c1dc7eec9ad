/*
 * Loads and saves the simulated radio's memories as text lines of bank, number and hex block,
 * reading line by line into SimulatedRig::setMemory and writing from SimulatedRig::memory.
 */
#include "simulator/MemoryFile.h"

#include <cerrno>
#include <cstdio>

namespace vyxsim {

bool readMemoryFile(const std::string& path, SimulatedRig& rig) {
    std::FILE* f = std::fopen(path.c_str(), "re");
    // A file that does not exist counts as success and leaves the radio's memories as they are;
    // any other open failure is false.
    if (!f) return errno == ENOENT;
    char line[512];
    bool ok = true;
    while (std::fgets(line, sizeof line, f)) {
        int bank = 0, number = 0, used = 0;
        if (std::sscanf(line, "%d %d %n", &bank, &number, &used) < 2) continue;
        const QByteArray block = QByteArray::fromHex(QByteArray(line + used).trimmed());
        // A line whose block decodes to nothing marks the read as failed but does not stop it, so
        // later lines still load.
        if (block.isEmpty()) ok = false;
        else rig.setMemory(bank, number, block);
    }
    std::fclose(f);
    return ok;
}

bool writeMemoryFile(const std::string& path, const SimulatedRig& rig) {
    const std::string temporary = path + ".new";
    std::FILE* f = std::fopen(temporary.c_str(), "we");
    if (!f) return false;
    for (int bank = 1; bank <= 5; ++bank)
        for (int number = 0; number <= 109; ++number) {
            const QByteArray block = rig.memory(bank, number);
            if (!block.isEmpty()) std::fprintf(f, "%d %d %s\n", bank, number, block.toHex().toUpper().constData());
        }
    const bool written = std::fflush(f) == 0 && std::ferror(f) == 0;
    // The rename runs only after the flush, the error check and the close succeed, so on a write
    // error path keeps its old contents.
    return std::fclose(f) == 0 && written && std::rename(temporary.c_str(), path.c_str()) == 0;
}

}  // namespace vyxsim
