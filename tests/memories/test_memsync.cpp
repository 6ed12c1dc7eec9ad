// The memory synchronisation of the main window against the simulated transceiver in process:
// the dialog driven by its controls, the frames the radio receives, the bank files afterwards.
#include "memories/DlgMem.h"
#include "memories/MemPage.h"
#include "memories/SyncDialog.h"

#include "SyncWindow.h"

#include "controls/ProgressDlg.h"
#include "platform/WinTypes.h"

#include <QAbstractButton>
#include <QComboBox>
#include <QFile>
#include <QFileInfo>
#include <QPushButton>
#include <QRegularExpression>

#include <gtest/gtest.h>

#include <optional>

using namespace vyx;
using vyxtest::bankEntry;
using vyxtest::radioBlock;
using vyxtest::SyncWindow;

extern CDlgMem* g_pDlgMem[5];

namespace {

QList<MemoryEntry> blankRows() { return rowsFromContent(BankFileContent{}); }

struct RunSettings {
    int choice = 0;
    bool deleteOnRadio = false;
    bool deleteInDatabase = false;
    std::function<void(QWidget*)> before;  // more to set in the dialog
};

// Runs the synchronisation of `bank` the way a bank editor's Synchronize does, setting the
// dialog's controls and pressing Start.
bool runSync(SyncWindow& w, int bank, const RunSettings& s, MemoryHost::SyncMode mode = MemoryHost::SyncMode::Normal) {
    vyxtest::whenModal([s](QWidget* d) {
        if (auto* c = d->findChild<QComboBox*>(QStringLiteral("1291"))) c->setCurrentIndex(s.choice);
        if (auto* b = d->findChild<QAbstractButton*>(QStringLiteral("1314")); b && b->isEnabled())
            b->setChecked(s.deleteOnRadio);
        if (auto* b = d->findChild<QAbstractButton*>(QStringLiteral("1315")); b && b->isEnabled())
            b->setChecked(s.deleteInDatabase);
        if (s.before) s.before(d);
        if (auto* start = d->findChild<QAbstractButton*>(QStringLiteral("1057"))) start->click();
    });
    return w.dlg->memoryBankHost()->RunSynchronisation(bank, mode);
}

// The frames addressed to one memory of bank A: "read", "write", and the clear sequence.
QStringList framesFor(const QStringList& wire, int number) {
    const QString nn = QString::asprintf("%02d", number);
    QStringList out;
    for (int i = 0; i < wire.size(); ++i) {
        const QString& f = wire[i];
        if (f == QStringLiteral("1A 00 01 00 %1 FD").arg(nn)) out << "read";
        else if (f.startsWith(QStringLiteral("1A 00 01 00 %1 ").arg(nn)) && f.size() > 40) out << "write";
        else if (f == QStringLiteral("08 00 %1 FD").arg(nn) && i >= 2 && wire[i - 2] == "08 FD" &&
                 wire[i - 1] == "08 A0 01 FD" && i + 1 < wire.size() && wire[i + 1] == "0B FD")
            out << "clear";
    }
    return out;
}

}  // namespace

TEST(MemorySync, DecisionTableOnTheWireAndInTheFile) {
    SyncWindow w;
    ASSERT_TRUE(w.start());
    struct Memory {
        int number;
        bool inRadio, inFile;
        QStringList frames;
        QString fileName;  // description in the bank file afterwards ("" blank)
        bool inRadioAfter;
    };
    struct Run {
        const char* name;
        RunSettings settings;
        QList<Memory> memories;
    };
    const Run runs[] = {
        {"Nothing, no rule",
         {0, false, false, {}},
         {{1, false, false, {"read"}, "", false},
          {2, false, true, {"read", "write", "write"}, "FILE2", true},
          {3, true, false, {"read"}, "RADIO3", true},
          {4, true, true, {"read"}, "FILE4", true}}},
        {"Overwrite Database, blank in RTX deletes from database",
         {1, false, true, {}},
         {{2, false, true, {"read"}, "", false}, {4, true, true, {"read"}, "RADIO4", true}}},
        {"Overwrite RTX, blank in database deletes from RTX",
         {2, true, false, {}},
         {{3, true, false, {"read", "clear"}, "", false}, {4, true, true, {"read", "write"}, "FILE4", true}}},
    };
    for (const Run& run : runs) {
        QList<MemoryEntry> rows = blankRows();
        for (int n = 1; n <= 99; ++n) w.sim.clearMemory(1, n);
        for (const Memory& m : run.memories) {
            if (m.inRadio) w.sim.setMemory(1, m.number, radioBlock(1, m.number, 145000000 + m.number * 12500, QStringLiteral("RADIO%1").arg(m.number)));
            if (m.inFile) rows[m.number - 1] = bankEntry(m.number, 7000000 + m.number * 1000, QStringLiteral("FILE%1").arg(m.number));
        }
        w.writeBank(1, rows);
        w.sim.clearReceived();
        ASSERT_TRUE(runSync(w, 1, run.settings)) << run.name;
        const QStringList wire = w.wire();
        const BankFileContent after = w.readBank(1);
        ASSERT_EQ(after.status, BankLoadStatus::Loaded) << run.name;
        for (const Memory& m : run.memories) {
            EXPECT_EQ(framesFor(wire, m.number), m.frames) << run.name << " memory " << m.number;
            EXPECT_EQ(after.records.at(m.number)[ColDescription], m.fileName) << run.name << " memory " << m.number;
            EXPECT_EQ(!w.sim.memory(1, m.number).isEmpty(), m.inRadioAfter) << run.name << " memory " << m.number;
        }
        // Every memory was read once, and no other bank was touched.
        int reads = 0;
        for (const QString& f : wire) {
            if (f.startsWith("1A 00 ") && f.size() == 17) ++reads;
            EXPECT_FALSE(f.startsWith("1A 00 02") || f.startsWith("08 A0 02")) << f.toStdString();
        }
        EXPECT_EQ(reads, 99) << run.name;
        EXPECT_EQ(w.dlg->ini().GetInt("CurrentSet", "SeEsisteMem", -1), run.settings.choice) << run.name;
        EXPECT_EQ(after.records.size(), 99u);
    }
    // What a write put into the radio is the file's memory.
    MemoryFields radio;
    const QByteArray stored = w.sim.memory(1, 4);
    MemoryContent7000 block{};
    std::copy(stored.begin(), stored.end(), block.begin());
    ASSERT_TRUE(parseMemoryContent7000(block, radio));
    EXPECT_EQ(radio.description, "FILE4");
    EXPECT_EQ(radio.rx.frequencyHz, 7004000);
    EXPECT_EQ(radio.rx.mode, "USB");
}

TEST(MemorySync, AfterImportWritesTheBankAndClearsWhatItDoesNotHold) {
    SyncWindow w;
    ASSERT_TRUE(w.start());
    QList<MemoryEntry> rows = blankRows();
    rows[0] = bankEntry(1, 145500000, "ONE");
    rows[1] = bankEntry(2, 145600000, "TWO");
    rows[2] = bankEntry(3, 145700000, "BAD", "USB");
    rows[2][ColRxMode] = "DV";  // a mode the radio cannot hold in a memory
    w.writeBank(1, rows);
    w.sim.setMemory(1, 2, radioBlock(1, 2, 144000000, "OLD2"));
    w.sim.setMemory(1, 9, radioBlock(1, 9, 144000000, "OLD9"));
    w.sim.clearReceived();
    bool choiceEnabled = true, deleteInDbEnabled = true;
    RunSettings s;
    s.before = [&](QWidget* d) {
        choiceEnabled = d->findChild<QComboBox*>("1291")->isEnabled();
        deleteInDbEnabled = d->findChild<QAbstractButton*>("1315")->isEnabled();
        EXPECT_TRUE(d->findChild<QAbstractButton*>("1314")->isChecked());
        EXPECT_EQ(d->findChild<QComboBox*>("1291")->currentIndex(), 2);
        for (int b = 0; b < 5; ++b) {
            EXPECT_EQ(d->findChild<QAbstractButton*>(QString::number(1210 + b))->isChecked(), b == 0);
            EXPECT_FALSE(d->findChild<QAbstractButton*>(QString::number(1210 + b))->isEnabled());
        }
    };
    s.choice = 2;
    s.deleteOnRadio = true;
    ASSERT_TRUE(runSync(w, 1, s, MemoryHost::SyncMode::AfterImport));
    EXPECT_FALSE(choiceEnabled);
    EXPECT_FALSE(deleteInDbEnabled);
    const QStringList wire = w.wire();
    EXPECT_EQ(framesFor(wire, 1), (QStringList{"read", "write", "write"}));
    EXPECT_EQ(framesFor(wire, 2), (QStringList{"read", "write"}));
    EXPECT_EQ(framesFor(wire, 3), (QStringList{"read"}));  // never sent
    EXPECT_EQ(framesFor(wire, 9), (QStringList{"read", "clear"}));
    EXPECT_TRUE(w.sim.memory(1, 9).isEmpty());
    EXPECT_TRUE(w.sim.memory(1, 3).isEmpty());
    // The entry the radio could not take is unchanged in the file, and the user was told.
    EXPECT_EQ(w.readBank(1).records.at(3)[ColRxMode], "DV");
    bool told = false;
    for (const auto& b : w.boxes.boxes) told = told || b.text.contains("cannot take");
    EXPECT_TRUE(told);
}

// A bank file that holds more than a bank reads (here a line longer than any the program writes,
// from another program) is neither synchronised nor written: the memories beyond that line are not
// lost, nor taken as blank and cleared on the radio.
TEST(MemorySync, ABankFileReadInPartIsLeftAsItIsAndNothingIsSent) {
    SyncWindow w;
    ASSERT_TRUE(w.start());
    QList<MemoryEntry> rows = blankRows();
    rows[4] = bankEntry(5, 145500000, "FIVE");
    rows[29] = bankEntry(30, 145600000, "LONGLINE");
    rows[79] = bankEntry(80, 145700000, "FILE80");
    QByteArray bytes = formatBankFile(rows);
    bytes.replace("LONGLINE", QByteArray(2000, 'L'));
    w.folder.write("MemA.Dat", bytes);
    ASSERT_TRUE(w.readBank(1).cutShort);
    w.sim.setMemory(1, 80, radioBlock(1, 80, 144000000, "RADIO80"));
    w.sim.clearReceived();
    w.boxes.boxes.clear();
    RunSettings s;
    s.choice = 2;  // Overwrite RTX
    s.deleteOnRadio = true;
    runSync(w, 1, s);
    EXPECT_EQ(w.folder.read("MemA.Dat"), bytes);
    EXPECT_FALSE(w.sim.memory(1, 80).isEmpty());
    for (const QString& f : w.wire()) EXPECT_FALSE(f.startsWith("1A 00 01") || f.startsWith("08 A0 01")) << f.toStdString();
    bool told = false;
    for (const auto& b : w.boxes.boxes)
        told = told || (b.text.contains("MemA.Dat") && b.text.contains("holds more than a memory bank: bank A was not "
                                                                        "synchronised and the file was left as it is."));
    EXPECT_TRUE(told) << (w.boxes.boxes.isEmpty() ? std::string() : w.boxes.boxes[0].text.toStdString());
}

// A bank file read in part is written over by none of the editor's saves without the user's yes:
// not when the editor is hidden, nor by its Synchronize (which then synchronises nothing). After
// Yes the file as it was is kept beside the new one, and the memories it did not give are kept in
// the settings as unknown: the memory page's synchronisation of every bank, "If blank in database
// delete from RTX" ticked, leaves them in the radio and takes them into the bank.
TEST(MemorySync, ABankFileReadInPartIsWrittenOverOnlyWithTheUsersYes) {
    SyncWindow w;
    ASSERT_TRUE(w.start());
    QList<MemoryEntry> rows = blankRows();
    for (int n : {1, 2, 3}) rows[n - 1] = bankEntry(n, 145000000 + n * 25000, QStringLiteral("FILE%1").arg(n));
    rows[3] = bankEntry(4, 145100000, "LONGLINE");
    rows[5] = bankEntry(6, 145150000, "FILE6");
    QByteArray bytes = formatBankFile(rows);
    bytes.replace("LONGLINE", QByteArray(2000, 'L'));
    w.folder.write("MemA.Dat", bytes);
    for (int n : {4, 6, 7}) w.sim.setMemory(1, n, radioBlock(1, n, 144000000 + n * 25000, QStringLiteral("RADIO%1").arg(n)));
    CDlgMem* editor = g_pDlgMem[0];
    ASSERT_NE(editor, nullptr);
    auto questions = [&] {
        int asked = 0;
        for (const auto& b : w.boxes.boxes)
            if (b.text.contains("was not read whole")) {
                ++asked;
                EXPECT_EQ(b.type & 0xF, unsigned(MB_YESNO));
                EXPECT_TRUE(b.text.contains("96 of its memories")) << b.text.toStdString();
            }
        return asked;
    };
    auto edit = [&] {
        w.dlg->ShowMemoryBank(true, 1, 0);  // loads the file (and says it holds more)
        ASSERT_TRUE(editor->bankFileRefused());
        editor->setRowEntry(editor->FindRow(2), bankEntry(2, 145050000, "EDIT2"));
    };

    // No, when the editor is hidden and at its Synchronize: nothing written, nothing sent.
    w.boxes.answer = IDNO;
    w.sim.clearReceived();
    edit();
    w.dlg->ShowMemoryBank(false, 1, 0);
    EXPECT_EQ(questions(), 1);
    edit();
    editor->OnSynchronize();
    EXPECT_EQ(questions(), 2);
    EXPECT_EQ(w.folder.read("MemA.Dat"), bytes);
    EXPECT_FALSE(QFile::exists(w.folder.file("MemA.Dat.refused")));
    EXPECT_TRUE(w.wire().filter(QRegularExpression("^1A 00 01")).isEmpty()) << w.wire().join(" / ").toStdString();

    // Yes when it is hidden: the file goes aside, the bank is written as shown.
    w.boxes.answer = IDYES;
    w.dlg->ShowMemoryBank(false, 1, 0);
    EXPECT_EQ(questions(), 3);
    EXPECT_EQ(w.folder.read("MemA.Dat.refused"), bytes);
    QList<int> unread;
    for (int n = 4; n <= 99; ++n) unread << n;
    EXPECT_EQ(unreadBankMemories(w.dlg->ini(), 1), unread);
    const BankFileContent written = w.readBank(1);
    ASSERT_FALSE(written.cutShort);
    EXPECT_EQ(written.records.at(2)[ColDescription], "EDIT2");
    EXPECT_EQ(written.records.at(6)[ColRxFreq], "");

    w.sim.clearReceived();
    RunSettings all;
    all.deleteOnRadio = true;
    ASSERT_TRUE(runSync(w, 0, all));
    const QStringList wire = w.wire();
    for (int n : {4, 6, 7}) {
        EXPECT_EQ(framesFor(wire, n), QStringList{"read"}) << n;
        EXPECT_FALSE(w.sim.memory(1, n).isEmpty()) << n;
        EXPECT_EQ(w.readBank(1).records.at(n)[ColDescription], QStringLiteral("RADIO%1").arg(n));
    }
    EXPECT_EQ(framesFor(wire, 2), (QStringList{"read", "write", "write"}));
    // Every unread memory answered: none is unknown any more.
    EXPECT_EQ(unreadBankMemories(w.dlg->ini(), 1), QList<int>());
    EXPECT_FALSE(w.dlg->ini().KeyExists("MemorieA", "MemorieNonLette"));
}

// A bank file the synchronisation cannot write is told at once, in a box and on standard error,
// and keeps what it held.
TEST(MemorySync, ABankThatCannotBeSavedIsToldInABoxAndOnStandardError) {
    SyncWindow w;
    ASSERT_TRUE(w.start());
    w.writeBank(1, blankRows());
    w.sim.setMemory(1, 7, radioBlock(1, 7, 145500000, "SEVEN"));
    const QByteArray before = w.folder.read("MemA.Dat");
    w.boxes.boxes.clear();
    vyxtest::ReadOnlyFolder readOnly(w.folder.path());
    VYX_REQUIRE_MOUNTED(readOnly);
    testing::internal::CaptureStderr();
    runSync(w, 1, RunSettings{});
    const QString err = QString::fromStdString(testing::internal::GetCapturedStderr());
    QStringList told;
    for (const auto& b : w.boxes.boxes)
        if (b.text.startsWith("Impossible to save the memories : ")) {
            told << b.text;
            EXPECT_EQ(b.type & 0xF0, unsigned(MB_ICONERROR));
        }
    ASSERT_EQ(told.size(), 1) << w.boxes.boxes.value(0).text.toStdString();
    EXPECT_GT(told[0].size(), 34);  // with the system's reason
    EXPECT_EQ(err.count("IC7000VYX: Impossible to save the memories : "), 1) << err.toStdString();
    EXPECT_EQ(w.folder.read("MemA.Dat"), before);
}

TEST(MemorySync, BankFiles) {
    SyncWindow w;
    ASSERT_TRUE(w.start());
    w.sim.setMemory(1, 7, radioBlock(1, 7, 145500000, "SEVEN"));
    w.sim.setMemory(2, 7, radioBlock(2, 7, 145500000, "SEVEN"));
    // Without a rule, a missing bank file is made from the radio: every stored memory and
    // blank entries for the rest.
    QFile::remove(w.bankPath(1));
    ASSERT_TRUE(runSync(w, 1, RunSettings{}));
    const BankFileContent made = w.readBank(1);
    ASSERT_EQ(made.status, BankLoadStatus::Loaded);
    EXPECT_EQ(made.records.size(), 99u);
    EXPECT_EQ(made.records.at(7)[ColDescription], "SEVEN");
    EXPECT_EQ(made.records.at(8)[ColRxFreq], "");
    EXPECT_FALSE(w.sim.memory(1, 7).isEmpty());
    // Bank A has no file: it is made from the radio. Bank B's file is not a bank file: it is
    // left byte for byte and nothing is sent for it.
    QFile::remove(w.bankPath(1));
    const QByteArray foreign = "Some other file\r\n01\r\nMINE\r\n";
    w.folder.write("MemB.Dat", foreign);
    w.sim.clearReceived();
    RunSettings s;
    s.deleteOnRadio = true;
    s.before = [](QWidget* d) { d->findChild<QAbstractButton*>("1211")->setChecked(true); };
    vyxtest::whenModal([s](QWidget* d) {
        s.before(d);
        d->findChild<QAbstractButton*>("1314")->setChecked(true);
        d->findChild<QAbstractButton*>("1057")->click();
    });
    ASSERT_TRUE(w.dlg->memoryBankHost()->RunSynchronisation(0, MemoryHost::SyncMode::Normal));
    const BankFileContent a = w.readBank(1);
    ASSERT_EQ(a.status, BankLoadStatus::Loaded);
    EXPECT_EQ(a.records.size(), 99u);
    // "If blank in database delete from RTX" ticked: a missing file counts as blank: bank A's
    // memory is cleared in the radio.
    EXPECT_TRUE(w.sim.memory(1, 7).isEmpty());
    EXPECT_EQ(w.folder.read("MemB.Dat"), foreign);
    EXPECT_FALSE(w.sim.memory(2, 7).isEmpty());
    for (const QString& f : w.wire()) EXPECT_FALSE(f.startsWith("1A 00 02") || f.startsWith("08 A0 02")) << f.toStdString();
    bool told = false;
    for (const auto& b : w.boxes.boxes) told = told || (b.text.contains("MemB.Dat") && b.text.contains("not a memory bank"));
    EXPECT_TRUE(told);
}

// After the synchronisation the panel polls the radio again, whether it polled before or not.
TEST(MemorySync, CopiedMemoriesReachTheHiddenEditorAndPollingIsOnAfterwards) {
    SyncWindow w;
    ASSERT_TRUE(w.start());
    ASSERT_NE(g_pDlgMem[0], nullptr);
    ASSERT_FALSE(g_pDlgMem[0]->isVisible());
    w.sim.setMemory(1, 12, radioBlock(1, 12, 433500000, "UHF12"));
    // In memory mode a hidden editor that is reloaded does not select its memory on the radio.
    w.dlg->memoryBankHost()->setMemoryModePressed(true);
    for (bool pollingBefore : {true, false}) {
        SCOPED_TRACE(pollingBefore ? "polling on before" : "polling off before");
        w.dlg->EnablePolling(pollingBefore);
        w.sim.clearReceived();
        ASSERT_TRUE(runSync(w, 1, RunSettings{}));
        EXPECT_TRUE(w.dlg->PollingEnabled());
        EXPECT_TRUE(w.wire().filter(QRegularExpression("^08 ")).isEmpty()) << w.wire().join(" / ").toStdString();
        // The radio hears the polling's S-meter reads again.
        w.sim.clearReceived();
        EXPECT_TRUE(vyxtest::pumpUntil([&w] { return !w.wire().filter(QRegularExpression("^15 02 ")).isEmpty(); }))
            << w.wire().join(" / ").toStdString();
        // The hidden editor shows the synchronised bank, so it cannot write its old grid back.
        EXPECT_EQ(g_pDlgMem[0]->rowEntry(g_pDlgMem[0]->FindRow(12))[ColDescription], "UHF12");
    }
    g_pDlgMem[0]->SaveBank();
    EXPECT_EQ(w.readBank(1).records.at(12)[ColDescription], "UHF12");
}

TEST(MemorySync, ASilentMemoryCostsOneBound) {
    SyncWindow w;
    ASSERT_TRUE(w.start());
    w.dlg->state.replyWaitMs = 6;  // bound 300 ms per memory
    w.sim.setMemory(1, 5, radioBlock(1, 5, 145500000, "FIVE"));
    w.sim.setMemory(1, 6, radioBlock(1, 6, 145500000, "SIX"));
    w.sim.setFault(vyxsim::Fault::Silence, -1, [](const QByteArray& f) {
        return f.size() == 10 && f.mid(4, 5) == QByteArray::fromHex("1a00010005");
    });
    QElapsedTimer t;
    t.start();
    ASSERT_TRUE(runSync(w, 1, RunSettings{}));
    const qint64 elapsed = t.elapsed();
    w.sim.clearFault();
    const BankFileContent after = w.readBank(1);
    EXPECT_EQ(after.records.at(5)[ColRxFreq], "");  // unanswered: unchanged
    EXPECT_EQ(after.records.at(6)[ColDescription], "SIX");
    EXPECT_GE(elapsed, 300);
    EXPECT_LT(elapsed, 10000);
}

TEST(MemorySync, CancelAskedNoGoesOnYesKeepsWhatWasDone) {
    for (int answer : {IDNO, IDYES}) {
        SyncWindow w;
        ASSERT_TRUE(w.start());
        w.boxes.answer = answer;
        for (int n = 1; n <= 99; ++n) w.sim.setMemory(1, n, radioBlock(1, n, 145000000 + n * 10000, QStringLiteral("M%1").arg(n)));
        // Abort is pressed while memory 20 is on its way; the progress window shows the bank and
        // the memory, and the dialog behind it takes no input.
        auto pressed = std::make_shared<bool>(false);
        auto poll = std::make_shared<std::function<void()>>();
        QString caption, status, button;
        bool dialogDisabled = false;
        *poll = [&, pressed, poll] {
            if (*pressed) return;
            bool at20 = false;
            for (const QByteArray& f : w.sim.framesForRig()) at20 = at20 || f.mid(4, 5) == QByteArray::fromHex("1a00010020");
            CProgressDlg* progress = nullptr;
            for (QWidget* top : QApplication::topLevelWidgets())
                if (auto* p = qobject_cast<CProgressDlg*>(top); p && p->isVisible()) progress = p;
            if (at20 && progress) {
                *pressed = true;
                caption = progress->windowTitle();
                status = progress->StatusText();
                dialogDisabled = progress->Owner() && qobject_cast<CSincronizzaMem*>(progress->Owner()) &&
                                 !progress->Owner()->isEnabled();
                auto* abort = progress->findChild<QPushButton*>("2");
                button = abort->text();
                abort->click();
                return;
            }
            if (*poll) QTimer::singleShot(1, *poll);
        };
        QTimer::singleShot(0, *poll);
        w.sim.clearReceived();
        ASSERT_TRUE(runSync(w, 1, RunSettings{}));
        *poll = nullptr;
        ASSERT_TRUE(*pressed);
        EXPECT_EQ(caption, "IC7000VYX - Memory bank A");
        EXPECT_TRUE(QRegularExpression("^Mem\\. : [0-9]+$").match(status).hasMatch()) << status.toStdString();
        EXPECT_EQ(button, "Abort");
        EXPECT_TRUE(dialogDisabled);
        int asked = 0;
        for (const auto& b : w.boxes.boxes) asked += b.text == "Abort reading the memories?";
        EXPECT_EQ(asked, 1);
        const BankFileContent after = w.readBank(1);
        ASSERT_EQ(after.status, BankLoadStatus::Loaded);
        int copied = 0;
        for (const auto& [n, e] : after.records) copied += !e[ColRxFreq].isEmpty();
        if (answer == IDNO) {
            EXPECT_EQ(copied, 99);
        } else {
            EXPECT_GE(copied, 19);
            EXPECT_LT(copied, 30);
            EXPECT_EQ(after.records.at(1)[ColDescription], "M1");
        }
    }
}

// The bank file takes each memory as the run copies it: while memory 30 is read, the file on the
// disk holds the 29 memories before it, so an end that leaves the program no time for the rest (a
// crash, the display lost) keeps what was read.
TEST(MemorySync, TheBankFileTakesEachMemoryAsItIsRead) {
    SyncWindow w;
    ASSERT_TRUE(w.start());
    for (int n = 1; n <= 99; ++n) w.sim.setMemory(1, n, radioBlock(1, n, 145000000 + n * 10000, QStringLiteral("M%1").arg(n)));
    w.writeBank(1, blankRows());
    std::optional<BankFileContent> during;
    auto poll = std::make_shared<std::function<void()>>();
    *poll = [&w, &during, poll] {
        for (const QByteArray& f : w.sim.framesForRig())
            if (f.mid(4, 5) == QByteArray::fromHex("1a00010030")) {
                during = w.readBank(1);
                return;
            }
        QTimer::singleShot(1, *poll);
    };
    QTimer::singleShot(0, *poll);
    w.sim.clearReceived();
    ASSERT_TRUE(runSync(w, 1, RunSettings{}));
    *poll = nullptr;
    ASSERT_TRUE(during.has_value()) << "memory 30 was never read";
    ASSERT_EQ(during->status, BankLoadStatus::Loaded);
    for (int n = 1; n <= 29; ++n)
        EXPECT_EQ(during->records.at(n)[ColDescription], QStringLiteral("M%1").arg(n)) << "memory " << n;
    for (int n = 31; n <= 99; ++n) EXPECT_EQ(during->records.at(n)[ColRxFreq], "") << "memory " << n;
    EXPECT_EQ(w.readBank(1).records.at(99)[ColDescription], "M99");
}

TEST(MemorySync, ClosingStopsAtOnceWithWholeFiles) {
    SyncWindow w;
    ASSERT_TRUE(w.start());
    for (int n = 1; n <= 99; ++n) w.sim.setMemory(1, n, radioBlock(1, n, 145000000 + n * 10000, "X"));
    w.sim.setMemory(2, 1, radioBlock(2, 1, 145000000, "B"));
    auto poll = std::make_shared<std::function<void()>>();
    *poll = [&w, poll] {
        for (const QByteArray& f : w.sim.framesForRig())
            if (f.mid(4, 5) == QByteArray::fromHex("1a00010030")) {
                w.dlg->state.closing = 1;
                return;
            }
        QTimer::singleShot(1, *poll);
    };
    QTimer::singleShot(0, *poll);
    const QByteArray bankB = w.folder.read("MemB.Dat");
    w.sim.clearReceived();
    vyxtest::whenModal([](QWidget* d) { d->findChild<QAbstractButton*>("1057")->click(); });
    QElapsedTimer t;
    t.start();
    w.dlg->memoryBankHost()->RunSynchronisation(0, MemoryHost::SyncMode::Normal);
    *poll = nullptr;
    EXPECT_LT(t.elapsed(), 5000);
    const BankFileContent a = w.readBank(1);
    ASSERT_EQ(a.status, BankLoadStatus::Loaded);
    EXPECT_EQ(a.records.size(), 99u);
    EXPECT_EQ(a.records.at(1)[ColDescription], "X");
    EXPECT_EQ(a.records.at(60)[ColRxFreq], "");
    EXPECT_EQ(w.folder.read("MemB.Dat"), bankB);
    for (const QString& f : w.wire()) EXPECT_FALSE(f.startsWith("1A 00 02")) << f.toStdString();
    w.dlg->state.closing = 0;
}

TEST(MemorySync, MemoryPageSynchronizesEveryBankAndOffLineIsRefused) {
    SyncWindow w;
    ASSERT_TRUE(w.start());
    ASSERT_NE(g_pMem, nullptr);
    w.sim.setMemory(5, 99, radioBlock(5, 99, 50100000, "SIXM"));
    vyxtest::whenModal([](QWidget* d) {
        for (int b = 0; b < 5; ++b) EXPECT_TRUE(d->findChild<QAbstractButton*>(QString::number(1210 + b))->isChecked());
        d->findChild<QAbstractButton*>("1057")->click();
    });
    w.sim.clearReceived();
    g_pMem->DlgItem<QAbstractButton>(CMem::kSynchronizeId)->click();
    for (int b = 1; b <= 5; ++b) EXPECT_EQ(w.readBank(b).status, BankLoadStatus::Loaded) << b;
    EXPECT_EQ(w.readBank(5).records.at(99)[ColDescription], "SIXM");
    EXPECT_EQ(w.readBank(5).records.at(99)[ColRxFreq], "50.100.000");
    EXPECT_EQ(w.wire().filter("1A 00 ").size(), 5 * 99);

    // Off line: a message, no dialog, nothing sent.
    w.dlg->state.offline = 1;
    w.sim.clearReceived();
    w.boxes.boxes.clear();
    bool dialogShown = false;
    vyxtest::whenModal([&dialogShown](QWidget* d) {
        dialogShown = true;
        d->findChild<QAbstractButton*>("2")->click();
    }, 300);
    g_pMem->DlgItem<QAbstractButton>(CMem::kSynchronizeId)->click();  // a dialog would be closed within the click
    EXPECT_FALSE(dialogShown);
    EXPECT_TRUE(w.wire().isEmpty());
    ASSERT_EQ(w.boxes.boxes.size(), 1);
    EXPECT_TRUE(w.boxes.boxes[0].text.contains("off line"));
    w.dlg->state.offline = 0;
}

TEST(MemorySync, DialogChoicesByMode) {
    vyxtest::TempProgramFolder folder(false);
    CIni ini(folder.file("IC7000VYX.ini"));
    ini.WriteInt("CurrentSet", "SeEsisteMem", 1);
    struct Case {
        MemoryHost::SyncMode mode;
        int bank;
        bool bankChoice;
        int choice;
        bool choiceEnabled, onRadio, onRadioEnabled, inDbEnabled;
    };
    const Case cases[] = {
        {MemoryHost::SyncMode::Normal, 0, true, 1, true, false, true, true},
        {MemoryHost::SyncMode::AfterImport, 3, false, 2, false, true, true, false},
        {MemoryHost::SyncMode::Remap, 3, false, 2, false, true, false, false},
    };
    for (const Case& c : cases) {
        CSincronizzaMem d(nullptr, &ini);
        d.SetBank(c.bank, c.bankChoice);
        d.mode = c.mode;
        vyxtest::whenModal([&c](QWidget* w) {
            auto box = [w](int id) { return w->findChild<QAbstractButton*>(QString::number(id)); };
            auto* choice = w->findChild<QComboBox*>("1291");
            EXPECT_EQ(choice->currentIndex(), c.choice);
            EXPECT_EQ(choice->isEnabled(), c.choiceEnabled);
            EXPECT_EQ(choice->itemText(1), "Overwrite Database");
            EXPECT_EQ(choice->itemText(2), "Overwrite RTX");
            for (int b = 1; b <= 5; ++b) {
                EXPECT_EQ(box(1209 + b)->isChecked(), c.bank == 0 || c.bank == b) << b;
                EXPECT_EQ(box(1209 + b)->isEnabled(), c.bankChoice) << b;
            }
            EXPECT_EQ(box(1314)->isChecked(), c.onRadio);
            EXPECT_EQ(box(1314)->isEnabled(), c.onRadioEnabled);
            EXPECT_FALSE(box(1315)->isChecked());
            EXPECT_EQ(box(1315)->isEnabled(), c.inDbEnabled);
            if (c.mode == MemoryHost::SyncMode::Normal) {
                // At most one blank rule is on.
                box(1314)->click();
                box(1315)->click();
                EXPECT_FALSE(box(1314)->isChecked());
                box(1314)->click();
                EXPECT_FALSE(box(1315)->isChecked());
            }
            w->findChild<QAbstractButton*>("2")->click();
        });
        EXPECT_EQ(d.DoModal(), IDCANCEL);
    }
}

TEST(MemorySync, TheAnswerMustBeForTheBankAndMemoryAsked) {
    SyncWindow w;
    ASSERT_TRUE(w.start());
    w.dlg->EnablePolling(false);
    w.sim.setFault(vyxsim::Fault::Silence, -1, [](const QByteArray& f) {
        return f.size() == 10 && f.mid(4, 5) == QByteArray::fromHex("1a00010005");
    });
    MemorySyncRadio* radio = w.dlg->memorySyncRadio();
    ASSERT_NE(radio, nullptr);
    radio->RequestMemory(1, 5);
    ASSERT_TRUE(w.sim.waitForFrames(1, 2000));
    // Memory 5 of bank B comes by: not the one asked for.
    w.sim.sendRaw(QByteArray::fromHex("FEFEE0701A00") + radioBlock(2, 5, 145500000, "OTHER") + QByteArray(1, char(0xFD)));
    MemoryContent7000 reply{};
    EXPECT_FALSE(radio->WaitMemoryReply(1, 5, 400, {}, reply));
    w.sim.sendRaw(QByteArray::fromHex("FEFEE0701A00") + radioBlock(1, 5, 145500000, "MINE") + QByteArray(1, char(0xFD)));
    ASSERT_TRUE(radio->WaitMemoryReply(1, 5, 3000, {}, reply));
    EXPECT_EQ(QByteArray(reinterpret_cast<const char*>(&reply[38]), 4), "MINE");
    w.sim.clearFault();
}
