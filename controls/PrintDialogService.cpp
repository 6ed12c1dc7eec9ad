#include "controls/PrintDialogService.h"

#include <QPrintDialog>

namespace vyx {

namespace {
PrintDialogHook& hook() {
    static PrintDialogHook h;
    return h;
}
}  // namespace

void setPrintDialogHook(PrintDialogHook h) { hook() = std::move(h); }

bool runPrintDialog(QPrinter& printer, QWidget* parent) {
    if (hook()) return hook()(printer);
    QPrintDialog dialog(&printer, parent);
    // Printing to a PDF file stays offered: on many desktops it is the only printer there is.
    dialog.setOption(QAbstractPrintDialog::PrintToFile, true);
    dialog.setOption(QAbstractPrintDialog::PrintSelection, false);
    dialog.setOption(QAbstractPrintDialog::PrintPageRange, false);
    return dialog.exec() == QDialog::Accepted;
}

}  // namespace vyx
