/*
 * Turns the utility page's records into fixed-width text lines and prints them. A record line is
 * split at " ~ " into fields. The first field is fitted to what the right-aligned columns leave of
 * the printer's characters per line, and every other field is right-aligned to a fixed width.
 * runTextPrintJob asks for the printer, opens a CPrinter, copies the job's header into its header
 * lines, then prints each item's lines in order while an optional progress window can stop the
 * job. Each header uses the same column widths as its data lines, so a change to one must be made
 * to the other.
 */
#include "tools/PrintJobs.h"

#include "controls/PrintDialogService.h"
#include "controls/ProgressDlg.h"
#include "platform/WinTypes.h"
#include "shared/Language.h"
#include "tools/Printer.h"

#include <QDate>
#include <QLocale>
#include <QPrinter>

namespace vyx {

namespace {

// The field separator of the stored lines; a field that itself holds " ~ " splits into extra
// fields.
const QString kSeparator = QStringLiteral(" ~ ");

QString text(int id) { return theLanguage().GetText(id); }

// Right-aligns s in width characters; a longer s is kept whole and pushes the later columns to the
// right.
QString right(const QString& s, int width) { return QStringLiteral("%1").arg(s, width); }

}  // namespace

QString fitColumn(const QString& t, int others, int cpl) {
    QString column = t;
    const int pad = cpl - int(t.size()) - others;
    // The padding is capped at 300 blanks, so on a very wide line the column stays shorter than
    // cpl - others.
    if (pad > 0) column += QString(std::min(pad, 300), QLatin1Char(' '));
    // Example with cpl 80 and others 27: a 60-character text is cut to 52 characters plus a blank,
    // 53 in all, so a blank always parts it from the next column; when cpl <= others the column is
    // a single blank.
    if (column.size() > cpl - others) column = column.left(std::max(0, cpl - others - 1)) + QLatin1Char(' ');
    return column;
}

QString groupedHz(long long hz) {
    const bool negative = hz < 0;
    QString digits = QString::number(negative ? -hz : hz);
    // Dots go in from the right end leftward, so the positions still to come stay valid: "1810000"
    // gets a dot at 4, then at 1, giving "1.810.000".
    for (int i = int(digits.size()) - 3; i > 0; i -= 3) digits.insert(i, QLatin1Char('.'));
    return negative ? QLatin1Char('-') + digits : digits;
}

QStringList splitPrintHeader(int cpl) {
    // The last line has the same widths as splitPrintLine, so each heading sits over its column.
    return {QStringLiteral(" "), text(1111), QStringLiteral(" "),
            fitColumn(text(1112), 27, cpl) + right(text(1113), 13) + right(text(1114), 5) + right(text(1115), 7)};
}

std::optional<QString> splitPrintLine(const QString& line, int cpl) {
    const QStringList f = line.split(kSeparator);
    // Fields after the fourth are ignored.
    if (f.size() < 4) return std::nullopt;
    return fitColumn(f[0], 27, cpl) + right(f[1], 13) + right(f[2], 5) + right(f[3], 7);
}

QStringList skedPrintHeader(int cpl) {
    QStringList h{QStringLiteral(" "), text(1180), QStringLiteral(" ")};
    // Wider than 89 characters, a sked prints on one line. Otherwise it takes two: the A frequency
    // beside the description, then VFO and split beside the B frequency.
    if (cpl > 89) {
        h << fitColumn(text(1112), 83, cpl) + right(text(1182), 17) + right(text(1119), 9) + right(text(1121), 9) +
                 right(text(1117), 12) + right(text(1114), 5) + right(text(1115), 7) + right(text(1118), 12) +
                 right(text(1114), 5) + right(text(1115), 7);
    } else {
        h << fitColumn(text(1112), 43, cpl) + right(text(1182), 17) + right(text(1117), 12) + right(text(1114), 5) +
                 right(text(1115), 7);
        h << fitColumn(text(1119) + QStringLiteral("   ") + text(1121), 26, cpl) + right(text(1118), 12) +
                 right(text(1114), 5) + right(text(1115), 7);
        h << QStringLiteral(" ");
    }
    return h;
}

std::optional<QStringList> skedPrintLines(const QString& line, int cpl) {
    QStringList f = line.split(kSeparator);
    // stamp, description, A freq, mode, filter, B freq, mode, filter, split, VFO: each followed
    // by a separator.
    if (f.size() < 11) return std::nullopt;
    const QString stamp = f[0];
    QString date, time;
    // Only a stamp of exactly twelve digits is read: four of year, then two each of month, day,
    // hour and minute.
    bool digits = stamp.size() == 12;
    for (const QChar c : stamp) digits = digits && c.isDigit();
    if (digits) {
        const QDate d(stamp.left(4).toInt(), stamp.mid(4, 2).toInt(), stamp.mid(6, 2).toInt());
        const int hour = stamp.mid(8, 2).toInt(), minute = stamp.mid(10, 2).toInt();
        // An invalid month or day, or an hour or minute out of range, leaves date and time empty.
        if (d.isValid() && hour < 24 && minute < 60) {
            // The date takes the user's locale short format; the time is always hh:mm with leading
            // zeros.
            date = QLocale().toString(d, QLocale::ShortFormat);
            time = QStringLiteral("%1:%2").arg(hour, 2, 10, QLatin1Char('0')).arg(minute, 2, 10, QLatin1Char('0'));
        }
    }
    const QString& desc = f[1];
    const QString &fa = f[2], &ma = f[3], &la = f[4], &fb = f[5], &mb = f[6], &lb = f[7], &split = f[8], &vfo = f[9];
    // The date (11) and time (6) columns together fill the 17 characters of heading 1182.
    if (cpl > 89)
        return QStringList{fitColumn(desc, 83, cpl) + right(date, 11) + right(time, 6) + right(vfo, 9) +
                           right(split, 9) + right(fa, 12) + right(ma, 5) + right(la, 7) + right(fb, 12) +
                           right(mb, 5) + right(lb, 7)};
    // The third, empty line parts one sked from the next.
    return QStringList{fitColumn(desc, 43, cpl) + right(date, 11) + right(time, 6) + right(fa, 12) + right(ma, 5) +
                           right(la, 7),
                       fitColumn(vfo + QStringLiteral("   ") + split, 26, cpl) + right(fb, 12) + right(mb, 5) +
                           right(lb, 7),
                       QString()};
}

QStringList bandLimitHeader() { return {QStringLiteral(" "), text(1129), QStringLiteral(" ")}; }

QStringList bandLimitLines(const std::array<BandEntry, kBandRows>& rows, long long lower, long long upper) {
    CLanguage& lang = theLanguage();
    auto range = [&](int id, long long from, long long to) {
        return lang.FormatMessageId(id, {right(groupedHz(from), 11), right(groupedHz(to), 11)});
    };
    QStringList out;
    // The general coverage range comes first, grouped without padding, followed by an empty line.
    out << lang.FormatMessageId(1131, {groupedHz(lower), groupedHz(upper)}) << QString();
    // Only the first kAmateurBands rows print, each named from bandDefaults at the same index.
    for (int r = 0; r < kAmateurBands; ++r) {
        const BandEntry& b = rows[std::size_t(r)];
        QString head = lang.FormatMessageId(1130, {QString::fromLatin1(bandDefaults()[std::size_t(r)].name)});
        // The band heading is padded to 14 characters so the ranges line up.
        if (head.size() < 14) head += QString(14 - head.size(), QLatin1Char(' '));
        out << head + range(1132, b.lowerLimit, b.upperLimit);
        const struct { int id; int from, to; } subs[] = {{1133, b.cwLower, b.cwUpper},   {1136, b.rttyLower, b.rttyUpper},
                                                         {1135, b.lsbLower, b.lsbUpper}, {1137, b.usbLower, b.usbUpper},
                                                         {1134, b.fmLower, b.fmUpper}};
        for (const auto& s : subs)
            if (s.from > 0 && s.to != 0) out << range(s.id, s.from, s.to);
        out << QString();
    }
    return out;
}

bool runTextPrintJob(const TextJob& job, QWidget* parent) {
    QPrinter qprinter;
    // A cancelled dialog is the only false return; every later failure shows a message and still
    // returns true.
    if (!runPrintDialog(qprinter, parent, job.document)) return false;
    CPrinter printer(&qprinter);
    printer.title = job.title;
    if (!printer.StartDocument()) {
        theLanguage().MessageBoxText(printer.lastError(), MB_OK | MB_ICONERROR);
        return true;
    }
    // The characters per line are known only once StartDocument has measured the font on the
    // chosen printer, so the header and lines are formatted after it.
    const int cpl = printer.GetCharsPerLine();
    const QStringList header = job.header ? job.header(cpl) : QStringList();
    // Header lines beyond CPrinter's slots are dropped; the slots are printed at the top of every
    // page.
    for (int i = 0; i < int(printer.headerLines.size()) && i < header.size(); ++i) printer.headerLines[std::size_t(i)] = header[i];
    std::unique_ptr<CProgressDlg> progress;
    if (!job.progressCaption.isEmpty() && job.count > 0) {
        progress = std::make_unique<CProgressDlg>();
        progress->Create();
        progress->SetCaption(job.progressCaption);
        progress->SetRange(0, job.count - 1, job.progressCaption);
        progress->SetStep(1);
    }
    for (int i = 0; i < job.count; ++i) {
        if (progress) {
            progress->SetPos(i + 1);
            // Abort stops the job only when the user confirms message 1124.
            if (progress->CheckCancelButton() &&
                theLanguage().MessageBox(1124, MB_YESNO | MB_ICONEXCLAMATION | MB_DEFBUTTON2) == IDYES)
                break;
        }
        const auto lines = job.lineFor(i, cpl);
        if (!lines) continue;
        for (const QString& l : *lines) printer.PrintLine(l);
    }
    // EndDocument also runs after a break, so the pages printed so far are completed.
    if (!printer.EndDocument()) theLanguage().MessageBoxText(printer.lastError(), MB_OK | MB_ICONERROR);
    if (progress) progress->DestroyWindow();
    return true;
}

}  // namespace vyx
