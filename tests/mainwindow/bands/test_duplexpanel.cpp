// The Rev. button, the transmit frequency on the second display, and the duplex memories brought
// up to date with the radio's offsets at start-up, in the main window against the simulated
// transceiver and real bank files.
#include "controls/ProgressDlg.h"
#include "memories/BankFile.h"
#include "platform/WinTypes.h"
#include "shared/Ini.h"
#include "tests/mainwindow/bands/BandWindow.h"
#include "tests/support/TestSupport.h"

#include <QAbstractButton>
#include <QSet>
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QScopeGuard>
#include <QRegularExpression>
#include <QTimer>

#include <gtest/gtest.h>

using namespace vyx;
using bandtest::BandWindow;

TEST(Reverse, SwapsReceiveAndTransmit) {
    BandWindow w;
    ASSERT_TRUE(w.start());
    struct Case {
        int hz;
        int offsetKHz;
        int checkedId;  // DUP+ 1049 or DUP- 1051
        QStringList frames;
        double main, second;
        bool plusAfter, minusAfter;
    };
    const Case cases[] = {
        {145000000, 600, 1049, {"05 00 00 60 45 01 FD", "0F 10 FD", "0F 11 FD"}, 145600000, 145000000, false, true},
        {145600000, 600, 1051, {"05 00 00 00 45 01 FD", "0F 10 FD", "0F 12 FD"}, 145000000, 145600000, true, false},
        {438650000, 7600, 1051, {"05 00 00 05 31 04 FD", "0F 10 FD", "0F 12 FD"}, 431050000, 438650000, true, false},
        // Beyond the radio's upper limit nothing is sent and the direction stays; the second
        // display shows where DUP+ would transmit from there.
        {469800000, 600, 1049, {}, 470400000, 471000000, true, false},
    };
    for (const Case& c : cases) {
        w.dlg->setChecked(RigWindow::Main, 1049, c.checkedId == 1049);
        w.dlg->setChecked(RigWindow::Main, 1051, c.checkedId == 1051);
        w.dlg->state.dupPlus = c.checkedId == 1049;
        w.dlg->state.dupMinus = c.checkedId == 1051;
        w.dlg->setValue(RigWindow::Main, 1009, c.offsetKHz);
        w.dlg->state.setMainFrequency(c.hz);
        w.dlg->setValue(RigWindow::Main, 1000, c.hz);
        w.dlg->enableReverseButton();
        auto* rev = w.dlg->DlgItem<QAbstractButton>(6);
        ASSERT_TRUE(rev->isEnabled());
        w.mark();
        rev->click();
        EXPECT_EQ(w.sets(), c.frames) << c.hz;
        EXPECT_EQ(w.display(1000), c.main) << c.hz;
        EXPECT_EQ(w.display(1045), c.second) << c.hz;
        EXPECT_EQ(w.checked(1049), c.plusAfter) << c.hz;
        EXPECT_EQ(w.checked(1051), c.minusAfter) << c.hz;
        EXPECT_EQ(w.dlg->state.dupPlus, c.plusAfter ? 1 : 0) << c.hz;
        EXPECT_EQ(w.dlg->state.dupMinus, c.minusAfter ? 1 : 0) << c.hz;
        EXPECT_TRUE(rev->isEnabled());
        // The label of the second display names it the transmit frequency.
        const QString label = w.text(1043);
        if (!label.isEmpty()) {
            EXPECT_EQ(label, QStringLiteral("TX : ") + w.text(1045)) << c.hz;
        }
    }
    EXPECT_EQ(w.sim.state().duplex, 0x12);

    // Without a direction the button goes off and nothing is sent.
    w.dlg->setChecked(RigWindow::Main, 1049, false);
    w.dlg->setChecked(RigWindow::Main, 1051, false);
    w.mark();
    w.bands().OnReverse();
    EXPECT_TRUE(w.sets().isEmpty());
    EXPECT_FALSE(w.dlg->control(6)->isEnabled());
}

TEST(DuplexOffset, FieldPickerSendsTheOffsetAndReadsTheOffsetsAgain) {
    BandWindow w;
    ASSERT_TRUE(w.start());
    w.dlg->setChecked(RigWindow::Main, 1049, true);
    w.dlg->state.setMainFrequency(145000000);
    w.dlg->setValue(RigWindow::Main, 1000, 145000000);
    w.dlg->setValue(RigWindow::Main, 1009, 600);
    w.sim.modifyState([](vyxsim::RigState& s) { s.setModeItems[0x0057] = QByteArray::fromHex("007000"); });
    struct Answer {
        double kHz;
        bool ok;
    };
    // Cancelled: nothing; 700 kHz: 0D, then the four offsets are read again.
    for (const Answer& a : {Answer{1234, false}, Answer{700, true}}) {
        w.mark();
        QTimer::singleShot(50, [a] {
            auto* ask = qobject_cast<CMyFontDialog*>(QApplication::activeModalWidget());
            ASSERT_NE(ask, nullptr);
            EXPECT_EQ(ask->DlgItem<CNumEdit>(1103)->GetValue(), 600.0);  // the field's offset
            ask->DlgItem<CNumEdit>(1103)->SetValue(a.kHz);
            ask->OnCommand(a.ok ? 1 : 2, 0);
        });
        auto* field = w.dlg->DlgItem<CNumEdit>(1009);
        emit field->notify(1009, 0x202);
        const QStringList sets = w.sets();
        if (!a.ok) {
            EXPECT_TRUE(sets.isEmpty()) << sets.join(" / ").toStdString();
            EXPECT_EQ(w.display(1009), 600.0);
            continue;
        }
        EXPECT_TRUE(bandtest::inOrder(w.frames(), {"0D 00 70 00 FD", "1A 05 00 55 FD", "1A 05 00 56 FD", "1A 05 00 57 FD",
                                                   "1A 05 00 58 FD"}))
            << w.frames().join(" / ").toStdString();
        EXPECT_EQ(w.display(1009), 700.0);
        EXPECT_EQ(w.display(1045), 145700000.0);
        EXPECT_EQ(w.sim.state().offsetHundredHz, 7000);
        EXPECT_EQ(w.dlg->state.dupOffsetHz[2], 700000);
    }
}

namespace {

MemoryEntry repeater(int number, const char* rx, const char* dir) {
    MemoryEntry e = emptyMemory(number);
    e[ColDescription] = QStringLiteral("RPT%1").arg(number);
    e[ColRxFreq] = QString::fromLatin1(rx);
    e[ColRxMode] = QStringLiteral("FM");
    e[ColRxFilter] = QStringLiteral("1");
    e[ColOffset] = QString::fromLatin1(dir);
    e[ColTxFreq] = QString::fromLatin1(rx);
    e[ColTxMode] = QStringLiteral("FM");
    e[ColTxFilter] = QStringLiteral("1");
    return e;
}

void writeBankA(vyxtest::TempProgramFolder& folder) {
    QList<MemoryEntry> rows;
    for (int n = 1; n <= kMemoriesPerBank; ++n) rows << emptyMemory(n);
    rows[0] = repeater(1, "438.650.000", "DUP-");
    rows[1] = repeater(2, "145.600.000", "DUP-");
    folder.write(QStringLiteral("MemA.Dat"), formatBankFile(rows));
}

}  // namespace

TEST(DuplexMemories, StartUpRewritesOnceForNewOffsets) {
    // First start: the offsets differ from the ones last applied (none).
    {
        BandWindow w(QByteArray(), writeBankA);
        ASSERT_TRUE(w.start());
        const BankFileContent a = readBankFile(w.folder.file(QStringLiteral("MemA.Dat")));
        ASSERT_EQ(a.status, BankLoadStatus::Loaded);
        EXPECT_EQ(a.records.at(1)[ColTxFreq], QStringLiteral("431.050.000"));
        EXPECT_EQ(a.records.at(2)[ColTxFreq], QStringLiteral("145.000.000"));
        EXPECT_EQ(w.dlg->ini().GetInt(QStringLiteral("CurrentSet"), QStringLiteral("DUP430"), 0), 7600000);
        EXPECT_EQ(w.dlg->ini().GetInt(QStringLiteral("CurrentSet"), QStringLiteral("DUP144"), 0), 600000);
        EXPECT_TRUE(w.boxes.boxes.isEmpty());
    }
    // Same offsets as last applied: the file is left as the user keeps it.
    {
        BandWindow w("[CurrentSet]\r\nDUPHF=100000\r\nDUP50=50000\r\nDUP144=600000\r\nDUP430=7600000\r\n", writeBankA);
        const QByteArray before = w.folder.read(QStringLiteral("MemA.Dat"));
        ASSERT_TRUE(w.start());
        const BankFileContent a = readBankFile(w.folder.file(QStringLiteral("MemA.Dat")));
        EXPECT_EQ(a.records.at(1)[ColTxFreq], QStringLiteral("438.650.000"));
        (void)before;
    }
}

// A bank that cannot be rewritten at start is told at once, in a box and on standard error, and
// keeps what it held.
TEST(DuplexMemories, ABankThatCannotBeRewrittenIsToldInABoxAndOnStandardError) {
    std::unique_ptr<vyxtest::ReadOnlyFolder> readOnly;
    QByteArray before;
    {
        BandWindow w(QByteArray(), [&](vyxtest::TempProgramFolder& folder) {
            // MemA.Dat stands for a file in a folder that takes no new file.
            writeBankA(folder);
            before = folder.read(QStringLiteral("MemA.Dat"));
            QDir().mkpath(folder.file(QStringLiteral("banks")));
            QFile::rename(folder.file(QStringLiteral("MemA.Dat")), folder.file(QStringLiteral("banks/MemA.Dat")));
            QFile::link(folder.file(QStringLiteral("banks/MemA.Dat")), folder.file(QStringLiteral("MemA.Dat")));
            readOnly = std::make_unique<vyxtest::ReadOnlyFolder>(folder.file(QStringLiteral("banks")));
        });
        // Unmounted before the folder goes.
        const auto unmount = qScopeGuard([&] { readOnly.reset(); });
        VYX_REQUIRE_MOUNTED(*readOnly);
        testing::internal::CaptureStderr();
        const bool started = w.start();
        const QString err = QString::fromStdString(testing::internal::GetCapturedStderr());
        ASSERT_TRUE(started);
        QStringList told;
        for (const auto& b : w.boxes.boxes)
            if (b.text.startsWith(QStringLiteral("Impossible to save the memories : "))) {
                told << b.text;
                EXPECT_EQ(b.type & 0xF0, unsigned(MB_ICONERROR));
            }
        ASSERT_EQ(told.size(), 1) << told.join(" | ").toStdString();
        EXPECT_GT(told[0].size(), 34);  // with the system's reason
        EXPECT_EQ(err.count(QStringLiteral("IC7000VYX: Impossible to save the memories : ")), 1) << err.toStdString();
        EXPECT_EQ(w.folder.read(QStringLiteral("banks/MemA.Dat")), before);
    }
}

// The progress windows of a first start with new offsets, as the user sees them: the start-up's
// with its text alone and Abort there but disabled; the rewrite's, captioned with what it does,
// with the position alone and no Abort.
TEST(DuplexMemories, ProgressWindowsOfTheStartUpAndTheRewrite) {
    BandWindow w(QByteArray(), writeBankA);
    QSet<QString> seen;  // "caption | status | abort"
    QTimer watch;
    watch.setInterval(0);
    QObject::connect(&watch, &QTimer::timeout, [&] {
        for (QWidget* t : QApplication::topLevelWidgets()) {
            auto* p = qobject_cast<CProgressDlg*>(t);
            // Once it shows a position of its own (the template's text stands before).
            if (!p || !p->isVisible() || p->Pos() < 1) continue;
            const QWidget* abort = p->GetDlgItem(2);
            const QString state = !abort || !abort->isVisibleTo(p) ? QStringLiteral("no abort")
                                  : abort->isEnabled()             ? QStringLiteral("abort")
                                                                   : QStringLiteral("abort disabled");
            QString status = p->StatusText();
            status.replace(QRegularExpression(QStringLiteral("\\d+")), QStringLiteral("N"));
            const QString caption = p->windowTitle().startsWith(QLatin1String("IC7000VYX - ")) ? QStringLiteral("main caption")
                                                                                                  : p->windowTitle();
            seen.insert(caption + QStringLiteral(" | ") + status + QStringLiteral(" | ") + state);
        }
    });
    watch.start();
    ASSERT_TRUE(w.start());
    watch.stop();
    const QSet<QString> expected = {
        QStringLiteral("main caption | Initialization in progress... | abort disabled"),
        QStringLiteral("Update the TX frequency of memories with DUP | N | no abort"),
    };
    EXPECT_EQ(seen, expected) << QStringList(seen.values()).join(QStringLiteral("\n")).toStdString();
}
