// Sked lines, the sked file, and the firing of a sked against a recording main window.
#include "audio/AudioRecorder.h"
#include "skeds/SkedEntry.h"
#include "skeds/Skeds.h"
#include "controls/ButtonST.h"
#include "controls/MaskEdit.h"
#include "controls/NumEdit.h"
#include "controls/ProgressDlg.h"
#include "platform/MessageBoxService.h"
#include "shared/UtcClock.h"
#include "tests/controls/ModalHelper.h"
#include "tests/integration/FakeMainDialog.h"
#include "tests/support/TestSupport.h"

#include <QApplication>
#include <QAbstractButton>
#include <QComboBox>
#include <QDateEdit>
#include <QInputMethodEvent>
#include <QLineEdit>
#include <QTest>
#include <QTimeZone>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QThread>
#include <QTimer>

#include "shared/DataLimits.h"

#include <gtest/gtest.h>

#include <ctime>
#include <vector>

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

TEST_F(SkedFixture, AnUnreadableFileIsNotOverwritten) {
    vyxtest::MessageBoxRecorder boxes;
    ASSERT_TRUE(QDir().mkdir(page.filePath));
    ASSERT_TRUE(page.Create(CSkeds::kTemplateId, &window));
    // Told once, at load; with nothing entered nothing is saved.
    ASSERT_EQ(boxes.boxes.size(), 1);
    EXPECT_TRUE(boxes.boxes[0].text.contains("cannot be read")) << boxes.boxes[0].text.toStdString();
    page.SaveSkeds();
    EXPECT_EQ(boxes.boxes.size(), 1);
    page.LoadSkeds();
    EXPECT_EQ(boxes.boxes.size(), 1);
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
    // No recorder here: no recording started, so none waits for its limit.
    EXPECT_FALSE(page.recRunning);
}

// A sked goes through both VFOs before the active one: its visit of the VFO the user does not have
// is the main window's from its first frame to the one that selects the active VFO, and an end
// in between puts the radio back on the user's VFO (the sked's active one while the program does
// not know it). The program ending while the visit lasts: nothing more is sent.
TEST_F(SkedFixture, ItsVisitOfTheOtherVfoLastsFromItsFirstFrameToTheActiveVfo) {
    const struct {
        const char* name;
        int usersVfo;
        const char* active;
        bool ending;
        QStringList visits;
    } cases[] = {
        {"user on A", 0, "VFO A", false, {"leave 0 at 0", "stay at 3", "back at 8"}},
        {"user on B", 1, "VFO A", false, {"leave 1 at 0", "stay at 6", "back at 8"}},
        {"VFO not known, VFO B active", 249, "VFO B", false, {"leave 1 at 0", "stay at 6", "back at 8"}},
        {"ending in the visit", 0, "VFO A", true, {"leave 0 at 0", "stay at 3"}},
    };
    // One sked a minute, from 14:05 on.
    QString file;
    for (int i = 0; i < int(std::size(cases)); ++i)
        file += QString(kMorning).replace("1405", QString::asprintf("14%02d", 5 + i)).replace("VFO A", cases[i].active) +
                "\r\n";
    create(file.toLatin1());
    for (int i = 0; i < int(std::size(cases)); ++i) {
        const auto& c = cases[i];
        SCOPED_TRACE(c.name);
        main.sent.clear();
        main.visits.clear();
        main.resyncs = 0;
        main.vfo = c.usersVfo;
        main.stayResult = !c.ending;
        EXPECT_EQ(page.CheckSkeds(5 + i, QString::asprintf("2014020314%02d", 5 + i)), !c.ending);
        EXPECT_EQ(main.visits, c.visits);
        EXPECT_EQ(main.sent.size(), c.ending ? 3 : 9);
        EXPECT_EQ(main.resyncs, c.ending ? 0 : 1);
    }
}

TEST_F(SkedFixture, SkipsAVfoOutsideTheLimits) {
    create("201402031405 ~ b ~ 7.074.000 ~ LSB ~ 1 ~ 0 ~ USB ~ 1 ~ NOSPLIT ~ VFO A ~ 1 ~ 1 ~ 4 ~ \r\n");
    main.vfoButtons[1] = true;
    ASSERT_TRUE(page.CheckSkeds(5, "201402031405"));
    EXPECT_EQ(main.sent.first(), (SentCommand{0x07, 0x00, {}}));  // VFO B skipped
    EXPECT_FALSE(main.vfoButtons[1]);
    EXPECT_EQ(main.sent.last(), (SentCommand{0x1A, 0x05, QByteArray("\x00\x44\x04", 3)}));
    EXPECT_FALSE(page.CheckSkeds(6, "201402031406"));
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
    EXPECT_FALSE(page.CheckSkeds(5, "201402031405"));  // refused: not applied
    EXPECT_TRUE(main.sent.isEmpty());
    ASSERT_EQ(boxes.boxes.size(), 1);
    EXPECT_EQ(boxes.boxes[0].text, "The frequency Rx and Tx are out of limits : 30000Hz - 470000000Hz");
}

// ---------------------------------------------------------------------------------------------
// The page, its dialogs and the clock they share.

namespace {

class TestClock : public vyx::UtcClock {
public:
    QDateTime now = QDateTime(QDate(2024, 3, 10), QTime(12, 30, 20), QTimeZone::utc());
    QDateTime utcNow() const override { return now; }
};

// The page with a test clock; skeds entered through its controls.
struct PageRig {
    QTemporaryDir dir;
    TestClock clock;
    vyxtest::FakeMainDialog main{dir.path()};
    vyxtest::MessageBoxRecorder boxes{6};
    QWidget window;
    CSkeds page;
    void setUp() {
        vyx::setProgramUtcClock(&clock);
        page.mainDialog = &main;
        page.filePath = dir.filePath("Skeds.Dat");
        page.countdownSeconds = 1;
    }
    void tearDown() { vyx::setProgramUtcClock(nullptr); }
    void create(const QByteArray& file = QByteArray()) {
        if (!file.isNull()) {
            QFile f(page.filePath);
            ASSERT_TRUE(f.open(QIODevice::WriteOnly));
            f.write(file);
        }
        ASSERT_TRUE(page.Create(CSkeds::kTemplateId, &window));
    }
    template <class T>
    T* item(int id) { return page.DlgItem<T>(id); }
    void pick(int id, const QString& text) {
        auto* c = item<QComboBox>(id);
        const int i = c->findText(text);
        ASSERT_GE(i, 0) << text.toStdString();
        c->setCurrentIndex(i);
    }
    // Fills the page as a user would.
    void enter(const QString& description, const QString& stamp, double a, const QString& modeA, int filterA,
               double b, const QString& modeB, int filterB, bool split, bool vfoA, int record = 0, int minutes = 0,
               int powerOff = 0) {
        QTest::mouseClick(item<QAbstractButton>(CSkeds::kNewId), Qt::LeftButton);
        QTest::keyClicks(item<QLineEdit>(CSkeds::kDescriptionId), description);
        const QDateTime at = vyx::StampToUtc(stamp);
        item<QDateEdit>(CSkeds::kDateId)->setDate(at.date());
        item<CTimeEdit>(CSkeds::kTimeId)->SetTime(at.time());
        item<CNumEdit>(CSkeds::kFreqAId)->SetValue(a);
        item<CNumEdit>(CSkeds::kFreqBId)->SetValue(b);
        pick(CSkeds::kModeAId, modeA);
        pick(CSkeds::kModeBId, modeB);
        item<QComboBox>(CSkeds::kFilterAId)->setCurrentIndex(filterA - 1);
        item<QComboBox>(CSkeds::kFilterBId)->setCurrentIndex(filterB - 1);
        item<CButtonST>(CSkeds::kSplitId)->SetCheck(split ? 1 : 0);
        item<QComboBox>(CSkeds::kActiveVfoId)->setCurrentIndex(vfoA ? 0 : 1);
        item<QComboBox>(CSkeds::kRecordId)->setCurrentIndex(record);
        item<CNumEdit>(CSkeds::kMinutesId)->SetValue(minutes);
        item<QComboBox>(CSkeds::kPowerOffId)->setCurrentIndex(powerOff);
    }
    void save() { QTest::mouseClick(item<QAbstractButton>(CSkeds::kSaveId), Qt::LeftButton); }
    QStringList visible() {
        QStringList out;
        auto* c = item<QComboBox>(CSkeds::kSkedListId);
        for (int i = 0; i < c->count(); ++i) out << c->itemText(i);
        return out;
    }
};

struct PageFixture : ::testing::Test, PageRig {
    void SetUp() override { setUp(); }
    void TearDown() override { tearDown(); }
};

}  // namespace

TEST_F(PageFixture, ASkedEnteredOnThePageIsWrittenByteForByte) {
    create();
    enter("Morning net", "201402031405", 14200000, "USB", 2, 14250000, "USB", 2, true, true, 1, 30, 0);
    save();
    EXPECT_TRUE(boxes.boxes.isEmpty()) << boxes.boxes.value(0).text.toStdString();
    ASSERT_EQ(page.entryList, QStringList{kMorning});
    EXPECT_EQ(visible(), QStringList{"201402031405 ~ Morning net"});
    ASSERT_TRUE(page.SaveSkeds());
    EXPECT_EQ(readFile(page.filePath), (kMorning + "\r\n").toLatin1());
    EXPECT_EQ(main.ini().GetInt("Skeds", "Corrente", -1), 0);

    // Shown again from the list: every field as entered; a power-off of 4 reads "120 min.".
    page.entryList.append("201402041405 ~ b ~ 7.000.000 ~ CW ~ 3 ~ 7.000.000 ~ CW-R ~ 1 ~ NOSPLIT ~ VFO B ~ 0 ~ 0 ~ 4 ~ ");
    page.OnListSelect(1);
    EXPECT_EQ(page.GetDlgItemText(CSkeds::kDescriptionId), "b");
    EXPECT_EQ(item<QComboBox>(CSkeds::kModeAId)->currentText(), "CW");
    EXPECT_EQ(item<QComboBox>(CSkeds::kModeBId)->currentText(), "CW-R");
    EXPECT_EQ(item<QComboBox>(CSkeds::kFilterAId)->currentIndex(), 2);
    EXPECT_EQ(item<QComboBox>(CSkeds::kActiveVfoId)->currentText(), "VFO B");
    EXPECT_EQ(item<QComboBox>(CSkeds::kPowerOffId)->currentText(), "120 min.");
    EXPECT_EQ(item<CButtonST>(CSkeds::kSplitId)->GetCheck(), 0);
    EXPECT_EQ(item<QDateEdit>(CSkeds::kDateId)->date(), QDate(2014, 2, 4));
    EXPECT_EQ(item<CTimeEdit>(CSkeds::kTimeId)->GetTimeStr(), "14:05");
    // A line without the last three fields reads them as 0.
    page.entryList.append("201402051405 ~ c ~ 7.000.000 ~ LSB ~ 1 ~ 0 ~ LSB ~ 1 ~ NOSPLIT ~ VFO A ~ ");
    page.OnListSelect(2);
    EXPECT_EQ(item<QComboBox>(CSkeds::kRecordId)->currentIndex(), 0);
    EXPECT_EQ(item<QComboBox>(CSkeds::kPowerOffId)->currentIndex(), 0);
    EXPECT_EQ(item<CNumEdit>(CSkeds::kMinutesId)->GetValue(), 0);
}

TEST_F(PageFixture, SkedsTypedOverAFileThatWasNotReadWholeAreSavedAndTheFileIsKept) {
    // A file longer than the skeds a file holds: what lies within is read, the rest kept.
    QByteArray longFile;
    for (int i = 0; i <= vyx::limits::kSkeds; ++i)
        longFile += QByteArray("2099") + QByteArray::number(100000000 + i).right(8) +
                    " ~ n ~ 7.000.000 ~ LSB ~ 1 ~ 0 ~ LSB ~ 1 ~ NOSPLIT ~ VFO A ~ \r\n";
    const struct {
        const char* what;
        bool directory;  // a folder stands where the file should be: it cannot be read at all
        QByteArray file;
        int readSkeds;
        bool typedTaken = true;  // the list has room for the sked typed
    } cases[] = {
        {"unreadable", true, {}, 0},
        // The list is full: the sked typed is refused (and said so), the file kept all the same.
        {"one line beyond the limit", false, longFile, vyx::limits::kSkeds, false},
        // The long line is left out, the sked after it read.
        {"a line too long", false,
         kMorning.toLatin1() + "\r\n" + QByteArray(100000, 'x') + "\r\n" +
             "209901010000 ~ After ~ 7.000.000 ~ LSB ~ 1 ~ 0 ~ LSB ~ 1 ~ NOSPLIT ~ VFO A ~ \r\n",
         2},
    };
    create();
    for (const auto& c : cases) {
        QTemporaryDir folder;
        const QString path = folder.filePath("Skeds.Dat");
        if (c.directory) {
            ASSERT_TRUE(QDir().mkdir(path));
        } else {
            QFile f(path);
            ASSERT_TRUE(f.open(QIODevice::WriteOnly));
            f.write(c.file);
        }
        page.filePath = path;
        boxes.boxes.clear();
        page.LoadSkeds();
        EXPECT_EQ(page.entryList.size(), c.readSkeds) << c.what;
        ASSERT_EQ(boxes.boxes.size(), 1) << c.what;
        EXPECT_TRUE(boxes.boxes[0].text.contains(c.directory ? "cannot be read" : "holds more")) << c.what;

        enter("Typed now", "203001011200", 7050000, "LSB", 1, 0, "LSB", 1, false, true, 0, 0, 0);
        save();
        int toldAside = 0;
        for (const auto& box : boxes.boxes.mid(1)) toldAside += box.text.contains("it is kept as " + path + ".refused");
        if (!c.typedTaken) {
            // Nothing changed: the file is left as it is, and nothing set aside.
            ASSERT_TRUE(page.SaveSkeds()) << c.what;
            EXPECT_EQ(readFile(path), c.file) << c.what;
            EXPECT_FALSE(QFileInfo::exists(path + ".refused")) << c.what;
            EXPECT_EQ(toldAside, 0) << c.what;
            continue;
        }
        // Saved at once: the typed sked is in the new file, the old file kept beside it, and the
        // user told where.
        EXPECT_TRUE(readFile(path).contains("203001011200 ~ Typed now")) << c.what;
        EXPECT_EQ(readFile(path).count("\r\n"), c.readSkeds + 1) << c.what;
        if (c.directory)
            EXPECT_TRUE(QFileInfo(path + ".refused").isDir()) << c.what;
        else
            EXPECT_EQ(readFile(path + ".refused"), c.file) << c.what;
        EXPECT_EQ(toldAside, 1) << c.what;
    }
}

// The file as read is left as it is until a sked is saved or deleted; then it is written at once,
// whole and sorted, without the lines that hold no sked. The old skeds the page was asked to drop
// at load go at the next save, the one at the end of the program too.
TEST_F(PageFixture, TheFileIsWrittenWholeAndSortedAtASaveAndOnlyThen) {
    const QByteArray later = "209901010000 ~ Later ~ 7.000.000 ~ LSB ~ 1 ~ 0 ~ LSB ~ 1 ~ NOSPLIT ~ VFO A ~ ";
    const QByteArray old = later + "\r\n\r\n" + kMorning.toLatin1() + "\r\n";
    create(old);
    ASSERT_EQ(page.entryList.size(), 2);
    EXPECT_EQ(page.entryList[0], kMorning);
    const QDateTime written = QFileInfo(page.filePath).lastModified();
    QThread::msleep(20);
    ASSERT_TRUE(page.SaveSkeds());  // as at the end of the program
    EXPECT_EQ(readFile(page.filePath), old);
    EXPECT_EQ(QFileInfo(page.filePath).lastModified(), written);

    enter("Typed now", "203001011200", 7050000, "LSB", 1, 0, "LSB", 1, false, true);
    save();
    EXPECT_EQ(readFile(page.filePath).toStdString(),
              (kMorning.toLatin1() + "\r\n" +
               "203001011200 ~ Typed now ~ 7.050.000 ~ LSB ~ 1 ~ 0 ~ LSB ~ 1 ~ NOSPLIT ~ VFO A ~ 0 ~ 0 ~ 0 ~ \r\n" + later +
               "\r\n")
                  .toStdString());
}

TEST(SkedsPage, SaveChecksAndQuestions) {
    struct Case {
        const char* name;
        QString description;
        QString stamp;
        double a, b;
        bool split;
        QList<int> answers;  // to the questions, in order (6 Yes, 7 No)
        QStringList boxes;   // texts shown
        QStringList after;   // descriptions listed afterwards
    } cases[] = {
        {"no description", "", "202403121300", 7000000, 7000000, false, {},
         {"Add a description to the selected sked"}, {"A", "B"}},
        {"both outside, no split", "x", "202403121300", 1, 2, false, {},
         {"The frequency Rx and Tx are out of limits : 30000Hz - 470000000Hz"}, {"A", "B"}},
        {"A below with split", "x", "202403121300", 1, 7000000, true, {},
         {"Rx Frequency out of limits : 30000Hz - 470000000Hz"}, {"A", "B"}},
        {"B above with split", "x", "202403121300", 7000000, 480000000, true, {},
         {"Tx Frequency out of limits : 30000Hz - 470000000Hz"}, {"A", "B"}},
        {"A below without split is saved", "x", "202403121300", 1, 7000000, false, {}, {}, {"A", "B", "x"}},
        {"same minute, Yes replaces", "x", "202403101300", 7000000, 7000000, false, {6},
         {"A sked with this date and time already exists, replace ?"}, {"x", "B"}},
        {"same minute, No keeps", "x", "202403101300", 7000000, 7000000, false, {7},
         {"A sked with this date and time already exists, replace ?"}, {"A", "B"}},
        // Both questions before anything goes: No to the second leaves the first sked too.
        {"same minute Yes, same description No", "B", "202403101300", 7000000, 7000000, false, {6, 7},
         {"A sked with this date and time already exists, replace ?",
          "A sked with this description already exists, replace ?"},
         {"A", "B"}},
        {"a ~ b", "a ~ b", "202403151300", 7000000, 7000000, false, {}, {}, {"A", "B", "a   b"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        PageRig f;
        f.setUp();
        f.create("202403101300 ~ A ~ 7.000.000 ~ LSB ~ 1 ~ 7.000.000 ~ LSB ~ 1 ~ NOSPLIT ~ VFO A ~ 0 ~ 0 ~ 0 ~ \r\n"
                 "202403111300 ~ B ~ 7.000.000 ~ LSB ~ 1 ~ 7.000.000 ~ LSB ~ 1 ~ NOSPLIT ~ VFO A ~ 0 ~ 0 ~ 0 ~ \r\n");
        QList<int> answers = c.answers;
        QStringList shown;
        vyx::setMessageBoxHook([&](const QString& text, const QString&, unsigned) {
            shown << text;
            return answers.isEmpty() ? 1 : answers.takeFirst();
        });
        f.enter(c.description, c.stamp, c.a, "USB", 1, c.b, "USB", 1, c.split, true);
        f.save();
        EXPECT_EQ(shown, c.boxes);
        QStringList descriptions;
        for (const QString& l : f.page.entryList) descriptions << vyx::SkedDescription(l);
        EXPECT_EQ(descriptions, c.after);
        EXPECT_EQ(f.visible().size(), f.page.entryList.size());
        f.tearDown();
    }
}

TEST_F(PageFixture, SameMinuteAndSameDescriptionCases) {
    create((kMorning + "\r\n").toLatin1());
    // Identical values: only selected, no question.
    enter("Morning net", "201402031405", 14200000, "USB", 2, 14250000, "USB", 2, true, true, 1, 30, 0);
    page.selectSked(-1);
    save();
    EXPECT_TRUE(boxes.boxes.isEmpty());
    EXPECT_EQ(page.selected, 0);
    EXPECT_EQ(page.entryList.size(), 1);
    // A new stamp for the same description asks 139; Yes moves the sked.
    enter("morning NET", "201402041405", 14200000, "USB", 2, 14250000, "USB", 2, true, true, 1, 30, 0);
    save();
    ASSERT_EQ(boxes.boxes.size(), 1);
    EXPECT_EQ(boxes.boxes[0].text, "A sked with this description already exists, replace ?");
    ASSERT_EQ(page.entryList.size(), 1);
    EXPECT_TRUE(page.entryList[0].startsWith("201402041405 ~ morning NET ~ "));
}

TEST_F(PageFixture, DeleteSelectsTheNewLastAndEmptiesTheLists) {
    create("202403101300 ~ A ~ 7.000.000 ~ LSB ~ 1 ~ 0 ~ LSB ~ 1 ~ NOSPLIT ~ VFO A ~ \r\n"
           "202403111300 ~ B ~ 7.000.000 ~ LSB ~ 1 ~ 0 ~ LSB ~ 1 ~ NOSPLIT ~ VFO A ~ \r\n");
    page.OnListSelect(1);
    QTest::mouseClick(item<QAbstractButton>(CSkeds::kDeleteId), Qt::LeftButton);
    EXPECT_EQ(boxes.boxes.value(0).text, "Delete the selected sked?");
    EXPECT_EQ(visible(), QStringList{"202403101300 ~ A"});
    EXPECT_EQ(page.selected, 0);
    EXPECT_EQ(page.GetDlgItemText(CSkeds::kDescriptionId), "A");
    page.OnDelete();
    EXPECT_TRUE(page.entryList.isEmpty());
    EXPECT_TRUE(visible().isEmpty());
    EXPECT_EQ(page.selected, -1);
    EXPECT_EQ(item<QComboBox>(CSkeds::kEntryListId)->count(), 0);
    EXPECT_EQ(item<QComboBox>(CSkeds::kStampListId)->count(), 0);
}

TEST_F(PageFixture, OldSkedsAreDroppedAtLoadWhenAsked) {
    main.ini().WriteInt("Skeds", "AutoDeleteOld", 1);
    // Now is 12:30:20 UTC on 10 March 2024.
    create("202403101229 ~ gone ~ 7.000.000 ~ LSB ~ 1 ~ 0 ~ LSB ~ 1 ~ NOSPLIT ~ VFO A ~ \r\n"
           "202403101230 ~ kept ~ 7.000.000 ~ LSB ~ 1 ~ 0 ~ LSB ~ 1 ~ NOSPLIT ~ VFO A ~ \r\n");
    EXPECT_TRUE(item<QAbstractButton>(CSkeds::kAutoDeleteId)->isChecked());
    EXPECT_EQ(visible(), QStringList{"202403101230 ~ kept"});
    ASSERT_TRUE(page.SaveSkeds());  // as at the end of the program
    EXPECT_FALSE(readFile(page.filePath).contains("gone"));
    EXPECT_EQ(main.ini().GetInt("Skeds", "AutoDeleteOld", 0), 1);
    // New takes the program's UTC now.
    page.OnNew();
    EXPECT_EQ(item<CTimeEdit>(CSkeds::kTimeId)->GetTimeStr(), "12:30");
    EXPECT_EQ(item<QDateEdit>(CSkeds::kDateId)->date(), QDate(2024, 3, 10));
}

// A description typed in two scripts (through the input method, as such letters come) is saved
// and reads back as typed; a sked of an older file, with letters of the single-byte code page,
// reads as it did and keeps its bytes when the file is written again.
TEST_F(PageFixture, ADescriptionInAnyScriptReadsBackAsTyped) {
    const QByteArray old = "209901011200 ~ Caf\xE9 \xFC 25\xB0 ~ 7.000.000 ~ LSB ~ 1 ~ 7.000.000 ~ LSB ~ 1 ~ NOSPLIT ~ "
                           "VFO A ~ 0 ~ 0 ~ 0 ~ \r\n";
    create(old);
    const QString typed = QString::fromUtf8("Ελληνικά 日本語");
    enter(QString(), "209902011200", 7000000, "LSB", 1, 7000000, "LSB", 1, false, true);
    QInputMethodEvent commit;
    commit.setCommitString(typed);
    QApplication::sendEvent(item<QLineEdit>(CSkeds::kDescriptionId), &commit);
    ASSERT_EQ(page.GetDlgItemText(CSkeds::kDescriptionId), typed);
    save();
    EXPECT_TRUE(boxes.boxes.isEmpty()) << boxes.boxes.value(0).text.toStdString();
    ASSERT_TRUE(page.SaveSkeds());
    const QByteArray file = readFile(page.filePath);
    EXPECT_TRUE(file.startsWith(old)) << file.toStdString();
    EXPECT_TRUE(file.contains(" ~ " + typed.toUtf8() + " ~ ")) << file.toStdString();

    // Read again by a new page.
    CSkeds again;
    again.mainDialog = &main;
    again.filePath = page.filePath;
    ASSERT_TRUE(again.Create(CSkeds::kTemplateId, &window));
    QStringList shown;
    auto* list = again.DlgItem<QComboBox>(CSkeds::kSkedListId);
    for (int i = 0; i < list->count(); ++i) shown << list->itemText(i);
    EXPECT_EQ(shown, (QStringList{QString::fromUtf8("209901011200 ~ Café ü 25°"), "209902011200 ~ " + typed}));
    again.OnListSelect(1);
    EXPECT_EQ(again.GetDlgItemText(CSkeds::kDescriptionId), typed);
    again.OnListSelect(0);
    EXPECT_EQ(again.GetDlgItemText(CSkeds::kDescriptionId), QString::fromUtf8("Café ü 25°"));
    ASSERT_TRUE(again.SaveSkeds());
    EXPECT_EQ(readFile(page.filePath), file);
}

TEST_F(SkedFixture, FiringCases) {
    create(("202403101300 ~ wfm ~ 88.000.000 ~ WFM ~ 3 ~ 0 ~ LSB ~ 1 ~ NOSPLIT ~ VFO A ~ \r\n"
            "202403101300 ~ twin ~ 7.000.000 ~ LSB ~ 1 ~ 0 ~ LSB ~ 1 ~ NOSPLIT ~ VFO A ~ \r\n"
            "202403101400 ~ hour ~ 7.000.000 ~ LSB ~ 1 ~ 0 ~ LSB ~ 1 ~ NOSPLIT ~ VFO A ~ \r\n"));
    main.dataBytes = 2;
    main.vfoButtons[1] = true;
    // Two skeds in the same minute: one fires. VFO B 0 Hz without split is skipped, its button
    // ends unchecked; WFM goes with filter 1.
    EXPECT_TRUE(page.CheckSkeds(0, "202403101300"));
    EXPECT_EQ(main.sent.count(SentCommand{0x07, 0x01, {}}), 0);
    EXPECT_FALSE(main.vfoButtons[1]);
    const bool wfm = main.sent.contains(SentCommand{0x06, 0x06, QByteArray("\x01\x00", 2)});
    const bool lsb = main.sent.contains(SentCommand{0x06, 0x00, QByteArray("\x01\x00", 2)});
    EXPECT_NE(wfm, lsb);
    // An invalid time fires nothing; exactly an hour later is a new minute.
    main.sent.clear();
    EXPECT_FALSE(page.CheckSkeds(-1, QString()));
    EXPECT_TRUE(main.sent.isEmpty());
    EXPECT_TRUE(page.CheckSkeds(0, "202403101400"));
    EXPECT_FALSE(main.sent.isEmpty());
}

// A line written by hand: the page shows the mode list's entry that the text begins (any case)
// and no filter for a number the list does not hold; the radio gets what the page shows, the
// radio's current filter (data byte 0) where none is shown.
TEST(SkedFiring, TheRadioGetsTheModeAndFilterThePageShows) {
    const struct {
        const char* mode;
        const char* filter;
        int shownFilter;  // list index, -1 none
        QByteArray frame;  // 06 <mode>: the filter byte
        int modeCode;
    } cases[] = {
        {"usb", "2", 1, QByteArray("\x02", 1), 0x01},
        {"Us", "0", -1, QByteArray("\x00", 1), 0x01},
        {"cw", "9", -1, QByteArray("\x00", 1), 0x03},
        {"RTTY-R", "3", 2, QByteArray("\x03", 1), 0x08},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.mode);
        QTemporaryDir dir;
        vyxtest::FakeMainDialog main(dir.path());
        main.dataBytes = 1;
        QWidget window;
        CSkeds page;
        page.mainDialog = &main;
        page.filePath = dir.filePath("Skeds.Dat");
        page.countdownSeconds = 1;
        QFile f(page.filePath);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(QStringLiteral("201402031405 ~ x ~ 7.050.000 ~ %1 ~ %2 ~ 0 ~ LSB ~ 1 ~ NOSPLIT ~ VFO A ~ \r\n")
                    .arg(QLatin1String(c.mode), QLatin1String(c.filter))
                    .toLatin1());
        f.close();
        ASSERT_TRUE(page.Create(CSkeds::kTemplateId, &window));
        EXPECT_EQ(page.DlgItem<QComboBox>(CSkeds::kFilterAId)->currentIndex(), c.shownFilter);
        ASSERT_TRUE(page.CheckSkeds(5, "201402031405"));
        EXPECT_TRUE(main.sent.contains(SentCommand{0x06, c.modeCode, c.frame})) << c.mode;
    }
}

TEST_F(PageFixture, TheMinutesFieldTakesAsManyDigitsAsANumberField) {
    create();
    enter("long", "202403111200", 7050000, "LSB", 1, 7050000, "LSB", 1, false, true, 1);
    auto* minutes = item<CNumEdit>(CSkeds::kMinutesId);
    minutes->setFocus();
    minutes->selectAll();
    QTest::keyClicks(minutes, "20160");  // two weeks
    save();
    ASSERT_EQ(page.entryList.size(), 1);
    EXPECT_TRUE(page.entryList[0].endsWith(" ~ 1 ~ 20160 ~ 0 ~ ")) << page.entryList[0].toStdString();
}

TEST_F(SkedFixture, ClosingDuringTheCountdownAppliesNothing) {
    create((kMorning + "\r\n").toLatin1());
    page.countdownSeconds = 3;
    main.pumpResult = false;  // the program is closing
    EXPECT_FALSE(page.CheckSkeds(5, "201402031405"));
    EXPECT_TRUE(main.sent.isEmpty());
    EXPECT_TRUE(window.isEnabled());
}

TEST_F(SkedFixture, AbortThenNoGoesOn) {
    create((kMorning + "\r\n").toLatin1());
    page.countdownSeconds = 2;
    vyxtest::MessageBoxRecorder boxes(7 /* IDNO */);
    QTimer::singleShot(0, [] {
        for (QWidget* w : QApplication::topLevelWidgets())
            if (auto* c = qobject_cast<CAttivaSkeds*>(w)) c->reject();
    });
    EXPECT_TRUE(page.CheckSkeds(5, "201402031405"));
    EXPECT_EQ(boxes.boxes.size(), 1);
    EXPECT_FALSE(main.sent.isEmpty());
}

namespace {
// The copies of the sked "net" from `first` to `end`, every day.
vyx::RecurrenceRequest netCopies(const QDateTime& first, const QDateTime& end, const QStringList& other) {
    vyx::RecurrenceRequest r;
    r.description = "net";
    r.otherFields = other;
    r.first = first;
    r.end = end;
    return r;
}
}  // namespace

TEST(Recurrence, CopiesAsTableCases) {
    const QDateTime first(QDate(2024, 3, 4), QTime(14, 5), QTimeZone::utc());  // a Monday
    const QStringList other = {"14.200.000", "USB", "2", "0", "USB", "2", "NOSPLIT", "VFO A", "0", "0", "0"};
    struct Case {
        const char* name;
        int interval;
        int endDays;
        std::vector<int> weekdays;  // ticked, Sunday = 0; empty: all
        std::vector<int> dayOffsets;
        std::vector<int> suffixes;
    } cases[] = {
        {"every day for 30 days", 1, 30, {}, {}, {}},
        {"only Monday", 1, 30, {1}, {0, 7, 14, 21, 28}, {1, 8, 15, 22, 29}},
        {"every third day for 10 days", 3, 10, {}, {0, 3, 6, 9}, {1, 2, 3, 4}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        vyx::RecurrenceRequest r = netCopies(first, first.addDays(c.endDays), other);
        r.intervalDays = c.interval;
        if (!c.weekdays.empty()) {
            for (bool& d : r.weekday) d = false;
            for (int d : c.weekdays) r.weekday[d] = true;
        }
        const QStringList lines = vyx::RecurringLines(r);
        EXPECT_EQ(vyx::CountRecurringCopies(r), lines.size());
        std::vector<int> offsets = c.dayOffsets, suffixes = c.suffixes;
        if (offsets.empty())
            for (int i = 0; i <= 30; ++i) offsets.push_back(i), suffixes.push_back(i + 1);
        ASSERT_EQ(lines.size(), qsizetype(offsets.size()));
        for (std::size_t i = 0; i < offsets.size(); ++i) {
            EXPECT_EQ(vyx::SkedStamp(lines[int(i)]), vyx::UtcToStamp(first.addDays(offsets[i])));
            EXPECT_EQ(vyx::SkedDescription(lines[int(i)]), QStringLiteral("net r->%1").arg(suffixes[i]));
            EXPECT_TRUE(lines[int(i)].endsWith("14.200.000 ~ USB ~ 2 ~ 0 ~ USB ~ 2 ~ NOSPLIT ~ VFO A ~ 0 ~ 0 ~ 0 ~ "));
        }
    }
    // The first copy replaces the sked that was copied (same stamp).
    QStringList list = {vyx::JoinSkedFields(QStringList{"202403041405", "net"} + other)};
    vyx::RecurrenceRequest r = netCopies(first, first.addDays(2), other);
    list = vyx::PlanRecurrence(list, r, vyx::limits::kSkeds).list;
    ASSERT_EQ(list.size(), 3);
    EXPECT_EQ(vyx::SkedDescription(list[0]), "net r->1");
    // Refusals.
    r.end = first.addSecs(86399);
    EXPECT_EQ(vyx::CheckRecurrence(r), 1337);
    r.end = first.addDays(3);
    r.intervalDays = 0;
    EXPECT_EQ(vyx::CheckRecurrence(r), 1338);
}

TEST(Recurrence, CopiesKeepTheUtcMinuteAcrossADaylightSavingChange) {
    qputenv("TZ", "Europe/Rome");
    tzset();
    // Rome moves to summer time on 31 March 2024.
    vyx::RecurrenceRequest r;
    r.description = "dx";
    r.otherFields = QStringList(11, "0");
    r.first = QDateTime(QDate(2024, 3, 29), QTime(19, 30), QTimeZone::utc());
    r.end = r.first.addDays(4);
    for (const QString& l : vyx::RecurringLines(r)) EXPECT_TRUE(vyx::SkedStamp(l).endsWith("1930")) << l.toStdString();
    qunsetenv("TZ");
    tzset();
}

namespace {
// The skeds of a list after its recurring copies went in one by one, as the page puts a sked in:
// the first of the same stamp and then the first of the same description go first.
QStringList oneByOne(QStringList list, const QStringList& copies) {
    for (const QString& line : copies) {
        const int sameStamp = vyx::FindSkedByStamp(list, vyx::SkedStamp(line));
        if (sameStamp >= 0) list.removeAt(sameStamp);
        const int sameDescription = vyx::FindSkedByDescription(list, vyx::SkedDescription(line));
        if (sameDescription >= 0) list.removeAt(sameDescription);
        vyx::InsertSkedLine(list, line);
    }
    return list;
}
}  // namespace

// A run never makes more skeds than Skeds.Dat reads back; it says how many of its copies fit.
TEST(Recurrence, ARunThatWouldPassTheFilesSkedsIsRefusedSayingHowManyFit) {
    const QDateTime first(QDate(2024, 3, 11), QTime(14, 0), QTimeZone::utc());
    const QStringList other = {"7.050.000", "LSB", "1", "7.050.000", "LSB", "1", "NOSPLIT", "VFO A", "0", "0", "0"};
    const QString original = vyx::JoinSkedFields(QStringList{"202403111400", "net"} + other);
    // Skeds of other days and names, later than every copy.
    auto others = [&](int n) {
        QStringList list{original};
        for (int i = 0; i < n; ++i)
            vyx::InsertSkedLine(list, vyx::JoinSkedFields(QStringList{vyx::UtcToStamp(first.addYears(50).addSecs(60 * i)),
                                                                      QStringLiteral("other %1").arg(i)} + other));
        return list;
    };
    const int limit = vyx::limits::kSkeds;
    const struct {
        const char* what;
        QStringList list;
        QDateTime end;
        qint64 copies;
        bool fits;
        int fitting;
    } cases[] = {
        // 14 years and 3 leap days: copies on 5114 days.
        {"daily for 14 years", {original}, first.addYears(14), 5114, false, limit},
        // The first copy replaces the sked copied; each further one adds a sked.
        {"a month over a nearly full list", others(limit - 10), first.addDays(30), 31, false, 10},
        {"a month that just fits", others(limit - 31), first.addDays(30), 31, true, 31},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const vyx::RecurrenceRequest r = netCopies(first, c.end, other);
        const vyx::RecurrencePlan plan = vyx::PlanRecurrence(c.list, r, limit);
        EXPECT_EQ(plan.copies, c.copies);
        EXPECT_EQ(plan.fits, c.fits);
        EXPECT_EQ(plan.fitting, c.fitting);
        EXPECT_LE(plan.longestLine, vyx::limits::kLineBytes);
        if (!c.fits) {
            EXPECT_TRUE(plan.list.isEmpty());
            continue;
        }
        ASSERT_EQ(plan.list.size(), limit);
        EXPECT_EQ(plan.list, oneByOne(c.list, vyx::RecurringLines(r)));
    }
}

TEST(SkedDeletion, RangeIncludesBothEndsAndCancelKeepsTheRest) {
    QStringList list;
    for (const char* s : {"202403101229", "202403101230", "202403111300", "202403121300"})
        list << vyx::JoinSkedFields({s, s, "7.000.000", "LSB", "1", "0", "LSB", "1", "NOSPLIT", "VFO A"});
    const QDateTime from = vyx::StampToUtc("202403101229"), to = vyx::StampToUtc("202403111300");
    QStringList all = list;
    EXPECT_EQ(vyx::DeleteSkedsInRange(all, from, to), 3);
    EXPECT_EQ(all.size(), 1);
    // Stopped after the first look: the skeds not reached stay.
    QStringList some = list;
    int looks = 0;
    vyx::DeleteSkedsInRange(some, from, to, [&](int, int) { return looks++ < 1; });
    EXPECT_EQ(some.size(), 3);
}

TEST_F(PageFixture, RecurDialogGeneratesSavesAndReloads) {
    create();
    enter("net", "202403111400", 7050000, "LSB", 1, 7050000, "LSB", 1, false, true);
    save();
    vyxtest::whenModal([](QDialog* d) {
        auto* r = qobject_cast<CSkedRicorsivo*>(d);
        ASSERT_NE(r, nullptr);
        EXPECT_EQ(r->GetDlgItemText(CSkedRicorsivo::kIntervalId), "1");
        EXPECT_EQ(r->DlgItem<QDateEdit>(CSkedRicorsivo::kEndId)->date(), QDate(2024, 4, 10));
        r->SetDlgItemText(CSkedRicorsivo::kIntervalId, "3");
        r->DlgItem<QDateEdit>(CSkedRicorsivo::kEndId)->setDate(QDate(2024, 3, 21));
        r->accept();
    });
    QTest::mouseClick(item<QAbstractButton>(CSkeds::kRecurId), Qt::LeftButton);
    EXPECT_EQ(visible(), (QStringList{"202403111400 ~ net r->1", "202403141400 ~ net r->2", "202403171400 ~ net r->3",
                                      "202403201400 ~ net r->4"}));
    const QByteArray file = readFile(page.filePath);
    EXPECT_EQ(file.count("\r\n"), 4);
    EXPECT_TRUE(file.startsWith("202403111400 ~ net r->1 ~ 7.050.000 ~ LSB ~ 1 ~ "));
}

// Daily for 14 years would pass the skeds Skeds.Dat holds: Generate refuses before anything
// changes, says how many copies fit, and the dialog stays open for another end date.
TEST_F(PageFixture, GenerateRefusesARunPastWhatTheFileHolds) {
    create();
    enter("net", "202403111400", 7050000, "LSB", 1, 7050000, "LSB", 1, false, true);
    save();
    ASSERT_TRUE(page.SaveSkeds());
    const QByteArray before = readFile(page.filePath);
    bool stillOpen = false;
    vyxtest::whenModal([&](QDialog* d) {
        auto* r = qobject_cast<CSkedRicorsivo*>(d);
        ASSERT_NE(r, nullptr);
        r->DlgItem<QDateEdit>(CSkedRicorsivo::kEndId)->setDate(QDate(2038, 3, 11));
        r->accept();
        stillOpen = r->isVisible();
        r->reject();
    });
    QTest::mouseClick(item<QAbstractButton>(CSkeds::kRecurId), Qt::LeftButton);
    EXPECT_TRUE(stillOpen);
    ASSERT_EQ(boxes.boxes.size(), 2);  // the question, then the refusal
    EXPECT_EQ(boxes.boxes[1].text,
              "The skeds list holds at most 5000 skeds, and these 5114 copies would pass it: the first 5000 of them "
              "fit. Choose an earlier end date, a longer interval or fewer days.");
    EXPECT_EQ(visible(), QStringList{"202403111400 ~ net"});
    EXPECT_EQ(readFile(page.filePath), before);
}

// A full list takes no new sked; one replacing a sked of its minute still goes in.
TEST_F(PageFixture, SaveStopsAtTheSkedsTheFileHolds) {
    QByteArray full;
    for (int i = 0; i < vyx::limits::kSkeds; ++i)
        full += vyx::UtcToStamp(QDateTime(QDate(2030, 1, 1), QTime(0, 0), QTimeZone::utc()).addSecs(60 * i)).toLatin1() +
                " ~ s" + QByteArray::number(i) + " ~ 7.000.000 ~ LSB ~ 1 ~ 0 ~ LSB ~ 1 ~ NOSPLIT ~ VFO A ~ \r\n";
    create(full);
    ASSERT_EQ(page.entryList.size(), vyx::limits::kSkeds);
    enter("one more", "203501011200", 7050000, "LSB", 1, 0, "LSB", 1, false, true);
    save();
    ASSERT_EQ(boxes.boxes.size(), 1);
    EXPECT_EQ(boxes.boxes[0].text, "Skeds.Dat holds at most 5000 entries: delete one before adding another.");
    EXPECT_EQ(page.entryList.size(), vyx::limits::kSkeds);
    EXPECT_EQ(vyx::FindSkedByDescription(page.entryList, "one more"), -1);

    boxes.boxes.clear();
    enter("instead", "203001010000", 7050000, "LSB", 1, 0, "LSB", 1, false, true);
    save();  // Yes to "already exists, replace ?"
    EXPECT_EQ(page.entryList.size(), vyx::limits::kSkeds);
    EXPECT_GE(vyx::FindSkedByDescription(page.entryList, "instead"), 0);
}

// The description takes no more than a line of Skeds.Dat leaves it, so what the page saves and
// generates reads back whole.
TEST_F(PageFixture, ALongDescriptionStillMakesLinesTheFileReadsBack) {
    create();
    enter(QString(1100, 'd'), "202403111400", 7050000, "LSB", 1, 7050000, "LSB", 1, false, true);
    EXPECT_EQ(item<QLineEdit>(CSkeds::kDescriptionId)->text().size(), vyx::kSkedDescriptionBytes);
    save();
    vyxtest::whenModal([](QDialog* d) {
        auto* r = qobject_cast<CSkedRicorsivo*>(d);
        ASSERT_NE(r, nullptr);
        r->DlgItem<QDateEdit>(CSkedRicorsivo::kEndId)->setDate(QDate(2024, 3, 14));
        r->accept();
    });
    QTest::mouseClick(item<QAbstractButton>(CSkeds::kRecurId), Qt::LeftButton);
    const QList<QByteArray> lines = readFile(page.filePath).split('\n');
    ASSERT_EQ(lines.size(), 5);  // four copies and the end of the last line
    for (const QByteArray& line : lines) EXPECT_LE(line.size(), vyx::limits::kLineBytes + 1);  // and its CR
    boxes.boxes.clear();
    page.LoadSkeds();
    EXPECT_TRUE(boxes.boxes.isEmpty());
    EXPECT_EQ(page.entryList.size(), 4);
}

TEST_F(PageFixture, DeleteDialogRemovesUpToNow) {
    create("202403091300 ~ A ~ 7.000.000 ~ LSB ~ 1 ~ 0 ~ LSB ~ 1 ~ NOSPLIT ~ VFO A ~ \r\n"
           "202403101230 ~ B ~ 7.000.000 ~ LSB ~ 1 ~ 0 ~ LSB ~ 1 ~ NOSPLIT ~ VFO A ~ \r\n"
           "202403101231 ~ C ~ 7.000.000 ~ LSB ~ 1 ~ 0 ~ LSB ~ 1 ~ NOSPLIT ~ VFO A ~ \r\n");
    vyxtest::whenModal([](QDialog* d) {
        auto* c = qobject_cast<CSkedsCancella*>(d);
        ASSERT_NE(c, nullptr);
        EXPECT_EQ(c->GetDlgItemText(CSkedsCancella::kFromTimeId), "13:00");
        EXPECT_EQ(c->DlgItem<QDateEdit>(CSkedsCancella::kFromDateId)->date(), QDate(2024, 3, 9));
        EXPECT_EQ(c->GetDlgItemText(CSkedsCancella::kToTimeId), "12:30");
        c->OnProceed();
    });
    EXPECT_EQ(page.GetDlgItemText(CSkeds::kDescriptionId), "A");
    QTest::mouseClick(item<QAbstractButton>(CSkeds::kDeleteSkedsId), Qt::LeftButton);
    EXPECT_TRUE(boxes.boxes.value(0).text.startsWith("Cancel all skeds programmed from "));
    EXPECT_EQ(visible(), QStringList{"202403101231 ~ C"});
    EXPECT_EQ(page.selected, 0);
    EXPECT_EQ(item<QComboBox>(CSkeds::kSkedListId)->currentText(), "202403101231 ~ C");
    // The first sked is selected; the fields show what they showed before.
    EXPECT_EQ(page.GetDlgItemText(CSkeds::kDescriptionId), "A");
}

TEST_F(PageFixture, AbortInTheDeletionsProgressAsksWhetherToStopAndYesKeepsTheRest) {
    create("202403091300 ~ A ~ 7.000.000 ~ LSB ~ 1 ~ 0 ~ LSB ~ 1 ~ NOSPLIT ~ VFO A ~ \r\n"
           "202403101200 ~ B ~ 7.000.000 ~ LSB ~ 1 ~ 0 ~ LSB ~ 1 ~ NOSPLIT ~ VFO A ~ \r\n");
    // Abort is clicked as soon as the progress window shows.
    QTimer abort;
    abort.setInterval(0);
    QObject::connect(&abort, &QTimer::timeout, [&] {
        for (QWidget* w : QApplication::topLevelWidgets())
            if (auto* p = qobject_cast<CProgressDlg*>(w); p && p->isVisible())
                if (auto* b = p->DlgItem<QAbstractButton>(2)) {
                    b->click();
                    abort.stop();
                }
    });
    vyxtest::whenModal([&](QDialog* d) {
        auto* c = qobject_cast<CSkedsCancella*>(d);
        ASSERT_NE(c, nullptr);
        abort.start();
        c->OnProceed();
    });
    QTest::mouseClick(item<QAbstractButton>(CSkeds::kDeleteSkedsId), Qt::LeftButton);
    QStringList asked;
    for (const auto& b : boxes.boxes) asked << b.text;
    ASSERT_EQ(asked.size(), 2) << asked.join(" | ").toStdString();
    EXPECT_EQ(asked[1], "Abort the print in progress ?");
    EXPECT_EQ(boxes.boxes[1].type, unsigned(vyx::MB_YESNO | vyx::MB_ICONEXCLAMATION | vyx::MB_DEFBUTTON2));
    // Answered Yes before the first sked was looked at: both stay.
    EXPECT_EQ(visible(), (QStringList{"202403091300 ~ A", "202403101200 ~ B"}));
}

namespace {
// Under ./test the private PulseAudio server is there; by hand the recording tests may skip.
bool soundServerRequired() { return qEnvironmentVariableIsSet("VYX_IN_SESSION"); }
bool haveSoundServer() { return qEnvironmentVariableIsSet("VYX_PULSE_READY"); }
}  // namespace

TEST_F(SkedFixture, ARecordingSkedRecordsForItsMinutesAndStopsOnlyItsOwnRecording) {
    if (!haveSoundServer()) {
        if (soundServerRequired()) FAIL() << "the private PulseAudio server is missing";
        GTEST_SKIP() << "no sound server (run through scripts/test-services.sh)";
    }
    CAudioRecorder recorder;
    recorder.mainDialog = &main;
    ASSERT_TRUE(recorder.Create(CAudioRecorder::kTemplateId, nullptr));
    ASSERT_EQ(recorder.engine.Init(), 0);
    recorder.folder = dir.path() + "/";
    page.recorder = &recorder;
    create("202403101300 ~ rec ~ 7.000.000 ~ LSB ~ 1 ~ 0 ~ LSB ~ 1 ~ NOSPLIT ~ VFO A ~ 2 ~ 1 ~ 0 ~ \r\n"
           "202403101310 ~ open ~ 7.000.000 ~ LSB ~ 1 ~ 0 ~ LSB ~ 1 ~ NOSPLIT ~ VFO A ~ 1 ~ 0 ~ 0 ~ \r\n"
           "202403101320 ~ mine ~ 7.000.000 ~ LSB ~ 1 ~ 0 ~ LSB ~ 1 ~ NOSPLIT ~ VFO A ~ 1 ~ 2 ~ 0 ~ \r\n");
    auto recordings = [&] { return QDir(dir.path()).entryList({"VYX*.WAV"}, QDir::Files); };

    // "Record SQL", one minute: the box is set, and the next minute change stops it.
    ASSERT_TRUE(page.CheckSkeds(0, "202403101300"));
    EXPECT_TRUE(recorder.isChecked(CAudioRecorder::kRecSqlId));
    EXPECT_FALSE(recorder.recordingPath().isEmpty());
    EXPECT_EQ(recordings().size(), 1);
    page.CheckSkeds(1, "202403101301");
    EXPECT_TRUE(recorder.recordingPath().isEmpty());

    // No limit: the recording goes on over minute changes.
    QTest::qWait(1100);  // a new AUTO name
    ASSERT_TRUE(page.CheckSkeds(10, "202403101310"));
    EXPECT_FALSE(recorder.isChecked(CAudioRecorder::kRecSqlId));
    const QString open = recorder.recordingPath();
    EXPECT_FALSE(open.isEmpty());
    page.CheckSkeds(11, "202403101311");
    page.CheckSkeds(12, "202403101312");
    EXPECT_EQ(recorder.recordingPath(), open);
    recorder.Record(false, "AUTO", QString());

    // A limit reached while the user's own recording runs leaves that one alone.
    QTest::qWait(1100);
    ASSERT_TRUE(page.CheckSkeds(20, "202403101320"));
    recorder.Record(false, "AUTO", QString());
    ASSERT_EQ(recorder.Record(true, "mine.WAV", recorder.folder), 0);
    page.CheckSkeds(21, "202403101321");
    page.CheckSkeds(22, "202403101322");
    EXPECT_TRUE(recorder.recordingPath().endsWith("mine.WAV")) << recorder.recordingPath().toStdString();
    EXPECT_FALSE(page.recRunning);
    recorder.Record(false, "AUTO", QString());
}
