#pragma once
// CBandPanel: the main window's band plan, band stacking, Store button, duplex reverse and
// clipboard tuning. The main window creates it once its controls and pages exist; it finds its
// controls by id (Band 1052 with the band menu, band stacking 1054-1056, Store 5, Rev. 6, the
// offset field 1009, Hook Clipboard 1041, the tuning sliders 1236 and 1250) and puts the band
// scale page into the tab control.
//
// CBandStacking: asks whether a band-stacking register is recalled or saved.
#include "controls/MyFontDialog.h"
#include "mainwindow/PanelBands.h"
#include "mainwindow/PanelClipboard.h"
#include "mainwindow/PanelDuplex.h"
#include "memories/MemoryEntry.h"

#include <QObject>
#include <QPointer>

#include <array>
#include <cstdint>
#include <functional>
#include <initializer_list>

class CIC7000VYXDlg;
class CDlgMem;
class CScale;

namespace vyx {
class MemoryHost;
}

class CBandStacking : public CMyFontDialog {
    Q_OBJECT
public:
    static constexpr int kTemplateId = 302;
    CBandStacking();
    int choice = 0;  // 0 cancelled, 1 Recall, 2 Save

protected:
    bool OnInitDialog() override;
    bool OnCommand(int id, int code) override;
};

class CBandPanel : public QObject {
    Q_OBJECT
public:
    // Reads the band table ([Banda]) and the clipboard settings ([Cluster]).
    explicit CBandPanel(CIC7000VYXDlg& dialog);
    ~CBandPanel() override;

    // Connects the controls, the band menu, the clipboard and the band scale page.
    void Attach();

    vyx::BandTable bandTable;
    int clusterAutoMode = 1;
    char clusterDecimal = '.';
    int clusterMultiplier = 1000;
    CScale* scalePage() const;

    // ---- bands ----
    void TrackBand();
    void UpdateTuningScale(int low, int high, int hz);
    // Band 0..12; hz 0 (or outside the band) takes the band's stored frequency.
    void SelectBand(int band, int hz);
    void OnBandStack(int reg);
    // False when the radio gave no usable register.
    bool RecallBandStack(int reg);
    void SaveBandStack(int reg);
    void SaveSettings();
    // What the panel shows now.
    vyx::PanelSetting CurrentSetting() const;
    // The Store button: the bank editors and their host, when the window has them.
    void OnStoreMemory();
    vyx::MemoryHost* memoryHost = nullptr;
    std::array<CDlgMem*, vyx::kBankCount> bankEditors{};
    // Runs the band-stacking chooser; tests answer it here.
    std::function<int()> chooseBandStackAction;

    // ---- duplex ----
    void EnableReverseButton();
    void ShowTxFrequency();
    void OnReverse();
    void RewriteMemoryTxFrequencies();
    // A click on the offset field: the offset picker, then the new offset to the radio.
    void OnOffsetField();
    // CI-V 0D with an offset of 0..9999 kHz (the four digits the command carries), the field
    // shows it, the offsets are read again. Any other offset is refused: false, nothing sent and
    // the field as it was.
    bool SendDuplexOffset(int kHz);

    // ---- clipboard ----
    void OnHookClipboard();
    void OnClipboardChanged();
    void HandleClipboardText(const QString& text);
    void TuneToSpot(int hz);
    // Keys or unkeys the transmitter; by default CI-V 1C 00.
    std::function<void(bool on)> setPtt;

    // Puts a frequency on the main display and sends it when the radio can take it; then the
    // band follows.
    void EnterFrequency(int hz);

private:
    void send(std::uint8_t cmd, std::uint8_t sub, std::initializer_list<std::uint8_t> data);
    void sendMode(int mode, int filter);
    void setMainDisplay(int hz);
    bool checked(int id) const;
    void setChecked(int id, bool on);
    bool inRadioLimits(long long hz) const;
    vyx::ClipboardSettings clipboardSettings() const;

    CIC7000VYXDlg& dlg_;
    QPointer<CScale> scale_;
    vyx::TuningScaleRange scaleRange_;
};
