// The memory page's Synchronize button and its memory list, with a recording main window and
// real bank files in a temporary folder.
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

// Stands in for the main window, with a rig model the test can set; it is 0 unless a test changes
// it.
class Main : public vyxtest::FakeMainDialog {
public:
    using FakeMainDialog::FakeMainDialog;
    int model = 0;
    int rigModel() const override { return model; }
};

struct Page {
    QTemporaryDir dir;
    // Built from dir.path(), so dir must stay declared above main: members are built in
    // declaration order.
    Main main{dir.path()};
    vyxtest::FakeHost host;
    vyxtest::MessageBoxRecorder boxes;
    QWidget window;
    CMem page;

    Page() {
        // Bank C holds memories 5, 7 and 40 only.
        QList<MemoryEntry> rows;
        // Bank C is written at bankFilePath(3). The numbers are written out of order, and each
        // description is "M" plus the number.
        for (int n : {40, 5, 7}) {
            MemoryEntry e = emptyMemory(n);
            e[ColDescription] = QStringLiteral("M%1").arg(n);
            rows << e;
        }
        writeBankFile(main.bankFilePath(3), rows);
        // Both pointers are set before Create, so they are already in place when Create runs.
        page.mainDialog = &main;
        page.memoryHost = &host;
        page.Create(CMem::kTemplateId, &window);
    }
    QComboBox* memories() { return page.DlgItem<QComboBox>(CMem::kMemoryListId); }
    QAbstractButton* button(int id) { return page.DlgItem<QAbstractButton>(id); }
};

}  // namespace

// The list never shows the file's first line, whatever it holds. A file with no line at all lists
// nothing. Rows written as 7 then 5 come out as "05 -> M5", "07 -> M7": two-digit numbers, in
// number order.
TEST(MemoryPage, MemoryListPassesOverTheFirstLineUnread) {
    QList<MemoryEntry> rows;
    for (int n : {7, 5}) {
        MemoryEntry e = emptyMemory(n);
        e[ColDescription] = QStringLiteral("M%1").arg(n);
        rows << e;
    }
    const struct {
        const char* what;
        QByteArray bytes;
        QStringList listed;
    } cases[] = {
        {"the signature", formatBankFile(rows), {"05 -> M5", "07 -> M7"}},
        {"another first line", formatBankFile(rows, "Not a bank file"), {"05 -> M5", "07 -> M7"}},
        {"an empty first line", formatBankFile(rows, ""), {"05 -> M5", "07 -> M7"}},
        {"no line at all", "", {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // Each case gets a fresh Page, and the bank C file its constructor wrote is overwritten
        // with the case's bytes.
        Page p;
        QFile f(p.main.bankFilePath(3));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(c.bytes);
        f.close();
        // Index 2 reads the file written at bankFilePath(3), so the list index is one below the
        // file number.
        p.page.FillMemoryCombo(2);
        QStringList listed;
        for (int i = 0; i < p.memories()->count(); ++i) listed << p.memories()->itemText(i);
        EXPECT_EQ(listed, c.listed);
    }
}

TEST(MemoryPage, Synchronize) {
    {
        // IC-7100: refused with message 1996, nothing saved, run or sent.
        Page p;
        // Model 1 is the one refused; the default 0 goes through.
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
        // Buttons +1 and +4 give "SaveBankEditor 2" and "5", so editor numbers are one-based. The
        // host's "sync 0 0" comes after both saves.
        p.button(CMem::kFirstBankButtonId + 1)->setChecked(true);
        p.button(CMem::kFirstBankButtonId + 4)->setChecked(true);
        p.button(CMem::kSynchronizeId)->click();
        EXPECT_EQ(p.main.calls, (QStringList{"SaveBankEditor 2", "SaveBankEditor 5"}));
        EXPECT_EQ(p.host.events, (QStringList{"sync 0 0"}));
        EXPECT_TRUE(p.boxes.boxes.isEmpty());
    }
}
