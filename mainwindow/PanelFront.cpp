#include "mainwindow/PanelFront.h"

#include "app/IC7000VYXApp.h"
#include "controls/ButtonST.h"
#include "controls/ControlNotify.h"
#include "controls/NumEdit.h"
#include "controls/SmallDialogs.h"
#include "controls/Sliders.h"
#include "mainwindow/IC7000VYXDlg.h"
#include "mainwindow/PanelLogic.h"
#include "mainwindow/TonePicker.h"
#include "mainwindow/TxRx.h"
#include "memories/MemPage.h"
#include "memories/MemoryPickers.h"

#include <QAbstractButton>
#include <QApplication>
#include <QLabel>
#include <QMouseEvent>
#include <QSlider>
#include <QWheelEvent>

#include <climits>

using namespace vyx;

namespace {
// Labels that take a value typed by hand on a right-button release.
constexpr int kHandLabels[] = {pid::kWidthLabel, pid::kPbtInnerLabel, pid::kPbtOuterLabel, pid::kPbtTotalLabel,
                               pid::kAgcTimeLabel};
constexpr int kBandTuningSlider = 1236, kGeneralTuningSlider = 1250;
}  // namespace

CFrontPanel::CFrontPanel(CIC7000VYXDlg& dialog) : QObject(&dialog), dlg_(dialog), logic_(dialog.state, *this) {
    connectControls();
    if (!theApp.keys.target()) theApp.keys.setTarget(this);
}

CFrontPanel::~CFrontPanel() {
    if (theApp.keys.target() == this) theApp.keys.setTarget(nullptr);
}

void CFrontPanel::connectControls() {
    // Buttons: the dialog runs registered handlers before its own commands.
    for (int id = 1210; id <= 1227; ++id)
        if (const int s = FrontPanelLogic::StepOfButton(id)) dlg_.onCommand(id, [this, s] { logic_.StepFrequency(s); });
    dlg_.onCommand(pid::kVfoA, [this] { logic_.OnVfoA(); });
    dlg_.onCommand(pid::kVfoB, [this] { logic_.OnVfoB(); });
    dlg_.onCommand(pid::kVfoEqual, [this] { logic_.OnVfoAEqualsB(); });
    dlg_.onCommand(pid::kSplit, [this] { logic_.OnSplit(); });
    dlg_.onCommand(pid::kShape, [this] { logic_.OnShape(); });
    dlg_.onCommand(pid::kWidthDefault, [this] { logic_.OnFilterWidthDefault(); });
    dlg_.onCommand(pid::kWidthDown, [this] { logic_.StepFilterWidth(false); });
    dlg_.onCommand(pid::kWidthUp, [this] { logic_.StepFilterWidth(true); });
    dlg_.onCommand(pid::kPbtInnerDown, [this] { logic_.StepPbtInner(false); });
    dlg_.onCommand(pid::kPbtInnerUp, [this] { logic_.StepPbtInner(true); });
    dlg_.onCommand(pid::kPbtOuterDown, [this] { logic_.StepPbtOuter(false); });
    dlg_.onCommand(pid::kPbtOuterUp, [this] { logic_.StepPbtOuter(true); });
    dlg_.onCommand(pid::kPbtBothDown, [this] { logic_.StepPbtBoth(false); });
    dlg_.onCommand(pid::kPbtBothUp, [this] { logic_.StepPbtBoth(true); });
    dlg_.onCommand(pid::kAgcTimeDown, [this] { logic_.StepAgcTimeConstant(false); });
    dlg_.onCommand(pid::kAgcTimeUp, [this] { logic_.StepAgcTimeConstant(true); });
    dlg_.onCommand(pid::kSpeech, [this] { logic_.OnSpeech(); });
    dlg_.onCommand(pid::kNbDefault, [this] { logic_.OnNbDefault(); });
    dlg_.onCommand(pid::kNotchDefault, [this] { logic_.OnNotchDefault(); });
    for (int id : {pid::kAtt, pid::kPre, pid::kNb, pid::kNr, pid::kTone, pid::kTsql, pid::kDtcs, pid::kVsc, pid::kTpf,
                   pid::kVox, pid::kComp, pid::kMonitor, pid::kAnf, pid::kMnf1, pid::kMnf2, pid::kDupPlus,
                   pid::kDupMinus})
        dlg_.onCommand(id, [this, id] { logic_.ToggleFunction(id); });
    // Enter applies the frequency; Escape resynchronises. Neither closes the window.
    dlg_.onCommand(1, [this] { logic_.OnFrequencyEntered(); });
    dlg_.onCommand(2, [this] { dlg_.OnSync(); });

    // Menus of the Mode, Filter and AGC buttons.
    for (int id : {pid::kMode, pid::kFilter, pid::kAgc})
        if (auto* b = dlg_.DlgItem<CMyBtnST>(id))
            connect(b, &CButtonST::menuCommand, this, &CFrontPanel::onMenuCommand);
    if (auto* agc = dlg_.DlgItem<CMyBtnST>(pid::kAgc); agc && !agc->GetMenu()) {
        agc->AddMenuItem(pid::kAgcFast, QStringLiteral("FAST"));
        agc->AddMenuItem(pid::kAgcMid, QStringLiteral("MID"));
        agc->AddMenuItem(pid::kAgcSlow, QStringLiteral("SLOW"));
    }

    // Sliders: releases and right-button entries, and drags.
    for (QSlider* s : dlg_.findChildren<QSlider*>()) {
        const int id = controlIdOf(s);
        if (!logic_.IsLevelSlider(id)) continue;
        if (auto* m = qobject_cast<CMySliderControl*>(s)) {
            m->EnableMouseNotify();
            connect(m, &CMySliderControl::notify, this, &CFrontPanel::onControlNotify);
        }
        connect(s, &QSlider::valueChanged, this, [this, id] {
            if (!settingSlider_) logic_.SliderScrolled(id);
        });
    }
    // The main display: its right button types a frequency; it never keeps the focus, and
    // losing it sends the displayed frequency. Nobody types in it, so it never shows a
    // selection (a drag or a double click over it selects nothing).
    if (auto* e = dlg_.DlgItem<CNumEdit>(pid::kMainDisplay)) {
        e->EnableRightClickNotify();
        connect(e, &CNumEdit::notify, this, &CFrontPanel::onControlNotify);
        connect(e, &QLineEdit::selectionChanged, e, [e] {
            if (e->hasSelectedText()) e->deselect();
        });
        e->installEventFilter(this);
    }
    // Their right button is their own (the value typed by hand on its release): the window's
    // system menu does not open over them on the press.
    for (int id : kHandLabels)
        if (QWidget* w = dlg_.GetDlgItem(id)) {
            w->setContextMenuPolicy(Qt::PreventContextMenu);
            w->installEventFilter(this);
        }
    // The tuning sliders: a release tunes to the slider, the right button types a frequency.
    for (int id : {kBandTuningSlider, kGeneralTuningSlider})
        if (auto* z = dlg_.DlgItem<CZipSliderCtl>(id))
            connect(z, &CZipSliderCtl::notify, this, [this, z](int, int code) {
                if (code == 0x202)
                    logic_.TuneTo(z->value());
                else if (code == 0x205)
                    logic_.EnterFrequencyByHand(true);
            });
    for (int id : {pid::kToneField, pid::kTsqlField, pid::kDtcsField})
        if (QWidget* w = dlg_.GetDlgItem(id)) w->installEventFilter(this);
    // The wheel over the frequency area reaches the window when no control takes it.
    dlg_.installEventFilter(this);

    // The second display follows the main frequency, the offset and the duplex buttons however
    // they change.
    for (int id : {pid::kMainDisplay, pid::kOffsetField})
        if (auto* e = dlg_.DlgItem<CNumEdit>(id)) connect(e, &QLineEdit::textChanged, this, &CFrontPanel::subDisplaySourceChanged);
    for (int id : {pid::kDupPlus, pid::kDupMinus})
        if (auto* b = dlg_.DlgItem<CMyBtnST>(id)) connect(b, &CMyBtnST::checkedChanged, this, &CFrontPanel::subDisplaySourceChanged);
}

void CFrontPanel::subDisplaySourceChanged() {
    if (subDisplayDue_) return;
    subDisplayDue_ = true;
    QMetaObject::invokeMethod(
        this,
        [this] {
            subDisplayDue_ = false;
            dlg_.enableReverseButton();
            // A main display without a frequency (off line, or "Error" beside it after a broken
            // answer) leaves the second display to the next frequency.
            if (dlg_.state.mainFrequency() == 0) return;
            logic_.UpdateSubDisplayLabel();
        },
        Qt::QueuedConnection);
}

void CFrontPanel::onMenuCommand(int id) {
    if (id >= pid::kModeFirst && id <= pid::kModeLast) {
        const int index = id - pid::kModeFirst;
        logic_.SetMode(index == 9 ? mode::kDv : static_cast<std::uint8_t>(index));
    } else if (id >= pid::kFilterFirst && id <= pid::kFilterLast) {
        logic_.SetFilter(id - pid::kFilterFirst + 1);
    } else if (id >= pid::kAgcFast && id <= pid::kAgcSlow) {
        logic_.SetAgc(id - pid::kAgcFast + 1);
    } else if (id == pid::kAgcOff) {
        logic_.SetAgc(0);
    }
}

void CFrontPanel::onControlNotify(int id, int code) {
    if (id == pid::kMainDisplay) {
        if (code == 0x205) logic_.EnterFrequencyByHand();
        return;
    }
    if (!logic_.IsLevelSlider(id)) return;
    if (code == 0x202)
        logic_.SliderReleased(id);
    else if (code == 0x205)
        logic_.SliderByHand(id);
}

bool CFrontPanel::eventFilter(QObject* watched, QEvent* event) {
    if (watched == &dlg_) {
        if (event->type() == QEvent::Wheel) {
            auto* w = static_cast<QWheelEvent*>(event);
            wheelAt(w->position().toPoint(), w->angleDelta().y());
        }
        return false;
    }
    const int id = controlIdOf(watched);
    if (id == pid::kMainDisplay) {
        if (event->type() == QEvent::FocusIn) {
            // Handed on before the edit sees it: an edit that took the focus would start its
            // caret blinking (and select its text when the focus came by the tab chain) after
            // the focus had already left it.
            if (QWidget* mode = dlg_.GetDlgItem(pid::kMode)) {
                mode->setFocus(Qt::OtherFocusReason);
                return true;
            }
        } else if (event->type() == QEvent::FocusOut) {
            logic_.OnFrequencyEntered();
        }
        return false;
    }
    if (event->type() == QEvent::MouseButtonRelease &&
        static_cast<QMouseEvent*>(event)->button() == Qt::LeftButton) {
        switch (id) {
        case pid::kToneField: logic_.OnToneField(0); return true;
        case pid::kTsqlField: logic_.OnToneField(1); return true;
        case pid::kDtcsField: logic_.OnDtcsField(); return true;
        default: break;
        }
    }
    if (event->type() == QEvent::MouseButtonRelease &&
        static_cast<QMouseEvent*>(event)->button() == Qt::RightButton) {
        switch (id) {
        case pid::kWidthLabel: logic_.SetFilterWidthByHand(); return true;
        case pid::kPbtInnerLabel: logic_.SetPbtByHand(1); return true;
        case pid::kPbtOuterLabel: logic_.SetPbtByHand(2); return true;
        case pid::kPbtTotalLabel: logic_.SetPbtByHand(3); return true;
        case pid::kAgcTimeLabel: logic_.SetAgcTimeConstantByHand(); return true;
        default: break;
        }
    }
    return false;
}

QRect CFrontPanel::wheelArea() const {
    if (QWidget* group = dlg_.GetDlgItem(pid::kWheelArea)) return group->geometry();
    // Without a group box: the main display and the step buttons.
    QRect area;
    for (int id : {pid::kMainDisplay, 1210, 1211, 1219, 1227})
        if (QWidget* w = dlg_.GetDlgItem(id)) area = area.united(w->geometry());
    return area;
}

bool CFrontPanel::wheelAt(const QPoint& pos, int verticalDelta) {
    if (!wheelArea().contains(pos)) return false;
    static const int kUp[9] = {1210, 1212, 1213, 1214, 1215, 1216, 1217, 1218, 1219};
    int edges[9];
    for (int i = 0; i < 9; ++i) {
        QWidget* b = dlg_.GetDlgItem(kUp[i]);
        edges[i] = b ? b->geometry().left() : INT_MAX;
    }
    const int stepHz = panel::WheelStepAt(pos.x(), edges);
    if (verticalDelta == 0 || stepHz == 0) return false;
    logic_.Wheel(verticalDelta, stepHz);
    return true;
}

// ---------------------------------------------------------------------------------------------
// PanelView over the main window's controls

bool CFrontPanel::checked(int id) const {
    QWidget* c = dlg_.GetDlgItem(id);
    if (auto* b = qobject_cast<CMyBtnST*>(c)) return b->IsChecked();
    if (auto* a = qobject_cast<QAbstractButton*>(c)) return a->isChecked();
    return false;
}

void CFrontPanel::setChecked(int id, bool on) { dlg_.setChecked(RigWindow::Main, id, on); }

QString CFrontPanel::text(int id) const { return dlg_.GetDlgItemText(id); }

void CFrontPanel::setText(int id, const QString& text) { dlg_.setText(RigWindow::Main, id, text); }

void CFrontPanel::setEnabled(int id, bool on) {
    if (QWidget* c = dlg_.GetDlgItem(id)) c->setEnabled(on);
}

int CFrontPanel::sliderPosition(int id) const {
    auto* s = qobject_cast<QSlider*>(dlg_.GetDlgItem(id));
    return s ? s->value() : 0;
}

void CFrontPanel::setSliderPosition(int id, int value) {
    settingSlider_ = true;
    dlg_.setSlider(RigWindow::Main, id, value);
    settingSlider_ = false;
    dlg_.update();
}

void CFrontPanel::setDisplay(int id, double hz) { dlg_.setValue(RigWindow::Main, id, hz); }

double CFrontPanel::displayValue(int id) const {
    auto* field = dlg_.DlgItem<CNumEdit>(id);
    return field ? field->GetValue() : 0;
}

void CFrontPanel::send(std::uint8_t cmd, std::uint8_t sub, std::uint8_t* data) {
    dlg_.SendCommand(cmd, sub, data, false);
}

void CFrontPanel::notifyListeners(int code, int value) { dlg_.NotifyListeners(code, value); }
void CFrontPanel::pause(int ms) { dlg_.PumpWait(ms); }
void CFrontPanel::visitOtherVfo(std::function<void()> visit) { dlg_.VisitOtherVfo(std::move(visit)); }
void CFrontPanel::pauseThen(int ms, std::function<void()> next) { dlg_.PauseThen(ms, std::move(next)); }
void CFrontPanel::leaveUsersChoice(std::function<void()> putBack, std::vector<vyx::PutBackCommand> atEnd) {
    dlg_.LeaveUsersChoice(std::move(putBack), std::move(atEnd));
}
void CFrontPanel::backToUsersChoice() { dlg_.BackToUsersChoice(); }
void CFrontPanel::resync() { dlg_.Resync(); }
void CFrontPanel::readAll() { dlg_.ReadAll(); }
void CFrontPanel::readAgcTimeConstant() { dlg_.poller().readAgcTimeConstant(); }
void CFrontPanel::modeChanged(std::uint8_t previous) { dlg_.modeChanged(previous); }
void CFrontPanel::trackBand() { dlg_.trackBand(); }
void CFrontPanel::enableReverseButton() { dlg_.enableReverseButton(); }
void CFrontPanel::showTxFrequency() { dlg_.ShowTxFrequency(); }

void CFrontPanel::leaveMemoryMode() {
    if (g_pMem) g_pMem->LeaveMemoryMode();
}

std::optional<double> CFrontPanel::askNumber(double initial, const QString& low, const QString& high) {
    if (numberHook) return numberHook(initial, low, high);
    CManualInput input(&dlg_);
    input.initialValue = initial;
    input.lowLimitText = low;
    input.highLimitText = high;
    if (input.DoModal() != IDOK) return std::nullopt;
    return input.result;
}

std::optional<int> CFrontPanel::askVfo() {
    if (vfoHook) return vfoHook();
    QApplication::beep();
    CSceltaVFO ask(&dlg_);
    if (ask.DoModal() != IDOK) return std::nullopt;
    return ask.selectedVfo;
}

std::optional<double> CFrontPanel::askTone(double current) {
    if (toneHook) return toneHook(current);
    double tone = current;
    if (!pickTone(tone)) return std::nullopt;
    return tone;
}

std::optional<QString> CFrontPanel::askDtcs(const QString& current) {
    if (dtcsHook) return dtcsHook(current);
    CDtcsSelect pick(&dlg_);
    pick.value = current;
    if (pick.DoModal() != IDOK) return std::nullopt;
    return pick.value;
}

// The hot key follows the PTT window's state, the one the program keyed.
bool CFrontPanel::transmitting() const { return g_pTxRx && g_pTxRx->transmitting != 0; }
int CFrontPanel::pttKey() const { return dlg_.ptt.key; }
void CFrontPanel::setPtt(bool on) { dlg_.SetPtt(on); }

void CFrontPanel::publishVfo(bool vfoA) { dlg_.ddeSetVfo(vfoA); }
void CFrontPanel::publishSplit(bool on) { dlg_.ddeSetSplit(on); }
void CFrontPanel::publishAltFrequency(double hz) { dlg_.ddeSetAltFrequency(hz); }

// The main window disabled (a sked's countdown runs, a long operation's progress stands for it)
// takes no input: the keys do not tune it either.
bool CFrontPanel::takesSteps() const { return dlg_.isEnabled(); }

void CFrontPanel::step(int index, bool up) {
    if (index < 0 || index > 7) return;
    int hz = 1;
    for (int i = index; i < 7; ++i) hz *= 10;
    logic_.StepFrequency(up ? hz : -hz);
}
