#pragma once
// The compact window: a thin bar without caption that replaces the main window (its Mini
// button) and shows the frequency, the S-meter, mode, filter, VFO, attenuator and preamp, with
// sliders for AF gain and squelch. It holds no rig state: it follows the rig through the main
// window's remote-control notifications and asks for every change with a remote-control request,
// as another program would. While it is shown the main window and its companions are hidden; Full
// brings them back.
#include "controls/MyFontDialog.h"
#include "integration/RemoteControl.h"

#include <QPoint>

#include <functional>
#include <optional>

class CIC7000VYXDlg;

class CIC7000VYXMini : public CMyFontDialog, public vyx::RemoteControlListener {
    Q_OBJECT
public:
    static constexpr int kTemplateId = 333;
    enum : int {
        kFrequencyId = 1339, kSMeterId = 1340, kAfGainId = 1271, kSquelchId = 1008, kModeId = 1113,
        kVfoAId = 1031, kVfoBId = 1032, kAttId = 1030, kPreId = 1034, kFilterId = 1028, kFullId = 1337,
        kExitId = 1094, kTopId = 1033,
    };

    CIC7000VYXMini();
    ~CIC7000VYXMini() override;

    CIC7000VYXDlg* mainDialog = nullptr;
    int afGain = 0;
    int squelchLevel = 0;
    std::uint8_t initialised = 0;

    // Creates the window hidden, owned by the main window.
    bool Create(int templateId, QWidget* parent) override;

    // ---- vyx::RemoteControlListener ----
    bool listening() const override { return initialised != 0; }
    void OnRemoteControlNotify(int code, int value) override { OnRemoteControl(code, value); }
    // One notification of the main window; always 0.
    int OnRemoteControl(int code, int value);

    // The background and text colours of the main window, and the sliders' range.
    void ApplyColours();
    // The mode menu: one item per name, in order, from the first mode command on.
    void SetModeNames(const QStringList& names);
    // Keeps the window above the others (or not) and shows it on the Top button.
    void SetOnTop(bool on);
    // The window rectangle to the profile section "Mini" (not while minimised, maximised or hidden).
    void SavePosition();

    void OnFull();
    void OnExit();
    void OnTop();
    void OnVfoA();
    void OnVfoB();
    void OnAtt();
    void OnPre();

    bool isChecked(int id) const;

    // The manual entry (CManualInput) of a test; returns the value chosen or nothing.
    std::function<std::optional<double>(double initial, const QString& low, const QString& high)> numberHook;

protected:
    bool OnInitDialog() override;
    // Esc does nothing; the close box acts as Full.
    void OnCancel() override {}
    void OnOK() override {}
    void closeEvent(QCloseEvent* event) override;
    void hideEvent(QHideEvent* event) override;
    void changeEvent(QEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    // The bar's thin border, around the panel's background.
    void paintEvent(QPaintEvent* event) override;
    int HelpContextId() const override { return 102; }

private:
    void onControl(int id, int code);
    void onSliderMoved(int id);
    void sendLevel(int id, int position);
    std::optional<double> askNumber(double initial, const QString& low, const QString& high);
    void request(int code, int value);
    void setButtonChecked(int id, bool on);
    void repaintAll();
    void saveRect();

    bool dragging_ = false;
    QPoint dragOffset_;
};

// The one compact window, created by the main window.
extern CIC7000VYXMini* g_pMini;
