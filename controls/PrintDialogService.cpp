#include "controls/PrintDialogService.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QHash>
#include <QPrintDialog>

namespace vyx {

namespace {
PrintDialogHook& hook() {
    static PrintDialogHook h;
    return h;
}

// What the user printed to files in this run (UI thread only): the last file of each document,
// and the folder of the last file of any.
struct PrintedFiles {
    QHash<QString, QString> byDocument;
    QString lastFolder;
};
PrintedFiles& printed() {
    static PrintedFiles p;
    return p;
}
}  // namespace

void setPrintDialogHook(PrintDialogHook h) { hook() = std::move(h); }

QString printFileName(const QString& document) {
    QString name = document.simplified();
    for (QChar& c : name)
        if (c == QLatin1Char('/') || c == QLatin1Char('\\') || c == QLatin1Char('.') || c.category() == QChar::Other_Control)
            c = QLatin1Char(' ');
    name = name.simplified();
    if (name.isEmpty()) name = QCoreApplication::applicationName();
    return name + QStringLiteral(".pdf");
}

bool runPrintDialog(QPrinter& printer, QWidget* parent, const QString& document) {
    const QString name = document.isEmpty() ? QCoreApplication::applicationName() : document;
    // By the document's name the dialog proposes <the user's folder>/<name>.pdf (on X), with the
    // printer the system chooses; a file name set instead chooses printing to a file.
    printer.setDocName(printFileName(name).chopped(4));
    PrintedFiles& files = printed();
    if (const QString last = files.byDocument.value(name); !last.isEmpty())
        printer.setOutputFileName(last);
    else if (!files.lastFolder.isEmpty())
        printer.setOutputFileName(QDir(files.lastFolder).filePath(printFileName(name)));
    bool confirmed = false;
    if (hook()) {
        confirmed = hook()(printer);
    } else {
        QPrintDialog dialog(&printer, parent);
        // Printing to a PDF file stays offered: on many desktops it is the only printer there is.
        dialog.setOption(QAbstractPrintDialog::PrintToFile, true);
        dialog.setOption(QAbstractPrintDialog::PrintSelection, false);
        dialog.setOption(QAbstractPrintDialog::PrintPageRange, false);
        confirmed = dialog.exec() == QDialog::Accepted;
    }
    if (confirmed && printer.outputFormat() == QPrinter::PdfFormat && !printer.outputFileName().isEmpty()) {
        const QFileInfo file(printer.outputFileName());
        files.byDocument.insert(name, file.absoluteFilePath());
        files.lastFolder = file.absolutePath();
    }
    return confirmed;
}

}  // namespace vyx
