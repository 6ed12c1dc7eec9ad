#pragma once
// CLimiti: the band and mode limits. For each of the thirteen rows of the band table (the
// amateur bands and the rig's general coverage) the lower and upper limit and the limits of the
// CW, RTTY, LSB, USB and FM sub-ranges, and the general coverage of the rig. Save changes the
// live band table and the [Banda] keys; Restore default goes back to the built-in plan.
#include "controls/MyFontDialog.h"
#include "mainwindow/PanelBands.h"

#include <array>

namespace vyx {
class MainDialogHost;

// The limit fields of one row as the dialog shows them, with the general coverage's From.
// Returns the control id of the first field that fails its check, 0 when all pass: general From
// above band From (1117), band From above band To (1118), then each sub-range whose low is above
// its high: CW 1120, LSB 1124, USB 1126, RTTY 1122, FM 1128.
int FirstBadLimitField(int generalFrom, const BandEntry& row);
// Copies the twelve limit fields (not frequency, mode, filter).
void CopyLimits(BandEntry& to, const BandEntry& from);
bool SameLimits(const BandEntry& a, const BandEntry& b);
}  // namespace vyx

class CLimiti : public CMyFontDialog {
    Q_OBJECT
public:
    static constexpr int kTemplateId = 153;
    CLimiti();
    ~CLimiti() override;

    // Set by the caller before DoModal.
    vyx::MainDialogHost* mainDialog = nullptr;

    int shownBand = 0;
    std::array<vyx::BandEntry, vyx::kBandRows> limits{};

    bool OnCommand(int id, int code) override;

protected:
    bool OnInitDialog() override;
    void OnOK() override;      // Save
    void OnCancel() override;

private:
    // Checks the fields of the band shown and stores them into `limits`; false (and the id of
    // the failing field) when a check fails.
    bool storeShown(int* badField);
    void showBand(int band);
    void onBandSelected(int band);
    void selectBand(int band);
    void refresh();
    void readFromRig();
    void restoreDefault();
    void refuse(int field);
    int value(int id) const;
    void setValue(int id, int hz);

};
