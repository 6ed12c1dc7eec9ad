/*
 * Runs the compact bar that stands in for the main window. OnInitDialog wires its controls once
 * (tooltips, frequency display, level sliders, mode and filter menus, button commands) and then
 * marks the bar initialised, so notifications are heard and colours applied. The main window's
 * notifications enter through OnRemoteControl and only change what the controls show. User actions
 * leave through request to the main window's OnRemoteControl. afGain and squelchLevel are shared
 * by both paths, so a level already known is not sent again.
 */
#include "mainwindow/Mini.h"

#include "app/Conversions.h"
#include "app/IC7000VYXApp.h"
#include "controls/ButtonST.h"
#include "controls/ColourScheme.h"
#include "controls/ControlNotify.h"
#include "controls/NumEdit.h"
#include "controls/SmallDialogs.h"
#include "controls/Sliders.h"
#include "mainwindow/IC7000VYXDlg.h"
#include "mainwindow/PanelControls.h"
#include "shared/Ini.h"
#include "shared/Language.h"
#include "shared/Registry.h"
#include "shared/ToolTipLoc.h"

#include <QCloseEvent>
#include <QGuiApplication>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QSignalBlocker>
#include <QWindow>

#include <cmath>

using namespace vyx;

// The destructor clears this only while it still points at the window being destroyed.
CIC7000VYXMini* g_pMini = nullptr;

namespace {

// Remote-control codes the compact window hears and sends.
enum : int {
    RC_FREQUENCY = 0, RC_SET_FREQUENCY = 1, RC_MODE = 2, RC_FILTER = 4, RC_VFO_A = 9, RC_VFO_B = 10,
    RC_SMETER = 20, RC_ATT = 22, RC_SET_ATT = 23, RC_PRE = 24, RC_SET_PRE = 25, RC_AF_GAIN = 69,
    RC_SET_AF_GAIN = 70, RC_SQUELCH = 71, RC_SET_SQUELCH = 72,
};

}  // namespace

CIC7000VYXMini::CIC7000VYXMini() = default;

CIC7000VYXMini::~CIC7000VYXMini() {
    if (g_pMini == this) g_pMini = nullptr;
}

bool CIC7000VYXMini::Create(int templateId, QWidget* parent) {
    // Stays 0 until OnInitDialog has finished, so listening() reports false and ApplyColours does
    // nothing while controls are set up.
    initialised = 0;
    if (!CMyFontDialog::Create(templateId, parent)) return false;
    // A bar without caption or frame, a window of its own beside (not inside) the main window.
    setWindowFlags(Qt::Window | Qt::FramelessWindowHint);
    hide();
    return true;
}

bool CIC7000VYXMini::OnInitDialog() {
    if (mainDialog) setWindowIcon(mainDialog->windowIcon());
    // Pairs of (control id, string id); a control the template lacks gets no tooltip.
    static const int kTips[][2] = {{kFrequencyId, 1159}, {kAfGainId, 1340}, {kSquelchId, 1414}, {kModeId, 1008},
                                   {kVfoAId, 1014},      {kVfoBId, 1015},   {kAttId, 1188},     {kPreId, 1191},
                                   {kFilterId, 1009},    {kFullId, 1519},   {kExitId, 1017},    {kTopId, 1520}};
    for (const auto& t : kTips)
        if (QWidget* w = GetDlgItem(t[0])) ToolTip().AddTool(w, t[1]);

    if (auto* f = DlgItem<CNumEdit>(kFrequencyId)) {
        f->SetFormat(0, ',', 0, 0, 9, 0, 0, 1);
        f->EnableRightClickNotify();
        QFont font(GetDialogFontFace());
        // One and a half times the dialog font, truncated, at least 1 point: 8 points gives 12,
        // and 0 gives 1.
        font.setPointSize(std::max(1, int(GetDialogFontSize() * 1.5)));
        font.setWeight(QFont::Black);
        f->setFont(font);
        f->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    }
    // The S-meter text lets the press through, so that the bar is dragged by it too.
    if (QWidget* s = GetDlgItem(kSMeterId)) s->setAttribute(Qt::WA_TransparentForMouseEvents);
    for (int id : {kAfGainId, kSquelchId})
        if (auto* s = DlgItem<CMySliderControl>(id)) {
            // Positions arrive both from valueChanged and from the mouse notifications in
            // onControl; both reach sendLevel, which drops repeats.
            s->setRange(0, 100);
            s->EnableMouseNotify();
            connect(s, &QSlider::valueChanged, this, [this, id](int) { onSliderMoved(id); });
        }

    // The mode menu holds the model's mode names; the filter menu filters 1 to 3. Their commands
    // are the main window's.
    if (auto* b = DlgItem<CMyBtnST>(kModeId)) {
        // Without a main window the list is empty, which only clears the mode items.
        SetModeNames(mainDialog ? mainDialog->companionModeNames() : QStringList());
        connect(b, &CButtonST::menuCommand, this, [this](int id) {
            if (mainDialog) mainDialog->OnModeFilterMenu(id);
        });
    }
    if (auto* b = DlgItem<CMyBtnST>(kFilterId)) {
        for (int i = 0; i < 3; ++i) b->AddMenuItem(pid::kFilterFirst + i, QString::number(i + 1));
        connect(b, &CButtonST::menuCommand, this, [this](int id) {
            if (mainDialog) mainDialog->OnModeFilterMenu(id);
        });
    }
    onCommand(kFullId, [this] { OnFull(); });
    onCommand(kExitId, [this] { OnExit(); });
    onCommand(kTopId, [this] { OnTop(); });
    onCommand(kVfoAId, [this] { OnVfoA(); });
    onCommand(kVfoBId, [this] { OnVfoB(); });
    onCommand(kAttId, [this] { OnAtt(); });
    onCommand(kPreId, [this] { OnPre(); });
    new ControlNotifications(this, [this](int id, int code) { onControl(id, code); });
    // Set before ApplyColours, which returns at once while this is 0; from here on listening() is
    // true.
    initialised = 1;
    ApplyColours();
    return true;
}

void CIC7000VYXMini::ApplyColours() {
    if (!initialised || !mainDialog) return;
    // The main window's own colours, as it last applied them.
    const ColourScheme scheme = AppliedColourScheme(mainDialog);
    ApplyColourScheme(this, scheme, true);
    if (auto* f = DlgItem<CNumEdit>(kFrequencyId)) {
        QPalette p = f->palette();
        p.setColor(QPalette::Text, scheme.textLight);
        f->setPalette(p);
    }
    for (int id : {kAfGainId, kSquelchId})
        if (auto* s = DlgItem<QSlider>(id)) {
            // Signals are blocked because a range that clamps the value would emit valueChanged
            // and send a level request.
            const QSignalBlocker block(s);
            s->setRange(0, 100);
        }
    repaintAll();
}

void CIC7000VYXMini::SetModeNames(const QStringList& names) {
    auto* b = DlgItem<CMyBtnST>(kModeId);
    if (!b) return;
    // Every mode command id is removed first, so names from an earlier call never linger; a list
    // of 12 names shows its first 10.
    for (int id = pid::kModeFirst; id <= pid::kModeLast; ++id) b->RemoveMenuItem(id);
    for (int i = 0; i < names.size() && i < 10; ++i) b->AddMenuItem(pid::kModeFirst + i, names.at(i));
}

bool CIC7000VYXMini::isChecked(int id) const {
    if (auto* b = DlgItem<CMyBtnST>(id)) return b->IsChecked();
    return false;
}

void CIC7000VYXMini::setButtonChecked(int id, bool on) {
    if (auto* b = DlgItem<CMyBtnST>(id)) b->SetChecked(on);
}

int CIC7000VYXMini::OnRemoteControl(int code, int value) {
    switch (code) {
    case RC_FREQUENCY:
        if (auto* f = DlgItem<CNumEdit>(kFrequencyId)) f->SetValue(value);
        break;
    case RC_MODE: SetDlgItemText(kModeId, ModeCodeToName(value - 1)); break;
    case RC_FILTER:
        SetDlgItemText(kFilterId, (mainDialog ? mainDialog->state.filterPrefix : QString()) + QString::number(value));
        break;
    case RC_VFO_A:
        setButtonChecked(kVfoAId, true);
        setButtonChecked(kVfoBId, false);
        break;
    case RC_VFO_B:
        setButtonChecked(kVfoAId, false);
        setButtonChecked(kVfoBId, true);
        break;
    case RC_SMETER:
        // Values under 10 read as S units; from 10 each step adds 10: 10 gives S 9+10, 12 gives
        // (60 - 45) * 2 = S 9+30, 15 gives S 9+60.
        SetDlgItemText(kSMeterId, value < 10 ? QStringLiteral("S %1").arg(value)
                                             : QStringLiteral("S 9+%1").arg((value * 5 - 45) * 2));
        break;
    case RC_ATT:
        setButtonChecked(kAttId, value != 0);
        // Any nonzero value checks ATT, but only the value 1 also unchecks the preamp; PRE below
        // mirrors this.
        if (value == 1) setButtonChecked(kPreId, false);
        break;
    case RC_PRE:
        setButtonChecked(kPreId, value != 0);
        if (value == 1) setButtonChecked(kAttId, false);
        break;
    case RC_AF_GAIN:
    case RC_SQUELCH: {
        (code == RC_AF_GAIN ? afGain : squelchLevel) = value;
        if (auto* s = DlgItem<QSlider>(code == RC_AF_GAIN ? kAfGainId : kSquelchId)) {
            const QSignalBlocker block(s);
            s->setValue(value);
            s->update();
        }
        break;
    }
    default: break;
    }
    return 0;
}

void CIC7000VYXMini::request(int code, int value) {
    // With no main window a request is dropped.
    if (mainDialog) mainDialog->OnRemoteControl(code, value);
}

// The buttons ask; the main window's notifications change what they show.
void CIC7000VYXMini::OnVfoA() { request(RC_VFO_A, 1); }
void CIC7000VYXMini::OnVfoB() { request(RC_VFO_B, 1); }
// Sends 1 when the ATT button reads checked at the moment the command is handled, else 0.
void CIC7000VYXMini::OnAtt() { request(RC_SET_ATT, isChecked(kAttId) ? 1 : 0); }
void CIC7000VYXMini::OnPre() { request(RC_SET_PRE, isChecked(kPreId) ? 1 : 0); }

void CIC7000VYXMini::sendLevel(int id, int position) {
    // The stored level filters duplicates: a drag to 40 sends one request even if the release
    // reports 40 again.
    int& stored = id == kAfGainId ? afGain : squelchLevel;
    if (position == stored) return;
    stored = position;
    request(id == kAfGainId ? RC_SET_AF_GAIN : RC_SET_SQUELCH, position);
}

void CIC7000VYXMini::onSliderMoved(int id) {
    if (auto* s = DlgItem<QSlider>(id)) sendLevel(id, s->value());
}

std::optional<double> CIC7000VYXMini::askNumber(double initial, const QString& low, const QString& high) {
    // A set numberHook replaces the dialog; otherwise CManualInput runs modal and anything but
    // IDOK is no answer.
    if (numberHook) return numberHook(initial, low, high);
    CManualInput input(this);
    input.initialValue = initial;
    input.lowLimitText = low;
    input.highLimitText = high;
    if (input.DoModal() != IDOK) return std::nullopt;
    return input.result;
}

void CIC7000VYXMini::onControl(int id, int code) {
    // Code 0x205 on the frequency display asks for a number bounded by the main window's limits,
    // shown as whole numbers.
    if (id == kFrequencyId && code == 0x205 && mainDialog) {
        auto* f = DlgItem<CNumEdit>(kFrequencyId);
        const double low = mainDialog->state.freqLowerLimit, high = mainDialog->state.freqUpperLimit;
        const auto value = askNumber(f ? f->GetValue() : 0, QString::number(qint64(low)), QString::number(qint64(high)));
        // A cancelled or out-of-range answer changes nothing; an accepted one is floored, so
        // 7050000.9 is shown and requested as 7050000.
        if (!value || *value < low || *value > high) return;
        if (f) f->SetValue(std::floor(*value));
        request(RC_SET_FREQUENCY, int(std::floor(*value)));
        return;
    }
    if (id != kAfGainId && id != kSquelchId) return;
    auto* s = DlgItem<QSlider>(id);
    if (!s) return;
    // Code 0x202 resends the position through sendLevel, which skips it if already sent.
    if (code == 0x202) {
        sendLevel(id, s->value());
    } else if (code == 0x205) {
        int& stored = id == kAfGainId ? afGain : squelchLevel;
        const auto value = askNumber(stored, QStringLiteral("0%"), QStringLiteral("100%"));
        // Only whole numbers 0..100 pass: 50.5 or 101 are dropped.
        if (!value || *value < 0 || *value > 100 || *value != std::floor(*value)) return;
        stored = int(*value);
        {
            const QSignalBlocker block(s);
            s->setValue(stored);
        }
        repaintAll();
        // Sent directly because stored already equals the value, and sendLevel would skip it.
        request(id == kAfGainId ? RC_SET_AF_GAIN : RC_SET_SQUELCH, stored);
    }
}

void CIC7000VYXMini::SetOnTop(bool on) {
    // Qt hides a visible window when its flags change, so it is shown again; the Top button is
    // updated even when the flag already matched.
    if (windowFlags().testFlag(Qt::WindowStaysOnTopHint) != on) {
        const bool shown = isVisible();
        setWindowFlag(Qt::WindowStaysOnTopHint, on);
        if (shown) show();
    }
    setButtonChecked(kTopId, on);
}

void CIC7000VYXMini::OnTop() {
    // Toggles from what the Top button shows, and keeps the choice under CurrentSet/MiniOnTop as 1
    // or 0.
    const bool on = !isChecked(kTopId);
    SetOnTop(on);
    if (mainDialog) mainDialog->ini().WriteInt(QStringLiteral("CurrentSet"), QStringLiteral("MiniOnTop"), on ? 1 : 0);
}

void CIC7000VYXMini::SavePosition() {
    if (!isVisible()) return;
    saveRect();
}

void CIC7000VYXMini::saveRect() {
    // A minimised or maximised rectangle is not saved. Bottom and Right are one past the last
    // pixel: a frame at top 100 and 30 high saves Bottom 130.
    if (isMinimized() || isMaximized()) return;
    const QRect r = frameGeometry();
    const QString section = QStringLiteral("Mini");
    writeProfileInt(section, QStringLiteral("Top"), r.top());
    writeProfileInt(section, QStringLiteral("Bottom"), r.top() + r.height());
    writeProfileInt(section, QStringLiteral("Left"), r.left());
    writeProfileInt(section, QStringLiteral("Right"), r.left() + r.width());
}

void CIC7000VYXMini::OnFull() {
    // Saved while still visible, since SavePosition ignores a hidden window.
    SavePosition();
    if (mainDialog) mainDialog->ShowFull();
    hide();
}

void CIC7000VYXMini::OnExit() {
    SavePosition();
    if (mainDialog) mainDialog->OnExit();
}

void CIC7000VYXMini::closeEvent(QCloseEvent* event) {
    // The close is refused; the bar goes back to the full window instead of being destroyed.
    event->ignore();
    OnFull();
}

void CIC7000VYXMini::hideEvent(QHideEvent* event) {
    // Qt has marked the window hidden already; its rectangle is still the one it had.
    if (!event->spontaneous()) saveRect();
    CMyFontDialog::hideEvent(event);
}

void CIC7000VYXMini::changeEvent(QEvent* event) {
    CMyFontDialog::changeEvent(event);
    if ((event->type() == QEvent::WindowStateChange && !isMinimized()) ||
        (event->type() == QEvent::ActivationChange && isActiveWindow() && !isMinimized()))
        repaintAll();
}

void CIC7000VYXMini::repaintAll() { RepaintAll(this); }

void CIC7000VYXMini::paintEvent(QPaintEvent* event) {
    CMyFontDialog::paintEvent(event);
    // A bar without caption, and with a thin border (the window manager draws none on it).
    QPainter p(this);
    p.setPen(QPen(AppliedColourScheme(this).backgroundLight, 1));
    p.setBrush(Qt::NoBrush);
    // Shrunk by one pixel so the 1-pixel pen's right and bottom edges fall inside the widget.
    p.drawRect(rect().adjusted(0, 0, -1, -1));
}

// Dragged by any point of its client area that no control takes.
void CIC7000VYXMini::mousePressEvent(QMouseEvent* event) {
    if (event->button() == Qt::LeftButton) {
        // The window manager's own move is tried first; otherwise the drag is done by hand,
        // keeping the cursor's offset from the frame's top-left corner.
        if (windowHandle() && windowHandle()->startSystemMove()) return;
        dragging_ = true;
        dragOffset_ = event->globalPosition().toPoint() - frameGeometry().topLeft();
        return;
    }
    CMyFontDialog::mousePressEvent(event);
}

void CIC7000VYXMini::mouseMoveEvent(QMouseEvent* event) {
    if (dragging_) {
        move(event->globalPosition().toPoint() - dragOffset_);
        return;
    }
    CMyFontDialog::mouseMoveEvent(event);
}

void CIC7000VYXMini::mouseReleaseEvent(QMouseEvent* event) {
    // Only a left-button release ends a manual drag.
    if (dragging_ && event->button() == Qt::LeftButton) {
        dragging_ = false;
        return;
    }
    CMyFontDialog::mouseReleaseEvent(event);
}
