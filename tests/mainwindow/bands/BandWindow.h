#pragma once
// A main window in a temporary program folder, linked to the simulated transceiver in process,
// and the frames the radio received since a mark.
#include "app/IC7000VYXApp.h"
#include "controls/ButtonST.h"
#include "controls/NumEdit.h"
#include "mainwindow/IC7000VYXDlg.h"
#include "mainwindow/PanelBandsWindow.h"
#include "simulator/SimulatedRig.h"
#include "tests/support/SimWindow.h"

#include <QAction>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QMenu>
#include <QThread>

#include <memory>

namespace bandtest {

using vyxtest::pumpUntil;

// Lets queued frames reach the radio.
inline void settle(int ms = 60) {
    QElapsedTimer t;
    t.start();
    while (t.elapsed() < ms) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        QThread::msleep(1);
    }
}

class BandWindow : public vyxtest::SimWindow {
public:
    explicit BandWindow(const QByteArray& ini = QByteArray(),
                        const std::function<void(vyxtest::TempProgramFolder&)>& files = {})
        : SimWindow(options(ini, files)) {}
    // Starts the window with polling off, so the radio hears only what a test does.
    bool start() {
        if (!dlg->StartWindow()) return false;
        dlg->EnablePolling(false);
        bandtest::settle();
        return true;
    }
    CBandPanel& bands() const { return *dlg->bandPanel(); }
    bool checked(int id) const {
        auto* b = dlg->DlgItem<CMyBtnST>(id);
        return b && b->IsChecked();
    }
    double display(int id) const {
        auto* e = dlg->DlgItem<CNumEdit>(id);
        return e ? e->GetValue() : -1;
    }
    // Everything the radio received from here on counts for frames().
    void mark() {
        quiet();
        mark_ = int(sim.framesForRig().size());
    }
    // Waits until the engine is idle and the radio has heard nothing new for a while.
    // Polling, which a resync switches on again, is switched off first.
    void quiet() {
        dlg->EnablePolling(false);
        int last = -1;
        for (int round = 0; round < 25; ++round) {
            pumpUntil([this] { return dlg->engineIdle(); }, 2000);
            bandtest::settle(40);
            const int now = int(sim.framesForRig().size());
            if (now == last) return;
            last = now;
        }
    }
    // The frames since the mark, without preamble and addresses: "05 00 40 07 14 00 FD".
    QStringList frames() {
        quiet();
        QStringList out;
        const QList<QByteArray> all = sim.framesForRig();
        for (int i = mark_; i < all.size(); ++i) out << QString::fromLatin1(all.at(i).mid(4).toHex(' ').toUpper());
        return out;
    }
    // The frames since the mark that set something: polling's reads left out.
    QStringList sets() {
        QStringList out;
        for (const QString& f : frames()) {
            const QStringList bytes = f.split(QLatin1Char(' '));
            const bool read = bytes.size() <= 3 && !f.startsWith(QLatin1String("0F ")) && !f.startsWith(QLatin1String("07 "));
            const bool itemRead = bytes.size() == 5 && f.startsWith(QLatin1String("1A 05 "));
            if (!read && !itemRead) out << f;
        }
        return out;
    }
    // Picks an entry of a button's menu as a click would.
    void pickMenu(int buttonId, int itemId) {
        auto* b = dlg->DlgItem<CMyBtnST>(buttonId);
        if (!b || !b->menu()) return;
        for (QAction* a : b->menu()->actions())
            if (a->data().toInt() == itemId) a->trigger();
    }

private:
    static vyxtest::SimWindowOptions options(const QByteArray& ini,
                                             const std::function<void(vyxtest::TempProgramFolder&)>& files) {
        vyxtest::SimWindowOptions o;
        o.ini = ini;
        o.files = files;
        o.radio = vyxtest::setModeBandEdges;
        return o;
    }
    int mark_ = 0;
};

// True when `expected` appear in `frames` in this order (others may come between).
inline bool inOrder(const QStringList& frames, const QStringList& expected) {
    int at = 0;
    for (const QString& e : expected) {
        const int i = int(frames.indexOf(e, at));
        if (i < 0) return false;
        at = i + 1;
    }
    return true;
}

}  // namespace bandtest
