// The values of the front panel as the X server shows them: the right button on each value that
// can be typed by hand opens its value entry (not the window's system menu), a passband shift is
// typed or chosen there below zero, a value beyond the entry's limits is dropped, clamped or
// taken as the value says, and every value label shows its whole text, whatever value the radio
// reports, at the default font.
#include "controls/SmallDialogs.h"
#include "mainwindow/PanelFront.h"
#include "mainwindow/PanelLogic.h"
#include "tests/mainwindow/companions/CompanionWindow.h"
#include "tests/mainwindow/input/RealInput.h"
#include "tests/support/MainLoop.h"
#include "tests/support/XServer.h"

#include <QAbstractButton>
#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QRegularExpression>
#include <QScreen>
#include <QStyle>
#include <QStyleOptionFrame>
#include <QTest>

#include <gtest/gtest.h>

#include <memory>
#include <set>

using namespace vyxtest;

namespace {

constexpr int kExitId = 1094;

bool shown(QWidget* w) { return w && w->isVisible() && QTest::qWaitForWindowExposed(w, vyxtest::kUiReactionMs); }

class PanelValuesOnX : public ::testing::Test {
protected:
    void SetUp() override {
        if (sessionBusMissing()) GTEST_SKIP() << "no session bus (run under scripts/test-services.sh)";
        CMyFontDialog::SetMainWindow(w.dlg.get());
    }
    void TearDown() override { CMyFontDialog::SetMainWindow(nullptr); }
    void run(std::vector<std::function<void()>> steps) {
        steps.push_back([this] { ASSERT_TRUE(clickOn(w.dlg->GetDlgItem(kExitId))); });
        const std::size_t count = steps.size();
        const MainLoopRun r = runMainLoop(*w.dlg, std::move(steps));
        EXPECT_EQ(r.stepsRun, int(count));
    }
    // A frame from the radio (command, sub-command and data as hex) through the window's parser.
    void fromRadio(const QString& body) {
        const QByteArray frame = QByteArray::fromHex(
            QStringLiteral("FEFEE0%1%2FD").arg(w.sim.address(), 2, 16, QLatin1Char('0')).arg(body).toLatin1());
        w.dlg->parser().parseFrame(reinterpret_cast<const std::uint8_t*>(frame.constData()), int(frame.size()));
    }
    CompanionWindow w;
};

QString bcd4(int v) { return QString::asprintf("%04d", v); }

// Whether a control belongs to the panel itself, not to one of its pages.
bool onPanel(QWidget* control, QWidget* panel) {
    if (control->window() != panel) return false;
    for (QWidget* w = control; w && w != panel; w = w->parentWidget())
        if (w->objectName() == QLatin1String("2000")) return false;  // the tab control of the pages
    return true;
}

// The labels and value fields of the panel that show a text their box cannot hold, with what
// they show and the room they have.
QStringList cutTexts(QWidget* panel) {
    QStringList cut;
    for (QLabel* l : panel->findChildren<QLabel*>()) {
        if (!l->isVisible() || l->text().isEmpty() || !onPanel(l, panel)) continue;
        if (!l->pixmap().isNull()) continue;
        const QFontMetrics fm = l->fontMetrics();
        const QStringList lines = l->text().split(QLatin1Char('\n'));
        int widest = 0;
        for (const QString& line : lines) widest = std::max(widest, fm.horizontalAdvance(line));

        const QRect box = l->contentsRect();
        if (widest > box.width() || (lines.size() > 1 && fm.lineSpacing() * int(lines.size()) > box.height() + 2))
            cut << QStringLiteral("%1 \"%2\" (%3x%4 in %5x%6)")
                       .arg(l->objectName(), QString(l->text()).replace(QLatin1Char('\n'), QLatin1String("\\n")))
                       .arg(widest)
                       .arg(fm.lineSpacing() * int(lines.size()))
                       .arg(box.width())
                       .arg(box.height());
    }
    for (QLineEdit* e : panel->findChildren<QLineEdit*>()) {
        if (!e->isVisible() || e->text().isEmpty() || !onPanel(e, panel) || !e->isReadOnly()) continue;
        QStyleOptionFrame opt;
        opt.initFrom(e);
        opt.lineWidth = e->hasFrame() ? e->style()->pixelMetric(QStyle::PM_DefaultFrameWidth, &opt, e) : 0;
        const QRect box = e->style()->subElementRect(QStyle::SE_LineEditContents, &opt, e)
                              .marginsRemoved(e->textMargins())
                              .adjusted(2, 0, -2, 0);  // the line edit's own margin on each side
        const int need = e->fontMetrics().horizontalAdvance(e->text());
        if (need > box.width())
            cut << QStringLiteral("%1 \"%2\" (%3 in %4)").arg(e->objectName(), e->text()).arg(need).arg(box.width());
    }
    return cut;
}

}  // namespace

// The right button on the width, passband and AGC time values opens the value entry with the
// limits of each, and the window's system menu stays shut.
TEST_F(PanelValuesOnX, TheRightButtonOfEachTypedValueOpensItsEntryNotTheSystemMenu) {
    run({[&] {
        ASSERT_TRUE(shown(w.dlg.get()));
        w.dlg->EnablePolling(false);
        fromRadio(QStringLiteral("040101"));  // USB, filter 1
        fromRadio(QStringLiteral("1A0324"));  // 2400 Hz
        w.settle();
        struct Case {
            int label;
            const char* limits;  // low and high limit texts of the value entry
        };
        // The shifts' limits follow the width the radio reports: a quarter of it each way for
        // one knob, half of it for both.
        const Case cases[] = {
            {1278, "^50 Hz-3600 Hz$"},                   // width
            {1283, "^-([1-9][0-9]*) Hz-\\1 Hz$"},         // inner passband shift
            {1284, "^-([1-9][0-9]*) Hz-\\1 Hz$"},         // outer
            {1298, "^-([1-9][0-9]*) Hz-\\1 Hz$"},         // total
            {1292, "^0 s-6 s$"},                         // AGC time constant
        };
        QMenu* systemMenu = w.dlg->findChild<QMenu*>(QStringLiteral("systemMenu"));
        ASSERT_TRUE(systemMenu);
        for (const Case& c : cases) {
            SCOPED_TRACE(c.label);
            QWidget* value = w.dlg->GetDlgItem(c.label);
            ASSERT_TRUE(value && value->isVisible());
            // What this value's click brought up. Kept apart from the other values': a wait for
            // an entry that never came must not take the next value's entry for this one's.
            struct Seen {
                QString limits;
                bool menuShown = false;
                bool over = false;
            };
            const auto seen = std::make_shared<Seen>();
            whenModalOpens([seen, systemMenu](QWidget* modal) {
                if (seen->over) return;
                seen->menuShown = systemMenu->isVisible();
                auto* input = qobject_cast<CManualInput*>(modal);
                if (input) seen->limits = input->lowLimitText + QLatin1Char('-') + input->highLimitText;
                // A hand presses Escape at the entry once it is up and has the input: a key the X
                // server hands to the main window before the window manager has given the entry
                // the input is lost there (the entry blocks that window), and the entry stays.
                if (input) hasXFocus(input);
                pressKeys({QStringLiteral("Escape")});
            }, vyxtest::kUiReactionMs);
            ASSERT_TRUE(clickOn(value, 3));
            pumpUntil([&] { return !seen->limits.isEmpty() || systemMenu->isVisible(); }, vyxtest::kUiReactionMs);
            const bool menuShown = seen->menuShown || systemMenu->isVisible();
            if (systemMenu->isVisible()) {
                pressKeys({QStringLiteral("Escape")});
                pumpUntil([&] { return !systemMenu->isVisible(); }, vyxtest::kUiReactionMs);
            }
            EXPECT_TRUE(pumpUntil([] { return !QApplication::activeModalWidget(); }, vyxtest::kUiReactionMs));
            seen->over = true;
            EXPECT_FALSE(menuShown) << "the system menu opened";
            EXPECT_TRUE(QRegularExpression(QString::fromLatin1(c.limits)).match(seen->limits).hasMatch())
                << "no value entry, or not this value's: \"" << seen->limits.toStdString() << '"';
        }
    }});
}

// A value typed beyond the limits the value entry shows closes the entry like any other; each
// value then does with it what it does: the frequency, the width and the levels drop it, the
// AGC time constant takes the longest time.
TEST_F(PanelValuesOnX, AValueBeyondTheLimitsIsDroppedOrTakenAsEachValueSays) {
    run({[&] {
        ASSERT_TRUE(shown(w.dlg.get()));
        w.dlg->EnablePolling(false);
        fromRadio(QStringLiteral("040101"));  // USB, filter 1
        fromRadio(QStringLiteral("1A0324"));  // 2400 Hz
        w.settle();
        struct Case {
            const char* what;
            int control;
            const char* typed;
            const char* unheard;  // no frame the radio hears matches this
            const char* heard;    // the radio hears this frame (nullptr: nothing expected)
        };
        const Case cases[] = {
            {"the main frequency", 1000, "999999999", "^(05|00) 99 99 99 99 09 FD$", nullptr},
            {"the width", 1278, "9000", "^1A 03 [0-9A-F]{2} FD$", nullptr},
            {"the AF gain", 1271, "150", "^14 01 ", nullptr},
            {"the AGC time constant", 1292, "9", nullptr, "1A 04 13 FD"},
        };
        for (const Case& c : cases) {
            SCOPED_TRACE(c.what);
            w.sim.clearReceived();
            const QString before = w.text(c.control);
            bool closed = false;
            whenModalOpens([&](QWidget* modal) {
                auto* input = qobject_cast<CManualInput*>(modal);
                if (!input || !shown(input) || !settled(input)) {
                    pressKeys({QStringLiteral("Escape")});
                    return;
                }
                ASSERT_TRUE(typeText(QString::fromLatin1(c.typed)));
                ASSERT_TRUE(pressKeys({QStringLiteral("Return")}));
                closed = pumpUntil([&] { return !input->isVisible(); }, vyxtest::kUiReactionMs);
                if (!closed) pressKeys({QStringLiteral("Escape")});
            }, vyxtest::kUiReactionMs);
            ASSERT_TRUE(clickOn(w.dlg->GetDlgItem(c.control), 3));
            ASSERT_TRUE(pumpUntil([] { return !QApplication::activeModalWidget(); }, 8000));
            EXPECT_TRUE(closed) << "the value entry kept the value";
            if (c.heard) {
                EXPECT_TRUE(w.received(QString::fromLatin1(c.heard))) << w.frames().join(" | ").toStdString();
            }
            w.settle();
            if (c.unheard) {
                const QRegularExpression unheard(QString::fromLatin1(c.unheard));
                for (const QString& f : w.frames()) EXPECT_FALSE(unheard.match(f).hasMatch()) << f.toStdString();
                EXPECT_EQ(w.text(c.control), before);
            }
        }
    }});
}

// The buttons that put the filter width, the noise blanker and the notches back to their
// defaults say Default, in full, within their frames, as the filter shape button beside the
// width's says each of its texts; a click on each Default button sends what it resets.
TEST_F(PanelValuesOnX, TheDefaultButtonsSayDefault) {
    run({[&] {
        ASSERT_TRUE(shown(w.dlg.get()));
        w.dlg->EnablePolling(false);
        fromRadio(QStringLiteral("040101"));  // USB, filter 1
        w.settle();
        auto fits = [](QAbstractButton* button) {
            const int margin = button->style()->pixelMetric(QStyle::PM_ButtonMargin, nullptr, button);
            return button->fontMetrics().horizontalAdvance(button->text()) <= button->width() - margin;
        };
        struct Case {
            int id;
            const char* sent;  // the beginning of a frame the click sends
        };
        const Case cases[] = {{1039, "1A 03 "}, {1042, "1A 05 01 12 01 28 FD"}, {1060, "14 0D 01 28 FD"}};
        for (const Case& c : cases) {
            SCOPED_TRACE(c.id);
            auto* button = w.dlg->DlgItem<QAbstractButton>(c.id);
            ASSERT_TRUE(button && button->isVisible());
            EXPECT_EQ(button->text(), QStringLiteral("Default"));
            EXPECT_TRUE(fits(button)) << "the caption is cut in a button " << button->width() << " pixels wide";
            w.sim.clearReceived();
            ASSERT_TRUE(clickOn(button));
            EXPECT_TRUE(pumpUntil([&] {
                for (const QString& f : w.frames())
                    if (f.startsWith(QLatin1String(c.sent))) return true;
                return false;
            }, vyxtest::kUiReactionMs)) << w.frames().join(" | ").toStdString();
            w.settle();
        }
        auto* shape = w.dlg->DlgItem<QAbstractButton>(1038);
        ASSERT_TRUE(shape && shape->isVisible());
        for (const char* answer : {"1A0700", "1A0701"}) {
            fromRadio(QString::fromLatin1(answer));
            w.settle();
            EXPECT_TRUE(fits(shape)) << shape->text().toStdString() << " is cut in a button " << shape->width()
                                     << " pixels wide";
        }
        EXPECT_EQ(shape->text(), QStringLiteral("SOFT"));
    }});
}

// Every value the radio can report, label by label, fits the label's box at the default font;
// the total passband shift, the one a user saw cut, is read back from the X server too.
TEST_F(PanelValuesOnX, EveryValueLabelShowsItsWholeText) {
    run({[&] {
        ASSERT_TRUE(shown(w.dlg.get()));
        w.dlg->EnablePolling(false);
        std::set<QString> cut;
        auto look = [&] {
            for (const QString& c : cutTexts(w.dlg.get())) cut.insert(c);
        };
        // Widths and passband shifts in the modes with a width of their own, at the widest
        // widths of each and at both ends and the middle of the knobs.
        struct ModeRange {
            const char* mode;
            int lastIndex;  // the width index of the widest width
        };
        const ModeRange modes[] = {{"01", 40}, {"02", 49}, {"04", 31}, {"03", 40}};
        for (const ModeRange& m : modes) {
            fromRadio(QStringLiteral("04") + QLatin1String(m.mode) + QStringLiteral("01"));
            for (int index = 0; index <= m.lastIndex; ++index) {
                fromRadio(QStringLiteral("1A03") + QString::asprintf("%02d", index));
                for (int level : {0, 1, 64, 127, 128, 129, 192, 254, 255}) {
                    fromRadio(QStringLiteral("1407") + bcd4(level));
                    for (int other : {0, 128, 255}) {
                        fromRadio(QStringLiteral("1408") + bcd4(other));
                        look();
                    }
                }
            }
            for (int code = 0; code <= 13; ++code) {
                fromRadio(QStringLiteral("1A04") + QString::asprintf("%02d", code));
                look();
            }
        }
        // FM and WFM: their fixed widths.
        for (const char* mode : {"05", "06"})
            for (const char* filter : {"01", "02", "03"}) {
                fromRadio(QStringLiteral("04") + QLatin1String(mode) + QLatin1String(filter));
                look();
            }
        // Meters, levels and settings over their whole range.
        fromRadio(QStringLiteral("1C0001"));  // transmitting: the power label shows the output
        for (int raw = 0; raw <= 255; raw += 5) {
            for (const char* body : {"1502", "1511", "1512", "1513", "1514", "140A", "1A050112", "1A050113"})
                fromRadio(QLatin1String(body) + bcd4(raw));
            look();
        }
        fromRadio(QStringLiteral("1C0000"));
        for (int nr = 0; nr <= 15; ++nr) {
            fromRadio(QStringLiteral("1A050114") + QString::asprintf("%02d", nr));
            look();
        }
        // The band edges and the widest second display.
        fromRadio(QStringLiteral("020000030000") + QStringLiteral("2D") + QStringLiteral("9999996904"));
        look();
        fromRadio(QStringLiteral("03") + QStringLiteral("9999996904"));
        fromRadio(QStringLiteral("040803"));  // RTTY-R, filter 3
        w.dlg->frontPanel()->logic().OnVfoA();
        w.dlg->frontPanel()->logic().OnVfoAEqualsB();
        look();
        w.settle();
        look();
        EXPECT_TRUE(cut.empty()) << "texts cut:\n"
                                 << QStringList(cut.begin(), cut.end()).join(QLatin1Char('\n')).toStdString();

        // What the X server shows of the total shift: ink with background beside it on both
        // sides, where a cut text runs into both edges.
        fromRadio(QStringLiteral("040101"));
        fromRadio(QStringLiteral("1A0340"));  // 3600 Hz: shifts of up to 900 Hz per knob
        auto *total = w.dlg->DlgItem<QLabel>(1298);
        ASSERT_TRUE(total);
        for (const char* levels : {"0000", "0255"}) {
            fromRadio(QStringLiteral("1407") + QLatin1String(levels));
            fromRadio(QStringLiteral("1408") + QLatin1String(levels));
            SCOPED_TRACE(total->text().toStdString());
            QTest::qWait(200);
            const QImage screen = grabScreen();
            saveScreenshot(screen, QStringLiteral("total-shift-") + QLatin1String(levels));
            const QRect r(total->mapToGlobal(QPoint(0, 0)), total->size());
            const QRgb back = dominantColour(screen, r);
            int first = -1, last = -1;
            for (int x = r.left(); x <= r.right(); ++x)
                for (int y = r.top(); y <= r.bottom(); ++y)
                    if ((screen.pixel(x, y) & 0xFFFFFF) != back) {
                        if (first < 0) first = x;
                        last = x;
                        break;
                    }
            ASSERT_GE(first, 0) << "nothing drawn";
            EXPECT_GT(first, r.left()) << "the text runs into the left edge";
            EXPECT_LT(last, r.right()) << "the text runs into the right edge";
        }
    }});
}

// The passband shifts by hand in USB at 3.6 kHz (900 Hz each way per knob): the value entry shows
// its limits with their signs, its lower button sends the lowest shift, a shift typed below
// zero reaches the radio below zero, for each knob and for both together, and a shift beyond
// the limits is clamped to them.
TEST_F(PanelValuesOnX, APassbandShiftIsTypedAndChosenBelowZero) {
    run({[&] {
        ASSERT_TRUE(shown(w.dlg.get()));
        w.dlg->EnablePolling(false);
        fromRadio(QStringLiteral("040101"));  // USB, filter 1
        fromRadio(QStringLiteral("1A0340"));  // 3600 Hz
        fromRadio(QStringLiteral("14070128"));
        fromRadio(QStringLiteral("14080128"));
        w.settle();
        const vyx::panel::PbtScale scale = vyx::panel::PbtScaleFor(0x01, 3600);
        ASSERT_EQ(scale.limit, 900);
        auto level = [&](int hz) {
            const int l = vyx::panel::HzToPbtLevel(scale, hz);
            return QStringLiteral("%1 %2").arg(l / 100, 2, 10, QLatin1Char('0')).arg(l % 100, 2, 10, QLatin1Char('0'));
        };
        struct Case {
            const char* what;
            int label;
            const char* typed;  // nullptr: the lower limit's button
            const char* limits;
            QStringList frames;  // what the radio hears, in this order
        };
        const Case cases[] = {
            {"inner, lower button", 1283, nullptr, "Valid value from -900 Hz to +900 Hz", {"14 07 00 00 FD"}},
            {"inner, typed", 1283, "-500", "Valid value from -900 Hz to +900 Hz",
             {QStringLiteral("14 07 %1 FD").arg(level(-500))}},
            // Beyond the limits: the shift is clamped to them.
            {"inner, typed below the lowest shift", 1283, "-2000", "Valid value from -900 Hz to +900 Hz",
             {"14 07 00 00 FD"}},
            {"both, typed above the highest shift", 1298, "+5000", "Valid value from -1.800 Hz to +1.800 Hz",
             {QStringLiteral("14 07 %1 FD").arg(level(900)), QStringLiteral("14 08 %1 FD").arg(level(900))}},
            {"outer, typed", 1284, "-250", "Valid value from -900 Hz to +900 Hz",
             {QStringLiteral("14 08 %1 FD").arg(level(-250))}},
            {"both, typed", 1298, "-1000", "Valid value from -1.800 Hz to +1.800 Hz",
             {QStringLiteral("14 07 %1 FD").arg(level(-500)), QStringLiteral("14 08 %1 FD").arg(level(-500))}},
            {"inner, typed above zero after a shift below", 1283, "+300", "Valid value from -900 Hz to +900 Hz",
             {QStringLiteral("14 07 %1 FD").arg(level(300))}},
        };
        for (const Case& c : cases) {
            SCOPED_TRACE(c.what);
            w.sim.clearReceived();
            QString limits, low, high;
            bool done = false;
            whenModalOpens([&](QWidget* modal) {
                auto* input = qobject_cast<CManualInput*>(modal);
                if (!input || !shown(input) || !settled(input)) {
                    pressKeys({QStringLiteral("Escape")});
                    return;
                }
                limits = input->GetDlgItemText(1050);
                low = input->GetDlgItemText(1315);
                high = input->GetDlgItemText(1317);
                saveScreenshot(grabScreen(), QStringLiteral("passband-entry-%1").arg(c.label));
                if (c.typed) {
                    EXPECT_TRUE(hasXFocus(input));
                    ASSERT_TRUE(typeText(QString::fromLatin1(c.typed)));
                    ASSERT_TRUE(pressKeys({QStringLiteral("Return")}));
                } else {
                    ASSERT_TRUE(clickOn(input->GetDlgItem(1315)));
                }
                done = pumpUntil([&] { return !input->isVisible(); }, vyxtest::kUiReactionMs);
                if (!done) pressKeys({QStringLiteral("Escape")});
            }, vyxtest::kUiReactionMs);
            ASSERT_TRUE(clickOn(w.dlg->GetDlgItem(c.label), 3));
            ASSERT_TRUE(pumpUntil([&] { return done; }, 8000)) << "the value entry did not take the value";
            EXPECT_EQ(limits, QString::fromLatin1(c.limits));
            EXPECT_TRUE(low.startsWith(QLatin1Char('-'))) << low.toStdString();
            EXPECT_TRUE(high.startsWith(QLatin1Char('+'))) << high.toStdString();
            for (const QString& f : c.frames) EXPECT_TRUE(w.received(f)) << f.toStdString() << " not heard in "
                                                                         << w.frames().join(" | ").toStdString();
            w.settle();
        }
        // The shifts the radio reports back are shown below zero.
        EXPECT_TRUE(w.text(1284).startsWith(QLatin1Char('-'))) << w.text(1284).toStdString();
    }});
}
