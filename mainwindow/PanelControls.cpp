/*
 * Turns front-panel actions into command frames for the radio and into what the panel shows
 * afterwards, working only through RigState and the PanelView interface. Every frame goes out
 * through send(), which lays its data bytes into one shared zero-filled buffer that the view
 * reads. Two tables drive the generic controls: kFunctions for on/off buttons and kSliders for
 * level sliders. The level helpers look a control up in its table, store the value in RigState,
 * encode it and send it. Several methods hold a RigState flag (readingAll, tuning, levelSending)
 * only while they send, then set it back to 0. The Split visit pairs leaveUsersChoice with a later
 * backToUsersChoice, with pauseThen between the two VFO switches.
 */
#include "mainwindow/PanelControls.h"

#include "app/Conversions.h"
#include "mainwindow/PanelLogic.h"

#include <algorithm>
#include <cmath>

namespace vyx {

using namespace panel;

namespace {

// The lone data byte of the frames that ReadNbLevelAndWidth, ReadNotchState, UpdateFilterWidth and
// ApplyModeChange send.
constexpr std::uint8_t FF = 0xFF;

// Clamps before packing, so 150 goes out as 99 and -3 as 0; a value outside 0..99 is never passed
// to NumberToBcd1.
std::uint8_t bcd1(int v) {
    std::uint8_t b = 0;
    NumberToBcd1(&b, std::clamp(v, 0, 99));
    return b;
}

// The on/off functions sent as 16 <sub> 01/00, with the buttons a switch-on releases.
struct FunctionButton {
    int id;
    std::uint8_t sub;
    // Up to two button ids unchecked when this one switches on; 0 marks an empty slot, which
    // ToggleFunction skips.
    int releases[2];
};
// A switch-on of Tone, Tsql or Dtcs unchecks the other two. Pre releases Att, and ToggleFunction's
// own Att branch releases Pre in turn.
const FunctionButton kFunctions[] = {
    {pid::kPre, 0x02, {pid::kAtt, 0}},      {pid::kNb, 0x22, {0, 0}},
    {pid::kNr, 0x40, {0, 0}},               {pid::kTone, 0x42, {pid::kTsql, pid::kDtcs}},
    {pid::kTsql, 0x43, {pid::kTone, pid::kDtcs}}, {pid::kDtcs, 0x4B, {pid::kTsql, pid::kTone}},
    {pid::kVsc, 0x4C, {0, 0}},              {pid::kTpf, 0x4F, {0, 0}},
    {pid::kVox, 0x46, {0, 0}},              {pid::kComp, 0x44, {0, 0}},
    {pid::kMonitor, 0x45, {0, 0}},          {pid::kAnf, 0x41, {0, 0}},
    {pid::kMnf1, 0x48, {0, 0}},             {pid::kMnf2, 0x51, {0, 0}},
};

// Percent2 maps 0..100 through PercentToLevel and then into two bytes; Raw2 packs the value itself
// into two bytes; Byte1 packs it into one byte through bcd1.
enum class Coding { Percent2, Byte1, Raw2 };
struct LevelSlider {
    int id;
    std::uint8_t cmd, sub;
    std::uint8_t item[2];  // set-mode item of 1A 05; {0, 0} for the 14 levels
    // When set, the two item bytes come before the value in the frame.
    bool isItem;
    Coding coding;
    bool releaseWhenChanged;  // a release sends only a changed value
    bool scroll;              // dragging sends (when changed)
    // SliderByHand refuses a typed value above this and shows it as the upper limit.
    int high;                 // range 0..high
    int label;                // value label, 0 for none
    // Format applied to the value with QString::asprintf, e.g. "%d%%" turns 40 into "40%".
    const char* labelFormat;
};
// Ids with no storedLevel entry (1018-1023) never send on a drag, because SliderScrolled needs a
// stored value. They always send on release, since nothing stored can match.
const LevelSlider kSliders[] = {
    {1271, 0x14, 0x01, {0, 0}, false, Coding::Percent2, false, true, 100, 0, nullptr},
    {1025, 0x14, 0x02, {0, 0}, false, Coding::Percent2, false, true, 100, 0, nullptr},
    {1008, 0x14, 0x03, {0, 0}, false, Coding::Percent2, false, true, 100, 0, nullptr},
    {1012, 0x14, 0x0A, {0, 0}, false, Coding::Percent2, true, false, 100, pid::kPowerLabel, "%d%%"},
    {1018, 0x14, 0x0E, {0, 0}, false, Coding::Percent2, false, false, 100, 0, nullptr},
    {1019, 0x14, 0x16, {0, 0}, false, Coding::Percent2, false, false, 100, 0, nullptr},
    {1020, 0x14, 0x17, {0, 0}, false, Coding::Percent2, false, false, 100, 0, nullptr},
    {1022, 0x14, 0x0B, {0, 0}, false, Coding::Percent2, false, false, 100, 0, nullptr},
    {1023, 0x14, 0x15, {0, 0}, false, Coding::Percent2, false, false, 100, 0, nullptr},
    {1021, 0x1A, 0x05, {0x01, 0x17}, true, Coding::Byte1, false, false, 20, 0, nullptr},
    {1024, 0x1A, 0x05, {0x00, 0x65}, true, Coding::Percent2, true, true, 100, 0, nullptr},
    {1275, 0x1A, 0x05, {0x01, 0x12}, true, Coding::Percent2, false, true, 100, pid::kNbLevelLabel, "%d%%"},
    {1277, 0x1A, 0x05, {0x01, 0x13}, true, Coding::Percent2, false, true, 100, pid::kNbWidthLabel, "%d%%"},
    {1280, 0x1A, 0x05, {0x01, 0x14}, true, Coding::Byte1, false, true, 15, pid::kNrLabel, "%d"},
    {1281, 0x14, 0x0D, {0, 0}, false, Coding::Raw2, false, true, 255, 0, nullptr},
    {1293, 0x14, 0x1A, {0, 0}, false, Coding::Raw2, false, true, 255, 0, nullptr},
};

// Linear search over the table; nullptr for an id not in it, and each caller checks that before
// using the entry.
const LevelSlider* sliderOf(int id) {
    for (const auto& s : kSliders)
        if (s.id == id) return &s;
    return nullptr;
}

}  // namespace

// Holds references only: the state and the view must outlive this object.
FrontPanelLogic::FrontPanelLogic(RigState& state, PanelView& view) : state_(state), view_(view) {}

// The view gets a pointer without a length, so the buffer is zeroed first. The bytes after the new
// data are then zeros rather than the bytes of an earlier, longer frame.
void FrontPanelLogic::send(std::uint8_t cmd, std::uint8_t sub, std::initializer_list<std::uint8_t> data) {
    buffer_.fill(0);
    std::copy(data.begin(), data.end(), buffer_.begin());
    view_.send(cmd, sub, buffer_.data());
}

// ---------------------------------------------------------------------------------------------
// Frequency and VFOs

void FrontPanelLogic::sendFrequency() {
    // The main frequency is cut to int. FrequencyToBcd's first byte goes out as the sub byte and
    // the other four as data; when it returns false, nothing is sent.
    std::uint8_t b[5] = {};
    if (FrequencyToBcd(static_cast<int>(state_.mainFrequency()), b, state_.freqLowerLimit, state_.freqUpperLimit))
        send(0x05, b[0], {b[1], b[2], b[3], b[4]});
}

void FrontPanelLogic::OnFrequencyEntered() {
    // Ignored while starting up. readingAll is raised only around the send and the band tracking.
    if (state_.startingUp) return;
    state_.readingAll = 1;
    sendFrequency();
    view_.trackBand();
    state_.readingAll = 0;
}

void FrontPanelLogic::StepFrequency(int deltaHz) {
    if (state_.startingUp) return;
    state_.tuning = 1;
    // The new frequency comes from SteppedFrequency within the radio's limits. The display is set
    // before the send, so the panel shows it even if the send is refused.
    const int hz = SteppedFrequency(state_.mainFrequency(), deltaHz, state_.freqLowerLimit, state_.freqUpperLimit);
    state_.setMainFrequency(hz);
    view_.setDisplay(pid::kMainDisplay, hz);
    sendFrequency();
    view_.trackBand();
    state_.tuning = 0;
}

int FrontPanelLogic::StepOfButton(int id) {
    // Index i of either table stands for 10^i Hz, up or down: 1213 (index 2) gives 100, 1222
    // (index 3) gives -1000, and 1219 gives 100000000.
    static const int kUp[9] = {1210, 1212, 1213, 1214, 1215, 1216, 1217, 1218, 1219};
    static const int kDown[9] = {1211, 1220, 1221, 1222, 1223, 1224, 1225, 1226, 1227};
    int step = 1;
    for (int i = 0; i < 9; ++i, step *= 10) {
        if (id == kUp[i]) return step;
        if (id == kDown[i]) return -step;
    }
    return 0;
}

int FrontPanelLogic::StepOfFunctionKey(int vk, bool shift) {
    // Only virtual keys 113..120 step. The step is 10^(120-vk), so 117 gives 1000 Hz; it is
    // negative without Shift.
    if (vk < 113 || vk > 120) return 0;
    int step = 1;
    for (int k = 120; k > vk; --k) step *= 10;  // F9 1 Hz .. F2 10 MHz
    return shift ? step : -step;
}

void FrontPanelLogic::Wheel(int verticalDelta, int step) {
    // A sideways turn (tilt wheel, touchpad) has no vertical part: it does not tune.
    if (verticalDelta == 0 || step == 0) return;
    // Only the sign of the delta is used, so each wheel event moves exactly one step, whatever its
    // size.
    state_.pollHoldOff = 10;
    StepFrequency(verticalDelta > 0 ? step : -step);
}

void FrontPanelLogic::SelectVfo(int vfo) {
    // Leaving the VFO in use: its frequency, mode text and filter are kept as the other VFO's
    // before the switch, because after it they belong to the VFO no longer shown. Selecting the
    // VFO already in use, or any vfo while currentVfo is unknown, skips this.
    if (state_.currentVfo == 1 - vfo) {
        state_.setOtherVfoFrequency(state_.mainFrequency());
        view_.setDisplay(pid::kSubDisplay, state_.subFrequency);
        otherVfoModeText = view_.text(pid::kMode);
        state_.otherVfoFilter = state_.filterNumber;
    }
    BackToVfo(vfo);
    view_.leaveMemoryMode();
    view_.resync();
}

void FrontPanelLogic::BackToVfo(int vfo) {
    // Sub 00 for VFO A and 01 for anything else; the listeners get code 75 with 1 for A and 2
    // otherwise. Nothing is read again here, unlike in SelectVfo.
    send(0x07, vfo == 0 ? 0x00 : 0x01);
    view_.setChecked(pid::kVfoA, vfo == 0);
    view_.setChecked(pid::kVfoB, vfo == 1);
    state_.currentVfo = vfo;
    view_.publishVfo(vfo == 0);
    view_.notifyListeners(75, vfo == 0 ? 1 : 2);
}

void FrontPanelLogic::OnVfoAEqualsB() {
    // The local copy is made before the 07 A0 frame goes out, so the second display and its label
    // change even before the radio is read again through resync.
    state_.setOtherVfoFrequency(state_.mainFrequency());
    // The other VFO takes this one's mode and filter too: its label says so.
    otherVfoModeText = view_.text(pid::kMode);
    state_.otherVfoFilter = state_.filterNumber;
    view_.setDisplay(pid::kSubDisplay, state_.subFrequency);
    UpdateSubDisplayLabel();
    send(0x07, 0xA0);
    view_.resync();
}

void FrontPanelLogic::OnSplit() {
    // The new state is the opposite of the button's. Switching on only unchecks the duplex buttons
    // and keeps dupPlus/dupMinus, which is how ShowDuplexButtons can restore the direction when
    // Split goes off.
    const bool on = !view_.checked(pid::kSplit);
    send(0x0F, on ? 0x01 : 0x00);
    view_.setChecked(pid::kSplit, on);
    if (on) {
        view_.setChecked(pid::kDupPlus, false);
        view_.setChecked(pid::kDupMinus, false);
        view_.visitOtherVfo([this] { VisitOtherVfo(); });
    } else {
        // The stored direction shows again only in a mode with duplex (FM and DV); a change of
        // mode into one shows it then.
        if (state_.modeCode == mode::kFm || state_.modeCode == mode::kDv) {
            ShowDuplexButtons();
        } else {
            view_.setChecked(pid::kDupPlus, false);
            view_.setChecked(pid::kDupMinus, false);
        }
        UpdateSubDisplayLabel();
    }
    view_.publishSplit(on);
}

void FrontPanelLogic::VisitOtherVfo() {
    // Split went off again before a queued visit came to run.
    if (!view_.checked(pid::kSplit)) return;
    // The VFO in use is taken from the buttons; with neither checked (-1) there is nothing to
    // visit and only the label is refreshed.
    const int home = view_.checked(pid::kVfoA) ? 0 : view_.checked(pid::kVfoB) ? 1 : -1;
    if (home < 0) {
        UpdateSubDisplayLabel();
        return;
    }
    // Until the radio is back on the VFO in use and the panel has read it again, what another
    // program asks for would act on the other VFO or read its values: it waits. A program that
    // ends meanwhile brings the radio back first.
    view_.leaveUsersChoice([this, home] { BackToVfo(home); }, {{0x07, std::uint8_t(home == 0 ? 0x00 : 0x01), {}}});
    // currentVfo is home here, so SelectVfo keeps home's values as the other VFO's and resyncs on
    // the other VFO. After the pause, SelectVfo(home) keeps what was just read as the other VFO's
    // frequency. The final zero pause then closes the leaveUsersChoice pair.
    SelectVfo(1 - home);
    view_.pauseThen(std::max(state_.replyWaitMs, state_.visitStayMs), [this, home] {
        SelectVfo(home);
        UpdateSubDisplayLabel();
        view_.pauseThen(0, [this] { view_.backToUsersChoice(); });
    });
}

// The transmit frequency is clamped at 0. A result of 0 clears the label. Without a shift, the
// label is "VFO B:" or "VFO A:" by currentVfo, or the bare number when it is unknown, followed by
// "  <mode> F<n>" only when otherVfoFilter >= 0.
void FrontPanelLogic::UpdateSubDisplayLabel() {
    const bool plus = view_.checked(pid::kDupPlus);
    const bool minus = view_.checked(pid::kDupMinus);
    const bool shift = plus || minus;
    // The second display follows what it shows at every call, whoever changed it (a button, a
    // key, another program, a memory, the radio read back): while a duplex shift is on, the
    // frequency the radio transmits on, the main frequency moved by the offset (nothing while the
    // main frequency is not known); with none, the other VFO's own frequency (nothing while it
    // is not known), never the transmit frequency of a shift gone nor this VFO's under the other
    // one's name.
    double sub = state_.otherVfoFrequency;
    if (shift) {
        // duplexTxFrequency gets the main frequency cut to int and the offset field's value, with
        // both button states.
        const int tx = state_.mainFrequency() <= 0
                           ? 0
                           : duplexTxFrequency(static_cast<int>(state_.mainFrequency()),
                                               view_.displayValue(pid::kOffsetField), plus, minus);
        sub = std::max(tx, 0);
    }
    state_.subFrequency = sub;
    view_.setDisplay(pid::kSubDisplay, sub);
    // The rig service's AltFreqDisplay tells what the label shows: nothing when it is empty.
    view_.publishAltFrequency(sub);
    // An exact compare is enough: sub is either the stored frequency or an int clamped to 0.
    if (sub == 0) {
        view_.setText(pid::kSubLabel, QString());
        return;
    }
    const QString shown = view_.text(pid::kSubDisplay);
    QString label;
    if (shift) {
        label = QStringLiteral("TX : ") + shown;
    } else {
        if (state_.currentVfo == 0)
            label = QStringLiteral("VFO B:");
        else if (state_.currentVfo == 1)
            label = QStringLiteral("VFO A:");
        label += shown;
        if (state_.otherVfoFilter >= 0)
            label += QStringLiteral("  ") + otherVfoModeText + QString::asprintf(" F%d", state_.otherVfoFilter);
    }
    view_.setText(pid::kSubLabel, label);
}

bool FrontPanelLogic::AskVfoInUse() {
    // A known VFO needs no question. Answer 1 selects VFO A, any other number VFO B, and a cancel
    // returns false with nothing sent. The pause lets the radio answer before the caller goes on.
    if (state_.currentVfo != kVfoUnknown) return true;
    const std::optional<int> choice = view_.askVfo();
    if (!choice) return false;
    if (*choice == 1)
        OnVfoA();
    else
        OnVfoB();
    view_.pause(state_.replyWaitMs);
    return true;
}

void FrontPanelLogic::TuneTo(int hz) {
    // State and display change first. When OnFrequencyEntered returns at once during start-up,
    // they change but nothing is sent.
    state_.setMainFrequency(hz);
    view_.setDisplay(pid::kMainDisplay, hz);
    OnFrequencyEntered();
}

void FrontPanelLogic::EnterFrequencyByHand(bool limitsInHz) {
    // The unit only changes the limit texts; the typed number is always compared with the limits
    // as it is.
    const QString unit = limitsInHz ? QStringLiteral(" Hz") : QString();
    const auto v = view_.askNumber(std::floor(state_.mainFrequency()), QString::number(state_.freqLowerLimit) + unit,
                                   QString::number(state_.freqUpperLimit) + unit);
    // A cancel or a value outside the limits changes nothing. An accepted value is floored, so
    // 14074.7 becomes 14074.
    if (!v || *v < state_.freqLowerLimit || *v > state_.freqUpperLimit) return;
    state_.setMainFrequency(std::floor(*v));
    view_.setDisplay(pid::kMainDisplay, std::floor(*v));
    OnFrequencyEntered();
}

// ---------------------------------------------------------------------------------------------
// Mode and filter

bool FrontPanelLogic::SetMode(std::uint8_t code) {
    // A mode the model lacks returns false before anything is sent or stored. Otherwise the 06
    // frame goes out, then 04 00, and then a full read.
    if (!state_.offersMode(code)) return false;
    state_.modeCode = code;
    buffer_.fill(0);
    buffer_[0] = 0xFD;  // no filter byte: the radio keeps its filter
    view_.send(0x06, code, buffer_.data());
    // The previous mode given as another one, so the mode is always applied to the panel.
    view_.modeChanged(static_cast<std::uint8_t>(code + 1));
    send(0x04, 0x00);
    view_.readAll();
    return true;
}

void FrontPanelLogic::SetFilter(int filter) {
    // Only filters 1..3. In WFM any request becomes filter 1 before the equality test, so asking
    // for 2 while WFM is already on 1 sends nothing.
    if (filter < 1 || filter > 3) return;
    if (state_.modeCode == mode::kWfm) filter = 1;
    if (filter == state_.filterNumber) return;
    // A filter change needs the mode it goes with; none is known before the radio told it.
    if (state_.modeCode == mode::kUnknown) return;
    state_.filterNumber = filter;
    // The filter goes as the data byte of 06 with the mode code as sub, followed by 04 00.
    send(0x06, state_.modeCode, {static_cast<std::uint8_t>(filter)});
    send(0x04, 0x00);
}

void FrontPanelLogic::ShowFilter(int filter) {
    // Shows the number but does not change filterNumber; UpdateFilterWidth still works from
    // state_.filterNumber.
    if (filter < 1 || filter > 3) return;
    view_.setText(pid::kFilter, state_.filterPrefix + QString::number(filter));
    UpdateFilterWidth();
}

void FrontPanelLogic::UpdateFilterWidth() {
    // Runs only when the filter or the mode changed since the last call. lastWidthMode_ starts at
    // -1, which no 8-bit mode code equals, so the first call always runs.
    if (state_.filterNumber == lastWidthFilter_ && state_.modeCode == lastWidthMode_) return;
    lastWidthFilter_ = state_.filterNumber;
    lastWidthMode_ = state_.modeCode;
    // Outside FM and WFM, the width and both PBT levels are only requested with FF frames, and
    // nothing is shown here.
    if (!IsFmOrWfm(state_.modeCode)) {
        send(0x1A, 0x03, {FF});
        send(0x14, 0x07, {FF});
        send(0x14, 0x08, {FF});
        return;
    }
    if (state_.modeCode == mode::kFm) {
        // FM filter 1 is 15000 Hz, 2 is 10000 and 3 is 7000; any other filter number keeps the
        // width it had. WFM is always 280000. Both PBT knobs are then set to the centre, 128.
        static const int kFm[3] = {15000, 10000, 7000};
        if (state_.filterNumber >= 1 && state_.filterNumber <= 3) state_.filterWidthHz = kFm[state_.filterNumber - 1];
    } else {
        state_.filterWidthHz = 280000;
    }
    state_.pbtInnerLevel = state_.pbtOuterLevel = 128;
    ShowFilterWidth(state_.filterWidthHz);
    ShowPbt(2, 128);
    ShowPbt(1, 128);
}

void FrontPanelLogic::ShowFilterWidth(int hz) {
    state_.filterWidthHz = hz;
    view_.setText(pid::kWidthLabel, FormatFilterWidth(hz));
}

// The index is clamped to 0..99 by bcd1 before it goes out.
void FrontPanelLogic::sendWidthIndex(int index) { send(0x1A, 0x03, {bcd1(index)}); }

void FrontPanelLogic::StepFilterWidth(bool up) {
    if (IsFmOrWfm(state_.modeCode)) return;
    // A negative index from SteppedWidthIndex sends nothing. After a step, the PBT is centred,
    // since the passband width changed.
    const int index = SteppedWidthIndex(state_.modeCode, state_.filterWidthHz, up);
    if (index < 0) return;
    state_.levelSending = 1;
    state_.filterWidthHz = FilterWidthToHz(state_.modeCode, index);
    sendWidthIndex(index);
    ShowFilterWidth(state_.filterWidthHz);
    CenterPbt();
    state_.levelSending = 0;
}

void FrontPanelLogic::SetFilterWidthByHand() {
    if (IsFmOrWfm(state_.modeCode)) return;
    const WidthRange r = FilterWidthRange(state_.modeCode);
    const auto v = view_.askNumber(state_.filterWidthHz, QStringLiteral("%1 Hz").arg(r.low),
                                   QStringLiteral("%1 Hz").arg(r.high));
    if (!v) return;
    const int hz = static_cast<int>(*v);
    // A cancel, a value outside the mode's range, or the width already set sends nothing. The cast
    // drops fractions, so 2400.9 counts as 2400.
    if (hz < r.low || hz > r.high || hz == state_.filterWidthHz) return;
    // The radio takes the width code below a width it does not have; that is what it shows.
    const int index = HzToFilterWidth(state_.modeCode, hz);
    state_.filterWidthHz = FilterWidthToHz(state_.modeCode, index);
    sendWidthIndex(index);
    ShowFilterWidth(state_.filterWidthHz);
    CenterPbt();
}

void FrontPanelLogic::OnFilterWidthDefault() {
    // 0 means there is no default for this mode and filter, and nothing is sent.
    const int hz = DefaultFilterWidth(state_.modeCode, state_.filterNumber);
    if (hz == 0) return;
    CenterPbt();
    state_.filterWidthHz = hz;
    sendWidthIndex(HzToFilterWidth(state_.modeCode, hz));
    ShowFilterWidth(hz);
}

void FrontPanelLogic::ShowFilterShape(int value) {
    // -1 disables the button and resets its text. -2 requests the shape and enables the button,
    // leaving filterShape_ as it was. 1 shows SOFT and 0 SHARP; any other value is only stored.
    if (value == -1) {
        view_.setEnabled(pid::kShape, false);
        view_.setText(pid::kShape, QStringLiteral("Shape"));
        return;
    }
    if (value == -2) {
        send(0x1A, 0x07, {FF});
        view_.setEnabled(pid::kShape, true);
        return;
    }
    filterShape_ = value;
    if (value == 1)
        view_.setText(pid::kShape, QStringLiteral("SOFT"));
    else if (value == 0)
        view_.setText(pid::kShape, QStringLiteral("SHARP"));
}

void FrontPanelLogic::OnShape() {
    // Toggles 1 to 0 and everything else, including the initial -1, to 1.
    const int next = filterShape_ == 1 ? 0 : 1;
    send(0x1A, 0x07, {static_cast<std::uint8_t>(next)});
    ShowFilterShape(next);
}

// ---------------------------------------------------------------------------------------------
// Passband tuning

void FrontPanelLogic::ShowPbt(int knob, int level) {
    // FM and WFM have no passband tuning: whatever levels the radio reports for the knobs, both
    // stand at the centre there.
    if (IsFmOrWfm(state_.modeCode)) level = 128;
    // The Hz shown for a level depends on the current mode and filter width. A knob other than 1
    // or 2 returns before the average and the total are touched.
    const PbtScale s = PbtScaleFor(state_.modeCode, state_.filterWidthHz);
    if (knob == 1) {
        state_.pbtInnerLevel = level;
        view_.setText(pid::kPbtInnerLabel, FormatShift(PbtLevelToHz(s, level)));
    } else if (knob == 2) {
        state_.pbtOuterLevel = level;
        view_.setText(pid::kPbtOuterLabel, FormatShift(PbtLevelToHz(s, level)));
    } else {
        return;
    }
    // Integer mean, so levels 120 and 131 give 125. The total label shows the sum of the two
    // shifts in Hz.
    pbtAverage_ = (state_.pbtInnerLevel + state_.pbtOuterLevel) / 2;
    view_.setText(pid::kPbtTotalLabel,
                  FormatShift(PbtLevelToHz(s, state_.pbtInnerLevel) + PbtLevelToHz(s, state_.pbtOuterLevel)));
}

void FrontPanelLogic::sendPbt(std::uint8_t sub, int level) {
    std::uint8_t b[2];
    // Level in two bytes through NumberToBcd2; sub 07 is the inner knob and 08 the outer, matching
    // ShowPbt's knobs 1 and 2.
    NumberToBcd2(b, level);
    send(0x14, sub, {b[0], b[1]});
}

void FrontPanelLogic::stepPbt(int knob, bool up) {
    if (IsFmOrWfm(state_.modeCode)) return;
    const PbtScale s = PbtScaleFor(state_.modeCode, state_.filterWidthHz);
    // Knob 3 steps from the average of the two levels and then sets both to the same level.
    const int from = knob == 1 ? state_.pbtInnerLevel : knob == 2 ? state_.pbtOuterLevel : pbtAverage_;
    // One step in Hz is added to the current shift and kept within ±limit. A scale with limit 0
    // always gives the centre, 128.
    const int shift = std::clamp(PbtLevelToHz(s, from) + (up ? s.step : -s.step), -s.limit, s.limit);
    const int level = s.limit == 0 ? 128 : HzToPbtLevel(s, shift);
    if (knob != 2) {
        sendPbt(0x07, level);
        ShowPbt(1, level);
    }
    if (knob != 1) {
        sendPbt(0x08, level);
        ShowPbt(2, level);
    }
}

void FrontPanelLogic::StepPbtInner(bool up) { stepPbt(1, up); }
void FrontPanelLogic::StepPbtOuter(bool up) { stepPbt(2, up); }
void FrontPanelLogic::StepPbtBoth(bool up) { stepPbt(3, up); }

void FrontPanelLogic::CenterPbt() {
    // Both knobs go to 128, each sent first and then shown.
    sendPbt(0x07, 128);
    ShowPbt(1, 128);
    sendPbt(0x08, 128);
    ShowPbt(2, 128);
}

void FrontPanelLogic::SetPbtByHand(int knob) {
    if (IsFmOrWfm(state_.modeCode)) return;
    const PbtScale s = PbtScaleFor(state_.modeCode, state_.filterWidthHz);
    // Knob 3 offers twice the limit, since the total is the sum of both shifts. The typed value is
    // halved, so 600 puts each knob at 300 (clamped to ±limit).
    const int span = knob == 3 ? 2 * s.limit : s.limit;
    const int from = knob == 1 ? state_.pbtInnerLevel : knob == 2 ? state_.pbtOuterLevel : pbtAverage_;
    const auto v = view_.askNumber(PbtLevelToHz(s, from), QStringLiteral("%1 Hz").arg(-span),
                                   QStringLiteral("%1 Hz").arg(span));
    if (!v) return;
    int hz = static_cast<int>(*v);
    if (knob == 3) hz /= 2;
    const int level = HzToPbtLevel(s, std::clamp(hz, -s.limit, s.limit));
    // Unlike stepPbt, no label is set here: each level frame is followed by an FF frame on the
    // same sub.
    if (knob != 2) {
        sendPbt(0x07, level);
        send(0x14, 0x07, {FF});
    }
    if (knob != 1) {
        sendPbt(0x08, level);
        send(0x14, 0x08, {FF});
    }
}

// ---------------------------------------------------------------------------------------------
// AGC

void FrontPanelLogic::SetAgc(int speed) {
    // Speeds 0..3 only. The AGC time constant is read again after the speed changes.
    if (speed < 0 || speed > 3) return;
    send(0x16, 0x12, {bcd1(speed)});
    ShowAgc(speed);
    view_.readAgcTimeConstant();
}

void FrontPanelLogic::ShowAgc(int speed) {
    const QString text = AgcSpeedText(speed);
    // A speed with no text leaves agcSpeed_ and the button unchanged.
    if (text.isEmpty()) return;
    agcSpeed_ = speed;
    view_.setText(pid::kAgc, text);
}

void FrontPanelLogic::ShowAgcTimeConstant(int code) {
    // Clamped to 0..kAgcTimeConstantMax. Code 0 shows the label without " s" and puts speed 0's
    // text on the AGC button; a code above 0 brings back the stored speed's text, and only when
    // that speed is above 0.
    code = std::clamp(code, 0, kAgcTimeConstantMax);
    state_.agcTimeConstant = code;
    QString text = AgcTimeConstantLabel(state_.modeCode, code);
    if (code > 0) {
        text += QStringLiteral(" s");
        if (agcSpeed_ > 0) view_.setText(pid::kAgc, AgcSpeedText(agcSpeed_));
    } else {
        view_.setText(pid::kAgc, AgcSpeedText(0));
    }
    view_.setText(pid::kAgcTimeLabel, text);
}

void FrontPanelLogic::StepAgcTimeConstant(bool up) {
    if (IsFmOrWfm(state_.modeCode)) return;
    // The label is updated before the frame goes out, inside the levelSending window.
    const int code = SteppedAgcTimeConstant(state_.agcTimeConstant, up);
    state_.levelSending = 1;
    ShowAgcTimeConstant(code);
    send(0x1A, 0x04, {bcd1(code)});
    state_.levelSending = 0;
}

void FrontPanelLogic::SetAgcTimeConstantByHand() {
    if (IsFmOrWfm(state_.modeCode)) return;
    const int high = AgcTimeConstantMaxSeconds(state_.modeCode);
    const QString shown = view_.text(pid::kAgcTimeLabel);
    // The current time is read back from the label: a label starting with "OFF" counts as 0,
    // otherwise its first word, so "0.3 s" gives 0.3.
    const double now = shown.startsWith(QLatin1String("OFF")) ? 0 : shown.section(QLatin1Char(' '), 0, 0).toDouble();
    const auto v = view_.askNumber(now, QStringLiteral("0 s"), QStringLiteral("%1 s").arg(high));
    // A time beyond the longest the mode has is that longest time.
    if (!v) return;
    // The cast drops fractions, so a typed 2.9 asks for 2 seconds.
    const int code = AgcTimeConstantForSeconds(state_.modeCode, static_cast<int>(*v));
    state_.levelSending = 1;
    ShowAgcTimeConstant(code);
    send(0x1A, 0x04, {bcd1(code)});
    state_.levelSending = 0;
}

void FrontPanelLogic::ApplyModeChange() {
    const std::uint8_t m = state_.modeCode;
    // FM and DV get their stored duplex direction back. Any other mode unchecks both buttons and
    // tells listeners 53 and 55 the value 0. In DV a new switch-on is still undone by Duplex,
    // which keys only FM.
    if (m == mode::kFm || m == mode::kDv) {
        ShowDuplexButtons();
    } else {
        view_.setChecked(pid::kDupPlus, false);
        view_.setChecked(pid::kDupMinus, false);
        view_.notifyListeners(53, 0);
        view_.notifyListeners(55, 0);
        // No shift in this mode: the second display shows the other VFO again at once.
        UpdateSubDisplayLabel();
    }
    // Requests for the levels, the width, the NB settings, the AGC speed and the notches follow in
    // this order, each as an FF frame.
    send(0x14, 0x03, {FF});
    send(0x14, 0x02, {FF});
    UpdateFilterWidth();
    ReadNbLevelAndWidth();
    send(0x16, 0x12, {FF});
    ReadNotchState();
    // DV, FM, WFM, AM, RTTY and RTTY-R have no shape: the button is disabled. Every other mode
    // requests it with -2. NB is disabled only in DV, FM and WFM.
    const bool noShape = m == mode::kDv || m == mode::kFm || m == mode::kWfm || m == mode::kAm ||
                         m == mode::kRtty || m == mode::kRttyR;
    ShowFilterShape(noShape ? -1 : -2);
    view_.setEnabled(pid::kNb, !(m == mode::kDv || m == mode::kFm || m == mode::kWfm));
}

// ---------------------------------------------------------------------------------------------
// On/off functions

bool FrontPanelLogic::ToggleFunction(int id) {
    // Att switching off sends 11 00 and then the FF form of 16 02, the sub that kFunctions gives
    // Pre.
    if (id == pid::kAtt) {
        const bool on = !view_.checked(id);
        view_.setChecked(id, on);
        if (on) {
            send(0x11, 0x12);
            view_.setChecked(pid::kPre, false);
        } else {
            send(0x11, 0x00);
            send(0x16, 0x02, {FF});
        }
        return true;
    }
    if (id == pid::kDupPlus || id == pid::kDupMinus) {
        // Both duplex buttons go through Duplex, which applies its own rules instead of the table.
        Duplex(id == pid::kDupPlus);
        return true;
    }
    for (const auto& f : kFunctions) {
        if (f.id != id) continue;
        const bool on = !view_.checked(id);
        view_.setChecked(id, on);
        // The data byte is 1 for on and 0 for off; only a switch-on releases the listed buttons.
        send(0x16, f.sub, {static_cast<std::uint8_t>(on ? 1 : 0)});
        if (on)
            for (int other : f.releases)
                if (other) view_.setChecked(other, false);
        return true;
    }
    return false;
}

void FrontPanelLogic::Duplex(bool plus) {
    // A switch-on takes effect only in FM: 0F 12 for plus or 0F 11 for minus, unchecking Split and
    // the other direction. In any other mode the button is unchecked again with nothing sent.
    // Switching off sends 0F 10 and clears only this direction's flag.
    const int id = plus ? pid::kDupPlus : pid::kDupMinus;
    const int partner = plus ? pid::kDupMinus : pid::kDupPlus;
    const bool on = !view_.checked(id);
    view_.setChecked(id, on);
    if (on && state_.modeCode == mode::kFm) {
        send(0x0F, plus ? 0x12 : 0x11);
        view_.setChecked(pid::kSplit, false);
        view_.setChecked(partner, false);
        state_.dupPlus = plus ? 1 : 0;
        state_.dupMinus = plus ? 0 : 1;
    } else if (on) {
        view_.setChecked(id, false);
    } else {
        send(0x0F, 0x10);
        (plus ? state_.dupPlus : state_.dupMinus) = 0;
    }
    UpdateSubDisplayLabel();
    view_.enableReverseButton();
    view_.showTxFrequency();
}

void FrontPanelLogic::ShowDuplexButtons() {
    // Both buttons are unchecked and then set from the stored flags. If both flags are 1, plus is
    // checked and dupMinus is cleared before it is tested, so plus wins.
    view_.setChecked(pid::kDupPlus, false);
    view_.setChecked(pid::kDupMinus, false);
    if (state_.dupPlus == 1) {
        view_.setChecked(pid::kDupPlus, true);
        state_.dupMinus = 0;
    }
    if (state_.dupMinus == 1) {
        view_.setChecked(pid::kDupMinus, true);
        state_.dupPlus = 0;
    }
}

void FrontPanelLogic::OnSpeech() { send(0x13, 0x00); }

void FrontPanelLogic::OnNbDefault() {
    // The same two data bytes go to items 01 12 and 01 13, the NB level and width items of
    // kSliders. They are then read back.
    send(0x1A, 0x05, {0x01, 0x12, 0x01, 0x28});
    send(0x1A, 0x05, {0x01, 0x13, 0x01, 0x28});
    ReadNbLevelAndWidth();
}

void FrontPanelLogic::ReadNbLevelAndWidth() {
    send(0x1A, 0x05, {0x01, 0x12, FF});
    send(0x1A, 0x05, {0x01, 0x13, FF});
}

void FrontPanelLogic::OnNotchDefault() {
    // Both notch positions get the same two data bytes, then ReadNotchState requests the ANF, MNF1
    // and MNF2 states and both positions.
    send(0x14, 0x0D, {0x01, 0x28});
    send(0x14, 0x1A, {0x01, 0x28});
    ReadNotchState();
}

void FrontPanelLogic::ReadNotchState() {
    send(0x16, 0x41, {FF});
    send(0x16, 0x48, {FF});
    send(0x16, 0x51, {FF});
    send(0x14, 0x0D, {FF});
    send(0x14, 0x1A, {FF});
}

void FrontPanelLogic::OnToneField(int sub) {
    const int field = sub == 1 ? pid::kTsqlField : pid::kToneField;
    QString shown = view_.text(field);
    shown.replace(QLatin1Char(','), QLatin1Char('.'));
    const auto tone = view_.askTone(shown.toDouble());
    if (!tone) return;
    SetTone(QString::asprintf("%.1f", *tone), sub);
}

void FrontPanelLogic::SetTone(const QString& text, int sub) {
    std::uint8_t b[3] = {};
    // The tone text is packed into three bytes by ToneTextToBcd and sent with the sub as given.
    // The field shows the text's number after the same comma-to-point change.
    ToneTextToBcd(text, b);
    send(0x1B, static_cast<std::uint8_t>(sub), {b[0], b[1], b[2]});
    QString number = text;
    number.replace(QLatin1Char(','), QLatin1Char('.'));
    view_.setDisplay(sub == 1 ? pid::kTsqlField : pid::kToneField, number.toDouble());
}

void FrontPanelLogic::OnDtcsField() {
    // A cancel leaves the field and the radio as they were; SetDtcs sets the same text again.
    const auto code = view_.askDtcs(view_.text(pid::kDtcsField));
    if (!code) return;
    view_.setText(pid::kDtcsField, *code);
    SetDtcs(*code);
}

void FrontPanelLogic::SetDtcs(const QString& text) {
    std::uint8_t b[3] = {};
    DtcsTextToBcd(text, b);
    send(0x1B, 0x02, {b[0], b[1], b[2]});
    view_.setText(pid::kDtcsField, text);
}

// ---------------------------------------------------------------------------------------------
// Level sliders

bool FrontPanelLogic::IsLevelSlider(int id) const { return sliderOf(id) != nullptr; }

// 1018-1023 have no stored value and give nullptr. Callers then fall back to the slider's position
// or skip the changed-value test.
int* FrontPanelLogic::storedLevel(int id) {
    switch (id) {
    case 1271: return &state_.afGainLevel;
    case 1025: return &state_.rfGainLevel;
    case 1008: return &state_.squelchLevel;
    case 1012: return &state_.rfPowerLevel;
    case 1024: return &state_.speechLevel;
    case 1275: return &state_.nbLevel;
    case 1277: return &state_.nbWidth;
    case 1280: return &state_.nrLevel;
    case 1281: return &state_.notch1Position;
    case 1293: return &state_.notch2Position;
    default: return nullptr;
    }
}

void FrontPanelLogic::sendLevel(int id, int value) {
    const LevelSlider* s = sliderOf(id);
    if (!s) return;
    // The value is stored before encoding, so it counts as known even if the view sends nothing.
    if (int* stored = storedLevel(id)) *stored = value;
    std::uint8_t v[2] = {};
    int count = 2;
    switch (s->coding) {
    case Coding::Percent2: NumberToBcd2(v, PercentToLevel(value)); break;
    case Coding::Raw2: NumberToBcd2(v, value); break;
    case Coding::Byte1:
        v[0] = bcd1(value);
        count = 1;
        break;
    }
    // Item frames carry the two item bytes first: NR at 12 goes out as 01 14 and one byte, and the
    // speech level as 00 65 and two bytes. Other frames always carry two bytes.
    if (s->isItem) {
        if (count == 1)
            send(s->cmd, s->sub, {s->item[0], s->item[1], v[0]});
        else
            send(s->cmd, s->sub, {s->item[0], s->item[1], v[0], v[1]});
    } else {
        send(s->cmd, s->sub, {v[0], v[1]});
    }
}

void FrontPanelLogic::showLevelLabel(int id, int value) {
    const LevelSlider* s = sliderOf(id);
    // Nothing for an unknown id or a slider without a label.
    if (s && s->label) view_.setText(s->label, QString::asprintf(s->labelFormat, value));
}

void FrontPanelLogic::SliderReleased(int id) {
    const LevelSlider* s = sliderOf(id);
    if (!s) return;
    const int pos = view_.sliderPosition(id);
    int* stored = storedLevel(id);
    // Only sliders marked to send changed values skip an unchanged release, and only when a stored
    // value exists.
    if (s->releaseWhenChanged && stored && *stored == pos) return;
    sendLevel(id, pos);
    if (id == 1012) showLevelLabel(id, pos);
    // Releasing a notch slider switches its manual notch on through ToggleFunction, which also
    // sends the 16 48 or 16 51 on frame.
    if (id == 1281 && !view_.checked(pid::kMnf1)) ToggleFunction(pid::kMnf1);
    if (id == 1293 && !view_.checked(pid::kMnf2)) ToggleFunction(pid::kMnf2);
}

void FrontPanelLogic::SliderScrolled(int id) {
    const LevelSlider* s = sliderOf(id);
    // The flags are set for any id, even one that sends nothing. A drag sends only for scroll
    // sliders with a stored value, and only when the position differs from it.
    state_.readingAll = 1;
    state_.pollHoldOff = 10;
    int* stored = storedLevel(id);
    if (s && s->scroll && stored) {
        const int pos = view_.sliderPosition(id);
        if (pos != *stored) {
            state_.levelSending = 1;
            sendLevel(id, pos);
            showLevelLabel(id, pos);
            state_.levelSending = 0;
        }
    }
    state_.readingAll = 0;
}

void FrontPanelLogic::SliderByHand(int id) {
    const LevelSlider* s = sliderOf(id);
    if (!s) return;
    int* stored = storedLevel(id);
    const int now = stored ? *stored : view_.sliderPosition(id);
    const bool percent = s->coding == Coding::Percent2;
    const QString low = percent ? QStringLiteral("0%") : QStringLiteral("0");
    const QString high = percent ? QStringLiteral("%1%").arg(s->high) : QString::number(s->high);
    const auto v = view_.askNumber(now, low, high);
    // A cancel or a value outside 0..high sends nothing. The value is cut to int, so 42.7 becomes
    // 42, and the slider is moved to it after the send.
    if (!v || *v < 0 || *v > s->high) return;
    const int value = static_cast<int>(*v);
    sendLevel(id, value);
    showLevelLabel(id, value);
    view_.setSliderPosition(id, value);
    if (id == 1281 && !view_.checked(pid::kMnf1)) ToggleFunction(pid::kMnf1);
    if (id == 1293 && !view_.checked(pid::kMnf2)) ToggleFunction(pid::kMnf2);
}

}  // namespace vyx
