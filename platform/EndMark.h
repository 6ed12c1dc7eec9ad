#pragma once
// For automatic runs that check how the program ends: when the environment variable
// VYX_TEST_END_MARK names a file, the program says in it where it took its end and when its
// release went on the line. The file is mapped into memory at start-up, so the marks cost no call
// on the end's way and are there however the process ends. Without the variable nothing is done.
//
// The file holds up to two lines, each in a slot of its own (the rest of the file is zeros):
//   "end <ms> <frames> <presses> <last>": the program took its end at <ms> (milliseconds of the
//       monotonic clock, CLOCK_MONOTONIC, the clock of the toolkit's elapsed timers) after <frames>
//       frames had gone on the line to the radio (or begun to), the last of them <last> (hex, "-"
//       for none), and <presses> presses of a rig driver's own PTT;
//   "release <ms>": the first release of the transmitter after it went on the line.
// Only the first of each counts.
#include <cstdint>

namespace vyx::endmark {

// Maps the file the environment names (once; later calls do nothing).
void open();
// A press of a rig driver's own PTT handed to the driver (any thread).
void notePress();
// The program takes its end (any thread).
void markEnd(std::uint64_t frames, const std::uint8_t* last, int lastLength);
// The release went on the line (any thread).
void markRelease();

}  // namespace vyx::endmark
