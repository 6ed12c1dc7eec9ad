/*
 * The panel calls shown here only discard what they are given, so the parser's updates cost just
 * the virtual call; the queries answer with fixed values, leaving every optional window and
 * feature reported as closed or off.
 */
#pragma once
// A rig panel for the benchmarks: the frame parser fills it and nothing is drawn.
#include "mainwindow/RigPanel.h"

namespace vyx {

class QuietPanel : public RigPanel {
public:
    // Only RigWindow::Main reads as open; every other window is reported closed.
    bool isOpen(RigWindow w) const override { return w == RigWindow::Main; }
    void setText(RigWindow, int, const QString&) override {}
    void setValue(RigWindow, int, double) override {}
    void setChecked(RigWindow, int, bool) override {}
    void setSlider(RigWindow, int, int) override {}
    void selectEntry(RigWindow, int, int) override {}
    void setVisible(RigWindow, int, bool) override {}
    void showMeter(int, int) override {}
    void showLinkIndicators(int) override {}
    void setBusy(bool) override {}
    void showFilter(int) override {}
    void showFilterWidth(int) override {}
    // No filter table is consulted: the index comes back unchanged as the Hz value, so index 3
    // reads as 3 Hz.
    int filterWidthToHz(int index) override { return index; }
    void showPbt(int, int) override {}
    void showFilterShape(int) override {}
    void showAgc(int) override {}
    void showAgcTimeConstant(int) override {}
    void modeChanged(std::uint8_t) override {}
    void updateSubDisplayLabel() override {}
    void trackBand() override {}
    void enableReverseButton() override {}
    // This, cwSettingsOpen and pttWindowInitialised always answer false, whatever the parser has
    // sent.
    bool recorderFollowsSquelch() const override { return false; }
    void recorderSquelch(bool) override {}
    void notifyListeners(int, int) override {}
    void ddeSetFrequency(double) override {}
    void ddeSetSMeter(const QString&) override {}
    void ddeSetRadioState(bool) override {}
    // A value-initialised, empty selection on every call.
    MemoryPageSelection memoryPageSelection() const override { return {}; }
    void writeSetting(const QString&, const QString&, int) override {}
    void showClockDate(int, int, int) override {}
    void showClockTime(int, int) override {}
    void showClock2Enabled(bool) override {}
    void showClock2Offset(int, int, bool) override {}
    bool cwSettingsOpen() const override { return false; }
    void cwSettingReply(int, int) override {}
    void cwKeyerMemory(int, const QString&) override {}
    bool pttWindowInitialised() const override { return false; }
    void pttWindowTransmitting(bool) override {}
};

}  // namespace vyx
