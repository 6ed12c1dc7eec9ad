// What the radio's answers cost the screen: an answer that repeats what the panel already shows
// draws nothing, one that changes it draws the control it changes, and the link indicators that
// flip with every frame are drawn at most once per screen refresh, ending in the latest state.
#include "app/IC7000VYXApp.h"
#include "mainwindow/IC7000VYXDlg.h"
#include "simulator/SimulatedRig.h"
#include "tests/support/SimWindow.h"
#include "tests/support/TestSupport.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QLabel>
#include <QThread>

#include <gtest/gtest.h>

#include <map>

using namespace vyx;

namespace {

// Counts the paint events of the main window's controls, by id.
class PaintCounter : public QObject {
public:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::Paint) {
            bool ok = false;
            const int id = watched->objectName().toInt(&ok);
            if (ok) ++paints[id];
        }
        return QObject::eventFilter(watched, event);
    }
    std::map<int, int> paints;
};

QByteArray hex(const char* text) { return QByteArray::fromHex(text); }

class RepaintTest : public ::testing::Test, public vyxtest::SimWindow {
protected:
    void SetUp() override {
        ASSERT_TRUE(dlg->StartWindow());
        dlg->EnablePolling(false);
        dlg->waitFor(3000, [this] { return dlg->engineIdle(); });
        settle();
        for (QWidget* w : dlg->findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) w->installEventFilter(&counter);
    }
    void TearDown() override {
        if (dlg && !dlg->state.shuttingDown) dlg->ShutDown();
    }
    // Hands a frame to the parser the way the engine does, then lets the screen catch up.
    void answer(const QByteArray& frame) {
        dlg->parser().onAnswer(reinterpret_cast<const std::uint8_t*>(frame.constData()), int(frame.size()));
        QApplication::processEvents();
    }
    void settle(int ms = 60) {
        QElapsedTimer t;
        t.start();
        while (t.elapsed() < ms) {
            QApplication::processEvents(QEventLoop::AllEvents, 5);
            QThread::msleep(2);
        }
    }
    int paints(int id) const {
        const auto it = counter.paints.find(id);
        return it == counter.paints.end() ? 0 : it->second;
    }

    PaintCounter counter;
};

}  // namespace

TEST_F(RepaintTest, RepeatedAnswersDrawNothingAndChangesDrawTheirControl) {
    struct Case {
        const char* what;
        const char* first;   // brings the control to a state
        const char* repeat;  // the same state again
        const char* change;  // another state
        int control;
    };
    const Case cases[] = {
        {"frequency display", "fefee070030050191400", "fefee070030050191400", "fefee070030060191400", 1000},
        {"preamp button", "fefee070160201", "fefee070160201", "fefee070160200", 1034},
    };
    for (const Case& c : cases) {
        answer(hex(c.first) + char(0xFD));
        // The drawing a change causes may come in more than one part (the frequency field's
        // end is drawn again up to about 100 ms later): all of it is over before counting.
        settle(400);
        counter.paints.clear();
        for (int i = 0; i < 10; ++i) answer(hex(c.repeat) + char(0xFD));
        settle();
        // Ten answers that repeat the value: drawn again at most once (a late part of the first
        // change's drawing on a busy machine), never once per answer.
        EXPECT_LE(paints(c.control), 1) << c.what << ": drawn again for the value it shows";
        answer(hex(c.change) + char(0xFD));
        settle();
        EXPECT_GE(paints(c.control), 1) << c.what << ": a change was not drawn";
    }
}

TEST_F(RepaintTest, LinkIndicatorsAreDrawnAtMostOncePerRefreshWithTheLatestState) {
    const QByteArray frame = hex("fefee070030050191400") + char(0xFD);
    answer(frame);
    settle();
    counter.paints.clear();
    // Forty frames back to back, the screen getting its turn after each as with the engine:
    // each flips the lights.
    QElapsedTimer t;
    t.start();
    for (int i = 0; i < 40; ++i) answer(frame);
    const qint64 burstMs = t.elapsed();
    settle(100);
    // One refresh is about 16 ms: the burst and the last state make a few drawings, not forty.
    const int refreshes = int(burstMs / 16) + 2;
    EXPECT_LE(paints(1106), refreshes) << "burst of " << burstMs << " ms";
    EXPECT_GE(paints(1106), 1);
    // The lights end in the state of the last frame.
    const int phase = dlg->state.indicatorPhase;
    EXPECT_EQ(dlg->DlgItem<QLabel>(1106)->isEnabled(), phase != 1);
    EXPECT_EQ(dlg->DlgItem<QLabel>(1107)->isEnabled(), phase != 0);
}
