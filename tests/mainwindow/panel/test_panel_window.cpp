// The front panel in the main window, offscreen: buttons clicked, menu items picked, numbers
// typed through the right button, the wheel turned and the F-keys released, against the
// simulated transceiver through the real engine, parser and poller.
#include "app/IC7000VYXApp.h"
#include "controls/ButtonST.h"
#include "controls/NumEdit.h"
#include "controls/Sliders.h"
#include "mainwindow/IC7000VYXDlg.h"
#include "mainwindow/PanelFront.h"
#include "integration/MainDialogHost.h"
#include "memories/MemPage.h"
#include "memories/QuickSet.h"
#include "memories/SplitPage.h"
#include "shared/Ini.h"
#include "simulator/SimulatedRig.h"
#include "tests/support/SimWindow.h"
#include "tests/support/TestSupport.h"

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QElapsedTimer>
#include <QMenu>
#include <QTest>
#include <QThread>
#include <QWheelEvent>

#include <array>

#include <gtest/gtest.h>

// Frame lists print as their frames.
inline void PrintTo(const QStringList& list, std::ostream* os) { *os << list.join(QStringLiteral(" / ")).toStdString(); }

using namespace vyx;

namespace {

class Panel : public vyxtest::SimWindow {
public:
    Panel() : SimWindow(options()) {
        ok = dlg->StartWindow();
        fp = dlg->frontPanel();
        dlg->EnablePolling(false);
        if (fp) fp->numberHook = [this](double, const QString& low, const QString& high) {
            asked << low + QLatin1Char('|') + high;
            return typed;
        };
        dlg->listeners.append([this](int code, int value) { notices << QStringLiteral("%1=%2").arg(code).arg(value); });
        take();
    }
    ~Panel() override { close(); }
    static vyxtest::SimWindowOptions options() {
        vyxtest::SimWindowOptions o;
        o.radio = [](vyxsim::RigState& s) {
            s.vfoFrequency[0] = 14195000;
            s.vfoMode[0] = 0x01;
            s.vfoFilter[0] = 2;
        };
        return o;
    }
    void settle() {
        QElapsedTimer t;
        t.start();
        do {
            QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
            QThread::msleep(2);
        } while ((!dlg->engineIdle() || t.elapsed() < 40) && t.elapsed() < 5000);
    }
    QStringList take() {
        settle();
        QStringList out;
        for (const QByteArray& f : sim.framesForRig()) {
            // The meter, frequency and transmit-state reads of the poller are not the panel's.
            const QString frame = QString::fromLatin1(f.mid(4).toHex(' ').toUpper());
            if (!frame.startsWith(QLatin1String("15 ")) && frame != QLatin1String("03 FD") &&
                frame != QLatin1String("1C 00 FD"))
                out << frame;
        }
        sim.clearReceived();
        return out;
    }
    void click(int id) {
        auto* b = qobject_cast<QAbstractButton*>(dlg->GetDlgItem(id));
        ASSERT_NE(b, nullptr) << id;
        QTest::mouseClick(b, Qt::LeftButton);
    }
    void pick(int buttonId, int command) {
        auto* b = dlg->DlgItem<CMyBtnST>(buttonId);
        ASSERT_TRUE(b && b->GetMenu()) << buttonId;
        for (QAction* a : b->GetMenu()->actions())
            if (a->data().toInt() == command) {
                a->trigger();
                return;
            }
        FAIL() << "no menu item " << command;
    }
    void setFrequency(double hz) {
        typed = hz;
        QTest::mouseClick(dlg->GetDlgItem(1000), Qt::RightButton);
        take();
    }
    bool checked(int id) const { return dlg->DlgItem<CMyBtnST>(id)->IsChecked(); }

    CFrontPanel* fp = nullptr;
    bool ok = false;
    std::optional<double> typed;
    QStringList asked, notices;
};

// `expected` appears in `frames` in this order (other frames may lie between).
::testing::AssertionResult inOrder(const QStringList& frames, const QStringList& expected) {
    int at = 0;
    for (const QString& e : expected) {
        const int i = int(frames.indexOf(e, at));
        if (i < 0)
            return ::testing::AssertionFailure() << e.toStdString() << " not after " << at << " in "
                                                 << frames.join(" / ").toStdString();
        at = i + 1;
    }
    return ::testing::AssertionSuccess();
}

TEST(PanelWindow, FrequencyTypedSteppedWheeledAndKeyed) {
    Panel p;
    ASSERT_TRUE(p.ok);
    ASSERT_NE(p.fp, nullptr);
    p.typed = 14074000;
    QTest::mouseClick(p.dlg->GetDlgItem(1000), Qt::RightButton);
    EXPECT_TRUE(inOrder(p.take(), {"05 00 40 07 14 00 FD"}));
    EXPECT_EQ(p.asked.value(0), "30000|469999999");
    EXPECT_EQ(p.dlg->state.mainFrequency(), 14074000);

    // The tuning slider: a release tunes to it; its right button asks with the limits in Hz.
    auto* scale = p.dlg->DlgItem<CZipSliderCtl>(1236);
    ASSERT_NE(scale, nullptr);
    scale->setRange(14000000, 14350000);
    scale->setValue(14200000);
    emit scale->notify(1236, 0x202);
    EXPECT_TRUE(inOrder(p.take(), {"05 00 00 20 14 00 FD"}));
    EXPECT_EQ(p.dlg->state.mainFrequency(), 14200000);
    p.typed = 14074000;
    emit scale->notify(1236, 0x205);
    EXPECT_TRUE(inOrder(p.take(), {"05 00 40 07 14 00 FD"}));
    EXPECT_EQ(p.asked.last(), "30000 Hz|469999999 Hz");

    // Enter sends the displayed frequency again and leaves the window open.
    p.dlg->accept();
    EXPECT_TRUE(inOrder(p.take(), {"05 00 40 07 14 00 FD"}));
    EXPECT_TRUE(p.dlg->isVisible());

    // Outside the limits a typed value is dropped.
    p.typed = 470000000;
    QTest::mouseClick(p.dlg->GetDlgItem(1000), Qt::RightButton);
    EXPECT_EQ(p.take(), QStringList());

    struct Case {
        const char* name;
        double from;
        std::function<void(Panel&)> act;
        QStringList wire;
        double to;
    } cases[] = {
        {"+100 MHz clamped", 400000000, [](Panel& q) { q.click(1219); }, {"05 99 99 99 69 04 FD"}, 469999999},
        {"-1 kHz", 7050000, [](Panel& q) { q.click(1222); }, {"05 00 90 04 07 00 FD"}, 7049000},
        {"wheel up over +1k",
         7050000,
         [](Panel& q) {
             const QPoint at = q.dlg->GetDlgItem(1214)->geometry().center();
             QWheelEvent e(at, q.dlg->mapToGlobal(at), QPoint(), QPoint(0, 120), Qt::NoButton, Qt::NoModifier,
                           Qt::NoScrollPhase, false);
             QApplication::sendEvent(q.dlg.get(), &e);
         },
         {"05 00 10 05 07 00 FD"},
         7051000},
        {"sideways wheel does not tune",
         7050000,
         [](Panel& q) {
             const QPoint at = q.dlg->GetDlgItem(1214)->geometry().center();
             QWheelEvent e(at, q.dlg->mapToGlobal(at), QPoint(), QPoint(120, 0), Qt::NoButton, Qt::NoModifier,
                           Qt::NoScrollPhase, false);
             QApplication::sendEvent(q.dlg.get(), &e);
         },
         {},
         7050000},
        {"wheel outside the frequency area",
         7050000,
         [](Panel& q) {
             const QPoint at = q.dlg->GetDlgItem(1094)->geometry().center();
             QWheelEvent e(at, q.dlg->mapToGlobal(at), QPoint(), QPoint(0, -120), Qt::NoButton, Qt::NoModifier,
                           Qt::NoScrollPhase, false);
             QApplication::sendEvent(q.dlg.get(), &e);
         },
         {},
         7050000},
        {"F2 steps 10 MHz down", 17050000, [](Panel&) { theApp.keys.handleKey(false, 0x71, false, false); },
         {"05 00 00 05 07 00 FD"}, 7050000},
        {"Shift+F9 steps 1 Hz up",
         7050000,
         [](Panel&) {
             theApp.keys.handleKey(true, 0x10, false, true);
             theApp.keys.handleKey(false, 0x78, false, true);
             theApp.keys.handleKey(false, 0x10, false, false);
         },
         {"05 01 00 05 07 00 FD"},
         7050001},
    };
    for (const auto& c : cases) {
        p.setFrequency(c.from);
        c.act(p);
        const QStringList frames = p.take();
        QStringList tunes;
        for (const QString& f : frames)
            if (f.startsWith(QLatin1String("05 "))) tunes << f;
        EXPECT_EQ(tunes, c.wire) << c.name;
        EXPECT_EQ(p.dlg->state.mainFrequency(), c.to) << c.name;
    }
}

TEST(PanelWindow, VfoButtonsSplitAndTheSecondDisplay) {
    Panel p;
    ASSERT_TRUE(p.ok);
    p.notices.clear();
    p.click(1031);
    EXPECT_TRUE(inOrder(p.take(), {"07 00 FD", "04 FD"})) << "VFO A, then the rig is read again";
    EXPECT_TRUE(p.checked(1031));
    EXPECT_TRUE(p.notices.contains("75=1"));
    EXPECT_EQ(p.text(1043), "") << "no second frequency yet";

    p.click(1032);
    EXPECT_TRUE(inOrder(p.take(), {"07 01 FD"}));
    EXPECT_TRUE(p.checked(1032));
    EXPECT_FALSE(p.checked(1031));
    EXPECT_TRUE(p.notices.contains("75=2"));
    EXPECT_TRUE(p.text(1043).startsWith("VFO A:")) << p.text(1043).toStdString();
    EXPECT_TRUE(p.text(1043).endsWith("USB F2")) << p.text(1043).toStdString();
    // Programs reading the rig state see the VFO in use and the other VFO's frequency.
    EXPECT_EQ(p.dlg->ddeItem("RadioVFO"), "1");
    EXPECT_EQ(p.dlg->ddeItem("AltFreqDisplay"), "14195,000");

    p.click(4);
    EXPECT_TRUE(inOrder(p.take(), {"07 A0 FD"}));

    p.click(1040);
    EXPECT_TRUE(inOrder(p.take(), {"0F 01 FD", "07 00 FD", "07 01 FD"}));
    EXPECT_TRUE(p.checked(1040));
    EXPECT_EQ(p.dlg->ddeItem("RadioSplit"), "1");
    p.click(1040);
    EXPECT_TRUE(inOrder(p.take(), {"0F 00 FD"}));
    EXPECT_FALSE(p.checked(1040));
    EXPECT_EQ(p.dlg->ddeItem("RadioSplit"), "0");

    // Other windows select a VFO through the main window.
    ASSERT_TRUE(g_pMem && g_pMem->mainDialog);
    g_pMem->mainDialog->OnVfoA();
    EXPECT_TRUE(inOrder(p.take(), {"07 00 FD"}));
    EXPECT_TRUE(p.checked(1031));
    EXPECT_EQ(p.dlg->ddeItem("RadioVFO"), "0");
}

// While a direction is on, the second display and AltFreqDisplay follow the main frequency
// however it moves (a step button here); a mode without duplex shows no direction, also once the
// radio, which keeps its direction, was read again; back in FM the stored direction shows with
// the frequency it transmits on.
TEST(PanelWindow, TheTransmitFrequencyFollowsTheMainFrequencyAndTheMode) {
    Panel p;
    ASSERT_TRUE(p.ok);
    // VFO A and memory E99 for the VFO, as the shipped settings have it: a read of the rig takes
    // the radio's split and duplex from that memory.
    p.dlg->state.tempMemoryNumber = 99;
    p.dlg->state.tempMemoryBank = 5;
    p.click(1031);
    p.take();
    const auto readBack = [&p] {
        p.dlg->OnSync();
        p.dlg->waitFor(10000, [&p] { return p.dlg->engineIdle() && !p.dlg->ReadBacksPending(); });
        p.take();
    };
    p.dlg->setValue(RigWindow::Main, 1009, 600);
    p.pick(1113, 32779);  // FM
    p.setFrequency(145500000);
    p.click(1051);  // DUP -
    p.take();
    ASSERT_TRUE(p.checked(1051));
    EXPECT_EQ(p.text(1043), "TX : 144.900.000");
    EXPECT_EQ(p.dlg->ddeItem("AltFreqDisplay"), "144900,000");

    p.click(1216);  // 100 kHz up
    p.take();
    EXPECT_EQ(p.dlg->state.mainFrequency(), 145600000);
    EXPECT_EQ(p.text(1043), "TX : 145.000.000");
    EXPECT_EQ(p.dlg->ddeItem("AltFreqDisplay"), "145000,000");

    p.pick(1113, 32775);  // USB
    p.take();
    readBack();
    EXPECT_EQ(p.sim.state().duplex, 0x11) << "the radio keeps its direction";
    EXPECT_FALSE(p.checked(1051) || p.checked(1049));
    EXPECT_FALSE(p.text(1043).startsWith("TX")) << p.text(1043).toStdString();

    p.pick(1113, 32779);  // FM
    p.take();
    EXPECT_TRUE(p.checked(1051));
    EXPECT_EQ(p.text(1043), "TX : 145.000.000");
    EXPECT_EQ(p.dlg->ddeItem("AltFreqDisplay"), "145000,000");
}

TEST(PanelWindow, ModeFilterAgcAndWidthFromTheMenusAndButtons) {
    Panel p;
    ASSERT_TRUE(p.ok);
    ASSERT_EQ(p.dlg->state.modeCode, mode::kUsb);

    // What the menus offer: the filter numbers alone, the button shows them after its prefix.
    const struct {
        int button;
        QStringList entries;
    } menus[] = {
        {1028, {"1", "2", "3"}},
        {1035, {"FAST", "MID", "SLOW"}},
    };
    for (const auto& m : menus) {
        QStringList entries;
        for (QAction* a : p.dlg->DlgItem<CMyBtnST>(m.button)->GetMenu()->actions())
            if (!a->isSeparator()) entries << a->text();
        EXPECT_EQ(entries, m.entries) << m.button;
    }

    p.pick(1113, 32777);  // CW
    EXPECT_TRUE(inOrder(p.take(), {"06 03 FD", "04 FD", "11 FD"}));
    EXPECT_EQ(p.text(1113), "CW");
    EXPECT_EQ(p.sim.state().mode(), 0x03);

    p.pick(1028, 32785);  // the filter the radio has: nothing sent
    EXPECT_EQ(p.take(), QStringList());
    p.pick(1028, 32784);
    EXPECT_TRUE(inOrder(p.take(), {"06 03 01 FD", "04 FD"}));
    EXPECT_EQ(p.text(1028), p.dlg->state.filterPrefix + "1");

    p.pick(1035, 32811);
    EXPECT_TRUE(inOrder(p.take(), {"16 12 02 FD"}));
    EXPECT_EQ(p.text(1035), "AGC-M");

    // Width default of CW filter 2 after a filter change back to 2.
    p.pick(1028, 32785);
    p.take();
    p.click(1039);
    EXPECT_EQ(p.take(), (QStringList{"14 07 01 28 FD", "14 08 01 28 FD", "1A 03 09 FD"}));
    EXPECT_EQ(p.text(1278), "500 Hz");
    p.click(1233);
    EXPECT_TRUE(inOrder(p.take(), {"1A 03 10 FD"}));
    EXPECT_EQ(p.text(1278), "600 Hz");
    p.click(1232);
    p.click(1232);
    EXPECT_TRUE(inOrder(p.take(), {"1A 03 09 FD", "1A 03 08 FD"}));
    EXPECT_EQ(p.text(1278), "450 Hz");

    // The width typed on its label's right button, within the mode's range.
    p.typed = 5000;
    QTest::mouseClick(p.dlg->GetDlgItem(1278), Qt::RightButton);
    EXPECT_EQ(p.take(), QStringList());
    EXPECT_EQ(p.asked.last(), "50 Hz|3600 Hz");
    p.typed = 2400;
    QTest::mouseClick(p.dlg->GetDlgItem(1278), Qt::RightButton);
    EXPECT_TRUE(inOrder(p.take(), {"1A 03 28 FD", "14 07 01 28 FD"}));
    EXPECT_EQ(p.text(1278), "2.4 KHz");
}

// The passband shifts the radio reports, on the three labels: the radio's width of 3600 Hz in
// USB allows 900 Hz each way on each knob.
TEST(PanelWindow, PassbandShiftsAsTheRadioReportsThem) {
    Panel p;
    ASSERT_TRUE(p.ok);
    ASSERT_EQ(p.dlg->state.filterWidthHz, 3600);
    const struct {
        int inner, outer;
        const char *innerText, *outerText, *totalText;
    } cases[] = {
        {0, 0, "-900 Hz", "-900 Hz", "-1800 Hz"},
        {255, 255, "+900 Hz", "+900 Hz", "+1.8 KHz"},
        {0, 128, "-900 Hz", "+0 Hz", "-900 Hz"},
        {255, 128, "+900 Hz", "+0 Hz", "+900 Hz"},
    };
    for (const auto& c : cases) {
        p.sim.modifyState([&c](vyxsim::RigState& s) {
            s.levels[0x07] = c.inner;
            s.levels[0x08] = c.outer;
        });
        for (std::uint8_t sub : {std::uint8_t(0x07), std::uint8_t(0x08)}) {
            std::array<std::uint8_t, kParamBufferSize> read{};
            read[0] = 0xFF;
            p.dlg->SendCommand(0x14, sub, read.data(), false);
        }
        EXPECT_TRUE(vyxtest::pumpUntil([&] { return p.text(1298) == QLatin1String(c.totalText); }))
            << c.totalText << " shown as " << p.text(1298).toStdString();
        EXPECT_EQ(p.text(1283), c.innerText);
        EXPECT_EQ(p.text(1284), c.outerText);
    }
}

TEST(PanelWindow, FunctionsAndSliders) {
    Panel p;
    ASSERT_TRUE(p.ok);
    p.dlg->setChecked(RigWindow::Main, 1034, true);
    p.click(1030);
    EXPECT_EQ(p.take(), QStringList{"11 12 FD"});
    EXPECT_TRUE(p.checked(1030));
    EXPECT_FALSE(p.checked(1034));

    p.click(1049);  // DUP+ in USB
    EXPECT_EQ(p.take(), QStringList());
    EXPECT_FALSE(p.checked(1049));

    p.click(1060);
    EXPECT_TRUE(inOrder(p.take(), {"14 0D 01 28 FD", "14 1A 01 28 FD", "16 41 FD", "16 48 FD", "16 51 FD",
                                   "14 0D FD", "14 1A FD"}));

    // The tone field opens the picker on a click; the tone picked is sent and shown.
    p.fp->toneHook = [](double) { return std::optional<double>(88.5); };
    QTest::mouseClick(p.dlg->GetDlgItem(1011), Qt::LeftButton);
    EXPECT_EQ(p.take(), QStringList{"1B 00 00 08 85 FD"});
    EXPECT_EQ(p.dlg->DlgItem<CNumEdit>(1011)->GetValue(), 88.5);
    p.fp->dtcsHook = [](const QString&) { return std::optional<QString>(QStringLiteral("754-NR")); };
    QTest::mouseClick(p.dlg->GetDlgItem(1014), Qt::LeftButton);
    EXPECT_EQ(p.take(), QStringList{"1B 02 01 07 54 FD"});
    EXPECT_EQ(p.text(1014), "754-NR");

    auto* nb = qobject_cast<QSlider*>(p.dlg->GetDlgItem(1275));
    ASSERT_NE(nb, nullptr);
    nb->setValue(50);
    EXPECT_EQ(p.take(), QStringList{"1A 05 01 12 01 28 FD"});
    EXPECT_EQ(p.text(1286), "50%");

    // The power slider's right button: 101 % is dropped, 30 % sent and shown.
    p.typed = 101;
    QTest::mouseClick(p.dlg->GetDlgItem(1012), Qt::RightButton);
    EXPECT_EQ(p.take(), QStringList());
    p.typed = 30;
    QTest::mouseClick(p.dlg->GetDlgItem(1012), Qt::RightButton);
    EXPECT_EQ(p.take(), QStringList{"14 0A 00 77 FD"});
    EXPECT_EQ(p.text(1010), "30%");
    EXPECT_EQ(qobject_cast<QSlider*>(p.dlg->GetDlgItem(1012))->value(), 30);
}

}  // namespace

// A quick set stored from the panel and applied again through the main window, against the
// simulated transceiver: the setting commands go out in their order and the radio ends in that
// setting.
TEST(PanelWindow, QuickSetStoresAndAppliesAWholeSetting) {
    Panel p;
    ASSERT_TRUE(p.ok);
    ASSERT_NE(g_pQuickSet, nullptr);
    // VFO B, 7.050.000 LSB filter 2, Pre and NB on, PO 50 %, SQL 0, RF 100 %, Comp off.
    p.sim.modifyState([](vyxsim::RigState& s) {
        s.activeVfo = 1;
        s.vfoFrequency[1] = 7050000;
        s.vfoMode[1] = 0x00;
        s.vfoFilter[1] = 2;
        s.functions[0x02] = 1;
        s.functions[0x22] = 1;
        s.functions[0x44] = 0;
        s.levels[0x0A] = 128;
        s.levels[0x03] = 0;
        s.levels[0x02] = 255;
    });
    p.click(1032);
    p.dlg->ReadAll();
    p.take();
    ASSERT_EQ(p.dlg->state.mainFrequency(), 7050000);
    g_pQuickSet->StoreButton(2, QStringLiteral("40m SSB"));
    const CIni file(p.folder.file(QStringLiteral("QuickSet.dat")));
    const QStringList keys = {"VFO=1", "FREQUENZA=7050000", "MODO=0", "ATTENUATORE=0", "PREAMPLI=1", "FILTRO=2",
                              "NR=0", "NB=1", "ANF=0", "POTENZA=50", "SQL=0", "RF=100", "COMP=0"};
    for (const QString& kv : keys) {
        const QString key = kv.section('=', 0, 0);
        EXPECT_EQ(file.GetString("BUTTON3", key, "?"), kv.section('=', 1)) << key.toStdString();
    }
    EXPECT_EQ(g_pQuickSet->GetDlgItemText(1114), "40m SSB");

    // Elsewhere, then back through the button.
    p.sim.modifyState([](vyxsim::RigState& s) {
        s.activeVfo = 0;
        s.vfoFrequency[0] = 14195000;
        s.vfoMode[0] = 0x01;
        s.vfoMode[1] = 0x01;
        s.vfoFrequency[1] = 3600000;
        s.vfoFilter[1] = 1;
        s.functions[0x02] = 0;
        s.functions[0x22] = 0;
        s.functions[0x44] = 1;
        s.levels[0x0A] = 255;
        s.levels[0x02] = 0;
        s.attenuator = 0x12;
    });
    p.click(1031);
    p.take();
    QTest::mouseClick(g_pQuickSet->DlgItem<QAbstractButton>(1114), Qt::LeftButton);
    EXPECT_TRUE(inOrder(p.take(), {"07 01 FD", "05 00 00 05 07 00 FD", "06 00 FD", "11 00 FD", "06 00 02 FD",
                                   "16 02 01 FD", "16 40 00 FD", "16 22 01 FD", "16 41 00 FD", "14 0A 01 28 FD",
                                   "14 03 00 00 FD", "14 02 02 55 FD", "16 44 00 FD"}));
    const vyxsim::RigState s = p.sim.state();
    EXPECT_EQ(s.activeVfo, 1);
    EXPECT_EQ(s.frequency(), 7050000);
    EXPECT_EQ(s.mode(), 0x00);
    EXPECT_EQ(s.filter(), 2);
    EXPECT_EQ(s.attenuator, 0x00);
    EXPECT_EQ(s.functions.at(0x02), 1);
    EXPECT_EQ(s.functions.at(0x22), 1);
    EXPECT_EQ(s.functions.at(0x44), 0);
    EXPECT_EQ(s.levels.at(0x0A), 128);
    EXPECT_EQ(s.levels.at(0x02), 255);
    // The panel shows what the radio reads back.
    EXPECT_EQ(p.dlg->state.mainFrequency(), 7050000);
    EXPECT_TRUE(p.checked(1032));
    EXPECT_TRUE(p.checked(1034));

    // A free button sends nothing.
    QTest::mouseClick(g_pQuickSet->DlgItem<QAbstractButton>(1112), Qt::LeftButton);
    EXPECT_EQ(p.take(), QStringList());
}

// "Active" of a split preset puts the other VFO on the offset with the preset's mode and filter,
// switches split on and returns to the VFO in use.
TEST(PanelWindow, SplitPresetActivatesSplitOnTheOtherVfo) {
    struct Case {
        const char* name;
        double offset;
        const char* mode;
        int filter;
        QStringList wire;
        int otherHz;  // the other VFO afterwards
    } cases[] = {
        {"+5.000 USB F1", 5000, "USB", 1,
         {"07 FD", "07 01 FD", "05 00 00 20 14 00 FD", "06 01 01 FD", "07 00 FD", "0F 01 FD"}, 14200000},
        {"-1.000 CW F2", -1000, "CW", 2,
         {"07 FD", "07 01 FD", "05 00 40 19 14 00 FD", "06 03 02 FD", "07 00 FD", "0F 01 FD"}, 14194000},
        {"WFM always filter 1", 1000, "WFM", 3,
         {"07 FD", "07 01 FD", "05 00 60 19 14 00 FD", "06 06 01 FD", "07 00 FD", "0F 01 FD"}, 14196000},
        // Beyond the upper limit: no frequency, the rest goes out.
        {"sum outside the limits", 469000000, "USB", 2,
         {"07 FD", "07 01 FD", "06 01 02 FD", "07 00 FD", "0F 01 FD"}, 7050000},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Panel p;
        ASSERT_TRUE(p.ok);
        p.click(1031);
        p.take();
        ASSERT_EQ(p.dlg->state.mainFrequency(), 14195000);
        auto* page = g_pSplit;
        ASSERT_NE(page, nullptr);
        page->DlgItem<CNumEdit>(CSplit::kSplitFieldId)->SetValue(c.offset);
        auto* modes = page->DlgItem<QComboBox>(CSplit::kModeListId);
        modes->setCurrentIndex(modes->findText(QString::fromLatin1(c.mode)));
        page->DlgItem<QComboBox>(CSplit::kFilterListId)->setCurrentIndex(c.filter - 1);
        QTest::mouseClick(page->DlgItem<QAbstractButton>(CSplit::kActiveId), Qt::LeftButton);
        const QStringList frames = p.take();
        EXPECT_TRUE(inOrder(frames, c.wire));
        if (c.otherHz == 7050000) {
            for (const QString& f : frames) EXPECT_FALSE(f.startsWith("05 ")) << f.toStdString();
        }
        const vyxsim::RigState s = p.sim.state();
        EXPECT_EQ(s.activeVfo, 0);
        EXPECT_TRUE(s.split);
        EXPECT_EQ(s.vfoFrequency[1], c.otherHz);
        EXPECT_EQ(s.vfoFrequency[0], 14195000);
        EXPECT_TRUE(p.checked(1040));
        EXPECT_TRUE(p.checked(1031));
        EXPECT_TRUE(p.text(1043).contains(QString::fromLatin1(c.mode))) << p.text(1043).toStdString();
    }
}

// With no VFO known, the user is asked; a cancelled question sends nothing.
TEST(PanelWindow, SplitPresetWithTheVfoQuestionCancelledSendsNothing) {
    Panel p;
    ASSERT_TRUE(p.ok);
    p.dlg->state.currentVfo = vyx::kVfoUnknown;
    p.fp->vfoHook = [] { return std::optional<int>(); };
    g_pSplit->DlgItem<CNumEdit>(CSplit::kSplitFieldId)->SetValue(5000);
    g_pSplit->ApplySplit();
    EXPECT_EQ(p.take(), QStringList());
    EXPECT_FALSE(p.sim.state().split);
}
