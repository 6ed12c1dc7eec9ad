#pragma once
// CFrontPanel: the main window's frequency, VFO, mode, filter, passband, AGC, function and level
// controls. It finds the controls by id in the main window, connects their clicks, menus,
// right-button entries, drags, the mouse wheel over the frequency area and the F2..F9 keys, and
// leaves what they do to FrontPanelLogic.
#include "app/KeyHandling.h"
#include "mainwindow/PanelControls.h"

#include <QObject>
#include <QRect>

#include <functional>
#include <optional>

class CIC7000VYXDlg;
class QWheelEvent;

class CFrontPanel : public QObject, public vyx::PanelView, public vyx::KeyTarget {
    Q_OBJECT
public:
    explicit CFrontPanel(CIC7000VYXDlg& dialog);
    ~CFrontPanel() override;

    vyx::FrontPanelLogic& logic() { return logic_; }

    // The operations other windows call.
    void OnFrequencyEntered() { logic_.OnFrequencyEntered(); }
    void OnVfoA() { logic_.OnVfoA(); }
    void OnVfoB() { logic_.OnVfoB(); }
    void OnSplit() { logic_.OnSplit(); }
    bool SetMode(std::uint8_t code) { return logic_.SetMode(code); }
    void SetFilter(int filter) { logic_.SetFilter(filter); }
    void SetAgc(int speed) { logic_.SetAgc(speed); }
    bool AskVfoInUse() { return logic_.AskVfoInUse(); }
    QString GetModeText() const { return text(vyx::pid::kMode); }

    // The area in which the wheel tunes, in the main window's coordinates.
    QRect wheelArea() const;
    // A wheel turn at `pos` (main window coordinates); true when it tuned.
    bool wheelAt(const QPoint& pos, int verticalDelta);

    // How numbers typed by hand and the VFO question are answered (tests); unset: the dialogs.
    std::function<std::optional<double>(double initial, const QString& low, const QString& high)> numberHook;
    std::function<std::optional<int>()> vfoHook;
    std::function<std::optional<double>(double current)> toneHook;
    std::function<std::optional<QString>(const QString& current)> dtcsHook;

    // ---- vyx::PanelView ----
    bool checked(int id) const override;
    void setChecked(int id, bool on) override;
    QString text(int id) const override;
    void setText(int id, const QString& text) override;
    void setEnabled(int id, bool on) override;
    int sliderPosition(int id) const override;
    void setSliderPosition(int id, int value) override;
    void setDisplay(int id, double hz) override;
    double displayValue(int id) const override;
    void send(std::uint8_t cmd, std::uint8_t sub, std::uint8_t* data) override;
    void notifyListeners(int code, int value) override;
    void pause(int ms) override;
    void visitOtherVfo(std::function<void()> visit) override;
    void pauseThen(int ms, std::function<void()> next) override;
    void leaveUsersChoice(std::function<void()> putBack, std::vector<vyx::PutBackCommand> atEnd) override;
    void backToUsersChoice() override;
    void resync() override;
    void readAll() override;
    void readAgcTimeConstant() override;
    void modeChanged(std::uint8_t previous) override;
    void leaveMemoryMode() override;
    void trackBand() override;
    void enableReverseButton() override;
    void showTxFrequency() override;
    std::optional<double> askNumber(double initial, const QString& low, const QString& high) override;
    std::optional<int> askVfo() override;
    std::optional<double> askTone(double current) override;
    std::optional<QString> askDtcs(const QString& current) override;
    void publishVfo(bool vfoA) override;
    void publishSplit(bool on) override;
    void publishAltFrequency(double hz) override;

    // ---- vyx::KeyTarget: F2..F9 step the frequency ----
    bool transmitting() const override;
    int pttKey() const override;
    void setPtt(bool on) override;
    void step(int index, bool up) override;
    bool takesSteps() const override;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void connectControls();
    void onControlNotify(int id, int code);
    void onMenuCommand(int id);
    // What the second display shows changed (the main frequency, the offset, a duplex button):
    // it is worked out again once the change is complete, so a state between two steps (a
    // button released before the other one is pressed) is never shown nor published.
    void subDisplaySourceChanged();

    CIC7000VYXDlg& dlg_;
    vyx::FrontPanelLogic logic_;
    bool settingSlider_ = false;
    bool subDisplayDue_ = false;
};
