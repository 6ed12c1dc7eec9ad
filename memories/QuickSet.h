#pragma once
// CQuickSet: the floating quick-set window: twenty buttons, each remembering a working setting
// of the rig under a description, kept in QuickSet.dat (INI format, one section BUTTONn per
// used button). For now the window, its captions and its place.
#include "controls/MyFontDialog.h"

#include <QString>

#include <array>
#include <cstdint>

namespace vyx {
class MainDialogHost;

struct QuickSetEntry {
    QString description;  // empty: a free button
    int vfo = 0;
    unsigned frequency = 0;
    int mode = 0;
    int attenuator = 0;
    int preamp = 0;
    int filter = 0;
    int noiseReduction = 0;
    int noiseBlanker = 0;
    int autoNotch = 0;
    int power = 0;
    int squelch = 0;
    int rfGain = 0;
    int compressor = 1;
};
}  // namespace vyx

class CQuickSet : public CMyFontDialog {
    Q_OBJECT
public:
    static constexpr int kTemplateId = 4004;
    static constexpr int kFirstButtonId = 1112;  // 1112..1131: buttons 1..20
    static constexpr int kButtons = 20;

    explicit CQuickSet(QWidget* parent = nullptr);

    vyx::MainDialogHost* mainDialog = nullptr;
    QString filePath;  // data folder + "QuickSet.dat"
    std::uint8_t initialised = 0;
    std::array<vyx::QuickSetEntry, kButtons> entries;

    // Reads the twenty slots and sets the button captions.
    void LoadButtons();
    // Unless minimised, maximised or hidden: the rectangle to the profile section "QuickSet".
    void SaveWindowPosition();

protected:
    bool OnInitDialog() override;
    void OnOK() override {}
    void OnCancel() override { hide(); }
    void hideEvent(QHideEvent* event) override;
    int HelpContextId() const override { return kTemplateId; }

private:
    void saveRect();
};

extern CQuickSet* g_pQuickSet;
