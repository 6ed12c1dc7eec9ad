#pragma once
// A bench for the bank editors: a temporary program folder with its settings file, the simulated
// transceiver behind the stand-in main window, and the five IC-7000 bank editors created hidden
// and loaded from their files as the main window creates them. Helpers drive the editor's
// controls the way a user does.
#include "memories/BankFile.h"
#include "memories/DlgMem.h"

#include "FakeHost.h"
#include "TestSupport.h"

#include "controls/MyGridCtrl.h"
#include "controls/NumEdit.h"
#include "platform/MessageBoxService.h"
#include "platform/WinTypes.h"
#include "shared/Ini.h"

#include <QAbstractButton>
#include <QApplication>
#include <QComboBox>
#include <QElapsedTimer>
#include <QHeaderView>
#include <QLineEdit>
#include <QStyle>
#include <QStyleOptionViewItem>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

#include <sys/resource.h>

#include <csignal>

#include <functional>
#include <memory>

namespace vyxtest {

// While it lives no file of this process may grow beyond `bytes`: writes fail part-way, as they
// do on a full disk.
class FullDisk {
public:
    explicit FullDisk(rlim_t bytes = 100) {
        std::signal(SIGXFSZ, SIG_IGN);
        getrlimit(RLIMIT_FSIZE, &old_);
        rlimit tiny = old_;
        tiny.rlim_cur = bytes;
        active_ = setrlimit(RLIMIT_FSIZE, &tiny) == 0;
    }
    ~FullDisk() { setrlimit(RLIMIT_FSIZE, &old_); }
    bool active() const { return active_; }

private:
    rlimit old_{};
    bool active_ = false;
};

class EditorBench {
public:
    TempProgramFolder folder{false};
    CIni ini;
    vyxsim::SimulatedRig rig;
    FakeHost host{&rig};
    std::unique_ptr<CDlgMem> editors[vyx::kBankCount];
    bool refuseEditors = false;  // the main window of an IC-7100 answers 1996 instead

    EditorBench() {
        ini.SetPathName(folder.file("IC7000VYX.ini"));
        host.iniFile = &ini;
        host.onShowBank = [this](bool show, int bank, int memory) {
            CDlgMem* e = editors[bank - 1].get();
            if (!e) return;
            if (!show) {
                e->hide();
                return;
            }
            if (refuseEditors) {
                vyx::messageBox("Sorry but this feature is not available for this model RTX, will be implemented in "
                                "future versions of the program.",
                                QString(), vyx::MB_OK | vyx::MB_ICONINFORMATION);
                return;
            }
            e->LoadBank();
            e->show();
            if (memory > 0) e->OnSelectMemoryNumber(memory - 1);
        };
        host.onDeleteBankMemory = [this](int bank, int number) {
            if (editors[bank - 1]) editors[bank - 1]->DeleteMemory(number);
        };
    }

    static QString letter(int bank) { return QString(QChar('A' + bank - 1)); }
    QString bankFile(int bank) const { return folder.file("Mem" + letter(bank) + ".Dat"); }

    // Creates the editor of a bank (hidden) and loads its file.
    CDlgMem& create(int bank) {
        auto e = std::make_unique<CDlgMem>(&host);
        e->bankLetter = letter(bank);
        e->bankFilePath = bankFile(bank);
        e->CreateEditor();
        e->LoadBank();
        editors[bank - 1] = std::move(e);
        return *editors[bank - 1];
    }
    // The bank button of the memory page: the editor shown (loading its file).
    CDlgMem& open(int bank) {
        if (!editors[bank - 1]) create(bank);
        host.ShowMemoryBank(true, bank, 0);
        QApplication::processEvents();
        return *editors[bank - 1];
    }

    // The frames the radio received, once the line is quiet.
    QList<QByteArray> radioFrames() {
        rig.waitUntilQuiet(1000);
        return rig.framesForRig();
    }
};

// ---- driving the controls --------------------------------------------------------------------

inline void click(CMyFontDialog& d, int id) {
    auto* b = d.DlgItem<QAbstractButton>(id);
    ASSERT_TRUE(b) << id;
    ASSERT_TRUE(b->isEnabled()) << id;
    QTest::mouseClick(b, Qt::LeftButton);
}

inline void typeInto(CMyFontDialog& d, int id, const QString& text) {
    auto* e = d.DlgItem<QLineEdit>(id);
    ASSERT_TRUE(e) << id;
    e->setFocus();
    e->selectAll();
    QTest::keyClick(e, Qt::Key_Delete);
    for (const QChar ch : text) {
        if (ch.unicode() < 0x80) {
            QTest::keyClick(e, char(ch.unicode()));
        } else {  // a letter beyond ASCII, as a keyboard layout delivers it
            QTest::sendKeyEvent(QTest::Press, e, Qt::Key_unknown, QString(ch), Qt::NoModifier);
            QTest::sendKeyEvent(QTest::Release, e, Qt::Key_unknown, QString(ch), Qt::NoModifier);
        }
    }
}

inline void choose(CMyFontDialog& d, int id, const QString& text) {
    auto* c = d.DlgItem<QComboBox>(id);
    ASSERT_TRUE(c) << id;
    const int i = c->findText(text);
    ASSERT_GE(i, 0) << text.toStdString();
    c->setCurrentIndex(i);
    emit c->activated(i);
}

inline bool checked(CMyFontDialog& d, int id) {
    auto* b = d.DlgItem<QAbstractButton>(id);
    return b && b->isChecked();
}

inline long long fieldValue(CMyFontDialog& d, int id) {
    auto* e = d.DlgItem<CNumEdit>(id);
    return e ? (long long)e->GetValue() : -1;
}

// Picks a memory in the editor's memory list.
inline void pickMemory(CDlgMem& d, int number) { choose(d, 1287, vyx::memoryNumberText(number)); }

inline QRect cellRect(CMyGridCtrl* g, int row, int col) {
    const int viewRow = row - (g->GetFixedRowCount() > 0 ? 1 : 0);
    g->EnsureVisible(row, col);
    return g->visualRect(g->model()->index(viewRow, col));
}

inline void clickCell(CMyGridCtrl* g, int row, int col) {
    QTest::mouseClick(g->viewport(), Qt::LeftButton, {}, cellRect(g, row, col).center());
}

// A click on the check box drawn in a cell.
inline void clickCheckBox(CMyGridCtrl* g, int row, int col) {
    QStyleOptionViewItem opt;
    opt.initFrom(g->viewport());
    opt.rect = cellRect(g, row, col);
    opt.features = QStyleOptionViewItem::HasCheckIndicator;
    opt.widget = g;
    const QRect box = g->style()->subElementRect(QStyle::SE_ItemViewItemCheckIndicator, &opt, g);
    QTest::mouseClick(g->viewport(), Qt::LeftButton, {}, box.center());
}

inline void clickHeader(CMyGridCtrl* g, int col) {
    QHeaderView* h = g->horizontalHeader();
    const QPoint p(h->sectionViewportPosition(col) + h->sectionSize(col) / 2, h->height() / 2);
    QTest::mouseClick(h->viewport(), Qt::LeftButton, {}, p);
}

// The descriptions of the rows, in display order, that have one.
inline QStringList namedRowsInOrder(CDlgMem& d) {
    QStringList names;
    for (int r = 1; r <= vyx::kMemoriesPerBank; ++r) {
        const QString n = d.grid()->GetItemText(r, vyx::ColDescription);
        if (!n.isEmpty()) names.append(n);
    }
    return names;
}

}  // namespace vyxtest
