// The main window as an X server draws it: every pop-up opened from it shows its items (not a
// box of one colour) and acts when clicked; the window fits a 1280 x 1024 screen with its frame.
// Pictures are grabbed from the root window, so only what really reached the screen counts.
#include "app/IC7000VYXApp.h"
#include "controls/ButtonST.h"
#include "controls/ColourScheme.h"
#include "controls/PeakMeter.h"
#include "mainwindow/MainLook.h"
#include "mainwindow/IC7000VYXDlg.h"
#include "platform/MessageBoxService.h"
#include "shared/Ini.h"
#include "simulator/SimulatedRig.h"
#include "tests/support/SimWindow.h"
#include "tests/support/TestSupport.h"
#include "tests/support/XServer.h"

#include <QAbstractButton>
#include <QApplication>
#include <QElapsedTimer>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QTabWidget>
#include <QSlider>
#include <QTest>
#include <QThread>
#include <QTimer>
#include <QToolTip>
#include <QWheelEvent>
#include <QWindow>

#include <gtest/gtest.h>

#include <cmath>

using namespace vyx;

namespace {

using vyxtest::pumpUntil;
using vyxtest::wire;

// The main window on the private X server, linked to the simulated transceiver in process.
class XWindow : public vyxtest::SimWindow {
public:
    explicit XWindow(vyxsim::RigModel model = vyxsim::RigModel::IC7000) : SimWindow(options(model)) {}
    // Started, shown and drawn on the X server.
    bool start() {
        if (!dlg->StartWindow()) return false;
        // The floating companions (PTT, recorder, quick set) are placed beside the main window,
        // which leaves them over it on a screen this small, and every activation places them
        // again: these tests look at the main window, so the companions are switched off.
        dlg->showPtt = dlg->showAudioRec = dlg->showQuickSet = false;
        dlg->PlaceTxRxWindow();
        dlg->PlaceAudioRecorderWindow();
        dlg->PlaceQuickSetWindow();
        // Without a window manager nobody places the window: the top left corner of the screen.
        if (!vyxtest::PrivateXServer::instance() || !vyxtest::PrivateXServer::instance()->windowManagerRunning())
            dlg->move(0, 0);
        dlg->show();
        dlg->raise();
        dlg->activateWindow();
        // Drawn, and nothing of the start-up (the progress of the memories' update) left over it.
        return pumpUntil([this] { return dlg->windowHandle() && dlg->windowHandle()->isExposed(); }) &&
               pumpUntil(
                   [] {
                       for (QWidget* t : QApplication::topLevelWidgets())
                           if (t->isVisible() && t->inherits("CProgressDlg")) return false;
                       return true;
                   },
                   10000) &&
               pumpUntil([this] { return vyxtest::hasInk(vyxtest::grabScreen(), globalRect(dlg.get()), 500); });
    }
    QWidget* control(int id) const { return dlg->GetDlgItem(id); }

    static QRect globalRect(const QWidget* w) { return QRect(w->mapToGlobal(QPoint(0, 0)), w->size()); }

private:
    static vyxtest::SimWindowOptions options(vyxsim::RigModel model) {
        vyxtest::SimWindowOptions o;
        o.model = model;
        o.answerBoxes = false;  // the boxes are looked at on the screen
        return o;
    }
};

// The texts a pop-up shows and where (global rectangles): a menu's items, or the labels,
// buttons and fields of a window.
QList<QPair<QString, QRect>> textsOf(QWidget* popup) {
    QList<QPair<QString, QRect>> out;
    if (auto* menu = qobject_cast<QMenu*>(popup)) {
        for (QAction* a : menu->actions())
            if (!a->isSeparator() && a->isVisible() && !a->text().isEmpty())
                out.append({a->text(), QRect(menu->mapToGlobal(menu->actionGeometry(a).topLeft()),
                                             menu->actionGeometry(a).size())});
        return out;
    }
    if (auto* l = qobject_cast<QLabel*>(popup)) {
        out.append({l->text(), XWindow::globalRect(l)});
        return out;
    }
    for (QWidget* c : popup->findChildren<QWidget*>()) {
        if (!c->isVisibleTo(popup)) continue;
        QString text;
        if (auto* l = qobject_cast<QLabel*>(c)) text = l->text();
        else if (auto* b = qobject_cast<QAbstractButton*>(c)) text = b->text();
        else if (auto* e = qobject_cast<QLineEdit*>(c)) text = e->text();
        if (!text.trimmed().isEmpty()) out.append({text, XWindow::globalRect(c)});
    }
    return out;
}

// What a look at a pop-up found on the screen.
struct Look {
    QString window;            // class of the pop-up
    bool drawn = false;        // its rectangle holds more than one colour
    QStringList blankTexts;    // texts whose rectangles show nothing
    int texts = 0;
};

Look lookAt(QWidget* popup, const QString& name) {
    Look look;
    look.window = QString::fromLatin1(popup->metaObject()->className());
    const QRect area = XWindow::globalRect(popup);
    const auto texts = textsOf(popup);
    look.texts = int(texts.size());
    QImage screen;
    // Bounded: the X server draws the pop-up a little after it was mapped.
    pumpUntil(
        [&] {
            screen = vyxtest::grabScreen();
            if (!vyxtest::hasInk(screen, area, 30)) return false;
            for (const auto& t : texts)
                if (!vyxtest::hasInk(screen, t.second, 4)) return false;
            return true;
        },
        3000);
    vyxtest::saveScreenshot(screen, name);
    look.drawn = vyxtest::hasInk(screen, area, 30);
    for (const auto& t : texts)
        if (!vyxtest::hasInk(screen, t.second, 4)) look.blankTexts << t.first;
    return look;
}

// Runs `open` (which may block in the pop-up's own event loop); once a new window is shown and
// exposed, looks at it and then lets `close` end it. Returns what the look found.
std::optional<Look> whileOpen(const std::function<void()>& open, const std::function<void(QWidget*)>& close,
                              const QString& name) {
    QSet<QWidget*> before;
    for (QWidget* w : QApplication::topLevelWidgets())
        if (w->isVisible()) before.insert(w);
    std::optional<Look> look;
    bool done = false;
    QTimer poll;
    poll.setInterval(20);
    QObject::connect(&poll, &QTimer::timeout, [&] {
        if (look) return;
        for (QWidget* w : QApplication::topLevelWidgets()) {
            if (before.contains(w) || !w->isVisible() || !w->windowHandle() || !w->windowHandle()->isExposed())
                continue;
            poll.stop();
            look = lookAt(w, name);
            close(w);
            done = true;
            return;
        }
    });
    poll.start();
    open();
    pumpUntil([&] { return done; }, 8000);
    poll.stop();
    return look;
}

void expectDrawn(const std::optional<Look>& look, const char* what, int minTexts = 1) {
    ASSERT_TRUE(look.has_value()) << what << ": no pop-up appeared";
    EXPECT_TRUE(look->drawn) << what << " (" << look->window.toStdString() << ") is one colour";
    EXPECT_GE(look->texts, minTexts) << what;
    EXPECT_TRUE(look->blankTexts.isEmpty()) << what << ": nothing drawn for " << look->blankTexts.join(", ").toStdString();
}

QPoint centreOf(QWidget* w) { return w->rect().center(); }

// The pointer rests on the control and the tooltip is asked for, as a pause of the mouse does.
void hover(QWidget* w) {
    const QPoint global = w->mapToGlobal(centreOf(w));
    QCursor::setPos(global);
    pumpUntil([&] { return QCursor::pos() == global; }, 2000);
    QHelpEvent e(QEvent::ToolTip, centreOf(w), global);
    QApplication::sendEvent(w, &e);
}

// Clicks the menu item whose text is `text` (the click a user makes, at its place).
void clickMenuItem(QWidget* popup, const QString& text) {
    auto* menu = qobject_cast<QMenu*>(popup);
    if (!menu) {
        popup->close();
        return;
    }
    for (QAction* a : menu->actions())
        if (a->text() == text) {
            QTest::mouseClick(menu, Qt::LeftButton, {}, menu->actionGeometry(a).center());
            return;
        }
    menu->close();
}

void closeWindow(QWidget* w) {
    if (auto* d = qobject_cast<QDialog*>(w)) d->reject();
    else w->close();
}

}  // namespace

TEST(MainWindowOnX, PopUpsDrawTheirItemsAndAct) {
    XWindow w;
    ASSERT_TRUE(w.start());
    vyxtest::saveScreenshot(vyxtest::grabScreen(), QStringLiteral("main-window"));

    // The Mode menu: drawn, and USB clicked sets the radio to USB.
    auto* mode = qobject_cast<QAbstractButton*>(w.control(1113));
    ASSERT_TRUE(mode);
    w.sim.clearReceived();
    auto look = whileOpen([&] { QTest::mouseClick(mode, Qt::LeftButton, {}, centreOf(mode)); },
                          [](QWidget* p) { clickMenuItem(p, QStringLiteral("USB")); }, QStringLiteral("menu-mode"));
    expectDrawn(look, "Mode menu", 8);
    EXPECT_TRUE(pumpUntil([&] { return wire(w.sim).contains(QStringLiteral("06 01 FD")); }))
        << wire(w.sim).join(" / ").toStdString();

    // The Filter, AGC and Band menus.
    struct MenuCase {
        int button;
        const char* name;
        int items;
    };
    for (const MenuCase& c : {MenuCase{1028, "menu-filter", 3}, MenuCase{1035, "menu-agc", 3},
                              MenuCase{1052, "menu-band", 10}}) {
        auto* b = qobject_cast<QAbstractButton*>(w.control(c.button));
        ASSERT_TRUE(b) << c.name;
        const auto l = whileOpen([&] { QTest::mouseClick(b, Qt::LeftButton, {}, centreOf(b)); },
                                 [](QWidget* p) { p->close(); }, QString::fromLatin1(c.name));
        expectDrawn(l, c.name, c.items);
    }

    // A tooltip, as hovering the Exit button shows it.
    QWidget* exitButton = w.control(1094);
    ASSERT_TRUE(exitButton);
    look = whileOpen(
        [&] { hover(exitButton); },
        [](QWidget*) { QToolTip::hideText(); }, QStringLiteral("tooltip"));
    expectDrawn(look, "tooltip");

    // The frequency entry (right click on the display), the Store dialog and a message box.
    QWidget* display = w.control(1000);
    ASSERT_TRUE(display);
    look = whileOpen([&] { QTest::mouseClick(display, Qt::RightButton, {}, centreOf(display)); }, closeWindow,
                     QStringLiteral("frequency-entry"));
    expectDrawn(look, "frequency entry", 2);

    auto* store = qobject_cast<QAbstractButton*>(w.control(5));
    ASSERT_TRUE(store);
    look = whileOpen([&] { QTest::mouseClick(store, Qt::LeftButton, {}, centreOf(store)); }, closeWindow,
                     QStringLiteral("store-dialog"));
    expectDrawn(look, "Store dialog", 2);

    look = whileOpen([&] { vyx::messageBox(QStringLiteral("Configuration not valid."), QString(), MB_OK | MB_ICONERROR, w.dlg.get()); },
                     closeWindow, QStringLiteral("message-box"));
    expectDrawn(look, "message box", 2);
}

namespace {

// The wheel turned one notch at a point of the main display. The display does not take the
// wheel, so it reaches the window at that point (a made-up event does not travel up by itself).
void wheelAt(QWidget* display, const QPoint& local, int delta) {
    QWidget* window = display->window();
    const QPoint global = display->mapToGlobal(local);
    const QPoint at = window->mapFromGlobal(global);
    QWheelEvent e(QPointF(at), QPointF(global), QPoint(), QPoint(0, delta), Qt::NoButton, Qt::NoModifier,
                  Qt::NoScrollPhase, false);
    QApplication::sendEvent(window, &e);
}

// Where the display itself draws the character at `index` of its text: the caret places left
// and right of it.
bool pointIsOnCharacter(QLineEdit* display, const QPoint& local, int index) {
    const int caret = display->cursorPositionAt(local);
    return caret == index || caret == index + 1;
}

}  // namespace

TEST(MainWindowOnX, StepButtonsStandOverAndUnderTheDigitTheyStep) {
    XWindow w;
    ASSERT_TRUE(w.start());
    auto* display = qobject_cast<QLineEdit*>(w.control(1000));
    ASSERT_TRUE(display);
    const int up[9] = {1210, 1212, 1213, 1214, 1215, 1216, 1217, 1218, 1219};
    const int down[9] = {1211, 1220, 1221, 1222, 1223, 1224, 1225, 1226, 1227};
    const QFont original = display->font();
    // The display's own font, then a much larger and a smaller one.
    for (int pointSize : {0, 40, 18}) {
        if (pointSize) {
            QFont f = original;
            f.setPointSize(pointSize);
            display->setFont(f);
        }
        // Nine digits, so every button has its digit: 123.456.789.
        display->setText(QStringLiteral("123.456.789"));
        QCoreApplication::processEvents();
        const QString text = display->text();
        for (int i = 0; i < 9; ++i) {
            // Digit i (0 = 1 Hz) counted from the right, over the separators.
            const int index = int(text.size()) - 1 - i - i / 3;
            ASSERT_TRUE(text.at(index).isDigit());
            for (int id : {up[i], down[i]}) {
                QWidget* b = w.control(id);
                ASSERT_TRUE(b) << id;
                const QPoint centre = display->mapFromGlobal(b->mapToGlobal(b->rect().center()));
                EXPECT_TRUE(pointIsOnCharacter(display, QPoint(centre.x(), display->height() / 2), index))
                    << "button " << id << " is not over digit " << i << " at font size " << display->font().pointSize();
                const QRect g = b->geometry(), d = display->geometry();
                if (id == up[i]) {
                    EXPECT_LE(g.bottom(), d.top()) << id;
                } else {
                    EXPECT_GE(g.top(), d.bottom()) << id;
                }
            }
        }
    }
    display->setFont(original);
    w.dlg->setValue(vyx::RigWindow::Main, 1000, 14195000);
    ASSERT_EQ(w.dlg->state.mainFrequency(), 14195000.0);
    QCoreApplication::processEvents();
    vyxtest::saveScreenshot(vyxtest::grabScreen(), QStringLiteral("step-buttons"));

    // One notch up over each digit of 14.195.000 steps by that digit, one down steps back.
    struct WheelCase {
        int digit;
        double up;
    };
    const WheelCase cases[] = {{0, 14195001}, {1, 14195010}, {2, 14195100}, {3, 14196000},
                               {4, 14205000}, {5, 14295000}, {6, 15195000}, {7, 24195000}};
    for (const WheelCase& c : cases) {
        const QString text = display->text();
        ASSERT_EQ(text, QStringLiteral("14.195.000"));
        const int index = int(text.size()) - 1 - c.digit - c.digit / 3;
        // The middle of the digit, where the display draws it.
        int x = 0;
        while (x < display->width() && display->cursorPositionAt(QPoint(x, display->height() / 2)) <= index) ++x;
        const int left = x;
        while (x < display->width() && display->cursorPositionAt(QPoint(x, display->height() / 2)) <= index + 1) ++x;
        const QPoint at((left + x) / 2 - 1, display->height() / 2);
        ASSERT_TRUE(pointIsOnCharacter(display, at, index)) << c.digit;
        wheelAt(display, at, 120);
        EXPECT_TRUE(pumpUntil([&] { return w.dlg->state.mainFrequency() == c.up; }))
            << "digit " << c.digit << ": " << qint64(w.dlg->state.mainFrequency());
        EXPECT_TRUE(pumpUntil([&] { return w.sim.state().vfoFrequency[0] == int(c.up); })) << c.digit;
        wheelAt(display, at, -120);
        EXPECT_TRUE(pumpUntil([&] { return w.dlg->state.mainFrequency() == 14195000.0; })) << c.digit;
        pumpUntil([&] { return display->text() == QStringLiteral("14.195.000"); });
    }
}

namespace {

// One meter answer of the radio: FE FE E0 <radio> 15 <sub> <level as four BCD digits> FD.
void meterAnswer(XWindow& w, std::uint8_t sub, int level) {
    const std::uint8_t frame[] = {0xFE, 0xFE, 0xE0, w.dlg->state.rigAddress, 0x15, sub,
                                  std::uint8_t((level / 1000 % 10) << 4 | (level / 100 % 10)),
                                  std::uint8_t((level / 10 % 10) << 4 | (level % 10)), 0xFD};
    w.dlg->parser().parseFrame(frame, int(sizeof frame));
}

}  // namespace

TEST(MainWindowOnX, MetersLightTheShareOfTheirRange) {
    XWindow w;
    ASSERT_TRUE(w.start());
    w.dlg->EnablePolling(false);
    const char* names[5] = {"meter1164", "meter1165", "meter1166", "meter1167", "meter1168"};
    QList<CPeakMeterCtrl*> meters;
    for (const char* n : names) {
        auto* m = w.dlg->findChild<CPeakMeterCtrl*>(QLatin1String(n));
        ASSERT_TRUE(m) << n;
        meters << m;
    }
    // Levels as the radio sends them (S-meter 0120 is "S 8" with the default divisor 15).
    struct MeterCase {
        std::uint8_t sub;
        int level;
        int meter;
        double share;  // of the bar that is lit
        const char* text;
    };
    const MeterCase cases[] = {
        {0x02, 0, 0, 0.0, "S 0"},          {0x02, 120, 0, 8.0 / 15, "S 8"},
        {0x02, 135, 0, 9.0 / 15, "S 9"},   {0x02, 225, 0, 15.0 / 15, "S 9+60"},
        {0x02, 255, 0, 1.0, "S 9+80"},     {0x11, 255, 2, 1.0, nullptr},
        {0x11, 128, 2, 8.0 / 17, nullptr}, {0x12, 0, 1, 1.0 / 18, nullptr},
        {0x12, 255, 1, 1.0, nullptr},      {0x13, 120, 4, 8.0 / 17, nullptr},
        {0x14, 60, 3, 4.0 / 17, nullptr},  {0x14, 0, 3, 0.0, nullptr},
    };
    for (const MeterCase& c : cases) {
        meterAnswer(w, c.sub, c.level);
        const double lit = meters[c.meter]->LitShare();
        EXPECT_NEAR(lit, c.share, 1.0 / meters[c.meter]->Segments() + 1e-9)
            << "sub " << int(c.sub) << " level " << c.level;
        if (c.text) {
            EXPECT_EQ(w.dlg->GetDlgItemText(1007), QLatin1String(c.text)) << c.level;
        }
    }

    // On the screen: the lit part in the scheme's text colour, the rest on the light background.
    meterAnswer(w, 0x02, 120);
    const vyx::ColourScheme scheme = vyx::AppliedColourScheme(w.dlg.get());
    CPeakMeterCtrl* sig = meters[0];
    EXPECT_EQ(sig->BackgroundColour(), scheme.backgroundLight);
    const QRect r = XWindow::globalRect(sig);
    QImage screen;
    auto colourAt = [&](double share) {
        return QColor(screen.pixel(r.left() + 2 + int(share * (r.width() - 4)), r.center().y()));
    };
    EXPECT_TRUE(pumpUntil([&] {
        screen = vyxtest::grabScreen();
        return colourAt(0.25) == scheme.text && colourAt(0.8) != scheme.text;
    })) << colourAt(0.25).name().toStdString() << " " << colourAt(0.8).name().toStdString();
    EXPECT_EQ(QColor(screen.pixel(r.left() + 1, r.top() + 1)), scheme.backgroundLight);
    vyxtest::saveScreenshot(screen, QStringLiteral("meters"));

    // While the radio receives, the polling brings the transmit meters back to zero.
    for (std::uint8_t sub : {0x11, 0x12, 0x13, 0x14}) meterAnswer(w, sub, 200);
    ASSERT_GT(meters[2]->LitShare(), 0.5);
    w.sim.modifyState([](vyxsim::RigState& st) { st.meters[0x02] = 120; });
    w.dlg->EnablePolling(true);
    EXPECT_TRUE(pumpUntil([&] {
        for (int i = 1; i <= 4; ++i)
            if (meters[i]->LitShare() != 0.0) return false;
        return true;
    }));
    EXPECT_GT(meters[0]->LitShare(), 0.0);  // the S-meter goes on showing the signal
}

TEST(MainWindowOnX, ButtonRowsShowTheirNamesAndValuesBesideThem) {
    XWindow w;
    ASSERT_TRUE(w.start());
    QStringList names;
    QList<QLabel*> nameLabels;
    for (QLabel* l : w.dlg->findChildren<QLabel*>(Qt::FindDirectChildrenOnly))
        if (l->isVisible() && QStringList{"PBT in", "PBT out", "PBT", "Width", "AGC-T", "Anti-VOX"}.contains(l->text())) {
            names << l->text();
            nameLabels << l;
        }
    names.sort();
    EXPECT_EQ(names, (QStringList{"AGC-T", "Anti-VOX", "PBT", "PBT in", "PBT out", "Width"}));
    // Each value lies between its "-" and its "+" button, drawn on the screen.
    const QImage screen = vyxtest::grabScreen();
    vyxtest::saveScreenshot(screen, QStringLiteral("button_rows"));
    for (const auto& [down, up] : {std::pair{1228, 1229}, {1230, 1231}, {1238, 1237}, {1232, 1233}, {1234, 1235}}) {
        EXPECT_EQ(w.dlg->GetDlgItemText(down).toStdString(), "-") << down;
        EXPECT_EQ(w.dlg->GetDlgItemText(up).toStdString(), "+") << up;
        for (int id : {down, up})
            EXPECT_TRUE(vyxtest::hasInk(screen, XWindow::globalRect(w.control(id)), 4)) << id << " not drawn";
    }
    // The band-stacking buttons 1, 2 and 3 under their name, which is drawn whole and covers
    // no other control.
    QLabel* stacking = nullptr;
    for (QLabel* l : w.dlg->findChildren<QLabel*>(Qt::FindDirectChildrenOnly))
        if (l->isVisible() && l->text() == QLatin1String("Band Stacking :")) stacking = l;
    ASSERT_TRUE(stacking) << "no \"Band Stacking :\" on the window";
    const QRect name = stacking->geometry();
    EXPECT_TRUE(vyxtest::hasInk(screen, XWindow::globalRect(stacking), 8));
    EXPECT_LE(stacking->fontMetrics().horizontalAdvance(stacking->text()), stacking->contentsRect().width());
    for (int id : {1054, 1055, 1056}) {
        const QRect button = w.control(id)->geometry();
        EXPECT_EQ(w.dlg->GetDlgItemText(id).toStdString(), std::to_string(id - 1053));
        EXPECT_LT(name.bottom(), button.top()) << id;
        EXPECT_LE(button.top() - name.bottom(), 8) << id;
        EXPECT_TRUE(button.left() >= name.left() && button.right() <= name.right() + 8) << id << " not under the name";
    }
    for (QWidget* c : w.dlg->findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) {
        if (c != stacking && c->isVisible() && !c->isWindow()) {
            EXPECT_FALSE(name.intersects(c->geometry())) << "over control " << c->objectName().toStdString();
        }
    }
    // The values, written by the start-up's full read, stand in their own fields.
    struct ValueField {
        int id;
        const char* unit;
    };
    for (const ValueField& v : {ValueField{1283, "Hz"}, ValueField{1284, "Hz"}, ValueField{1298, "Hz"},
                                ValueField{1278, "Hz"}, ValueField{1292, " s"}}) {
        QWidget* field = w.control(v.id);
        ASSERT_TRUE(field) << v.id;
        EXPECT_TRUE(w.dlg->GetDlgItemText(v.id).endsWith(QLatin1String(v.unit)))
            << v.id << ": " << w.dlg->GetDlgItemText(v.id).toStdString();
        for (QLabel* name : nameLabels)
            EXPECT_FALSE(name->geometry().intersects(field->geometry()))
                << name->text().toStdString() << " under the value " << v.id;
    }
    // Stepping the AGC time constant changes the value, never the name.
    const QString before = w.dlg->GetDlgItemText(1292);
    QTest::mouseClick(qobject_cast<QAbstractButton*>(w.control(1235)), Qt::LeftButton);
    EXPECT_TRUE(pumpUntil([&] { return w.dlg->GetDlgItemText(1292) != before; }));
    for (QLabel* name : nameLabels) EXPECT_TRUE(QStringList({"PBT in", "PBT out", "PBT", "Width", "AGC-T", "Anti-VOX"}).contains(name->text()));
}

TEST(MainWindowOnX, TooltipsOfTheWindowShowTheirTexts) {
    XWindow w;
    ASSERT_TRUE(w.start());
    // Every control of the 97 pairs is on the window.
    for (const auto& [control, text] : vyx::mainToolTipsFirst() + vyx::mainToolTipsAfterCaptions())
        EXPECT_TRUE(w.control(control)) << "no control " << control << " for tooltip " << text;
    EXPECT_EQ(vyx::mainToolTipsFirst().size() + vyx::mainToolTipsAfterCaptions().size(), 97);
    // A sample, hovered as a user does.
    struct Tip {
        int control;
        int stringId;
        const char* text;  // where the text is known
    };
    const Tip tips[] = {
        {1000, 1159, "Frequency  - Wheel mouse, key F2- F9 plus Shift to change  -  Right Click for manual input"},
        {1210, 1001, "+ 1Hz"},
        {1211, 1343, "- 1Hz"},
        {1236, 1158, "Tuning Scale  -  Right Click for manual input"},
        {1030, 1188, "ON/OFF Attenuator 20db"},
        {1113, 1008, nullptr},
        {1094, 1017, "Exit the program"},
        {1292, 1220, nullptr},
        {1271, 1340, nullptr},
        {1024, 1386, nullptr},
    };
    for (const Tip& t : tips) {
        QWidget* c = w.control(t.control);
        ASSERT_TRUE(c) << t.control;
        const QString expected = t.text ? QString::fromLatin1(t.text) : w.dlg->Text(t.stringId);
        ASSERT_FALSE(expected.isEmpty()) << t.stringId;
        QToolTip::hideText();
        hover(c);
        EXPECT_TRUE(pumpUntil([&] { return QToolTip::isVisible() && QToolTip::text() == expected; }, 3000))
            << t.control << ": \"" << QToolTip::text().toStdString() << "\"";
    }
    QToolTip::hideText();
}

namespace {

double luminance(const QColor& c) {
    auto channel = [](double v) {
        v /= 255.0;
        return v <= 0.03928 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4);
    };
    return 0.2126 * channel(c.red()) + 0.7152 * channel(c.green()) + 0.0722 * channel(c.blue());
}

double contrast(const QColor& a, const QColor& b) {
    const double la = luminance(a), lb = luminance(b);
    return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

// Each visible label with text under `root`: its text colour against what the screen shows
// around it (the most common colour of its rectangle).
QStringList poorlyReadable(QWidget* root, const QImage& screen) {
    QStringList out;
    for (QLabel* l : root->findChildren<QLabel*>()) {
        if (!l->isVisible() || l->text().trimmed().isEmpty() || l->window() != root->window()) continue;
        if (!l->visibleRegion().boundingRect().contains(l->rect().center())) continue;
        const QRect r = XWindow::globalRect(l);
        const QColor back = QColor::fromRgb(vyxtest::dominantColour(screen, r));
        const QColor text = l->palette().color(l->isEnabled() ? QPalette::Active : QPalette::Disabled, l->foregroundRole());
        if (contrast(text, back) < 4.5)
            out << QStringLiteral("%1 (%2 on %3)").arg(l->text().left(30), text.name(), back.name());
    }
    return out;
}

}  // namespace

// The scheme colours the window and the controls on it; the tab control's pages and what is on
// them keep the desktop's colours, on the screen too.
TEST(MainWindowOnX, SchemeColoursTheWindowsOwnControlsAndNotThePages) {
    XWindow w;
    ASSERT_TRUE(w.start());
    vyx::ConnectionSettings s = w.link->settings_;
    s.background[0] = 0, s.background[1] = 0, s.background[2] = 96;
    w.dlg->ApplyPanelSettings(s);
    const QColor scheme(0, 0, 96);
    const QPalette desktop = QApplication::palette();
    auto* tabs = w.dlg->findChild<QTabWidget*>(QStringLiteral("2000"));
    ASSERT_TRUE(tabs);
    tabs->setCurrentIndex(3);  // Skeds: labels, fields and boxes
    QWidget* page = tabs->currentWidget();
    ASSERT_TRUE(pumpUntil([&] { return page->isVisible(); }));

    // A label on the window, one on the page.
    auto* station = qobject_cast<QLabel*>(w.control(1047));
    ASSERT_TRUE(station);
    EXPECT_EQ(station->palette().color(QPalette::Window), scheme);
    EXPECT_EQ(station->palette().color(QPalette::WindowText), QColor(90, 230, 90));
    QLabel* onPage = nullptr;
    for (QLabel* l : page->findChildren<QLabel*>())
        if (l->isVisible() && !l->text().trimmed().isEmpty() && !onPage) onPage = l;
    ASSERT_TRUE(onPage);
    for (QWidget* c : {static_cast<QWidget*>(tabs), page, static_cast<QWidget*>(onPage)}) {
        SCOPED_TRACE(c->metaObject()->className());
        EXPECT_EQ(c->palette().color(QPalette::Window), desktop.color(QPalette::Window));
        EXPECT_EQ(c->palette().color(QPalette::WindowText), desktop.color(QPalette::WindowText));
    }

    // What the screen shows: the page in the desktop's colour, the window around it in the scheme's.
    QImage screen;
    const QRect pageArea = XWindow::globalRect(page);
    const QRect stationArea = XWindow::globalRect(station);
    // Bounded: until the new scheme has reached the screen.
    pumpUntil(
        [&] {
            screen = vyxtest::grabScreen();
            return QColor::fromRgb(vyxtest::dominantColour(screen, stationArea)) == scheme;
        },
        3000);
    vyxtest::saveScreenshot(screen, QStringLiteral("scheme-and-page"));
    EXPECT_EQ(QColor::fromRgb(vyxtest::dominantColour(screen, pageArea)), desktop.color(QPalette::Window));
    EXPECT_EQ(QColor::fromRgb(vyxtest::dominantColour(screen, stationArea)), scheme);
}

TEST(MainWindowOnX, TextIsReadableOnEveryPage) {
    XWindow w;
    ASSERT_TRUE(w.start());
    auto* tabs = w.dlg->findChild<QTabWidget*>(QStringLiteral("2000"));
    ASSERT_TRUE(tabs);
    QImage previous;
    for (int i = 0; i < tabs->count(); ++i) {
        tabs->setCurrentIndex(i);
        QWidget* page = tabs->widget(i);
        ASSERT_TRUE(pumpUntil([&] { return page->isVisible(); }));
        const QRect area = XWindow::globalRect(page);
        QImage screen, last;
        // Bounded: until the page has reached the screen (it changed and stands still).
        pumpUntil(
            [&] {
                screen = vyxtest::grabScreen();
                const QImage now = screen.copy(area);
                const bool settled = now == last && now != previous;
                last = now;
                return settled;
            },
            3000);
        previous = last;
        const QStringList poor = poorlyReadable(w.dlg.get(), screen);
        vyxtest::saveScreenshot(screen, QStringLiteral("page-%1").arg(i));
        EXPECT_TRUE(poor.isEmpty()) << "page " << tabs->tabText(i).toStdString() << ": "
                                    << poor.join(QStringLiteral("; ")).toStdString();
    }
}

TEST(MainWindowOnX, WindowWithItsFrameFitsTheScreen) {
    auto* server = vyxtest::PrivateXServer::instance();
    ASSERT_TRUE(server);
    QString error;
    if (!server->startWindowManager(&error)) {
        if (!vyxtest::servicesRequired()) GTEST_SKIP() << error.toStdString();
        FAIL() << error.toStdString();
    }
    struct StopWm {
        vyxtest::PrivateXServer* s;
        ~StopWm() { s->stopWindowManager(); }
    } stop{server};
    XWindow w;
    ASSERT_TRUE(w.start());
    // The window manager has framed the window once its frame is wider than the client.
    ASSERT_TRUE(pumpUntil([&] { return w.dlg->frameGeometry().height() > w.dlg->height(); }, 8000));
    const QRect frame = w.dlg->frameGeometry();
    vyxtest::saveScreenshot(vyxtest::grabScreen(), QStringLiteral("window-manager"));
    EXPECT_LE(frame.width(), 1280) << frame.width();
    EXPECT_LE(frame.height(), 1024) << frame.height();

    // The band button shows its longest entry whole.
    auto* band = qobject_cast<QPushButton*>(w.control(1052));
    ASSERT_TRUE(band);
    QString longest;
    for (QAction* a : band->menu()->actions())
        if (a->text().size() > longest.size()) longest = a->text();
    const QString shown = band->text();
    band->setText(longest);
    EXPECT_LE(band->sizeHint().width(), band->width()) << longest.toStdString();
    band->setText(shown);
}

TEST(MainWindowOnX, NewSetUpKeepsTheSchemeAndTheModelsSliders) {
    XWindow w(vyxsim::RigModel::IC7100);
    ASSERT_TRUE(w.start());
    auto* notch2 = qobject_cast<QSlider*>(w.control(1293));
    auto* notch1 = qobject_cast<QSlider*>(w.control(1281));
    ASSERT_TRUE(notch2 && notch1);
    EXPECT_EQ(notch2->maximum(), 0);
    // A new set-up with other colours: the scheme changes, the IC-7100 still has no second notch.
    vyx::ConnectionSettings s = w.link->settings_;
    s.background[0] = 0, s.background[1] = 0, s.background[2] = 96;
    w.dlg->ApplyPanelSettings(s);
    EXPECT_EQ(notch2->maximum(), 0);
    EXPECT_EQ(notch1->maximum(), 255);
    EXPECT_EQ(vyx::AppliedColourScheme(w.dlg.get()).background, QColor(0, 0, 96));
    auto* sig = w.dlg->findChild<CPeakMeterCtrl*>(QStringLiteral("meter1164"));
    ASSERT_TRUE(sig);
    EXPECT_EQ(sig->BackgroundColour(), QColor(80, 80, 176));
}
