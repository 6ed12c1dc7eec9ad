#pragma once
// PumpWait: waits on the UI thread while its events keep being handled, so windows repaint and
// buttons work during long operations. It ends early when the program is asked to close or when
// g_pumpWaitAbort is set; each wait clears the flag when it starts, and a wait that ends because
// of a close request sets the flag so the waits further out end too. A close request is taken
// by the wait that sees it, as a message in the queue is: the waits after it run their time.
#include <atomic>
#include <cstdint>

// 1 means that running waits must end.
extern std::atomic<unsigned char> g_pumpWaitAbort;

void PumpWait(std::uint32_t milliseconds);

namespace vyx {

// A close request (main window closed, quit requested) waits for the running PumpWait to take
// it. Set by the application's quit (watched automatically once PumpWait has run, or after
// watchProgramClosing()).
void setProgramClosing(bool closing);
bool programClosing();
// True once for each request: the request is taken.
bool takeProgramClosing();
// Makes quit requests and QCoreApplication::aboutToQuit set the closing flag.
void watchProgramClosing();

}  // namespace vyx
