// The compact window: it follows the rig through the main window's notifications, asks for every
// change with a remote-control request, and replaces the main window and its companions.
#include "controls/ButtonST.h"
#include "controls/NumEdit.h"
#include "controls/Sliders.h"
#include "mainwindow/Mini.h"
#include "audio/AudioRecorder.h"
#include "mainwindow/TxRx.h"
#include "memories/QuickSet.h"
#include "shared/Registry.h"
#include "tests/mainwindow/companions/CompanionWindow.h"

#include <QAbstractButton>
#include <QMenu>
#include <QSlider>
#include <QTest>

#include <gtest/gtest.h>

using namespace vyxtest;

namespace {

// Each test gets a fresh companion window; the stored places of Mini, TxRx and QuickSet are
// deleted first so that placement starts with nothing stored.
class CompactTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The window needs a session bus; without one the test is skipped instead of failing.
        if (sessionBusMissing()) GTEST_SKIP() << "no session bus (run under scripts/test-services.sh)";
        for (const char* key : {"Top", "Bottom", "Left", "Right"}) {
            vyx::deleteProfileValue(QStringLiteral("Mini"), QString::fromLatin1(key));
            vyx::deleteProfileValue(QStringLiteral("TxRx"), QString::fromLatin1(key));
            vyx::deleteProfileValue(QStringLiteral("QuickSet"), QString::fromLatin1(key));
        }
        ASSERT_TRUE(w.start());
        // Start-up is expected to have created and initialised the global compact window and to
        // have registered it with the main window as compactWindow, the pointer through which
        // notifications reach it.
        mini = g_pMini;
        ASSERT_NE(mini, nullptr);
        ASSERT_TRUE(mini->initialised);
        ASSERT_EQ(w.dlg->compactWindow, mini) << "the window hears the main window's notifications";
    }
    bool checked(int id) const { return mini->isChecked(id); }
    // Settles first so that frames still queued reach the simulator, then keeps those starting
    // with the prefix; an empty prefix keeps every frame.
    QStringList sent(const QString& prefix) {
        w.settle();
        QStringList out;
        for (const QString& f : w.frames())
            if (f.startsWith(prefix)) out << f;
        return out;
    }
    CompanionWindow w;
    CIC7000VYXMini* mini = nullptr;
};

}  // namespace

TEST_F(CompactTest, NotificationsChangeWhatItShows) {
    auto* pre = mini->DlgItem<CMyBtnST>(CIC7000VYXMini::kPreId);
    auto* att = mini->DlgItem<CMyBtnST>(CIC7000VYXMini::kAttId);
    struct Case {
        const char* what;
        int code, value;
        std::function<void()> before;
        std::function<bool()> shows;
    } cases[] = {
        {"S 9", 20, 9, {}, [&] { return mini->GetDlgItemText(1340) == QStringLiteral("S 9"); }},
        {"S 3", 20, 3, {}, [&] { return mini->GetDlgItemText(1340) == QStringLiteral("S 3"); }},
        {"S 9+10", 20, 10, {}, [&] { return mini->GetDlgItemText(1340) == QStringLiteral("S 9+10"); }},
        {"S 9+30", 20, 12, {}, [&] { return mini->GetDlgItemText(1340) == QStringLiteral("S 9+30"); }},
        {"Att on unchecks Pre", 22, 1, [&] { pre->SetChecked(true); }, [&] { return checked(1030) && !checked(1034); }},
        {"Att off leaves Pre", 22, 0, [&] { pre->SetChecked(true); }, [&] { return !checked(1030) && checked(1034); }},
        {"Pre on unchecks Att", 24, 1, [&] { att->SetChecked(true); }, [&] { return checked(1034) && !checked(1030); }},
        {"Pre off leaves Att", 24, 0, [&] { att->SetChecked(true); }, [&] { return checked(1030) && !checked(1034); }},
        {"VFO A", 9, 1, {}, [&] { return checked(1031) && !checked(1032); }},
        {"VFO B", 10, 1, {}, [&] { return !checked(1031) && checked(1032); }},
        {"frequency", 0, 14074000,
         {}, [&] { return mini->DlgItem<CNumEdit>(1339)->GetValue() == 14074000; }},
        {"mode CW", 2, 4, {}, [&] { return mini->GetDlgItemText(1113) == QStringLiteral("CW"); }},
        {"filter 2", 4, 2, {}, [&] { return mini->GetDlgItemText(1028) == w.dlg->state.filterPrefix + "2"; }},
        {"AF gain", 69, 35, {}, [&] { return mini->afGain == 35 && mini->DlgItem<QSlider>(1271)->value() == 35; }},
        {"squelch", 71, 60, {}, [&] { return mini->squelchLevel == 60 && mini->DlgItem<QSlider>(1008)->value() == 60; }},
        {"other codes ignored", 75, 2, {}, [&] { return mini->GetDlgItemText(1340) == QStringLiteral("S 9+30"); }},
    };
    // Clearing first lets the final check see only frames sent while the notifications were shown.
    w.sim.clearReceived();
    for (const Case& c : cases) {
        // The before step presets the other button, so that for example "Att on unchecks Pre"
        // really starts with Pre checked.
        if (c.before) c.before();
        // Codes as the cases use them: 20 S-meter (10 shows S 9+10, 12 shows S 9+30), 22 Att, 24
        // Pre, 9 and 10 VFO A and B, 0 frequency, 2 mode, 4 filter, 69 AF gain, 71 squelch; code
        // 75 must leave the last S-meter text, S 9+30.
        w.dlg->SendNotification(c.code, c.value);
        EXPECT_TRUE(c.shows()) << c.what;
    }
    EXPECT_EQ(sent(""), QStringList{}) << "showing a notification asks nothing of the rig";
}

TEST_F(CompactTest, ButtonsAskTheMainWindowAndChangeNothingThemselves) {
    // Each button's request reaches the rig; the notification that follows shows the new state.
    struct Case {
        int button;
        const char* frame;
        std::function<bool()> shows;
    } cases[] = {
        {CIC7000VYXMini::kVfoBId, "07 01 FD", [&] { return checked(1032) && !checked(1031); }},
        {CIC7000VYXMini::kVfoAId, "07 00 FD", [&] { return checked(1031) && !checked(1032); }},
        {CIC7000VYXMini::kAttId, "11 12 FD", [&] { return checked(1030); }},
        {CIC7000VYXMini::kAttId, "11 00 FD", [&] { return !checked(1030); }},
        {CIC7000VYXMini::kPreId, "16 02 01 FD", [&] { return checked(1034); }},
        {CIC7000VYXMini::kPreId, "16 02 00 FD", [&] { return !checked(1034); }},
    };
    for (const auto& c : cases) {
        // As a user who lets the program finish the read-back a VFO button starts before the
        // next click: that read-back's answers show what the radio held when it was read.
        w.settle();
        w.sim.clearReceived();
        mini->DlgItem<QAbstractButton>(c.button)->click();
        EXPECT_TRUE(sent("").contains(QString::fromLatin1(c.frame))) << c.frame << " in " << sent("").join(", ").toStdString();
        // The checked state comes from the notification that follows the rig's answer, not from
        // the click itself.
        EXPECT_TRUE(c.shows()) << c.frame;
    }
    // Not heard, the buttons stay as they are although the rig was asked.
    w.dlg->compactWindow = nullptr;
    // Cases 0, 2 and 4 are VFO B, Att on and Pre on.
    for (const auto& c : {cases[0], cases[2], cases[4]}) {
        const bool before = checked(c.button);
        w.sim.clearReceived();
        mini->DlgItem<QAbstractButton>(c.button)->click();
        EXPECT_TRUE(sent("").contains(QString::fromLatin1(c.frame))) << c.frame;
        EXPECT_EQ(checked(c.button), before) << c.frame;
    }
    // Restored so that the compact window hears the main window again.
    w.dlg->compactWindow = mini;
}

TEST_F(CompactTest, SlidersSendOnlyAChangedPosition) {
    auto* af = mini->DlgItem<QSlider>(CIC7000VYXMini::kAfGainId);
    auto* sql = mini->DlgItem<QSlider>(CIC7000VYXMini::kSquelchId);
    // Known starting positions, 20 and 10, make the following setValue calls real changes that
    // must be sent.
    w.dlg->SendNotification(69, 20);
    w.dlg->SendNotification(71, 10);
    w.sim.clearReceived();
    af->setValue(40);
    // Exactly one AF gain frame, and both the compact window and the main window's state take 40.
    EXPECT_EQ(sent("14 01 ").size(), 1);
    EXPECT_EQ(mini->afGain, 40);
    EXPECT_EQ(w.dlg->state.afGainLevel, 40);
    // Released where it is: nothing more.
    emit static_cast<CMySliderControl*>(af)->notify(CIC7000VYXMini::kAfGainId, 0x202);
    EXPECT_EQ(sent("14 01 ").size(), 1);
    // A notification moves the slider without sending.
    w.dlg->SendNotification(69, 55);
    EXPECT_EQ(sent("14 01 ").size(), 1);
    EXPECT_EQ(af->value(), 55);
    sql->setValue(30);
    EXPECT_EQ(sent("14 03 ").size(), 1);
    EXPECT_EQ(w.dlg->state.squelchLevel, 30);
    // Right click: the typed percent, whole and 0 to 100 only.
    struct Typed {
        double value;
        bool sent;
    } typed[] = {{101, false}, {-1, false}, {12.5, false}, {70, true}};
    for (const Typed& t : typed) {
        w.sim.clearReceived();
        // numberHook stands in for the number prompt: it checks the 0% and 100% bounds it is shown
        // and returns the case's typed value.
        mini->numberHook = [&](double, const QString& low, const QString& high) {
            EXPECT_EQ(low, QStringLiteral("0%"));
            EXPECT_EQ(high, QStringLiteral("100%"));
            return std::optional<double>(t.value);
        };
        // 0x205 is the right-click notification that opens the prompt.
        emit static_cast<CMySliderControl*>(sql)->notify(CIC7000VYXMini::kSquelchId, 0x205);
        EXPECT_EQ(sent("14 03 ").size(), t.sent ? 1 : 0) << t.value;
    }
    EXPECT_EQ(sql->value(), 70);
    EXPECT_EQ(mini->squelchLevel, 70);
}

TEST_F(CompactTest, ATypedFrequencyOutsideTheLimitsIsIgnored) {
    const double upper = w.dlg->state.freqUpperLimit;
    auto* field = mini->DlgItem<CNumEdit>(CIC7000VYXMini::kFrequencyId);
    w.sim.clearReceived();
    // The prompt's upper bound is shown as the whole-number text of the limit; answering one hertz
    // above it must send no frequency frame.
    mini->numberHook = [&](double, const QString&, const QString& high) {
        EXPECT_EQ(high, QString::number(qint64(upper)));
        return std::optional<double>(upper + 1);
    };
    emit field->notify(CIC7000VYXMini::kFrequencyId, 0x205);
    EXPECT_EQ(sent("05 "), QStringList{});
    // 7074000.9 is inside the limits and is kept as 7074000, the fraction dropped; the frame holds
    // it as packed decimal, two digits a byte, lowest first, so 00 40 07 07 00 reads 7 074 000.
    mini->numberHook = [](double, const QString&, const QString&) { return std::optional<double>(7074000.9); };
    emit field->notify(CIC7000VYXMini::kFrequencyId, 0x205);
    EXPECT_EQ(sent("05 "), QStringList{"05 00 40 07 07 00 FD"});
    EXPECT_EQ(field->GetValue(), 7074000);
}

TEST_F(CompactTest, ModeMenuHoldsTheModelsModes) {
    auto* mode = mini->DlgItem<CMyBtnST>(CIC7000VYXMini::kModeId);
    ASSERT_NE(mode->GetMenu(), nullptr);
    QStringList names;
    for (QAction* a : mode->GetMenu()->actions()) names << a->text();
    EXPECT_EQ(names, (QStringList{"LSB", "USB", "AM", "CW", "RTTY", "FM", "WFM", "CW-R", "RTTY-R"}));
    auto* filter = mini->DlgItem<CMyBtnST>(CIC7000VYXMini::kFilterId);
    QStringList filters;
    for (QAction* a : filter->GetMenu()->actions()) filters << a->text();
    EXPECT_EQ(filters, (QStringList{"1", "2", "3"}));
    // Choosing from them acts through the main window.
    w.sim.clearReceived();
    // The fourth action is CW, so the mode frame starts with 06 03; the second filter action must
    // end it with 02 FD.
    mode->GetMenu()->actions().at(3)->trigger();
    ASSERT_FALSE(sent("06 ").isEmpty());
    EXPECT_TRUE(sent("06 ").first().startsWith(QStringLiteral("06 03 "))) << "CW: " << sent("06").join(", ").toStdString();
    w.sim.clearReceived();
    filter->GetMenu()->actions().at(1)->trigger();
    ASSERT_FALSE(sent("06 ").isEmpty());
    EXPECT_TRUE(sent("06 ").first().endsWith(QStringLiteral(" 02 FD"))) << "filter 2: " << sent("06").join(", ").toStdString();
}

TEST_F(CompactTest, MiniReplacesTheMainWindowAndFullBringsEverythingBack) {
    // With the recorder on, PlaceAudioRecorderWindow shows its window, so all three companions are
    // visible before the switch.
    w.dlg->audioRecorderMode = 1;  // the recorder is on
    w.dlg->move(200, 150);
    w.dlg->PlaceAudioRecorderWindow();
    w.dlg->PlaceQuickSetWindow();
    w.dlg->PlaceTxRxWindow();
    ASSERT_TRUE(g_pTxRx->isVisible());
    ASSERT_TRUE(g_pQuickSet->isVisible());
    ASSERT_TRUE(g_pAudioRecorder->isVisible());
    const QPoint pttPlace = g_pTxRx->pos();
    // Button 1112 on the main window is the one that switches to the compact window.
    w.dlg->DlgItem<QAbstractButton>(1112)->click();
    EXPECT_TRUE(mini->isVisible());
    EXPECT_FALSE(w.dlg->isVisible());
    EXPECT_FALSE(g_pTxRx->isVisible());
    EXPECT_FALSE(g_pQuickSet->isVisible());
    EXPECT_FALSE(g_pAudioRecorder->isVisible());
    EXPECT_EQ(w.dlg->state.miniActive, 1);
    EXPECT_EQ(mini->pos(), QPoint(200, 150)) << "nothing stored: the main window's top-left corner";
    EXPECT_EQ(mini->windowTitle(), w.dlg->windowTitle());
    EXPECT_TRUE(mini->windowFlags().testFlag(Qt::FramelessWindowHint));
    // A placement meanwhile keeps the companions hidden.
    w.dlg->PlaceTxRxWindow();
    EXPECT_FALSE(g_pTxRx->isVisible());

    // Esc does nothing.
    QTest::keyClick(mini, Qt::Key_Escape);
    EXPECT_TRUE(mini->isVisible());

    // Dragged elsewhere, then closed (as Alt+F4): acts as Full and keeps the place.
    mini->move(900, 700);
    mini->close();
    EXPECT_FALSE(mini->isVisible());
    EXPECT_TRUE(w.dlg->isVisible());
    EXPECT_EQ(w.dlg->state.miniActive, 0);
    EXPECT_TRUE(g_pTxRx->isVisible());
    EXPECT_TRUE(g_pQuickSet->isVisible());
    EXPECT_TRUE(g_pAudioRecorder->isVisible());
    EXPECT_EQ(g_pTxRx->pos(), pttPlace) << "placed again";
    EXPECT_EQ(vyx::profileInt(QStringLiteral("Mini"), QStringLiteral("Left"), 0), 900);
    EXPECT_EQ(vyx::profileInt(QStringLiteral("Mini"), QStringLiteral("Top"), 0), 700);

    // The stored place next time; a negative left opens it at the main window's right edge.
    w.dlg->OnMini();
    EXPECT_EQ(mini->pos(), QPoint(900, 700));
    mini->DlgItem<QAbstractButton>(CIC7000VYXMini::kFullId)->click();
    // A negative stored left puts its left edge at the main window's frame right edge while
    // keeping the stored top of 700.
    vyx::writeProfileInt(QStringLiteral("Mini"), QStringLiteral("Left"), -40);
    w.dlg->OnMini();
    EXPECT_EQ(mini->pos(), QPoint(w.dlg->frameGeometry().left() + w.dlg->frameGeometry().width(), 700));
    mini->OnFull();

    // Stored off both screens: it opens on the nearest one, whole.
    vyx::writeProfileInt(QStringLiteral("Mini"), QStringLiteral("Left"), 9000);
    vyx::writeProfileInt(QStringLiteral("Mini"), QStringLiteral("Top"), 3000);
    w.dlg->OnMini();
    EXPECT_EQ(mini->frameGeometry().bottomRight(), QPoint(3839, 1079)) << "the right screen's corner";
    mini->OnFull();
}

TEST_F(CompactTest, ExitEndsTheProgramAndKeepsThePlace) {
    w.dlg->OnMini();
    mini->move(640, 480);
    // Exit starts the shutdown, hides the compact window and stores 640,480 as its place.
    mini->DlgItem<QAbstractButton>(CIC7000VYXMini::kExitId)->click();
    EXPECT_TRUE(w.dlg->state.shuttingDown);
    EXPECT_FALSE(mini->isVisible());
    EXPECT_EQ(vyx::profileInt(QStringLiteral("Mini"), QStringLiteral("Left"), 0), 640);
    EXPECT_EQ(vyx::profileInt(QStringLiteral("Mini"), QStringLiteral("Top"), 0), 480);
}

TEST_F(CompactTest, TopKeepsItInFrontAndIsRemembered) {
    w.dlg->OnMini();
    EXPECT_FALSE(mini->windowFlags().testFlag(Qt::WindowStaysOnTopHint));
    // Top sets the stays-on-top flag, shows the button checked, keeps the window visible and
    // writes MiniOnTop 1 to CurrentSet; clicking again clears the flag and writes 0.
    mini->DlgItem<QAbstractButton>(CIC7000VYXMini::kTopId)->click();
    EXPECT_TRUE(mini->windowFlags().testFlag(Qt::WindowStaysOnTopHint));
    EXPECT_TRUE(checked(CIC7000VYXMini::kTopId));
    EXPECT_TRUE(mini->isVisible());
    EXPECT_EQ(w.ini().GetInt(QStringLiteral("CurrentSet"), QStringLiteral("MiniOnTop"), -1), 1);
    mini->OnFull();
    // Reopening reads MiniOnTop from CurrentSet, so the flag comes back without a click.
    w.dlg->OnMini();
    EXPECT_TRUE(mini->windowFlags().testFlag(Qt::WindowStaysOnTopHint)) << "from CurrentSet\\MiniOnTop";
    mini->DlgItem<QAbstractButton>(CIC7000VYXMini::kTopId)->click();
    EXPECT_FALSE(mini->windowFlags().testFlag(Qt::WindowStaysOnTopHint));
    EXPECT_EQ(w.ini().GetInt(QStringLiteral("CurrentSet"), QStringLiteral("MiniOnTop"), -1), 0);
    mini->OnFull();
}

TEST_F(CompactTest, DraggedByItsClientArea) {
    w.dlg->OnMini();
    const QPoint start = mini->pos();
    // Pressed on the S-meter text (no control takes the mouse there), moved, released.
    QWidget* meter = mini->GetDlgItem(CIC7000VYXMini::kSMeterId);
    // The press lands at the S-meter's centre, where no control takes the mouse, so the window
    // itself gets the drag.
    const QPoint at = meter->geometry().center();
    QTest::mousePress(mini, Qt::LeftButton, Qt::NoModifier, at);
    // The move event is built by hand to carry the held left button and the matching global
    // position; the window must then move by exactly 40,25.
    QMouseEvent move(QEvent::MouseMove, QPointF(at + QPoint(40, 25)), mini->mapToGlobal(QPointF(at + QPoint(40, 25))),
                     Qt::NoButton, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(mini, &move);
    QTest::mouseRelease(mini, Qt::LeftButton, Qt::NoModifier, at + QPoint(40, 25));
    EXPECT_EQ(mini->pos(), start + QPoint(40, 25));
    mini->OnFull();
}
