#pragma once
// CQuickSet: the floating quick-set window: twenty buttons, each remembering a working setting
// of the rig under a description, kept in QuickSet.dat (INI format, one section BUTTONn per
// used button). Store captures the main window's setting into a button; a click on a used
// button sends its setting back to the radio.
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

    // Reads the twenty slots and sets the button captions. Values of a hand-edited file are
    // brought into their ranges: percentages 0..100, switches 0/1, VFO 0/1.
    void LoadButtons();
    // Writes the section of every used button; sections of free buttons stay as they are.
    void SaveButtons();
    // Captures the main window's setting into button `index` (0..19), saves and reloads.
    void StoreButton(int index, const QString& description);
    // Sends the setting of button `index` to the radio; a free button sends nothing.
    void ApplyButton(int index);
    // The Store button: message 1485 without a VFO in use, otherwise the store dialog.
    void OnStore();
    // The number (1..20) of the first free button, 1 when all are used.
    int FirstFreeButton() const;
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
    bool isRigModeCode(int code) const;
};

// CQuickSetStore: the button number and the description of a quick set being stored.
class CQuickSetStore : public CMyFontDialog {
    Q_OBJECT
public:
    static constexpr int kTemplateId = 4005;
    static constexpr int kNumberListId = 1331;
    static constexpr int kDescriptionId = 1103;

    explicit CQuickSetStore(QWidget* parent = nullptr);

    QString description;
    int buttonNumber = 1;  // 1..20

protected:
    bool OnInitDialog() override;
    void OnOK() override;
};

extern CQuickSet* g_pQuickSet;
