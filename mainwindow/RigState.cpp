/*
 * Builds the Mode menu list, works out how many of its entries the configured rig model offers,
 * and keeps the values the scan thread reads behind one mutex. applyRigModel must run after
 * rigModel is set; until it does, modesOfModel stays 0 and offersMode accepts all ten named modes.
 * The squelch, S-meter text and main-frequency accessors lock mutex_ for each single read or
 * write, so the UI thread and the scan thread never see a half-written value.
 */
#include "mainwindow/RigState.h"

namespace vyx {

RigState::RigState() {
    modeNames = QStringList{"LSB", "USB", "AM", "CW", "RTTY", "FM", "WFM", "CW-R", "RTTY-R", "DV", ""};
    modeNamesOffered = modeNames;
}

QStringList RigState::applyRigModel() {
    // The IC-7100 gets 10 leading entries (DV included); every other model gets 9.
    modesOfModel = effectiveRigModel() == kRigIc7100 ? 10 : 9;
    QStringList notOffered;
    // Starts at size - 2 to skip the trailing empty entry. With 11 entries and 9 modes, i = 9
    // yields "DV" and stops; with 10 modes the loop never runs and the list is empty.
    for (int i = int(modeNames.size()) - 2; i >= modesOfModel; --i) notOffered << modeNames[i];
    return notOffered;
}

bool RigState::offersMode(int code) const {
    // CI-V codes 0x00..0x08 equal their menu index, DV (0x17) sits at index 9, and anything else
    // (such as kUnknown 0xFF) becomes -1 and is refused.
    const int index = code >= 0 && code <= mode::kRttyR ? code : code == mode::kDv ? 9 : -1;
    // A modesOfModel of 0 means applyRigModel has not run yet, so all ten named modes count.
    return index >= 0 && index < (modesOfModel > 0 ? modesOfModel : 10);
}

int RigState::effectiveRigModel() const {
    // rigModel is -1 until the settings are loaded, which falls through to kRigOther.
    if (rigModel == kRigIc7000 || rigModel == kRigIc7100) return rigModel;
    return kRigOther;
}

int RigState::effectiveSMeterDivisor() const { return sMeterDivisor > 0 ? sMeterDivisor : 15; }

bool RigState::squelchClosed() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return squelchClosed_;
}

void RigState::setSquelchClosed(bool closed) {
    std::lock_guard<std::mutex> lock(mutex_);
    squelchClosed_ = closed;
}

QString RigState::sMeterText() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return sMeterText_;
}

void RigState::setSMeterText(const QString& text) {
    std::lock_guard<std::mutex> lock(mutex_);
    sMeterText_ = text;
}

double RigState::mainFrequency() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return mainFrequency_;
}

bool RigState::mainFrequencyBlank() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return mainFrequencyBlank_;
}

void RigState::setMainFrequency(double hz) {
    std::lock_guard<std::mutex> lock(mutex_);
    mainFrequency_ = hz;
    // Storing a value ends the blank state; blankMainFrequency also zeroes the value, so a reader
    // that ignores the flag sees 0.
    mainFrequencyBlank_ = false;
}

void RigState::blankMainFrequency() {
    std::lock_guard<std::mutex> lock(mutex_);
    mainFrequency_ = 0;
    mainFrequencyBlank_ = true;
}

}  // namespace vyx
