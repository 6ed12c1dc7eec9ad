#include "tools/Printer.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QFontMetrics>
#include <QPainter>
#include <QPen>
#include <QPrinter>

#include <algorithm>

CPrinter::CPrinter(QPrinter* printer) : printer_(printer) { title = QCoreApplication::applicationName(); }

CPrinter::~CPrinter() {
    if (documentOpen_) EndDocument();
}

void CPrinter::SelectFont() {
    // 10 points of a typewriter face; "Courier New" where installed, else the system's fixed font.
    font_ = QFont(QStringLiteral("Courier New"));
    font_.setStyleHint(QFont::TypeWriter, QFont::PreferMatch);
    font_.setFixedPitch(true);
    font_.setPointSize(10);
}

bool CPrinter::StartDocument() {
    if (!printer_) {
        error_ = QStringLiteral("no printer");
        return false;
    }
    printer_->setDocName(QCoreApplication::applicationName());
    if (printer_->outputFormat() == QPrinter::PdfFormat) {
        // Nothing is written before the first line: find out now whether the file can be.
        const QFileInfo out(printer_->outputFileName());
        const QFileInfo folder(out.absolutePath());
        if (printer_->outputFileName().isEmpty() || !folder.isDir() || !folder.isWritable() ||
            (out.exists() && (!out.isFile() || !out.isWritable()))) {
            error_ = QStringLiteral("cannot write %1").arg(printer_->outputFileName());
            return false;
        }
    } else if (!printer_->isValid()) {
        error_ = QStringLiteral("the printer %1 cannot be used").arg(printer_->printerName());
        return false;
    }
    documentOpen_ = true;
    SelectFont();
    const QFontMetrics fm(font_, printer_);
    topMargin_ = printer_->logicalDpiY() / 2;
    leftMargin_ = printer_->logicalDpiX() / 2;
    pageHeight_ = printer_->height();
    pageWidth_ = printer_->width();
    // The character cell (ascent and descent) and once more its internal leading, the part of
    // the cell above the font's em square.
    const int em = qRound(font_.pointSizeF() * printer_->logicalDpiY() / 72.0);
    lineHeight_ = fm.height() + std::max(0, fm.height() - em);
    charWidth_ = std::max(1, fm.horizontalAdvance(QLatin1Char('M')));
    currentY_ = topMargin_;
    return true;
}

// The characters that fit between the left and the right margin: a line never runs off the page.
int CPrinter::GetCharsPerLine() const { return std::max(1, (pageWidth_ - 2 * leftMargin_) / charWidth_); }

void CPrinter::PrintLine(const QString& text) {
    if (!documentOpen_ || failed_) return;
    if (!pageStarted_ || currentY_ > pageHeight_ - topMargin_) {
        if (pageStarted_) {
            printer_->newPage();
        } else {
            // The first line starts the first page: a job without lines prints nothing.
            painter_ = std::make_unique<QPainter>();
            if (!painter_->begin(printer_)) {
                error_ = QStringLiteral("the printer cannot be opened");
                painter_.reset();
                failed_ = true;
                return;
            }
            painter_->setFont(font_);
        }
        ++pageNumber_;
        currentY_ = topMargin_;
        pageStarted_ = true;
        PrintHeader();
    }
    // The line's top at currentY.
    const QFontMetrics fm(painter_->font(), printer_);
    painter_->drawText(leftMargin_, currentY_ + fm.ascent(), text);
    currentY_ += lineHeight_;
}

void CPrinter::PrintHeader() {
    painter_->save();
    const QFontMetrics fm(painter_->font(), printer_);
    painter_->setPen(Qt::black);
    const int titleY = topMargin_ - lineHeight_ * 3 / 2;
    painter_->drawText(leftMargin_, titleY + fm.ascent(), title);
    const QString number = QString::number(pageNumber_);
    painter_->drawText(pageWidth_ - leftMargin_ - fm.horizontalAdvance(number), titleY + fm.ascent(), number);
    painter_->setPen(QPen(QColor(255, 0, 0), std::max(1, printer_->logicalDpiX() / 100)));
    const int ruleY = topMargin_ - lineHeight_ / 2;
    painter_->drawLine(leftMargin_, ruleY, pageWidth_ - leftMargin_, ruleY);
    painter_->restore();
    for (const QString& line : headerLines)
        if (!line.isEmpty()) PrintLine(line);
}

bool CPrinter::EndDocument() {
    if (!documentOpen_) return false;
    documentOpen_ = false;
    if (failed_) return false;
    if (!painter_) return true;  // nothing printed
    const bool ok = painter_->end();
    painter_.reset();
    if (!ok) error_ = QStringLiteral("the document could not be completed");
    return ok;
}
