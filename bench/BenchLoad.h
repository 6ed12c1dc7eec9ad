#pragma once
// The machine's load, printed beside every benchmark's figures: a figure taken on a busy machine
// reads differently from one taken on a quiet one.
#include <cstdio>
#include <thread>

namespace vyxbench {

// "load average 1.02 0.87 0.55 (1, 5, 15 min) on 8 cores", or "load average unknown".
inline void printMachineLoad(const char* when = "") {
    double one = -1, five = -1, fifteen = -1;
    if (std::FILE* f = std::fopen("/proc/loadavg", "r")) {
        if (std::fscanf(f, "%lf %lf %lf", &one, &five, &fifteen) != 3) one = -1;
        std::fclose(f);
    }
    if (one < 0)
        std::printf("machine load%s: unknown\n", when);
    else
        std::printf("machine load%s: load average %.2f %.2f %.2f (1, 5, 15 min) on %u cores\n", when, one, five, fifteen,
                    std::thread::hardware_concurrency());
    std::fflush(stdout);
}

}  // namespace vyxbench
