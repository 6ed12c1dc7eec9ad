#pragma once
// The sound server's late answers, on demand. A playback stream that ran dry may ask the
// PulseAudio server to say when it has drained, naming an object of the client (Qt's sink) that
// the answer is handed to on the PulseAudio client thread whenever it comes. On a busy machine
// that answer can come after the program has stopped and destroyed the sink. Linked into a test
// program, this file stands between Qt and libpulse (the program exports the three functions
// below, which come first in the search for them): once told to, it holds every such answer back
// when it comes, and hands it over later, on the PulseAudio client thread, as the server's answer
// would have been.
//
// A test of an end then runs the end in a child process (runAsChild) whose freed memory is
// overwritten (runAsChild's environment): an answer handed to a destroyed sink reads that and
// the child dies by SIGSEGV, with or without a sanitizer.
#include <QProcess>
#include <QString>
#include <QStringList>

#include <vector>

namespace vyxtest::pulse {

// From now on every answer to a "say when drained" request that names an object is held back.
void holdDrainAnswers();
// Underflow notices the server sent for the streams since the start (every stream of the process).
int underflows();
// The objects the server's notices of each stream opened so far go to (Qt's sinks and sources),
// in the order the streams were opened.
std::vector<const void*> streamObjects();
// Requests to say when drained that named an object, and how many of their answers are held.
int drainsAsked();
int answersHeld();
// Waits (at most `ms`) until every request asked so far has its answer held.
bool waitAnswersHeld(int ms);
// Hands every held answer to the callback it was meant for, on the PulseAudio client thread, and
// waits (at most `ms`) until they have run. Returns how many were handed over, -1 if they did not
// run within `ms`.
int deliverHeld(int ms);

// Runs this test program again with `arguments`, its freed memory overwritten (glibc's
// MALLOC_PERTURB_, AddressSanitizer's free fill); waits at most `ms`. The child's standard output
// and error are merged into `output`.
struct ChildEnd {
    bool finished = false;
    QProcess::ExitStatus status = QProcess::NormalExit;
    int code = -1;
    QString output;
    QString describe() const;
};
ChildEnd runAsChild(const QStringList& arguments, int ms, const QProcessEnvironment& extra = {});

}  // namespace vyxtest::pulse
