// The bank editor's CSV export and import and the TravelPlus import, driven through the
// editor's buttons and the options dialog, with real files in a temporary program folder.
#include "memories/ImportExport.h"
#include "memories/MemoryCsv.h"
#include "shared/DataLimits.h"

#include "EditorBench.h"

#include <QFile>
#include <QLabel>
#include <QPushButton>

using namespace vyx;
using namespace vyxtest;

namespace {

MemoryEntry entry(int n, long long hz, const QString& name) {
    MemoryFields f;
    f.number = n;
    f.description = name;
    f.rx.frequencyHz = hz;
    f.rx.mode = "FM";
    f.rx.toneFunction = ToneFunction::Tone;
    f.rx.tone = "100.0";
    f.tx = f.rx;
    return entryFromFields(f);
}

QList<MemoryEntry> bank(const QList<MemoryEntry>& stored) {
    QList<MemoryEntry> rows;
    for (int n = 1; n <= kMemoriesPerBank; ++n) rows << emptyMemory(n);
    for (const MemoryEntry& e : stored) rows[int(leadingInteger(e[0])) - 1] = e;
    return rows;
}

// Fills the options dialog and presses Start; `then` runs afterwards (the dialog may still be up).
void fillOptions(QWidget* w, const QString& path, const QString& field, const QString& decimal,
                 std::function<void(CImportExport&)> then = {}) {
    auto* d = qobject_cast<CImportExport*>(w);
    ASSERT_TRUE(d);
    d->SetDlgItemText(CImportExport::IdPath, path);
    d->SetDlgItemText(CImportExport::IdFieldSeparator, field);
    d->SetDlgItemText(CImportExport::IdDecimalSeparator, decimal);
    d->DlgItem<QAbstractButton>(CImportExport::IdStart)->click();
    if (then) then(*d);
}

// The options of an import of `path` with the default separators: a CSV file, or with the
// TravelPlus option ticked (its help window closed with OK), a TravelPlus list.
void fillImportOptions(QWidget* w, const QString& path, bool travelPlus) {
    auto* d = static_cast<CImportExport*>(w);
    if (travelPlus) {
        onNextModal([](QWidget* help) { help->findChild<QAbstractButton*>("1")->click(); });
        d->DlgItem<QAbstractButton>(CImportExport::IdTravelPlus)->click();
    }
    fillOptions(w, path, travelPlus ? "," : ";", travelPlus ? "." : ",");
}

}  // namespace

TEST(ImportExport, ExportWritesTheBankInDisplayOrder) {
    EditorBench b;
    MessageBoxRecorder boxes(IDYES);
    writeBankFile(b.bankFile(1), bank({entry(3, 145500000, "THREE"), entry(10, 433000000, "TEN")}));
    CDlgMem& ed = b.open(1);
    ed.SortGrid(ColNumber, 0);  // shown from memory 99 down
    const QString csvPath = b.folder.file("bankA.csv");
    bool exportCaption = false, travelHidden = false;
    onNextModal([&](QWidget* w) {
        exportCaption = w->windowTitle() == "IC7000VYX - Export Memory";
        travelHidden = !w->findChild<QWidget*>("1210")->isVisible() && !w->findChild<QWidget*>("1315")->isVisible();
        // The default file is the bank file with ".csv".
        EXPECT_EQ(static_cast<CImportExport*>(w)->GetDlgItemText(CImportExport::IdPath), b.folder.file("MemA.csv"));
        fillOptions(w, csvPath, ";", ".");
    });
    click(ed, 1143);
    EXPECT_TRUE(exportCaption);
    EXPECT_TRUE(travelHidden);
    QFile f(csvPath);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const QList<QByteArray> lines = f.readAll().split('\n');
    ASSERT_EQ(lines.size(), 101);
    EXPECT_TRUE(lines[0].startsWith("Nr;Description;Rx Freq.;"));
    EXPECT_TRUE(lines[0].endsWith("Sel.;\r"));
    EXPECT_TRUE(lines[1].startsWith("99;"));
    EXPECT_EQ(QString::fromLatin1(lines[97]),
              "03;THREE;145500000;FM;1;100.0;88.5;023-NN;Tone; ;145500000;FM;1;100.0;88.5;023-NN;Tone;0;\r");
    EXPECT_EQ(b.ini.GetString("MemorieA", "LastFileCsv"), csvPath);
    EXPECT_EQ(b.ini.GetString("ImportExport", "Decimali"), ".");
    ASSERT_FALSE(boxes.boxes.isEmpty());
    EXPECT_EQ(boxes.boxes.last().text, "Memories exported in " + csvPath);

    // A file that cannot be made: message 181, in a box and on standard error; nothing else written.
    const QString badPath = b.folder.file("no-such-folder/bank.csv");
    onNextModal([&](QWidget* w) { fillOptions(w, badPath, ";", ","); });
    testing::internal::CaptureStderr();
    click(ed, 1143);
    const QString err = QString::fromStdString(testing::internal::GetCapturedStderr());
    EXPECT_TRUE(boxes.boxes.last().text.startsWith("Error in export file : ")) << boxes.boxes.last().text.toStdString();
    EXPECT_TRUE(err.startsWith("IC7000VYX: Error in export file : ")) << err.toStdString();
    EXPECT_FALSE(QFile::exists(badPath));
}

TEST(ImportExport, OptionsAreChecked) {
    EditorBench b;
    MessageBoxRecorder boxes(IDNO);
    b.folder.write("existing.csv", "x");
    struct Case {
        const char* name;
        bool import;
        QString path, field, decimal;
        QString message;  // the start of the message shown; the dialog stays up
    };
    const Case cases[] = {
        {"equal separators", false, b.folder.file("a.csv"), ";", ";",
         "The character separator of the fields must be different"},
        {"equal letters in another case", false, b.folder.file("a.csv"), "a", "A",
         "The character separator of the fields must be different"},
        {"empty separator", false, b.folder.file("a.csv"), "", ",",
         "The character separator of the fields must be different"},
        {"short path", false, "/tmp/ab", ";", ",", "File name not valid"},
        {"import of a missing file", true, b.folder.file("missing.csv"), ";", ",", "The file <"},
        {"export over a file, answered No", false, b.folder.file("existing.csv"), ";", ",", "The file <"},
    };
    for (const Case& c : cases) {
        boxes.boxes.clear();
        CImportExport d(&b.ini);
        d.importMode = c.import;
        bool stayed = false;
        onNextModal([&](QWidget* w) {
            fillOptions(w, c.path, c.field, c.decimal, [&](CImportExport& dlg) {
                stayed = dlg.isVisible();
                dlg.DlgItem<QAbstractButton>(2)->click();
            });
        });
        EXPECT_EQ(d.DoModal(), IDCANCEL) << c.name;
        EXPECT_TRUE(stayed) << c.name;
        ASSERT_EQ(boxes.boxes.size(), 1) << c.name;
        EXPECT_TRUE(boxes.boxes[0].text.startsWith(c.message)) << c.name << ": " << boxes.boxes[0].text.toStdString();
    }
    EXPECT_EQ(b.folder.read("existing.csv"), "x");
}

TEST(ImportExport, TravelPlusChoices) {
    EditorBench b;
    CImportExport d(&b.ini);
    d.importMode = true;
    bool helpShown = false;
    QString field, decimal;
    bool exclusive = false, pictureDrawn = false;
    onNextModal([&](QWidget* w) {
        auto* dlg = static_cast<CImportExport*>(w);
        auto* seq = dlg->DlgItem<QAbstractButton>(CImportExport::IdUseSequence);
        auto* one = dlg->DlgItem<QAbstractButton>(CImportExport::IdFromOne);
        EXPECT_FALSE(seq->isEnabled());
        onNextModal([&](QWidget* help) {
            helpShown = help->windowTitle() == "IC7000VYX - Import from ARRL TravelPlus";
            auto* picture = help->findChild<QLabel*>("1330");
            pictureDrawn = picture && !picture->pixmap().isNull();
            help->findChild<QAbstractButton*>("1")->click();
        });
        dlg->DlgItem<QAbstractButton>(CImportExport::IdTravelPlus)->click();
        field = dlg->GetDlgItemText(CImportExport::IdFieldSeparator);
        decimal = dlg->GetDlgItemText(CImportExport::IdDecimalSeparator);
        EXPECT_TRUE(seq->isEnabled());
        one->click();
        exclusive = one->isChecked() && !seq->isChecked();
        seq->click();
        exclusive = exclusive && seq->isChecked() && !one->isChecked();
        dlg->DlgItem<QAbstractButton>(2)->click();
    });
    d.DoModal();
    EXPECT_TRUE(helpShown);
    EXPECT_TRUE(pictureDrawn);
    EXPECT_EQ(field, ",");
    EXPECT_EQ(decimal, ".");
    EXPECT_TRUE(exclusive);
}

TEST(ImportExport, ImportFillsTheBankAndSynchronisesIt) {
    EditorBench b;
    MessageBoxRecorder boxes(IDYES);
    writeBankFile(b.bankFile(2), bank({entry(3, 145500000, "THREE"), entry(4, 145525000, "FOUR")}));
    CDlgMem& ed = b.open(2);
    b.folder.write("in.csv", "Nr;Description;Rx Freq.;Rx Mode;Rx Filter;\r\n"
                             "03;NEW3;146520000;usb;2;\r\n"
                             "04;BAD;146520000;XYZ;2;\r\n"
                             "120;NONE;146520000;FM;1;\r\n"
                             "07;SEVEN;7050000;LSB;1;885;\r\n");
    onNextModal([&](QWidget* w) { fillOptions(w, b.folder.file("in.csv"), ";", ","); });
    click(ed, 1144);
    const BankFileContent after = readBankFile(b.bankFile(2));
    ASSERT_EQ(after.status, BankLoadStatus::Loaded);
    EXPECT_EQ(after.records.at(3)[ColDescription], "NEW3");
    EXPECT_EQ(after.records.at(3)[ColRxMode], "usb");  // as written
    EXPECT_EQ(after.records.at(3)[ColRxFreq], "146.520.000");
    EXPECT_EQ(after.records.at(3)[ColRxTone], "100.0");  // not reached by the line
    // A mode the radio does not know is taken as written with the rest of its line.
    EXPECT_EQ(after.records.at(4)[ColDescription], "BAD");
    EXPECT_EQ(after.records.at(4)[ColRxMode], "XYZ");
    EXPECT_EQ(after.records.at(7)[ColRxTone], "67.0");  // "885,0" lies above the tone table
    EXPECT_EQ(ed.rowEntry(ed.FindRow(7))[ColDescription], "SEVEN");
    EXPECT_EQ(b.ini.GetString("MemorieB", "LastFileCsv"), b.folder.file("in.csv"));
    // Asked once; then the bank alone went to the radio.
    ASSERT_EQ(boxes.boxes.size(), 1);
    EXPECT_TRUE(boxes.boxes[0].text.startsWith("Confirm the importation of the memories from"));
    EXPECT_TRUE(b.host.events.contains("sync 2 1"));

    // Off line: imported and saved, no synchronisation.
    b.host.isOffline = true;
    b.host.events.clear();
    onNextModal([&](QWidget* w) { fillOptions(w, b.folder.file("in.csv"), ";", ","); });
    click(ed, 1144);
    EXPECT_FALSE(b.host.sawEvent("sync"));
}

// What an import brings reads back whole from the bank file: a description longer than the
// description field comes in whole, every text taken as written keeps what a line holds, and the
// memories after a line that long are all still there.
TEST(ImportExport, ImportedTextsOfAnyLengthReadBackWhole) {
    EditorBench b;
    MessageBoxRecorder boxes(IDYES);
    writeBankFile(b.bankFile(2), bank({entry(99, 145500000, "LAST")}));
    CDlgMem& ed = b.open(2);
    const QString longAscii(5000, 'D');
    const QString longCyrillic(2000, QChar(0x416));  // two bytes a letter
    QString everyColumn = "04;";
    for (int c = ColDescription; c < MemoryColumnCount; ++c) everyColumn += longCyrillic + ";";
    const QString csv = "Nr;Description;Rx Freq.;Rx Mode;Rx Filter;\r\n"
                        "03;" + longAscii + ";146520000;FM;1;\r\n" + everyColumn + "\r\n" +
                        "05;AFTER;145600000;FM;1;\r\n"
                        "06;Springfield 2 m repeater;146940000;FM;1;\r\n";
    b.folder.write("long.csv", csv.toUtf8());
    onNextModal([&](QWidget* w) { fillOptions(w, b.folder.file("long.csv"), ";", ","); });
    click(ed, 1144);

    const QByteArray file = b.folder.read("MemB.Dat");
    for (const QByteArray& line : file.split('\n')) EXPECT_LE(line.size(), limits::kLineWithEnd);
    const BankFileContent after = readBankFile(b.bankFile(2));
    ASSERT_EQ(after.status, BankLoadStatus::Loaded);
    EXPECT_FALSE(after.cutShort);
    EXPECT_EQ(after.records.size(), 99u);
    EXPECT_EQ(after.records.at(3)[ColDescription], longAscii.left(limits::kLineBytes));
    EXPECT_EQ(after.records.at(3)[ColRxFreq], "146.520.000");
    EXPECT_EQ(after.records.at(4)[ColDescription], longCyrillic.left(limits::kLineBytes / 2));
    EXPECT_EQ(after.records.at(4)[ColRxMode], longCyrillic.left(limits::kLineBytes / 2));
    EXPECT_EQ(after.records.at(4)[ColTxToneFunction], longCyrillic.left(limits::kLineBytes / 2));
    EXPECT_EQ(after.records.at(5)[ColDescription], "AFTER");
    EXPECT_EQ(after.records.at(6)[ColDescription], "Springfield 2 m repeater");
    EXPECT_EQ(after.records.at(99)[ColDescription], "LAST");
    // The editor shows what the file holds.
    for (int n : {3, 4, 5, 6, 99}) EXPECT_EQ(ed.rowEntry(ed.FindRow(n)), after.records.at(n)) << n;
}

TEST(ImportExport, TravelPlusThroughTheEditor) {
    EditorBench b;
    MessageBoxRecorder boxes(IDYES);
    writeBankFile(b.bankFile(1), bank({entry(1, 145500000, "KEEP")}));
    CDlgMem& ed = b.open(1);
    const QByteArray before = b.folder.read("MemA.Dat");
    b.folder.write("noCall.csv", "\"Sequence\",\"Output Freq\",\"Input Freq\",\"CTCSS Tone\"\r\n"
                                 "\"1\",\"146.9400\",\"+\",\"100.0\"\r\n");
    // Besides its repeater, lines the import passes over: an output and an input frequency outside
    // the radio, a sequence without a memory, no sequence.
    b.folder.write("travel.csv", "\"Sequence\",\"Location\",\"Output Freq\",\"Input Freq\",\"Call Sign\",\"CTCSS Tone\"\r\n"
                                 "\"2\",\"Town, ST\",\"146.9400\",\"+\",\"W1AW/R Newington\",\"100.0\"\r\n"
                                 "\"3\",\"City\",\"146.9400\",\"+\",\"" + QByteArray(3000, 'K') + "\",\"\"\r\n"
                                 "\"4\",\"Town\",\"147.0000\",\"-\",\"W1XX\",\"\"\r\n"

                                 "\"5\",\"Far\",\"1296.0000\",\"-\",\"K1OUT\",\"\"\r\n"
                                 "\"6\",\"Far\",\"146.9400\",\"999.0000\",\"K1IN\",\"\"\r\n"
                                 "\"120\",\"Far\",\"146.9400\",\"+\",\"K1NUM\",\"\"\r\n"
                                 "\"\",\"Far\",\"146.9400\",\"+\",\"K1SEQ\",\"\"\r\n");
    auto run = [&](const QString& file) {
        onNextModal([&, file](QWidget* w) {
            auto* d = static_cast<CImportExport*>(w);
            // The choice is kept from the last import.
            if (!d->DlgItem<QAbstractButton>(CImportExport::IdTravelPlus)->isChecked()) {
                onNextModal([](QWidget* help) { help->findChild<QAbstractButton*>("1")->click(); });
                d->DlgItem<QAbstractButton>(CImportExport::IdTravelPlus)->click();
            }
            d->SetDlgItemText(CImportExport::IdPath, b.folder.file(file));
            d->DlgItem<QAbstractButton>(CImportExport::IdStart)->click();
        });
        click(ed, 1144);
    };
    run("noCall.csv");
    EXPECT_EQ(b.folder.read("MemA.Dat"), before);
    EXPECT_TRUE(boxes.boxes.last().text.startsWith("I cannot find the \"Call Sign\" field in the import file: "));
    EXPECT_FALSE(b.host.sawEvent("sync"));

    const int boxesBefore = int(boxes.boxes.size());
    run("travel.csv");
    // The confirmation, and no word on the lines passed over.
    ASSERT_EQ(boxes.boxes.size(), boxesBefore + 1);
    EXPECT_TRUE(boxes.boxes.last().text.startsWith("Confirm the importation of the memories from "))
        << boxes.boxes.last().text.toStdString();
    const BankFileContent after = readBankFile(b.bankFile(1));
    EXPECT_EQ(after.records.at(1)[ColDescription], "KEEP");
    EXPECT_EQ(after.records.at(2)[ColDescription], "W1AW/R Newington");  // whole
    EXPECT_EQ(after.records.at(2)[ColTxFreq], "147.540.000");
    EXPECT_EQ(after.records.at(2)[ColOffset], "DUP+");
    // A call sign longer than a line of the bank file: as much as the line holds.
    EXPECT_EQ(after.records.at(3)[ColDescription], QString(int(limits::kLineBytes), 'K'));
    EXPECT_EQ(after.records.at(4)[ColDescription], "W1XX");
    EXPECT_FALSE(after.cutShort);
    EXPECT_TRUE(b.host.events.contains("sync 1 1"));
}

// A file without a single line (not even the header) ends the import: the bank file is not
// rewritten and no synchronisation writes the bank into the radio.
TEST(ImportExport, AnEmptyFileImportsNothing) {
    for (bool travelPlus : {false, true}) {
        SCOPED_TRACE(travelPlus ? "TravelPlus" : "CSV");
        EditorBench b;
        MessageBoxRecorder boxes(IDYES);
        writeBankFile(b.bankFile(1), bank({entry(1, 145500000, "KEEP")}));
        CDlgMem& ed = b.open(1);
        // Moved on in the grid: a save would write the cursor into the settings.
        ed.OnSelectMemoryNumber(40);
        const int savedRow = b.ini.GetInt("MemorieA", "RigaCorrente", -7);
        ASSERT_NE(savedRow, ed.currentRow);
        const QByteArray before = b.folder.read("MemA.Dat");
        b.folder.write("empty.csv", "");
        onNextModal([&](QWidget* w) { fillImportOptions(w, b.folder.file("empty.csv"), travelPlus); });
        click(ed, 1144);
        EXPECT_EQ(b.folder.read("MemA.Dat"), before);
        EXPECT_FALSE(b.host.sawEvent("sync"));
        EXPECT_EQ(b.ini.GetInt("MemorieA", "RigaCorrente", -7), savedRow) << "the bank was saved";
        ASSERT_EQ(boxes.boxes.size(), 1);  // the confirmation only
        EXPECT_EQ(b.ini.GetString("MemorieA", "LastFileCsv"), b.folder.file("empty.csv"));
    }
}

// A file that opens but cannot be read (here the process's own memory, whose first page reads
// as an input/output error) is told with message 184, for a CSV file and a TravelPlus list alike;
// nothing is taken from it, the bank file stays as it was and nothing goes to the radio.
TEST(ImportExport, AReadErrorIsToldAndChangesNothing) {
    for (bool travelPlus : {false, true}) {
        SCOPED_TRACE(travelPlus ? "TravelPlus" : "CSV");
        EditorBench b;
        MessageBoxRecorder boxes(IDYES);
        writeBankFile(b.bankFile(1), bank({entry(1, 145500000, "KEEP")}));
        CDlgMem& ed = b.open(1);
        const QByteArray before = b.folder.read("MemA.Dat");
        const QString unreadable = b.folder.file("unreadable.csv");
        ASSERT_TRUE(QFile::link("/proc/self/mem", unreadable));
        onNextModal([&](QWidget* w) { fillImportOptions(w, unreadable, travelPlus); });
        click(ed, 1144);
        ASSERT_EQ(boxes.boxes.size(), 2);  // the confirmation, then the error
        EXPECT_TRUE(boxes.boxes[1].text.startsWith("Error in import memory from the file : "))
            << boxes.boxes[1].text.toStdString();
        EXPECT_GT(boxes.boxes[1].text.size(), QString("Error in import memory from the file : ").size());
        EXPECT_EQ(boxes.boxes[1].type & 0xF0, unsigned(MB_ICONERROR));
        EXPECT_EQ(b.folder.read("MemA.Dat"), before);
        EXPECT_FALSE(b.host.sawEvent("sync"));
        EXPECT_EQ(ed.rowEntry(ed.FindRow(1))[ColDescription], "KEEP");
    }
}
