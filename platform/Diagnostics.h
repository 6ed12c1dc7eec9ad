#pragma once
// The program's own lines for standard error (its warnings, the toolkit's, the automatic runs'
// reports) go through one writer that never waits for whatever reads them: a terminal whose
// output is paused (Ctrl+S), a pipe to a logger that stopped reading, a full socket. A line is
// written at once, whole, or not at all; a line that could not be written is counted, and the
// count is said before the next line that can be written ("... line(s) could not be written").
// So no thread of the program, the command engine's and the signal thread's among them, is ever
// held by standard error, and no stdio stream or lock is involved.
//
// Standard error as a terminal or a pipe is opened again for this writer without waiting
// (O_NONBLOCK on its own open file, so the terminal or pipe the shell shares is left as it is); a
// socket is written with MSG_DONTWAIT; a regular file (or /dev/null) is written as it is, since
// neither waits for a reader.
//
// Any thread; not from a signal handler.
#include <QByteArrayView>

namespace vyx {

// Writes `line` to standard error (a line end is added when it has none), or counts it as
// dropped. True when it was written.
bool writeDiagnosticLine(QByteArrayView line);
// Lines dropped since the start, counted whether or not the count was said since.
int droppedDiagnosticLines();
// Makes the writer the toolkit's message handler: every qDebug/qInfo/qWarning/qCritical, and a
// fatal message before the toolkit aborts, goes through writeDiagnosticLine in the toolkit's
// format (QT_MESSAGE_PATTERN). Once, at the top of main().
void installDiagnosticWriter();

}  // namespace vyx
