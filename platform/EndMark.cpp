/*
 * Records, in a file named by the environment variable VYX_TEST_END_MARK, when the program ended
 * and when it released the transmitter. The file is mapped shared, and each mark is a plain copy
 * into that mapping. Each mark is written at most once. A mark does nothing until open() has
 * mapped the file, and nothing at all when the variable is unset or empty.
 */
#include "platform/EndMark.h"

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <fcntl.h>
#include <sys/mman.h>
#include <unistd.h>

namespace vyx::endmark {

namespace {

// Slot 0 holds the end line and slot 1 the release line.
constexpr std::size_t kSlot = 1024;
constexpr std::size_t kSize = 2 * kSlot;

std::atomic<char*> g_map{nullptr};
std::atomic<bool> g_opened{false};
std::atomic<bool> g_endMarked{false};
std::atomic<bool> g_releaseMarked{false};
std::atomic<std::uint64_t> g_presses{0};

long long nowMs() {
    timespec t{};
    clock_gettime(CLOCK_MONOTONIC, &t);
    return static_cast<long long>(t.tv_sec) * 1000 + t.tv_nsec / 1000000;
}

void put(std::size_t slot, const char* line, std::size_t length) {
    char* map = g_map.load();
    if (!map) return;
    // At most kSlot-1 bytes are copied, so the slot's last byte stays zero.
    std::memcpy(map + slot * kSlot, line, length < kSlot - 1 ? length : kSlot - 1);
}

}  // namespace

void open() {
    // Only the first call does anything, even when that call failed.
    if (g_opened.exchange(true)) return;
    const char* path = std::getenv("VYX_TEST_END_MARK");
    if (!path || !*path) return;
    const int fd = ::open(path, O_RDWR | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd < 0) return;
    // The file is sized to both slots so the whole mapping lies within it.
    if (::ftruncate(fd, kSize) == 0) {
        void* map = ::mmap(nullptr, kSize, PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0);
        if (map != MAP_FAILED) g_map = static_cast<char*>(map);
    }
    ::close(fd);
}

void notePress() { ++g_presses; }

void markEnd(std::uint64_t frames, const std::uint8_t* last, int lastLength) {
    if (!g_map.load() || g_endMarked.exchange(true)) return;
    char line[kSlot];
    int n = std::snprintf(line, sizeof line, "end %lld %llu %llu ", nowMs(), static_cast<unsigned long long>(frames),
                          static_cast<unsigned long long>(g_presses.load()));
    if (lastLength <= 0) n += std::snprintf(line + n, sizeof line - std::size_t(n), "-");
    // Each byte adds two hex digits; n+3 leaves room for the newline and the terminator.
    for (int i = 0; i < lastLength && n + 3 < int(sizeof line); ++i)
        n += std::snprintf(line + n, sizeof line - std::size_t(n), "%02X", unsigned(last[i]));
    n += std::snprintf(line + n, sizeof line - std::size_t(n), "\n");
    put(0, line, std::size_t(n));
}

void markRelease() {
    if (!g_map.load() || g_releaseMarked.exchange(true)) return;
    char line[64];
    const int n = std::snprintf(line, sizeof line, "release %lld\n", nowMs());
    put(1, line, std::size_t(n));
}

}  // namespace vyx::endmark
