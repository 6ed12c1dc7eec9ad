// The main window's floating companions: where the PTT window, the audio recorder and the
// quick-set window open beside it, the memory bank editors, and how they follow the main window
// when it is minimised, restored, activated or replaced by the compact window.
#include "mainwindow/IC7000VYXDlg.h"

#include "audio/AudioRecorder.h"
#include "mainwindow/FramePlacement.h"
#include "mainwindow/Mini.h"
#include "mainwindow/WindowPlacement.h"
#include "memories/DlgMem.h"
#include "memories/MemPage.h"
#include "memories/QuickSet.h"
#include "platform/WinTypes.h"
#include "platform/WindowOwner.h"
#include "shared/Ini.h"
#include "shared/Language.h"

#include <QAbstractButton>
#include <QComboBox>
#include <QEvent>
#include <QGuiApplication>
#include <QWindowStateChangeEvent>

using namespace vyx;

namespace {

constexpr int kBankMemoryList = 1287;  // the bank editor's memory number list
constexpr int kBankPlaceholder = 1178;  // the frame that gives a bank editor its first size

// Sets the window's z-order class; changing the flags of a shown window hides it, so only a
// change is made.
void setTopmost(QWidget* w, bool on) {
    if (w->windowFlags().testFlag(Qt::WindowStaysOnTopHint) != on) w->setWindowFlag(Qt::WindowStaysOnTopHint, on);
}

void showBeside(QWidget* w) {
    w->setAttribute(Qt::WA_ShowWithoutActivating);
    w->show();
    w->raise();
}

}  // namespace

QPoint CIC7000VYXDlg::companionPlace(int which) const {
    // A window not framed yet is taken with the frame the window manager gave the main window.
    const QSize frameExtra = frameGeometry().size() - size();
    auto frameSize = [&](const QWidget* w) {
        return w->frameGeometry() != w->geometry() ? w->frameGeometry().size() : w->size() + frameExtra;
    };
    struct Entry {
        QWidget* w;
        Companion which;
        bool shown;
        const char* section;
    };
    // Placed together so that none opens under another; where two want the same place, the
    // earlier keeps it: the recorder below the main window, the PTT window at its side (left, or
    // right when there is no room on the left), then the quick set.
    const Entry all[] = {
        {g_pAudioRecorder && g_pAudioRecorder->initialised ? g_pAudioRecorder : nullptr, Companion::Recorder,
         showAudioRec && audioRecorderMode != 0, "AudioRecorder"},
        {g_pTxRx && g_pTxRx->initialised ? g_pTxRx : nullptr, Companion::Ptt, showPtt != 0, "TxRx"},
        {g_pQuickSet && g_pQuickSet->initialised ? g_pQuickSet : nullptr, Companion::QuickSet, showQuickSet != 0,
         "QuickSet"},
    };
    QList<CompanionSlot> companions;
    int index = -1;
    for (const Entry& e : all) {
        if (!e.w || !e.shown) continue;
        if (int(e.which) == which) index = int(companions.size());
        companions << CompanionSlot{e.which, frameSize(e.w), ReadStoredRect(QString::fromLatin1(e.section))};
    }
    if (index < 0) return {};
    return CompanionPlaces(frameGeometry(), companions, AvailableScreens()).value(index);
}

QWidget* CIC7000VYXDlg::floatingWindowOwner(const QWidget* w) const {
    if (w->windowFlags().testFlag(Qt::WindowStaysOnTopHint)) return nullptr;
    if (isVisible()) return const_cast<CIC7000VYXDlg*>(this);
    if (g_pMini && g_pMini->isVisible()) return g_pMini;
    return nullptr;
}

void CIC7000VYXDlg::followMainWindow(QWidget* w) {
    if (w) followOwner(w, [this, w] { return floatingWindowOwner(w); });
}

bool CIC7000VYXDlg::placeCompanion(QWidget* w, int which, bool shown, bool topmost) {
    if (!shown || state.miniActive) {
        w->hide();
        return false;
    }
    // A window the user has on the screen (or minimised) stays where the user left it; one that
    // is hidden opens at its stored place, or beside the main window.
    const bool shownNow = w->isVisible();
    setTopmost(w, topmost);
    if (!shownNow) {
        PlaceFrame(w, companionPlace(which), QSize(), this);
        // Placed with frames not known yet (the start-up shows the main window and its companions
        // together): where they stand with their frames is known a moment later.
        if (isVisible() && (!Framed(this) || !Framed(w))) placeCompanionsWhenFramed();
    }
    showBeside(w);
    return true;
}

void CIC7000VYXDlg::placeCompanionsWhenFramed() {
    if (companionsAwaitFrame_) return;
    companionsAwaitFrame_ = true;
    // Once the main window and the companions shown beside it have their frames: all of them
    // placed again together, with the sizes they really take on the screen.
    const QList<QWidget*> windows{this, g_pAudioRecorder, g_pTxRx, g_pQuickSet};
    WhenFramed(this, windows, [this] {
        companionsAwaitFrame_ = false;
        // A window the user is moving, or has moved, stays in the user's hand.
        if (state.miniActive || !isVisible() || QGuiApplication::mouseButtons() != Qt::NoButton) return;
        const struct {
            QWidget* w;
            Companion which;
        } all[] = {{g_pAudioRecorder, Companion::Recorder}, {g_pTxRx, Companion::Ptt}, {g_pQuickSet, Companion::QuickSet}};
        for (const auto& c : all)
            if (c.w && c.w->isVisible() && !c.w->isMinimized() && StandsWherePlaced(c.w))
                PlaceFrame(c.w, companionPlace(int(c.which)), QSize(), this);
    });
}

void CIC7000VYXDlg::PlaceTxRxWindow() {
    if (!g_pTxRx || !g_pTxRx->initialised) return;
    if (placeCompanion(g_pTxRx, int(Companion::Ptt), showPtt, ptt.front != 0))
        g_pTxRx->ShowPttKey();
}

void CIC7000VYXDlg::PlaceAudioRecorderWindow() {
    if (!g_pAudioRecorder || !g_pAudioRecorder->initialised) return;
    if (placeCompanion(g_pAudioRecorder, int(Companion::Recorder), showAudioRec && audioRecorderMode != 0,
                       recorderInFront))
        g_pAudioRecorder->LoadSettings();
}

void CIC7000VYXDlg::PlaceQuickSetWindow() {
    if (!g_pQuickSet || !g_pQuickSet->initialised) return;
    if (placeCompanion(g_pQuickSet, int(Companion::QuickSet), showQuickSet, false))
        g_pQuickSet->LoadButtons();
}

void CIC7000VYXDlg::PlaceWindows() {
    if (link()) {
        const ConnectionSettings& s = link()->Settings();
        showPtt = s.showPtt;
        showAudioRec = s.showAudioRec;
        showQuickSet = s.showQuickSet;
        recorderInFront = s.recorderInFront;
    }
    PlaceAudioRecorderWindow();
    PlaceQuickSetWindow();
    PlaceTxRxWindow();
}

void CIC7000VYXDlg::ShowMemoryBank(bool show, int bank, int memory) {
    if (bank < 1 || bank > 5) return;
    auto* bankButton = g_pMem ? g_pMem->DlgItem<QAbstractButton>(CMem::kFirstBankButtonId + bank - 1) : nullptr;
    CDlgMem* editor = g_pDlgMem[bank - 1];
    if (show && state.effectiveRigModel() == kRigIc7100) {
        // The bank editors speak the IC-7000's memory format only.
        language().MessageBox(1996, MB_OK | MB_ICONINFORMATION);
        if (bankButton) bankButton->setChecked(false);
        return;
    }
    if (!editor) return;
    if (!show) {
        editor->hide();
        if (bankButton) bankButton->setChecked(false);
        return;
    }
    if (bankPlaced[std::size_t(bank - 1)]) {
        editor->ShowForUser();
    } else {
        // The stored rectangle is the window's outer one, its frame included.
        const StoredRect stored = ReadStoredRect(editor->settingsSection());
        if (stored.present) {
            PlaceFrame(editor, QPoint(stored.left, stored.top), QSize(stored.right - stored.left, stored.bottom - stored.top),
                       this);
        } else {
            if (QWidget* placeholder = editor->GetDlgItem(kBankPlaceholder)) editor->resize(placeholder->size());
            PlaceFrame(editor, editor->pos(), QSize(), this);
        }
        bankPlaced[std::size_t(bank - 1)] = 1;
        editor->ShowForUser();
    }
    editor->SetBankCaption(g_pMem ? g_pMem->GetBankName(bank) : QString());
    editor->LoadBank();
    if (memory >= 1 && memory <= 99) {
        if (auto* list = editor->DlgItem<QComboBox>(kBankMemoryList)) list->setCurrentIndex(memory - 1);
        editor->OnSelectMemoryNumber(memory - 1);
    }
    if (bankButton) bankButton->setChecked(true);
}

void CIC7000VYXDlg::OnMinimised() {
    // Read at this moment: the user may have changed them since the start.
    const bool pttFront = ini().GetInt(QStringLiteral("Setup"), QStringLiteral("PTTFront"), 0) != 0;
    const bool recorderFront = ini().GetInt(QStringLiteral("AudioRecorder"), QStringLiteral("Front"), 0) != 0;
    if (g_pTxRx && !pttFront) g_pTxRx->hide();
    if (g_pAudioRecorder && !recorderFront) g_pAudioRecorder->hide();
    if (g_pQuickSet) g_pQuickSet->hide();
}

void CIC7000VYXDlg::OnRestored() {
    auto restore = [this](QWidget* w, bool shown) {
        if (!w || !shown || state.miniActive) return;
        if (w->isMinimized()) w->showNormal();
        if (!w->isVisible()) showBeside(w);
    };
    restore(g_pTxRx && g_pTxRx->initialised ? g_pTxRx : nullptr, showPtt);
    restore(g_pAudioRecorder && g_pAudioRecorder->initialised ? g_pAudioRecorder : nullptr,
            showAudioRec && audioRecorderMode != 0);
    restore(g_pQuickSet && g_pQuickSet->initialised ? g_pQuickSet : nullptr, showQuickSet);
    update();
}

void CIC7000VYXDlg::OnActivated(bool byClick) {
    if (isMinimized()) return;
    if (!byClick) {
        PlaceTxRxWindow();
        PlaceAudioRecorderWindow();
        PlaceQuickSetWindow();
    }
    update();
}

void CIC7000VYXDlg::changeEvent(QEvent* event) {
    CMyFontDialog::changeEvent(event);
    if (state.closing || state.shuttingDown || !companions_) return;
    if (event->type() == QEvent::WindowStateChange) {
        const auto* change = static_cast<QWindowStateChangeEvent*>(event);
        if (isMinimized())
            OnMinimised();
        else if (change->oldState().testFlag(Qt::WindowMinimized))
            OnRestored();
    } else if (event->type() == QEvent::ActivationChange && isActiveWindow() && !state.miniActive &&
               !setupRunning_) {
        // A click that activates the window leaves the companions where the user has them; while
        // the re-setup runs, the windows it put away stay away.
        OnActivated(QGuiApplication::mouseButtons() != Qt::NoButton);
    }
}

// ---- the compact window ----

void CIC7000VYXDlg::HideForCompact() {
    if (isVisible() && !isMinimized()) frameBeforeCompact_ = frameGeometry();
    if (g_pAudioRecorder) g_pAudioRecorder->hide();
    if (g_pTxRx) g_pTxRx->hide();
    if (g_pQuickSet) g_pQuickSet->hide();
    hide();
    state.miniActive = 1;
}

void CIC7000VYXDlg::ShowFull() {
    state.miniActive = 0;
    // Back where it was: without a place asked for, the window manager would choose one.
    if (frameBeforeCompact_.isValid()) PlaceFrame(this, frameBeforeCompact_.topLeft());
    show();
    // The windows still shown (the bank editors) belong to the main window again, above it.
    updateWindowOwners();
    for (CDlgMem* editor : g_pDlgMem)
        if (editor && editor->isVisible()) editor->raise();
    PlaceAudioRecorderWindow();
    PlaceQuickSetWindow();
    PlaceTxRxWindow();
}

void CIC7000VYXDlg::OnMini() {
    CIC7000VYXMini* mini = g_pMini;
    if (!mini || !mini->initialised) return;
    mini->setWindowTitle(windowTitle());
    const bool onTop = ini().GetInt(QStringLiteral("CurrentSet"), QStringLiteral("MiniOnTop"), 0) != 0;
    mini->SetOnTop(onTop);
    const StoredRect stored = ReadStoredRect(QStringLiteral("Mini"));
    const QRect m = frameGeometry().normalized();
    // Nothing stored: the main window's top-left corner.
    QPoint at = stored.present ? QPoint(stored.left, stored.top) : m.topLeft();
    if (at.x() < 0) at.setX(m.left() + m.width());
    if (at.y() < 0) at.setY(m.top());
    HideForCompact();
    PlaceFrame(mini, at, QSize(), this);
    mini->show();
    mini->raise();
    // The windows still shown (the bank editors) belong to the compact window meanwhile.
    updateWindowOwners();
}
