// Journeys of a user at the rig: the built program on its own desktop, the radio on a serial
// line, and nothing but the mouse and the keyboard. Each journey checks what the user checks:
// what the radio heard, the files the program wrote, what the screen shows.
#include "Journey.h"

#include <QRegularExpression>

#include <gtest/gtest.h>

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
    j.key(QStringLiteral("Return"));
    EXPECT_TRUE(j.waitFrame(toRadio(setFrequency(7050000)), from)) << j.diagnostics().toStdString();
    EXPECT_TRUE(j.waitFor([&] { return hz(j.text(display)) == 7050000; }, 10000)) << j.text(display).toStdString();
    EXPECT_TRUE(j.waitNoWindow(QStringLiteral("CManualInput")));

    // Out of the radio's range: the user is told, nothing goes to the radio.
    j.clickOn(display, 3);
    ASSERT_TRUE(j.waitWindow(QStringLiteral("CManualInput"))) << j.diagnostics().toStdString();
    j.key(QStringLiteral("ctrl+a"));
    j.type(QStringLiteral("99"));
    from = j.frameCount();
    j.key(QStringLiteral("Return"));
    bool told = false;
    j.waitFor([&] {
        for (const Journey::Window& w : j.windows())
            if (w.cls == QLatin1String("CManualInput") || w.cls == QLatin1String("QMessageBox")) told = true;
        return told;
    }, 3000);
    EXPECT_TRUE(told) << "an out-of-range frequency was dropped without a word";
    j.key(QStringLiteral("Escape"));
    j.waitNoWindow(QStringLiteral("QMessageBox"), 3000);
    if (j.shown(QStringLiteral("CManualInput"))) j.key(QStringLiteral("Escape"));
    EXPECT_TRUE(j.waitNoWindow(QStringLiteral("CManualInput")));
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

int main(int argc, char** argv) { return vyxtest::runJourneys(argc, argv); }
