#include "mainwindow/PanelBandsWindow.h"

#include "app/Conversions.h"
#include "controls/ButtonST.h"
#include "controls/NumEdit.h"
#include "controls/ProgressDlg.h"
#include "controls/Sliders.h"
#include "mainwindow/BandScale.h"
#include "mainwindow/IC7000VYXDlg.h"
#include "mainwindow/PanelFront.h"
#include "memories/DlgMem.h"
#include "memories/MemoryPickers.h"
#include "platform/MessageBoxService.h"
#include "platform/WinTypes.h"
#include "shared/Ini.h"
#include "shared/SettingKeys.h"
#include "shared/DataFiles.h"
#include "shared/Language.h"
#include "shared/ToolTipLoc.h"

#include <QAbstractButton>
#include <QClipboard>
#include <QGuiApplication>
#include <QTabWidget>

using namespace vyx;

namespace {

// Controls of the main window.
constexpr int kMainDisplay = 1000;
constexpr int kSecondDisplay = 1045;
constexpr int kOffsetField = 1009;
constexpr int kToneField = 1011;
constexpr int kTsqlField = 1013;
constexpr int kDtcsField = 1014;
constexpr int kModeButton = 1113;
constexpr int kFilterButton = 1028;
constexpr int kBandButton = 1052;
constexpr int kStoreButton = 5;
constexpr int kReverseButton = 6;
constexpr int kDupPlus = 1049;
constexpr int kDupMinus = 1051;
constexpr int kToneButton = 1037;
constexpr int kTsqlButton = 1538;
constexpr int kDtcsButton = 1540;
constexpr int kSplitButton = 1040;
constexpr int kHookButton = 1041;
constexpr int kBandSlider = 1236;
constexpr int kGeneralSlider = 1250;
constexpr int kFirstBandMenuItem = 32787;
constexpr int kGeneralMenuItem = 32814;
constexpr int kBandsPage = 4;
// How long a band-stack recall waits for the panel's full read after the mode.
constexpr int kRecallReadWaitMs = 5000;
// A band-stack register's read: the engine settles it (answered, or given up after its last
// transmission) within the reply waits of the frames ahead of it and of its own, which follow the
// link's measured delay; this bounds the wait should the engine never do so. Once it has settled,
// its answer is handed to the window within a second.
constexpr int kRegisterReadBoundMs = 30000;
constexpr int kAnswerHandOverMs = 1000;

std::uint8_t bcd1(int v) {
    std::uint8_t b = 0;
    NumberToBcd1(&b, v);
    return b;
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// The band-stacking chooser

CBandStacking::CBandStacking() : CMyFontDialog(kTemplateId, nullptr) {}

bool CBandStacking::OnInitDialog() {
    return true;
}

bool CBandStacking::OnCommand(int id, int code) {
    if (id == 1281 || id == 1282) {
        choice = id == 1281 ? 1 : 2;
        EndDialog(IDOK);
        return true;
    }
    if (id == IDCANCEL) choice = 0;
    return CMyFontDialog::OnCommand(id, code);
}

// ---------------------------------------------------------------------------------------------

CBandPanel::CBandPanel(CIC7000VYXDlg& dialog) : QObject(&dialog), dlg_(dialog) {
    bandTable.load(dlg_.ini());
    clusterAutoMode = setting::read(dlg_.ini(), setting::kClusterAutoMode);
    clusterDecimal = static_cast<char>(setting::read(dlg_.ini(), setting::kClusterDecimal));
    clusterMultiplier = setting::read(dlg_.ini(), setting::kClusterMultiplier);
    dlg_.state.bandTrackingOn = 1;
    dlg_.state.currentBand = -1;
}

CScale* CBandPanel::scalePage() const { return scale_.data(); }

// The window may be half gone when its children go: touch nothing of it here.
CBandPanel::~CBandPanel() { delete scale_.data(); }

void CBandPanel::Attach() {
    if (auto* band = dlg_.DlgItem<CMyBtnST>(kBandButton)) {
        for (int i = 0; i < kAmateurBands; ++i)
            band->AddMenuItem(kFirstBandMenuItem + i, dlg_.Text(kFirstBandMenuItem + i));
        band->AddMenuItem(kGeneralMenuItem, dlg_.Text(kGeneralMenuItem));
        connect(band, &CButtonST::menuCommand, this, [this](int id) {
            if (id >= kFirstBandMenuItem && id < kFirstBandMenuItem + kAmateurBands)
                SelectBand(id - kFirstBandMenuItem, 0);
            else if (id == kGeneralMenuItem)
                SelectBand(kGeneralBand, 0);
        });
    }
    auto onClick = [this](int id, std::function<void()> handler) {
        if (auto* b = qobject_cast<QAbstractButton*>(dlg_.control(id)))
            connect(b, &QAbstractButton::clicked, this, [handler] { handler(); });
    };
    onClick(1054, [this] { OnBandStack(1); });
    onClick(1055, [this] { OnBandStack(2); });
    onClick(1056, [this] { OnBandStack(3); });
    onClick(kStoreButton, [this] { OnStoreMemory(); });
    onClick(kReverseButton, [this] { OnReverse(); });
    onClick(kHookButton, [this] { OnHookClipboard(); });
    if (auto* offset = dlg_.DlgItem<CNumEdit>(kOffsetField)) {
        connect(offset, &CNumEdit::notify, this, [this](int, int code) {
            if (code == WM_LBUTTONUP) OnOffsetField();
        });
    }
    static const int kTips[][2] = {{1054, 1233}, {1055, 1362}, {1056, 1363}};
    for (const auto& t : kTips)
        if (QWidget* w = dlg_.control(t[0])) dlg_.ToolTip().AddTool(w, t[1]);

    dlg_.rewriteMemoryTxFrequencies = [panel = QPointer<CBandPanel>(this)] {
        if (panel) panel->RewriteMemoryTxFrequencies();
    };
    if (QClipboard* clipboard = QGuiApplication::clipboard())
        connect(clipboard, &QClipboard::dataChanged, this, &CBandPanel::OnClipboardChanged);

    // The band scale page takes the place the tab control keeps for it.
    if (QTabWidget* tabs = dlg_.tabCtrl(); tabs && tabs->count() > kBandsPage) {
        scale_ = new CScale(dlg_, *this);
        scale_->SetDialogFont(dlg_.GetDialogFontFace(), dlg_.GetDialogFontSize());
        if (scale_->Create(CScale::kTemplateId, &dlg_)) {
            const int current = tabs->currentIndex();
            QWidget* placeholder = tabs->widget(kBandsPage);
            const QString title = tabs->tabText(kBandsPage);
            tabs->removeTab(kBandsPage);
            if (placeholder && placeholder->objectName().startsWith(QLatin1String("page"))) placeholder->deleteLater();
            // The tab control shows the page when its tab is chosen; shown by hand it would lie
            // over whichever page is current.
            tabs->insertTab(kBandsPage, scale_, title);
            tabs->setCurrentIndex(current);
        } else {
            delete scale_;
            scale_ = nullptr;
        }
    }
    EnableReverseButton();
}

// ---------------------------------------------------------------------------------------------
// Helpers

void CBandPanel::send(std::uint8_t cmd, std::uint8_t sub, std::initializer_list<std::uint8_t> data) {
    std::array<std::uint8_t, kParamBufferSize> buffer{};
    int i = 0;
    for (std::uint8_t b : data) buffer[i++] = b;
    dlg_.SendCommand(cmd, sub, buffer.data(), false);
}

void CBandPanel::sendMode(int mode, int filter) {
    if (mode < 0 || mode > 0x08) return;
    // Without a known filter the radio keeps its own: filter 0 is no filter.
    if (filter >= 1 && filter <= 3)
        send(0x06, static_cast<std::uint8_t>(mode), {bcd1(filter)});
    else
        send(0x06, static_cast<std::uint8_t>(mode), {0xFD});
}

void CBandPanel::setMainDisplay(int hz) {
    dlg_.state.setMainFrequency(hz);
    dlg_.setValue(RigWindow::Main, kMainDisplay, hz);
}

bool CBandPanel::checked(int id) const {
    QWidget* c = dlg_.control(id);
    if (auto* b = qobject_cast<CMyBtnST*>(c)) return b->IsChecked();
    if (auto* a = qobject_cast<QAbstractButton*>(c)) return a->isChecked();
    return false;
}

void CBandPanel::setChecked(int id, bool on) { dlg_.setChecked(RigWindow::Main, id, on); }

bool CBandPanel::inRadioLimits(long long hz) const {
    return hz >= dlg_.state.freqLowerLimit && hz <= dlg_.state.freqUpperLimit;
}

void CBandPanel::EnterFrequency(int hz) {
    setMainDisplay(hz);
    std::uint8_t bcd[5] = {};
    if (FrequencyToBcd(hz, bcd, dlg_.state.freqLowerLimit, dlg_.state.freqUpperLimit) != 0)
        send(0x05, bcd[0], {bcd[1], bcd[2], bcd[3], bcd[4]});
    TrackBand();
}

// ---------------------------------------------------------------------------------------------
// Band tracking and the band menu

void CBandPanel::TrackBand() {
    RigState& st = dlg_.state;
    if (!st.bandTrackingOn) return;
    const int f = static_cast<int>(st.mainFrequency());
    const int band = bandTable.findBand(f);
    st.currentBand = band;
    auto* button = dlg_.DlgItem<CMyBtnST>(kBandButton);
    if (band >= 0) {
        BandEntry& e = bandTable.rows[band];
        if (button) button->setText(button->GetMenuItemText(kFirstBandMenuItem + band));
        e.frequency = f;
        if (st.modeCode <= 0x08) e.mode = st.modeCode;
        if (st.filterNumber >= 1 && st.filterNumber <= 3) e.filter = st.filterNumber;
        UpdateTuningScale(e.lowerLimit, e.upperLimit, f);
    } else {
        UpdateTuningScale(-1, -1, f);
        if (button) button->setText(BandTable::rowName(kGeneralBand));
    }
}

void CBandPanel::UpdateTuningScale(int low, int high, int hz) {
    if (!scaleRange_.update(low, high, hz, dlg_.state.freqLowerLimit)) return;
    const bool inBand = low != -1;
    QWidget* bandSlider = dlg_.control(kBandSlider);
    QWidget* generalSlider = dlg_.control(kGeneralSlider);
    if (bandSlider) bandSlider->setVisible(inBand);
    if (generalSlider) generalSlider->setVisible(!inBand);
    if (auto* s = qobject_cast<QSlider*>(inBand ? bandSlider : generalSlider)) {
        const QSignalBlocker block(s);
        s->setRange(scaleRange_.low, scaleRange_.high);
        s->setValue(hz);
        s->update();
    }
    if (scale_) scale_->ShowFrequency(hz);
}

void CBandPanel::SelectBand(int band, int hz) {
    if (band < 0 || band >= kBandRows) return;
    RigState& st = dlg_.state;
    st.bandTrackingOn = 0;
    const BandEntry& e = bandTable.rows[band];
    const int f = hz != 0 && hz >= e.lowerLimit && hz <= e.upperLimit ? hz : e.frequency;
    setMainDisplay(f);
    std::uint8_t bcd[5] = {};
    if (FrequencyToBcd(f, bcd, st.freqLowerLimit, st.freqUpperLimit) != 0)
        send(0x05, bcd[0], {bcd[1], bcd[2], bcd[3], bcd[4]});
    sendMode(e.mode, e.mode == mode::kWfm ? 1 : e.filter);
    dlg_.Resync();
    st.bandTrackingOn = 1;
    TrackBand();
}

void CBandPanel::SaveSettings() { bandTable.save(dlg_.ini()); }

// ---------------------------------------------------------------------------------------------
// Band stacking

void CBandPanel::OnBandStack(int reg) {
    int choice = 0;
    if (chooseBandStackAction) {
        choice = chooseBandStackAction();
    } else {
        CBandStacking ask;
        if (ask.DoModal() == IDOK) choice = ask.choice;
    }
    if (choice == 1)
        RecallBandStack(reg);
    else if (choice == 2)
        SaveBandStack(reg);
}

PanelSetting CBandPanel::CurrentSetting() const {
    const RigState& st = dlg_.state;
    PanelSetting s;
    s.frequencyHz = static_cast<int>(st.mainFrequency());
    s.otherVfoFrequencyHz = static_cast<int>(st.otherVfoFrequency);
    if (auto* offset = dlg_.DlgItem<CNumEdit>(kOffsetField)) s.duplexOffsetKHz = offset->GetValue();
    s.mode = st.modeCode;
    s.filter = st.filterNumber;
    s.dupPlus = checked(kDupPlus);
    s.dupMinus = checked(kDupMinus);
    s.split = checked(kSplitButton);
    s.tone = checked(kToneButton);
    s.tsql = checked(kTsqlButton);
    s.dtcs = checked(kDtcsButton);
    s.toneText = dlg_.GetDlgItemText(kToneField);
    s.tsqlText = dlg_.GetDlgItemText(kTsqlField);
    s.dtcsText = dlg_.GetDlgItemText(kDtcsField);
    s.modeText = dlg_.GetDlgItemText(kModeButton);
    s.otherVfoFilter = st.otherVfoFilter;
    if (s.filter < 1 || s.filter > 3) s.filter = FilterNumberFromText(dlg_.GetDlgItemText(kFilterButton));
    return s;
}

bool CBandPanel::RecallBandStack(int reg) {
    RigState& st = dlg_.state;
    st.bandStackSlot.fill(0);
    const std::uint8_t code = bandStackCode(st.currentBand);
    const std::uint8_t regCode = bcd1(reg);
    send(0x1A, 0x01, {code, regCode, 0xFF});
    const std::uint64_t read = dlg_.LastQueuedSequence();
    const auto answered = [&st, code, regCode] {
        return st.closing || (st.bandStackSlot[0] == code && st.bandStackSlot[1] == regCode);
    };
    // As long as the read may take, not a fixed second: over a slow or distant link, or behind
    // the polling's reads on a busy machine, the register comes later, and the recall would do
    // nothing.
    dlg_.waitFor(kRegisterReadBoundMs, [&] { return answered() || dlg_.commandThread.HasSettled(read); });
    if (!answered()) dlg_.waitFor(kAnswerHandOverMs, answered);
    if (st.closing || st.bandStackSlot[0] != code || st.bandStackSlot[1] != regCode) return false;
    BandStackData data{};
    std::copy(st.bandStackSlot.begin(), st.bandStackSlot.end(), data.begin());
    const int hz = bandStackFrequency(data);
    if (!inRadioLimits(hz)) return false;

    CFrontPanel* panel = dlg_.frontPanel();
    if (!panel) return false;
    FrontPanelLogic& logic = panel->logic();

    EnterFrequency(hz);
    // The mode and filter as the menus set them: the radio's mode is read back and the whole
    // panel read again.
    logic.SetMode(data[7]);
    logic.SetFilter(Bcd1ToNumber(data[8]));
    // The answers of that read show the radio as it was before the register: they are taken in
    // first, or arriving late they would put the old tones and functions back on the panel.
    dlg_.waitFor(kRecallReadWaitMs, [this] { return dlg_.engineIdle(); });
    if (st.closing) return false;

    logic.SetTone(QString::asprintf("%.1f", ToneBcdToHz(data.data() + 10)), 0);
    logic.SetTone(QString::asprintf("%.1f", ToneBcdToHz(data.data() + 13)), 1);
    logic.SetDtcs(DtcsBcdToText(data.data() + 16));

    // Every duplex and tone function switched off through its own button, then on what the
    // register holds: the duplex buttons send their direction only in FM.
    const auto press = [&logic](int id) {
        if (id == kDupPlus || id == kDupMinus)
            id == kDupPlus ? logic.OnDupPlus() : logic.OnDupMinus();
        else
            logic.ToggleFunction(id);
    };
    for (int id : {kDupMinus, kDupPlus, kToneButton, kTsqlButton, kDtcsButton}) {
        setChecked(id, true);
        press(id);
    }
    const int direction = data[9] >> 4;
    const int toneFunction = data[9] & 0x0F;
    if (direction == 1) press(kDupMinus);
    if (direction == 2) press(kDupPlus);
    if (toneFunction == 1) press(kToneButton);
    if (toneFunction == 2) press(kTsqlButton);
    if (toneFunction == 3) press(kDtcsButton);
    return true;
}

void CBandPanel::SaveBandStack(int reg) {
    RigState& st = dlg_.state;
    st.bandStackSlot.fill(0);
    PanelSetting s = CurrentSetting();
    if (s.filter < 1 || s.filter > 3) s.filter = 1;
    const BandStackData data = buildBandStackRegister(st.currentBand, reg, s);
    std::copy(data.begin(), data.end(), st.bandStackSlot.begin());
    std::array<std::uint8_t, kParamBufferSize> buffer{};
    std::copy(data.begin(), data.end(), buffer.begin());
    dlg_.SendCommand(0x1A, 0x01, buffer.data(), false);
}

void CBandPanel::OnStoreMemory() {
    MemoryHost* host = memoryHost ? memoryHost : dlg_.memoryBankHost();
    std::array<CDlgMem*, kBankCount> editors = bankEditors;
    bool given = false;
    for (CDlgMem* e : editors) given = given || e;
    if (!given) std::copy(g_pDlgMem, g_pDlgMem + kBankCount, editors.begin());
    if (!host) return;
    storeCurrentSetting(*host, editors.data(), memoryFieldsFromPanel(CurrentSetting()), &dlg_);
}

// ---------------------------------------------------------------------------------------------
// Duplex

void CBandPanel::EnableReverseButton() {
    if (QWidget* rev = dlg_.control(kReverseButton)) rev->setEnabled(checked(kDupPlus) || checked(kDupMinus));
}

void CBandPanel::ShowTxFrequency() {
    // The second display works out the transmit frequency of a shift (or, with none, shows the
    // other VFO's own frequency) itself, from the buttons, the main frequency and the offset.
    dlg_.updateSubDisplayLabel();
}

void CBandPanel::OnReverse() {
    double offsetKHz = 0;
    if (auto* field = dlg_.DlgItem<CNumEdit>(kOffsetField)) offsetKHz = field->GetValue();
    RigState& st = dlg_.state;
    const ReversePlan plan = planReverse(static_cast<int>(st.mainFrequency()), offsetKHz, checked(kDupPlus),
                                         checked(kDupMinus), st.freqLowerLimit, st.freqUpperLimit);
    if (!plan.active) {
        EnableReverseButton();
        return;
    }
    dlg_.setBusy(true);
    setMainDisplay(plan.receiveHz);
    dlg_.setValue(RigWindow::Main, kSecondDisplay, plan.receiveHz);
    if (plan.send) {
        std::uint8_t bcd[5] = {};
        FrequencyToBcd(plan.receiveHz, bcd, st.freqLowerLimit, st.freqUpperLimit);
        send(0x05, bcd[0], {bcd[1], bcd[2], bcd[3], bcd[4]});
        send(0x0F, 0x10, {});
        send(0x0F, plan.dupMinus ? 0x11 : 0x12, {});
        setChecked(kDupPlus, plan.dupPlus);
        setChecked(kDupMinus, plan.dupMinus);
        // The rig state follows the buttons, so polling and the memories see the new direction.
        st.dupPlus = plan.dupPlus ? 1 : 0;
        st.dupMinus = plan.dupMinus ? 1 : 0;
    }
    ShowTxFrequency();
    EnableReverseButton();
    TrackBand();
    dlg_.setBusy(false);
}

void CBandPanel::OnOffsetField() {
    CDupSet ask(&dlg_);
    if (auto* field = dlg_.DlgItem<CNumEdit>(kOffsetField)) ask.offsetKhz = static_cast<int>(field->GetValue());
    if (ask.DoModal() != IDOK) return;
    SendDuplexOffset(ask.offsetKhz);
}

bool CBandPanel::SendDuplexOffset(int kHz) {
    if (kHz < 0 || kHz > 9999) return false;
    dlg_.state.duplexOffsetKHz = kHz;
    dlg_.setValue(RigWindow::Main, kOffsetField, kHz);
    std::array<std::uint8_t, kParamBufferSize> buffer{};
    std::uint8_t sub = 0;
    DuplexOffsetToBcd(kHz, sub, buffer.data());
    dlg_.SendCommand(0x0D, sub, buffer.data(), false);
    ShowTxFrequency();
    dlg_.ReadDuplexOffsets();
    return true;
}

void CBandPanel::RewriteMemoryTxFrequencies() {
    if (dlg_.state.closing) return;
    DuplexRewriteHooks hooks;
    // A progress window of its own, beside the one of an operation under way (the start-up's):
    // captioned with what it does, the position alone in its status line, no Abort.
    std::unique_ptr<CProgressDlg> progress;
    hooks.progress = [this, &progress](int position) {
        if (position == 0) {
            progress = std::make_unique<CProgressDlg>();
            if (!progress->Create()) {
                progress.reset();
                return;
            }
            progress->SetCaption(dlg_.Text(1298));
            progress->SetRange(1, 495);
            progress->SetStep(1);
            progress->HideCancelButton();
        } else if (progress) {
            progress->SetPos(position);
        }
    };
    // The editors of the rig model in use keep the banks.
    const auto editor = [this](int bank) -> CDlgMem* {
        if (bankEditors[bank - 1]) return bankEditors[bank - 1];
        if (dlg_.state.rigModel == kRigIc7100) return g_pDlgMem7100[bank - 1];
        return g_pDlgMem[bank - 1];
    };
    hooks.saveBank = [editor](int bank) {
        CDlgMem* e = editor(bank);
        return !e || e->SaveBank();
    };
    hooks.loadBank = [editor](int bank) {
        if (CDlgMem* e = editor(bank)) e->LoadBank();
    };
    const DuplexRewriteResult result = rewriteDuplexMemories(dlg_.dataFolder, dlg_.state.dupOffsetHz, dlg_.ini(), hooks);
    if (progress) progress->DestroyWindow();
    if (!result.error.isEmpty()) vyx::tellSaveFailed(dlg_.language().FormatMessageId(113, {result.error}));
}

// ---------------------------------------------------------------------------------------------
// Clipboard tuning

ClipboardSettings CBandPanel::clipboardSettings() const {
    ClipboardSettings s;
    // The markers as the PTT window's Setup last left them.
    s.pttOn = dlg_.ptt.copyOn;
    s.pttOff = dlg_.ptt.copyOff;
    s.decimalMark = clusterDecimal;
    s.multiplier = clusterMultiplier;
    s.lowerLimit = dlg_.state.freqLowerLimit;
    s.upperLimit = dlg_.state.freqUpperLimit;
    return s;
}

void CBandPanel::OnHookClipboard() {
    const bool on = !checked(kHookButton);
    setChecked(kHookButton, on);
    dlg_.ini().WriteInt(QStringLiteral("CurrentSet"), QStringLiteral("Cluster"), on ? 1 : 0);
}

void CBandPanel::OnClipboardChanged() {
    if (dlg_.state.closing || dlg_.state.startingUp || !checked(kHookButton)) return;
    QClipboard* clipboard = QGuiApplication::clipboard();
    if (!clipboard) return;
    const QString text = clipboard->text();
    if (text.isEmpty()) return;
    HandleClipboardText(text);
}

void CBandPanel::HandleClipboardText(const QString& text) {
    const ClipboardRequest r = readClipboardText(text, clipboardSettings());
    switch (r.kind) {
    case ClipboardRequest::PttOn:
    case ClipboardRequest::PttOff: {
        // Through the PTT window, as every way of keying (which refuses once the program ends).
        dlg_.SetPtt(r.kind == ClipboardRequest::PttOn);
        break;
    }
    case ClipboardRequest::Tune: TuneToSpot(r.hz); break;
    case ClipboardRequest::Nothing: break;
    }
}

void CBandPanel::TuneToSpot(int hz) {
    RigState& st = dlg_.state;
    EnterFrequency(hz);
    const int f = inRadioLimits(hz) ? hz : 0;
    if (clusterAutoMode == 1) sendMode(bandTable.spotMode(f), st.filterNumber);
    dlg_.Resync();
}
