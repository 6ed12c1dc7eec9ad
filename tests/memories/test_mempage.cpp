// The memory page's Synchronize button and its share of the remote-control codes, with a
// recording main window and real bank files in a temporary folder.
#include "memories/BankFile.h"
#include "memories/MemPage.h"

#include "FakeHost.h"
#include "TestSupport.h"
#include "tests/integration/FakeMainDialog.h"

#include <QAbstractButton>
#include <QComboBox>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace vyx;

namespace {

class Main : public vyxtest::FakeMainDialog {
public:
    using FakeMainDialog::FakeMainDialog;
    int model = 0;
    int rigModel() const override { return model; }
};

struct Page {
    QTemporaryDir dir;
    Main main{dir.path()};
    vyxtest::FakeHost host;
    vyxtest::MessageBoxRecorder boxes;
    QWidget window;
    CMem page;

    Page() {
        // Bank C holds memories 5, 7 and 40 only.
        QList<MemoryEntry> rows;
        for (int n : {40, 5, 7}) {
            MemoryEntry e = emptyMemory(n);
            e[ColDescription] = QStringLiteral("M%1").arg(n);
            rows << e;
        }
        writeBankFile(main.bankFilePath(3), rows);
        page.mainDialog = &main;
        page.memoryHost = &host;
        page.Create(CMem::kTemplateId, &window);
    }
    int code(int c, int value = 0) {
        int answer = -1;
        EXPECT_TRUE(page.HandleRemoteCode(c, value, answer)) << c;
        return answer;
    }
    QComboBox* memories() { return page.DlgItem<QComboBox>(CMem::kMemoryListId); }
    QAbstractButton* button(int id) { return page.DlgItem<QAbstractButton>(id); }
};

}  // namespace

TEST(MemoryPage, RemoteCodesUseMemoryNumbers) {
    Page p;
    EXPECT_EQ(p.code(95), 99);
    EXPECT_EQ(p.code(96), 5);
    EXPECT_EQ(p.code(100), 0);
    EXPECT_EQ(p.code(98), 0);
    // Bank 6 does not exist: nothing changes.
    EXPECT_EQ(p.code(101, 6), 0);
    EXPECT_EQ(p.code(100), 0);
    EXPECT_EQ(p.code(101, 3), 0);
    EXPECT_EQ(p.code(100), 3);
    ASSERT_EQ(p.memories()->count(), 3);
    EXPECT_EQ(p.memories()->itemText(0), "05 -> M5");
    // Memory 40 is the third entry of the list; code 99 finds it by its number.
    EXPECT_EQ(p.code(99, 40), 0);
    EXPECT_EQ(p.code(98), 40);
    EXPECT_EQ(p.memories()->currentIndex(), 2);
    // A number the bank does not hold leaves the selection.
    EXPECT_EQ(p.code(99, 6), 0);
    EXPECT_EQ(p.code(98), 40);
    // Nothing went to the radio while memory mode was off.
    EXPECT_TRUE(p.main.sent.isEmpty());
    EXPECT_EQ(p.code(75), 0);

    // 97: memory mode on, at bank C memory 40.
    EXPECT_EQ(p.code(97), 0);
    EXPECT_TRUE(p.button(CMem::kMemoryModeId)->isChecked());
    EXPECT_EQ(p.code(75), 4);
    const QList<vyxtest::SentCommand> expected = {{0x08, 0xFD, {}},
                                                  {0x08, 0xA0, QByteArray("\x03\x00\x00", 3)},
                                                  {0x08, 0xF9, QByteArray("\x00\x40\x00", 3)}};
    EXPECT_EQ(p.main.sent, expected);
    EXPECT_TRUE(p.main.notified.contains(qMakePair(98, 40)));
    // 99 in memory mode selects the memory by its number on the radio.
    p.main.sent.clear();
    EXPECT_EQ(p.code(99, 7), 0);
    ASSERT_EQ(p.main.sent.size(), 3);
    EXPECT_EQ(p.main.sent[2].data.left(2), QByteArray("\x00\x07", 2));
    // A VFO button pressed on the main window: not memory mode any more for the listeners.
    p.main.vfoButtons[0] = true;
    EXPECT_EQ(p.code(75), 0);
    int unused = 0;
    EXPECT_FALSE(p.page.HandleRemoteCode(12, 0, unused));
}

TEST(MemoryPage, MemoryListReadsOnlyBankFiles) {
    Page p;
    QFile f(p.main.bankFilePath(3));
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("Not a bank file\r\n05\r\nM5\r\n");
    f.close();
    p.page.FillMemoryCombo(2);
    EXPECT_EQ(p.memories()->count(), 0);
}

TEST(MemoryPage, Synchronize) {
    {
        // IC-7100: refused with message 1996, nothing saved, run or sent.
        Page p;
        p.main.model = 1;
        p.button(CMem::kFirstBankButtonId + 1)->setChecked(true);
        p.button(CMem::kSynchronizeId)->click();
        ASSERT_EQ(p.boxes.boxes.size(), 1);
        EXPECT_TRUE(p.boxes.boxes[0].text.startsWith("Sorry but this feature is not available"));
        EXPECT_FALSE(p.host.sawEvent("sync"));
        EXPECT_TRUE(p.main.calls.isEmpty());
        EXPECT_TRUE(p.main.sent.isEmpty());
    }
    {
        // IC-7000: the open editors are saved first, then every bank is synchronised.
        Page p;
        p.button(CMem::kFirstBankButtonId + 1)->setChecked(true);
        p.button(CMem::kFirstBankButtonId + 4)->setChecked(true);
        p.button(CMem::kSynchronizeId)->click();
        EXPECT_EQ(p.main.calls, (QStringList{"SaveBankEditor 2", "SaveBankEditor 5"}));
        EXPECT_EQ(p.host.events, (QStringList{"sync 0 0"}));
        EXPECT_TRUE(p.boxes.boxes.isEmpty());
    }
}
