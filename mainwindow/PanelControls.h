#pragma once
// The front panel's behaviour without a window: what each control sends to the radio, and what
// the panel shows afterwards. The controls are reached by id through PanelView, which the main
// window's CFrontPanel implements over its widgets (and a test over plain values).
//
// Everything here runs on the UI thread.
#include "mainwindow/RigState.h"
#include "platform/EndLedger.h"

#include <QString>

#include <array>
#include <cstdint>
#include <functional>
#include <optional>

namespace vyx {

// Control ids of the front panel.
namespace pid {
constexpr int kMainDisplay = 1000, kSubDisplay = 1045, kSubLabel = 1043, kWheelArea = 1312;
constexpr int kVfoA = 1031, kVfoB = 1032, kVfoEqual = 4, kSplit = 1040;
constexpr int kMode = 1113, kFilter = 1028, kAgc = 1035, kShape = 1038, kWidthDefault = 1039;
constexpr int kWidthLabel = 1278, kWidthDown = 1232, kWidthUp = 1233;
constexpr int kPbtInnerLabel = 1283, kPbtInnerDown = 1228, kPbtInnerUp = 1229;
constexpr int kPbtOuterLabel = 1284, kPbtOuterDown = 1230, kPbtOuterUp = 1231;
constexpr int kPbtTotalLabel = 1298, kPbtBothDown = 1238, kPbtBothUp = 1237;
constexpr int kAgcTimeLabel = 1292, kAgcTimeDown = 1234, kAgcTimeUp = 1235;
constexpr int kAtt = 1030, kPre = 1034, kNb = 1036, kNr = 1044, kTone = 1037, kTsql = 1538, kDtcs = 1540;
constexpr int kVsc = 1061, kTpf = 1062, kVox = 1539, kComp = 1048, kMonitor = 1541, kAnf = 1057;
constexpr int kMnf1 = 1058, kMnf2 = 1059, kDupPlus = 1049, kDupMinus = 1051;
constexpr int kSpeech = 1542, kNbDefault = 1042, kNotchDefault = 1060, kReverse = 6;
constexpr int kToneField = 1011, kTsqlField = 1013, kDtcsField = 1014, kOffsetField = 1009;
constexpr int kPowerLabel = 1010, kNbLevelLabel = 1286, kNbWidthLabel = 1288, kNrLabel = 1290;
// Menu commands.
constexpr int kModeFirst = 32774, kModeLast = 32783, kFilterFirst = 32784, kFilterLast = 32786;
constexpr int kAgcFast = 32810, kAgcMid = 32811, kAgcSlow = 32812, kAgcOff = 32813;
}  // namespace pid

// What the panel logic needs of the window.
class PanelView {
public:
    virtual ~PanelView() = default;
    virtual bool checked(int id) const = 0;
    virtual void setChecked(int id, bool on) = 0;
    virtual QString text(int id) const = 0;
    virtual void setText(int id, const QString& text) = 0;
    virtual void setEnabled(int id, bool on) = 0;
    virtual int sliderPosition(int id) const = 0;
    virtual void setSliderPosition(int id, int value) = 0;
    // The main and second displays and the offset field (number fields).
    virtual void setDisplay(int id, double hz) = 0;
    virtual double displayValue(int id) const = 0;
    // The program's sender: nothing goes out off line.
    virtual void send(std::uint8_t cmd, std::uint8_t sub, std::uint8_t* data) = 0;
    virtual void notifyListeners(int code, int value) = 0;
    // Waits while the UI goes on.
    virtual void pause(int ms) = 0;
    // The visit of the other VFO when Split goes on: run now, or after the answer of the request
    // being served, with the read-backs.
    virtual void visitOtherVfo(std::function<void()> visit) = 0;
    // pause(ms), then next; queued as visitOtherVfo is.
    virtual void pauseThen(int ms, std::function<void()> next) = 0;
    // The radio is taken, for a read, away from what the user chose (the other VFO during
    // Split's visit) until backToUsersChoice(): what other programs ask for meanwhile waits, as
    // it would act there, and the end of the program first runs `putBack`, which queues the
    // frames that bring the radio back. Calls pair up, innermost first.
    virtual void leaveUsersChoice(std::function<void()> putBack, std::vector<vyx::PutBackCommand> atEnd) = 0;
    virtual void backToUsersChoice() = 0;
    virtual void resync() = 0;
    virtual void readAll() = 0;
    virtual void readAgcTimeConstant() = 0;
    // The window's handling of a new mode code (button text, listeners, then ApplyModeChange).
    virtual void modeChanged(std::uint8_t previous) = 0;
    // The memory page leaves memory mode (no memory selected).
    virtual void leaveMemoryMode() = 0;
    // The band panel's parts that follow a tuning or duplex change.
    virtual void trackBand() = 0;
    virtual void enableReverseButton() = 0;
    virtual void showTxFrequency() = 0;
    // The D-Bus items of the rig state.
    virtual void publishVfo(bool vfoA) = 0;
    virtual void publishSplit(bool on) = 0;
    virtual void publishAltFrequency(double hz) = 0;
    // A number typed by hand, between the two limit texts; nothing when cancelled.
    virtual std::optional<double> askNumber(double initial, const QString& low, const QString& high) = 0;
    // A CTCSS tone or a DTCS code picked by the user; nothing when cancelled.
    virtual std::optional<double> askTone(double current) = 0;
    virtual std::optional<QString> askDtcs(const QString& current) = 0;
    // Which VFO is in use, asked of the user: 1 VFO A, 0 VFO B; nothing when cancelled.
    virtual std::optional<int> askVfo() = 0;
};

class FrontPanelLogic {
public:
    FrontPanelLogic(RigState& state, PanelView& view);

    // ---- frequency and VFOs ----
    void OnFrequencyEntered();
    void StepFrequency(int deltaHz);
    // The step of a step button (1210..1227), 0 for any other id.
    static int StepOfButton(int id);
    // The F2..F9 keys (virtual-key codes 113..120): 10 MHz .. 1 Hz, up with Shift.
    static int StepOfFunctionKey(int vk, bool shift);
    // A wheel turn over the frequency area: vertical delta (0 = no vertical turn) and the step
    // found under the pointer (0 = none).
    void Wheel(int verticalDelta, int step);
    void OnVfoA() { SelectVfo(0); }
    void OnVfoB() { SelectVfo(1); }
    void OnVfoAEqualsB();
    void OnSplit();
    // Split on: the other VFO is visited so that its frequency is read into the second display.
    void VisitOtherVfo();
    // The second display worked out again from what it shows (the duplex buttons, the main
    // frequency, the offset, the other VFO), with its label and the rig service's AltFreqDisplay.
    void UpdateSubDisplayLabel();
    bool AskVfoInUse();
    // A frequency typed by hand (right button on the main display, or on a tuning slider with
    // the limits written in Hz).
    void EnterFrequencyByHand(bool limitsInHz = false);
    // A tuning slider released at `hz`.
    void TuneTo(int hz);

    // ---- mode, filter, width, shape, passband, AGC ----
    // A mode the rig model does not have is never sent: false, and nothing changes.
    bool SetMode(std::uint8_t code);
    void SetFilter(int filter);
    void ShowFilter(int filter);
    void UpdateFilterWidth();
    void ShowFilterWidth(int hz);
    void StepFilterWidth(bool up);
    void SetFilterWidthByHand();
    void OnFilterWidthDefault();
    void ShowFilterShape(int value);
    void OnShape();
    void ShowPbt(int knob, int level);
    void StepPbtInner(bool up);
    void StepPbtOuter(bool up);
    void StepPbtBoth(bool up);
    void CenterPbt();
    void SetPbtByHand(int knob);  // 1 inner, 2 outer, 3 both
    void SetAgc(int speed);
    void ShowAgc(int speed);
    void ShowAgcTimeConstant(int code);
    void StepAgcTimeConstant(bool up);
    void SetAgcTimeConstantByHand();
    // The panel's part of a mode change: duplex buttons, the reads of a new mode, the shape.
    void ApplyModeChange();
    int agcSpeed() const { return agcSpeed_; }
    int filterShape() const { return filterShape_; }
    int pbtAverageLevel() const { return pbtAverage_; }
    QString otherVfoModeText;

    // ---- on/off functions and levels ----
    // The two-state button `id` switched over by the user; false for an unknown id.
    bool ToggleFunction(int id);
    void OnDupPlus() { Duplex(true); }
    void OnDupMinus() { Duplex(false); }
    void ShowDuplexButtons();
    void OnSpeech();
    void OnNbDefault();
    void OnNotchDefault();
    void ReadNbLevelAndWidth();
    void ReadNotchState();
    // The repeater tone (sub 0, field 1011) or tone-squelch tone (sub 1, field 1013) and the DTCS
    // code (field 1014): picked on a click of their field, sent with 1B 00 / 01 / 02.
    void OnToneField(int sub);
    void OnDtcsField();
    void SetTone(const QString& text, int sub);
    void SetDtcs(const QString& text);
    // Slider actions: left-button release, drag (WM_HSCROLL), right-button entry.
    bool IsLevelSlider(int id) const;
    void SliderReleased(int id);
    void SliderScrolled(int id);
    void SliderByHand(int id);

private:
    void SelectVfo(int vfo);
    // The radio back on `vfo` after a visit cut short (the program ends or is set up again):
    // the selection and what the panel and the listeners are told of it, without a new read.
    void BackToVfo(int vfo);
    void sendFrequency();
    void sendWidthIndex(int index);
    void sendPbt(std::uint8_t sub, int level);
    void stepPbt(int knob, bool up);
    void send(std::uint8_t cmd, std::uint8_t sub, std::initializer_list<std::uint8_t> data = {});
    void sendLevel(int id, int value);
    void showLevelLabel(int id, int value);
    int* storedLevel(int id);
    void Duplex(bool plus);

    RigState& state_;
    PanelView& view_;
    std::array<std::uint8_t, 255> buffer_{};
    int agcSpeed_ = 0;
    int filterShape_ = -1;
    int pbtAverage_ = 128;
    int lastWidthFilter_ = 0;
    int lastWidthMode_ = -1;
};

}  // namespace vyx
