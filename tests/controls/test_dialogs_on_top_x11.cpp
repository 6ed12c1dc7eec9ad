// The program's dialogs and message boxes on a real X server: each opens above every window of the
// program and stays there while the program raises its floating windows (as it does when its main
// window is activated); once it has gone, the floating windows lie above the main window again,
// also after the main window was raised to take the input back. On a bare X server, where nothing
// but the program keeps one window above another, and under a window manager (openbox), which keeps
// a window that stays on top above every window that does not.
#include "controls/MyFontDialog.h"
#include "controls/PrintDialogService.h"
#include "controls/SmallDialogs.h"
#include "platform/MessageBoxService.h"
#include "platform/WindowOwner.h"
#include "tests/support/PumpUntil.h"
#include "tests/support/XServer.h"

#include <QApplication>
#include <QDialog>
#include <QElapsedTimer>
#include <QPrinter>
#include <QTest>
#include <QTimer>
#include <QWidget>
#include <QWindow>

#include <gtest/gtest.h>

#include <functional>

using namespace vyxtest;

namespace {

// The X window that shows `w` now (the toolkit may have made it anew since the widget was created).
unsigned long id(QWidget* w) { return w->windowHandle() ? w->windowHandle()->winId() : w->winId(); }

// The main window with two floating windows over its middle, where a dialog opens: the PTT window
// (staying on top when asked) and the quick-set window, each belonging to the main window as the
// program's floating windows do.
struct Desk {
    QWidget main;
    QWidget ptt;
    QWidget quickSet;
    explicit Desk(bool pttOnTop) {
        main.setWindowTitle(QStringLiteral("main"));
        ptt.setWindowTitle(QStringLiteral("ptt"));
        quickSet.setWindowTitle(QStringLiteral("quick set"));
        main.setGeometry(100, 100, 600, 400);
        ptt.setGeometry(250, 180, 220, 220);
        quickSet.setGeometry(380, 240, 220, 220);
        ptt.setWindowFlag(Qt::WindowStaysOnTopHint, pttOnTop);
        // A window that stays on top belongs to no other (the program's rule).
        vyx::followOwner(&ptt, [this] { return ptt.windowFlags().testFlag(Qt::WindowStaysOnTopHint) ? nullptr : &main; });
        vyx::followOwner(&quickSet, [this] { return &main; });
        CMyFontDialog::SetMainWindow(&main);
        vyx::keepWindowsStacked();
        main.show();
        ptt.show();
        quickSet.show();
    }
    ~Desk() { CMyFontDialog::SetMainWindow(nullptr); }
    // Bounded for a window manager that starts on two busy cores beside other tests.
    bool shown() {
        return pumpUntil([&] {
            const QList<unsigned long> stacked = stackedWindows();
            return stacked.contains(id(&main)) && stacked.contains(id(&ptt)) && stacked.contains(id(&quickSet));
        }, 30000);
    }
};

// Among `others`, the titles of those the X server stacks at or above `top` (all when `top` is
// not there).
QStringList notUnder(QWidget* top, const QList<QWidget*>& others) {
    const QList<unsigned long> stacked = stackedWindows();
    const qsizetype at = stacked.indexOf(id(top));
    QStringList out;
    for (QWidget* w : others)
        if (at < 0 || stacked.indexOf(id(w)) >= at) out << w->windowTitle();
    return out;
}

// Empty when `top` lies above each of `others`, once and for a moment after; otherwise which of
// them do not lie under it.
QString liesAbove(QWidget* top, const QList<QWidget*>& others) {
    QStringList wrong;
    if (pumpUntil([&] { return (wrong = notUnder(top, others)).isEmpty(); }, 5000))
        pumpUntil([&] { return !(wrong = notUnder(top, others)).isEmpty(); }, 400);
    return wrong.join(QStringLiteral(", "));
}

// While the modal dialog that opens next runs, without holding its loop: once it is up, what lies
// over it (`open`); then the main window and the floating windows are raised, and what lies over
// it a moment later (`raised`); then it is closed. Looked at every 20 ms, each look bounded.
class WhileModal : public QObject {
public:
    WhileModal(Desk& d, QString* open, QString* raised) : d_(d), open_(open), raised_(raised) {
        timer_.setInterval(20);
        QObject::connect(&timer_, &QTimer::timeout, this, [this] { look(); });
        timer_.start();
        clock_.start();
    }

private:
    void look() {
        QWidget* dialog = QApplication::activeModalWidget();
        if (!dialog) return;
        const QStringList over = notUnder(dialog, {&d_.main, &d_.ptt, &d_.quickSet});
        const bool late = clock_.elapsed() > 5000;
        if (phase_ == 0 && (over.isEmpty() || late)) {
            *open_ = over.join(QStringLiteral(", "));
            // What the program does when its main window is activated.
            d_.main.raise();
            d_.ptt.raise();
            d_.quickSet.raise();
            phase_ = 1;
            clock_.restart();
        } else if (phase_ == 1 && (over.isEmpty() || late)) {
            // Then it must stay so for a moment.
            phase_ = over.isEmpty() ? 2 : 3;
            clock_.restart();
        } else if (phase_ == 2 && (!over.isEmpty() || clock_.elapsed() > 400)) {
            phase_ = 3;
        }
        if (phase_ == 3) {
            *raised_ = over.join(QStringLiteral(", "));
            timer_.stop();
            static_cast<QDialog*>(dialog)->done(0);
        }
    }

    Desk& d_;
    QString* open_;
    QString* raised_;
    QTimer timer_;
    QElapsedTimer clock_;
    int phase_ = 0;
};

struct Opener {
    const char* what;
    // Opens the dialog modally (over or from the given window) and returns once it has gone.
    std::function<void(Desk&)> open;
};

const Opener kOpeners[] = {
    {"a level slider's value box",
     [](Desk&) {
         CManualInput box;
         box.lowLimitText = QStringLiteral("0");
         box.highLimitText = QStringLiteral("100");
         box.DoModal();
     }},
    {"a message box from a floating window",
     [](Desk& d) { vyx::messageBox(QStringLiteral("Quick set stored"), QString(), vyx::MB_OK, &d.quickSet); }},
    {"the print dialog",
     [](Desk& d) {
         QPrinter printer;
         vyx::runPrintDialog(printer, &d.main, QStringLiteral("IC7000VYX Band Limits"));
     }},
};

void dialogsOnTop(bool windowManager) {
    for (const Opener& o : kOpeners) {
        SCOPED_TRACE(o.what);
        // Under the window manager the PTT window stays on top, which that window manager keeps above
        // every window that does not.
        Desk d(windowManager);
        ASSERT_TRUE(d.shown());
        QString open = QStringLiteral("never opened"), raised;
        {
            WhileModal watch(d, &open, &raised);
            o.open(d);
        }
        EXPECT_EQ(open.toStdString(), "") << "the dialog opened under these";
        EXPECT_EQ(raised.toStdString(), "") << "the floating windows raised went above the dialog";
        // The main window takes the input back: the floating windows stay above it.
        d.main.raise();
        d.main.activateWindow();
        EXPECT_EQ(liesAbove(&d.ptt, {&d.main}).toStdString(), "") << "the PTT window lies under the main window";
        EXPECT_EQ(liesAbove(&d.quickSet, {&d.main}).toStdString(), "") << "the quick-set window lies under the main window";
    }
}

}  // namespace

TEST(DialogsOnTop, WithoutWindowManager) { dialogsOnTop(false); }

TEST(DialogsOnTop, UnderAWindowManager) {
    PrivateXServer* server = PrivateXServer::instance();
    ASSERT_TRUE(server);
    QString error;
    if (!server->startWindowManager(&error)) {
        if (!servicesRequired()) GTEST_SKIP() << error.toStdString();
        FAIL() << error.toStdString();
    }
    struct StopWm {
        PrivateXServer* s;
        ~StopWm() { s->stopWindowManager(); }
    } stop{server};
    dialogsOnTop(true);
}

// The order the windows must lie in, from the order they lie in now.
TEST(DialogsOnTop, StackingRules) {
    using W = vyx::StackedWindow;
    // 0 main, 1 floating (belongs to 0), 2 on top, 3 modal (opened 1), 4 modal (opened 2), 5 popup,
    // 6 a window that belongs to the modal 3, 7 a window of its own.
    const QList<W> ws{W{}, W{0}, W{-1, false, false, 0, true}, W{-1, false, true, 1}, W{-1, false, true, 2},
                      W{-1, true}, W{3}, W{}};
    const struct {
        const char* what;
        QList<int> windows;  // as they lie now, bottom to top
        QList<int> must;     // as they must lie
    } cases[] = {
        {"in order stays", {0, 1, 2, 3, 4, 5}, {0, 1, 2, 3, 4, 5}},
        {"the main window raised over its floating window", {1, 0}, {0, 1}},
        {"floating windows raised over a dialog", {0, 3, 1, 2}, {0, 1, 2, 3}},
        {"the earlier dialog raised over the later", {4, 3}, {3, 4}},
        {"a window of the dialog above it, the others below", {6, 1, 3, 0}, {0, 1, 3, 6}},
        {"a menu stays on top", {5, 3, 0}, {0, 3, 5}},
        {"a window that stays on top under a plain one", {2, 0}, {0, 2}},
        {"a window that stays on top under a floating one", {2, 1, 0}, {0, 1, 2}},
        {"two windows of their own keep their order", {7, 0}, {7, 0}},
        {"two windows of their own keep their order, the other way", {0, 7}, {0, 7}},
    };
    for (const auto& c : cases) {
        QList<W> some;
        QList<int> now, index;
        for (int w : c.windows) index << w;
        for (int k = 0; k < index.size(); ++k) {
            W w = ws[index[k]];
            w.owner = int(index.indexOf(w.owner));
            some << w;
            now << k;
        }
        QList<int> got;
        for (int k : vyx::programStacking(some, now)) got << index[k];
        EXPECT_EQ(got, c.must) << c.what;
    }
    // Two windows each belonging to the other: nothing is moved.
    EXPECT_TRUE(vyx::programStacking({W{1}, W{0}}, {0, 1}).isEmpty());
}

int main(int argc, char** argv) { return vyxtest::runTestsOnPrivateX(argc, argv); }
