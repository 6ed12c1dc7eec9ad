// The print jobs of the utility page: the line layouts for a given width, and the jobs printed to
// PDF files read back with pdftotext.
#include "controls/MyGridCtrl.h"
#include "controls/PrintDialogService.h"
#include "memories/BankFile.h"
#include "memories/DlgMem.h"
#include "platform/WinTypes.h"
#include "tests/memories/FakeHost.h"
#include "tests/support/TestSupport.h"
#include "tests/tools/ToolsFixture.h"
#include "tools/PrintBanks.h"
#include "tools/PrintJobs.h"
#include "tools/Utility.h"

#include <QAbstractButton>
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFontMetrics>
#include <QLocale>
#include <QPrinter>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTimer>

#include "controls/ProgressDlg.h"
#include "platform/MessageBoxService.h"

#include <gtest/gtest.h>

#include <algorithm>

using namespace vyx;
using namespace vyxtest;

namespace {

// Builds the run of n blanks that the expected layouts are made of, so each column's width can be
// counted in the expectations.
QString blanks(int n) { return QString(n, QLatin1Char(' ')); }

// The text of a PDF file, laid out as printed; pages are separated by form feeds.
QString pdfText(const QString& path) {
    // pdftotext with -layout keeps the columns at their printed positions, and "-" sends the text
    // to standard output. Each page ends with a form feed, which the page tests split on.
    QProcess p;
    p.start("pdftotext", {"-layout", path, "-"});
    // A timeout or a failing run returns a marker text instead of stopping the test. Every
    // contains() check on it then fails, and the marker shows in the failure output.
    if (!p.waitForFinished(30000) || p.exitCode() != 0) return QStringLiteral("<pdftotext failed>");
    return QString::fromUtf8(p.readAllStandardOutput());
}

// One line of the text with its runs of blanks made one blank.
QString squeezed(const QString& s) { return s.simplified(); }

// The print dialog answered by the test: each job prints to the next file, or is cancelled.
class PdfPrinters {
public:
    // Installs the print-dialog hook for the lifetime of this object. Every print job the page
    // starts goes through the lambda instead of a real dialog.
    explicit PdfPrinters(const QString& folder) : folder_(folder) {
        setPrintDialogHook([this](QPrinter& printer) {
            ++asked;
            // A cancellation is used up by one dialog. With cancelNext = 1, only the next job is
            // cancelled and the ones after it print.
            if (cancelNext > 0) {
                --cancelNext;
                return false;
            }
            // Files are numbered by how many were handed out, so a cancelled job takes no number.
            // Cancel, print, print gives job1.pdf and job2.pdf.
            const QString file = QDir(folder_).filePath(QStringLiteral("job%1.pdf").arg(files.size() + 1));
            printer.setOutputFormat(QPrinter::PdfFormat);
            // With badOutput set, the printer writes there. The numbered name is still appended to
            // files, so files.size() keeps counting jobs that reached the printer.
            printer.setOutputFileName(badOutput.isEmpty() ? file : badOutput);
            printer.setPageSize(pageSize);
            printer.setPageOrientation(orientation);
            // Kept for the line-spacing test, which rebuilds the font metrics at this same
            // resolution.
            resolution = printer.resolution();
            files << file;
            return true;
        });
    }
    // Removing the hook keeps a later test from printing into this object's folder after it is
    // gone.
    ~PdfPrinters() { setPrintDialogHook({}); }

    // One entry per accepted dialog, in job order. Cancelled dialogs add nothing here but still
    // count in asked.
    QStringList files;
    int asked = 0;
    int cancelNext = 0;
    QString badOutput;
    QPageSize pageSize{QPageSize::A4};
    QPageLayout::Orientation orientation = QPageLayout::Portrait;
    int resolution = 0;  // of the last printer handed out

private:
    QString folder_;
};

}  // namespace

// ---- layouts ------------------------------------------------------------------------------------

TEST(PrintLayout, FirstColumnAndGroupedNumbers) {
    // The column is cpl - others wide. For example, 96 - 27 = 69, so "Ham" gets 66 blanks. When
    // others exceeds cpl (27 against 20), the column shrinks to a single blank.
    const struct { const char* text; int others; int cpl; QString column; } columns[] = {
        {"Ham", 27, 96, QStringLiteral("Ham") + blanks(66)},
        {"", 27, 96, blanks(69)},
        {"x", 27, 20, QStringLiteral(" ")},  // no room at all
    };
    for (const auto& c : columns) EXPECT_EQ(fitColumn(c.text, c.others, c.cpl), c.column) << c.text;
    // A description longer than cpl - 27 is cut to cpl - 28 characters and a blank.
    const QString longText(80, QLatin1Char('D'));
    // Cutting leaves 68 characters and one blank, so a cut text never runs into the next column. A
    // 68-character text is padded to the same width, and only exactly 69 fills the column without
    // a separator.
    EXPECT_EQ(fitColumn(longText, 27, 96), QString(68, QLatin1Char('D')) + ' ');
    EXPECT_EQ(fitColumn(QString(70, 'D'), 27, 96), QString(68, QLatin1Char('D')) + ' ');
    EXPECT_EQ(fitColumn(QString(69, 'D'), 27, 96), QString(69, QLatin1Char('D')));
    EXPECT_EQ(fitColumn(QString(68, 'D'), 27, 96), QString(68, QLatin1Char('D')) + ' ');

    // Digits are grouped by three with dots, whatever the locale, and a minus sign stays in front
    // of the first group.
    const struct { long long hz; const char* text; } numbers[] = {
        {0, "0"}, {999, "999"}, {1000, "1.000"}, {1810000, "1.810.000"}, {470000000, "470.000.000"}, {-1500, "-1.500"}};
    for (const auto& n : numbers) EXPECT_EQ(groupedHz(n.hz), QString::fromLatin1(n.text)) << n.hz;
}

TEST(PrintLayout, SplitLines) {
    // The widths add up to 94 characters: 69 for the description, 13 for the Hz value
    // right-aligned (7 blanks + "+1.500"), 5 for the mode and 7 for the filter. The header at
    // index 3 uses the same widths.
    EXPECT_EQ(splitPrintLine("Ham ~ +1.500 ~ USB ~ 2", 96),
              QStringLiteral("Ham") + blanks(66) + blanks(7) + "+1.500" + "  USB" + blanks(6) + "2");
    // A split line needs all four fields separated by "~". With only three, the result is empty,
    // and the print job skips the line.
    EXPECT_FALSE(splitPrintLine("Ham ~ +1.500 ~ USB", 96));
    const QStringList header = splitPrintHeader(96);
    ASSERT_EQ(header.size(), 4);
    EXPECT_EQ(header[1], "List the Split :");
    EXPECT_EQ(header[3], QStringLiteral("Description") + blanks(58) + blanks(11) + "Hz" + " Mode" + " Filter");
}

TEST(PrintLayout, SkedLinesWideAndNarrow) {
    const QString line = "202612241830 ~ Net ~ 14.200.000 ~ USB ~ 2 ~ 7.050.000 ~ LSB ~ 1 ~ SPLIT ~ VFO A ~ 0 ~ 0 ~ 0 ~ ";
    // The date column depends on the test machine's locale, so the expectation is built with the
    // same QLocale call and right-aligned in 11 characters.
    const QString date = QLocale().toString(QDate(2026, 12, 24), QLocale::ShortFormat);
    // 90 characters and more: one line.
    const auto wide = skedPrintLines(line, 90);
    ASSERT_TRUE(wide);
    ASSERT_EQ(wide->size(), 1);
    EXPECT_EQ(wide->at(0), QStringLiteral("Net") + blanks(4) + QStringLiteral("%1").arg(date, 11) + " 18:30" +
                               "    VFO A    SPLIT  14.200.000  USB      2   7.050.000  LSB      1");
    // The wide layout's header has four lines, with the VFO selection and split columns on the
    // same row as the frequencies.
    EXPECT_EQ(skedPrintHeader(90).size(), 4);
    // 89 and fewer: two lines and an empty one; the header has two column lines and a blank.
    const auto narrow = skedPrintLines(line, 89);
    ASSERT_TRUE(narrow);
    ASSERT_EQ(narrow->size(), 3);
    // In the narrow layout, the description column is 46 characters ("Net" + 43 blanks). The
    // second line holds the VFO selection, the split and the VFO-B frequency, and an empty third
    // line separates skeds.
    EXPECT_EQ(narrow->at(0), QStringLiteral("Net") + blanks(43) + QStringLiteral("%1").arg(date, 11) + " 18:30" +
                                 "  14.200.000  USB      2");
    EXPECT_EQ(narrow->at(1), QStringLiteral("VFO A   SPLIT") + blanks(50) + "   7.050.000  LSB      1");
    EXPECT_EQ(narrow->at(2), "");
    const QStringList header = skedPrintHeader(89);
    ASSERT_EQ(header.size(), 6);
    EXPECT_TRUE(header[4].startsWith("VFO Sel.   Split"));
    EXPECT_EQ(header[5], " ");

    // A stamp that is not twelve digits of a date prints empty date and time columns.
    for (const QString stamp : {"12", "2026122418", "20261324183x", "202613241830"}) {
        QString bad = line;
        bad.replace(0, 12, stamp);
        const auto lines = skedPrintLines(bad, 90);
        ASSERT_TRUE(lines) << stamp.toStdString();
        EXPECT_TRUE(lines->at(0).contains(blanks(17) + "    VFO A")) << stamp.toStdString() << lines->at(0).toStdString();
    }
    // This line stops after the split field and lacks the VFO selection and the later fields. The
    // layout refuses it, so no sked line is printed from it.
    EXPECT_FALSE(skedPrintLines("202612241830 ~ Net ~ 14.200.000 ~ USB ~ 2 ~ 7.050.000 ~ LSB ~ 1 ~ SPLIT", 90));
}

TEST(PrintLayout, BandLimits) {
    std::array<BandEntry, kBandRows> rows{};
    // Starts from the default table, so only the rows changed below differ from what the program
    // ships with.
    for (int r = 0; r < kBandRows; ++r) rows[std::size_t(r)] = bandDefaults()[std::size_t(r)].entry;
    rows[0].lowerLimit = 1810000;
    rows[0].upperLimit = 2000000;
    rows[0].cwLower = 1810000;
    rows[0].cwUpper = 1838000;
    rows[1].cwLower = 0;  // a 0 - 0 range prints no line
    rows[1].cwUpper = 0;
    // The two numbers are the general coverage limits. They print on the first line, followed by
    // an empty line, before the band rows.
    const QStringList lines = bandLimitLines(rows, 30000, 470000000);
    EXPECT_EQ(lines[0], "General coverage of the transceiver from 30.000 Hz to 470.000.000 Hz");
    EXPECT_EQ(lines[1], "");
    EXPECT_EQ(lines[2], "Band 160mt    from   1.810.000 Hz to   2.000.000 Hz");
    EXPECT_EQ(lines[3], "Mode CW   from   1.810.000 Hz to   1.838.000 Hz");
    const int band80 = int(lines.indexOf(QRegularExpression("Band 80mt.*")));
    ASSERT_GT(band80, 3);
    EXPECT_FALSE(lines[band80 + 1].startsWith("Mode CW")) << lines[band80 + 1].toStdString();
    EXPECT_FALSE(lines.filter(QRegularExpression("^Band ")).join('|').contains("General"));
    // One "Band" line per amateur band. The coverage line never matches this pattern because it
    // does not start with "Band ".
    EXPECT_EQ(lines.filter(QRegularExpression("^Band ")).size(), kAmateurBands);
}

// ---- the jobs, printed --------------------------------------------------------------------------

class PrintJobs : public ::testing::Test {
protected:
    void SetUp() override {
        // The fake main dialog lives in the temporary program folder. It must be created before
        // the page, which reads the main dialog and its bands when it is created.
        main = std::make_unique<FakeMainDialog>(program.path());
        for (int r = 0; r < kBandRows; ++r) main->bands[std::size_t(r)] = bandDefaults()[std::size_t(r)].entry;
        page.mainDialog = main.get();
        page.tools = &tools;
        ASSERT_TRUE(page.Create(CUtility::kTemplateId, &parent));
    }
    // Clears all four job boxes first, so a call leaves exactly the listed jobs ticked. Going by
    // the questions asked, 1128 is the split, 1133 the skeds, 1129 the memories and 1131 the band
    // limits.
    void tick(std::initializer_list<int> ids) {
        for (int id : {1128, 1133, 1129, 1131}) page.DlgItem<QAbstractButton>(id)->setChecked(false);
        for (int id : ids) page.DlgItem<QAbstractButton>(id)->setChecked(true);
    }

    // Member order matters. program must exist before main uses its path, and page is declared
    // after parent, so it is destroyed before its parent widget.
    QTemporaryDir program, out;
    std::unique_ptr<FakeMainDialog> main;
    FakeTools tools;
    QWidget parent;
    CUtility page;
};

TEST_F(PrintJobs, ChoiceOfJobs) {
    PdfPrinters printers(out.path());
    tools.splits = {"Ham ~ +1.500 ~ USB ~ 2"};
    tools.skeds = {"202612241830 ~ Net ~ 14.200.000 ~ USB ~ 2 ~ 7.050.000 ~ LSB ~ 1 ~ SPLIT ~ VFO A ~ 0 ~ 0 ~ 0 ~ "};
    {
        // Nothing ticked.
        tick({});
        // MessageBoxRecorder records every box shown while it lives and answers each with the
        // given button.
        MessageBoxRecorder boxes(IDYES);
        page.OnPrint();
        ASSERT_EQ(boxes.boxes.size(), 1);
        EXPECT_EQ(boxes.boxes[0].text, "Select one or more printjobs");
        EXPECT_EQ(printers.asked, 0);
    }
    {
        // No to the first question ends all jobs.
        tick({1128, 1133, 1129, 1131});
        MessageBoxRecorder boxes(IDNO);
        page.OnPrint();
        ASSERT_EQ(boxes.boxes.size(), 1);
        EXPECT_EQ(boxes.boxes[0].text, "Print the Split?");
        EXPECT_EQ(printers.asked, 0);
        EXPECT_TRUE(tools.calls.isEmpty());
    }
    {
        // A cancelled print dialog ends only its own job.
        printers.cancelNext = 1;
        MessageBoxRecorder boxes(IDYES);
        page.OnPrint();
        QStringList asked;
        for (const auto& b : boxes.boxes) asked << b.text;
        EXPECT_EQ(asked, (QStringList{"Print the Split?", "Print the Skeds ?", "Print the list of memories?",
                                      "Print the band limit settings?"}));
        EXPECT_EQ(printers.asked, 3);
        EXPECT_EQ(tools.calls, QStringList{"PrintMemoryBanks"});
        ASSERT_EQ(printers.files.size(), 2);
        EXPECT_TRUE(pdfText(printers.files[0]).contains("List of the Skeds :"));
        EXPECT_TRUE(pdfText(printers.files[1]).contains("Band Limits :"));
    }
}

TEST_F(PrintJobs, SplitListOnPagesWithTheirHeaders) {
    PdfPrinters printers(out.path());
    tools.splits << "Ham ~ +1.500 ~ USB ~ 2" << "broken line without separators";
    // Zero-padded numbers make each preset's text unique, e.g. "Preset 005". 120 lines are enough
    // to need a second page.
    for (int i = 0; i < 120; ++i) tools.splits << QStringLiteral("Preset %1 ~ -0.600 ~ FM ~ 1").arg(i, 3, 10, QChar('0'));
    tick({1128});
    MessageBoxRecorder boxes(IDYES);
    page.OnPrint();
    ASSERT_EQ(printers.files.size(), 1);
    const QString text = pdfText(printers.files[0]);
    // SkipEmptyParts drops the empty piece after the last form feed, so pages counts only printed
    // pages.
    const QStringList pages = text.split('\f', Qt::SkipEmptyParts);
    ASSERT_GE(pages.size(), 2) << text.toStdString();
    for (int p = 0; p < 2; ++p) {
        const QStringList lines = pages[p].split('\n', Qt::SkipEmptyParts);
        ASSERT_GE(lines.size(), 4) << p;
        // Title and page number, then the header lines.
        EXPECT_EQ(squeezed(lines[0]), QStringLiteral("IC7000VYX - 1.25.0 %1").arg(p + 1)) << lines[0].toStdString();
        EXPECT_EQ(squeezed(lines[1]), "List the Split :");
        EXPECT_EQ(squeezed(lines[2]), "Description Hz Mode Filter");
    }
    EXPECT_TRUE(text.contains(QRegularExpression("Ham\\s+\\+1\\.500\\s+USB\\s+2\\n")));
    // A line without separators is left out of the print; the job does not stop on it.
    EXPECT_FALSE(text.contains("broken line"));
    EXPECT_TRUE(pages.last().contains("Preset 119")) << pages.last().toStdString();
    EXPECT_FALSE(pages[0].contains("Preset 119"));
    // The progress window went away with the job.
    for (QWidget* w : QApplication::topLevelWidgets()) EXPECT_FALSE(w->isVisible() && w->windowTitle() == "Split");
}

// The printed lines follow each other by the height of the character cell and once more its
// internal leading (the part of the cell above the em square), as measured on the printed page.
TEST_F(PrintJobs, LinesAreSpacedByTheCellAndItsInternalLeading) {
    PdfPrinters printers(out.path());
    // Twelve lines fit on one page, so each spacing measured below is between lines on the same
    // page.
    for (int i = 0; i < 12; ++i) tools.splits << QStringLiteral("Line%1 ~ -0.600 ~ FM ~ 1").arg(i, 2, 10, QChar('0'));
    tick({1128});
    MessageBoxRecorder boxes(IDYES);
    page.OnPrint();
    ASSERT_EQ(printers.files.size(), 1);
    ASSERT_GT(printers.resolution, 0);
    QProcess p;
    // -bbox lists every word with its box in points, from which the top of each printed line can
    // be read.
    p.start("pdftotext", {"-bbox", printers.files[0], "-"});
    ASSERT_TRUE(p.waitForFinished(30000) && p.exitCode() == 0);
    const QString words = QString::fromUtf8(p.readAllStandardOutput());
    // Only the "LineNN" words match. Their yMin values are the tops of the twelve description
    // cells, in page order.
    static const QRegularExpression word(
        QStringLiteral("<word xMin=\"[0-9.]+\" yMin=\"([0-9.]+)\" xMax=\"[0-9.]+\" yMax=\"[0-9.]+\">Line[0-9]{2}</word>"));
    QList<double> tops;
    for (auto m = word.globalMatch(words); m.hasNext();) tops << m.next().captured(1).toDouble();
    ASSERT_EQ(tops.size(), 12) << words.left(2000).toStdString();

    // The font as the page was printed: 10 points of the typewriter face at the printer's resolution.
    QPrinter probe;
    probe.setOutputFormat(QPrinter::PdfFormat);
    probe.setResolution(printers.resolution);
    QFont font(QStringLiteral("Courier New"));
    font.setStyleHint(QFont::TypeWriter, QFont::PreferMatch);
    font.setFixedPitch(true);
    font.setPointSize(10);
    const QFontMetrics fm(font, &probe);
    const int dpi = probe.logicalDpiY();
    // The em square is 10 points in device pixels. At 1200 dpi, for example, that is 10 × 1200 /
    // 72 = 166.7, rounded to 167.
    const int em = qRound(10.0 * dpi / 72.0);
    ASSERT_GT(fm.height(), em) << "the face here has no internal leading to tell the spacings apart";
    // The line step is the cell height plus its internal leading, converted back to points. With a
    // height of 190 and an em of 167 at 1200 dpi, that gives (190 + 23) × 72 / 1200 = 12.78
    // points.
    const double expected = (fm.height() + (fm.height() - em)) * 72.0 / dpi;
    for (int i = 1; i < tops.size(); ++i)
        EXPECT_NEAR(tops[i] - tops[i - 1], expected, 0.05) << "between lines " << i - 1 << " and " << i;
}

TEST_F(PrintJobs, AbortInTheProgressWindowAsksAndEndsThePrintedPages) {
    // 300 lines keep the job printing long enough for the timer to press Abort in the middle of
    // it.
    for (int i = 0; i < 300; ++i) tools.splits << QStringLiteral("Preset %1 ~ -0.600 ~ FM ~ 1").arg(i, 3, 10, QChar('0'));
    tick({1128});
    PdfPrinters printers(out.path());
    // The same job runs twice. It is first answered No to the abort question and goes on, then Yes
    // and stops.
    for (const int answer : {IDNO, IDYES}) {
        // Abort is pressed once some lines went out.
        QTimer press;
        // A zero-interval timer fires whenever the event loop runs, which happens while the
        // progress window is shown. It waits until at least 10 lines are out, then stops itself so
        // the next round starts with a fresh timer.
        QObject::connect(&press, &QTimer::timeout, [&] {
            for (QWidget* w : QApplication::topLevelWidgets())
                if (auto* p = qobject_cast<CProgressDlg*>(w); p && p->isVisible() && p->Pos() >= 10) {
                    p->reject();
                    press.stop();
                }
        });
        press.start(0);
        MessageBoxRecorder boxes(IDYES);
        int questions = 0;
        // This hook answers every box: Yes to the job question, and the round's answer to the
        // abort question, which it also counts.
        vyx::setMessageBoxHook([&](const QString& text, const QString&, unsigned style) {
            if (text != "Abort the print in progress ?") return int(IDYES);
            ++questions;
            // The bits under 0xF00 pick the default button. MB_DEFBUTTON2 makes No the default, so
            // Enter does not abort.
            EXPECT_EQ(style & 0xF00, unsigned(MB_DEFBUTTON2));
            return answer;
        });
        page.OnPrint();
        EXPECT_EQ(questions, 1);
        // Each round adds one file, so last() is the document this round printed.
        const QString text = pdfText(printers.files.last());
        // No goes on to the end; Yes stops, and what was printed is still a finished document.
        EXPECT_EQ(text.contains("Preset 299"), answer == IDNO) << answer;
        // Preset 005 is always printed, because Abort is pressed only after 10 lines. Even an
        // aborted job leaves a readable PDF.
        EXPECT_TRUE(text.contains("Preset 005")) << answer;
        EXPECT_FALSE(press.isActive());
    }
}

TEST_F(PrintJobs, AnEmptyListPrintsNothing) {
    // The only line has no separators, so nothing is left to print.
    tools.splits = {"no separators in this line"};
    tick({1128});
    PdfPrinters printers(out.path());
    MessageBoxRecorder boxes(IDYES);
    page.OnPrint();
    // The print dialog is still asked, because the job reaches the printer before the list turns
    // out empty.
    ASSERT_EQ(printers.files.size(), 1);
    EXPECT_FALSE(QFile::exists(printers.files[0]));  // not even a page with the header
    EXPECT_EQ(boxes.boxes.size(), 1);                 // the question, no error
}

TEST_F(PrintJobs, SkedsWideOrNarrowByThePaper) {
    tools.skeds = {"202612241830 ~ Net ~ 14.200.000 ~ USB ~ 2 ~ 7.050.000 ~ LSB ~ 1 ~ SPLIT ~ VFO A ~ 0 ~ 0 ~ 0 ~ "};
    tick({1133});
    PdfPrinters printers(out.path());
    MessageBoxRecorder boxes(IDYES);
    // The hook reads the orientation when each job's dialog is answered, so it is set before each
    // OnPrint call.
    printers.orientation = QPageLayout::Landscape;
    page.OnPrint();  // A4 landscape: wide enough for one line a sked
    printers.orientation = QPageLayout::Portrait;
    page.OnPrint();  // A4 portrait: two lines a sked
    ASSERT_EQ(printers.files.size(), 2);
    const QString wide = pdfText(printers.files[0]);
    const QString narrow = pdfText(printers.files[1]);
    EXPECT_TRUE(wide.contains(QRegularExpression("Net\\s+.+\\s+18:30\\s+VFO A\\s+SPLIT\\s+14\\.200\\.000\\s+USB\\s+2\\s+"
                                                 "7\\.050\\.000\\s+LSB\\s+1"))) << wide.toStdString();
    EXPECT_TRUE(narrow.contains(QRegularExpression("Net\\s+.+\\s+18:30\\s+14\\.200\\.000\\s+USB\\s+2\\s*\\n\\s*"
                                                   "VFO A\\s+SPLIT\\s+7\\.050\\.000\\s+LSB\\s+1"))) << narrow.toStdString();
    // Only the narrow layout has the header line naming the VFO selection, the split and the VFO-B
    // frequency.
    EXPECT_TRUE(narrow.contains(QRegularExpression("VFO Sel\\.\\s+Split\\s+VFO-B : Hz")));
}

TEST_F(PrintJobs, BandLimitsAndAnOutputThatCannotBeOpened) {
    // The upper limit of 2.000.000 comes from the defaults copied in SetUp. Clearing the CW range
    // of the 160 m row removes its "Mode CW" line, while the 80 m band still has one.
    main->bands[0].lowerLimit = 1810000;
    main->bands[0].cwLower = 0;
    main->bands[0].cwUpper = 0;
    tick({1131});
    PdfPrinters printers(out.path());
    {
        MessageBoxRecorder boxes(IDYES);
        page.OnPrint();
        ASSERT_EQ(printers.files.size(), 1);
        const QString text = pdfText(printers.files[0]);
        EXPECT_TRUE(text.contains(QRegularExpression("Band 160mt\\s+from\\s+1\\.810\\.000 Hz to\\s+2\\.000\\.000 Hz")))
            << text.toStdString();
        EXPECT_TRUE(text.contains("General coverage of the transceiver from 30.000 Hz to 470.000.000 Hz"));
        const int at160 = int(text.indexOf("Band 160mt")), at80 = int(text.indexOf("Band 80mt"));
        EXPECT_FALSE(text.mid(at160, at80 - at160).contains("Mode CW"));
        EXPECT_TRUE(text.mid(at80).contains("Mode CW"));
    }
    {
        // The printer cannot be opened: the job says so and ends.
        printers.badOutput = out.filePath("missing-folder/job.pdf");
        MessageBoxRecorder boxes(IDYES);
        page.OnPrint();
        ASSERT_EQ(boxes.boxes.size(), 2);
        EXPECT_TRUE(boxes.boxes[1].text.contains("missing-folder")) << boxes.boxes[1].text.toStdString();
        // The bits under 0xF0 select the icon; this one must be the error icon.
        EXPECT_EQ(boxes.boxes[1].type & 0xF0, unsigned(MB_ICONERROR));
        EXPECT_FALSE(QFile::exists(printers.badOutput));
    }
}

TEST(PrintMemoryBanks, EachBankFilePrintsWhileOpenEditorsKeepTheirEdits) {
    QTemporaryDir program, out;
    CIni ini(program.filePath("IC7000VYX.ini"));
    FakeHost host;
    host.iniFile = &ini;
    // Banks A to E each get one memory, number 1, whose description names the bank, e.g. "StoredC"
    // in MemC.Dat.
    for (int bank = 0; bank < 5; ++bank) {
        MemoryEntry e = emptyMemory(1);
        e[ColDescription] = QStringLiteral("Stored%1").arg(char('A' + bank));
        e[ColRxFreq] = "145.500.000";
        e[ColRxMode] = e[ColTxMode] = "FM";
        e[ColRxFilter] = e[ColTxFilter] = "1";
        e[ColTxFreq] = "145.500.000";
        BankFileContent c;
        c.status = BankLoadStatus::Loaded;
        c.records[1] = e;
        ASSERT_TRUE(writeBankFile(program.filePath(QStringLiteral("Mem%1.Dat").arg(char('A' + bank))), rowsFromContent(c)));
    }
    // The user's open editor of bank A with an edit not saved yet.
    CDlgMem open(&host);
    open.bankLetter = "A";
    open.bankFilePath = program.filePath("MemA.Dat");
    ASSERT_TRUE(open.CreateEditor(nullptr));
    open.LoadBank();
    const int row = open.FindRow(1);
    ASSERT_GE(row, 1);
    // This edit stays in the open grid only. MemA.Dat still holds "StoredA".
    open.grid()->SetItemText(row, ColDescription, "Unsaved");

    PdfPrinters printers(out.path());
    MessageBoxRecorder boxes(IDOK);
    // The callback gets the bank's number counting from 1, as the checks on "Bank name 1" to "Bank
    // name 5" show.
    PrintBankFiles(&host, program.path(), [](int bank) { return QStringLiteral("Bank name %1").arg(bank); });
    ASSERT_EQ(printers.files.size(), 5);
    for (int bank = 0; bank < 5; ++bank) {
        const QString text = pdfText(printers.files[bank]);
        EXPECT_TRUE(text.contains(QStringLiteral("Stored%1").arg(char('A' + bank)))) << bank << text.toStdString();
        EXPECT_TRUE(text.contains(QStringLiteral("Bank name %1").arg(bank + 1))) << bank;
    }
    // The print reads the bank files, not the open editor, so the unsaved text is not printed, and
    // the editor's grid keeps it.
    EXPECT_FALSE(pdfText(printers.files[0]).contains("Unsaved"));
    EXPECT_EQ(open.grid()->GetItemText(row, ColDescription), "Unsaved");
    EXPECT_TRUE(boxes.boxes.isEmpty());
}

// A bank whose memories fill every column to its widest, printed on A4 and on Letter: every
// heading and every cell is in the PDF whole, row by row. A tone prints as the bank file holds it,
// in each of the forms its writers leave there: the editor's "88.5", the synchronisation's and the
// TravelPlus import's "88,5", a text typed elsewhere without decimals.
TEST(PrintMemoryBanks, EveryColumnIsPrintedWholeOnA4AndLetter) {
    QTemporaryDir program, out;
    CIni ini(program.filePath("IC7000VYX.ini"));
    FakeHost host;
    host.iniFile = &ini;
    // Fills every column with one of its widest values, so a column too narrow for them would cut
    // or wrap a cell.
    auto wide = [](int n, const QString& name, const QString& offset, const QStringList& tones) {
        MemoryEntry e = emptyMemory(n);
        e[ColDescription] = name;
        e[ColRxFreq] = "21.327.500";
        e[ColRxMode] = "RTTY-R";
        e[ColRxFilter] = "3";
        e[ColRxTone] = tones[0];
        e[ColRxTsql] = tones[1];
        e[ColRxDtcs] = "754-RR";
        e[ColRxToneFunction] = "Dtcs";
        e[ColOffset] = offset;
        e[ColTxFreq] = "439.987.650";
        e[ColTxMode] = "CW-R";
        e[ColTxFilter] = "2";
        e[ColTxTone] = tones[2];
        e[ColTxTsql] = tones[3];
        e[ColTxDtcs] = "023-NN";
        e[ColTxToneFunction] = "TSql";
        e[ColSelected] = "1";
        return e;
    };
    // Three memories at numbers 1, 50 and 99 carry the tones as "254.1", as "88,5" and as whole
    // numbers.
    const QList<MemoryEntry> memories = {wide(1, "MMMMMMMMM", "SPLIT", {"254.1", "203.5", "250.3", "192.8"}),
                                         wide(50, "WWWWWWWWW", "DUP+", {"88,5", "254,1", "100,0", "67,0"}),
                                         wide(99, "Descrizio", "DUP-", {"67", "100", "88.5", "100.0"})};
    BankFileContent c;
    c.status = BankLoadStatus::Loaded;
    // The memories are keyed by the number read from their number column: 1, 50 and 99.
    for (const MemoryEntry& e : memories) c.records[int(leadingInteger(e[ColNumber]))] = e;
    for (char letter = 'A'; letter <= 'E'; ++letter)
        ASSERT_TRUE(writeBankFile(program.filePath(QStringLiteral("Mem%1.Dat").arg(letter)), rowsFromContent(c)));

    const QStringList headings = {"Nr", "Description", "Rx Freq.", "Rx Mode", "Rx Filter", "Rx Tone",
                                  "Rx TSql", "Rx Dtcs", "Rx Ac.T.", "^Tx", "Tx Freq.", "Tx Mode",
                                  "Tx Filter", "Tx Tone", "Tx TSql", "Tx Dtcs", "Tx Ac.T.", "Sel."};
    for (const QPageSize::PageSizeId size : {QPageSize::A4, QPageSize::Letter}) {
        SCOPED_TRACE(QPageSize::name(size).toStdString());
        // Each page size prints into its own subfolder, so the A4 files are not overwritten by the
        // Letter ones. The hook only writes there once a job runs, after mkpath below.
        PdfPrinters printers(out.path() + QStringLiteral("/") + QPageSize::key(size));
        QDir().mkpath(out.path() + QStringLiteral("/") + QPageSize::key(size));
        printers.pageSize = QPageSize(size);
        MessageBoxRecorder boxes(IDOK);
        PrintBankFiles(&host, program.path(), [](int) { return QStringLiteral("Home"); });
        ASSERT_EQ(printers.files.size(), 5);
        const QString text = pdfText(printers.files[0]);
        const QStringList lines = text.split('\n');
        // U+2026 is the ellipsis a cell would show if it were cut to fit its column.
        EXPECT_FALSE(text.contains(QChar(0x2026))) << text.toStdString();  // nothing cut with an ellipsis
        // The heading row: every title whole and in order.
        const auto heading = std::find_if(lines.begin(), lines.end(),
                                          [](const QString& l) { return squeezed(l).startsWith("Nr "); });
        ASSERT_NE(heading, lines.end()) << text.toStdString();
        EXPECT_EQ(squeezed(*heading), headings.join(' '));
        // Each stored memory on one line, every cell whole, as the file holds it, and in its
        // column order.
        for (const MemoryEntry& e : memories) {
            QStringList cells;
            // Takes the cells up to but not including Sel., and checks them with startsWith, so
            // the Sel. cell may follow on the line.
            for (int col = 0; col < ColSelected; ++col) cells << e[col];
            const auto line = std::find_if(lines.begin(), lines.end(), [&](const QString& l) {
                // The number followed by a blank, e.g. "50 ", picks the row without also matching
                // a longer number that starts with the same digits.
                return squeezed(l).startsWith(e[ColNumber] + ' ');
            });
            ASSERT_NE(line, lines.end()) << e[ColNumber].toStdString() << "\n" << text.toStdString();
            EXPECT_TRUE(squeezed(*line).startsWith(cells.join(' '))) << squeezed(*line).toStdString();
        }
    }
}
