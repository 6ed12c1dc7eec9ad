/*
 * Drives the Bands tab page: four sliders, each set to one band's limits from the band panel's
 * table, and three group buttons that choose which four of the twelve bands they cover. Group g
 * puts bands (g-1)*4 to (g-1)*4+3 on slots 0 to 3, so the band buttons and sliders share that
 * index. The choice is kept in [CurrentSet] "Bande" and restored at the first paint.
 */
#include "mainwindow/BandScale.h"

#include "controls/ButtonST.h"
#include "controls/Sliders.h"
#include "controls/SmallDialogs.h"
#include "platform/WinTypes.h"
#include "mainwindow/IC7000VYXDlg.h"
#include "mainwindow/PanelBandsWindow.h"
#include "shared/Ini.h"
#include "shared/Language.h"

#include <QPaintEvent>

namespace {

// Labels of the band buttons, one row per group and one column per slot.
const char* const kGroupLabels[3][4] = {
    {"160mt", "80mt", "40mt", "30mt"},
    {"20mt", "17mt", "15mt", "12mt"},
    {"10mt", "6mt", "2mt", "70cm"},
};
// Group button ids in group order; ShowGroup checks the one at group-1 and unchecks the others.
const int kGroupButtons[3] = {1210, 1212, 1213};

}  // namespace

CScale::CScale(CIC7000VYXDlg& dialog, CBandPanel& bands)
    : CTabPageSSL(kTemplateId, nullptr), dlg_(dialog), bands_(bands) {}

bool CScale::OnInitDialog() {
    SetupSliders();
    for (int k = 0; k < 4; ++k) SetDlgItemText(kFirstBandButton + k, QString());
    for (int k = 0; k < 4; ++k) {
        if (auto* s = DlgItem<CZipSliderCtl>(kFirstSlider + k))
            connect(s, &CZipSliderCtl::notify, this, [this](int id, int code) { OnSliderNotify(id, code); });
    }
    return true;
}

void CScale::SetupSliders() {
    for (int k = 0; k < 4; ++k) {
        if (auto* s = DlgItem<CZipSliderCtl>(kFirstSlider + k)) {
            if (!s->skinned()) s->SetSkin(285);
            s->EnableMouseNotify();
        }
    }
}

void CScale::paintEvent(QPaintEvent* event) {
    CTabPageSSL::paintEvent(event);
    // Only the first paint sets up the sliders again and restores the stored group.
    if (painted) return;
    painted = true;
    SetupSliders();
    RestoreGroup();
}

void CScale::RestoreGroup() {
    ShowGroup(dlg_.ini().GetInt(QStringLiteral("CurrentSet"), QStringLiteral("Bande"), 1));
}

void CScale::ShowGroup(int group) {
    // A group outside 1..3 leaves the buttons, labels and sliders as they are, yet it is still
    // stored and written.
    if (group >= 1 && group <= 3) {
        for (int g = 0; g < 3; ++g)
            if (auto* b = DlgItem<CMyBtnST>(kGroupButtons[g])) b->SetChecked(g == group - 1);
        for (int k = 0; k < 4; ++k) {
            SetSliderBand(k, (group - 1) * 4 + k);
            SetDlgItemText(kFirstBandButton + k, QString::fromLatin1(kGroupLabels[group - 1][k]));
        }
    }
    currentGroup = group;
    dlg_.ini().WriteInt(QStringLiteral("CurrentSet"), QStringLiteral("Bande"), group);
}

void CScale::SetSliderBand(int slot, int band) {
    auto* s = DlgItem<CZipSliderCtl>(kFirstSlider + slot);
    if (!s || band < 0 || band >= vyx::kAmateurBands) return;
    const vyx::BandEntry& e = bands_.bandTable.rows[band];
    // The slider's signals are blocked while its range and position change, so setting it here
    // emits no notify.
    const QSignalBlocker block(s);
    s->setRange(e.lowerLimit, e.upperLimit);
    // With no stored frequency the thumb goes to mid band: limits 7000000 and 7200000 give
    // 7100000.
    s->SetPosAndRedraw(e.frequency != 0 ? e.frequency : e.lowerLimit + (e.upperLimit - e.lowerLimit) / 2);
    s->update();
}

void CScale::ShowFrequency(int hz) {
    for (int k = 0; k < 4; ++k) {
        auto* s = DlgItem<CZipSliderCtl>(kFirstSlider + k);
        if (!s) continue;
        // The bounds are exclusive and the first slider whose range holds hz takes it; a frequency
        // on a band edge or outside every shown band moves none.
        if (s->minimum() < hz && hz < s->maximum()) {
            const QSignalBlocker block(s);
            s->SetPosAndRedraw(hz);
            return;
        }
    }
}

// Group 2, slot 1 gives band 5, the slot labelled 17mt.
void CScale::SelectBandButton(int slot, int hz) { bands_.SelectBand((currentGroup - 1) * 4 + slot, hz); }

bool CScale::OnCommand(int id, int code) {
    switch (id) {
    case 1210: ShowGroup(1); return true;
    case 1212: ShowGroup(2); return true;
    case 1213: ShowGroup(3); return true;
    case 1113: case 1114: case 1115: case 1116: SelectBandButton(id - kFirstBandButton, 0); return true;
    default: break;
    }
    // Slider commands are consumed here; their mouse releases arrive through OnSliderNotify.
    if (id >= kFirstSlider && id < kFirstSlider + 4) return true;
    return CTabPageSSL::OnCommand(id, code);
}

void CScale::OnSliderNotify(int id, int code) {
    auto* s = DlgItem<CZipSliderCtl>(id);
    if (!s) return;
    if (code == vyx::WM_LBUTTONUP) {
        bands_.EnterFrequency(s->value());
    } else if (code == vyx::WM_RBUTTONUP) {
        double hz = 0;
        bool ok = false;
        if (manualInput) {
            ok = manualInput(hz, s->minimum(), s->maximum());
        } else {
            CManualInput input(this);
            // The dialog opens on the current frequency cut to whole hertz.
            input.initialValue = static_cast<double>(static_cast<long long>(dlg_.state.mainFrequency()));
            input.lowLimitText = QStringLiteral("%1 Hz").arg(s->minimum());
            input.highLimitText = QStringLiteral("%1 Hz").arg(s->maximum());
            ok = input.DoModal() == 1;
            hz = input.result;
        }
        // The radio's limits count here, not the slider's range.
        if (ok && hz >= dlg_.state.freqLowerLimit && hz <= dlg_.state.freqUpperLimit)
            bands_.EnterFrequency(static_cast<int>(hz));
    }
}
