#pragma once
// CPrinter: prints plain text lines in a fixed-pitch font, page after page, each page under a
// header: the title at the top left, the page number at the top right, a red rule and the header
// lines. A page starts with the first line printed on it, so an empty list prints nothing at all
// (no page, no file).
// One object serves one print job.
#include <QFont>
#include <QString>

#include <array>
#include <memory>

class QPainter;
class QPrinter;

class CPrinter {
public:
    explicit CPrinter(QPrinter* printer);
    virtual ~CPrinter();
    CPrinter(const CPrinter&) = delete;
    CPrinter& operator=(const CPrinter&) = delete;

    QString title;
    std::array<QString, 9> headerLines;

    // Opens the document; false (with the reason in lastError()) when the printer or the PDF file
    // cannot be opened. Nothing else may be called then but the destructor.
    bool StartDocument();
    void PrintLine(const QString& text);
    void PrintEmptyLine() { PrintLine(QString()); }
    // Ends the page and the document; false when the output could not be completed.
    bool EndDocument();
    int GetCharsPerLine() const;
    QString lastError() const { return error_; }

    int pageNumber() const { return pageNumber_; }

protected:
    virtual void PrintHeader();
    virtual void SelectFont();

    QPrinter* printer_;
    std::unique_ptr<QPainter> painter_;
    QFont font_;
    int topMargin_ = 0;
    int leftMargin_ = 0;
    int pageHeight_ = 0;
    int pageWidth_ = 0;
    int currentY_ = 0;
    int lineHeight_ = 0;
    int charWidth_ = 1;
    bool pageStarted_ = false;
    bool documentOpen_ = false;
    bool failed_ = false;
    int pageNumber_ = 0;
    QString error_;
};
