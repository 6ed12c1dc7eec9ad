// The program-wide keys pressed on a real keyboard (XTest): the PTT key of the setting keys the
// radio while it is held, and F2..F9 step the frequency, up with Shift, however quickly the chord
// is let go.
#include "app/IC7000VYXApp.h"
#include "mainwindow/TxRx.h"
#include "tests/mainwindow/companions/CompanionWindow.h"
#include "tests/mainwindow/input/RealInput.h"
#include "tests/support/MainLoop.h"

#include <QApplication>
#include <QTest>

#include <gtest/gtest.h>

using namespace vyxtest;

namespace {

constexpr int kExitId = 1094;
constexpr int kMainDisplayId = 1000;

bool shown(QWidget* w) { return w && w->isVisible() && QTest::qWaitForWindowExposed(w, vyxtest::kUiReactionMs); }

class KeysOnX : public ::testing::Test {
protected:
    void SetUp() override {
        if (sessionBusMissing()) GTEST_SKIP() << "no session bus (run under scripts/test-services.sh)";
        // The floating windows stay off: the keys go to the main window.
        w.link->settings_.showPtt = false;
        w.link->settings_.showQuickSet = false;
        w.link->settings_.showAudioRec = false;
        CMyFontDialog::SetMainWindow(w.dlg.get());
        // As the application watches the keys while its main window runs.
        qApp->installEventFilter(&theApp.keys);
    }
    void TearDown() override {
        qApp->removeEventFilter(&theApp.keys);
        CMyFontDialog::SetMainWindow(nullptr);
    }
    // Runs the steps in the main window's loop, the window active with the keyboard focus, and
    // ends with a click on Exit.
    void run(std::function<void()> step) {
        std::vector<std::function<void()>> steps{
            [this] {
                ASSERT_TRUE(shown(w.dlg.get()));
                w.dlg->EnablePolling(false);
                ASSERT_TRUE(clickOn(w.dlg->GetDlgItem(kMainDisplayId)));
                ASSERT_TRUE(hasXFocus(w.dlg.get()));
                w.settle();
            },
            std::move(step),
            [this] { ASSERT_TRUE(clickOn(w.dlg->GetDlgItem(kExitId))); }};
        const MainLoopRun r = runMainLoop(*w.dlg, std::move(steps));
        EXPECT_EQ(r.stepsRun, 3);
    }
    // What the radio was told about its transmitter.
    QString keying() const {
        QStringList out;
        for (const QString& f : w.frames())
            if (f.startsWith(QLatin1String("1C 00 0"))) out << f;
        return out.join(QStringLiteral(", "));
    }
    CompanionWindow w;
};

}  // namespace

// The PTT key "ALT GR" is the right-hand key: AltGr (the key of most keyboards, ISO_Level3_Shift)
// and the right Alt of a keyboard without AltGr key while held. The left Alt never keys: not
// alone, not as the Alt of a menu mnemonic, not as the window manager's Alt+Tab, whose Alt the
// program never sees let go.
TEST_F(KeysOnX, ThePttKeyAltGrIsTheRightHandKeyAndTheLeftAltNeverKeys) {
    w.link->settings_.pttKey = 18;  // "ALT GR"
    run([&] {
        for (const char* key : {"ISO_Level3_Shift", "Alt_R"}) {
            w.settle();
            w.sim.clearReceived();
            ASSERT_TRUE(keyDown(QString::fromLatin1(key)));
            EXPECT_TRUE(w.received(QStringLiteral("1C 00 01 FD"))) << key << ": " << keying().toStdString();
            EXPECT_TRUE(pumpUntil([&] { return g_pTxRx->transmitting != 0; }, vyxtest::kUiReactionMs)) << key;
            ASSERT_TRUE(keyUp(QString::fromLatin1(key)));
            EXPECT_TRUE(w.received(QStringLiteral("1C 00 00 FD"))) << key << ": " << keying().toStdString();
        }
        const struct {
            const char* what;
            std::function<bool()> keys;
        } leftAlt[] = {
            {"Alt_L", [] { return keyDown(QStringLiteral("Alt_L")) && keyUp(QStringLiteral("Alt_L")); }},
            {"Alt+F", [] { return pressKeys({QStringLiteral("alt+f")}); }},
            // Last: the window manager may give the input to another window.
            {"Alt+Tab", [] { return pressKeys({QStringLiteral("alt+Tab")}); }},
        };
        for (const auto& c : leftAlt) {
            w.settle();
            w.sim.clearReceived();
            ASSERT_TRUE(c.keys()) << c.what;
            // Time for the keys to arrive and anything they start to reach the radio.
            pumpUntil([] { return false; }, 500);
            w.settle();
            EXPECT_FALSE(keying().contains(QStringLiteral("1C 00 01"))) << c.what << ": " << keying().toStdString();
            EXPECT_EQ(g_pTxRx->transmitting, 0) << c.what;
        }
    });
}

TEST_F(KeysOnX, F6StepsOneKilohertzDownAndWithShiftUpHoweverTheChordIsLetGo) {
    struct Case {
        const char* what;
        std::function<bool()> keys;
        int delta;
    };
    const Case cases[] = {
        {"F6", [] { return pressKeys({QStringLiteral("F6")}); }, -1000},
        // xdotool lets Shift go before F6, as a quick hand does.
        {"a quick Shift+F6", [] { return pressKeys({QStringLiteral("shift+F6")}); }, +1000},
        {"Shift held over F6",
         [] { return keyDown(QStringLiteral("shift")) && pressKeys({QStringLiteral("F6")}) && keyUp(QStringLiteral("shift")); },
         +1000},
        {"F6 again after a Shift+F6", [] { return pressKeys({QStringLiteral("F6")}); }, -1000},
    };
    run([&] {
        for (const Case& c : cases) {
            w.settle();
            const double before = w.dlg->state.mainFrequency();
            ASSERT_GT(before, 1000000) << c.what;
            ASSERT_TRUE(c.keys()) << c.what;
            EXPECT_TRUE(pumpUntil([&] { return w.dlg->state.mainFrequency() != before; }, vyxtest::kUiReactionMs)) << c.what;
            EXPECT_EQ(w.dlg->state.mainFrequency() - before, c.delta) << c.what;
        }
    });
}
