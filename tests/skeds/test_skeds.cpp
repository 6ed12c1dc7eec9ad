// Sked lines, the sked file, and the firing of a sked against a recording main window.
#include "audio/AudioRecorder.h"
#include "skeds/SkedEntry.h"
#include "skeds/Skeds.h"
#include "tests/integration/FakeMainDialog.h"
#include "tests/support/TestSupport.h"

#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTimer>

#include <gtest/gtest.h>

using vyxtest::SentCommand;

namespace {
const QString kMorning =
    "201402031405 ~ Morning net ~ 14.200.000 ~ USB ~ 2 ~ 14.250.000 ~ USB ~ 2 ~ SPLIT ~ VFO A ~ 1 ~ 30 ~ 0 ~ ";

QByteArray readFile(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

struct SkedFixture : ::testing::Test {
    QTemporaryDir dir;
    vyxtest::FakeMainDialog main{dir.path()};
    QWidget window;
    CSkeds page;
    void SetUp() override {
        page.mainDialog = &main;
        page.filePath = dir.filePath("Skeds.Dat");
        page.countdownSeconds = 1;
    }
    void create(const QByteArray& file) {
        QFile f(page.filePath);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(file);
        f.close();
        ASSERT_TRUE(page.Create(CSkeds::kTemplateId, &window));
    }
};
}  // namespace

TEST(SkedEntry, Fields) {
    vyx::SkedEntry e;
    ASSERT_TRUE(vyx::ParseSked(kMorning, &e));
    EXPECT_EQ(e.stamp, "201402031405");
    EXPECT_EQ(e.description, "Morning net");
    EXPECT_EQ(e.freqA, 14200000);
    EXPECT_EQ(e.modeB, "USB");
    EXPECT_EQ(e.filterB, 2);
    EXPECT_TRUE(e.split);
    EXPECT_TRUE(e.vfoAActive);
    EXPECT_EQ(e.record, 1);
    EXPECT_EQ(e.recMinutes, 30);

    // The last three fields may be missing; one of the first ten may not.
    ASSERT_TRUE(vyx::ParseSked("201402031405 ~ a ~ 7.000.000 ~ LSB ~ 1 ~ 0 ~ LSB ~ 1 ~ NOSPLIT ~ VFO B ~ ", &e));
    EXPECT_EQ(e.record, 0);
    EXPECT_EQ(e.powerOff, 0);
    EXPECT_FALSE(e.split);
    EXPECT_FALSE(e.vfoAActive);
    EXPECT_FALSE(vyx::ParseSked("201402031405 ~ a ~ 7.000.000 ~ LSB ~ ", &e));
    EXPECT_EQ(vyx::SkedStamp(kMorning), "201402031405");
}

TEST_F(SkedFixture, FileIsKeptWholeAndSorted) {
    create(("209901010000 ~ Later ~ 7.000.000 ~ LSB ~ 1 ~ 0 ~ LSB ~ 1 ~ NOSPLIT ~ VFO A ~ \r\n\r\n" + kMorning + "\r\n")
               .toLatin1());
    ASSERT_EQ(page.entryList.size(), 2);
    EXPECT_EQ(page.entryList[0], kMorning);
    ASSERT_TRUE(page.SaveSkeds());
    EXPECT_EQ(readFile(page.filePath),
              (kMorning + "\r\n209901010000 ~ Later ~ 7.000.000 ~ LSB ~ 1 ~ 0 ~ LSB ~ 1 ~ NOSPLIT ~ VFO A ~ \r\n").toLatin1());
}

TEST_F(SkedFixture, AnUnreadableFileIsNotOverwritten) {
    ASSERT_TRUE(QDir().mkdir(page.filePath));
    ASSERT_TRUE(page.Create(CSkeds::kTemplateId, &window));
    EXPECT_FALSE(page.SaveSkeds());
    EXPECT_TRUE(QFileInfo(page.filePath).isDir());
    EXPECT_EQ(page.DlgItem<QComboBox>(1154)->count(), 10);
    EXPECT_EQ(page.DlgItem<QComboBox>(1155)->count(), 10);
}

TEST_F(SkedFixture, FiresOnceInItsMinuteAndSetsTheRadio) {
    create((kMorning + "\r\n").toLatin1());
    main.dataBytes = 5;
    EXPECT_FALSE(page.CheckSkeds(4, "201402031404"));
    EXPECT_TRUE(main.sent.isEmpty());
    EXPECT_TRUE(page.CheckSkeds(5, "201402031405"));
    EXPECT_FALSE(page.CheckSkeds(5, "201402031405"));  // the next ticks of that minute

    // 14.250.000 Hz as BCD 00 00 25 14 00: the first byte travels as the sub-command.
    const QByteArray f14250 = QByteArray("\x00\x25\x14\x00\x00", 5);
    const QByteArray f14200 = QByteArray("\x00\x20\x14\x00\x00", 5);
    const QList<SentCommand> expected = {
        {0x07, 0x01, {}}, {0x05, 0x00, f14250}, {0x06, 0x01, QByteArray("\x02\0\0\0\0", 5)},
        {0x07, 0x00, {}}, {0x05, 0x00, f14200}, {0x06, 0x01, QByteArray("\x02\0\0\0\0", 5)},
        {0x0F, 0x01, {}}, {0x07, 0x00, {}},     {0x1A, 0x05, QByteArray("\x00\x44\x00\0\0", 5)}};
    EXPECT_EQ(main.sent, expected);
    EXPECT_TRUE(main.splitButton);
    EXPECT_TRUE(main.vfoButtons[0]);
    EXPECT_FALSE(main.vfoButtons[1]);
    EXPECT_EQ(main.vfo, 0);
    EXPECT_EQ(main.resyncs, 1);
    EXPECT_EQ(page.recMinutesLeft, 30);
    EXPECT_TRUE(page.recRunning);
}

TEST_F(SkedFixture, SkipsAVfoOutsideTheLimitsAndStopsTheRecordingAtItsMinute) {
    create("201402031405 ~ b ~ 7.074.000 ~ LSB ~ 1 ~ 0 ~ USB ~ 1 ~ NOSPLIT ~ VFO A ~ 1 ~ 1 ~ 4 ~ \r\n");
    main.vfoButtons[1] = true;
    ASSERT_TRUE(page.CheckSkeds(5, "201402031405"));
    EXPECT_EQ(main.sent.first(), (SentCommand{0x07, 0x00, {}}));  // VFO B skipped
    EXPECT_FALSE(main.vfoButtons[1]);
    EXPECT_EQ(main.sent.last(), (SentCommand{0x1A, 0x05, QByteArray("\x00\x44\x04", 3)}));
    EXPECT_TRUE(page.recRunning);
    EXPECT_FALSE(page.CheckSkeds(6, "201402031406"));
    EXPECT_FALSE(page.recRunning);
    EXPECT_EQ(page.recMinutesLeft, 0);
}

TEST_F(SkedFixture, AbortConfirmedSendsNothing) {
    create((kMorning + "\r\n").toLatin1());
    vyxtest::MessageBoxRecorder boxes(6 /* IDYES */);
    // Abort pressed while the countdown runs; the main window is disabled meanwhile.
    bool windowDisabled = false;
    QString countdownText;
    QTimer::singleShot(0, [this, &windowDisabled, &countdownText] {
        windowDisabled = !window.isEnabled();
        for (QWidget* w : QApplication::topLevelWidgets())
            if (auto* c = qobject_cast<CAttivaSkeds*>(w))
                countdownText = c->GetDlgItemText(1096);
        for (QWidget* w : QApplication::topLevelWidgets())
            if (auto* c = qobject_cast<CAttivaSkeds*>(w))
                c->reject();
        for (QWidget* w : QApplication::allWidgets())
            if (auto* c = qobject_cast<CAttivaSkeds*>(w))
                c->reject();
    });
    EXPECT_FALSE(page.CheckSkeds(5, "201402031405"));
    EXPECT_TRUE(main.sent.isEmpty());
    EXPECT_TRUE(windowDisabled);
    EXPECT_EQ(countdownText, "\nIn 1 seconds the sked:\n<Morning net>\nwill be activated.\n\nPress Abort to cancel.");
    EXPECT_TRUE(window.isEnabled());
    ASSERT_EQ(boxes.boxes.size(), 1);
    EXPECT_EQ(boxes.boxes[0].text, "Cancel the activation of the sked <Morning net> ?");
}

TEST_F(SkedFixture, LimitsRefuseTheSkedWithAMessage) {
    create("201402031405 ~ c ~ 1 ~ LSB ~ 1 ~ 2 ~ USB ~ 1 ~ NOSPLIT ~ VFO A ~ \r\n");
    vyxtest::MessageBoxRecorder boxes;
    EXPECT_TRUE(page.CheckSkeds(5, "201402031405"));
    EXPECT_TRUE(main.sent.isEmpty());
    ASSERT_EQ(boxes.boxes.size(), 1);
    EXPECT_EQ(boxes.boxes[0].text, "The frequency Rx and Tx are out of limits : 30000Hz - 470000000Hz");
}
