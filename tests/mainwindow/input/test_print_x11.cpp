// Printing the memory banks from the utility page with a real keyboard and mouse, the print
// dialogs the toolkit shows answered as a user answers them: one dialog for each bank, over the
// program's window, each proposing a file of its own, so that five prints to PDF leave five files
// with their banks' memories; the file a bank was printed to is proposed for it at the next print,
// and the folder of the file the user typed last for a list never printed to a file yet.
#include "controls/PrintDialogService.h"
#include "memories/BankFile.h"
#include "memories/MemoryEntry.h"
#include "platform/WinTypes.h"
#include "tests/mainwindow/companions/CompanionWindow.h"
#include "tests/mainwindow/input/RealInput.h"
#include "tests/support/MainLoop.h"
#include "tools/Utility.h"

#include <QAbstractButton>
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QMessageBox>
#include <QPrintDialog>
#include <QProcess>
#include <QTabBar>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>

using namespace vyxtest;
using namespace vyx;

namespace {

constexpr int kExitId = 1094;
constexpr int kPrintId = 1124;
// The job boxes of the utility page: Split, Skeds, Memories, Band Limits.
constexpr int kSplitBox = 1128, kSkedsBox = 1133, kMemoriesBox = 1129, kBandLimitsBox = 1131;

bool shown(QWidget* w) { return w && w->isVisible() && QTest::qWaitForWindowExposed(w, vyxtest::kUiReactionMs); }

QChar letter(int bank) { return QLatin1Char(char('A' + bank)); }
QString description(int bank) { return QStringLiteral("BANK%1MEM").arg(letter(bank)); }

// The text of a PDF file.
QString pdfText(const QString& path) {
    QProcess p;
    p.start(QStringLiteral("pdftotext"), {path, QStringLiteral("-")});
    if (!p.waitForFinished(30000) || p.exitCode() != 0) return QStringLiteral("<pdftotext failed>");
    return QString::fromUtf8(p.readAllStandardOutput());
}

// What a print dialog showed, and what the test did with it.
struct DialogSeen {
    QString proposed;       // the file the dialog proposed
    bool overMainWindow = false;
    QString where;
    bool above = false;
};

// Answers the print dialogs as they come, one after the other: for the n-th, `act(n, dialog)`
// (which accepts or cancels it with real keys); what each showed in `seen`.
class PrintDialogs {
public:
    PrintDialogs(QWidget* mainWindow, std::function<void(int, QPrintDialog*)> act)
        : main_(mainWindow), act_(std::move(act)) {
        timer_.setInterval(50);
        QObject::connect(&timer_, &QTimer::timeout, [this] { poll(); });
        timer_.start();
        // A timer of its own: a timer does not run again while its own call runs, and the
        // question comes up while the act's keys are handled.
        questions_.setInterval(50);
        QObject::connect(&questions_, &QTimer::timeout, [this] { answerQuestion(); });
        questions_.start();
    }
    QList<DialogSeen> seen;
    int overwriteQuestions = 0;

private:
    // The dialog's question whether to write over a file that is there: No, and the print
    // cancelled.
    void answerQuestion() {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        if (!box || !shown(box)) return;
        ++overwriteQuestions;
        pressKeys({QStringLiteral("Escape")});
        pumpUntil([&] { return !box->isVisible(); }, vyxtest::kUiReactionMs);
        pressKeys({QStringLiteral("Escape")});
    }
    void poll() {
        auto* dialog = qobject_cast<QPrintDialog*>(QApplication::activeModalWidget());
        if (!dialog || dialog == handled_ || !shown(dialog) || !settled(dialog)) return;
        // The next dialog may open at the same place in memory as the one before.
        handled_ = dialog;
        QObject::connect(dialog, &QObject::destroyed, &timer_, [this] { handled_ = nullptr; });
        DialogSeen s;
        if (auto* file = dialog->findChild<QLineEdit*>(QStringLiteral("filename"))) s.proposed = file->text();
        // Over the middle of the main window, where the user looks.
        const QRect mainFrame = main_->frameGeometry();
        const QPoint off = dialog->frameGeometry().center() - mainFrame.center();
        s.overMainWindow = std::abs(off.x()) <= mainFrame.width() / 4 && std::abs(off.y()) <= mainFrame.height() / 4;
        s.where = QStringLiteral("dialog at %1,%2 %3x%4, main window at %5,%6 %7x%8")
                      .arg(dialog->frameGeometry().x()).arg(dialog->frameGeometry().y())
                      .arg(dialog->frameGeometry().width()).arg(dialog->frameGeometry().height())
                      .arg(mainFrame.x()).arg(mainFrame.y()).arg(mainFrame.width()).arg(mainFrame.height());
        s.above = stackedAbove(dialog, main_);
        seen << s;
        act_(int(seen.size()) - 1, dialog);
    }
    QWidget* main_;
    std::function<void(int, QPrintDialog*)> act_;
    QTimer timer_, questions_;
    QPrintDialog* handled_ = nullptr;
};

class PrintOnX : public ::testing::Test {
protected:
    void SetUp() override {
        if (sessionBusMissing()) GTEST_SKIP() << "no session bus (run under scripts/test-services.sh)";
        CMyFontDialog::SetMainWindow(w.dlg.get());
        // The question before the memories are printed is answered Yes.
        w.boxes.answer = IDYES;
        for (int bank = 0; bank < 5; ++bank) {
            MemoryEntry e = emptyMemory(1);
            e[ColDescription] = description(bank);
            e[ColRxFreq] = e[ColTxFreq] = groupedFrequencyText(145500000 + 25000 * bank);
            e[ColRxMode] = e[ColTxMode] = QStringLiteral("FM");
            e[ColRxFilter] = e[ColTxFilter] = QStringLiteral("1");
            BankFileContent c;
            c.status = BankLoadStatus::Loaded;
            c.records[1] = e;
            QString error;
            ASSERT_TRUE(writeBankFile(w.folder.file(QStringLiteral("Mem%1.Dat").arg(letter(bank))), rowsFromContent(c), &error))
                << error.toStdString();
        }
        // The user's folder, where the dialog proposes its first files.
        home_ = qgetenv("HOME");
        qputenv("HOME", home.path().toLocal8Bit());
    }
    void TearDown() override {
        qputenv("HOME", home_);
        CMyFontDialog::SetMainWindow(nullptr);
    }
    void run(std::vector<std::function<void()>> steps) {
        steps.push_back([this] { ASSERT_TRUE(clickOn(w.dlg->GetDlgItem(kExitId))); });
        const std::size_t count = steps.size();
        const MainLoopRun r = runMainLoop(*w.dlg, std::move(steps));
        EXPECT_EQ(r.stepsRun, int(count));
    }
    // The utility page shown by a click on its tab, with Memories ticked, and Split when asked.
    void showUtility(bool split = false) {
        ASSERT_TRUE(shown(w.dlg.get()));
        QTabWidget* tabs = w.dlg->tabCtrl();
        const int index = tabs->indexOf(g_pUtility);
        ASSERT_GE(index, 0);
        ASSERT_TRUE(clickOn(tabs->tabBar(), 1, tabs->tabBar()->tabRect(index).center()));
        ASSERT_TRUE(pumpUntil([] { return g_pUtility->isVisible(); }));
        for (int id : {kSplitBox, kSkedsBox, kMemoriesBox, kBandLimitsBox}) {
            auto* box = g_pUtility->DlgItem<QAbstractButton>(id);
            ASSERT_TRUE(box);
            const bool tick = id == kMemoriesBox || (split && id == kSplitBox);
            if (box->isChecked() != tick) {
                ASSERT_TRUE(clickOn(box));
                ASSERT_TRUE(pumpUntil([&] { return box->isChecked() == tick; }));
            }
        }
    }
    // Print clicked; the `count` dialogs answered by `act`; what they showed.
    QList<DialogSeen> print(std::function<void(int, QPrintDialog*)> act, int count = 5) {
        PrintDialogs dialogs(w.dlg.get(), std::move(act));
        EXPECT_TRUE(clickOn(g_pUtility->GetDlgItem(kPrintId)));
        EXPECT_TRUE(pumpUntil([&] { return dialogs.seen.size() == count && !QApplication::activeModalWidget(); }, 300000))
            << dialogs.seen.size() << " dialog(s)";
        EXPECT_EQ(dialogs.overwriteQuestions, 0) << "a dialog proposed a file that is there";
        return dialogs.seen;
    }
    // The file proposed for a document in a folder.
    static QString proposal(const QString& folder, const QString& document) {
        return QDir(folder).filePath(printFileName(QCoreApplication::applicationName() + QLatin1Char(' ') + document));
    }
    static QString proposal(const QString& folder, int bank) {
        return proposal(folder, QStringLiteral("Memory Bank %1").arg(letter(bank)));
    }
    CompanionWindow w;
    QTemporaryDir home, typed;

private:
    QByteArray home_;
};

// Enter prints to the file proposed; Escape cancels the dialog.
void accept(int, QPrintDialog*) { pressKeys({QStringLiteral("Return")}); }
void cancel(int, QPrintDialog*) { pressKeys({QStringLiteral("Escape")}); }

}  // namespace

TEST_F(PrintOnX, EachBankPrintsToAFileOfItsOwnFromADialogOverTheMainWindow) {
    run({[&] {
        showUtility();

        // Each bank's dialog proposes a file of its own in the user's folder: five files, each
        // with its bank's memories and none of another bank's.
        const QList<DialogSeen> first = print(accept);
        ASSERT_EQ(first.size(), 5);
        for (int bank = 0; bank < 5; ++bank) {
            SCOPED_TRACE(std::string("bank ") + char('A' + bank));
            EXPECT_EQ(first[bank].proposed, proposal(home.path(), bank));
            EXPECT_TRUE(first[bank].overMainWindow) << "the dialog is not over the main window: " << first[bank].where.toStdString();
            EXPECT_TRUE(first[bank].above) << "the dialog is not stacked above the main window";
            const QString text = pdfText(proposal(home.path(), bank));
            EXPECT_TRUE(text.contains(description(bank))) << text.toStdString();
            for (int other = 0; other < 5; ++other)
                if (other != bank) EXPECT_FALSE(text.contains(description(other))) << text.toStdString();
        }

        // The next print proposes those files again. A file typed for bank B, the other banks
        // cancelled (their files stay).
        const QString mine = typed.filePath(QStringLiteral("mine.pdf"));
        const QList<DialogSeen> second = print([&](int n, QPrintDialog* dialog) {
            if (n != 1) return cancel(n, dialog);
            auto* file = dialog->findChild<QLineEdit*>(QStringLiteral("filename"));
            if (!file || !clickOn(file)) return cancel(n, dialog);
            pressKeys({QStringLiteral("ctrl+a")});
            typeText(mine);
            if (!pumpUntil([&] { return file->text() == mine; }, vyxtest::kUiReactionMs)) return cancel(n, dialog);
            accept(n, dialog);
        });
        ASSERT_EQ(second.size(), 5);
        for (int bank = 0; bank < 5; ++bank) EXPECT_EQ(second[bank].proposed, proposal(home.path(), bank)) << bank;
        EXPECT_TRUE(pdfText(mine).contains(description(1))) << pdfText(mine).toStdString();
        for (int bank = 0; bank < 5; ++bank)
            EXPECT_TRUE(pdfText(proposal(home.path(), bank)).contains(description(bank))) << bank;

        // The print after it: bank B's typed file for bank B; for the split presets, never printed
        // to a file yet, a file of their own in that file's folder.
        showUtility(true);
        const QList<DialogSeen> third = print(cancel, 6);
        ASSERT_EQ(third.size(), 6);
        EXPECT_EQ(third[0].proposed, proposal(typed.path(), QStringLiteral("Split")));
        EXPECT_EQ(third[1].proposed, proposal(home.path(), 0));
        EXPECT_EQ(third[2].proposed, mine);
        for (int bank = 2; bank < 5; ++bank) EXPECT_EQ(third[1 + bank].proposed, proposal(home.path(), bank)) << bank;
        for (const DialogSeen& s : second + third) {
            EXPECT_TRUE(s.overMainWindow) << s.where.toStdString();
            EXPECT_TRUE(s.above);
        }
    }});
}
