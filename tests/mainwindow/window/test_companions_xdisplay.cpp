// The quick-set window and its store dialog, the split page, the skeds page and its two dialogs
// drawn by a real X server: each one's rectangle, read back from the server, holds its controls
// and texts, not one colour.
#include "controls/MyFontDialog.h"
#include "memories/QuickSet.h"
#include "memories/SplitPage.h"
#include "platform/ProgramThread.h"
#include "skeds/Skeds.h"
#include "tests/integration/FakeMainDialog.h"
#include "tests/support/SignalMasks.h"
#include "tests/support/XServer.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>

#include <functional>
#include <memory>

#include <gtest/gtest.h>

namespace {

// The widget's rectangle in screen coordinates (its top-left mapped to global, its own size), the
// area looked at in each screen grab.
QRect globalRect(const QWidget* w) { return QRect(w->mapToGlobal(QPoint(0, 0)), w->size()); }

// Waits (bounded) until the window's rectangle on the screen is drawn.
bool drawnOnScreen(QWidget* w, const QString& name) {
    w->show();
    w->raise();
    w->activateWindow();
    // Exposure only means the server has mapped the window; its content may not be painted yet, so
    // the screen is grabbed again every 20 ms or so for up to 5 s, with events processed between
    // grabs so the paint can run.
    if (!QTest::qWaitForWindowExposed(w, 5000)) return false;
    QElapsedTimer t;
    t.start();
    QImage screen;
    do {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        screen = vyxtest::grabScreen();
        if (vyxtest::hasInk(screen, globalRect(w), 300)) {
            vyxtest::saveScreenshot(screen, name);
            return true;
        }
        QThread::msleep(20);
    } while (t.elapsed() < 5000);
    // The last grab is kept under a "-blank" name, so a failure leaves the screen it saw.
    vyxtest::saveScreenshot(screen, name + QStringLiteral("-blank"));
    return false;
}

}  // namespace

TEST(CompanionsOnX, EachWindowAndDialogDraws) {
    QTemporaryDir dir;
    vyxtest::FakeMainDialog main(dir.path());
    QWidget host;
    host.resize(620, 260);

    struct Item {
        const char* name;
        std::function<QWidget*()> make;
    };
    // Owns each widget made below, since each is made with no parent; declared after the main
    // dialog and the directory, it deletes them before those go.
    std::vector<std::unique_ptr<QWidget>> keep;
    // Each entry makes one widget and sets its main dialog, file path or request before Create, as
    // the pages are built here.
    const Item items[] = {
        {"quickset",
         [&]() -> QWidget* {
             auto* w = new CQuickSet;
             w->mainDialog = &main;
             // The file names a path in the fresh temporary directory, where no such file was
             // written.
             w->filePath = dir.filePath("QuickSet.dat");
             w->Create(CQuickSet::kTemplateId, nullptr);
             w->LoadButtons();
             return w;
         }},
        {"quickset-store",
         [&]() -> QWidget* {
             auto* w = new CQuickSetStore;
             w->Create(CQuickSetStore::kTemplateId, nullptr);
             return w;
         }},
        {"split-page",
         [&]() -> QWidget* {
             auto* w = new CSplit;
             w->mainDialog = &main;
             w->filePath = dir.filePath("Split.Dat");
             w->Create(CSplit::kTemplateId, nullptr);
             return w;
         }},
        {"skeds-page",
         [&]() -> QWidget* {
             auto* w = new CSkeds;
             w->mainDialog = &main;
             w->filePath = dir.filePath("Skeds.Dat");
             w->Create(CSkeds::kTemplateId, nullptr);
             return w;
         }},
        {"sked-recurring",
         [&]() -> QWidget* {
             auto* w = new CSkedRicorsivo;
             // A fixed UTC date and time for the request, so the recurring-sked dialog opens on a
             // known moment.
             w->request.first = QDateTime(QDate(2024, 3, 4), QTime(14, 5), Qt::UTC);
             w->Create(CSkedRicorsivo::kTemplateId, nullptr);
             return w;
         }},
        {"sked-delete",
         [&]() -> QWidget* {
             auto* w = new CSkedsCancella;
             w->Create(CSkedsCancella::kTemplateId, nullptr);
             return w;
         }},
    };
    for (const Item& item : items) {
        SCOPED_TRACE(item.name);
        QWidget* w = item.make();
        keep.emplace_back(w);
        // Shown as a top-level window of its own, so its rectangle on the X screen belongs to it
        // alone.
        w->setWindowFlag(Qt::Window, true);
        EXPECT_TRUE(drawnOnScreen(w, QString::fromLatin1(item.name)));
        // Hidden once checked, so it cannot cover the next window's rectangle.
        w->hide();
    }
}

// The help's viewer, started as the desktop starts it (xdg-open), starts with no signal blocked,
// though every thread of the program blocks the signals that end it.
TEST(HelpOnX, TheViewerStartsWithNoSignalBlocked) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString status = dir.filePath(QStringLiteral("status.txt"));
    // A viewer that copies its own status.
    ASSERT_TRUE(vyxtest::writeStatusCopier(dir.filePath(QStringLiteral("xdg-open")), status));
    QFile help(dir.filePath(QStringLiteral("Help.htm")));
    ASSERT_TRUE(help.open(QIODevice::WriteOnly));
    help.write("<html></html>");
    help.close();
    const QByteArray path = qgetenv("PATH");
    // The directory goes first in PATH, so the lookup of xdg-open finds the copier before any
    // installed one; PATH is put back before any assertion can end the test.
    qputenv("PATH", QFile::encodeName(dir.path()) + ':' + path);
    CMyFontDialog::SetHelpFile(help.fileName());

    const sigset_t ends = vyx::endSignalSet();
    sigset_t before;
    // The end signals are blocked on this thread as the program's threads block them, the old mask
    // kept in before and restored whatever OpenHelp returns.
    ASSERT_EQ(pthread_sigmask(SIG_BLOCK, &ends, &before), 0);
    const bool opened = CMyFontDialog::OpenHelp(101);
    pthread_sigmask(SIG_SETMASK, &before, nullptr);
    qputenv("PATH", path);
    CMyFontDialog::SetHelpFile(QString());
    ASSERT_TRUE(opened);

    // The masks are read back from the status file; read stays false when the copier never wrote
    // it.
    const vyxtest::SignalMasks m = vyxtest::copiedSignalMasks(status);
    ASSERT_TRUE(m.read) << "the viewer did not run";
    // Zero means the viewer's blocked set is empty: the calling thread's blocked end signals did
    // not reach it.
    EXPECT_EQ(m.blocked, 0u);
}
