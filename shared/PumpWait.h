#pragma once
// PumpWait: waits on the UI thread while its events keep being handled, so windows repaint and
// buttons work during long operations. It ends early when the program is closing or when
// g_pumpWaitAbort is set; each wait clears the flag when it starts, and a wait that ends because
// the program is closing leaves the flag set so the waits further out end too.
#include <atomic>
#include <cstdint>

// 1 means that running waits must end.
extern std::atomic<unsigned char> g_pumpWaitAbort;

void PumpWait(std::uint32_t milliseconds);

namespace vyx {

// The program is closing (main window closed, quit requested): every wait ends at once.
// Set by the main window's closeEvent and by the application's quit (watched automatically
// once PumpWait has run, or after watchProgramClosing()).
void setProgramClosing(bool closing);
bool programClosing();
// Makes quit requests and QCoreApplication::aboutToQuit set the closing flag.
void watchProgramClosing();

}  // namespace vyx
