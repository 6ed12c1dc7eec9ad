// The band menu, band tracking, the tuning slider, band stacking and the band scale page in the
// main window, against the simulated transceiver.
#include "mainwindow/BandScale.h"
#include "mainwindow/TonePicker.h"
#include "memories/MemoryHost.h"
#include "memories/DlgMem.h"
#include "shared/Ini.h"
#include "shared/ToolTipLoc.h"
#include "resources/StringTable.h"
#include "tests/mainwindow/bands/BandWindow.h"

#include <QAbstractButton>
#include <QApplication>
#include <QComboBox>
#include <QHelpEvent>
#include <QSlider>
#include <QTabWidget>
#include <QTimer>
#include <QToolTip>

#include <gtest/gtest.h>

using namespace vyx;
using bandtest::BandWindow;
using bandtest::inOrder;
using bandtest::pumpUntil;

TEST(BandMenu, SelectsTheBandWithItsStoredSetting) {
    BandWindow w;
    ASSERT_TRUE(w.start());
    // 2 m in WFM keeps filter 1 whatever the table holds.
    w.bands().bandTable = BandTable();  // the start-up tracked 20 m: back to the built-in plan
    w.bands().bandTable.rows[10].mode = mode::kWfm;
    w.bands().bandTable.rows[10].filter = 3;
    struct Case {
        int item;
        QString frequency, mode, button;
        int hz;
    };
    const Case cases[] = {
        {32791, "05 00 50 17 14 00 FD", "06 01 02 FD", "20 mt 14MHz", 14175000},
        {32798, "05 00 00 50 35 04 FD", "06 05 02 FD", "70 cm 430MHz", 435500000},
        {32797, "05 00 00 30 44 01 FD", "06 06 01 FD", "2 mt 144MHz", 144300000},
        {32814, "05 00 00 10 15 00 FD", "06 02 02 FD", "General", 15100000},
    };
    for (const Case& c : cases) {
        w.mark();
        w.pickMenu(1052, c.item);
        const QStringList frames = w.frames();
        ASSERT_GE(frames.size(), 2) << c.item;
        EXPECT_EQ(frames.at(0), c.frequency) << c.item;
        EXPECT_EQ(frames.at(1), c.mode) << c.item;
        EXPECT_TRUE(frames.contains(QStringLiteral("03 FD"))) << "resync after " << c.item;
        EXPECT_EQ(w.text(1052), c.button);
        EXPECT_EQ(w.display(1000), c.hz);
        EXPECT_EQ(w.dlg->state.bandTrackingOn, 1);
    }
    EXPECT_EQ(w.sim.state().frequency(), 15100000);
}

TEST(BandTracking, StoresFrequencyModeAndFilterOfTheBand) {
    BandWindow w;
    ASSERT_TRUE(w.start());
    w.dlg->EnablePolling(true);
    w.dlg->state.fullPolling = true;
    w.sim.panelSetMode(0x03, 3);
    w.sim.panelSetFrequency(14074000);
    // Full polling reads the mode and its filter in its rotation: a few seconds, many more on two
    // busy cores (the radio sends no transceive broadcast here).
    constexpr int kRotationMs = 60000;
    ASSERT_TRUE(pumpUntil([&] { return w.dlg->state.mainFrequency() == 14074000.0 && w.dlg->state.filterNumber == 3; },
                          kRotationMs));
    w.dlg->EnablePolling(false);
    // The filter is known after the frequency: a frequency answer stores it.
    w.dlg->trackBand();
    EXPECT_EQ(w.text(1052), QStringLiteral("20 mt 14MHz"));
    EXPECT_EQ(w.dlg->state.currentBand, 4);
    const BandEntry& e = w.bands().bandTable.rows[4];
    EXPECT_EQ(e.frequency, 14074000);
    EXPECT_EQ(e.mode, 3);
    EXPECT_EQ(e.filter, 3);
    auto* bandSlider = w.dlg->DlgItem<QSlider>(1236);
    ASSERT_NE(bandSlider, nullptr);
    EXPECT_EQ(bandSlider->minimum(), 14000000);
    EXPECT_EQ(bandSlider->maximum(), 14350000);
    EXPECT_EQ(bandSlider->value(), 14074000);

    // DV is not a band's mode; the band keeps the one it had.
    w.dlg->state.modeCode = mode::kDv;
    w.bands().EnterFrequency(14080000);
    EXPECT_EQ(w.bands().bandTable.rows[4].mode, 3);

    w.dlg->SaveSettings();
    EXPECT_EQ(w.dlg->ini().GetInt(QStringLiteral("Banda"), QStringLiteral("20_freq"), 0), 14080000);
    EXPECT_EQ(w.dlg->ini().GetInt(QStringLiteral("Banda"), QStringLiteral("20_filtro"), 0), 3);

    // Outside the bands: "General", and the other slider pages by 1 MHz.
    w.bands().EnterFrequency(469000000);
    EXPECT_EQ(w.text(1052), QStringLiteral("General"));
    EXPECT_EQ(w.dlg->state.currentBand, -1);
    auto* general = w.dlg->DlgItem<QSlider>(1250);
    ASSERT_NE(general, nullptr);
    EXPECT_TRUE(bandSlider->isHidden());
    EXPECT_FALSE(general->isHidden());
    EXPECT_EQ(general->minimum(), 468500000);
    EXPECT_EQ(general->maximum(), 469500000);
    w.bands().EnterFrequency(469600000);
    EXPECT_EQ(general->minimum(), 469500000);
    EXPECT_EQ(general->maximum(), 470500000);
}

namespace {

// Registers as the radio keeps them (after band code and register number): frequency, mode,
// filter, duplex and tone flags, repeater tone, tone-squelch tone, DTCS.
// 20 m: 14.200 MHz USB filter 2, DUP- and TSQL, tones 88.5 and 100.0, DTCS 754 reversed on receive.
QByteArray register20m() { return QByteArray::fromHex("0000201400" "01" "02" "12" "000885" "001000" "010754"); }
// 2 m: 145.600 MHz FM filter 1, DUP- and Tone, tones 88.5 and 100.0, DTCS 023.
QByteArray register2m() { return QByteArray::fromHex("0000604501" "05" "01" "11" "000885" "001000" "000023"); }

}  // namespace

// Recall goes through the panel's own operations: the mode as the Mode menu sets it (read back,
// the panel read again), the filter as the Filter menu does, the tones through their fields, and
// the duplex and tone buttons pressed off and on, so a duplex direction reaches the radio only
// in FM.
TEST(BandStacking, RecallSetsFrequencyModeTonesAndFunctionsOrNothing) {
    const struct {
        const char* what;
        int startHz;
        int key;  // band code << 8 | register
        QByteArray data;
        int reg;
        QStringList inOrder;
        QStringList absent;
        double hz;
        QList<int> on, off;
    } cases[] = {
        {"20 m USB with DUP- and TSQL",
         14195000,
         (0x05 << 8) | 0x02,
         register20m(),
         2,
         {"1A 01 05 02 FD", "05 00 00 20 14 00 FD", "06 01 FD", "04 FD", "06 01 02 FD", "04 FD",
          "1B 00 00 08 85 FD", "1B 01 00 10 00 FD", "1B 02 01 07 54 FD", "0F 10 FD", "0F 10 FD", "16 42 00 FD",
          "16 43 00 FD", "16 4B 00 FD", "16 43 01 FD"},
         {"0F 11 FD", "0F 12 FD", "16 42 01 FD"},
         14200000,
         {1538},
         {1049, 1051, 1037, 1540}},
        {"2 m FM with DUP- and Tone",
         145000000,
         (0x11 << 8) | 0x01,
         register2m(),
         1,
         {"1A 01 11 01 FD", "05 00 00 60 45 01 FD", "06 05 FD", "04 FD", "1B 00 00 08 85 FD", "1B 01 00 10 00 FD",
          "1B 02 00 00 23 FD", "0F 10 FD", "0F 10 FD", "16 42 00 FD", "16 43 00 FD", "16 4B 00 FD", "0F 11 FD",
          "16 42 01 FD"},
         {"0F 12 FD", "16 43 01 FD"},
         145600000,
         {1051, 1037},
         {1049, 1538, 1540}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        BandWindow w;
        w.sim.modifyState([&c](vyxsim::RigState& s) { s.bandStack[std::uint16_t(c.key)] = c.data; });
        ASSERT_TRUE(w.start());
        w.bands().EnterFrequency(c.startHz);
        w.dlg->setChecked(RigWindow::Main, 1049, true);  // DUP+ and Tone on before
        w.dlg->setChecked(RigWindow::Main, 1037, true);
        w.bands().chooseBandStackAction = [] { return 1; };
        w.mark();
        w.dlg->DlgItem<QAbstractButton>(1054 + c.reg - 1)->click();
        const QStringList frames = w.frames();
        EXPECT_TRUE(inOrder(frames, c.inOrder)) << frames.join(" / ").toStdString();
        for (const QString& a : c.absent) EXPECT_FALSE(frames.contains(a)) << a.toStdString();
        for (int id : c.on) EXPECT_TRUE(w.checked(id)) << id;
        for (int id : c.off) EXPECT_FALSE(w.checked(id)) << id;
        EXPECT_EQ(w.display(1000), c.hz);
        EXPECT_EQ(w.display(1011), 88.5);
        EXPECT_EQ(w.display(1013), 100.0);
        // Rev. only with a duplex direction.
        EXPECT_EQ(w.dlg->control(6)->isEnabled(), c.on.contains(1051));
        EXPECT_EQ(w.sim.state().mode(), std::uint8_t(c.data.at(5)));
    }
}

// A radio at another site answers after more than a second, and the link's measured delay says
// so: the recall waits for the register as long as the engine waits for its answer, and takes it.
TEST(BandStacking, ARegisterThatComesAfterASecondIsRecalled) {
    BandWindow w;
    w.sim.modifyState([](vyxsim::RigState& s) { s.bandStack[std::uint16_t((0x05 << 8) | 0x02)] = register20m(); });
    ASSERT_TRUE(w.start());
    w.bands().EnterFrequency(14195000);
    ASSERT_TRUE(w.syncWithDelay(1800));
    w.bands().chooseBandStackAction = [] { return 1; };
    w.mark();
    w.sim.setTurnaroundMs(1300);
    w.dlg->DlgItem<QAbstractButton>(1055)->click();
    // The panel's read that the recall starts goes on at the radio's full pace.
    w.sim.setTurnaroundMs(0);
    const QStringList frames = w.frames();
    EXPECT_TRUE(inOrder(frames, {"1A 01 05 02 FD", "05 00 00 20 14 00 FD"})) << frames.join(" / ").toStdString();
    EXPECT_EQ(w.display(1000), 14200000.0);
}

// Out of the bands the request asks for band code 13; a radio that does not answer changes
// nothing.
TEST(BandStacking, UnansweredRecallChangesNothing) {
    BandWindow w;
    ASSERT_TRUE(w.start());
    w.bands().EnterFrequency(470000000);
    w.sim.setFault(vyxsim::Fault::Silence, -1, [](const QByteArray& f) { return f.size() > 5 && f[4] == 0x1A && f[5] == 0x01; });
    w.mark();
    EXPECT_FALSE(w.bands().RecallBandStack(2));
    const QStringList silent = w.frames();
    ASSERT_FALSE(silent.isEmpty());
    for (const QString& f : silent) EXPECT_EQ(f, QStringLiteral("1A 01 13 02 FD"));  // asked again, nothing sent
    EXPECT_EQ(w.display(1000), 470000000.0);
}

TEST(BandStacking, SaveThroughTheChooserWritesOneRegister) {
    BandWindow w;
    ASSERT_TRUE(w.start());
    w.dlg->setChecked(RigWindow::Main, 1037, true);  // Tone and DTCS both on: the register holds Tone
    w.dlg->setChecked(RigWindow::Main, 1540, true);
    w.dlg->setChecked(RigWindow::Main, 1049, true);
    w.dlg->setChecked(RigWindow::Main, 1051, true);
    w.dlg->setText(RigWindow::Main, 1011, QStringLiteral("88.5"));
    w.dlg->setText(RigWindow::Main, 1013, QStringLiteral("100.0"));
    w.mark();
    // The real chooser: Save.
    QTimer::singleShot(0, [] {
        QWidget* modal = QApplication::activeModalWidget();
        ASSERT_NE(modal, nullptr);
        modal->findChild<QAbstractButton*>(QStringLiteral("1282"))->click();
    });
    w.dlg->DlgItem<QAbstractButton>(1054)->click();
    const QStringList frames = w.frames();
    ASSERT_EQ(frames.size(), 1) << frames.join(" / ").toStdString();
    // 20 m, register 1, 14.195 MHz USB filter 1, DUP+ and Tone.
    EXPECT_TRUE(frames.at(0).startsWith(QStringLiteral("1A 01 05 01 00 50 19 14 00 01 01 21 00 08 85 00 10 00")))
        << frames.at(0).toStdString();
    EXPECT_EQ(w.sim.state().bandStack.at((0x05 << 8) | 0x01).mid(7, 1).toHex(), QByteArray("21"));

    // Cancel does nothing.
    w.mark();
    QTimer::singleShot(0, [] {
        if (QWidget* modal = QApplication::activeModalWidget()) modal->findChild<QAbstractButton*>(QStringLiteral("2"))->click();
    });
    w.dlg->DlgItem<QAbstractButton>(1056)->click();
    {
        const QStringList rest = w.sets();
        EXPECT_TRUE(rest.isEmpty()) << rest.join(" / ").toStdString();
    }
}

TEST(BandScale, GroupsSlidersAndBandButtons) {
    BandWindow w("[CurrentSet]\r\nBande=2\r\n[Banda]\r\n17_freq=0\r\n");
    ASSERT_TRUE(w.start());
    CScale* scale = w.bands().scalePage();
    ASSERT_NE(scale, nullptr);
    QTabWidget* tabs = w.dlg->tabCtrl();
    EXPECT_EQ(tabs->widget(4), scale);
    EXPECT_EQ(tabs->tabText(4), QStringLiteral("Bands"));
    // The page shows only while its tab is chosen, never over another page.
    tabs->setCurrentIndex(9);
    w.dlg->show();
    QCoreApplication::processEvents();
    EXPECT_FALSE(scale->isVisible());
    tabs->setCurrentIndex(4);
    EXPECT_TRUE(scale->isVisible());
    ASSERT_TRUE(pumpUntil([&] { return scale->painted; }));
    EXPECT_EQ(scale->currentGroup, 2);
    const QStringList labels{QStringLiteral("20mt"), QStringLiteral("17mt"), QStringLiteral("15mt"), QStringLiteral("12mt")};
    for (int k = 0; k < 4; ++k) EXPECT_EQ(scale->GetDlgItemText(1113 + k), labels.at(k));
    auto slider = [&](int k) { return scale->DlgItem<QSlider>(1236 + k); };
    EXPECT_EQ(slider(0)->minimum(), 14000000);
    EXPECT_EQ(slider(0)->value(), 14195000);  // tracked at start
    EXPECT_EQ(slider(1)->value(), 18068000 + (18168000 - 18068000) / 2);  // no stored frequency: the middle
    vyxtest::screenshot(w.dlg.get(), QStringLiteral("bandpanel-scale"));

    // The frequency moves the first slider that holds it strictly inside its ends.
    w.bands().EnterFrequency(21200000);
    EXPECT_EQ(slider(2)->value(), 21200000);
    w.bands().EnterFrequency(18068000);  // on 17 m's lower limit
    EXPECT_EQ(slider(1)->value(), 18118000);

    // A group button and a band button.
    scale->DlgItem<QAbstractButton>(1213)->click();
    EXPECT_EQ(scale->GetDlgItemText(1116), QStringLiteral("70cm"));
    EXPECT_EQ(w.dlg->ini().GetInt(QStringLiteral("CurrentSet"), QStringLiteral("Bande"), 0), 3);
    w.mark();
    scale->DlgItem<QAbstractButton>(1114)->click();  // 6 m
    QStringList frames = w.frames();
    ASSERT_FALSE(frames.isEmpty());
    EXPECT_EQ(frames.at(0), QStringLiteral("05 00 00 50 50 00 FD"));

    // A click on a slider tunes to it; a right click asks, and the radio's limits count.
    w.mark();
    slider(0)->setValue(28300000);
    scale->OnSliderNotify(1236, 0x202);
    frames = w.frames();
    ASSERT_FALSE(frames.isEmpty());
    EXPECT_EQ(frames.at(0), QStringLiteral("05 00 00 30 28 00 FD"));
    scale->manualInput = [](double& hz, int low, int high) {
        EXPECT_EQ(low, 28000000);
        EXPECT_EQ(high, 29700000);
        hz = 7100000;
        return true;
    };
    w.mark();
    scale->OnSliderNotify(1236, 0x205);
    frames = w.frames();
    ASSERT_FALSE(frames.isEmpty());
    EXPECT_EQ(frames.at(0), QStringLiteral("05 00 00 10 07 00 FD"));
    scale->manualInput = [](double& hz, int, int) {
        hz = 480000000;
        return true;
    };
    w.mark();
    scale->OnSliderNotify(1236, 0x205);
    {
        const QStringList rest = w.sets();
        EXPECT_TRUE(rest.isEmpty()) << rest.join(" / ").toStdString();
    }

    // A group outside 1..3 shows nothing new, and its band buttons select nothing.
    scale->ShowGroup(5);
    w.mark();
    scale->DlgItem<QAbstractButton>(1113)->click();
    {
        const QStringList rest = w.sets();
        EXPECT_TRUE(rest.isEmpty()) << rest.join(" / ").toStdString();
    }
}

TEST(StoreButton, FillsTheChosenBankEditorFromThePanel) {
    BandWindow w;
    ASSERT_TRUE(w.start());
    w.dlg->state.filterNumber = 2;
    w.dlg->state.otherVfoFilter = -1;  // the other VFO's filter is not known
    w.dlg->setChecked(RigWindow::Main, 1051, true);
    w.dlg->setChecked(RigWindow::Main, 1538, true);
    w.dlg->setText(RigWindow::Main, 1013, QStringLiteral("123.0"));
    w.mark();
    QTimer::singleShot(50, [] {
        auto* ask = qobject_cast<CMyFontDialog*>(QApplication::activeModalWidget());
        ASSERT_NE(ask, nullptr);
        ask->DlgItem<QComboBox>(1288)->setCurrentIndex(1);  // bank B
        ask->DlgItem<QComboBox>(1289)->setCurrentIndex(6);  // memory 07
        ask->OnCommand(1, 0);  // OK
    });
    w.dlg->DlgItem<QAbstractButton>(5)->click();
    CDlgMem* editor = g_pDlgMem[1];
    ASSERT_NE(editor, nullptr);
    ASSERT_TRUE(pumpUntil([&] { return editor->isVisible(); }));
    EXPECT_EQ(editor->GetDlgItemText(1156), QStringLiteral("2"));
    EXPECT_EQ(editor->GetDlgItemText(1157), QStringLiteral("2"));  // never "-1"
    EXPECT_EQ(editor->GetDlgItemText(1154), w.text(1113));
    ASSERT_NE(editor->DlgItem<CNumEdit>(1082), nullptr);
    EXPECT_DOUBLE_EQ(editor->DlgItem<CNumEdit>(1082)->GetValue(), 123.0);
    auto* dupMinus = editor->DlgItem<QAbstractButton>(1051);
    ASSERT_NE(dupMinus, nullptr);
    auto* st = qobject_cast<CMyBtnST*>(dupMinus);
    EXPECT_TRUE(st ? st->IsChecked() : dupMinus->isChecked());
    ASSERT_FALSE(w.boxes.boxes.isEmpty());
    EXPECT_EQ(w.boxes.boxes.last().text, QStringLiteral("Insert the description and press Save"));
    EXPECT_TRUE(w.sets().isEmpty());  // storing in the editor sends nothing to the radio

    // The editors' tone fields open the tone picker of the main window.
    double tone = 100.0;
    QTimer::singleShot(50, [] {
        auto* picker = qobject_cast<CToniSelect*>(QApplication::activeModalWidget());
        ASSERT_NE(picker, nullptr);
        picker->OnToneButton(CToniSelect::kFirstButton);
    });
    ASSERT_NE(w.dlg->memoryBankHost(), nullptr);
    EXPECT_TRUE(w.dlg->memoryBankHost()->PickTone(tone));
    EXPECT_DOUBLE_EQ(tone, 67.0);
}

namespace {

// The tip a control shows when hovered, or a null text when none shows.
QString shownTip(QWidget* w) {
    QToolTip::hideText();
    if (!pumpUntil([] { return !QToolTip::isVisible(); })) return QStringLiteral("(a tip stays up)");
    QHelpEvent e(QEvent::ToolTip, QPoint(1, 1), w->mapToGlobal(QPoint(1, 1)));
    QApplication::sendEvent(w, &e);
    return QToolTip::isVisible() ? QToolTip::text() : QString();
}

}  // namespace

TEST(BandScale, TipsOfTheScaleTheStackingButtonsAndTheChooserObeyTheSwitch) {
    BandWindow w;
    ASSERT_TRUE(w.start());
    w.dlg->show();
    CScale* scale = w.bands().scalePage();
    ASSERT_NE(scale, nullptr);
    w.dlg->tabCtrl()->setCurrentIndex(4);
    struct Case {
        const char* what;
        std::function<QWidget*()> control;
        int stringId;
    };
    const Case cases[] = {
        {"group button", [&] { return scale->GetDlgItem(1210); }, 1329},
        {"band button", [&] { return scale->GetDlgItem(1114); }, 1332},
        {"scale", [&] { return scale->GetDlgItem(1237); }, 1158},
        {"stacking button", [&] { return w.dlg->GetDlgItem(1055); }, 1362},
    };
    for (bool on : {true, false}) {
        CToolTipLoc::SetToolTipsOn(on);
        for (const Case& c : cases) {
            QWidget* control = c.control();
            ASSERT_NE(control, nullptr) << c.what;
            EXPECT_EQ(shownTip(control), on ? vyx::loadString(c.stringId) : QString()) << c.what << " on " << on;
        }
        // The chooser that a stacking button opens: its Recall and Save buttons.
        QStringList tips;
        QTimer::singleShot(0, [&tips] {
            QWidget* modal = QApplication::activeModalWidget();
            if (!modal) return;
            for (const char* id : {"1281", "1282"}) tips << shownTip(modal->findChild<QWidget*>(QLatin1String(id)));
            modal->findChild<QAbstractButton*>(QStringLiteral("2"))->click();
        });
        w.dlg->DlgItem<QAbstractButton>(1056)->click();
        const QStringList expected = on ? QStringList{vyx::loadString(1364), vyx::loadString(1365)}
                                        : QStringList{QString(), QString()};
        EXPECT_EQ(tips, expected) << "on " << on;
    }
    CToolTipLoc::SetToolTipsOn(true);
}
