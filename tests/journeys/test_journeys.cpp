// Journeys of a user at the rig: the built program on its own desktop, the radio on a serial
// line, and nothing but the mouse and the keyboard. Each journey checks what the user checks:
// what the radio heard, the files the program wrote, what the screen shows.
#include "BusFlood.h"
#include "Journey.h"
#include "ProgramServices.h"
#include "XServer.h"

#include "memories/BankFile.h"
#include "memories/MemoryContent.h"

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDateTime>
#include <QFile>
#include <QFileInfo>
#include <QMap>
#include <QProcess>
#include <QTemporaryDir>
#include <QThread>
#include <QtEndian>
#include <QRegularExpression>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <csignal>
#include <functional>

using vyxtest::Journey;

namespace {

const QString kMain = QStringLiteral("CIC7000VYXDlg");
// Frames to the radio at 70h from the controller at E0, as hex.
QRegularExpression toRadio(const QString& body) {
    return QRegularExpression(QStringLiteral("^FEFE70E0") + body + QStringLiteral("FD$"));
}
const QRegularExpression kUnkey = toRadio(QStringLiteral("1C0000"));

// The last frame the program sent to the radio.
QString lastToRadio(const QStringList& frames) {
    for (auto it = frames.crbegin(); it != frames.crend(); ++it)
        if (it->startsWith(QLatin1String("FEFE70E0"))) return *it;
    return {};
}

// The frequency display's text as a number of Hz ("14.074.000" -> 14074000).
qint64 hz(const QString& text) {
    QString digits = text;
    digits.remove(QRegularExpression(QStringLiteral("[^0-9]")));
    return digits.toLongLong();
}

class Session {
public:
    explicit Session(const Journey::Options& options = {}) {
        QString error;
        bool skip = false;
        ok = j.start(options, &error, &skip);
        skipped = skip;
        why = error;
    }
    Journey j;
    bool ok = false;
    bool skipped = false;
    QString why;
};

#define START_SESSION(s, ...)                                         \
    Session s{__VA_ARGS__};                                           \
    if (s.skipped) GTEST_SKIP() << s.why.toStdString();               \
    ASSERT_TRUE(s.ok) << s.why.toStdString();                         \
    Journey& j = s.j

// The radio's main frequency once the program shows it (and polling has read it).
qint64 shownFrequency(Journey& j) {
    QString last;
    j.waitText(kMain + QStringLiteral("/1000"), QRegularExpression(QStringLiteral("[1-9]")), 20000, &last);
    return hz(last);
}

}  // namespace

// Exit ends the program with status 0, the transmitter released last on the line, and what the
// user left (the main window moved by its title bar) is there at the next start.
TEST(Journey, k_exit) {
    START_SESSION(s);
    const QRect main = j.where(kMain);
    // Move the window down by its title bar, above the client area.
    j.drag(QPoint(main.center().x(), main.top() - 8), QPoint(main.center().x(), main.top() + 32));
    QRect moved;
    ASSERT_TRUE(j.waitFor([&] { moved = j.where(kMain); return moved.topLeft() != main.topLeft(); }, 10000))
        << j.diagnostics().toStdString();

    j.clickOn(kMain + QStringLiteral("/1094"));
    int status = -1;
    ASSERT_TRUE(j.waitExit(30000, &status)) << "Exit did not end the program\n" << j.diagnostics().toStdString();
    EXPECT_EQ(status, 0) << j.diagnostics().toStdString();
    EXPECT_EQ(lastToRadio(j.frames()), QStringLiteral("FEFE70E01C0000FD")) << j.diagnostics().toStdString();

    QString error;
    ASSERT_TRUE(j.restart(&error)) << error.toStdString();
    const QRect again = j.where(kMain);
    EXPECT_LE((again.topLeft() - moved.topLeft()).manhattanLength(), 2)
        << "left at " << moved.x() << "," << moved.y() << ", back at " << again.x() << "," << again.y();
    const int before = j.frameCount();
    EXPECT_TRUE(j.waitFrame(toRadio(QStringLiteral("03")), before, 20000)) << "the link is gone after the restart";
}

namespace {
// The frame that sets the radio's frequency (05 and five BCD bytes, the lowest first), as hex.
QString frequencyFrame(qint64 hz) {
    QString body = QStringLiteral("05");
    for (int i = 0; i < 5; ++i, hz /= 100) body += QStringLiteral("%1").arg(int(hz % 100), 2, 10, QLatin1Char('0'));
    return body;
}

// The window of class `cls` has the input (as the program sees it).
bool hasInput(Journey& j, const QString& cls) {
    return j.waitFor(
        [&] {
            for (const Journey::Window& w : j.windows())
                if (w.cls == cls && w.active) return true;
            return false;
        },
        15000);
}
}  // namespace

// Without a window manager Alt+F4 reaches the program: it is the close box of the window that has
// the input, and never a step. A dialog closes as cancelled; the main window ends the program as
// Exit does, with status 0, and tunes nothing. A plain F4 still steps 100 kHz down.
TEST(Journey, k_alt_f4_without_window_manager) {
    Journey::Options options;
    options.windowManager = false;
    START_SESSION(s, options);
    const qint64 start = shownFrequency(j);
    ASSERT_GT(start, 1000000);
    j.clickOn(kMain + QStringLiteral("/1000"));
    ASSERT_TRUE(hasInput(j, kMain)) << j.diagnostics().toStdString();
    int from = j.frameCount();
    j.key(QStringLiteral("F4"));
    ASSERT_TRUE(j.waitFrame(toRadio(frequencyFrame(start - 100000)), from, 20000)) << "F4 stepped nothing\n"
                                                                                   << j.diagnostics().toStdString();
    ASSERT_TRUE(j.waitFor([&] { return shownFrequency(j) == start - 100000; }, 20000));

    // The main display's typed entry, closed by Alt+F4.
    j.clickOn(kMain + QStringLiteral("/1000"), 3);
    ASSERT_TRUE(j.waitWindow(QStringLiteral("CManualInput"))) << j.diagnostics().toStdString();
    ASSERT_TRUE(hasInput(j, QStringLiteral("CManualInput"))) << j.diagnostics().toStdString();
    from = j.frameCount();
    j.key(QStringLiteral("alt+F4"));
    if (!j.waitNoWindow(QStringLiteral("CManualInput"))) {
        ADD_FAILURE() << "Alt+F4 left the dialog open\n" << j.diagnostics().toStdString();
        j.key(QStringLiteral("Escape"));
        ASSERT_TRUE(j.waitNoWindow(QStringLiteral("CManualInput"))) << j.diagnostics().toStdString();
    }
    ASSERT_TRUE(j.running()) << j.diagnostics().toStdString();

    // The main window: the program ends. (A click on the frequency display sends the frequency it
    // shows as the display loses the input: the frequency set, no step.)
    j.clickOn(kMain + QStringLiteral("/1000"));
    ASSERT_TRUE(hasInput(j, kMain)) << j.diagnostics().toStdString();
    QThread::msleep(500);
    const int keyAt = j.frameCount();
    j.key(QStringLiteral("alt+F4"));
    int status = -1;
    const bool gone = j.waitExit(10000, &status);
    QThread::msleep(300);  // what was on its way to the radio arrives
    EXPECT_TRUE(gone) << "the program runs on 10 s after Alt+F4\n" << j.diagnostics().toStdString();
    if (gone) EXPECT_EQ(status, 0) << j.diagnostics().toStdString();
    const QRegularExpression frequencySet(QStringLiteral("^FEFE70E005"));
    const QStringList sinceKey = j.frames().mid(keyAt);
    EXPECT_EQ(sinceKey.filter(frequencySet).join(QLatin1Char(' ')).toStdString(), "")
        << "Alt+F4 tuned the radio\n" << sinceKey.join(QLatin1Char('\n')).toStdString();
    const QStringList sinceDialog = j.frames().mid(from);
    for (const QString& f : sinceDialog.filter(frequencySet))
        EXPECT_EQ(f.toStdString(), ("FEFE70E0" + frequencyFrame(start - 100000) + "FD").toStdString())
            << "Alt+F4 tuned the radio\n" << sinceDialog.join(QLatin1Char('\n')).toStdString();
    EXPECT_EQ(lastToRadio(j.frames()).toStdString(), "FEFE70E01C0000FD");
}

// The PTT window beside the main window keys and unkeys the radio with its key button, and Tune
// keys a carrier for the set time and releases it.
TEST(Journey, h_ptt_window) {
    START_SESSION(s);
    const QString key = QStringLiteral("CTxRx/1038");
    ASSERT_FALSE(j.where(key).isEmpty()) << "no PTT window\n" << j.diagnostics().toStdString();
    int from = j.frameCount();
    j.clickOn(key);
    EXPECT_TRUE(j.waitFrame(toRadio(QStringLiteral("1C0001")), from)) << "key sent nothing\n" << j.diagnostics().toStdString();
    from = j.frameCount();
    j.clickOn(key);
    EXPECT_TRUE(j.waitFrame(kUnkey, from)) << "unkey sent nothing\n" << j.diagnostics().toStdString();

    from = j.frameCount();
    j.clickOn(QStringLiteral("CTxRx/1027"));
    ASSERT_TRUE(j.waitFrame(toRadio(QStringLiteral("1C0001")), from, 20000)) << "Tune keyed nothing\n"
                                                                          << j.diagnostics().toStdString();
    ASSERT_TRUE(j.waitFrame(kUnkey, from, 60000)) << "Tune left the transmitter keyed\n" << j.diagnostics().toStdString();
    const QStringList f = j.frames().mid(from);
    EXPECT_LT(f.indexOf(QRegularExpression(QStringLiteral("^FEFE70E0140A.*FD$"))),
              f.indexOf(toRadio(QStringLiteral("1C0001"))))
        << "the tune power goes out before the carrier\n" << f.join('\n').toStdString();
}

// Mini: the compact window takes the place of the main window and changes the mode; Full brings
// the main window back. The program runs on all along.
TEST(Journey, i_compact_window) {
    START_SESSION(s);
    j.clickOn(kMain + QStringLiteral("/1112"));
    ASSERT_TRUE(j.waitWindow(QStringLiteral("CIC7000VYXMini"), 15000)) << "no compact window\n"
                                                                       << j.diagnostics().toStdString();
    EXPECT_TRUE(j.running()) << "Mini ended the program\n" << j.diagnostics().toStdString();
    EXPECT_TRUE(j.waitNoWindow(kMain, 5000)) << "the main window stays";

    const int from = j.frameCount();
    j.clickOn(QStringLiteral("CIC7000VYXMini/1113"));
    const QRect cw = j.where(QStringLiteral("QMenu/@CW"));
    ASSERT_FALSE(cw.isEmpty()) << "no mode menu\n" << j.diagnostics().toStdString();
    j.click(cw.center());
    EXPECT_TRUE(j.waitFrame(toRadio(QStringLiteral("0603.*")), from)) << j.diagnostics().toStdString();
    EXPECT_TRUE(j.waitText(QStringLiteral("CIC7000VYXMini/1113"), QRegularExpression(QStringLiteral("^CW"))))
        << "the compact window shows " << j.text(QStringLiteral("CIC7000VYXMini/1113")).toStdString();

    j.clickOn(QStringLiteral("CIC7000VYXMini/1337"));
    EXPECT_FALSE(j.where(kMain).isEmpty()) << "Full did not bring the main window back";
    EXPECT_TRUE(j.waitNoWindow(QStringLiteral("CIC7000VYXMini"), 5000));
    EXPECT_TRUE(j.running());
}

namespace {

const QStringList kCompanions{QStringLiteral("CAudioRecorder"), QStringLiteral("CQuickSet"), QStringLiteral("CTxRx")};
const QByteArray kRecorderOn = "[AudioRecorder]\r\nAbilitato=1\r\n";

// The shown window of a class, once the window manager has framed it where it stays.
Journey::Window settledWindow(Journey& j, const QString& cls) {
    Journey::Window w;
    EXPECT_TRUE(j.waitWindow(cls, 20000, &w)) << "no window " << cls.toStdString() << "\n" << j.diagnostics().toStdString();
    return w;
}

// The windows the X server stacks above the window titled `below`, among `titles` (bottom to top).
QStringList notAbove(const QStringList& stacking, const QString& below, const QStringList& titles) {
    QStringList out;
    const qsizetype under = stacking.indexOf(below);
    for (const QString& t : titles)
        if (stacking.indexOf(t) <= under) out << t;
    return out;
}

// A point of `area` that none of `windows` covers: where a click lands on the main window itself.
QPoint uncovered(const QRect& area, const QList<Journey::Window>& windows) {
    for (int y = area.top() + 10; y < area.bottom() - 10; y += 10)
        for (int x = area.left() + 10; x < area.right() - 10; x += 10) {
            bool covered = false;
            for (const Journey::Window& w : windows) covered = covered || w.frame.adjusted(-4, -4, 4, 4).contains(x, y);
            if (!covered) return QPoint(x, y);
        }
    return {};
}

// At the first start every floating window lies wholly on the screen, none over another, and
// the main window has the input.
void expectFirstStartPlaces(Journey& j, const QSize& screen) {
    QList<Journey::Window> companions;
    for (const QString& cls : kCompanions) companions << settledWindow(j, cls);
    const QRect desk(QPoint(0, 0), screen);
    for (const Journey::Window& w : companions)
        EXPECT_TRUE(desk.contains(w.frame)) << w.cls.toStdString() << " lies off the " << screen.width() << "x"
                                            << screen.height() << " screen at " << w.frame.x() << "," << w.frame.y()
                                            << " " << w.frame.width() << "x" << w.frame.height();
    for (int a = 0; a < companions.size(); ++a)
        for (int b = a + 1; b < companions.size(); ++b)
            EXPECT_FALSE(companions[a].frame.intersects(companions[b].frame))
                << companions[a].cls.toStdString() << " and " << companions[b].cls.toStdString() << " overlap on "
                << screen.width() << "x" << screen.height() << "\n" << j.diagnostics().toStdString();
    const QString mainTitle = settledWindow(j, kMain).title;
    EXPECT_TRUE(j.waitFor([&] { return j.activeTitle() == mainTitle; }, 10000))
        << "after the start the active window is '" << j.activeTitle().toStdString() << "'\n"
        << j.diagnostics().toStdString();
}

}  // namespace

namespace {
// Drags the window of class `cls` by its title bar so that it no longer covers `area` (its top
// just below it), as a user moves a window out of the way.
void moveBelow(Journey& j, const QString& cls, const QRect& area) {
    Journey::Window w;
    if (area.isEmpty() || !j.waitWindow(cls, 5000, &w) || !w.frame.adjusted(-4, -4, 4, 4).intersects(area)) return;
    const QPoint grip(w.frame.center().x(), w.frame.top() + 8);
    j.drag(grip, QPoint(grip.x(), grip.y() + area.bottom() + 12 - w.frame.top()));
    EXPECT_TRUE(j.waitFor([&] {
        Journey::Window moved;
        return j.waitWindow(cls, 2000, &moved) && !moved.frame.intersects(area);
    }, 10000)) << cls.toStdString() << " did not move\n" << j.diagnostics().toStdString();
}
}  // namespace

// The first start on a 1280x1024 screen: the floating windows open where each can be seen, the
// main window has the input, and clicks on the main window never hide a floating window (nor the
// bank editor that Store opens, while its question is up, nor after the compact window).
TEST(Journey, l_floating_windows) {
    START_SESSION(s, Journey::Options{true, kRecorderOn, false});
    expectFirstStartPlaces(j, QSize(1280, 1024));
    const QString mainTitle = settledWindow(j, kMain).title;
    QStringList floating;
    QList<Journey::Window> companions;
    for (const QString& cls : kCompanions) {
        companions << settledWindow(j, cls);
        floating << companions.last().title;
    }

    // The empty Bands page, clicked twice: first from another window, then with the main window
    // already active.
    j.clickOn(kMain + QStringLiteral("/QTabBar/@Bands"));
    const QRect tabs = j.where(kMain + QStringLiteral("/2000"));
    const QRect bar = j.where(kMain + QStringLiteral("/2000/QTabBar"));
    const QRect page(tabs.left(), bar.bottom() + 1, tabs.width(), tabs.bottom() - bar.bottom());
    const Journey::Window ptt = companions.last();
    auto twoClicksOnTheMainWindow = [&](const char* when) {
        QList<Journey::Window> others;
        for (const Journey::Window& w : j.windows())
            if (w.cls != kMain) others << w;
        const QPoint empty = uncovered(page, others);
        ASSERT_FALSE(empty.isNull()) << when << ": the floating windows cover the whole Bands page\n"
                                     << j.diagnostics().toStdString();
        j.click(QPoint(ptt.frame.center().x(), ptt.frame.top() + 6));  // the PTT window's title bar
        EXPECT_TRUE(j.waitFor([&] { return j.activeTitle() == ptt.title; }, 10000))
            << when << ": the PTT window did not take the input: " << j.activeTitle().toStdString();
        j.click(empty);
        ASSERT_TRUE(j.waitFor([&] { return j.activeTitle() == mainTitle; }, 10000))
            << when << ": the click did not activate the main window\n" << j.diagnostics().toStdString();
        const QStringList below = notAbove(j.stackingTitles(), mainTitle, floating);
        EXPECT_TRUE(below.isEmpty()) << when << ", one click: below the main window: "
                                     << below.join(QStringLiteral(", ")).toStdString() << "\n--- stacked: "
                                     << j.stackingTitles().join(QStringLiteral(" | ")).toStdString();
        j.click(empty);
        // The window manager restacks at a click at once: the floating windows stay above for the
        // moments after it too.
        QStringList seen;
        j.waitFor([&] {
            seen = notAbove(j.stackingTitles(), mainTitle, floating);
            return !seen.isEmpty();
        }, 1500);
        EXPECT_TRUE(seen.isEmpty()) << when << ", two clicks: below the main window: "
                                    << seen.join(QStringLiteral(", ")).toStdString() << "\n--- stacked: "
                                    << j.stackingTitles().join(QStringLiteral(" | ")).toStdString();
        // Still taking input: a click on the PTT window makes it the active window.
        j.click(QPoint(ptt.frame.center().x(), ptt.frame.top() + 6));
        EXPECT_TRUE(j.waitFor([&] { return j.activeTitle() == ptt.title; }, 10000))
            << when << ": the PTT window takes no input after the clicks: " << j.activeTitle().toStdString();
    };
    twoClicksOnTheMainWindow("at the start");

    // Store: while its question is up, the bank editor it opened is above the main window.
    j.clickOn(kMain + QStringLiteral("/5"));
    ASSERT_TRUE(j.waitWindow(QStringLiteral("CMemorizza"))) << j.diagnostics().toStdString();
    j.clickOn(QStringLiteral("CMemorizza/1"));
    Journey::Window box;
    ASSERT_TRUE(j.waitWindow(QStringLiteral("QMessageBox"), 15000, &box)) << j.diagnostics().toStdString();
    EXPECT_TRUE(j.text(QStringLiteral("QMessageBox")).contains(QLatin1String("Insert the description")));
    Journey::Window editor;
    ASSERT_TRUE(j.waitWindow(QStringLiteral("CDlgMem"), 15000, &editor)) << j.diagnostics().toStdString();
    EXPECT_TRUE(j.waitFor([&] { return j.activeTitle() == box.title; }, 10000))
        << "the question is not the active window: " << j.activeTitle().toStdString();
    EXPECT_TRUE(notAbove(j.stackingTitles(), mainTitle, {editor.title, box.title}).isEmpty())
        << "with the question up, stacked: " << j.stackingTitles().join(QStringLiteral(" | ")).toStdString();
    j.clickOn(QStringLiteral("QMessageBox/@OK"));
    ASSERT_TRUE(j.waitNoWindow(QStringLiteral("QMessageBox"))) << j.diagnostics().toStdString();
    floating << editor.title;
    twoClicksOnTheMainWindow("with the bank editor");

    // Mini and Full: the bank editor stays shown and belongs to the main window again. The
    // editor is moved off the Mini button by its title bar first.
    moveBelow(j, QStringLiteral("CDlgMem"), j.where(kMain + QStringLiteral("/1112")));
    j.clickOn(kMain + QStringLiteral("/1112"));
    ASSERT_TRUE(j.waitWindow(QStringLiteral("CIC7000VYXMini"))) << j.diagnostics().toStdString();
    EXPECT_TRUE(j.waitNoWindow(kMain, 5000));
    j.clickOn(QStringLiteral("CIC7000VYXMini/1337"));
    ASSERT_TRUE(j.waitWindow(kMain)) << "Full did not bring the main window back\n" << j.diagnostics().toStdString();
    for (const QString& cls : kCompanions) settledWindow(j, cls);
    twoClicksOnTheMainWindow("after the compact window");
    EXPECT_TRUE(j.running());
}

// The first start on a 1920x1080 screen: the floating windows open where each can be seen and
// the main window has the input.
TEST(Journey, l_floating_windows_1920x1080) {
    START_SESSION(s, Journey::Options{true, kRecorderOn, false, QSize(1920, 1080)});
    expectFirstStartPlaces(j, QSize(1920, 1080));
}

namespace {

// Among `titles`, those the X server stacks above the topmost window titled `top` (all of them when
// there is no such window).
QStringList over(const QStringList& stacking, const QString& top, const QStringList& titles) {
    QStringList out;
    const qsizetype at = stacking.lastIndexOf(top);
    for (const QString& t : titles)
        if (at < 0 || stacking.lastIndexOf(t) > at) out << t;
    return out;
}

// What is wrong when the window titled `top` does not lie above every one of `titles` on the X
// server, once it is there and for the moments after (when the program raises its floating
// windows, it does so right after a click); empty when it does.
std::string liesOnTop(Journey& j, const QString& top, const QStringList& titles) {
    QStringList wrong;
    const bool there = j.waitFor([&] { return (wrong = over(j.serverStacking(), top, titles)).isEmpty(); }, 10000);
    if (there) j.waitFor([&] { return !(wrong = over(j.serverStacking(), top, titles)).isEmpty(); }, 1500);
    if (wrong.isEmpty()) return {};
    return ("'" + top + "' lies under " + wrong.join(QStringLiteral(", ")) + "\n--- stacked: " +
            j.serverStacking().join(QStringLiteral(" | ")))
        .toStdString();
}

// What is wrong when a floating window lies under the main window on the X server, now or for the
// moments after; empty when none does.
std::string floatingAbove(Journey& j, const QString& mainTitle, const QStringList& floating) {
    QStringList under;
    j.waitFor([&] { return (under = notAbove(j.serverStacking(), mainTitle, floating)).isEmpty(); }, 10000);
    if (under.isEmpty()) j.waitFor([&] { return !(under = notAbove(j.serverStacking(), mainTitle, floating)).isEmpty(); }, 1500);
    if (under.isEmpty()) return {};
    return ("under the main window: " + under.join(QStringLiteral(", ")) + "\n--- stacked: " +
            j.serverStacking().join(QStringLiteral(" | ")))
        .toStdString();
}

// A level slider's value box and a print, with the PTT and quick-set windows up beside the main
// window: each dialog and message box opens above every window of the program and takes the
// input, and once it has gone the floating windows lie above the main window again, so a click on
// the PTT key keys the radio.
void dialogsOnTop(bool windowManager) {
    Journey::Options options;
    options.windowManager = windowManager;
    // With a window manager the PTT window stays on top (the setup's choice), which that window
    // manager keeps above every window that does not; without one, nothing keeps any window above
    // another but the program itself.
    if (windowManager) options.moreSettings = "[Setup]\r\nPTTFront=1\r\n";
    START_SESSION(s, options);
    const QString mainTitle = settledWindow(j, kMain).title;
    const QString ptt = settledWindow(j, QStringLiteral("CTxRx")).title;
    const QString quickSet = settledWindow(j, QStringLiteral("CQuickSet")).title;
    const QStringList program{mainTitle, ptt, quickSet};

    // The AF slider's value box: on top, and the value typed reaches the radio.
    j.clickOn(kMain + QStringLiteral("/1271"), 3);
    Journey::Window box;
    ASSERT_TRUE(j.waitWindow(QStringLiteral("CManualInput"), 15000, &box)) << j.diagnostics().toStdString();
    EXPECT_EQ(liesOnTop(j, box.title, program), "") << "the value box";
    int from = j.frameCount();
    j.key(QStringLiteral("ctrl+a"));
    j.type(QStringLiteral("20"));
    j.key(QStringLiteral("Return"));
    EXPECT_TRUE(j.waitFrame(toRadio(QStringLiteral("14010051")), from)) << "the value box took no value\n"
                                                                        << j.diagnostics().toStdString();
    ASSERT_TRUE(j.waitNoWindow(QStringLiteral("CManualInput"))) << j.diagnostics().toStdString();
    EXPECT_EQ(floatingAbove(j, mainTitle, {ptt, quickSet}), "") << "after the value box";

    // A print of the band limits: its question and the print dialog, each on top; then cancelled.
    j.clickOn(kMain + QStringLiteral("/QTabBar/@Utility"));
    j.clickOn(kMain + QStringLiteral("/1131"));
    ASSERT_TRUE(j.waitState(kMain + QStringLiteral("/1131"), QRegularExpression(QStringLiteral("^checked"))))
        << j.diagnostics().toStdString();
    j.clickOn(kMain + QStringLiteral("/1124"));
    Journey::Window question;
    ASSERT_TRUE(j.waitWindow(QStringLiteral("QMessageBox"), 15000, &question)) << j.diagnostics().toStdString();
    EXPECT_EQ(liesOnTop(j, question.title, program), "") << "the question " << j.text(QStringLiteral("QMessageBox")).toStdString();
    j.clickOn(QStringLiteral("QMessageBox/@Yes"));
    Journey::Window print;
    ASSERT_TRUE(j.waitWindow(QStringLiteral("QPrintDialog"), 15000, &print)) << j.diagnostics().toStdString();
    EXPECT_EQ(liesOnTop(j, print.title, program), "") << "the print dialog";
    j.clickOn(QStringLiteral("QPrintDialog/@Cancel"));
    ASSERT_TRUE(j.waitNoWindow(QStringLiteral("QPrintDialog"))) << j.diagnostics().toStdString();
    EXPECT_EQ(floatingAbove(j, mainTitle, {ptt, quickSet}), "") << "after the print dialog";

    // The PTT key: the click reaches it, and keys and releases the radio.
    const QRect key = j.where(QStringLiteral("CTxRx/1038"));
    const unsigned pttWindow = j.serverWindow(QStringLiteral("CTxRx")).id;
    ASSERT_FALSE(key.isEmpty()) << j.diagnostics().toStdString();
    EXPECT_TRUE(j.waitFor([&] { return vyxtest::clickReaches(pttWindow, key.center(), j.display()); }, 5000))
        << "a click on the PTT key goes to another window\n--- stacked: "
        << j.serverStacking().join(QStringLiteral(" | ")).toStdString();
    from = j.frameCount();
    j.click(key.center());
    EXPECT_TRUE(j.waitFrame(toRadio(QStringLiteral("1C0001")), from)) << "the PTT key keyed nothing\n"
                                                                      << j.diagnostics().toStdString();
    from = j.frameCount();
    j.click(key.center());
    EXPECT_TRUE(j.waitFrame(kUnkey, from)) << "the PTT key did not release\n" << j.diagnostics().toStdString();
}

}  // namespace

TEST(Journey, l_dialogs_on_top) { dialogsOnTop(true); }
TEST(Journey, l_dialogs_on_top_without_window_manager) { dialogsOnTop(false); }

namespace {

const QString kBankEditor = QStringLiteral("CDlgMem");

// The frame lies wholly on the screen: its title bar can be reached.
#define EXPECT_ON_SCREEN(w, desk, when)                                                                             \
    EXPECT_TRUE((desk).contains((w).frame)) << (when) << ": '" << (w).title.toStdString() << "' has its frame at "   \
                                            << (w).frame.x() << "," << (w).frame.y() << " " << (w).frame.width()    \
                                            << "x" << (w).frame.height() << ", off the screen"

// Where each window stands now on the X server, by class.
QMap<QString, Journey::ServerWindow> standing(Journey& j, const QStringList& classes) {
    QMap<QString, Journey::ServerWindow> out;
    for (const QString& cls : classes) {
        Journey::ServerWindow w;
        EXPECT_TRUE(j.waitServerWindow(cls, &w)) << "no window " << cls.toStdString() << "\n" << j.diagnostics().toStdString();
        out[cls] = w;
    }
    return out;
}

// Each window stands where it was left, at the size it had (a pixel or two aside).
void expectWhereLeft(Journey& j, const QMap<QString, Journey::ServerWindow>& left, const char* when) {
    const QMap<QString, Journey::ServerWindow> now = standing(j, left.keys());
    for (auto it = left.cbegin(); it != left.cend(); ++it) {
        const QRect was = it.value().frame, is = now.value(it.key()).frame;
        EXPECT_LE((is.topLeft() - was.topLeft()).manhattanLength(), 2)
            << when << ": " << it.key().toStdString() << " was left at " << was.x() << "," << was.y() << ", is at "
            << is.x() << "," << is.y();
        EXPECT_LE(std::abs(is.width() - was.width()) + std::abs(is.height() - was.height()), 2)
            << when << ": " << it.key().toStdString() << " was left " << was.width() << "x" << was.height() << ", is "
            << is.width() << "x" << is.height();
    }
}

// The windows of `classes` that the X server stacks below the main window.
QStringList belowTheMainWindow(Journey& j, const QStringList& classes) {
    QStringList titles;
    for (const QString& cls : classes) titles << j.serverWindow(cls).title;
    QStringList stacking;
    for (const Journey::ServerWindow& w : j.serverWindows()) stacking << w.title;
    return notAbove(stacking, j.serverWindow(kMain).title, titles);
}

// Drags a window by its title bar so that its frame lands at `to` (kept on the screen `desk`).
void dragFrameTo(Journey& j, const QString& cls, QPoint to, const QRect& desk) {
    Journey::ServerWindow w;
    ASSERT_TRUE(j.waitServerWindow(cls, &w)) << j.diagnostics().toStdString();
    to.setX(std::clamp(to.x(), desk.left(), desk.right() + 1 - w.frame.width()));
    to.setY(std::clamp(to.y(), desk.top(), desk.bottom() + 1 - w.frame.height()));
    const QPoint grip(w.frame.center().x(), w.frame.top() + (w.client.top() - w.frame.top()) / 2);
    j.drag(grip, grip + (to - w.frame.topLeft()));
    Journey::ServerWindow moved;
    EXPECT_TRUE(j.waitFor([&] { return j.waitServerWindow(cls, &moved, 3000) && moved.frame.topLeft() != w.frame.topLeft(); },
                          10000))
        << cls.toStdString() << " did not move from " << w.frame.x() << "," << w.frame.y() << "\n"
        << j.diagnostics().toStdString();
}

// The user's windows over a session and the next one, read from the X server: every window opens
// whole on the screen (the bank editor's first opening too); the PTT window, the quick set, the
// recorder and the bank editor, moved and resized by the user, stay where they were left when
// the main window is clicked, minimised and restored, and after Mini and Full, where the main
// window comes back where it was, below all of them; after Exit and a new start each is there
// again at the same size, and so is the compact window, moved too.
void windowPlaces(Journey& j, const QSize& screen) {
    const QRect desk(QPoint(0, 0), screen);
    const QStringList companions{QStringLiteral("CTxRx"), QStringLiteral("CQuickSet"), QStringLiteral("CAudioRecorder")};
    for (const Journey::ServerWindow& w : standing(j, QStringList(companions) << kMain)) EXPECT_ON_SCREEN(w, desk, "at the start");

    // Bank A from the Memories page.
    j.clickOn(kMain + QStringLiteral("/QTabBar/@Memories"));
    j.clickOn(kMain + QStringLiteral("/CMem/1286"));
    Journey::ServerWindow editor;
    ASSERT_TRUE(j.waitServerWindow(kBankEditor, &editor)) << j.diagnostics().toStdString();
    EXPECT_ON_SCREEN(editor, desk, "bank A opened");

    // Each window moved by its title bar; the bank editor to the screen's lower right corner, then
    // made smaller by its size grip.
    const struct {
        QString cls;
        QPoint by;
    } moves[] = {{QStringLiteral("CTxRx"), {-40, -260}},
                 {QStringLiteral("CQuickSet"), {-60, -180}},
                 {QStringLiteral("CAudioRecorder"), {30, 40}}};
    for (const auto& m : moves) {
        Journey::ServerWindow w;
        ASSERT_TRUE(j.waitServerWindow(m.cls, &w)) << j.diagnostics().toStdString();
        dragFrameTo(j, m.cls, w.frame.topLeft() + m.by, desk);
    }
    dragFrameTo(j, kBankEditor, QPoint(screen.width(), screen.height()) - QPoint(editor.frame.width() + 20, editor.frame.height() + 20), desk);
    const QRect grip = j.where(kBankEditor + QStringLiteral("/1167"));
    ASSERT_FALSE(grip.isEmpty()) << j.diagnostics().toStdString();
    j.drag(grip.center(), grip.center() - QPoint(60, 40));
    ASSERT_TRUE(j.waitFor([&] { return j.waitServerWindow(kBankEditor, &editor, 3000) && editor.client.width() < 900; }, 10000))
        << "the bank editor did not take the new size\n" << j.diagnostics().toStdString();
    QStringList floating = companions;
    floating << kBankEditor;
    const QMap<QString, Journey::ServerWindow> left = standing(j, QStringList(floating) << kMain);
    for (const Journey::ServerWindow& w : left) EXPECT_ON_SCREEN(w, desk, "moved");

    // A click on the main window (its empty Bands page) activates it and moves nothing.
    j.clickOn(kMain + QStringLiteral("/QTabBar/@Bands"));
    const QRect tabs = j.where(kMain + QStringLiteral("/2000"));
    const QRect bar = j.where(kMain + QStringLiteral("/2000/QTabBar"));
    QList<Journey::Window> others;
    for (const Journey::Window& w : j.windows())
        if (w.cls != kMain) others << w;
    const QPoint empty = uncovered(QRect(tabs.left(), bar.bottom() + 1, tabs.width(), tabs.bottom() - bar.bottom()), others);
    ASSERT_FALSE(empty.isNull()) << "the windows cover the whole Bands page\n" << j.diagnostics().toStdString();
    j.click(empty);
    const QString mainTitle = left.value(kMain).title;
    EXPECT_TRUE(j.waitFor([&] { return j.activeTitle() == mainTitle; }, 10000)) << j.diagnostics().toStdString();
    expectWhereLeft(j, left, "main window clicked");

    // Minimised and restored as a task bar does: the PTT window in front stays on the screen.
    const unsigned mainId = left.value(kMain).id;
    j.minimise(mainId);
    ASSERT_TRUE(j.waitNoWindow(QStringLiteral("CQuickSet"))) << "minimised, the quick set stays\n" << j.diagnostics().toStdString();
    EXPECT_TRUE(j.serverWindow(QStringLiteral("CTxRx")).frame.isValid()) << "the PTT window in front left with the main window";
    j.activate(mainId);
    ASSERT_TRUE(j.waitWindow(QStringLiteral("CQuickSet"))) << "restored, the quick set is not back\n" << j.diagnostics().toStdString();
    EXPECT_TRUE(j.waitFor([&] { return j.activeTitle() == mainTitle; }, 10000)) << j.diagnostics().toStdString();
    expectWhereLeft(j, left, "main window minimised and restored");

    // Mini, the compact window moved by its body (it has no title bar), then Full.
    const QString compact = QStringLiteral("CIC7000VYXMini");
    j.clickOn(kMain + QStringLiteral("/1112"));
    ASSERT_TRUE(j.waitWindow(compact)) << j.diagnostics().toStdString();
    ASSERT_TRUE(j.waitNoWindow(kMain, 5000)) << j.diagnostics().toStdString();
    Journey::ServerWindow mini;
    ASSERT_TRUE(j.waitServerWindow(compact, &mini)) << j.diagnostics().toStdString();
    EXPECT_ON_SCREEN(mini, desk, "Mini");
    const QRect meter = j.where(compact + QStringLiteral("/1340"));
    const QPoint body(meter.right() - 3, meter.center().y());
    j.drag(body, body + QPoint(40, 300));
    ASSERT_TRUE(j.waitFor([&] {
        Journey::ServerWindow now;
        return j.waitServerWindow(compact, &now, 3000) && now.frame.topLeft() != mini.frame.topLeft();
    }, 10000)) << "the compact window did not move\n" << j.diagnostics().toStdString();
    const QMap<QString, Journey::ServerWindow> compactLeft = standing(j, {compact});
    j.clickOn(compact + QStringLiteral("/1337"));
    ASSERT_TRUE(j.waitWindow(kMain)) << "Full did not bring the main window back\n" << j.diagnostics().toStdString();
    expectWhereLeft(j, left, "after Mini and Full");
    EXPECT_TRUE(j.waitFor([&] { return belowTheMainWindow(j, floating).isEmpty(); }, 5000))
        << "after Mini and Full below the main window: " << belowTheMainWindow(j, floating).join(QStringLiteral(", ")).toStdString()
        << "\n" << j.diagnostics().toStdString();

    // Exit and a new start: each window where it was left, at its size.
    j.clickOn(kMain + QStringLiteral("/1094"));
    int status = -1;
    ASSERT_TRUE(j.waitExit(60000, &status)) << "Exit did not end the program\n" << j.diagnostics().toStdString();
    QString error;
    ASSERT_TRUE(j.restart(&error)) << error.toStdString();
    expectWhereLeft(j, left, "at the next start");
    j.clickOn(kMain + QStringLiteral("/1112"));
    ASSERT_TRUE(j.waitWindow(compact)) << j.diagnostics().toStdString();
    expectWhereLeft(j, compactLeft, "Mini at the next start");
    j.clickOn(compact + QStringLiteral("/1337"));
    EXPECT_TRUE(j.waitWindow(kMain)) << "Full did not bring the main window back\n" << j.diagnostics().toStdString();
}

}  // namespace

// At 1280x1024 with the PTT window in front.
TEST(Journey, l_window_places) {
    START_SESSION(s, Journey::Options{true, kRecorderOn + "[Setup]\r\nPTTFront=1\r\n", false});
    windowPlaces(j, QSize(1280, 1024));
}

TEST(Journey, l_window_places_1920x1080) {
    START_SESSION(s, Journey::Options{true, kRecorderOn + "[Setup]\r\nPTTFront=1\r\n", false, QSize(1920, 1080)});
    windowPlaces(j, QSize(1920, 1080));
}

namespace {
// The frequency frame (05, BCD from the 1 Hz digit up) for a frequency.
QString setFrequency(qint64 hz) {
    QString bcd;
    for (int i = 0; i < 5; ++i) {
        const int pair = int(hz % 100);
        hz /= 100;
        bcd += QStringLiteral("%1%2").arg(pair / 10).arg(pair % 10);
    }
    return QStringLiteral("05") + bcd;
}
}  // namespace

// Tuning as a user tunes: the wheel over a digit, the step buttons, a typed frequency (and one
// out of the radio's range), the band menu, the VFOs, A=B and split.
TEST(Journey, a_tuning) {
    START_SESSION(s);
    const QString display = kMain + QStringLiteral("/1000");
    qint64 f = shownFrequency(j);
    ASSERT_GT(f, 0) << j.diagnostics().toStdString();

    // The wheel over the 1 kHz digit (the one under its step button) steps it.
    const QRect kHzUp = j.where(kMain + QStringLiteral("/1214"));
    const QRect shown = j.where(display);
    int from = j.frameCount();
    j.wheel(QPoint(kHzUp.center().x(), shown.center().y()), 2);
    f += 2000;
    EXPECT_TRUE(j.waitFrame(toRadio(setFrequency(f)), from)) << j.diagnostics().toStdString();
    EXPECT_TRUE(j.waitFor([&] { return hz(j.text(display)) == f; }, 10000)) << j.text(display).toStdString();

    // The 100 kHz "+" and the 10 Hz "-" step buttons.
    from = j.frameCount();
    j.clickOn(kMain + QStringLiteral("/1216"));
    f += 100000;
    EXPECT_TRUE(j.waitFrame(toRadio(setFrequency(f)), from)) << j.diagnostics().toStdString();
    from = j.frameCount();
    j.clickOn(kMain + QStringLiteral("/1220"));
    f -= 10;
    EXPECT_TRUE(j.waitFrame(toRadio(setFrequency(f)), from)) << j.diagnostics().toStdString();

    // A frequency typed by hand: right button on the display, Ctrl+A, the number, Enter.
    from = j.frameCount();
    j.clickOn(display, 3);
    ASSERT_TRUE(j.waitWindow(QStringLiteral("CManualInput"))) << j.diagnostics().toStdString();
    j.key(QStringLiteral("ctrl+a"));
    j.type(QStringLiteral("7050000"));
    QString typed;
    EXPECT_TRUE(j.waitText(QStringLiteral("CManualInput/1103"), QRegularExpression(QStringLiteral("^7\\.?050\\.?000$")), 5000, &typed))
        << "after Ctrl+A and typing the field shows " << typed.toStdString();
    j.key(QStringLiteral("Return"));
    EXPECT_TRUE(j.waitFrame(toRadio(setFrequency(7050000)), from)) << j.diagnostics().toStdString();
    EXPECT_TRUE(j.waitFor([&] { return hz(j.text(display)) == 7050000; }, 10000)) << j.text(display).toStdString();
    EXPECT_TRUE(j.waitNoWindow(QStringLiteral("CManualInput")));

    // Out of the radio's range: the entry closes, the value is dropped without a message, and
    // nothing goes to the radio; the display keeps its frequency.
    j.clickOn(display, 3);
    ASSERT_TRUE(j.waitWindow(QStringLiteral("CManualInput"))) << j.diagnostics().toStdString();
    j.key(QStringLiteral("ctrl+a"));
    j.type(QStringLiteral("99"));
    from = j.frameCount();
    j.key(QStringLiteral("Return"));
    EXPECT_TRUE(j.waitNoWindow(QStringLiteral("CManualInput"))) << "Enter did not close the entry";
    EXPECT_FALSE(j.shown(QStringLiteral("QMessageBox"))) << "an out-of-range value is dropped without a message";
    EXPECT_EQ(hz(j.text(display)), 7050000) << j.text(display).toStdString();
    EXPECT_FALSE(j.waitFrame(toRadio(setFrequency(99)), from, 1000));

    // The band menu: 20 m, and the band button says so.
    from = j.frameCount();
    j.clickOn(kMain + QStringLiteral("/1052"));
    const QRect band = j.where(QStringLiteral("QMenu/@20 mt 14MHz"));
    ASSERT_FALSE(band.isEmpty()) << "no band menu or no 20 m in it: " << j.text(QStringLiteral("QMenu")).toStdString() << "\n"
                                 << j.diagnostics().toStdString();
    j.click(band.center());
    EXPECT_TRUE(j.waitFrame(toRadio(QStringLiteral("05[0-9]{6}1400")), from)) << j.diagnostics().toStdString();
    EXPECT_TRUE(j.waitText(kMain + QStringLiteral("/1052"), QRegularExpression(QStringLiteral("20 mt"))));

    // VFO B, then A=B, then split; the radio hears each.
    from = j.frameCount();
    j.clickOn(kMain + QStringLiteral("/1032"));
    EXPECT_TRUE(j.waitFrame(toRadio(QStringLiteral("0701")), from)) << j.diagnostics().toStdString();
    from = j.frameCount();
    j.clickOn(kMain + QStringLiteral("/1031"));
    EXPECT_TRUE(j.waitFrame(toRadio(QStringLiteral("0700")), from)) << j.diagnostics().toStdString();
    from = j.frameCount();
    j.clickOn(kMain + QStringLiteral("/4"));
    EXPECT_TRUE(j.waitFrame(toRadio(QStringLiteral("07A0")), from)) << j.diagnostics().toStdString();
    from = j.frameCount();
    j.clickOn(kMain + QStringLiteral("/1040"));
    EXPECT_TRUE(j.waitFrame(toRadio(QStringLiteral("0F01")), from)) << j.diagnostics().toStdString();
}

// Steps with the function keys at a user's pace while the polling reads the radio, over the
// serial line and through the dummy rig driver: the display follows every step and, once it
// shows a step, never shows a frequency from before it again (every text the display shows is
// kept, also those shown for a moment only).
TEST(Journey, a_steps_never_go_back) {
    for (const bool serial : {true, false}) {
        SCOPED_TRACE(serial ? "the radio on a serial line" : "the dummy rig driver");
        Journey::Options options;
        options.radio = serial;
        START_SESSION(s, options);
        const QString display = kMain + QStringLiteral("/1000");
        const qint64 start = shownFrequency(j);
        ASSERT_GT(start, 0) << j.diagnostics().toStdString();
        ASSERT_TRUE(j.watch(display)) << j.diagnostics().toStdString();
        // Shift+F8: 10 Hz up, so the display may only ever go up. The pauses between the keys
        // vary, so that steps meet the polling's frequency reads at every point of their round.
        constexpr int kSteps = 80;
        for (int i = 0; i < kSteps; ++i) {
            j.key(QStringLiteral("shift+F8"));
            QThread::msleep(20 + (i * 37) % 230);
        }
        // Every step counts: a step taken from a frequency shown again would lose the ones
        // before it.
        const qint64 end = start + 10 * kSteps;
        QString last;
        EXPECT_TRUE(j.waitFor([&] { return hz(last = j.text(display)) == end; }, 15000))
            << "the display shows " << last.toStdString() << ", not " << end << "\n" << j.diagnostics().toStdString();
        qint64 highest = 0;
        QStringList back;
        const QStringList shown = j.seen(display);
        for (const QString& text : shown) {
            const qint64 v = hz(text);
            if (v <= 0) continue;
            if (v < highest) back << QStringLiteral("%1 after %2").arg(v).arg(highest);
            highest = std::max(highest, v);
        }
        EXPECT_GE(shown.size(), kSteps / 2) << "the display's changes were not seen";
        EXPECT_TRUE(back.isEmpty()) << "the display went back " << back.size() << " time(s): "
                                    << back.mid(0, 10).join(QStringLiteral(", ")).toStdString();
    }
}

namespace {
// A value given in the box that a click opens: the box of class `box` comes up, its field takes
// the text in place of what it showed, Enter closes it. False when the box did not come or go.
bool typeInBox(Journey& j, const QString& box, const QString& text) {
    if (!j.waitWindow(box)) return false;
    j.key(QStringLiteral("ctrl+a"));
    j.type(text);
    j.key(QStringLiteral("Return"));
    return j.waitNoWindow(box);
}

// A frequency typed by hand: right button on the main display, the number, Enter; true once the
// radio heard it.
bool enterFrequency(Journey& j, qint64 hz) {
    const int from = j.frameCount();
    j.clickOn(kMain + QStringLiteral("/1000"), 3);
    return typeInBox(j, QStringLiteral("CManualInput"), QString::number(hz)) && j.waitFrame(toRadio(setFrequency(hz)), from);
}

// A click on a control of the main window; true once the radio heard `frame`.
bool clickHeard(Journey& j, const QString& control, const QString& frame) {
    const int from = j.frameCount();
    j.clickOn(kMain + QLatin1Char('/') + control);
    return j.waitFrame(toRadio(frame), from);
}

// An entry of the mode menu; true once the radio heard the mode.
bool pickMode(Journey& j, const QString& name, const QString& code) {
    const int from = j.frameCount();
    j.clickOn(kMain + QStringLiteral("/1113"));
    const QRect entry = j.where(QStringLiteral("QMenu/@") + name);
    if (entry.isEmpty()) return false;
    j.click(entry.center());
    return j.waitFrame(toRadio(QStringLiteral("06") + code + QStringLiteral("(FD|0[1-3])?")), from);
}

// Lets the program go on for a while (its output is read meanwhile).
void letRun(Journey& j, int ms) {
    j.waitFor([] { return false; }, ms);
}

// Another program's request, answered. One the program refused did nothing (it held it too long
// while it read the radio, or the share of other programs was full on a busy machine): the
// program asks again, as such a program does.
int askAsAProgramDoes(Journey& j, QDBusConnection& bus, int code, int value) {
    int answer = vyxtest::BusFlood::request(bus, code, value);
    for (int again = 0; again < 5 && answer == -1; ++again) {
        letRun(j, 1000);
        answer = vyxtest::BusFlood::request(bus, code, value);
    }
    return answer;
}

// True once the remote control and the rig service are on the bus (bounded).
bool servicesOnTheBus(Journey& j, QDBusConnection& bus) {
    return j.waitFor([&] {
        return vyxtest::programServicesPublished(bus);
    }, 30000);
}

// The rig service's AltFreqDisplay, as a logging program reads it.
QString altFreqDisplay(QDBusConnection& bus) {
    QDBusMessage m = QDBusMessage::createMethodCall(QStringLiteral("net.ostrel.ZID_Ozizizaro"), QStringLiteral("/ZID_OzizizaroUI"),
                                                    QStringLiteral("net.ostrel.DdeTopic"), QStringLiteral("Request"));
    m << QStringLiteral("AltFreqDisplay");
    const QDBusReply<QString> reply = bus.call(m, QDBus::Block, 10000);
    return reply.isValid() ? reply.value() : QStringLiteral("<error>");
}

// Sync. clicked: true once the radio heard the read's last step, its split and duplex through
// the memory the VFO is stored in (before a VFO is known, the speech level), and its answers had
// time to come in.
bool readBack(Journey& j, bool vfoKnown = true) {
    const int from = j.frameCount();
    j.clickOn(kMain + QStringLiteral("/1111"));
    const QString last = vfoKnown ? QStringLiteral("1A0005[0-9]{4}(FF)?") : QStringLiteral("1A050065");
    const bool heard = j.waitFrame(toRadio(last), from, 30000);
    EXPECT_TRUE(heard) << "the radio heard "
                       << j.frames().mid(from).filter(QRegularExpression(QStringLiteral("^FEFE70E0(?!15|1C)"))).join(' ').toStdString()
                       << "\n" << j.diagnostics().toStdString();
    letRun(j, 1500);
    return heard;
}
}  // namespace

// With split on, the second display shows VFO B, the VFO the radio sends on, whatever else
// touches the duplex buttons, the offset or the main frequency: DUP + clicked in USB (where the
// radio has no duplex), another program asking for DUP +, a duplex offset chosen, a
// band-stacking register recalled.
TEST(Journey, a_split_keeps_vfo_b) {
    START_SESSION(s);
    ASSERT_GT(shownFrequency(j), 0) << j.diagnostics().toStdString();
    ASSERT_TRUE(QDBusConnection::sessionBus().isConnected()) << "no session bus (run under scripts/test-services.sh)";
    ASSERT_TRUE(j.waitFor([] {
        return QDBusConnection::sessionBus().interface()->isServiceRegistered(QStringLiteral("net.ostrel.IC7000VYX")).value();
    }, 30000)) << "the remote control is not on the bus";

    // VFO B on 7.050 MHz, VFO A on 14.074 MHz in USB.
    ASSERT_TRUE(clickHeard(j, QStringLiteral("1032"), QStringLiteral("0701"))) << j.diagnostics().toStdString();
    ASSERT_TRUE(enterFrequency(j, 7050000)) << j.diagnostics().toStdString();
    ASSERT_TRUE(clickHeard(j, QStringLiteral("1031"), QStringLiteral("0700"))) << j.diagnostics().toStdString();
    ASSERT_TRUE(enterFrequency(j, 14074000)) << j.diagnostics().toStdString();
    ASSERT_TRUE(pickMode(j, QStringLiteral("USB"), QStringLiteral("01"))) << j.diagnostics().toStdString();

    const QString display = kMain + QStringLiteral("/1000");
    const QString second = kMain + QStringLiteral("/1043");
    const QRegularExpression vfoB(QStringLiteral("^VFO B:7\\.050\\.000"));
    struct Trigger {
        const char* what;
        std::function<void()> act;  // returns once the program has handled it
    };
    const Trigger triggers[] = {
        {"DUP + clicked in USB",
         [&] {
             j.clickOn(kMain + QStringLiteral("/1049"));
             // The radio hears nothing of it: the Speech button clicked after it shows it was
             // handled.
             EXPECT_TRUE(clickHeard(j, QStringLiteral("1542"), QStringLiteral("1300"))) << j.diagnostics().toStdString();
             EXPECT_TRUE(j.state(kMain + QStringLiteral("/1049")).startsWith(QLatin1String("unchecked")));
         }},
        {"another program asks for DUP +",
         [&] {
             QDBusConnection bus = QDBusConnection::sessionBus();
             EXPECT_EQ(askAsAProgramDoes(j, bus, 53, 1), 0);
         }},
        {"a duplex offset set in its picker",
         [&] {
             const int from = j.frameCount();
             j.clickOn(kMain + QStringLiteral("/1009"));
             ASSERT_TRUE(typeInBox(j, QStringLiteral("CDupSet"), QStringLiteral("600"))) << j.diagnostics().toStdString();
             // 600 kHz, as the radio takes it.
             EXPECT_TRUE(j.waitFrame(toRadio(QStringLiteral("0D006000")), from)) << j.diagnostics().toStdString();
         }},
        {"band-stacking register 1 recalled",
         [&] {
             const int from = j.frameCount();
             j.clickOn(kMain + QStringLiteral("/1054"));
             ASSERT_TRUE(j.waitWindow(QStringLiteral("CBandStacking"))) << j.diagnostics().toStdString();
             j.clickOn(QStringLiteral("CBandStacking/1281"));
             // The register's frequency, then every duplex and tone function switched off, DTCS
             // last.
             EXPECT_TRUE(j.waitFrame(toRadio(setFrequency(14100000)), from)) << j.diagnostics().toStdString();
             EXPECT_TRUE(j.waitFrame(toRadio(QStringLiteral("164B00")), from)) << j.diagnostics().toStdString();
             EXPECT_TRUE(j.waitFor([&] { return hz(j.text(display)) == 14100000; }, 10000)) << j.text(display).toStdString();
         }},
    };
    for (const Trigger& t : triggers) {
        SCOPED_TRACE(t.what);
        // Split on afresh: the program visits VFO B, reads its frequency into the second display
        // and goes back to VFO A, which it reads again.
        if (j.state(kMain + QStringLiteral("/1040")).startsWith(QLatin1String("checked")))
            ASSERT_TRUE(clickHeard(j, QStringLiteral("1040"), QStringLiteral("0F00"))) << j.diagnostics().toStdString();
        const int from = j.frameCount();
        ASSERT_TRUE(clickHeard(j, QStringLiteral("1040"), QStringLiteral("0F01"))) << j.diagnostics().toStdString();
        ASSERT_TRUE(j.waitFrame(toRadio(QStringLiteral("0701")), from)) << j.diagnostics().toStdString();
        ASSERT_TRUE(j.waitFrame(toRadio(QStringLiteral("0700")), from)) << j.diagnostics().toStdString();
        ASSERT_TRUE(j.waitFor([&] { return hz(j.text(display)) > 14000000; }, 15000)) << j.text(display).toStdString();
        QString shown;
        ASSERT_TRUE(j.waitText(second, vfoB, 15000, &shown)) << "split on shows " << shown.toStdString();

        t.act();
        // Right after it and once the program has read the rig again.
        EXPECT_TRUE(j.text(second).contains(vfoB)) << j.text(second).toStdString();
        letRun(j, 1500);
        EXPECT_TRUE(j.text(second).contains(vfoB)) << j.text(second).toStdString();
        EXPECT_TRUE(j.state(kMain + QStringLiteral("/1040")).startsWith(QLatin1String("checked")));
    }
}

// With no duplex shift on, the second display and the rig service's AltFreqDisplay show VFO B's
// own frequency, never VFO A's under VFO B's name nor the transmit frequency of the shift gone,
// however the shift went off: DUP + or DUP - clicked on and off again, another program asking
// for them and for none, split on before the shift, a duplex offset set in its picker, a
// band-stacking register recalled, a mode without duplex chosen. Checked right after and again
// once the program has read the radio (Sync.).
TEST(Journey, a_duplex_off_shows_vfo_b) {
    START_SESSION(s);
    ASSERT_GT(shownFrequency(j), 0) << j.diagnostics().toStdString();
    QDBusConnection bus = QDBusConnection::sessionBus();
    ASSERT_TRUE(bus.isConnected()) << "no session bus (run under scripts/test-services.sh)";
    ASSERT_TRUE(servicesOnTheBus(j, bus)) << "the remote control or the rig service is not on the bus";

    // VFO B on 145.000 MHz FM, VFO A on 145.500 MHz FM, split off.
    ASSERT_TRUE(clickHeard(j, QStringLiteral("1032"), QStringLiteral("0701"))) << j.diagnostics().toStdString();
    ASSERT_TRUE(enterFrequency(j, 145000000)) << j.diagnostics().toStdString();
    ASSERT_TRUE(pickMode(j, QStringLiteral("FM"), QStringLiteral("05"))) << j.diagnostics().toStdString();
    ASSERT_TRUE(clickHeard(j, QStringLiteral("1031"), QStringLiteral("0700"))) << j.diagnostics().toStdString();
    ASSERT_TRUE(enterFrequency(j, 145500000)) << j.diagnostics().toStdString();
    ASSERT_TRUE(pickMode(j, QStringLiteral("FM"), QStringLiteral("05"))) << j.diagnostics().toStdString();

    const QString second = kMain + QStringLiteral("/1043");
    const QString split = kMain + QStringLiteral("/1040");
    const QString dupPlus = kMain + QStringLiteral("/1049");
    const QString dupMinus = kMain + QStringLiteral("/1051");
    const QRegularExpression vfoB(QStringLiteral("^VFO B:145\\.000\\.000"));
    const auto on = [&](const QString& button) { return j.state(button).startsWith(QLatin1String("checked")); };
    // A duplex shift on, by a click or another program's request; true once the radio heard it
    // and the second display shows the transmit frequency.
    const auto shiftOn = [&](const std::function<void()>& ask, const QString& frame) {
        const int from = j.frameCount();
        ask();
        QString shown;
        const bool heard = j.waitFrame(toRadio(frame), from);
        const bool tx = j.waitText(second, QRegularExpression(QStringLiteral("^TX : 14[4-6]\\.")), 15000, &shown);
        EXPECT_TRUE(heard && tx) << "the shift shows " << shown.toStdString() << "\n" << j.diagnostics().toStdString();
        return heard && tx;
    };
    const auto click = [&](const QString& button) { return [&j, button] { j.clickOn(button); }; };
    const auto request = [&bus, &j](int code, int value) {
        return [&bus, &j, code, value] { EXPECT_EQ(askAsAProgramDoes(j, bus, code, value), 0) << code << " " << value; };
    };
    struct Way {
        const char* what;
        std::function<void()> act;  // returns once the radio heard the shift go off
    };
    const Way ways[] = {
        {"DUP + clicked on and off again",
         [&] {
             ASSERT_TRUE(shiftOn(click(dupPlus), QStringLiteral("0F12")));
             ASSERT_TRUE(clickHeard(j, QStringLiteral("1049"), QStringLiteral("0F10"))) << j.diagnostics().toStdString();
         }},
        {"DUP - clicked on and off again",
         [&] {
             ASSERT_TRUE(shiftOn(click(dupMinus), QStringLiteral("0F11")));
             ASSERT_TRUE(clickHeard(j, QStringLiteral("1051"), QStringLiteral("0F10"))) << j.diagnostics().toStdString();
         }},
        {"another program asks for DUP + (53 1), then for none (53 0)",
         [&] {
             ASSERT_TRUE(shiftOn(request(53, 1), QStringLiteral("0F12")));
             const int from = j.frameCount();
             request(53, 0)();
             ASSERT_TRUE(j.waitFrame(toRadio(QStringLiteral("0F10")), from)) << j.diagnostics().toStdString();
         }},
        {"another program asks for DUP - (55 1), then for none (55 0)",
         [&] {
             ASSERT_TRUE(shiftOn(request(55, 1), QStringLiteral("0F11")));
             const int from = j.frameCount();
             request(55, 0)();
             ASSERT_TRUE(j.waitFrame(toRadio(QStringLiteral("0F10")), from)) << j.diagnostics().toStdString();
         }},
        {"split on, then DUP + clicked on and off again",
         [&] {
             const int from = j.frameCount();
             ASSERT_TRUE(clickHeard(j, QStringLiteral("1040"), QStringLiteral("0F01"))) << j.diagnostics().toStdString();
             ASSERT_TRUE(j.waitFrame(toRadio(QStringLiteral("0700")), from)) << j.diagnostics().toStdString();
             QString shown;
             ASSERT_TRUE(j.waitText(second, vfoB, 15000, &shown)) << "split on shows " << shown.toStdString();
             ASSERT_TRUE(shiftOn(click(dupPlus), QStringLiteral("0F12")));
             ASSERT_TRUE(clickHeard(j, QStringLiteral("1049"), QStringLiteral("0F10"))) << j.diagnostics().toStdString();
         }},
        {"a duplex offset set in its picker",
         [&] {
             const int from = j.frameCount();
             j.clickOn(kMain + QStringLiteral("/1009"));
             ASSERT_TRUE(typeInBox(j, QStringLiteral("CDupSet"), QStringLiteral("700"))) << j.diagnostics().toStdString();
             ASSERT_TRUE(j.waitFrame(toRadio(QStringLiteral("0D007000")), from)) << j.diagnostics().toStdString();
         }},
        {"DUP + on, then band-stacking register 1 recalled",
         [&] {
             ASSERT_TRUE(shiftOn(click(dupPlus), QStringLiteral("0F12")));
             const int from = j.frameCount();
             j.clickOn(kMain + QStringLiteral("/1054"));
             ASSERT_TRUE(j.waitWindow(QStringLiteral("CBandStacking"))) << j.diagnostics().toStdString();
             j.clickOn(QStringLiteral("CBandStacking/1281"));
             // The register's frequency (2 m), then every duplex and tone function switched
             // off, DTCS last.
             ASSERT_TRUE(j.waitFrame(toRadio(setFrequency(144100000)), from)) << j.diagnostics().toStdString();
             ASSERT_TRUE(j.waitFrame(toRadio(QStringLiteral("164B00")), from)) << j.diagnostics().toStdString();
         }},
        // The radio keeps its duplex setting in USB, where it does not shift: read again, the
        // panel shows no shift either.
        {"DUP + on, then USB from the mode menu",
         [&] {
             ASSERT_TRUE(shiftOn(click(dupPlus), QStringLiteral("0F12")));
             ASSERT_TRUE(pickMode(j, QStringLiteral("USB"), QStringLiteral("01"))) << j.diagnostics().toStdString();
             ASSERT_TRUE(j.waitState(dupPlus, QRegularExpression(QStringLiteral("^unchecked")))) << j.state(dupPlus).toStdString();
         }},
    };
    for (const Way& w : ways) {
        SCOPED_TRACE(w.what);
        // From VFO A in FM, no split, no shift, the second display on VFO B.
        if (on(split)) ASSERT_TRUE(clickHeard(j, QStringLiteral("1040"), QStringLiteral("0F00"))) << j.diagnostics().toStdString();
        if (!j.text(kMain + QStringLiteral("/1113")).startsWith(QLatin1String("FM")))
            ASSERT_TRUE(pickMode(j, QStringLiteral("FM"), QStringLiteral("05"))) << j.diagnostics().toStdString();
        for (const QString& shift : {dupPlus, dupMinus})
            if (on(shift)) ASSERT_TRUE(clickHeard(j, shift.section(QLatin1Char('/'), -1), QStringLiteral("0F10")));
        QString shown;
        if (!j.waitText(second, vfoB, 3000)) {
            // A way before left the second display elsewhere: VFO B visited and left reads it again.
            ASSERT_TRUE(clickHeard(j, QStringLiteral("1032"), QStringLiteral("0701"))) << j.diagnostics().toStdString();
            ASSERT_TRUE(clickHeard(j, QStringLiteral("1031"), QStringLiteral("0700"))) << j.diagnostics().toStdString();
        }
        ASSERT_TRUE(j.waitText(second, vfoB, 15000, &shown)) << "before: " << shown.toStdString();

        w.act();
        if (HasFatalFailure()) return;
        EXPECT_FALSE(on(dupPlus) || on(dupMinus));
        // Right after, and once the program has read the radio again.
        EXPECT_TRUE(j.text(second).contains(vfoB)) << j.text(second).toStdString();
        EXPECT_TRUE(j.waitFor([&] { return altFreqDisplay(bus) == QLatin1String("145000,000"); }, 5000))
            << "AltFreqDisplay: " << altFreqDisplay(bus).toStdString();
        ASSERT_TRUE(readBack(j));
        EXPECT_FALSE(on(dupPlus) || on(dupMinus));
        EXPECT_TRUE(j.text(second).contains(vfoB)) << j.text(second).toStdString();
        EXPECT_EQ(altFreqDisplay(bus), QStringLiteral("145000,000"));
    }
}

namespace {
// A frequency as the rig service gives it: kHz with a decimal comma ("146100,000").
QString kHzText(qint64 hz) { return QString::asprintf("%0.3f", double(hz) / 1000.0).replace(QLatin1Char('.'), QLatin1Char(',')); }

// Store from the main window into bank A's memory 01 under `name`, saved from the bank editor,
// which is closed again; the memory as its bank file holds it then.
vyx::MemoryEntry storeMemory(Journey& j, const QString& name) {
    j.clickOn(kMain + QStringLiteral("/5"));
    EXPECT_TRUE(j.waitWindow(QStringLiteral("CMemorizza"))) << j.diagnostics().toStdString();
    j.clickOn(QStringLiteral("CMemorizza/1"));
    EXPECT_TRUE(j.waitWindow(QStringLiteral("QMessageBox"))) << j.diagnostics().toStdString();
    j.clickOn(QStringLiteral("QMessageBox/@OK"));
    EXPECT_TRUE(j.waitWindow(QStringLiteral("CDlgMem"))) << j.diagnostics().toStdString();
    EXPECT_TRUE(j.waitNoWindow(QStringLiteral("QMessageBox")));
    j.clickOn(QStringLiteral("CDlgMem/1075"));
    j.key(QStringLiteral("ctrl+a"));
    j.type(name);
    j.clickOn(QStringLiteral("CDlgMem/1042"));  // Save
    const QString file = j.folder().file(QStringLiteral("MemA.Dat"));
    vyx::MemoryEntry stored;
    EXPECT_TRUE(j.waitFor([&] {
        const vyx::BankFileContent content = vyx::readBankFile(file);
        const auto it = content.records.find(1);
        if (it == content.records.end() || it->second[vyx::ColDescription].trimmed() != name) return false;
        stored = it->second;
        return true;
    }, 15000)) << "memory 01 named " << name.toStdString() << " is not in the bank's file\n" << j.diagnostics().toStdString();
    // Closed as a window is, through the window manager (Alt+F4).
    j.clickOn(QStringLiteral("CDlgMem/1075"));
    j.key(QStringLiteral("alt+F4"));
    EXPECT_TRUE(j.waitNoWindow(QStringLiteral("CDlgMem"))) << j.diagnostics().toStdString();
    return stored;
}
}  // namespace

// While DUP + or DUP - is on, the second display and the rig service's AltFreqDisplay hold the
// frequency the radio transmits on, the main frequency moved by the offset, however the main
// frequency, the offset, the duplex direction, the VFO, the mode or split change: clicks, keys,
// the wheel, a typed frequency, the band menu, a band-stacking register, Rev. and other programs'
// requests. A mode without duplex shows no direction, also once the radio, which keeps its
// direction, is read again; with none they hold VFO B's own frequency, and nothing before a VFO
// is known. A memory stored from the panel keeps in its bank file the frequency the radio
// transmits on. Each row is checked once the main display shows its frequency, and again once
// the program has read the radio (Sync.).
TEST(Journey, a_transmit_frequency) {
    START_SESSION(s);
    ASSERT_GT(shownFrequency(j), 0) << j.diagnostics().toStdString();
    QDBusConnection bus = QDBusConnection::sessionBus();
    ASSERT_TRUE(bus.isConnected()) << "no session bus (run under scripts/test-services.sh)";
    ASSERT_TRUE(servicesOnTheBus(j, bus)) << "the remote control or the rig service is not on the bus";

    const QString display = kMain + QStringLiteral("/1000");
    const QString second = kMain + QStringLiteral("/1043");
    const QString dupPlus = kMain + QStringLiteral("/1049");
    const QString dupMinus = kMain + QStringLiteral("/1051");
    const auto on = [&](const QString& button) { return j.state(button).startsWith(QLatin1String("checked")); };
    const auto request = [&bus, &j](int code, int value) {
        EXPECT_EQ(askAsAProgramDoes(j, bus, code, value), 0) << "request " << code << " " << value;
    };
    // `frame` heard after `from`.
    const auto heard = [&j](int from, const QString& frame) {
        EXPECT_TRUE(j.waitFrame(toRadio(frame), from)) << "the radio did not hear " << frame.toStdString() << "\n"
                                                        << j.diagnostics().toStdString();
    };
    // An entry of the band menu.
    const auto pickBand = [&j](const QString& name) {
        j.clickOn(kMain + QStringLiteral("/1052"));
        QRect entry = j.where(QStringLiteral("QMenu/@") + name, 10000);
        if (entry.isEmpty()) {
            // On a machine at load 30 the click once fell while the last menu was still closing
            // (and closed it instead): a person clicks again, and so does this.
            j.clickOn(kMain + QStringLiteral("/1052"));
            entry = j.where(QStringLiteral("QMenu/@") + name);
        }
        ASSERT_FALSE(entry.isEmpty()) << "no " << name.toStdString() << " in the band menu\n" << j.diagnostics().toStdString();
        j.click(entry.center());
    };
    // A band-stacking register (1054..1056) saved (1282) or recalled (1281).
    const auto bandStack = [&j](const QString& reg, const QString& choice) {
        j.clickOn(kMain + QLatin1Char('/') + reg);
        ASSERT_TRUE(j.waitWindow(QStringLiteral("CBandStacking"))) << j.diagnostics().toStdString();
        j.clickOn(QStringLiteral("CBandStacking/") + choice);
    };
    // Split's visit, after `from`: VFO B read, then VFO A, read again to the end.
    const auto visited = [&j, &heard](int from) {
        heard(from, QStringLiteral("0701"));
        heard(from, QStringLiteral("0700"));
        heard(j.frameCount(), QStringLiteral("1A0005[0-9]{4}(FF)?"));
    };
    const auto wheelUp = [&j, &display](const QString& digit) {
        const QRect step = j.where(kMain + QLatin1Char('/') + digit);
        j.wheel(QPoint(step.center().x(), j.where(display).center().y()), 1);
    };

    constexpr qint64 kVfoB = 145000000;
    struct Row {
        const char* what;
        std::function<void()> act;  // returns once the radio heard the last of it
        int shift;                  // DUP + lit (1), DUP - lit (-1), none (0)
        qint64 main;                // the main frequency
        int offsetKHz;              // the duplex offset
        qint64 other;               // the other VFO's frequency, shown with no shift; 0 not known
        qint64 storedTx = 0;        // > 0: a memory stored now keeps this transmit frequency
        const char* storedKind = "";  // and this duplex or split column
    };
    const Row rows[] = {
        {"a fresh start: another program tunes 145.500 MHz FM (1, 3) and asks for DUP + (53 1)",
         [&] {
             int from = j.frameCount();
             request(1, 145500000);
             request(3, 6);
             heard(from, QStringLiteral("0605"));
             from = j.frameCount();
             request(53, 1);
             heard(from, QStringLiteral("0F12"));
         },
         1, 145500000, 600, 0},
        {"then for none (53 0), no VFO chosen yet",
         [&] {
             const int from = j.frameCount();
             request(53, 0);
             heard(from, QStringLiteral("0F10"));
         },
         0, 145500000, 600, 0},
        {"VFO B tuned to 145.000 MHz FM and VFO A to 145.500 MHz FM, then DUP + clicked",
         [&] {
             ASSERT_TRUE(clickHeard(j, QStringLiteral("1032"), QStringLiteral("0701"))) << j.diagnostics().toStdString();
             ASSERT_TRUE(enterFrequency(j, kVfoB)) << j.diagnostics().toStdString();
             ASSERT_TRUE(pickMode(j, QStringLiteral("FM"), QStringLiteral("05"))) << j.diagnostics().toStdString();
             ASSERT_TRUE(clickHeard(j, QStringLiteral("1031"), QStringLiteral("0700"))) << j.diagnostics().toStdString();
             ASSERT_TRUE(enterFrequency(j, 145500000)) << j.diagnostics().toStdString();
             ASSERT_TRUE(clickHeard(j, QStringLiteral("1049"), QStringLiteral("0F12"))) << j.diagnostics().toStdString();
         },
         1, 145500000, 600, kVfoB},
        {"another program asks for VFO B (10 0)",
         [&] {
             const int from = j.frameCount();
             request(10, 0);
             heard(from, QStringLiteral("0701"));
         },
         1, kVfoB, 600, 145500000},
        {"another program asks for VFO A (9 0)",
         [&] {
             const int from = j.frameCount();
             request(9, 0);
             heard(from, QStringLiteral("0700"));
         },
         1, 145500000, 600, kVfoB},
        {"another program asks for split on, then off (7 1, 7 0)",
         [&] {
             int from = j.frameCount();
             request(7, 1);
             heard(from, QStringLiteral("0F01"));
             visited(from);
             from = j.frameCount();
             request(7, 0);
             heard(from, QStringLiteral("0F00"));
         },
         1, 145500000, 600, kVfoB},
        {"Shift+F5 twice",
         [&] {
             const int from = j.frameCount();
             j.key(QStringLiteral("shift+F5"));
             j.key(QStringLiteral("shift+F5"));
             heard(from, setFrequency(145520000));
         },
         1, 145520000, 600, kVfoB, 146120000, "DUP+"},
        {"a wheel notch up over the 100 kHz digit",
         [&] {
             const int from = j.frameCount();
             wheelUp(QStringLiteral("1216"));
             heard(from, setFrequency(145620000));
         },
         1, 145620000, 600, kVfoB},
        {"the 100 kHz - step button",
         [&] { ASSERT_TRUE(clickHeard(j, QStringLiteral("1224"), setFrequency(145520000))) << j.diagnostics().toStdString(); },
         1, 145520000, 600, kVfoB},
        {"145.300 MHz typed by hand",
         [&] { ASSERT_TRUE(enterFrequency(j, 145300000)) << j.diagnostics().toStdString(); },
         1, 145300000, 600, kVfoB},
        {"another program tunes 145.400 MHz (1)",
         [&] {
             const int from = j.frameCount();
             request(1, 145400000);
             heard(from, setFrequency(145400000));
         },
         1, 145400000, 600, kVfoB},
        {"700 kHz chosen in the offset picker",
         [&] {
             const int from = j.frameCount();
             j.clickOn(kMain + QStringLiteral("/1009"));
             ASSERT_TRUE(typeInBox(j, QStringLiteral("CDupSet"), QStringLiteral("700"))) << j.diagnostics().toStdString();
             heard(from, QStringLiteral("0D007000"));
         },
         1, 145400000, 700, kVfoB},
        {"another program sets the offset to 600 kHz (57 600)",
         [&] {
             const int from = j.frameCount();
             request(57, 600);
             heard(from, QStringLiteral("0D006000"));
         },
         1, 145400000, 600, kVfoB},
        {"DUP - clicked",
         [&] { ASSERT_TRUE(clickHeard(j, QStringLiteral("1051"), QStringLiteral("0F11"))) << j.diagnostics().toStdString(); },
         -1, 145400000, 600, kVfoB},
        {"Rev. clicked",
         [&] {
             const int from = j.frameCount();
             j.clickOn(kMain + QStringLiteral("/6"));
             heard(from, setFrequency(144800000));
             heard(from, QStringLiteral("0F12"));
         },
         1, 144800000, 600, kVfoB},
        {"another program asks for DUP - (55 1)",
         [&] {
             const int from = j.frameCount();
             request(55, 1);
             heard(from, QStringLiteral("0F11"));
         },
         -1, 144800000, 600, kVfoB},
        {"70 cm from the band menu",
         [&] {
             const int from = j.frameCount();
             pickBand(QStringLiteral("70 cm 430MHz"));
             heard(from, setFrequency(435500000));
         },
         -1, 435500000, 600, kVfoB},
        {"2 m from the band menu",
         [&] {
             const int from = j.frameCount();
             pickBand(QStringLiteral("2 mt 144MHz"));
             heard(from, setFrequency(144800000));
         },
         -1, 144800000, 600, kVfoB},
        {"USB from the mode menu",
         [&] { ASSERT_TRUE(pickMode(j, QStringLiteral("USB"), QStringLiteral("01"))) << j.diagnostics().toStdString(); },
         0, 144800000, 600, kVfoB, 144800000, ""},
        {"split clicked on in USB",
         [&] {
             const int from = j.frameCount();
             ASSERT_TRUE(clickHeard(j, QStringLiteral("1040"), QStringLiteral("0F01"))) << j.diagnostics().toStdString();
             visited(from);
         },
         0, 144800000, 600, kVfoB, kVfoB, "SPLIT"},
        {"split clicked off in USB",
         [&] { ASSERT_TRUE(clickHeard(j, QStringLiteral("1040"), QStringLiteral("0F00"))) << j.diagnostics().toStdString(); },
         0, 144800000, 600, kVfoB},
        {"FM from the mode menu",
         [&] { ASSERT_TRUE(pickMode(j, QStringLiteral("FM"), QStringLiteral("05"))) << j.diagnostics().toStdString(); },
         -1, 144800000, 600, kVfoB},
        {"DUP - clicked off",
         [&] { ASSERT_TRUE(clickHeard(j, QStringLiteral("1051"), QStringLiteral("0F10"))) << j.diagnostics().toStdString(); },
         0, 144800000, 600, kVfoB},
        {"band-stacking register 2 saved with DUP +, DUP + clicked off, the register recalled",
         [&] {
             ASSERT_TRUE(clickHeard(j, QStringLiteral("1049"), QStringLiteral("0F12"))) << j.diagnostics().toStdString();
             int from = j.frameCount();
             bandStack(QStringLiteral("1055"), QStringLiteral("1282"));
             heard(from, QStringLiteral("1A01[0-9]{2}02[0-9A-F]{20,}"));
             ASSERT_TRUE(clickHeard(j, QStringLiteral("1049"), QStringLiteral("0F10"))) << j.diagnostics().toStdString();
             from = j.frameCount();
             bandStack(QStringLiteral("1055"), QStringLiteral("1281"));
             // Every duplex and tone function switched off, DTCS last, then the register's DUP +.
             heard(from, QStringLiteral("164B00"));
             heard(from, QStringLiteral("0F12"));
         },
         1, 144800000, 600, kVfoB},
    };

    // The second display, its label and AltFreqDisplay as the row has them.
    const auto check = [&](const Row& r) {
        EXPECT_EQ(on(dupPlus), r.shift > 0);
        EXPECT_EQ(on(dupMinus), r.shift < 0);
        const QString label = j.text(second);
        const QString alt = altFreqDisplay(bus);
        if (r.shift != 0) {
            const qint64 tx = r.main + r.shift * qint64(r.offsetKHz) * 1000;
            EXPECT_EQ(label, QStringLiteral("TX : ") + vyx::groupedFrequencyText(tx));
            EXPECT_EQ(alt, kHzText(tx));
        } else if (r.other != 0) {
            EXPECT_TRUE(label.startsWith(QStringLiteral("VFO B:") + vyx::groupedFrequencyText(r.other))) << label.toStdString();
            EXPECT_EQ(alt, kHzText(r.other));
        } else {
            EXPECT_EQ(label, QString());
            EXPECT_EQ(alt, QString());
        }
    };
    int stores = 0;
    for (const Row& r : rows) {
        SCOPED_TRACE(r.what);
        r.act();
        if (HasFatalFailure()) return;
        {
            SCOPED_TRACE("right after");
            QString shown;
            ASSERT_TRUE(j.waitFor([&] { return hz(shown = j.text(display)) == r.main; }, 15000))
                << "the main display shows " << shown.toStdString() << "\n" << j.diagnostics().toStdString();
            check(r);
        }
        {
            SCOPED_TRACE("once the radio was read again");
            ASSERT_TRUE(readBack(j, r.other != 0));
            EXPECT_EQ(hz(j.text(display)), r.main);
            check(r);
        }
        if (r.storedTx == 0) continue;
        const vyx::MemoryEntry stored = storeMemory(j, QStringLiteral("TX%1").arg(++stores));
        if (HasFatalFailure()) return;
        EXPECT_EQ(vyx::frequencyFromText(stored[vyx::ColRxFreq]), r.main);
        EXPECT_EQ(vyx::frequencyFromText(stored[vyx::ColTxFreq]), r.storedTx);
        EXPECT_EQ(stored[vyx::ColOffset].trimmed(), QLatin1String(r.storedKind));
    }
}

// FM and WFM have no passband tuning: both knobs show the centre and the total passband 0 Hz, also
// after PBT in was at -500 Hz in USB and whatever the radio answers for the knobs, whether the
// mode comes from the mode menu or from a programmed scan in FM.
TEST(Journey, b_passband_centred_in_fm) {
    START_SESSION(s);
    ASSERT_GT(shownFrequency(j), 0) << j.diagnostics().toStdString();
    const QString inner = kMain + QStringLiteral("/1283");
    const QString outer = kMain + QStringLiteral("/1284");
    const QString total = kMain + QStringLiteral("/1298");
    const QString width = kMain + QStringLiteral("/1278");
    const QString scanPage = kMain + QStringLiteral("/CScan/");
    struct Way {
        const char* what;
        std::function<void()> go;  // returns once the radio heard the new mode
        const char* width;         // the width shown
    };
    const Way ways[] = {
        {"FM from the mode menu", [&] { ASSERT_TRUE(pickMode(j, QStringLiteral("FM"), QStringLiteral("05"))); }, "15.0 KHz"},
        {"WFM from the mode menu", [&] { ASSERT_TRUE(pickMode(j, QStringLiteral("WFM"), QStringLiteral("06"))); }, "280.0 KHz"},
        {"a programmed scan in FM",
         [&] {
             const int from = j.frameCount();
             j.clickOn(kMain + QStringLiteral("/QTabBar/@Scanner"));
             ASSERT_EQ(j.text(scanPage + QStringLiteral("1015")), QStringLiteral("FM"));
             for (const auto& [field, value] : {std::pair{"1055", "7000000"}, std::pair{"1058", "7010000"}}) {
                 j.clickOn(scanPage + QLatin1String(field));
                 j.key(QStringLiteral("End"));
                 j.key(QStringLiteral("shift+Home"));
                 j.type(QLatin1String(value));
             }
             j.clickOn(scanPage + QStringLiteral("1057"));
             ASSERT_TRUE(j.waitFrame(toRadio(QStringLiteral("0605(FD|0[1-3])?")), from, 30000)) << j.diagnostics().toStdString();
             EXPECT_TRUE(j.waitFrame(toRadio(QStringLiteral("0E02")), from, 30000)) << "the scan did not start\n"
                                                                                    << j.diagnostics().toStdString();
         },
         "15.0 KHz"},
    };
    for (const Way& w : ways) {
        SCOPED_TRACE(w.what);
        // USB with PBT in at -500 Hz, typed on its label's right button.
        ASSERT_TRUE(pickMode(j, QStringLiteral("USB"), QStringLiteral("01"))) << j.diagnostics().toStdString();
        int from = j.frameCount();
        j.clickOn(inner, 3);
        ASSERT_TRUE(typeInBox(j, QStringLiteral("CManualInput"), QStringLiteral("-500"))) << j.diagnostics().toStdString();
        ASSERT_TRUE(j.waitFrame(toRadio(QStringLiteral("1407[0-9]{4}")), from)) << j.diagnostics().toStdString();
        QString shown;
        ASSERT_TRUE(j.waitText(inner, QRegularExpression(QStringLiteral("^-[1-9][0-9]* Hz$")), 15000, &shown))
            << "PBT in shows " << shown.toStdString() << " beside the width " << j.text(width).toStdString() << "\n"
            << j.diagnostics().toStdString();

        from = j.frameCount();
        w.go();
        if (::testing::Test::HasFatalFailure()) return;
        // The radio is asked for the knobs after the new mode and answers with their levels: the
        // panel has taken those answers once it goes on to further frames.
        ASSERT_TRUE(j.waitFrame(toRadio(QStringLiteral("1408")), from, 30000)) << j.diagnostics().toStdString();
        const int asked = j.frameCount();
        ASSERT_TRUE(j.waitFor([&] { return j.frameCount() > asked + 3; }, 15000)) << j.diagnostics().toStdString();
        letRun(j, 500);
        const auto shownAt = [&j](const QString& label) { return j.text(label).toStdString(); };
        EXPECT_EQ(shownAt(width), w.width);
        EXPECT_EQ(shownAt(inner), "+0 Hz");
        EXPECT_EQ(shownAt(outer), "+0 Hz");
        EXPECT_EQ(shownAt(total), "+0 Hz");
        // The passband buttons do nothing there.
        from = j.frameCount();
        j.clickOn(kMain + QStringLiteral("/1228"));
        EXPECT_FALSE(j.waitFrame(toRadio(QStringLiteral("1407[0-9]{4}")), from, 1000));
        EXPECT_EQ(shownAt(inner), "+0 Hz");
    }
    // The scan stopped, as the user leaves it.
    const int from = j.frameCount();
    j.clickOn(scanPage + QStringLiteral("1024"));
    EXPECT_TRUE(j.waitFrame(toRadio(QStringLiteral("0E00")), from, 30000)) << j.diagnostics().toStdString();
}

namespace {
// Where the thumb of a slider is drawn, read from the screen: the middle of the green pixels of
// the slider's picture (the thumb of the program's sliders is green on a grey groove).
QPoint thumbOf(Journey& j, const QRect& slider) {
    const QImage screen = j.screen();
    const QRgb back = vyxtest::dominantColour(screen, slider);
    qint64 sumX = 0, count = 0;
    for (int y = slider.top(); y <= slider.bottom(); ++y)
        for (int x = slider.left(); x <= slider.right(); ++x) {
            const QRgb p = screen.pixel(x, y);
            if (qGreen(p) - std::max(qRed(p), qBlue(p)) > 60 && p != back) {
                sumX += x;
                ++count;
            }
        }
    return count ? QPoint(int(sumX / count), slider.center().y()) : QPoint();
}
}  // namespace

// The menus of the front panel (mode, filter, AGC), a level slider dragged and given a value by
// hand through its right button, and the tuning slider clicked.
TEST(Journey, b_menus_and_sliders) {
    START_SESSION(s);
    struct Pick {
        const char* button;
        const char* entry;
        const char* frame;  // what the radio hears
    };
    const Pick picks[] = {
        {"1113", "CW", "0603(FD|0[1-3])"},
        {"1113", "USB", "0601(FD|0[1-3])"},
        {"1035", "SLOW", "161203"},
        {"1035", "FAST", "161201"},
    };
    for (const Pick& p : picks) {
        SCOPED_TRACE(std::string(p.button) + " " + p.entry);
        const int from = j.frameCount();
        j.clickOn(kMain + QLatin1Char('/') + QLatin1String(p.button));
        const QRect entry = j.where(QStringLiteral("QMenu/@") + QLatin1String(p.entry));
        ASSERT_FALSE(entry.isEmpty()) << "menu: " << j.text(QStringLiteral("QMenu")).toStdString() << "\n"
                                      << j.diagnostics().toStdString();
        j.click(entry.center());
        EXPECT_TRUE(j.waitFrame(QRegularExpression(QStringLiteral("^FEFE70E0") + QLatin1String(p.frame)), from))
            << j.diagnostics().toStdString();
        EXPECT_TRUE(j.waitNoWindow(QStringLiteral("QMenu"), 5000));
    }
    // The filter menu: the filter numbers; its second entry.
    {
        int from = j.frameCount();
        j.clickOn(kMain + QStringLiteral("/1028"));
        ASSERT_TRUE(j.waitWindow(QStringLiteral("QMenu"))) << j.diagnostics().toStdString();
        const QStringList entries = j.text(QStringLiteral("QMenu")).split(QLatin1Char('|'));
        ASSERT_EQ(entries, (QStringList{"1", "2", "3"})) << entries.join('|').toStdString();
        j.clickOn(QStringLiteral("QMenu/@2"));
        EXPECT_TRUE(j.waitFrame(toRadio(QStringLiteral("06[0-9]{2}02")), from)) << j.diagnostics().toStdString();
    }

    // The AF slider: its thumb dragged to the right sends a higher level and shows it.
    const QString af = kMain + QStringLiteral("/1271");
    const QRect slider = j.where(af);
    const int before = j.text(af).section(QLatin1Char(' '), 0, 0).toInt();
    const QPoint thumb = thumbOf(j, slider);
    ASSERT_FALSE(thumb.isNull()) << "no thumb drawn on the AF slider";
    int from = j.frameCount();
    j.drag(thumb, QPoint(slider.left() + slider.width() * 9 / 10, thumb.y()));
    EXPECT_TRUE(j.waitFrame(toRadio(QStringLiteral("1401[0-9]{4}")), from)) << j.diagnostics().toStdString();
    EXPECT_TRUE(j.waitFor([&] { return j.text(af).section(QLatin1Char(' '), 0, 0).toInt() > before; }, 5000))
        << "the slider shows " << j.text(af).toStdString();
    EXPECT_GT(thumbOf(j, slider).x(), thumb.x() + slider.width() / 4) << "the thumb stayed where it was";

    // The right button on it asks for a value within the slider's limits.
    j.clickOn(af, 3);
    ASSERT_TRUE(j.waitWindow(QStringLiteral("CManualInput"), 5000))
        << "the right button on a level slider opened no value box\n" << j.diagnostics().toStdString();
    from = j.frameCount();
    j.key(QStringLiteral("ctrl+a"));
    j.type(QStringLiteral("20"));
    j.key(QStringLiteral("Return"));
    EXPECT_TRUE(j.waitFrame(toRadio(QStringLiteral("1401[0-9]{4}")), from)) << j.diagnostics().toStdString();
    EXPECT_TRUE(j.waitNoWindow(QStringLiteral("CManualInput")));

    // The tuning slider: a click on it tunes the radio.
    const QString tuning = kMain + QStringLiteral("/1236");
    const QRect scale = j.where(tuning);
    ASSERT_FALSE(scale.isEmpty()) << j.diagnostics().toStdString();
    from = j.frameCount();
    j.click(QPoint(scale.left() + scale.width() / 4, scale.center().y()));
    EXPECT_TRUE(j.waitFrame(toRadio(QStringLiteral("05[0-9]{10}")), from)) << "the tuning slider did not tune\n"
                                                                           << j.diagnostics().toStdString();
}

// The setup dialog opened from the Utility page and closed with OK, nothing changed: the program
// says it closes for the new configuration to apply, closes when the user has read it, and the
// link to the radio is there as it was at the next start. The same over the dummy rig driver,
// whose library OK unloads: the re-setup stopped it before the dialog opened, so the program
// ends cleanly.
TEST(Journey, j_setup_unchanged) {
    for (const bool serial : {true, false}) {
        SCOPED_TRACE(serial ? "the radio on a serial line" : "the dummy rig driver");
        Journey::Options options;
        options.radio = serial;
        START_SESSION(s, options);
        const QByteArray iniBefore = j.folder().read(QStringLiteral("IC7000VYX.ini"));
        j.clickOn(kMain + QStringLiteral("/QTabBar/@Utility"));
        j.clickOn(kMain + QStringLiteral("/CUtility/1026"));
        Journey::Window setup;
        ASSERT_TRUE(j.waitWindow(QStringLiteral("CIC7000VYXSetup"), 60000, &setup)) << j.diagnostics().toStdString();
        EXPECT_TRUE(j.waitFor([&] { return j.activeTitle() == setup.title; }, 30000))
            << "the setup dialog is not the active window: " << j.activeTitle().toStdString();
        j.clickOn(QStringLiteral("CIC7000VYXSetup/1"));
        ASSERT_TRUE(j.waitNoWindow(QStringLiteral("CIC7000VYXSetup"))) << j.diagnostics().toStdString();

        Journey::Window box;
        ASSERT_TRUE(j.waitWindow(QStringLiteral("QMessageBox"), 15000, &box)) << j.diagnostics().toStdString();
        EXPECT_TRUE(j.text(QStringLiteral("QMessageBox")).contains(QLatin1String("please restart")))
            << j.text(QStringLiteral("QMessageBox")).toStdString();
        EXPECT_TRUE(j.waitFor([&] { return j.activeTitle() == box.title; }, 5000))
            << "the message is not the active window: " << j.activeTitle().toStdString();
        j.key(QStringLiteral("Return"));
        int status = -1;
        ASSERT_TRUE(j.waitExit(30000, &status)) << "the program did not close\n" << j.diagnostics().toStdString();
        EXPECT_EQ(status, 0) << j.diagnostics().toStdString();

        const QByteArray iniAfter = j.folder().read(QStringLiteral("IC7000VYX.ini"));
        const QList<QByteArray> kept = serial ? QList<QByteArray>{"\nPorta=5", "\nBaud=19200", "\nCOM5=/dev/", "\nIndirizzo=112"}
                                              : QList<QByteArray>{"\nPorta=0", "\nDriver=VyxDummy.dll", "\nIndirizzo=112"};
        for (const QByteArray& key : kept)
            EXPECT_TRUE(iniAfter.contains(key)) << key.constData() << " lost:\n" << iniAfter.constData();
        if (serial) {
            EXPECT_FALSE(iniAfter.contains("Driver=VyxDummy")) << iniAfter.constData();
        }
        EXPECT_FALSE(iniBefore.isEmpty());
        // At the next start the radio is there: restart() waits for its frequency and its polling.
        QString error;
        EXPECT_TRUE(j.restart(&error)) << error.toStdString();
    }
}

// Two minutes from now on the skeds' clock (UTC), not across midnight: the New button puts
// today in the date field, so in a day's last two minutes this waits for the next day.
QDateTime skedTimeAhead(Journey& j) {
    const QDate today = QDateTime::currentDateTimeUtc().date();
    if (QDateTime::currentDateTimeUtc().addSecs(120).date() != today)
        j.waitFor(
            [today] {
                const QDateTime now = QDateTime::currentDateTimeUtc();
                return now.date() != today && now.time() > QTime(0, 0, 5);
            },
            190000);
    return QDateTime::currentDateTimeUtc().addSecs(120);
}

// A sked saved for two minutes ahead fires: its countdown window opens on top of the main
// window with the focus, and when it ends the radio is tuned to the sked's frequency.
TEST(Journey, e_sked) {
    START_SESSION(s);
    const QDateTime at = skedTimeAhead(j);
    const QString page = kMain + QStringLiteral("/CSkeds/");
    j.clickOn(kMain + QStringLiteral("/QTabBar/@Skeds"));
    j.clickOn(page + QStringLiteral("1152"));  // New: now, in the fields
    j.clickOn(page + QStringLiteral("1153"));
    j.type(QStringLiteral("JOURNEY"));
    j.clickOn(page + QStringLiteral("1148"));
    j.key(QStringLiteral("Home"));
    j.type(at.toString(QStringLiteral("HHmm")));
    EXPECT_TRUE(j.waitText(page + QStringLiteral("1148"), QRegularExpression(QLatin1Char('^') + at.toString(QStringLiteral("HH:mm"))), 5000))
        << "the time field shows " << j.text(page + QStringLiteral("1148")).toStdString();
    j.clickOn(page + QStringLiteral("1031"));
    j.key(QStringLiteral("End"));
    j.key(QStringLiteral("shift+Home"));
    j.type(QStringLiteral("7030000"));
    EXPECT_TRUE(j.waitFor([&] { return hz(j.text(page + QStringLiteral("1031"))) == 7030000; }, 5000))
        << "the VFO A field shows " << j.text(page + QStringLiteral("1031")).toStdString();
    j.clickOn(page + QStringLiteral("1159"));  // Save
    EXPECT_TRUE(j.waitFor([&] { return j.text(page + QStringLiteral("1150")).contains(QLatin1String("JOURNEY")); }, 10000))
        << "the sked list shows " << j.text(page + QStringLiteral("1150")).toStdString() << "\n"
        << j.diagnostics().toStdString();

    Journey::Window countdown;
    ASSERT_TRUE(j.waitWindow(QStringLiteral("CAttivaSkeds"), 200000, &countdown)) << j.diagnostics().toStdString();
    const int from = j.frameCount();
    EXPECT_TRUE(j.waitFor([&] { return j.stackingTitles().value(j.stackingTitles().size() - 1) == countdown.title; }, 5000))
        << "the countdown is not on top: " << j.stackingTitles().join(QStringLiteral(" | ")).toStdString();
    EXPECT_TRUE(j.waitFor([&] { return j.activeTitle() == countdown.title; }, 5000))
        << "the countdown has no focus: " << j.activeTitle().toStdString();
    EXPECT_TRUE(j.text(QStringLiteral("CAttivaSkeds/1096")).contains(QLatin1String("JOURNEY")))
        << j.text(QStringLiteral("CAttivaSkeds/1096")).toStdString();
    EXPECT_TRUE(j.waitFrame(toRadio(setFrequency(7030000)), from, 60000)) << j.diagnostics().toStdString();
    EXPECT_TRUE(j.waitNoWindow(QStringLiteral("CAttivaSkeds")));
}

// A sked with split, VFO A on 14.074 MHz and VFO B on 14.080 MHz, both LSB filter 1, made on the
// Skeds page and firing after VFO B was last seen in FM filter 2: the radio hears VFO B set, VFO A
// set, split on, and the second display tells VFO B as the sked set it, in LSB filter 1.
TEST(Journey, e_sked_split) {
    START_SESSION(s);
    ASSERT_GT(shownFrequency(j), 0) << j.diagnostics().toStdString();
    const QString second = kMain + QStringLiteral("/1043");
    // VFO B in FM filter 2, then back on VFO A: the second display tells VFO B's mode.
    ASSERT_TRUE(clickHeard(j, QStringLiteral("1032"), QStringLiteral("0701"))) << j.diagnostics().toStdString();
    ASSERT_TRUE(pickMode(j, QStringLiteral("FM"), QStringLiteral("05"))) << j.diagnostics().toStdString();
    j.clickOn(kMain + QStringLiteral("/1028"));
    ASSERT_TRUE(j.waitWindow(QStringLiteral("QMenu"))) << j.diagnostics().toStdString();
    j.clickOn(QStringLiteral("QMenu/@2"));
    // (The radio hears 06 05 02 unless its FM is in filter 2 already.)
    ASSERT_TRUE(j.waitText(kMain + QStringLiteral("/1028"), QRegularExpression(QStringLiteral("2$"))))
        << j.text(kMain + QStringLiteral("/1028")).toStdString();
    ASSERT_TRUE(clickHeard(j, QStringLiteral("1031"), QStringLiteral("0700"))) << j.diagnostics().toStdString();
    QString shown;
    ASSERT_TRUE(j.waitText(second, QRegularExpression(QStringLiteral("^VFO B:.*  FM F2$")), 15000, &shown))
        << "VFO B shows " << shown.toStdString();

    const QDateTime at = skedTimeAhead(j);
    const QString page = kMain + QStringLiteral("/CSkeds/");
    const auto typeOver = [&](const QString& field, const QString& text) {
        j.clickOn(field);
        j.key(QStringLiteral("End"));
        j.key(QStringLiteral("shift+Home"));
        j.type(text);
    };
    j.clickOn(kMain + QStringLiteral("/QTabBar/@Skeds"));
    j.clickOn(page + QStringLiteral("1152"));  // New: now, in the fields
    j.clickOn(page + QStringLiteral("1153"));
    j.type(QStringLiteral("SPLIT"));
    j.clickOn(page + QStringLiteral("1148"));
    j.key(QStringLiteral("Home"));
    j.type(at.toString(QStringLiteral("HHmm")));
    EXPECT_TRUE(j.waitText(page + QStringLiteral("1148"), QRegularExpression(QLatin1Char('^') + at.toString(QStringLiteral("HH:mm"))), 5000))
        << "the time field shows " << j.text(page + QStringLiteral("1148")).toStdString();
    typeOver(page + QStringLiteral("1031"), QStringLiteral("14074000"));
    typeOver(page + QStringLiteral("1032"), QStringLiteral("14080000"));
    EXPECT_TRUE(j.waitFor([&] {
        return hz(j.text(page + QStringLiteral("1031"))) == 14074000 && hz(j.text(page + QStringLiteral("1032"))) == 14080000;
    }, 5000)) << "the VFO fields show " << j.text(page + QStringLiteral("1031")).toStdString() << " and "
              << j.text(page + QStringLiteral("1032")).toStdString();
    j.clickOn(page + QStringLiteral("1040"));  // Split
    ASSERT_TRUE(j.waitState(page + QStringLiteral("1040"), QRegularExpression(QStringLiteral("^checked"))))
        << j.state(page + QStringLiteral("1040")).toStdString();
    // Both VFOs in LSB filter 1, as the page offers them.
    for (const char* id : {"1154", "1155"}) EXPECT_EQ(j.text(page + QLatin1String(id)), QStringLiteral("LSB")) << id;
    for (const char* id : {"1156", "1157"}) EXPECT_EQ(j.text(page + QLatin1String(id)), QStringLiteral("1")) << id;
    j.clickOn(page + QStringLiteral("1159"));  // Save
    ASSERT_TRUE(j.waitFor([&] { return j.text(page + QStringLiteral("1150")).contains(QLatin1String("SPLIT")); }, 10000))
        << "the sked list shows " << j.text(page + QStringLiteral("1150")).toStdString() << "\n"
        << j.diagnostics().toStdString();

    ASSERT_TRUE(j.waitWindow(QStringLiteral("CAttivaSkeds"), 200000)) << j.diagnostics().toStdString();
    const int from = j.frameCount();
    ASSERT_TRUE(j.waitFrame(toRadio(QStringLiteral("0F01")), from, 60000)) << j.diagnostics().toStdString();
    // What the sked sets, in this order (the polling's reads may come between).
    const QStringList expected = {"0701", setFrequency(14080000), "060001", "0700", setFrequency(14074000), "060001", "0F01"};
    QStringList heard;
    for (const QString& frame : j.frames().mid(from))
        if (frame.startsWith(QLatin1String("FEFE70E0"))) heard << frame.mid(8, frame.size() - 10);
    qsizetype next = 0;
    for (const QString& frame : heard)
        if (next < expected.size() && frame == expected.at(next)) ++next;
    EXPECT_EQ(next, expected.size()) << "the radio heard " << heard.join(QLatin1Char(' ')).toStdString();
    EXPECT_TRUE(j.waitNoWindow(QStringLiteral("CAttivaSkeds")));

    // The second display tells VFO B as the sked set it; so it does once the rig was read again.
    const QRegularExpression vfoB(QStringLiteral("^VFO B:14\\.080\\.000  LSB F1$"));
    EXPECT_TRUE(j.waitText(second, vfoB, 15000, &shown)) << "the second display shows " << shown.toStdString();
    EXPECT_TRUE(j.waitFor([&] { return hz(j.text(kMain + QStringLiteral("/1000"))) == 14074000; }, 15000))
        << j.text(kMain + QStringLiteral("/1000")).toStdString();
    letRun(j, 1500);
    EXPECT_TRUE(j.text(second).contains(vfoB)) << j.text(second).toStdString();
}

// Quick set: the current setting stored on a button of the quick-set window and applied again
// after tuning away; a split preset saved on the Split page and activated.
TEST(Journey, d_quick_set_and_split) {
    START_SESSION(s);
    // A quick set belongs to a VFO: VFO A first.
    int from = j.frameCount();
    j.clickOn(kMain + QStringLiteral("/1031"));
    ASSERT_TRUE(j.waitFrame(toRadio(QStringLiteral("0700")), from)) << j.diagnostics().toStdString();
    const qint64 stored = shownFrequency(j);
    j.clickOn(QStringLiteral("CQuickSet/1330"));
    ASSERT_TRUE(j.waitWindow(QStringLiteral("CQuickSetStore"))) << j.diagnostics().toStdString();
    j.clickOn(QStringLiteral("CQuickSetStore/1103"));
    j.type(QStringLiteral("QS1"));
    j.clickOn(QStringLiteral("CQuickSetStore/1"));
    ASSERT_TRUE(j.waitNoWindow(QStringLiteral("CQuickSetStore"))) << j.diagnostics().toStdString();
    EXPECT_TRUE(j.waitText(QStringLiteral("CQuickSet/1112"), QRegularExpression(QStringLiteral("QS1"))))
        << "the button shows " << j.text(QStringLiteral("CQuickSet/1112")).toStdString();

    from = j.frameCount();
    j.clickOn(kMain + QStringLiteral("/1216"));  // 100 kHz up
    ASSERT_TRUE(j.waitFrame(toRadio(setFrequency(stored + 100000)), from)) << j.diagnostics().toStdString();
    from = j.frameCount();
    j.clickOn(QStringLiteral("CQuickSet/1112"));
    EXPECT_TRUE(j.waitFrame(toRadio(setFrequency(stored)), from)) << "the quick set did not tune back\n"
                                                                  << j.diagnostics().toStdString();
    EXPECT_TRUE(j.waitFor([&] { return hz(j.text(kMain + QStringLiteral("/1000"))) == stored; }, 10000));

    // A split preset of 5 kHz: New, a name, the offset, Save, Active.
    const QString page = kMain + QStringLiteral("/CSplit/");
    j.clickOn(kMain + QStringLiteral("/QTabBar/@Split"));
    j.clickOn(page + QStringLiteral("1040"));
    j.clickOn(page + QStringLiteral("1068"));
    j.type(QStringLiteral("SP5"));
    j.clickOn(page + QStringLiteral("1025"));
    j.key(QStringLiteral("End"));
    j.key(QStringLiteral("shift+Home"));
    j.type(QStringLiteral("5000"));
    j.clickOn(page + QStringLiteral("1041"));
    EXPECT_TRUE(j.waitFor([&] { return j.text(page + QStringLiteral("1069")).contains(QLatin1String("SP5")); }, 10000))
        << "the preset list shows " << j.text(page + QStringLiteral("1069")).toStdString() << "\n"
        << j.diagnostics().toStdString();
    from = j.frameCount();
    j.clickOn(page + QStringLiteral("1038"));
    EXPECT_TRUE(j.waitFrame(toRadio(QStringLiteral("0F01")), from)) << "the split preset did not switch split on\n"
                                                                    << j.diagnostics().toStdString();
}

// What a Save, an OK or a Delete commits in a window is on disk at that moment: the record is in
// its file before anything else happens, a kill -9 right after it loses nothing, and the program
// started again shows it. Each window's data file in turn: a sked, a split preset, a scan preset
// (the dialog still open), a scan log entry deleted (the viewer still open), a start-up program
// (OK), a plug-in (the manager still open). At the end Exit writes none of these files again:
// nobody changed them since, and their bytes and times of change stay.
TEST(Journey, m_saved_means_on_disk) {
    START_SESSION(s);
    // A scan log of two stops, for the viewer to delete one of.
    const QByteArray stop1 = "03 ~ 02 ~ 2024 ~ 14:05:09 ~ 145500000 ~ S 9 ~  ~ \n";
    const QByteArray stop2 = "04 ~ 02 ~ 2024 ~ 08:00:00 ~  14500000 ~ S 5 ~  ~ \n";
    j.folder().write(QStringLiteral("ScanLog.dat"), stop1 + stop2);
    // Half an hour ahead: a sked that does not fire while the journey runs.
    const QDateTime at = QDateTime::currentDateTimeUtc().addSecs(1800);
    const auto typeOver = [&](const QString& path, const QString& text) {
        j.clickOn(path);
        j.key(QStringLiteral("End"));
        j.key(QStringLiteral("shift+Home"));
        j.type(text);
    };
    const QString skeds = kMain + QStringLiteral("/CSkeds/"), split = kMain + QStringLiteral("/CSplit/");
    const QString scan = kMain + QStringLiteral("/CScan/");
    const struct {
        const char* what;
        QString file;
        std::function<void()> commit;  // a user's hands, up to the Save, OK or Delete
        QByteArray holds;              // what the file holds at once
        QByteArray gone;               // and no longer holds
        std::function<void()> shown;   // after the restart: the program shows it
    } cases[] = {
        {"a sked saved", QStringLiteral("Skeds.Dat"),
         [&] {
             j.clickOn(kMain + QStringLiteral("/QTabBar/@Skeds"));
             j.clickOn(skeds + QStringLiteral("1152"));  // New
             j.clickOn(skeds + QStringLiteral("1153"));
             j.type(QStringLiteral("SAVED"));
             j.clickOn(skeds + QStringLiteral("1148"));
             j.key(QStringLiteral("Home"));
             j.type(at.toString(QStringLiteral("HHmm")));
             typeOver(skeds + QStringLiteral("1031"), QStringLiteral("7030000"));
             j.clickOn(skeds + QStringLiteral("1159"));  // Save
         },
         " ~ SAVED ~ 7.030.000 ~ ", {},
         [&] {
             j.clickOn(kMain + QStringLiteral("/QTabBar/@Skeds"));
             EXPECT_TRUE(j.waitText(skeds + QStringLiteral("1150"), QRegularExpression(QStringLiteral("SAVED"))))
                 << j.text(skeds + QStringLiteral("1150")).toStdString();
         }},
        {"a split preset saved", QStringLiteral("Split.Dat"),
         [&] {
             j.clickOn(kMain + QStringLiteral("/QTabBar/@Split"));
             j.clickOn(split + QStringLiteral("1040"));  // New
             j.clickOn(split + QStringLiteral("1068"));
             j.type(QStringLiteral("SAVED"));
             typeOver(split + QStringLiteral("1025"), QStringLiteral("5000"));
             j.clickOn(split + QStringLiteral("1041"));  // Save
         },
         "SAVED ~ +5.000 ~ ", {},
         [&] {
             j.clickOn(kMain + QStringLiteral("/QTabBar/@Split"));
             EXPECT_TRUE(j.waitText(split + QStringLiteral("1069"), QRegularExpression(QStringLiteral("SAVED"))))
                 << j.text(split + QStringLiteral("1069")).toStdString();
         }},
        {"a scan preset saved, its dialog open", QStringLiteral("ScanPreset.Dat"),
         [&] {
             j.clickOn(kMain + QStringLiteral("/QTabBar/@Scanner"));
             j.clickOn(scan + QStringLiteral("1180"));  // Preset
             ASSERT_TRUE(j.waitWindow(QStringLiteral("CScanPreset"))) << j.diagnostics().toStdString();
             j.clickOn(QStringLiteral("CScanPreset/1056"));
             j.type(QStringLiteral("SAVED"));
             typeOver(QStringLiteral("CScanPreset/1055"), QStringLiteral("7000000"));
             typeOver(QStringLiteral("CScanPreset/1058"), QStringLiteral("7010000"));
             j.clickOn(QStringLiteral("CScanPreset/1258"));  // Save
         },
         "SAVED ~ 7.000.000 ~ 7.010.000 ~ ", {},
         [&] {
             j.clickOn(kMain + QStringLiteral("/QTabBar/@Scanner"));
             j.clickOn(scan + QStringLiteral("1180"));
             ASSERT_TRUE(j.waitWindow(QStringLiteral("CScanPreset"))) << j.diagnostics().toStdString();
             EXPECT_TRUE(j.waitText(QStringLiteral("CScanPreset/1056"), QRegularExpression(QStringLiteral("^SAVED$"))))
                 << j.text(QStringLiteral("CScanPreset/1056")).toStdString();
             j.clickOn(QStringLiteral("CScanPreset/1114"));  // Abort
             EXPECT_TRUE(j.waitNoWindow(QStringLiteral("CScanPreset")));
         }},
        {"a scan log entry deleted, the viewer open", QStringLiteral("ScanLog.dat"),
         [&] {
             j.clickOn(kMain + QStringLiteral("/QTabBar/@Scanner"));
             j.clickOn(scan + QStringLiteral("1179"));  // View Log
             ASSERT_TRUE(j.waitWindow(QStringLiteral("CDlgLogSQL"))) << j.diagnostics().toStdString();
             j.clickOn(QStringLiteral("CDlgLogSQL/1166/#0,0"));
             j.clickOn(QStringLiteral("CDlgLogSQL/1296"));  // Delete
             ASSERT_TRUE(j.waitWindow(QStringLiteral("QMessageBox"))) << j.diagnostics().toStdString();
             j.clickOn(QStringLiteral("QMessageBox/@Yes"));
         },
         " ~ 14.500.000 ~ S 5 ~ ", " ~ S 9 ~ ", {}},
        {"a start-up program saved with OK", QStringLiteral("Startup.dat"),
         [&] {
             j.clickOn(kMain + QStringLiteral("/QTabBar/@Utility"));
             j.clickOn(kMain + QStringLiteral("/CUtility/1028"));
             ASSERT_TRUE(j.waitWindow(QStringLiteral("CStartup"))) << j.diagnostics().toStdString();
             j.clickOn(QStringLiteral("CStartup/1219"));
             j.type(QStringLiteral("SAVED"));
             j.clickOn(QStringLiteral("CStartup/1223"));
             j.type(QStringLiteral("/bin/true"));
             j.clickOn(QStringLiteral("CStartup/1114"));  // Save, into the list
             EXPECT_TRUE(j.waitText(QStringLiteral("CStartup/1218/#0,0"), QRegularExpression(QStringLiteral("^SAVED$"))))
                 << j.diagnostics().toStdString();
             j.clickOn(QStringLiteral("CStartup/1"));  // OK
             EXPECT_TRUE(j.waitNoWindow(QStringLiteral("CStartup")));
         },
         "\"SAVED\"=\"/bin/true\"=\"\"\r\n", {}, {}},
        {"a plug-in saved, the manager open", QStringLiteral("PlugIn/SAVED.vyx"),
         [&] {
             j.clickOn(kMain + QStringLiteral("/QTabBar/@Plug-In"));
             j.clickOn(kMain + QStringLiteral("/CPlugIn/1104"));  // Config.
             ASSERT_TRUE(j.waitWindow(QStringLiteral("CPlugInGest"))) << j.diagnostics().toStdString();
             j.clickOn(QStringLiteral("CPlugInGest/1111"));
             j.type(QStringLiteral("SAVED"));
             j.clickOn(QStringLiteral("CPlugInGest/1219"));
             j.type(QStringLiteral("Saved at once"));
             j.clickOn(QStringLiteral("CPlugInGest/1223"));
             j.type(QStringLiteral("/bin/true"));
             j.clickOn(QStringLiteral("CPlugInGest/1234"));  // Save
         },
         "Saved at once\r\n/bin/true\r\n", {}, {}},
    };
    QMap<QString, std::pair<QByteArray, QDateTime>> kept;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        c.commit();
        if (HasFatalFailure()) return;
        const QString path = j.folder().file(c.file);
        const auto stored = [&] {
            const QByteArray bytes = j.folder().read(c.file);
            return bytes.contains(c.holds) && (c.gone.isEmpty() || !bytes.contains(c.gone));
        };
        EXPECT_TRUE(j.waitFor(stored, 10000)) << "not on disk: " << j.folder().read(c.file).toStdString() << "\n"
                                              << j.diagnostics().toStdString();
        const QByteArray before = j.folder().read(c.file);

        // The program dies at once: nothing runs that could still write the file.
        ASSERT_TRUE(j.sendSignal(SIGKILL));
        int status = 0;
        ASSERT_TRUE(j.waitExit(30000, &status)) << j.diagnostics().toStdString();
        EXPECT_EQ(j.exitSignal(), SIGKILL);
        EXPECT_EQ(j.folder().read(c.file), before);
        QString error;
        ASSERT_TRUE(j.restart(&error)) << error.toStdString();
        if (c.shown) c.shown();
        kept.insert(c.file, {j.folder().read(c.file), QFileInfo(path).lastModified()});
    }

    j.clickOn(kMain + QStringLiteral("/1094"));  // Exit
    int status = -1;
    ASSERT_TRUE(j.waitExit(30000, &status)) << j.diagnostics().toStdString();
    EXPECT_EQ(status, 0);
    for (auto it = kept.cbegin(); it != kept.cend(); ++it) {
        EXPECT_EQ(j.folder().read(it.key()).toStdString(), it.value().first.toStdString()) << it.key().toStdString();
        EXPECT_EQ(QFileInfo(j.folder().file(it.key())).lastModified(), it.value().second)
            << it.key().toStdString() << " written again at the exit";
    }
}

// A programmed scan over 10 kHz of 40 m started on the Scanner page sets the radio scanning while
// the program watches its squelch; Stop ends it on the radio.
TEST(Journey, f_scan) {
    START_SESSION(s);
    const QString page = kMain + QStringLiteral("/CScan/");
    j.clickOn(kMain + QStringLiteral("/QTabBar/@Scanner"));
    for (const auto& [field, value] : {std::pair{"1055", "7000000"}, std::pair{"1058", "7010000"}}) {
        j.clickOn(page + QLatin1String(field));
        j.key(QStringLiteral("End"));
        j.key(QStringLiteral("shift+Home"));
        j.type(QLatin1String(value));
    }
    EXPECT_EQ(hz(j.text(page + QStringLiteral("1055"))), 7000000) << j.text(page + QStringLiteral("1055")).toStdString();
    EXPECT_EQ(hz(j.text(page + QStringLiteral("1058"))), 7010000) << j.text(page + QStringLiteral("1058")).toStdString();
    int from = j.frameCount();
    j.clickOn(page + QStringLiteral("1057"));
    EXPECT_TRUE(j.waitFrame(toRadio(QStringLiteral("0E0[1-9A-F]")), from, 30000)) << "the scan did not start\n"
                                                                                  << j.diagnostics().toStdString();
    // While it scans the program watches the squelch.
    EXPECT_TRUE(j.waitFrame(toRadio(QStringLiteral("1501")), from, 30000)) << j.diagnostics().toStdString();
    from = j.frameCount();
    j.clickOn(page + QStringLiteral("1024"));
    EXPECT_TRUE(j.waitFrame(toRadio(QStringLiteral("0E00")), from, 30000)) << "Stop did not stop the radio's scan\n"
                                                                           << j.diagnostics().toStdString();
}

// Memories: the current setting stored to bank A, the bank editor opened from the Memories page
// (on top, its title bar on the screen), a row selected and its description edited and saved to
// the bank's file, the bank written to the radio, exported to CSV and imported back.
TEST(Journey, c_memory_bank) {
    START_SESSION(s);
    // Store: the memory chosen, then the bank editor asks for its description.
    const qint64 tuned = shownFrequency(j);
    j.clickOn(kMain + QStringLiteral("/5"));
    ASSERT_TRUE(j.waitWindow(QStringLiteral("CMemorizza"))) << j.diagnostics().toStdString();
    j.clickOn(QStringLiteral("CMemorizza/1"));
    Journey::Window box;
    ASSERT_TRUE(j.waitWindow(QStringLiteral("QMessageBox"), 15000, &box)) << j.diagnostics().toStdString();
    EXPECT_TRUE(j.waitFor([&] { return j.activeTitle() == box.title; }, 5000))
        << "the question is not the active window: " << j.activeTitle().toStdString();
    j.clickOn(QStringLiteral("QMessageBox/@OK"));
    Journey::Window editor;
    ASSERT_TRUE(j.waitWindow(QStringLiteral("CDlgMem"), 15000, &editor)) << j.diagnostics().toStdString();
    EXPECT_GE(editor.frame.top(), 0) << "the bank editor's title bar is above the screen";
    EXPECT_EQ(hz(j.text(QStringLiteral("CDlgMem/1031"))), tuned) << "the memory does not hold the frequency stored";
    // Where it does not, the user types it in (receive and transmit) to go on.
    for (const char* field : {"1031", "1032"})
        if (hz(j.text(QStringLiteral("CDlgMem/") + QLatin1String(field))) != tuned) {
            j.clickOn(QStringLiteral("CDlgMem/") + QLatin1String(field));
            j.key(QStringLiteral("End"));
            j.key(QStringLiteral("shift+Home"));
            j.type(QString::number(tuned));
        }
    j.clickOn(QStringLiteral("CDlgMem/1075"));
    j.key(QStringLiteral("ctrl+a"));
    j.type(QStringLiteral("JRN"));
    j.clickOn(QStringLiteral("CDlgMem/1042"));  // Save
    EXPECT_TRUE(j.waitFor([&] { return j.folder().read(QStringLiteral("MemA.Dat")).contains("JRN"); }, 15000))
        << "the stored memory is not in the bank's file\n" << j.diagnostics().toStdString();

    // Bank A on the Memories page closes the open editor and opens it again, in front. The
    // editor stays above the main window: the user moves it off the tabs and the bank button.
    const QRect main = j.where(kMain);
    j.click(QPoint(main.left() + main.width() * 4 / 5, main.top() - 8));  // the main window's title, beside the editor
    moveBelow(j, QStringLiteral("CDlgMem"), j.where(kMain + QStringLiteral("/2000/QTabBar")));
    j.clickOn(kMain + QStringLiteral("/QTabBar/@Memories"));
    moveBelow(j, QStringLiteral("CDlgMem"), j.where(kMain + QStringLiteral("/CMem/1286")));
    j.clickOn(kMain + QStringLiteral("/CMem/1286"));
    ASSERT_TRUE(j.waitNoWindow(QStringLiteral("CDlgMem"))) << j.diagnostics().toStdString();
    j.clickOn(kMain + QStringLiteral("/CMem/1286"));
    ASSERT_TRUE(j.waitWindow(QStringLiteral("CDlgMem"), 15000, &editor)) << j.diagnostics().toStdString();
    EXPECT_GE(editor.frame.top(), 0) << "the bank editor's title bar is above the screen";
    EXPECT_TRUE(j.waitFor([&] { return j.activeTitle() == editor.title; }, 10000))
        << "the bank editor is not the active window: " << j.activeTitle().toStdString();
    EXPECT_TRUE(j.waitFor([&] { return j.stackingTitles().value(j.stackingTitles().size() - 1) == editor.title; }, 5000))
        << "the bank editor is not on top: " << j.stackingTitles().join(QStringLiteral(" | ")).toStdString();

    // Rows selected in the grid: an empty one, then the stored one, whose description is edited
    // and saved.
    j.clickOn(QStringLiteral("CDlgMem/1166/#1,1"));
    EXPECT_TRUE(j.waitFor([&] { return hz(j.text(QStringLiteral("CDlgMem/1031"))) == 0; }, 5000));
    j.clickOn(QStringLiteral("CDlgMem/1166/#0,1"));
    EXPECT_TRUE(j.waitFor([&] { return hz(j.text(QStringLiteral("CDlgMem/1031"))) == tuned; }, 5000))
        << "the selected row shows " << j.text(QStringLiteral("CDlgMem/1031")).toStdString();
    j.clickOn(QStringLiteral("CDlgMem/1075"));
    j.key(QStringLiteral("ctrl+a"));
    j.type(QStringLiteral("ROW1"));
    j.clickOn(QStringLiteral("CDlgMem/1042"));
    EXPECT_TRUE(j.waitFor([&] { return j.folder().read(QStringLiteral("MemA.Dat")).contains("ROW1"); }, 15000))
        << "the edited description is not in the bank's file\n" << j.diagnostics().toStdString();

    // A click on the number of another memory stores the memory of the fields again (memory 01
    // of bank A, written to the radio) and leaves the cursor on it.
    const QRegularExpression storedRow1 = toRadio(QStringLiteral("1A00010001.*524F5731.*"));
    auto row1Writes = [&] {
        int writes = 0;
        for (const QString& f : j.frames()) writes += storedRow1.match(f).hasMatch();
        return writes;
    };
    EXPECT_TRUE(j.waitFor([&] { return row1Writes() == 2; }, 15000)) << "Save writes the memory twice";
    j.clickOn(QStringLiteral("CDlgMem/1166/#4,0"));
    EXPECT_TRUE(j.waitFor([&] { return row1Writes() == 4; }, 15000))
        << "the memory of the fields was not stored\n" << j.diagnostics().toStdString();
    EXPECT_EQ(j.text(QStringLiteral("CDlgMem/1287")), QStringLiteral("01"));
    EXPECT_EQ(hz(j.text(QStringLiteral("CDlgMem/1031"))), tuned);

    // To the radio: the synchronisation writes the bank's memories.
    int from = j.frameCount();
    j.clickOn(QStringLiteral("CDlgMem/1045"));
    ASSERT_TRUE(j.waitWindow(QStringLiteral("CSincronizzaMem"))) << j.diagnostics().toStdString();
    j.clickOn(QStringLiteral("CSincronizzaMem/1057"));
    EXPECT_TRUE(j.waitFrame(toRadio(QStringLiteral("1A00.*")), from, 60000)) << "no memory written to the radio\n"
                                                                            << j.diagnostics().toStdString();
    j.waitFor([&] {
        if (j.shown(QStringLiteral("QMessageBox"))) j.clickOn(QStringLiteral("QMessageBox/@OK"));
        return !j.shown(QStringLiteral("CSincronizzaMem")) && !j.shown(QStringLiteral("QMessageBox"));
    }, 60000);

    // The editor the synchronisation was started from takes the input back.
    EXPECT_TRUE(j.waitFor([&] { return j.activeTitle() == editor.title; }, 10000))
        << "after the synchronisation the active window is " << j.activeTitle().toStdString();

    // Export to CSV, change it as another program would, import it back; after each the editor
    // (not the main window under it) is where the next click lands.
    const QString csv = j.folder().file(QStringLiteral("journey.csv"));
    auto runImportExport = [&](const QString& button) {
        j.clickOn(QStringLiteral("CDlgMem/") + button);
        ASSERT_TRUE(j.waitWindow(QStringLiteral("CImportExport"))) << j.diagnostics().toStdString();
        j.clickOn(QStringLiteral("CImportExport/1123"));
        j.key(QStringLiteral("ctrl+a"));
        j.type(csv);
        j.clickOn(QStringLiteral("CImportExport/1057"));
        ASSERT_TRUE(j.waitNoWindow(QStringLiteral("CImportExport"))) << j.diagnostics().toStdString();
    };
    runImportExport(QStringLiteral("1143"));
    ASSERT_TRUE(j.waitWindow(QStringLiteral("QMessageBox"))) << j.diagnostics().toStdString();
    EXPECT_TRUE(j.text(QStringLiteral("QMessageBox")).contains(QLatin1String("exported")));
    j.clickOn(QStringLiteral("QMessageBox/@OK"));
    QByteArray exported;
    {
        QFile f(csv);
        ASSERT_TRUE(f.open(QIODevice::ReadOnly)) << "no CSV written";
        exported = f.readAll();
    }
    ASSERT_TRUE(exported.contains("ROW1")) << exported.left(400).constData();
    {
        QFile f(csv);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(QByteArray(exported).replace("ROW1", "IMP"));
    }
    runImportExport(QStringLiteral("1144"));
    ASSERT_TRUE(j.waitWindow(QStringLiteral("QMessageBox"))) << j.diagnostics().toStdString();
    j.clickOn(QStringLiteral("QMessageBox/@Yes"));
    j.waitFor([&] {
        if (j.shown(QStringLiteral("QMessageBox"))) j.clickOn(QStringLiteral("QMessageBox/@OK"));
        return !j.shown(QStringLiteral("QMessageBox"));
    }, 20000);
    j.clickOn(QStringLiteral("CDlgMem/1042"));  // Save
    EXPECT_TRUE(j.waitFor([&] { return j.folder().read(QStringLiteral("MemA.Dat")).contains("IMP"); }, 15000))
        << "the imported memories are not in the bank's file\n" << j.diagnostics().toStdString();

    // The synchronisation the import offers is left for another time.
    if (j.shown(QStringLiteral("CSincronizzaMem"))) j.clickOn(QStringLiteral("CSincronizzaMem/2"));
    ASSERT_TRUE(j.waitNoWindow(QStringLiteral("CSincronizzaMem"))) << j.diagnostics().toStdString();

    // Delete Block over memories 10 to 40, stopped with Abort in its progress window: the editor
    // takes no input while the window shows where the deleting is, and after Yes to "Abort
    // operation" the deleting ends there and the editor is back.
    j.clickOn(QStringLiteral("CDlgMem/1077"));
    ASSERT_TRUE(j.waitWindow(QStringLiteral("CDelBlockMem"))) << j.diagnostics().toStdString();
    for (auto [field, value] : {std::pair{"1333", "10"}, std::pair{"1334", "40"}}) {
        j.clickOn(QStringLiteral("CDelBlockMem/") + QLatin1String(field));
        j.key(QStringLiteral("End"));
        j.key(QStringLiteral("shift+Home"));
        j.type(QLatin1String(value));
    }
    j.clickOn(QStringLiteral("CDelBlockMem/1057"));
    ASSERT_TRUE(j.waitWindow(QStringLiteral("QMessageBox"))) << j.diagnostics().toStdString();
    EXPECT_TRUE(j.text(QStringLiteral("QMessageBox")).contains(QLatin1String("from 10 to 40")))
        << j.text(QStringLiteral("QMessageBox")).toStdString();
    from = j.frameCount();
    j.clickOn(QStringLiteral("QMessageBox/@Yes"));
    Journey::Window progress;
    ASSERT_TRUE(j.waitWindow(QStringLiteral("CProgressDlg"), 15000, &progress)) << j.diagnostics().toStdString();
    EXPECT_TRUE(progress.title.endsWith(QLatin1String("Memory Delete"))) << progress.title.toStdString();
    EXPECT_TRUE(j.waitText(QStringLiteral("CProgressDlg/1004"), QRegularExpression(QStringLiteral("^Mem\\. : 1[0-9]$"))))
        << j.text(QStringLiteral("CProgressDlg/1004")).toStdString();
    EXPECT_TRUE(j.state(QStringLiteral("CDlgMem")).endsWith(QLatin1String("disabled")))
        << j.state(QStringLiteral("CDlgMem")).toStdString();
    j.clickOn(QStringLiteral("CProgressDlg/2"));
    ASSERT_TRUE(j.waitWindow(QStringLiteral("QMessageBox"))) << j.diagnostics().toStdString();
    EXPECT_EQ(j.text(QStringLiteral("QMessageBox")), QStringLiteral("Abort operation"));
    j.clickOn(QStringLiteral("QMessageBox/@Yes"));
    ASSERT_TRUE(j.waitNoWindow(QStringLiteral("CProgressDlg"))) << j.diagnostics().toStdString();
    EXPECT_TRUE(j.waitFor([&] { return j.state(QStringLiteral("CDlgMem")).endsWith(QLatin1String(" enabled")); }, 5000))
        << j.state(QStringLiteral("CDlgMem")).toStdString();
    auto clearedSince = [&](int first) {
        int cleared = 0;
        for (const QString& f : j.frames().mid(first)) cleared += toRadio(QStringLiteral("0B")).match(f).hasMatch();
        return cleared;
    };
    const int stoppedAt = j.frameCount();
    j.waitFor([] { return false; }, 1500);
    EXPECT_GE(clearedSince(from), 1);
    EXPECT_LT(clearedSince(from), 31);
    EXPECT_EQ(clearedSince(stoppedAt), 0) << "the deleting went on after Abort";
}

namespace {

// Bank A as its editor writes it: memories 01 to 10 on 2 m FM, named `prefix` and the number; the
// others empty.
QList<vyx::MemoryEntry> tenMemories(const QString& prefix) {
    QList<vyx::MemoryEntry> rows;
    for (int n = 1; n <= vyx::kMemoriesPerBank; ++n) {
        if (n > 10) {
            rows << vyx::emptyMemory(n);
            continue;
        }
        vyx::MemoryFields f;
        f.number = n;
        f.description = prefix + vyx::memoryNumberText(n);
        f.rx.frequencyHz = 145500000 + n * 25000;
        f.rx.mode = QStringLiteral("FM");
        f.tx = f.rx;
        rows << vyx::entryFromFields(f);
    }
    return rows;
}

// The bank file of those rows with the description line of memory `number` longer than a line of
// a bank file may be (another program, or a damaged disk, left it): reading stops there.
QByteArray withLineTooLong(const QList<vyx::MemoryEntry>& rows, int number) {
    QByteArray bytes = vyx::formatBankFile(rows);
    const QByteArray numberLine = "\r\n" + vyx::memoryNumberText(number).toLatin1() + "\r\n";
    const QByteArray record = numberLine + rows[number - 1][vyx::ColDescription].toLatin1() + "\r\n";
    const qsizetype at = bytes.indexOf(record);
    if (at >= 0) bytes.replace(at, record.size(), numberLine + QByteArray(3000, 'x') + "\r\n");
    return bytes;
}

// Bank A's memory `number` written into the radio: 1A 00, bank 01, the number and the rest of
// its 47 bytes.
QRegularExpression memoryWritten(int number) {
    return toRadio(QStringLiteral("1A000100%1[0-9A-F]{88}").arg(number, 2, 10, QLatin1Char('0')));
}

int heardSince(Journey& j, const QRegularExpression& re, int from) {
    int count = 0;
    for (const QString& f : j.frames().mid(from)) count += re.match(f).hasMatch();
    return count;
}

// The descriptions of bank A's file by memory number (empty for a memory the file does not give).
QStringList bankADescriptions(Journey& j, int upTo) {
    const vyx::BankFileContent content = vyx::readBankFile(j.folder().file(QStringLiteral("MemA.Dat")));
    QStringList names;
    for (int n = 1; n <= upTo; ++n) {
        const auto it = content.records.find(n);
        names << (it != content.records.end() ? it->second[vyx::ColDescription] : QString());
    }
    return names;
}

// Bank A from the Memories page, its editor moved off the page's bank buttons.
bool openBankA(Journey& j) {
    j.clickOn(kMain + QStringLiteral("/QTabBar/@Memories"));
    j.clickOn(kMain + QStringLiteral("/CMem/1286"));
    if (!j.waitWindow(QStringLiteral("CDlgMem"))) return false;
    moveBelow(j, QStringLiteral("CDlgMem"), j.where(kMain + QStringLiteral("/CMem/1286")));
    return true;
}

// Waits until a synchronisation has ended, its messages answered with OK.
bool synchronisationEnded(Journey& j) {
    return j.waitFor([&] {
        if (j.shown(QStringLiteral("QMessageBox"))) j.clickOn(QStringLiteral("QMessageBox/@OK"));
        return !j.shown(QStringLiteral("CSincronizzaMem")) && !j.shown(QStringLiteral("QMessageBox"));
    }, 120000);
}

// The bank editor's Synchronize, with "If blank in database delete from RTX" ticked or not.
bool synchronize(Journey& j, bool deleteBlanksOnRadio) {
    j.clickOn(QStringLiteral("CDlgMem/1045"));
    if (!j.waitWindow(QStringLiteral("CSincronizzaMem"))) return false;
    const QString box = QStringLiteral("CSincronizzaMem/1314");
    if (j.state(box).startsWith(QLatin1String("checked")) != deleteBlanksOnRadio) {
        j.clickOn(box);
        if (!j.waitState(box, QRegularExpression(deleteBlanksOnRadio ? QStringLiteral("^checked")
                                                                     : QStringLiteral("^unchecked")))) return false;
    }
    j.clickOn(QStringLiteral("CSincronizzaMem/1057"));
    return synchronisationEnded(j);
}

// The ten memories of bank A's file written into the radio by the editor's Synchronize.
void tenMemoriesIntoTheRadio(Journey& j) {
    j.folder().write(QStringLiteral("MemA.Dat"), vyx::formatBankFile(tenMemories(QStringLiteral("M"))));
    ASSERT_TRUE(openBankA(j)) << j.diagnostics().toStdString();
    const int from = j.frameCount();
    ASSERT_TRUE(synchronize(j, false)) << j.diagnostics().toStdString();
    for (int n = 1; n <= 10; ++n) ASSERT_GE(heardSince(j, memoryWritten(n), from), 1) << "memory " << n << " not written";
}

}  // namespace

// Bank A's file with a line too long in memory 06 is shown as far as it goes (memories 01 to 05).
// A memory stored then does not write the file over without the user's yes; after Yes the file as
// it was is kept beside the new one, and the editor's Synchronize, "If blank in database delete
// from RTX" ticked, clears none of the memories the file did not give: they stay in the radio and
// come back into the bank from it.
TEST(Journey, c_bank_file_read_in_part) {
    START_SESSION(s);
    shownFrequency(j);
    tenMemoriesIntoTheRadio(j);
    if (HasFatalFailure()) return;

    // The editor closed (its bank button), the file gets its line too long, the editor opens it.
    j.clickOn(kMain + QStringLiteral("/CMem/1286"));
    ASSERT_TRUE(j.waitNoWindow(QStringLiteral("CDlgMem"))) << j.diagnostics().toStdString();
    const QByteArray partial = withLineTooLong(tenMemories(QStringLiteral("M")), 6);
    j.folder().write(QStringLiteral("MemA.Dat"), partial);
    j.clickOn(kMain + QStringLiteral("/CMem/1286"));
    ASSERT_TRUE(j.waitWindow(QStringLiteral("QMessageBox"))) << j.diagnostics().toStdString();
    EXPECT_TRUE(j.text(QStringLiteral("QMessageBox")).contains(QLatin1String("holds more than the program can read")))
        << j.text(QStringLiteral("QMessageBox")).toStdString();
    j.clickOn(QStringLiteral("QMessageBox/@OK"));
    ASSERT_TRUE(j.waitWindow(QStringLiteral("CDlgMem"))) << j.diagnostics().toStdString();

    // Memory 03 renamed and saved: the file is not written before the user's answer.
    j.clickOn(QStringLiteral("CDlgMem/1166/#2,1"));
    ASSERT_TRUE(j.waitText(QStringLiteral("CDlgMem/1287"), QRegularExpression(QStringLiteral("^03$"))))
        << j.diagnostics().toStdString();
    j.clickOn(QStringLiteral("CDlgMem/1075"));
    j.key(QStringLiteral("ctrl+a"));
    j.type(QStringLiteral("EDIT3"));
    j.clickOn(QStringLiteral("CDlgMem/1042"));
    ASSERT_TRUE(j.waitWindow(QStringLiteral("QMessageBox"))) << "the file was written over without a question\n"
                                                              << j.diagnostics().toStdString();
    const QString question = j.text(QStringLiteral("QMessageBox"));
    EXPECT_TRUE(question.contains(QLatin1String("was not read whole")) &&
                question.contains(QLatin1String("94 of its memories")) && question.contains(QLatin1String("MemA.Dat.refused")))
        << question.toStdString();
    EXPECT_EQ(j.folder().read(QStringLiteral("MemA.Dat")), partial) << "the file was written before the answer";
    j.clickOn(QStringLiteral("QMessageBox/@Yes"));
    EXPECT_TRUE(j.waitFor([&] { return j.folder().read(QStringLiteral("MemA.Dat")).contains("EDIT3"); }, 15000))
        << j.diagnostics().toStdString();
    EXPECT_EQ(j.folder().read(QStringLiteral("MemA.Dat.refused")), partial);

    // The synchronisation clears nothing in the radio and takes memories 06 to 10 from it.
    const int from = j.frameCount();
    ASSERT_TRUE(synchronize(j, true)) << j.diagnostics().toStdString();
    EXPECT_EQ(heardSince(j, toRadio(QStringLiteral("0B")), from), 0) << "memories cleared in the radio";
    for (int n = 6; n <= 10; ++n) EXPECT_EQ(heardSince(j, memoryWritten(n), from), 0) << "memory " << n << " overwritten";
    EXPECT_EQ(bankADescriptions(j, 11), (QStringList{"M01", "M02", "EDIT3", "M04", "M05", "M06", "M07", "M08", "M09",
                                                     "M10", ""}));
}

// A copy of bank A (".mem") with a line too long in memory 03, loaded with Load From File: what it
// gives (memories 01 and 02) goes into the radio, and the synchronisation after the load, with
// "If blank in database delete from RTX" ticked as it comes, leaves the memories the copy did not
// give in the radio and takes them back into the bank.
TEST(Journey, c_copy_read_in_part) {
    START_SESSION(s);
    shownFrequency(j);
    tenMemoriesIntoTheRadio(j);
    if (HasFatalFailure()) return;

    const QString copy = j.folder().file(QStringLiteral("copy.mem"));
    j.folder().write(QStringLiteral("copy.mem"), withLineTooLong(tenMemories(QStringLiteral("C")), 3));
    const int from = j.frameCount();
    j.clickOn(QStringLiteral("CDlgMem/1092"));
    ASSERT_TRUE(j.waitWindow(QStringLiteral("QFileDialog"))) << j.diagnostics().toStdString();
    j.type(copy);
    j.key(QStringLiteral("Return"));
    // A completion list the path opened takes the first Return.
    if (!j.waitNoWindow(QStringLiteral("QFileDialog"), 3000)) j.key(QStringLiteral("Return"));
    ASSERT_TRUE(j.waitWindow(QStringLiteral("QMessageBox"))) << j.diagnostics().toStdString();
    const QString told = j.text(QStringLiteral("QMessageBox"));
    EXPECT_TRUE(told.contains(QLatin1String("holds more than the program can read")) &&
                told.contains(QLatin1String("left as it is")))
        << told.toStdString();
    j.clickOn(QStringLiteral("QMessageBox/@OK"));
    ASSERT_TRUE(j.waitWindow(QStringLiteral("CSincronizzaMem"))) << j.diagnostics().toStdString();
    EXPECT_EQ(j.state(QStringLiteral("CSincronizzaMem/1314")), QStringLiteral("checked enabled"));
    j.clickOn(QStringLiteral("CSincronizzaMem/1057"));
    ASSERT_TRUE(synchronisationEnded(j)) << j.diagnostics().toStdString();

    EXPECT_EQ(heardSince(j, toRadio(QStringLiteral("0B")), from), 0) << "memories cleared in the radio";
    for (int n : {1, 2}) EXPECT_GE(heardSince(j, memoryWritten(n), from), 1) << "memory " << n << " not written";
    for (int n = 3; n <= 10; ++n) EXPECT_EQ(heardSince(j, memoryWritten(n), from), 0) << "memory " << n << " overwritten";
    EXPECT_EQ(bankADescriptions(j, 11), (QStringList{"C01", "C02", "M03", "M04", "M05", "M06", "M07", "M08", "M09",
                                                     "M10", ""}));
    EXPECT_EQ(j.folder().read(QStringLiteral("copy.mem")), withLineTooLong(tenMemories(QStringLiteral("C")), 3));
}

// The voice keyer with the recorder on: a phrase recorded from the sound card after its question,
// then transmitted: the radio is keyed for it and released when it has played, 1C 00 00 last.
TEST(Journey, g_recorder_and_keyer) {
    START_SESSION(s, Journey::Options{true, "[AudioRecorder]\r\nAbilitato=1\r\n", true});
    const QString page = kMain + QStringLiteral("/CAutoCQ/");
    j.clickOn(kMain + QStringLiteral("/QTabBar/@Auto CQ"));
    j.clickOn(page + QStringLiteral("1188"));
    ASSERT_TRUE(j.waitWindow(QStringLiteral("QMessageBox"))) << j.diagnostics().toStdString();
    j.clickOn(QStringLiteral("QMessageBox/@Yes"));
    const QString phrase = QStringLiteral("Frase1.wav");
    EXPECT_TRUE(j.waitFor([&] { return j.folder().read(phrase).size() > 32000; }, 30000))
        << "nothing recorded\n" << j.diagnostics().toStdString();
    j.clickOn(page + QStringLiteral("1188"));  // Stop
    EXPECT_TRUE(j.waitText(page + QStringLiteral("1188"), QRegularExpression(QStringLiteral("^Record$")), 10000))
        << j.text(page + QStringLiteral("1188")).toStdString();
    const QByteArray wav = j.folder().read(phrase);
    EXPECT_TRUE(wav.startsWith("RIFF") && wav.mid(8, 4) == "WAVE") << wav.left(16).toHex().toStdString();

    const int from = j.frameCount();
    j.clickOn(page + QStringLiteral("1184"));  // Transmit
    EXPECT_TRUE(j.waitFrame(toRadio(QStringLiteral("1C0001")), from)) << "the phrase keyed nothing\n"
                                                                      << j.diagnostics().toStdString();
    EXPECT_TRUE(j.waitFrame(kUnkey, from, 60000)) << "the transmitter stays keyed\n" << j.diagnostics().toStdString();
    EXPECT_TRUE(j.waitText(page + QStringLiteral("1184"), QRegularExpression(QStringLiteral("^Transmit$")), 30000))
        << j.text(page + QStringLiteral("1184")).toStdString();
    QStringList keying;
    for (const QString& f : j.frames().mid(from))
        if (f.startsWith(QLatin1String("FEFE70E01C00")) && f != QLatin1String("FEFE70E01C00FD")) keying << f;
    ASSERT_FALSE(keying.isEmpty());
    EXPECT_EQ(keying.last(), QStringLiteral("FEFE70E01C0000FD")) << keying.join(' ').toStdString();
}

namespace {

// The sound of a WAV file as a listener would judge it: its sample rate and the share of samples
// (of its data chunk, 8-bit unsigned or 16-bit signed) louder than a tenth of full scale.
struct Sound {
    bool wave = false;
    int rate = 0;
    int bits = 0;
    qint64 samples = 0;
    qint64 dataBytes = 0;
    double loudShare = 0;
};
Sound listen(const QByteArray& b) {
    Sound out;
    if (b.size() < 12 || !b.startsWith("RIFF") || b.mid(8, 4) != "WAVE") return out;
    for (qsizetype at = 12; at + 8 <= b.size();) {
        const QByteArray id = b.mid(at, 4);
        const qint64 size = qFromLittleEndian<quint32>(b.constData() + at + 4);
        const qsizetype body = at + 8;
        if (id == "fmt " && size >= 16 && body + 16 <= b.size()) {
            out.rate = int(qFromLittleEndian<quint32>(b.constData() + body + 4));
            out.bits = qFromLittleEndian<quint16>(b.constData() + body + 14);
        } else if (id == "data" && (out.bits == 8 || out.bits == 16)) {
            const qsizetype end = std::min<qsizetype>(body + size, b.size());
            out.dataBytes = end - body;
            const int step = out.bits / 8;
            qint64 loud = 0;
            for (qsizetype i = body; i + step <= end; i += step) {
                const int v = out.bits == 8 ? (quint8(b[i]) - 128) * 256 : qFromLittleEndian<qint16>(b.constData() + i);
                if (std::abs(v) > 3277) ++loud;
                ++out.samples;
            }
            out.loudShare = out.samples ? double(loud) / double(out.samples) : 0;
            out.wave = true;
            return out;
        }
        at = body + size + (size % 2);
    }
    return out;
}

// A 1 kHz tone played into the null sink that the recording source listens to, 16-bit mono at
// 8 kHz, until it is stopped (at most a minute).
class Tone {
public:
    bool start() {
        QByteArray pcm(8000 * 60 * 2, '\0');
        for (int i = 0; i < 8000 * 60; ++i)
            qToLittleEndian<qint16>(qint16(12000 * std::sin(2 * M_PI * 1000.0 * i / 8000)), pcm.data() + 2 * i);
        QFile raw(dir_.filePath(QStringLiteral("tone.raw")));
        if (!raw.open(QIODevice::WriteOnly) || raw.write(pcm) != pcm.size()) return false;
        raw.close();
        player_.start(QStringLiteral("pacat"),
                      {QStringLiteral("--playback"), QStringLiteral("--device=vyx_null"), QStringLiteral("--format=s16le"),
                       QStringLiteral("--rate=8000"), QStringLiteral("--channels=1"), QStringLiteral("--latency-msec=50"),
                       raw.fileName()});
        return player_.waitForStarted(5000);
    }
    void stop() {
        if (player_.state() == QProcess::NotRunning) return;
        player_.kill();
        player_.waitForFinished(5000);
    }
    ~Tone() { stop(); }

private:
    QTemporaryDir dir_;
    QProcess player_;
};

}  // namespace

// The audio recorder window's own Record and Play: what the sound card hears is recorded under an
// automatic name while Record is pressed in, and Play plays that file to its end.
TEST(Journey, g_recorder_window) {
    START_SESSION(s, Journey::Options{true, "[AudioRecorder]\r\nAbilitato=1\r\n", true});
    const QString rec = QStringLiteral("CAudioRecorder/");
    const QString record = rec + QStringLiteral("1112"), play = rec + QStringLiteral("1198");
    const QString time = rec + QStringLiteral("1201"), name = rec + QStringLiteral("1200");
    const QString slider = rec + QStringLiteral("1204");
    ASSERT_FALSE(j.where(record).isEmpty()) << "no recorder window\n" << j.diagnostics().toStdString();
    EXPECT_EQ(j.text(record), QStringLiteral("Record"));
    EXPECT_EQ(j.text(play), QStringLiteral("Play"));
    EXPECT_EQ(j.state(record), QStringLiteral("unchecked enabled"));
    EXPECT_EQ(j.state(play), QStringLiteral("unchecked enabled"));

    Tone tone;
    ASSERT_TRUE(tone.start()) << "pacat did not start";
    j.clickOn(record);
    QString last;
    ASSERT_TRUE(j.waitState(record, QRegularExpression(QStringLiteral("^checked ")), 10000, &last))
        << "Record is not pressed in: " << last.toStdString() << "\n" << j.diagnostics().toStdString();
    QString file;
    ASSERT_TRUE(j.waitText(name, QRegularExpression(QStringLiteral("^VYX\\d{12}(_\\d+)?\\.WAV$")), 10000, &file))
        << "the recording's name: " << file.toStdString();
    // The elapsed time runs while it records.
    EXPECT_TRUE(j.waitText(time, QRegularExpression(QStringLiteral("^0:00:0[4-9]$")), 20000, &last))
        << "the time shows " << last.toStdString();
    j.clickOn(record);  // out again: the recording ends
    EXPECT_TRUE(j.waitState(record, QRegularExpression(QStringLiteral("^unchecked ")), 10000, &last))
        << "Record stays pressed in: " << last.toStdString();
    tone.stop();

    const Sound recorded = listen(j.folder().read(file));
    ASSERT_TRUE(recorded.wave) << "no WAV file " << file.toStdString() << "\n" << j.diagnostics().toStdString();
    // The sound server starts the first stream of a program late: not every second shown is sound.
    EXPECT_GE(recorded.samples, qint64(recorded.rate)) << "less than a second recorded";
    EXPECT_GT(recorded.loudShare, 0.3) << "the tone is not in the recording: " << recorded.loudShare;

    // Play: pressed in while the file plays, its position moving along the file, and out again
    // at its end with the position and the time back at the start.
    j.clickOn(play);
    ASSERT_TRUE(j.waitState(play, QRegularExpression(QStringLiteral("^checked ")), 10000, &last))
        << "Play is not pressed in: " << last.toStdString() << "\n" << j.diagnostics().toStdString();
    const QRegularExpression moving(QStringLiteral("^[1-9]\\d* 0 %1$").arg(recorded.dataBytes));
    EXPECT_TRUE(j.waitText(slider, moving, 15000, &last))
        << "the position over " << recorded.dataBytes << " bytes shows " << last.toStdString() << "\n"
        << j.diagnostics().toStdString();
    EXPECT_TRUE(j.waitState(play, QRegularExpression(QStringLiteral("^unchecked ")), 30000, &last))
        << "the playback does not end: " << last.toStdString() << "\n" << j.diagnostics().toStdString();
    EXPECT_EQ(j.text(time), QStringLiteral("0:00:00"));
    EXPECT_TRUE(j.text(slider).startsWith(QLatin1String("0 "))) << j.text(slider).toStdString();
    EXPECT_EQ(j.text(name), file) << "the name field keeps the file played";
    EXPECT_EQ(j.state(record), QStringLiteral("unchecked enabled"));
    EXPECT_TRUE(j.running());
}

int main(int argc, char** argv) { return vyxtest::runJourneys(argc, argv); }

// With the first-run settings a VFO switch keeps the VFO in memory E99 (bank E, memory 99, then
// the VFO written there), and the setup dialog shows "Use memory E99 for temporary data"
// checked, as the program does. Unchecked there, the next session writes no memory.
TEST(Journey, l_temp_memory) {
    START_SESSION(s);
    const QRegularExpression memoryWrite(QStringLiteral("^FEFE70E0(08|09)"));
    int from = j.frameCount();
    j.clickOn(kMain + QStringLiteral("/1031"));  // VFO A
    ASSERT_TRUE(j.waitFrame(toRadio(QStringLiteral("0700")), from)) << j.diagnostics().toStdString();
    for (const char* body : {"08A005", "080099", "09"})
        EXPECT_TRUE(j.waitFrame(toRadio(QString::fromLatin1(body)), from)) << body << " not sent\n"
                                                                          << j.diagnostics().toStdString();

    j.clickOn(kMain + QStringLiteral("/QTabBar/@Utility"));
    j.clickOn(kMain + QStringLiteral("/CUtility/1026"));
    ASSERT_TRUE(j.waitWindow(QStringLiteral("CIC7000VYXSetup"))) << j.diagnostics().toStdString();
    const QString box = QStringLiteral("CIC7000VYXSetup/1210");
    QString last;
    EXPECT_TRUE(j.waitState(box, QRegularExpression(QStringLiteral("^checked ")), 15000, &last))
        << "the box shows " << last.toStdString();
    j.clickOn(box);
    ASSERT_TRUE(j.waitState(box, QRegularExpression(QStringLiteral("^unchecked ")), 15000, &last))
        << "the box shows " << last.toStdString();
    j.clickOn(QStringLiteral("CIC7000VYXSetup/1"));
    ASSERT_TRUE(j.waitWindow(QStringLiteral("QMessageBox"))) << j.diagnostics().toStdString();
    j.key(QStringLiteral("Return"));
    int status = -1;
    ASSERT_TRUE(j.waitExit(30000, &status)) << "the program did not close\n" << j.diagnostics().toStdString();
    EXPECT_TRUE(j.folder().read(QStringLiteral("IC7000VYX.ini")).contains("\nUseMemTemp=0"));

    QString error;
    ASSERT_TRUE(j.restart(&error)) << error.toStdString();
    from = j.frameCount();
    j.clickOn(kMain + QStringLiteral("/1031"));
    // Where a frame is heard, from `at` on (-1: not yet).
    const auto indexOf = [&j](const QString& body, int at) {
        const QStringList heard = j.frames();
        for (int i = at; i < heard.size(); ++i)
            if (toRadio(body).match(heard.at(i)).hasMatch()) return i;
        return -1;
    };
    ASSERT_TRUE(j.waitFrame(toRadio(QStringLiteral("0700")), from)) << j.diagnostics().toStdString();
    const int vfo = indexOf(QStringLiteral("0700"), from);
    // The full read after the switch ends with the AGC time constant, then the memory would be
    // written, then the polling goes on.
    ASSERT_TRUE(j.waitFrame(toRadio(QStringLiteral("1A04")), vfo + 1)) << j.diagnostics().toStdString();
    const int readEnd = indexOf(QStringLiteral("1A04"), vfo + 1);
    EXPECT_TRUE(j.waitFrame(toRadio(QStringLiteral("1502")), readEnd + 1)) << "no polling after the switch";
    const QStringList after = j.frames().mid(from);
    for (const QString& f : after) EXPECT_FALSE(memoryWrite.match(f).hasMatch()) << f.toStdString();
}
