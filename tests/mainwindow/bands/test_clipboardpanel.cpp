// Clipboard tuning in the main window: texts copied to the real clipboard tune the simulated
// transceiver, key and unkey it, or are ignored.
#include "shared/Ini.h"
#include "tests/mainwindow/bands/BandWindow.h"

#include <QAbstractButton>
#include <QClipboard>
#include <QGuiApplication>

#include <gtest/gtest.h>

using namespace vyx;
using bandtest::BandWindow;

namespace {

// Puts the text on the system clipboard, then settles so the window reacts before the test reads
// frames.
void copy(const QString& text) {
    QGuiApplication::clipboard()->setText(text);
    bandtest::settle(30);
}

}  // namespace

// Cluster=1 checks the Hook button 1041. Filter 1 is asserted because each expected mode frame
// ends in that filter byte, as in "06 03 01 FD".
TEST(ClipboardTuning, CopiedTextsReachTheRadio) {
    BandWindow w("[CurrentSet]\r\nCluster=1\r\n");
    ASSERT_TRUE(w.start());
    ASSERT_TRUE(w.checked(1041));
    ASSERT_EQ(w.dlg->state.filterNumber, 1);
    struct Case {
        const char* text;
        int autoMode;
        bool transmitting;
        QStringList expected;  // the first frames after the copy
        QStringList absent;
    };
    // Frequencies go out as BCD pairs, low digits first: 14074000 becomes "00 40 07 14 00". With
    // autoMode 0 the mode frame must not follow.
    const Case cases[] = {
        {"14074.0", 1, false, {"05 00 40 07 14 00 FD", "06 03 01 FD"}, {}},
        {"7010", 1, false, {"05 00 00 01 07 00 FD", "06 03 01 FD"}, {}},
        {"14230kHz", 1, false, {"05 00 00 23 14 00 FD", "06 01 01 FD"}, {}},
        {"5000", 1, false, {"05 00 00 00 05 00 FD", "06 00 01 FD"}, {}},
        {"14074.0 ", 0, false, {"05 00 40 07 14 00 FD"}, {"06 03 01 FD"}},
        {"K1ABC 14074.0", 1, false, {}, {}},
        {"DX de K1ABC:   14230.0  JA1XYZ  SSB", 1, false, {}, {}},
        // A spot copied while the radio transmits tunes it too.
        {"7020", 1, true, {"05 00 00 02 07 00 FD", "06 03 01 FD"}, {}},
        {"@[on]@", 1, false, {"1C 00 01 FD"}, {}},
        {"@[off]@", 1, false, {"1C 00 00 FD"}, {}},
        {"@[on]@ 14074", 1, false, {"1C 00 01 FD"}, {"05 00 40 07 14 00 FD"}},
        {"@[off]@ now", 1, true, {"1C 00 00 FD"}, {}},
    };
    // Each case sets the auto mode and the transmit state in both the simulated radio and the
    // window.
    for (const Case& c : cases) {
        w.bands().clusterAutoMode = c.autoMode;
        // The radio itself transmits, so polling keeps telling the window.
        w.sim.modifyState([&c](vyxsim::RigState& s) { s.transmitting = c.transmitting; });
        w.dlg->state.rigTransmitting = c.transmitting ? 1 : 0;
        // Copying a different text first makes the case text a fresh clipboard change. The mark
        // comes after, so only the case's own frames are read.
        copy(QStringLiteral("something else"));
        w.mark();
        copy(QString::fromLatin1(c.text));
        // When nothing should be sent, only sets() is checked, so frames other than setting
        // commands do not fail the case.
        const QStringList frames = c.expected.isEmpty() ? w.sets() : w.frames();
        if (c.expected.isEmpty()) {
            EXPECT_TRUE(frames.isEmpty()) << c.text << ": " << frames.join(" / ").toStdString();
        } else {
            ASSERT_GE(frames.size(), c.expected.size()) << c.text;
            EXPECT_EQ(frames.mid(0, c.expected.size()), c.expected) << c.text << ": " << frames.join(" / ").toStdString();
            // A tune must be followed by a "03 FD" frequency read to resync. PTT cases starting
            // with "1C" are exempt.
            EXPECT_TRUE(c.expected.first().startsWith(QStringLiteral("1C")) || frames.contains(QStringLiteral("03 FD")))
                << "resync after " << c.text;
        }
        for (const QString& a : c.absent) EXPECT_FALSE(frames.contains(a)) << c.text;
    }
    // Clears transmitting, so the Hook checks below start unkeyed.
    w.sim.modifyState([](vyxsim::RigState& s) { s.transmitting = false; });
    w.dlg->state.rigTransmitting = 0;

    // The Hook button switches it off and remembers it.
    w.dlg->DlgItem<QAbstractButton>(1041)->click();
    // Switching Hook off writes Cluster=0, which is read back from the ini.
    EXPECT_FALSE(w.checked(1041));
    EXPECT_EQ(w.dlg->ini().GetInt(QStringLiteral("CurrentSet"), QStringLiteral("Cluster"), -1), 0);
    w.mark();
    // While off, neither a frequency nor a PTT marker sends a setting.
    copy(QStringLiteral("21074.0"));
    copy(QStringLiteral("@[on]@"));
    {
        const QStringList rest = w.sets();
        EXPECT_TRUE(rest.isEmpty()) << rest.join(" / ").toStdString();
    }
    w.dlg->DlgItem<QAbstractButton>(1041)->click();
    EXPECT_EQ(w.dlg->ini().GetInt(QStringLiteral("CurrentSet"), QStringLiteral("Cluster"), -1), 1);
}

TEST(ClipboardTuning, DecimalCommaFromTheSettings) {
    // Decimale=44 selects the comma, ASCII 44, as the decimal mark.
    BandWindow w("[CurrentSet]\r\nCluster=1\r\n[Cluster]\r\nDecimale=44\r\n");
    ASSERT_TRUE(w.start());
    copy(QStringLiteral("x"));
    w.mark();
    copy(QStringLiteral("14.074,5"));
    QStringList frames = w.frames();
    ASSERT_GE(frames.size(), 2);
    // 14074.5 kHz is 14074500 Hz, which gives "00 45 07 14 00".
    EXPECT_EQ(frames.at(0), QStringLiteral("05 00 45 07 14 00 FD"));
    EXPECT_EQ(frames.at(1), QStringLiteral("06 03 01 FD"));
    EXPECT_EQ(w.display(1000), 14074500.0);
    w.mark();
    // A call sign before the number means no frequency is read.
    copy(QStringLiteral("K1ABC 14074,0"));
    {
        const QStringList rest = w.sets();
        EXPECT_TRUE(rest.isEmpty()) << rest.join(" / ").toStdString();
    }
}
