#pragma once
// The print jobs of the utility page: the lines of the split presets, skeds and band limits
// (window-free formatting for a given number of characters per line) and the job runner that
// asks for the printer, paginates through CPrinter and shows its progress.
#include "mainwindow/PanelBands.h"

#include <QString>
#include <QStringList>

#include <array>
#include <functional>
#include <optional>

class QWidget;

namespace vyx {

// `text` as a first column that leaves `others` characters of a `cpl`-wide line to the other
// columns: padded with blanks; cut to cpl - others - 1 characters and a blank when too long.
QString fitColumn(const QString& text, int others, int cpl);
// Hz with '.' between the groups of three digits: 1810000 -> "1.810.000".
QString groupedHz(long long hz);

// Split presets: header lines and one line per preset ("desc ~ split ~ mode ~ filter");
// nullopt for a line that lacks a separator.
QStringList splitPrintHeader(int cpl);
std::optional<QString> splitPrintLine(const QString& line, int cpl);

// Skeds: header lines and the lines of one sked (one line when cpl > 89, else two and an empty
// line); nullopt for a line that lacks one of the fields printed. A stamp that is not twelve
// digits of a valid date prints empty date and time columns.
QStringList skedPrintHeader(int cpl);
std::optional<QStringList> skedPrintLines(const QString& line, int cpl);

// Band limits: header lines, then the body (general coverage, then each amateur band with its
// sub-ranges; a sub-range whose low is 0 or whose high is 0 is left out).
QStringList bandLimitHeader();
QStringList bandLimitLines(const std::array<BandEntry, kBandRows>& rows, long long lower, long long upper);

// One text job: the print dialog (false: cancelled, nothing printed), then the header and the
// lines that `lineFor` gives for each of `count` items (nullopt: left out). With a progress
// caption a progress window runs and its Abort asks message 1124. Errors opening the printer
// show a message. Returns whether the dialog was confirmed.
struct TextJob {
    QString document;              // what is printed: a file of its own is proposed for it
    QString title;                 // printed at the top of every page
    QString progressCaption;       // empty: no progress window
    std::function<QStringList(int cpl)> header;
    int count = 0;
    std::function<std::optional<QStringList>(int index, int cpl)> lineFor;
};
bool runTextPrintJob(const TextJob& job, QWidget* parent);

}  // namespace vyx
