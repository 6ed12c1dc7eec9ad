// The files of one record a line that the program writes, with a user's hands on Xvfb:
// - a text copied in another program with line breaks or a tab in it, pasted with Ctrl+V into the
//   split preset's description and the sked's description: the field shows a blank for each of
//   them, and every preset and sked saved reads back whole from the files, one record a line;
// - lines an older program wrote in the single-byte code page, whose bytes happen to form UTF-8,
//   are there in the same bytes after Exit;
// - two records whose texts read the same but whose bytes differ each keep their own bytes when
//   the file is written for another record, and when the other one is changed.
#include "controls/MyGridCtrl.h"
#include "memories/BankFile.h"
#include "memories/DlgMem.h"
#include "memories/MemPage.h"
#include "memories/MemoryEntry.h"
#include "memories/SplitFile.h"
#include "memories/SplitPage.h"
#include "skeds/SkedEntry.h"
#include "skeds/Skeds.h"
#include "tests/mainwindow/companions/CompanionWindow.h"
#include "tests/mainwindow/input/RealInput.h"
#include "tests/support/MainLoop.h"
#include "tests/support/SimWindow.h"
#include "tests/support/XClipboard.h"

#include <QComboBox>
#include <QFile>
#include <QLineEdit>
#include <QMap>
#include <QTabBar>
#include <QTabWidget>
#include <QTest>

#include <gtest/gtest.h>

using namespace vyxtest;

namespace {

constexpr int kExitId = 1094;

bool shown(QWidget* w) { return w && w->isVisible() && QTest::qWaitForWindowExposed(w, vyxtest::kUiReactionMs); }

// What the clipboard holds, and what the field shows once it is pasted.
struct Paste {
    const char* what;
    const char* copied;
    const char* shows;
};
const Paste kPastes[] = {
    {"LF", "Pasted A one\nPasted A two", "Pasted A one Pasted A two"},
    {"CR LF", "Pasted B one\r\nPasted B two", "Pasted B one  Pasted B two"},
    {"CR", "Pasted C one\rPasted C two", "Pasted C one Pasted C two"},
    {"TAB", "Pasted D one\tPasted D two", "Pasted D one Pasted D two"},
};

bool showTab(CIC7000VYXDlg& dlg, const QString& name) {
    QTabBar* tabs = dlg.tabCtrl()->tabBar();
    for (int i = 0; i < tabs->count(); ++i)
        if (tabs->tabText(i).remove(QLatin1Char('&')) == name) return clickOn(tabs, 1, tabs->tabRect(i).center());
    return false;
}

// Clicks into `field`, puts `copied` on the X clipboard and presses Ctrl+V; true once the field
// shows `shows`.
bool pasteInto(QLineEdit* field, XClipboardOwner& clipboard, const char* copied, const char* shows) {
    QString error;
    EXPECT_TRUE(clipboard.set(QByteArray(copied), &error)) << error.toStdString();
    if (!shown(field) || !clickOn(field) || !pumpUntil([&] { return field->hasFocus(); }, vyxtest::kUiReactionMs)) return false;
    if (!pressKeys({QStringLiteral("ctrl+a"), QStringLiteral("ctrl+v")})) return false;
    return pumpUntil([&] { return field->text() == QLatin1String(shows); }, vyxtest::kUiReactionMs);
}

// Types `text` over what the field at `id` of `page` shows.
bool typeOver(QWidget* page, int id, const QString& text) {
    auto* field = page->findChild<QLineEdit*>(QString::number(id));
    return shown(field) && clickOn(field) && pressKeys({QStringLiteral("End"), QStringLiteral("shift+Home")}) &&
           typeText(text);
}

QByteArray fileBytes(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

}  // namespace

TEST(OneLineFieldsOnX, PastedLineBreaksAndTabsBecomeBlanksAndEveryRecordReadsBackWhole) {
    if (sessionBusMissing()) GTEST_SKIP() << "no session bus (run under scripts/test-services.sh)";
    CompanionWindow w;
    w.link->settings_.showPtt = false;
    w.link->settings_.showQuickSet = false;
    w.link->settings_.showAudioRec = false;
    CMyFontDialog::SetMainWindow(w.dlg.get());
    XClipboardOwner clipboard;
    const MainLoopRun r = runMainLoop(*w.dlg, {
        [&] {
            ASSERT_TRUE(shown(w.dlg.get()));
            w.dlg->EnablePolling(false);
            // Split presets of 5 kHz, one for each paste.
            ASSERT_TRUE(showTab(*w.dlg, QStringLiteral("Split")));
            ASSERT_TRUE(pumpUntil([&] { return g_pSplit->isVisible(); }));
            auto* description = g_pSplit->DlgItem<QLineEdit>(CSplit::kDescriptionId);
            for (const Paste& p : kPastes) {
                const qsizetype before = g_pSplit->presetLines().size();
                ASSERT_TRUE(clickOn(g_pSplit->GetDlgItem(CSplit::kNewId)));
                EXPECT_TRUE(pasteInto(description, clipboard, p.copied, p.shows))
                    << "split preset, " << p.what << ": the field shows [" << description->text().toStdString() << "]";
                ASSERT_TRUE(typeOver(g_pSplit, CSplit::kSplitFieldId, QStringLiteral("5000")));
                ASSERT_TRUE(clickOn(g_pSplit->GetDlgItem(CSplit::kSaveId)));
                EXPECT_TRUE(pumpUntil([&] { return g_pSplit->presetLines().size() == before + 1; }, vyxtest::kUiReactionMs))
                    << "split preset, " << p.what << ": not saved";
            }
            // Skeds on 40 m, one for each paste, each at a minute of its own.
            ASSERT_TRUE(showTab(*w.dlg, QStringLiteral("Skeds")));
            ASSERT_TRUE(pumpUntil([&] { return g_pSkeds->isVisible(); }));
            description = g_pSkeds->DlgItem<QLineEdit>(CSkeds::kDescriptionId);
            int minute = 1;
            for (const Paste& p : kPastes) {
                const qsizetype before = g_pSkeds->entryList.size();
                ASSERT_TRUE(clickOn(g_pSkeds->GetDlgItem(CSkeds::kNewId)));
                EXPECT_TRUE(pasteInto(description, clipboard, p.copied, p.shows))
                    << "sked, " << p.what << ": the field shows [" << description->text().toStdString() << "]";
                auto* time = g_pSkeds->DlgItem<QLineEdit>(CSkeds::kTimeId);
                ASSERT_TRUE(shown(time) && clickOn(time) && pressKeys({QStringLiteral("Home")}) &&
                            typeText(QStringLiteral("12%1").arg(minute++, 2, 10, QLatin1Char('0'))));
                ASSERT_TRUE(typeOver(g_pSkeds, CSkeds::kFreqAId, QStringLiteral("7030000")));
                ASSERT_TRUE(clickOn(g_pSkeds->GetDlgItem(CSkeds::kSaveId)));
                EXPECT_TRUE(pumpUntil([&] { return g_pSkeds->entryList.size() == before + 1; }, vyxtest::kUiReactionMs))
                    << "sked, " << p.what << ": not saved";
            }
        },
        // The program writes Split.Dat and Skeds.Dat as it ends.
        [&] { ASSERT_TRUE(clickOn(w.dlg->GetDlgItem(kExitId))); },
    });
    EXPECT_EQ(r.stepsRun, 2);
    CMyFontDialog::SetMainWindow(nullptr);
    for (const auto& box : w.boxes.boxes) ADD_FAILURE() << "message box: " << box.text.toStdString();
    EXPECT_GT(clipboard.served(), 0) << "nothing was pasted from the X clipboard";

    // Read anew from the files: every record whole, its description as the field showed it.
    QStringList expected;
    for (const Paste& p : kPastes) expected << QString::fromLatin1(p.shows);
    expected.sort();
    QStringList presets;
    for (const QString& line : vyx::ParseSplitFile(fileBytes(w.folder.file(QStringLiteral("Split.Dat"))))) {
        const vyx::SplitLineFields f = vyx::ParseSplitLine(line);
        EXPECT_EQ(f.parsed, 4) << "a split preset line cut short: [" << line.toStdString() << "]";
        EXPECT_EQ(f.split, QStringLiteral("+5.000")) << line.toStdString();
        presets << f.description;
    }
    presets.sort();
    EXPECT_EQ(presets, expected);
    QStringList skeds;
    for (const QByteArray& raw : fileBytes(w.folder.file(QStringLiteral("Skeds.Dat"))).split('\n')) {
        if (raw.isEmpty()) continue;
        const QString line = QString::fromLatin1(raw.endsWith('\r') ? raw.chopped(1) : raw);
        vyx::SkedEntry sked;
        EXPECT_TRUE(vyx::ParseSked(line, &sked)) << "a sked line cut short: [" << line.toStdString() << "]";
        EXPECT_EQ(sked.stamp.size(), 12) << line.toStdString();
        EXPECT_EQ(sked.freqA, 7030000) << line.toStdString();
        skeds << sked.description;
    }
    skeds.sort();
    EXPECT_EQ(skeds, expected);
}

// Split.Dat and Skeds.Dat as an older program wrote them in the single-byte code page: "Caf" C3 A9
// and "Fu" DF 93 happen to form UTF-8 (and read as "Café" and "Fu" with a letter of another
// script), and a tab. The user starts the program and clicks Exit, which writes both files: every
// line is there in the bytes it was read with.
TEST(OneLineFieldsOnX, LinesNobodyChangedKeepTheirBytesAtExit) {
    if (sessionBusMissing()) GTEST_SKIP() << "no session bus (run under scripts/test-services.sh)";
    const QByteArray sked = " ~ 14.200.000 ~ USB ~ 2 ~ 14.250.000 ~ USB ~ 2 ~ NOSPLIT ~ VFO A ~ 0 ~ 0 ~ 0 ~ \r\n";
    const QByteArray splits = "Caf\xC3\xA9 ~ +1.500 ~ USB ~ 2\nFu\xDF\x93 ~ -600 ~ FM ~ 1\nTab\there ~ +5.000 ~ CW ~ 3\n";
    const QByteArray skeds = "209901011200 ~ Caf\xC3\xA9" + sked + "209901011300 ~ Fu\xDF\x93" + sked +
                             "209901011400 ~ Tab\there" + sked;
    SimWindowOptions options;
    options.copyBuiltFolder = true;
    options.files = [&](TempProgramFolder& folder) {
        folder.write(QStringLiteral("Split.Dat"), splits);
        folder.write(QStringLiteral("Skeds.Dat"), skeds);
    };
    SimWindow w(options);
    w.link->settings_.showPtt = false;
    w.link->settings_.showQuickSet = false;
    w.link->settings_.showAudioRec = false;
    CMyFontDialog::SetMainWindow(w.dlg.get());
    const MainLoopRun r = runMainLoop(*w.dlg, {
        [&] {
            ASSERT_TRUE(shown(w.dlg.get()));
            w.dlg->EnablePolling(false);
            ASSERT_EQ(g_pSplit->presetLines().size(), 3);
            ASSERT_EQ(g_pSkeds->entryList.size(), 3);
            EXPECT_TRUE(g_pSplit->presetLines().contains(QString::fromUtf8("Café ~ +1.500 ~ USB ~ 2")));
        },
        [&] { ASSERT_TRUE(clickOn(w.dlg->GetDlgItem(kExitId))); },
    });
    EXPECT_EQ(r.stepsRun, 2);
    CMyFontDialog::SetMainWindow(nullptr);
    // Written at the exit: the sked selected and the split preset chosen are in the settings.
    EXPECT_EQ(w.folder.read(QStringLiteral("IC7000VYX.ini")).contains("[Skeds]"), true);
    EXPECT_EQ(w.folder.read(QStringLiteral("Split.Dat")).toHex(' ').toStdString(), splits.toHex(' ').toStdString());
    EXPECT_EQ(w.folder.read(QStringLiteral("Skeds.Dat")).toHex(' ').toStdString(), skeds.toHex(' ').toStdString());
}

// "Café" as two programs wrote it: in the single-byte code page (E9) and in UTF-8 (C3 A9). Two
// records of a file hold it, the first in one form and the second in the other: bank B's memories
// 01 and 02, two split presets, two skeds of one minute. Another record is saved (the file is
// written: both keep their bytes, each in its place), then the second of the two is changed or
// deleted (the first keeps its own bytes, never those of the second), then Exit.
TEST(OneLineFieldsOnX, RecordsThatReadTheSameKeepTheirOwnBytes) {
    if (sessionBusMissing()) GTEST_SKIP() << "no session bus (run under scripts/test-services.sh)";
    const QByteArray latin = "Caf\xE9", utf8 = "Caf\xC3\xA9";
    // Bank B: memories 01 and 02 hold the two forms, 03 another text.
    QList<vyx::MemoryEntry> rows;
    for (int n = 1; n <= vyx::kMemoriesPerBank; ++n) {
        vyx::MemoryEntry e = vyx::emptyMemory(n);
        if (n <= 3) {
            e[vyx::ColDescription] = QStringLiteral("TWIN%1").arg(n);
            e[vyx::ColRxFreq] = e[vyx::ColTxFreq] = vyx::groupedFrequencyText(145500000 + 25000 * n);
            e[vyx::ColRxMode] = e[vyx::ColTxMode] = QStringLiteral("FM");
            e[vyx::ColRxFilter] = e[vyx::ColTxFilter] = QStringLiteral("1");
        }
        rows.append(e);
    }
    QByteArray bank = vyx::formatBankFile(rows);
    bank.replace("\r\nTWIN1\r\n", "\r\n" + latin + "\r\n").replace("\r\nTWIN2\r\n", "\r\n" + utf8 + "\r\n");
    const QByteArray memory1 = "\r\n01\r\n" + latin + "\r\n", memory2 = "\r\n02\r\n" + utf8 + "\r\n";
    const QByteArray split1 = latin + " ~ +1.500 ~ USB ~ 2\n", split2 = utf8 + " ~ +1.500 ~ USB ~ 2\n";
    const QByteArray skedTail = " ~ 14.200.000 ~ USB ~ 2 ~ 14.250.000 ~ USB ~ 2 ~ NOSPLIT ~ VFO A ~ 0 ~ 0 ~ 0 ~ \r\n";
    const QByteArray sked1 = "209901011200 ~ " + latin + skedTail, sked2 = "209901011200 ~ " + utf8 + skedTail;

    SimWindowOptions options;
    options.copyBuiltFolder = true;
    options.boxAnswer = 6;  // Yes to every question
    options.files = [&](TempProgramFolder& folder) {
        folder.write(QStringLiteral("MemB.Dat"), bank);
        folder.write(QStringLiteral("Split.Dat"), split1 + split2);
        folder.write(QStringLiteral("Skeds.Dat"), sked1 + sked2);
    };
    SimWindow w(options);
    w.link->settings_.showPtt = false;
    w.link->settings_.showQuickSet = false;
    w.link->settings_.showAudioRec = false;
    CMyFontDialog::SetMainWindow(w.dlg.get());
    const auto file = [&w](const char* name) { return w.folder.read(QString::fromLatin1(name)); };

    // The bank editor of bank B, opened from the Memories page; a memory's description changed in
    // the field below the grid and saved.
    CDlgMem* editor = nullptr;
    const auto openBankB = [&] {
        ASSERT_TRUE(showTab(*w.dlg, QStringLiteral("Memories")));
        ASSERT_TRUE(pumpUntil([&] { return g_pMem->isVisible(); }));
        ASSERT_TRUE(clickOn(g_pMem->GetDlgItem(CMem::kFirstBankButtonId + 1)));
        editor = g_pDlgMem[1];
        ASSERT_TRUE(shown(editor) && settled(editor));
    };
    const auto renameMemory = [&](int number, const QString& text) {
        auto* grid = editor->DlgItem<CMyGridCtrl>(1166);
        ASSERT_TRUE(grid);
        int row = -1;
        for (int r = 1; r < grid->GetRowCount() && row < 0; ++r)
            if (vyx::leadingInteger(grid->GetItemText(r, vyx::ColNumber)) == number) row = r;
        ASSERT_GE(row, 1);
        grid->EnsureVisible(row, vyx::ColRxFreq);
        QCoreApplication::processEvents();
        const QRect cell = grid->visualRect(grid->model()->index(row - 1, vyx::ColRxFreq));
        ASSERT_TRUE(clickAt(grid->viewport()->mapToGlobal(cell.center())));
        pumpUntil([&] { return !grid->IsEditing(); }, vyxtest::kUiReactionMs);
        ASSERT_TRUE(clickOn(editor->GetDlgItem(1075)));
        ASSERT_TRUE(pressKeys({QStringLiteral("ctrl+a")}));
        ASSERT_TRUE(typeText(text));
        ASSERT_TRUE(clickOn(editor->GetDlgItem(1042)));
        ASSERT_TRUE(pumpUntil([&] { return grid->GetItemText(row, vyx::ColDescription) == text; }, vyxtest::kUiReactionMs));
    };
    // Chooses entry `index` of a page's list with the keyboard, as a user steps through it.
    const auto choose = [](QWidget* page, int id, int index) {
        auto* list = page->findChild<QComboBox*>(QString::number(id));
        ASSERT_TRUE(shown(list) && clickOn(list));
        pumpUntil([&] { return list->view()->isVisible(); }, vyxtest::kUiReactionMs);
        ASSERT_TRUE(pressKeys({QStringLiteral("Escape")}));
        while (list->currentIndex() != index) {
            const int was = list->currentIndex();
            ASSERT_TRUE(pressKeys({was < index ? QStringLiteral("Down") : QStringLiteral("Up")}));
            ASSERT_TRUE(pumpUntil([&] { return list->currentIndex() != was; }, vyxtest::kUiReactionMs));
        }
    };
    // A split preset or a sked of another name saved, through the page's fields.
    const auto saveSplit = [&](const QString& name, const QString& offset) {
        ASSERT_TRUE(showTab(*w.dlg, QStringLiteral("Split")));
        ASSERT_TRUE(pumpUntil([&] { return g_pSplit->isVisible(); }));
        if (!name.isEmpty()) {
            ASSERT_TRUE(clickOn(g_pSplit->GetDlgItem(CSplit::kNewId)));
            ASSERT_TRUE(typeOver(g_pSplit, CSplit::kDescriptionId, name));
        }
        ASSERT_TRUE(typeOver(g_pSplit, CSplit::kSplitFieldId, offset));
        ASSERT_TRUE(clickOn(g_pSplit->GetDlgItem(CSplit::kSaveId)));
    };

    struct Case {
        const char* file;
        std::function<void()> saveAnother, changeSecond;
        QList<QByteArray> twins;  // the two records, as the file holds them when another is saved
        QByteArray first;  // the first of them, once the second is changed
        QByteArray second;
    };
    const Case cases[] = {
        {"Split.Dat", [&] { saveSplit(QStringLiteral("Zulu"), QStringLiteral("5000")); },
         [&] {
             choose(g_pSplit, CSplit::kDescriptionListId, 1);
             ASSERT_TRUE(pumpUntil([&] { return g_pSplit->GetDlgItemText(CSplit::kDescriptionId) == QString::fromUtf8("Café"); }));
             saveSplit(QString(), QStringLiteral("2500"));
         },
         {split1 + split2}, split1, split2},
        {"Skeds.Dat",
         [&] {
             ASSERT_TRUE(showTab(*w.dlg, QStringLiteral("Skeds")));
             ASSERT_TRUE(pumpUntil([&] { return g_pSkeds->isVisible(); }));
             ASSERT_TRUE(clickOn(g_pSkeds->GetDlgItem(CSkeds::kNewId)));
             ASSERT_TRUE(typeOver(g_pSkeds, CSkeds::kDescriptionId, QStringLiteral("Zulu")));
             ASSERT_TRUE(typeOver(g_pSkeds, CSkeds::kFreqAId, QStringLiteral("7030000")));
             ASSERT_TRUE(clickOn(g_pSkeds->GetDlgItem(CSkeds::kSaveId)));
         },
         [&] {
             // The second sked of the minute chosen in the list (after the one just saved) and deleted.
             choose(g_pSkeds, CSkeds::kSkedListId, 2);
             ASSERT_TRUE(clickOn(g_pSkeds->GetDlgItem(CSkeds::kDeleteId)));
         },
         {sked1 + sked2}, sked1, sked2},
        // Last: the editor stays open over the main window.
        {"MemB.Dat", [&] { openBankB(); renameMemory(3, QStringLiteral("THIRD")); },
         [&] { renameMemory(2, QStringLiteral("CAFE2")); }, {memory1, memory2}, memory1, memory2},
    };
    QMap<QString, QByteArray> atExit;
    const MainLoopRun r = runMainLoop(*w.dlg, {
        [&] {
            ASSERT_TRUE(shown(w.dlg.get()));
            w.dlg->EnablePolling(false);
            for (const Case& c : cases) {
                SCOPED_TRACE(c.file);
                const QByteArray before = file(c.file);
                c.saveAnother();
                ASSERT_TRUE(pumpUntil([&] { return file(c.file) != before; }, vyxtest::kUiReactionMs)) << "the file was not written";
                for (const QByteArray& twins : c.twins)
                    EXPECT_TRUE(file(c.file).contains(twins)) << file(c.file).toHex(' ').toStdString();
                const QByteArray saved = file(c.file);
                c.changeSecond();
                ASSERT_TRUE(pumpUntil([&] { return file(c.file) != saved; }, vyxtest::kUiReactionMs)) << "the file was not written";
                EXPECT_TRUE(file(c.file).contains(c.first)) << file(c.file).toHex(' ').toStdString();
                EXPECT_FALSE(file(c.file).contains(c.second)) << file(c.file).toHex(' ').toStdString();
                atExit.insert(QString::fromLatin1(c.file), file(c.file));
            }
            // The editor is put away first: it may lie over Exit.
            if (editor && editor->isVisible()) {
                editor->close();
                pumpUntil([&] { return !editor->isVisible(); });
            }
        },
        [&] { ASSERT_TRUE(clickOn(w.dlg->GetDlgItem(kExitId))); },
    });
    EXPECT_EQ(r.stepsRun, 2);
    CMyFontDialog::SetMainWindow(nullptr);
    // Nothing changed since: Exit leaves the files as they were.
    for (auto it = atExit.cbegin(); it != atExit.cend(); ++it)
        EXPECT_EQ(w.folder.read(it.key()).toHex(' ').toStdString(), it.value().toHex(' ').toStdString()) << it.key().toStdString();
}
