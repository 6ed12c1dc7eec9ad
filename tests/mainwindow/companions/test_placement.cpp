// Where the PTT window, the recorder, the quick-set window and the bank editors open beside the
// main window, on two screens side by side; how they follow the main window when it is
// minimised, restored and activated.
#include "audio/AudioRecorder.h"
#include "mainwindow/TxRx.h"
#include "memories/DlgMem.h"
#include "memories/MemPage.h"
#include "memories/QuickSet.h"
#include "shared/Registry.h"
#include "tests/mainwindow/companions/CompanionWindow.h"

#include <QAbstractButton>
#include <QApplication>
#include <QComboBox>
#include <QGuiApplication>
#include <QScreen>

#include <gtest/gtest.h>

using namespace vyxtest;

namespace {

// Profile sections whose edge keys the tests write and wipe: the PTT window, the recorder, the
// quick set and the first three bank editors, MemorieA to MemorieC.
const char* const kSections[] = {"TxRx", "AudioRecorder", "QuickSet", "MemorieA", "MemorieB", "MemorieC"};

// Deletes all four edge keys of every section, so a case starts with nothing stored. It runs in
// SetUp, in TearDown and before each case, so a place stored by one case or test cannot steer the
// next.
void clearStored() {
    for (const char* section : kSections)
        for (const char* key : {"Top", "Bottom", "Left", "Right"})
            vyx::deleteProfileValue(QString::fromLatin1(section), QString::fromLatin1(key));
}

// Stores the right and bottom edges as left + width and top + height. For example, store("TxRx",
// 50, 60, 100, 300) writes Left 50, Top 60, Right 150, Bottom 360.
void store(const QString& section, int left, int top, int width, int height) {
    vyx::writeProfileInt(section, QStringLiteral("Left"), left);
    vyx::writeProfileInt(section, QStringLiteral("Top"), top);
    vyx::writeProfileInt(section, QStringLiteral("Right"), left + width);
    vyx::writeProfileInt(section, QStringLiteral("Bottom"), top + height);
}

// The companions hidden (each stores its place as it goes).
void hideCompanions() {
    // The casts give the initializer list a single element type, QWidget*. A null pointer is
    // skipped.
    for (QWidget* c : {static_cast<QWidget*>(g_pTxRx), static_cast<QWidget*>(g_pAudioRecorder),
                       static_cast<QWidget*>(g_pQuickSet)})
        if (c) c->hide();
}

// Wholly on one of the screens.
bool onAScreen(const QRect& r) {
    // A rectangle that straddles two screens, or that reaches into space outside the available
    // geometry, gives false.
    for (const QScreen* s : QGuiApplication::screens())
        if (s->availableGeometry().contains(r)) return true;
    return false;
}

// Each test gets a fresh main window and its companions on two screens, with no stored places at
// the start or after the end.
class PlacementTest : public ::testing::Test {
protected:
    void SetUp() override {
        if (sessionBusMissing()) GTEST_SKIP() << "no session bus (run under scripts/test-services.sh)";
        // The expected places in these tests are worked out for exactly two screens, so any other
        // count fails here rather than in a confusing comparison.
        ASSERT_EQ(QGuiApplication::screens().size(), 2) << "two screens side by side";
        // Cleared before the window starts, so start() finds no places left over from an earlier
        // run.
        clearStored();
        w = std::make_unique<CompanionWindow>();
        ASSERT_TRUE(w->start());
        // The recorder is on in this set-up.
        w->dlg->audioRecorderMode = 1;
        // The same main-window place as the cases that do not move it.
        w->dlg->move(300, 200);
    }
    void TearDown() override {
        // The window is destroyed before clearStored runs, so places written while the companions
        // go away are wiped as well.
        w.reset();
        clearStored();
    }
    // The main window's edges as the placement uses them.
    QRect main() const { return w->dlg->frameGeometry(); }
    // Held in a unique_ptr so that TearDown can destroy the window at a chosen point.
    std::unique_ptr<CompanionWindow> w;
};

}  // namespace

TEST_F(PlacementTest, CompanionsOpenBesideTheMainWindowOrWhereTheyWereLeft) {
    // Each expectation is a function of the main window's frame, because that frame is known only
    // after PlaceWindows has run.
    struct Case {
        const char* what;
        QPoint mainAt;
        std::function<void()> stored;
        std::function<QPoint(const QRect& m)> ptt, recorder, quickSet;
    } cases[] = {
        {"nothing stored", {300, 200}, [] {},
         [](const QRect& m) {
             // QRect::bottom() is top + height - 1, so m.bottom() + 1 is the first row under the
             // main window. Subtracting the PTT frame's height lines up the two bottoms.
             return QPoint(m.left() - g_pTxRx->frameGeometry().width(), m.bottom() + 1 - g_pTxRx->frameGeometry().height());
         },
         [](const QRect& m) { return QPoint(m.left(), m.bottom() + 1); },
         [](const QRect& m) { return QPoint(m.right() + 2, m.bottom() + 1 - g_pQuickSet->frameGeometry().height()); }},
        // The PTT window takes the main window's right edge; the quick set, whose place that is
        // too, opens beside it instead of under it.
        {"main window at the left screen edge", {0, 200}, [] {},
         [](const QRect& m) { return QPoint(m.right() + 1, m.bottom() + 1 - g_pTxRx->frameGeometry().height()); },
         [](const QRect& m) { return QPoint(m.left(), m.bottom() + 1); },
         [](const QRect& m) {
             // Here the quick set sits directly after the PTT frame's right edge, at the same
             // bottom-aligned height.
             return QPoint(g_pTxRx->frameGeometry().right() + 1, m.bottom() + 1 - g_pQuickSet->frameGeometry().height());
         }},
        {"stored positions", {300, 200},
         [] {
             // Every stored rectangle lies wholly on one of the two screens, so each window is
             // expected at exactly its stored top-left.
             store("TxRx", 50, 60, 100, 300);
             store("AudioRecorder", 2000, 100, 300, 100);
             store("QuickSet", 1500, 700, 200, 100);
         },
         [](const QRect&) { return QPoint(50, 60); }, [](const QRect&) { return QPoint(2000, 100); },
         [](const QRect&) { return QPoint(1500, 700); }},
        {"stored with a negative left", {300, 200},
         [] {
             // The PTT window and the quick set drop the negative left for the main window's right
             // edge but keep their stored tops.
             store("TxRx", -20, 60, 100, 300);
             store("AudioRecorder", -20, 100, 300, 100);
             store("QuickSet", -20, 700, 200, 100);
         },
         // The recorder keeps its stored left, then the screens take it back whole.
         [](const QRect& m) { return QPoint(m.right() + 1, 60); }, [](const QRect&) { return QPoint(0, 100); },
         [](const QRect& m) { return QPoint(m.right() + 1, 700); }},
    };
    for (const Case& c : cases) {
        // Placed as they open: a window on the screen stays where it is.
        hideCompanions();
        // Hiding stores each companion's place, so the store is wiped after hiding, and only then
        // does the case write its own places.
        clearStored();
        c.stored();
        w->dlg->move(c.mainAt);
        w->dlg->PlaceWindows();
        // Read after placing, because PlaceWindows may move the main window as well.
        const QRect m = main();
        EXPECT_TRUE(g_pTxRx->isVisible()) << c.what;
        EXPECT_TRUE(g_pAudioRecorder->isVisible()) << c.what;
        EXPECT_TRUE(g_pQuickSet->isVisible()) << c.what;
        EXPECT_EQ(g_pTxRx->pos(), c.ptt(m)) << c.what << ": PTT";
        EXPECT_EQ(g_pAudioRecorder->pos(), c.recorder(m)) << c.what << ": recorder";
        EXPECT_EQ(g_pQuickSet->pos(), c.quickSet(m)) << c.what << ": quick set";
    }
}

TEST_F(PlacementTest, InFrontAsSetAndHiddenWhenSwitchedOff) {
    struct Case {
        int pttFront;
        bool recorderFront;
    } cases[] = {{0, false}, {1, true}, {0, true}};
    for (const Case& c : cases) {
        w->dlg->ptt.front = c.pttFront;
        w->dlg->recorderInFront = c.recorderFront;
        w->dlg->PlaceTxRxWindow();
        w->dlg->PlaceAudioRecorderWindow();
        w->dlg->PlaceQuickSetWindow();
        // Any nonzero ptt.front counts as in front.
        EXPECT_EQ(g_pTxRx->windowFlags().testFlag(Qt::WindowStaysOnTopHint), c.pttFront != 0);
        EXPECT_EQ(g_pAudioRecorder->windowFlags().testFlag(Qt::WindowStaysOnTopHint), c.recorderFront);
        EXPECT_FALSE(g_pQuickSet->windowFlags().testFlag(Qt::WindowStaysOnTopHint)) << "never in front";
        EXPECT_TRUE(g_pTxRx->isVisible() && g_pAudioRecorder->isVisible() && g_pQuickSet->isVisible());
    }
    // With these flags off, placing hides the windows rather than showing them.
    w->dlg->showPtt = false;
    w->dlg->showQuickSet = false;
    w->dlg->PlaceTxRxWindow();
    w->dlg->PlaceQuickSetWindow();
    EXPECT_FALSE(g_pTxRx->isVisible());
    EXPECT_FALSE(g_pQuickSet->isVisible());
    // Mode 0 switches the recorder off, and placing then hides it.
    w->dlg->audioRecorderMode = 0;
    w->dlg->PlaceAudioRecorderWindow();
    EXPECT_FALSE(g_pAudioRecorder->isVisible()) << "the recorder is off";
}

// The expected screens are the two in this set-up: 1920 x 1200 at the origin and 1920 x 1080 at x
// 1920.
TEST_F(PlacementTest, StoredPositionsOffTheScreensOpenOnTheNearestOneWhole) {
    struct Case {
        const char* what;
        QRect stored;
        QRect expectedScreen;
    } cases[] = {
        {"right of both screens", QRect(6000, 300, 100, 300), QRect(1920, 0, 1920, 1080)},
        {"below both (a screen that was there)", QRect(400, 2500, 100, 300), QRect(0, 0, 1920, 1200)},
        {"half off the right screen's bottom", QRect(2500, 1000, 100, 300), QRect(1920, 0, 1920, 1080)},
        {"left of both", QRect(-3000, 100, 100, 300), QRect(0, 0, 1920, 1200)},
    };
    for (const Case& c : cases) {
        hideCompanions();
        clearStored();
        // Both windows get the same stored rectangle, so both must end up on the same expected
        // screen.
        store("TxRx", c.stored.left(), c.stored.top(), c.stored.width(), c.stored.height());
        store("QuickSet", c.stored.left(), c.stored.top(), c.stored.width(), c.stored.height());
        w->dlg->PlaceTxRxWindow();
        w->dlg->PlaceQuickSetWindow();
        for (QWidget* win : {static_cast<QWidget*>(g_pTxRx), static_cast<QWidget*>(g_pQuickSet)}) {
            EXPECT_TRUE(c.expectedScreen.contains(win->frameGeometry())) << c.what << ": " << win->objectName().toStdString()
                                                                          << " at " << win->x() << "," << win->y();
        }
    }
}

TEST_F(PlacementTest, MinimisingTakesTheCompanionsAlongAndActivationLeavesThemWhereTheyAre) {
    w->dlg->PlaceWindows();
    ASSERT_TRUE(g_pTxRx->isVisible());
    const QPoint pttAt = g_pTxRx->pos();
    for (int pttFront : {0, 1}) {
        // Written through the ini for this loop. With PTTFront 1 the PTT window is expected to
        // stay shown while the main window is minimised; the recorder, set to Front 0, and the
        // quick set are expected to hide.
        w->ini().WriteInt(QStringLiteral("Setup"), QStringLiteral("PTTFront"), pttFront);
        w->ini().WriteInt(QStringLiteral("AudioRecorder"), QStringLiteral("Front"), 0);
        w->dlg->showMinimized();
        // Minimising and restoring go through the window system, so the events are pumped until
        // the state changes.
        ASSERT_TRUE(pumpUntil([&] { return w->dlg->isMinimized(); }));
        EXPECT_EQ(g_pTxRx->isVisible(), pttFront == 1) << pttFront;
        EXPECT_FALSE(g_pAudioRecorder->isVisible());
        EXPECT_FALSE(g_pQuickSet->isVisible());
        w->dlg->showNormal();
        ASSERT_TRUE(pumpUntil([&] { return !w->dlg->isMinimized(); }));
        EXPECT_TRUE(g_pTxRx->isVisible()) << pttFront;
        EXPECT_TRUE(g_pAudioRecorder->isVisible()) << pttFront;
        EXPECT_TRUE(g_pQuickSet->isVisible()) << pttFront;
        EXPECT_EQ(g_pTxRx->pos(), pttAt) << "restoring does not move it";
    }
    // Moved by the user (still shown), then the main window is activated: it stays where the
    // user left it; closed meanwhile, it opens there again when it is placed.
    g_pTxRx->move(1000, 50);
    // The PTT window is activated first so that activating the main window afterwards is a real
    // change. Reaching the active state is waited for but not required.
    g_pTxRx->activateWindow();
    pumpUntil([&] { return g_pTxRx->isActiveWindow(); }, 2000);
    w->dlg->activateWindow();
    ASSERT_TRUE(pumpUntil([&] { return w->dlg->isActiveWindow(); }));
    // Lets any handler that reacts to activation run before the position is checked.
    QApplication::processEvents();
    EXPECT_EQ(g_pTxRx->pos(), QPoint(1000, 50));
    // Closing stores the place the user left, and the later PlaceTxRxWindow call reopens the
    // window there.
    g_pTxRx->close();
    w->dlg->PlaceTxRxWindow();
    EXPECT_TRUE(g_pTxRx->isVisible());
    EXPECT_EQ(g_pTxRx->pos(), QPoint(1000, 50));
}

TEST_F(PlacementTest, BankEditorsOpenPlacedSelectedAndFollowTheirButtons) {
    ASSERT_NE(g_pMem, nullptr);
    // Bank buttons have consecutive ids starting at kFirstBankButtonId: + 1 is B and + 2 is C.
    auto* buttonB = g_pMem->DlgItem<QAbstractButton>(CMem::kFirstBankButtonId + 1);
    auto* buttonC = g_pMem->DlgItem<QAbstractButton>(CMem::kFirstBankButtonId + 2);
    ASSERT_NE(buttonB, nullptr);
    // A stored rectangle partly off the right screen.
    store("MemorieC", 3500, 200, 700, 500);
    // Bank numbers start at 1 and index g_pDlgMem from 0, so bank 3 is g_pDlgMem[2].
    w->dlg->ShowMemoryBank(true, 3, 12);
    CDlgMem* bankC = g_pDlgMem[2];
    EXPECT_TRUE(bankC->isVisible());
    EXPECT_EQ(bankC->DlgItem<QComboBox>(1287)->currentIndex(), 11) << "memory 12 is entry 11";
    // The stored 700 x 500 size is kept, while the position, which would reach x 4200, is moved
    // onto a screen.
    EXPECT_EQ(bankC->frameGeometry().size(), QSize(700, 500));
    EXPECT_TRUE(onAScreen(bankC->frameGeometry())) << bankC->x() << "," << bankC->y();
    EXPECT_TRUE(buttonC->isChecked());
    EXPECT_TRUE(bankC->windowTitle().contains(QStringLiteral(" C - ")));
    // Shown again later: where the user left it.
    bankC->move(100, 100);
    // A memory number of 0 is used when the bank is already shown; the window is expected to stay
    // where it was moved.
    w->dlg->ShowMemoryBank(true, 3, 0);
    EXPECT_EQ(bankC->pos(), QPoint(100, 100));

    w->dlg->ShowMemoryBank(true, 2, 0);
    EXPECT_TRUE(buttonB->isChecked());
    w->dlg->ShowMemoryBank(false, 2, 0);
    EXPECT_FALSE(g_pDlgMem[1]->isVisible());
    EXPECT_FALSE(buttonB->isChecked());
    // The memory page's bank buttons open and close their editors.
    auto* buttonA = g_pMem->DlgItem<QAbstractButton>(CMem::kFirstBankButtonId);
    buttonA->click();
    EXPECT_TRUE(buttonA->isChecked());
    EXPECT_TRUE(g_pDlgMem[0]->isVisible());
    buttonA->click();
    EXPECT_FALSE(g_pDlgMem[0]->isVisible());
    // Banks outside 1..5 do nothing.
    w->dlg->ShowMemoryBank(true, 6, 1);
    w->dlg->ShowMemoryBank(true, 0, 1);
}

TEST(BankEditorsIc7100, NotAvailableButtonStaysUp) {
    if (sessionBusMissing()) GTEST_SKIP() << "no session bus (run under scripts/test-services.sh)";
    CompanionWindow w(vyxsim::RigModel::IC7100);
    ASSERT_TRUE(w.start());
    auto* button = g_pMem->DlgItem<QAbstractButton>(CMem::kFirstBankButtonId);
    // Checked beforehand, so the test shows that refusing the editor takes the button back up.
    button->setChecked(true);
    // Cleared so that only the message from this call is counted.
    w.boxes.boxes.clear();
    w.dlg->ShowMemoryBank(true, 1, 5);
    ASSERT_EQ(w.boxes.boxes.size(), 1);
    EXPECT_TRUE(w.boxes.boxes.at(0).text.startsWith(QStringLiteral("Sorry but this feature is not available")));
    EXPECT_FALSE(button->isChecked());
    EXPECT_FALSE(g_pDlgMem[0]->isVisible());
    EXPECT_FALSE(g_pDlgMem7100[0]->isVisible());
}

TEST(MainWindowPlace, StoredOffTheScreensOpensOnTheNearestOne) {
    if (sessionBusMissing()) GTEST_SKIP() << "no session bus (run under scripts/test-services.sh)";
    struct Case {
        QPoint stored;
        QPoint expected;  // empty: only "on a screen"
    } cases[] = {{{300, 200}, {300, 200}}, {{7000, 100}, {}}, {{-4000, 300}, {0, 300}}};
    for (const Case& c : cases) {
        // Written before the window is built, so its start() reads them.
        vyx::writeProfileInt(QStringLiteral("CurrentSet"), QStringLiteral("MainLeft"), c.stored.x());
        vyx::writeProfileInt(QStringLiteral("CurrentSet"), QStringLiteral("MainTop"), c.stored.y());
        CompanionWindow w;
        ASSERT_TRUE(w.start());
        const QRect r = w.dlg->frameGeometry();
        EXPECT_TRUE(onAScreen(r)) << c.stored.x() << ": " << r.x() << "," << r.y() << " " << r.width() << "x" << r.height();
        // A default QPoint is null, which marks a case that is checked only by onAScreen.
        if (!c.expected.isNull()) {
            EXPECT_EQ(w.dlg->pos(), c.expected) << c.stored.x();
        }
    }
    // Removed so that later tests open the main window at its default place.
    vyx::deleteProfileValue(QStringLiteral("CurrentSet"), QStringLiteral("MainLeft"));
    vyx::deleteProfileValue(QStringLiteral("CurrentSet"), QStringLiteral("MainTop"));
}
