// The program-wide keys pressed on a real keyboard (XTest): the PTT key of the setting keys the
// radio while it is held, and F2..F9 step the frequency, up with Shift, however quickly the chord
// is let go, once for every tap however fast the taps come, and once for a key held down; keys
// let go in another program's window are not held in the program.
#include "app/IC7000VYXApp.h"
#include "mainwindow/TxRx.h"
#include "tests/mainwindow/companions/CompanionWindow.h"
#include "tests/mainwindow/input/RealInput.h"
#include "tests/support/MainLoop.h"
#include "tests/support/XOtherWindow.h"

#include <QApplication>
#include <QRegularExpression>
#include <QScreen>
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
        theApp.keys.install();
    }
    void TearDown() override {
        theApp.keys.uninstall();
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
    // The frequencies the radio was told to set, in their order (05 and five BCD bytes, lowest
    // first).
    QList<qint64> frequenciesSet() const {
        QList<qint64> out;
        for (const QString& f : w.frames()) {
            const QStringList b = f.split(QLatin1Char(' '));
            if (b.size() != 7 || b[0] != QLatin1String("05")) continue;
            qint64 hz = 0, scale = 1;
            for (int i = 1; i <= 5; ++i, scale *= 100) hz += b[i].toLongLong(nullptr, 10) * scale;
            out << hz;
        }
        return out;
    }
    // The frequency the main display shows, in Hz.
    qint64 shownHz() const {
        QString digits = w.text(kMainDisplayId);
        digits.remove(QRegularExpression(QStringLiteral("[^0-9]")));
        return digits.toLongLong();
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

// F6 steps 1 kHz down, up with Shift, however the chord is let go. An F-key with Alt is a system
// key and never tunes, however that chord is let go; nor does any step key while the main window
// is disabled (as a sked's countdown leaves it); enabled again, F6 steps.
TEST_F(KeysOnX, F6StepsOneKilohertzDownAndWithShiftUpAndNeverWithAltOrOnTheDisabledWindow) {
    struct Case {
        const char* what;
        std::function<bool()> keys;
        int delta;
        bool disabled = false;
    };
    const Case cases[] = {
        {"F6", [] { return pressKeys({QStringLiteral("F6")}); }, -1000},
        // xdotool lets Shift go before F6, as a quick hand does.
        {"a quick Shift+F6", [] { return pressKeys({QStringLiteral("shift+F6")}); }, +1000},
        {"Shift held over F6",
         [] { return keyDown(QStringLiteral("shift")) && pressKeys({QStringLiteral("F6")}) && keyUp(QStringLiteral("shift")); },
         +1000},
        {"F6 again after a Shift+F6", [] { return pressKeys({QStringLiteral("F6")}); }, -1000},
        {"Alt+F6", [] { return pressKeys({QStringLiteral("alt+F6")}); }, 0},
        {"Alt+F6, Alt let go first",
         [] {
             return keyDown(QStringLiteral("alt")) && keyDown(QStringLiteral("F6")) && keyUp(QStringLiteral("alt")) &&
                    keyUp(QStringLiteral("F6"));
         },
         0},
        {"Alt+Shift+F9", [] { return pressKeys({QStringLiteral("alt+shift+F9")}); }, 0},
        {"F6 on the disabled main window", [] { return pressKeys({QStringLiteral("F6")}); }, 0, true},
        {"Shift+F6 on the disabled main window", [] { return pressKeys({QStringLiteral("shift+F6")}); }, 0, true},
        {"F6 on the main window enabled again", [] { return pressKeys({QStringLiteral("F6")}); }, -1000},
    };
    run([&] {
        for (const Case& c : cases) {
            SCOPED_TRACE(c.what);
            w.settle();
            const double before = w.dlg->state.mainFrequency();
            ASSERT_GT(before, 1000000);
            w.sim.clearReceived();
            if (c.disabled) w.dlg->setEnabled(false);
            ASSERT_TRUE(c.keys());
            if (c.delta != 0) {
                EXPECT_TRUE(pumpUntil([&] { return w.dlg->state.mainFrequency() != before; }, vyxtest::kUiReactionMs));
            } else {
                // Time for the keys to arrive and a step to reach the radio.
                pumpUntil([] { return false; }, 500);
                w.settle();
                EXPECT_EQ(frequenciesSet(), QList<qint64>()) << w.frames().join(QStringLiteral(" | ")).toStdString();
            }
            w.dlg->setEnabled(true);
            EXPECT_EQ(w.dlg->state.mainFrequency() - before, c.delta);
        }
    });
}

// Every press and release of a step key is a step, however fast they follow each other: a remote
// desktop, a macro tool or a busy X server sends taps in a burst, many with the same server time.
// A key held down past the repeat delay, whose repeats the X server sends meanwhile, is one step,
// up when Shift was held as it went down even when Shift is let go first.
TEST_F(KeysOnX, EveryTapIsAStepHoweverFastTheyComeAndAKeyHeldDownIsOne) {
    // Longer than the X server's delay before it repeats a held key (660 ms), with some twenty
    // repeats after it.
    auto hold = [] {
        pumpUntil([] { return false; }, 1500);
        return true;
    };
    struct Case {
        const char* what;
        std::function<bool()> keys;
        int steps;
        int hz;  // of each step
    };
    const QStringList tenF9(10, QStringLiteral("F9")), tenF8(10, QStringLiteral("F8"));
    const Case cases[] = {
        {"ten F9 taps in a burst", [&] { return pressKeysInABurst(tenF9); }, 10, -1},
        {"Shift held over ten F8 taps in a burst",
         [&] { return keyDown(QStringLiteral("shift")) && pressKeysInABurst(tenF8) && keyUp(QStringLiteral("shift")); }, 10,
         +10},
        {"F9 held down", [&] { return keyDown(QStringLiteral("F9")) && hold() && keyUp(QStringLiteral("F9")); }, 1, -1},
        {"Shift+F8 held down, Shift let go first",
         [&] {
             return keyDown(QStringLiteral("shift")) && keyDown(QStringLiteral("F8")) && keyUp(QStringLiteral("shift")) &&
                    hold() && keyUp(QStringLiteral("F8"));
         },
         1, +10},
    };
    run([&] {
        for (const Case& c : cases) {
            SCOPED_TRACE(c.what);
            w.settle();
            const qint64 before = w.dlg->state.mainFrequency();
            ASSERT_GT(before, 1000000);
            ASSERT_EQ(shownHz(), before);
            w.sim.clearReceived();
            ASSERT_TRUE(c.keys());
            QList<qint64> expected;
            for (int i = 1; i <= c.steps; ++i) expected << before + qint64(i) * c.hz;
            const qint64 end = expected.last();
            EXPECT_TRUE(pumpUntil([&] { return shownHz() == end; }, vyxtest::kUiReactionMs))
                << "the display shows " << shownHz() << ", not " << end;
            // Time for a step too many to show and reach the radio.
            pumpUntil([] { return false; }, 500);
            w.settle();
            EXPECT_EQ(shownHz(), end);
            EXPECT_EQ(w.dlg->state.mainFrequency(), end);
            EXPECT_EQ(frequenciesSet(), expected) << w.frames().join(QStringLiteral(" | ")).toStdString();
        }
    });
}

// Keys let go while another program has the keyboard do not stay down in the program: the
// focus moved to another program's window (by a click there, or by the window manager at a task
// bar's request) while F8 pressed with Shift, or the PTT key, is held, the keys let go there, the
// program's window clicked again. The next plain F8 is one step down, not up; the transmitter the
// PTT key keyed goes back to receive as the keyboard goes, and nothing keys it again.
TEST_F(KeysOnX, AKeyLetGoWhileAnotherProgramHadTheKeyboardIsForgotten) {
    w.link->settings_.pttKey = 123;  // "F12"
    enum class Move { Click, WindowManager };
    struct Case {
        const char* what;
        Move move;
        QStringList pressed;   // in the program, in this order
        QStringList letGoHere; // let go in the program before the keyboard goes (the window manager
                               // takes no click with a modifier held)
        bool keys;             // the keys key the transmitter
    };
    const QStringList chord{QStringLiteral("shift"), QStringLiteral("F8")};
    const QStringList ptt{QStringLiteral("F12")};
    const Case cases[] = {
        {"Shift+F8 held, the window manager activates the other window", Move::WindowManager, chord, {}, false},
        {"Shift+F8 pressed, Shift let go, a click on the other window", Move::Click, chord, {QStringLiteral("shift")},
         false},
        {"the PTT key held, a click on the other window", Move::Click, ptt, {}, true},
        {"the PTT key held, the window manager activates the other window", Move::WindowManager, ptt, {}, true},
    };
    XOtherWindow other;
    run([&] {
        // The other program's window beside the main window, not over it.
        const QRect screen = w.dlg->screen()->geometry();
        const QRect main = w.dlg->frameGeometry();
        const QSize size(240, 160);
        QRect where(QPoint(main.right() + 40, main.top() + 40), size);
        if (!screen.contains(where)) where = QRect(QPoint(main.left() + 40, main.bottom() + 40), size);
        ASSERT_TRUE(screen.contains(where)) << "no room beside the main window";
        QString error;
        ASSERT_TRUE(other.open(QStringLiteral("Another program"), where, &error)) << error.toStdString();
        ASSERT_TRUE(pumpUntil([&] { return other.exposed() && !other.geometry().isEmpty(); }, vyxtest::kUiReactionMs));
        const unsigned long otherId = other.id();
        for (const Case& c : cases) {
            SCOPED_TRACE(c.what);
            // The program has the keyboard.
            ASSERT_TRUE(clickOn(w.dlg->GetDlgItem(kMainDisplayId)));
            ASSERT_TRUE(hasXFocus(w.dlg.get()));
            ASSERT_TRUE(pumpUntil([] { return QGuiApplication::applicationState() == Qt::ApplicationActive; },
                                  vyxtest::kUiReactionMs));
            w.settle();
            const qint64 before = w.dlg->state.mainFrequency();
            ASSERT_GT(before, 1000000);
            w.sim.clearReceived();
            for (const QString& key : c.pressed) ASSERT_TRUE(keyDown(key));
            if (c.keys) {
                ASSERT_TRUE(w.received(QStringLiteral("1C 00 01 FD"), vyxtest::kUiReactionMs)) << keying().toStdString();
                ASSERT_TRUE(pumpUntil([&] { return g_pTxRx->transmitting != 0; }, vyxtest::kUiReactionMs));
            }
            for (const QString& key : c.letGoHere) ASSERT_TRUE(keyUp(key));
            QStringList held = c.pressed;
            for (const QString& key : c.letGoHere) held.removeAll(key);
            // The keyboard goes to the other program with the keys held.
            const int releasesThere = other.keyReleases();
            if (c.move == Move::Click) ASSERT_TRUE(clickAt(other.geometry().center()));
            else ASSERT_TRUE(other.activate());
            ASSERT_TRUE(pumpUntil([&] { return focusedXWindow() == otherId; }, vyxtest::kUiReactionMs))
                << "focus on " << focusedXWindow() << ", not " << otherId << "; the other window at "
                << other.geometry().x() << "," << other.geometry().y() << " " << other.geometry().width() << "x"
                << other.geometry().height() << ", the main window at " << w.dlg->frameGeometry().x() << ","
                << w.dlg->frameGeometry().y() << " " << w.dlg->frameGeometry().width() << "x"
                << w.dlg->frameGeometry().height() << ", presses there " << other.keyPresses();
            ASSERT_TRUE(pumpUntil([] { return QGuiApplication::applicationState() != Qt::ApplicationActive; },
                                  vyxtest::kUiReactionMs));
            if (c.keys) {
                // Back to receive while the key is still held, before it is let go anywhere.
                EXPECT_TRUE(w.received(QStringLiteral("1C 00 00 FD"), vyxtest::kUiReactionMs)) << keying().toStdString();
                EXPECT_TRUE(pumpUntil([&] { return g_pTxRx->transmitting == 0; }, vyxtest::kUiReactionMs));
            }
            // Let go there, in the reverse order.
            for (auto key = held.rbegin(); key != held.rend(); ++key) ASSERT_TRUE(keyUp(*key));
            ASSERT_TRUE(pumpUntil([&] { return other.keyReleases() >= releasesThere + int(held.size()); },
                                  vyxtest::kUiReactionMs))
                << other.keyReleases() - releasesThere << " of the keys let go reached the other window";
            // The program has the keyboard again; a plain F8 tapped.
            ASSERT_TRUE(clickOn(w.dlg->GetDlgItem(kMainDisplayId)));
            ASSERT_TRUE(hasXFocus(w.dlg.get()));
            w.settle();
            EXPECT_EQ(w.dlg->state.mainFrequency(), before);  // nothing stepped meanwhile
            EXPECT_EQ(keying(), c.keys ? QStringLiteral("1C 00 01 FD, 1C 00 00 FD") : QString());
            w.sim.clearReceived();
            ASSERT_TRUE(pressKeys({QStringLiteral("F8")}));
            const qint64 end = before - 10;
            EXPECT_TRUE(pumpUntil([&] { return shownHz() == end; }, vyxtest::kUiReactionMs))
                << "the display shows " << shownHz() << ", not " << end;
            // Time for a step too many, or a key, to reach the radio.
            pumpUntil([] { return false; }, 500);
            w.settle();
            EXPECT_EQ(w.dlg->state.mainFrequency(), end);
            EXPECT_EQ(frequenciesSet(), QList<qint64>{end}) << w.frames().join(QStringLiteral(" | ")).toStdString();
            EXPECT_EQ(keying(), QString());
            EXPECT_EQ(g_pTxRx->transmitting, 0);
        }
    });
}
