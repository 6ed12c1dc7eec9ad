#pragma once
// The print dialog every print job goes through, so tests can pick the printer (a PDF file)
// in place of the user.
#include <QPrinter>
#include <QString>

#include <functional>

class QWidget;

namespace vyx {

// Receives the printer the job will use and sets it up as the dialog would; false when the user
// cancelled.
using PrintDialogHook = std::function<bool(QPrinter& printer)>;
void setPrintDialogHook(PrintDialogHook hook);

// Runs the print dialog (or the hook) for `printer` over `parent`'s window, without page range
// or selection options; true when the user confirmed. `document` names what is printed (the
// program's name when empty): printed to a file, each document has a file of its own. The dialog
// proposes the file this document was printed to last in this run; else, once the user printed
// anything to a file, a file named after the document in that file's folder; else (the first
// time) the document's name as the file's, as the dialog proposes in the user's folder, with the
// printer the system chooses.
bool runPrintDialog(QPrinter& printer, QWidget* parent = nullptr, const QString& document = QString());

// The file name a document is proposed under: its name with the characters that would make it a
// path or cut its extension (slashes, points, control characters) made blanks, and ".pdf".
QString printFileName(const QString& document);

}  // namespace vyx
