#pragma once
// The print dialog every print job goes through, so tests can pick the printer (a PDF file)
// in place of the user.
#include <QPrinter>

#include <functional>

class QWidget;

namespace vyx {

// Receives the printer the job will use and sets it up as the dialog would; false when the user
// cancelled.
using PrintDialogHook = std::function<bool(QPrinter& printer)>;
void setPrintDialogHook(PrintDialogHook hook);

// Runs the print dialog (or the hook) for `printer`, without page range or selection options;
// true when the user confirmed.
bool runPrintDialog(QPrinter& printer, QWidget* parent = nullptr);

}  // namespace vyx
