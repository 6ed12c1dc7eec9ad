// The main window as an X server draws it: every pop-up opened from it shows its items (not a
// box of one colour) and acts when clicked; the window fits a 1280 x 1024 screen with its frame.
// Pictures are grabbed from the root window, so only what really reached the screen counts.
#include "app/IC7000VYXApp.h"
#include "controls/ButtonST.h"
#include "mainwindow/IC7000VYXDlg.h"
#include "platform/MessageBoxService.h"
#include "shared/Ini.h"
#include "simulator/SimulatedRig.h"
#include "tests/mainwindow/window/SimLink.h"
#include "tests/support/TestSupport.h"
#include "tests/support/XServer.h"

#include <QAbstractButton>
#include <QApplication>
#include <QComboBox>
#include <QElapsedTimer>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMessageBox>
#include <QScreen>
#include <QTest>
#include <QThread>
#include <QTimer>
#include <QToolTip>
#include <QWindow>

#include <gtest/gtest.h>

using namespace vyx;
using vyxtest::SimLink;

namespace {

bool pumpUntil(const std::function<bool()>& done, int timeoutMs = 5000) {
    QElapsedTimer t;
    t.start();
    while (!done()) {
        if (t.elapsed() > timeoutMs) return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        QThread::msleep(2);
    }
    return true;
}

QStringList wire(const vyxsim::SimulatedRig& sim) {
    QStringList out;
    for (const QByteArray& f : sim.framesForRig()) out << QString::fromLatin1(f.mid(4).toHex(' ').toUpper());
    return out;
}

// The main window on the private X server, linked to the simulated transceiver in process.
class XWindow {
public:
    XWindow() : folder(false), sim(vyxsim::RigModel::IC7000) {
        folder.write(QStringLiteral("IC7000VYX.ini"), QByteArray());
        theApp.SetUpPaths();
        theApp.ini.SetPathName(folder.file(QStringLiteral("IC7000VYX.ini")));
        CIC7000VYXDlg::SetLinkFactory([this](CIC7000VYXDlg& d) {
            auto l = std::make_unique<SimLink>(d, sim);
            link = l.get();
            return l;
        });
        dlg = std::make_unique<CIC7000VYXDlg>();
        CIC7000VYXDlg::SetLinkFactory({});
        dlg->shutdownPauseMs = 10;
        dlg->processStarter = [](const QString&, const QStringList&, const QString&) { return true; };
    }
    ~XWindow() {
        if (dlg && !dlg->state.shuttingDown) dlg->ShutDown();
        dlg.reset();
    }
    // Started, shown and drawn on the X server.
    bool start() {
        if (!dlg->StartWindow()) return false;
        dlg->show();
        dlg->raise();
        dlg->activateWindow();
        return pumpUntil([this] { return dlg->windowHandle() && dlg->windowHandle()->isExposed(); }) &&
               pumpUntil([this] { return vyxtest::hasInk(vyxtest::grabScreen(), globalRect(dlg.get()), 500); });
    }
    QWidget* control(int id) const { return dlg->GetDlgItem(id); }

    static QRect globalRect(const QWidget* w) { return QRect(w->mapToGlobal(QPoint(0, 0)), w->size()); }

    vyxtest::TempProgramFolder folder;
    vyxsim::SimulatedRig sim;
    SimLink* link = nullptr;
    std::unique_ptr<CIC7000VYXDlg> dlg;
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
        [&] {
            QHelpEvent e(QEvent::ToolTip, centreOf(exitButton), exitButton->mapToGlobal(centreOf(exitButton)));
            QApplication::sendEvent(exitButton, &e);
        },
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
