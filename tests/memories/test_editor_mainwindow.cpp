// A bank editor of the main window against the simulated transceiver in process: what the main
// window shows after the editor moved the radio to a memory, and the memory frames that the
// editor's Save and an import reach the radio with.
#include "memories/DlgMem.h"
#include "memories/ImportExport.h"
#include "memories/MemPage.h"
#include "memories/SyncDialog.h"

#include "SyncWindow.h"

#include "mainwindow/PanelFront.h"

#include "controls/ButtonST.h"
#include "controls/MyGridCtrl.h"
#include "controls/NumEdit.h"
#include "platform/WinTypes.h"

#include <QAbstractButton>
#include <QComboBox>
#include <QElapsedTimer>
#include <QRegularExpression>
#include <QTest>

#include <gtest/gtest.h>

using namespace vyx;
using vyxtest::bankEntry;
using vyxtest::radioBlock;
using vyxtest::SyncWindow;

extern CDlgMem* g_pDlgMem[5];

namespace {

constexpr int kSecondDisplay = 1045;
constexpr int kOffsetField = 1009;
constexpr int kMainDupPlus = 1049;
constexpr int kMainDupMinus = 1051;

MemoryEntry duplexEntry(int number, long long rxHz, const QString& name, Duplex duplex) {
    MemoryFields f;
    f.number = number;
    f.description = name;
    f.duplex = duplex;
    f.rx.frequencyHz = rxHz;
    f.rx.mode = "FM";
    f.tx = f.rx;
    f.tx.frequencyHz = duplex == Duplex::Plus ? rxHz + 600000 : duplex == Duplex::Minus ? rxHz - 600000 : rxHz;
    return entryFromFields(f);
}

void clickCell(CMyGridCtrl* g, int row, int col) {
    const int viewRow = row - (g->GetFixedRowCount() > 0 ? 1 : 0);
    g->EnsureVisible(row, col);
    const QRect r = g->visualRect(g->model()->index(viewRow, col));
    QTest::mouseClick(g->viewport(), Qt::LeftButton, {}, r.center());
}

double value(CIC7000VYXDlg& d, int id) {
    auto* e = d.DlgItem<CNumEdit>(id);
    return e ? e->GetValue() : -1;
}

// A push-like button of the main window as its own panels read it.
bool mainChecked(CIC7000VYXDlg& d, int id) {
    QWidget* c = d.control(id);
    if (auto* b = qobject_cast<CMyBtnST*>(c)) return b->IsChecked();
    auto* a = qobject_cast<QAbstractButton*>(c);
    return a && a->isChecked();
}

// Runs `act` on the next modal window of type T.
template <class T>
void whenModalOf(std::function<void(T*)> act) {
    vyxtest::whenModal([act](QWidget* w) {
        if (auto* t = qobject_cast<T*>(w)) {
            act(t);
            return;
        }
        whenModalOf<T>(act);  // another window first: wait for the next one
    });
}

// The frames of memory `number` of bank A: "read", "write".
QStringList memoryFrames(const QStringList& wire, int number) {
    const QString head = QStringLiteral("1A 00 01 00 %1").arg(number, 2, 10, QLatin1Char('0'));
    QStringList out;
    for (const QString& f : wire) {
        if (f == head + QStringLiteral(" FD")) out << "read";
        else if (f.startsWith(head + ' ') && f.size() > 40) out << "write";
    }
    return out;
}

}  // namespace

// In memory mode every memory the cursor moves to is mirrored: the main window's DUP buttons
// take its duplex and the second display shows the transmit frequency that duplex gives, or, for
// a memory without duplex, VFO B's own frequency as before (never the memory's under VFO B's name).
TEST(BankEditorInTheMainWindow, AMirroredMemoryMovesTheSecondDisplayWithItsDuplex) {
    SyncWindow w;
    ASSERT_TRUE(w.start());
    // VFO B (7.050 MHz) visited and left: the second display shows it.
    w.dlg->frontPanel()->OnVfoB();
    w.settle();
    w.dlg->frontPanel()->OnVfoA();
    w.settle();
    ASSERT_EQ(value(*w.dlg, kSecondDisplay), 7050000.0);
    QList<MemoryEntry> rows = rowsFromContent(BankFileContent{});
    rows[4] = duplexEntry(5, 145500000, "MINUS", Duplex::Minus);
    rows[6] = duplexEntry(7, 145600000, "PLUS", Duplex::Plus);
    rows[8] = duplexEntry(9, 145700000, "SIMPLEX", Duplex::None);
    w.writeBank(1, rows);
    w.dlg->EnablePolling(false);
    w.dlg->ShowMemoryBank(true, 1, 9);
    CDlgMem* a = g_pDlgMem[0];
    ASSERT_TRUE(a && a->isVisible());
    const double offsetKHz = value(*w.dlg, kOffsetField);
    ASSERT_GT(offsetKHz, 0);
    w.dlg->memoryBankHost()->setMemoryModePressed(true);

    struct Step { int memory; bool plus; bool minus; double sign; };
    const Step steps[] = {{7, true, false, +1}, {9, false, false, 0}, {5, false, true, -1}, {7, true, false, +1}};
    for (const Step& s : steps) {
        SCOPED_TRACE(s.memory);
        clickCell(a->grid(), a->FindRow(s.memory), ColDescription);
        EXPECT_EQ(mainChecked(*w.dlg, kMainDupPlus), s.plus);
        EXPECT_EQ(mainChecked(*w.dlg, kMainDupMinus), s.minus);
        EXPECT_EQ(value(*w.dlg, kSecondDisplay),
                  s.plus || s.minus ? double(w.dlg->state.mainFrequency()) + s.sign * offsetKHz * 1000 : 7050000.0);
    }
    w.dlg->memoryBankHost()->setMemoryModePressed(false);
    a->hide();
}

// The frames of a store and of the synchronisation after an import, counted at the radio: a
// store writes its memory twice in a row; the synchronisation writes a memory the radio held
// once and a memory the radio did not hold twice; nothing else is written.
TEST(BankEditorInTheMainWindow, SaveAndImportWriteEachMemoryAsOftenAsTheirSequencesDo) {
    SyncWindow w;
    ASSERT_TRUE(w.start());
    w.boxes.answer = IDYES;
    w.writeBank(1, rowsFromContent(BankFileContent{}));
    w.sim.setMemory(1, 2, radioBlock(1, 2, 144000000, "OLD2"));
    w.dlg->EnablePolling(false);
    w.dlg->ShowMemoryBank(true, 1, 4);
    CDlgMem* a = g_pDlgMem[0];
    ASSERT_TRUE(a && a->isVisible());

    // Save of memory 04.
    a->SetDlgItemText(1075, "SAVED");
    a->DlgItem<CNumEdit>(1031)->SetValue(145500000);
    a->DlgItem<CNumEdit>(1032)->SetValue(145500000);
    w.sim.clearReceived();
    a->DlgItem<QAbstractButton>(1042)->click();
    ASSERT_TRUE(vyxtest::pumpUntil([&] { return memoryFrames(w.wire(), 4).size() >= 2 && w.dlg->engineIdle(); }));
    w.sim.waitUntilQuiet(500);
    QStringList wire = w.wire();
    EXPECT_EQ(memoryFrames(wire, 4), (QStringList{"write", "write"})) << wire.join(" / ").toStdString();
    EXPECT_EQ(wire.filter(QRegularExpression("^1A 00 ")).size(), 2) << wire.join(" / ").toStdString();

    // Import of memories 01 (empty in the radio) and 02 (held by the radio), then the
    // synchronisation that follows it.
    w.folder.write("in.csv", "Nr;Description;Rx Freq.;Rx Mode;Rx Filter;\r\n"
                             "01;ONE;145600000;FM;1;\r\n"
                             "02;TWO;145700000;FM;1;\r\n");
    whenModalOf<CImportExport>([&](CImportExport* d) {
        whenModalOf<CSincronizzaMem>([](CSincronizzaMem* s) {
            s->DlgItem<QAbstractButton>(1057)->click();
        });
        d->SetDlgItemText(CImportExport::IdPath, w.folder.file("in.csv"));
        d->SetDlgItemText(CImportExport::IdFieldSeparator, ";");
        d->SetDlgItemText(CImportExport::IdDecimalSeparator, ",");
        d->DlgItem<QAbstractButton>(CImportExport::IdStart)->click();
    });
    w.sim.clearReceived();
    a->DlgItem<QAbstractButton>(1144)->click();
    w.sim.waitUntilQuiet(500);
    wire = w.wire();
    EXPECT_EQ(memoryFrames(wire, 1), (QStringList{"read", "write", "write"})) << wire.join(" / ").toStdString();
    EXPECT_EQ(memoryFrames(wire, 2), (QStringList{"read", "write"})) << wire.join(" / ").toStdString();
    EXPECT_EQ(memoryFrames(wire, 4), (QStringList{"read", "write"})) << wire.join(" / ").toStdString();
    int writes = 0;
    for (const QString& f : wire) writes += f.startsWith("1A 00 01 ") && f.size() > 40;
    EXPECT_EQ(writes, 4);
    EXPECT_EQ(w.sim.memory(1, 2).mid(38, 3), QByteArray("TWO"));
    a->hide();
}

// Transfer to VFO goes to VFO A the way the VFO A button does, so the listeners hear of the VFO
// (75 with 1) before the memory is copied into it.
TEST(BankEditorInTheMainWindow, TransferToVfoSelectsVfoAAsItsButtonDoes) {
    SyncWindow w;
    ASSERT_TRUE(w.start());
    QList<MemoryEntry> rows = rowsFromContent(BankFileContent{});
    rows[11] = duplexEntry(12, 145500000, "NET", Duplex::None);
    w.writeBank(2, rows);
    w.dlg->EnablePolling(false);
    w.dlg->ShowMemoryBank(true, 2, 12);
    CDlgMem* b = g_pDlgMem[1];
    ASSERT_TRUE(b && b->isVisible());
    QList<QPair<int, int>> heard;
    w.dlg->listeners << [&](int code, int value) { heard << qMakePair(code, value); };
    w.sim.clearReceived();
    b->DlgItem<QAbstractButton>(1043)->click();
    ASSERT_TRUE(vyxtest::pumpUntil([&] { return w.wire().contains("0A FD") && w.dlg->engineIdle(); }));
    w.sim.waitUntilQuiet(500);
    w.dlg->listeners.clear();
    EXPECT_TRUE(heard.contains(qMakePair(75, 1)));
    const QStringList wire = w.wire();
    const int vfoA = int(wire.indexOf("07 00 FD"));
    ASSERT_GE(vfoA, 0) << wire.join(" / ").toStdString();
    EXPECT_LT(vfoA, wire.indexOf("08 A0 02 FD")) << wire.join(" / ").toStdString();
    EXPECT_LT(wire.indexOf("08 A0 02 FD"), wire.indexOf("08 00 12 FD"));
    EXPECT_LT(wire.indexOf("08 00 12 FD"), wire.indexOf("0A FD"));
    EXPECT_EQ(w.dlg->state.currentVfo, 0);
    b->hide();
}

// Delete Block over memories 1 to 5 through the main window's own sender, the radio in process:
// a memory leaves the bank only once the radio answered its clear. The radio refusing memory 3's
// clear (FA) or leaving it unanswered stops the range there, says so, and leaves memories 3 to 5
// in the radio and in the bank file; off line the bank alone is edited, nothing is sent, and no
// memory waits for a radio that is not there.
TEST(BankEditorInTheMainWindow, DeleteBlockTakesAMemoryAsClearedOnlyOnceTheRadioAnsweredIt) {
    const struct {
        const char* what;
        vyxsim::Fault fault;  // on memory 3's clear and after it
        bool offline;
    } cases[] = {
        {"the radio refuses the clear", vyxsim::Fault::Refuse, false},
        {"the radio does not answer the clear", vyxsim::Fault::Silence, false},
        {"off line", vyxsim::Fault::None, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        int clears = 0;
        SyncWindow w;
        ASSERT_TRUE(w.start());
        w.boxes.answer = IDYES;
        QList<MemoryEntry> rows = rowsFromContent(BankFileContent{});
        for (int n = 1; n <= 5; ++n) {
            rows[n - 1] = bankEntry(n, 145000000 + n * 12500, QStringLiteral("M%1").arg(n), "FM");
            w.sim.setMemory(1, n, radioBlock(1, n, 145000000 + n * 12500, QStringLiteral("M%1").arg(n)));
        }
        w.writeBank(1, rows);
        if (c.fault != vyxsim::Fault::None)
            w.sim.setFault(c.fault, -1, [&clears](const QByteArray& f) { return f.size() > 4 && f[4] == 0x0B && ++clears >= 3; });
        w.dlg->EnablePolling(false);
        w.dlg->ShowMemoryBank(true, 1, 1);
        CDlgMem* a = g_pDlgMem[0];
        ASSERT_TRUE(a && a->isVisible());
        // Off line as the one-second timer leaves the program when the link is gone: the engine
        // stopped, the ports closed.
        if (c.offline) w.dlg->GoOffline();
        whenModalOf<CDelBlockMem>([](CDelBlockMem* d) {
            d->DlgItem<CNumEdit>(1333)->SetValue(1);
            d->DlgItem<CNumEdit>(1334)->SetValue(5);
            d->DlgItem<QAbstractButton>(1057)->click();
        });
        w.sim.clearReceived();
        w.boxes.boxes.clear();
        QElapsedTimer t;
        t.start();
        a->DlgItem<QAbstractButton>(1077)->click();
        const qint64 took = t.elapsed();
        w.sim.waitUntilQuiet(500);
        const QStringList wire = w.wire();
        const BankFileContent file = w.readBank(1);
        for (int n = 1; n <= 5; ++n) {
            const bool cleared = c.offline || n < 3;
            EXPECT_EQ(file.records.at(n)[ColDescription], cleared ? QString() : QStringLiteral("M%1").arg(n)) << n;
            EXPECT_EQ(w.sim.memory(1, n).isEmpty(), !c.offline && n < 3) << n;
        }
        int told = 0;
        for (const auto& b : w.boxes.boxes) told += b.text.startsWith("Memory 03 of bank A was not cleared");
        if (c.offline) {
            EXPECT_TRUE(wire.isEmpty()) << wire.join(" / ").toStdString();
            EXPECT_EQ(told, 0);
            // Five memories, none of which waits for an answer: well within a reply wait each.
            EXPECT_LT(took, 5 * std::max(1000, w.dlg->state.replyWaitMs)) << took << " ms";
        } else {
            EXPECT_EQ(told, 1);
            EXPECT_FALSE(wire.contains("08 00 04 FD")) << "the range went on: " << wire.join(" / ").toStdString();
        }
        a->hide();
    }
}
