// The synchronisation dialog, its progress window, the import/export options and the
// TravelPlus help window as an X server shows them: each window's pixels, read back from the
// server, are drawn (not black, more than one colour).
#include "memories/ImportExport.h"
#include "memories/MemoryEntry.h"
#include "memories/MemorySync.h"
#include "memories/SyncDialog.h"
#include "shared/ToolTipLoc.h"

#include "controls/ProgressDlg.h"

#include "TestSupport.h"
#include "XServer.h"

#include <QApplication>
#include <QCursor>
#include <QImage>
#include <QScreen>
#include <QSet>
#include <QTest>
#include <QTimer>
#include <QToolTip>

#include <gtest/gtest.h>

namespace {

struct Drawn {
    double nonBlack = 0;
    int colours = 0;
};

// The window's area as the X server holds it.
Drawn drawnPixels(QWidget* w) {
    EXPECT_TRUE(QTest::qWaitForWindowExposed(w));
    QTest::qWait(200);
    const QRect r = w->frameGeometry();
    const QImage image = w->screen()->grabWindow(0, r.x(), r.y(), r.width(), r.height()).toImage();
    Drawn d;
    if (image.isNull()) return d;
    if (const QByteArray dir = qgetenv("VYX_SCREENSHOT_DIR"); !dir.isEmpty())
        image.save(QString::fromLocal8Bit(dir) + '/' + w->windowTitle().section(" - ", -1).simplified() + ".png");
    qint64 nonBlack = 0;
    QSet<QRgb> colours;
    for (int y = 0; y < image.height(); y += 2)
        for (int x = 0; x < image.width(); x += 2) {
            const QRgb p = image.pixel(x, y);
            if (qRed(p) + qGreen(p) + qBlue(p) > 30) ++nonBlack;
            if (colours.size() < 64) colours.insert(p);
        }
    d.nonBlack = double(nonBlack) / ((image.width() / 2 + 1) * (image.height() / 2 + 1));
    d.colours = int(colours.size());
    return d;
}

void expectDrawn(const Drawn& d, const char* what) {
    EXPECT_GT(d.nonBlack, 0.8) << what;
    EXPECT_GT(d.colours, 2) << what;
}

// Runs `look` on the next modal window, then closes it.
void onModal(std::function<void(QWidget*)> look) {
    QTimer::singleShot(0, [look] {
        QWidget* w = nullptr;
        for (int i = 0; i < 300 && !(w = QApplication::activeModalWidget()); ++i) QTest::qWait(10);
        ASSERT_TRUE(w);
        look(w);
        w->close();
    });
}

// A radio that never answers; the first wait looks at the progress window.
class SilentRadio : public vyx::MemorySyncRadio {
public:
    QString file;
    Drawn progress;
    bool looked = false;
    vyx::RadioStep SendCommand(std::uint8_t, std::uint8_t, const std::uint8_t*, bool) override {
        return vyx::RadioStep::Unanswered;
    }
    vyx::RadioStep RequestMemory(int, int) override { return vyx::RadioStep::Done; }
    bool WaitMemoryReply(int, int, int, const std::function<bool()>&, vyx::MemoryContent7000&) override {
        if (!looked) {
            looked = true;
            for (QWidget* top : QApplication::topLevelWidgets())
                if (qobject_cast<CProgressDlg*>(top) && top->isVisible()) progress = drawnPixels(top);
        }
        return false;
    }
    void SetExchangeWait(int) override {}
    int replyWaitMs() const override { return 1; }
    bool closing() const override { return looked; }  // one memory is enough
    bool offline() const override { return false; }
    void EnablePolling(bool) override {}
    vyx::SyncLimits limits() const override { return {}; }
    QString bankFilePath(int) const override { return file; }
};

}  // namespace

TEST(MemoryWindowsOnX11, SyncDialogAndProgressWindow) {
    vyxtest::TempProgramFolder folder(false);
    SilentRadio radio;
    radio.file = folder.file("MemA.Dat");
    CSincronizzaMem dialog(&radio, nullptr);
    dialog.SetBank(1, false);
    Drawn drawn;
    onModal([&](QWidget* w) {
        drawn = drawnPixels(w);
        static_cast<CSincronizzaMem*>(w)->RunTickedBanks();
    });
    dialog.DoModal();
    expectDrawn(drawn, "dialog 309");
    ASSERT_TRUE(radio.looked);
    expectDrawn(radio.progress, "progress window");
}

TEST(MemoryWindowsOnX11, ImportExportAndTravelPlusHelp) {
    CImportExport options(nullptr);
    options.importMode = true;
    Drawn drawn;
    onModal([&](QWidget* w) { drawn = drawnPixels(w); });
    options.DoModal();
    expectDrawn(drawn, "dialog 306");

    CImportTravel help;
    Drawn helpDrawn;
    onModal([&](QWidget* w) { helpDrawn = drawnPixels(w); });
    help.DoModal();
    expectDrawn(helpDrawn, "dialog 325");
}

namespace {

// Counts the tooltip requests a control receives (the pointer rested on it).
class ToolTipRequests : public QObject {
public:
    int count = 0;
    bool eventFilter(QObject*, QEvent* e) override {
        if (e->type() == QEvent::ToolTip) ++count;
        return false;
    }
};

bool waitFor(const std::function<bool()>& done, int ms = 5000) {
    for (int waited = 0; !done(); waited += 10) {
        if (waited >= ms) return false;
        QTest::qWait(10);
    }
    return true;
}

}  // namespace

// The X pointer moved onto controls of the export options: Close's tip (from the table) appears
// and the X server draws it while tooltips are on; with them off Start (whose tip depends on the
// direction) is asked for its tip and none shows.
TEST(MemoryWindowsOnX11, TipsUnderThePointerFollowTheSwitch) {
    CImportExport options(nullptr);
    options.importMode = false;
    QString onText;
    bool onDrawn = false;
    int offRequests = 0;
    bool offShown = true;
    onModal([&](QWidget* w) {
        auto* dlg = qobject_cast<CMyFontDialog*>(w);
        ASSERT_NE(dlg, nullptr);
        w->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(w));
        QWidget* start = dlg->GetDlgItem(1057);
        QWidget* close = dlg->GetDlgItem(2);
        ASSERT_TRUE(start && close);

        CToolTipLoc::SetToolTipsOn(true);
        QCursor::setPos(close->mapToGlobal(close->rect().center()));
        waitFor([] { return QToolTip::isVisible() && !QToolTip::text().isEmpty(); });
        onText = QToolTip::text();
        for (QWidget* top : QApplication::topLevelWidgets())
            if (top->inherits("QTipLabel") && top->isVisible() && QTest::qWaitForWindowExposed(top))
                waitFor([&] { return onDrawn = vyxtest::hasInk(vyxtest::grabScreen(), top->geometry()); });

        CToolTipLoc::SetToolTipsOn(false);
        QCursor::setPos(w->frameGeometry().bottomRight() + QPoint(40, 40));
        waitFor([] { return !QToolTip::isVisible(); });
        ToolTipRequests requests;
        start->installEventFilter(&requests);
        QCursor::setPos(start->mapToGlobal(start->rect().center()));
        waitFor([&] { return requests.count > 0; });
        offRequests = requests.count;
        offShown = QToolTip::isVisible();
        start->removeEventFilter(&requests);
        CToolTipLoc::SetToolTipsOn(true);
    });
    options.DoModal();
    EXPECT_EQ(onText, "Abort operation");
    EXPECT_TRUE(onDrawn) << "the tip is not drawn on the X server";
    EXPECT_GT(offRequests, 0) << "the pointer never rested on Start";
    EXPECT_FALSE(offShown);
}
