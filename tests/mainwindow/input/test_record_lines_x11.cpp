// The files of one record a line that the program writes as it ends, with a user's hands on Xvfb:
// - a text copied in another program with line breaks or a tab in it, pasted with Ctrl+V into the
//   split preset's description and the sked's description: the field shows a blank for each of
//   them, and every preset and sked saved reads back whole from the files, one record a line;
// - lines an older program wrote in the single-byte code page, whose bytes happen to form UTF-8,
//   are there in the same bytes after Exit.
#include "memories/SplitFile.h"
#include "memories/SplitPage.h"
#include "skeds/SkedEntry.h"
#include "skeds/Skeds.h"
#include "tests/mainwindow/companions/CompanionWindow.h"
#include "tests/mainwindow/input/RealInput.h"
#include "tests/support/MainLoop.h"
#include "tests/support/SimWindow.h"
#include "tests/support/XClipboard.h"

#include <QFile>
#include <QLineEdit>
#include <QTabBar>
#include <QTabWidget>
#include <QTest>

#include <gtest/gtest.h>

using namespace vyxtest;

namespace {

constexpr int kExitId = 1094;

bool shown(QWidget* w) { return w && w->isVisible() && QTest::qWaitForWindowExposed(w, 5000); }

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
    if (!shown(field) || !clickOn(field) || !pumpUntil([&] { return field->hasFocus(); }, 5000)) return false;
    if (!pressKeys({QStringLiteral("ctrl+a"), QStringLiteral("ctrl+v")})) return false;
    return pumpUntil([&] { return field->text() == QLatin1String(shows); }, 5000);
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
                EXPECT_TRUE(pumpUntil([&] { return g_pSplit->presetLines().size() == before + 1; }, 5000))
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
                EXPECT_TRUE(pumpUntil([&] { return g_pSkeds->entryList.size() == before + 1; }, 5000))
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
