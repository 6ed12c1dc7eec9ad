#pragma once
// CScale: the "Bands" tab page of the main window. Four sliders, each spanning one amateur band,
// follow the frequency; three group buttons choose which four bands are shown ([CurrentSet]
// "Bande"), four band buttons select a band on the radio, and a click on a slider tunes to it.
#include "controls/TabPageSSL.h"

#include <functional>

class CBandPanel;
class CIC7000VYXDlg;

class CScale : public CTabPageSSL {
    Q_OBJECT
public:
    static constexpr int kTemplateId = 4001;
    static constexpr int kFirstSlider = 1236;  // 1236..1239
    static constexpr int kFirstBandButton = 1113;  // 1113..1116

    CScale(CIC7000VYXDlg& dialog, CBandPanel& bands);

    int currentGroup = 0;  // 1..3; 0 until first shown
    bool painted = false;

    void ShowGroup(int group);
    void RestoreGroup();
    void ShowFrequency(int hz);
    void SelectBandButton(int slot, int hz);
    void SetSliderBand(int slot, int band);
    // The slider notifications: 0x202 tunes to the slider, 0x205 asks for a frequency.
    void OnSliderNotify(int id, int code);
    // The manual entry of a slider; tests answer it here (false: cancelled).
    std::function<bool(double& hz, int low, int high)> manualInput;

protected:
    bool OnInitDialog() override;
    bool OnCommand(int id, int code) override;
    void paintEvent(QPaintEvent* event) override;
    int HelpContextId() const override { return kTemplateId; }

private:
    void SetupSliders();
    CIC7000VYXDlg& dlg_;
    CBandPanel& bands_;
};
