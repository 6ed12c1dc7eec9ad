#pragma once
// The set-mode page of the main window (tab "Set Mode") and its two dialogs.
//
// CSetMode edits the rig's call sign, opening message, automatic power-off, clock 1 (date and
// time), clock 2 (on/off and offset) and the RTTY mark, shift and polarity. It reads them each
// time it is shown and the clock once a second while shown; the frame parser puts the replies
// into its controls through the main window.
//
// CSetting edits the RF/SQL control and the SSB transmit bandwidth presets; CCWSetting the CW
// keyer and the four keyer memories (CCWMemEdit takes the CW character set only). Both send a
// change at once and run modally from the page; while one runs, g_pSetting or g_pCWSetting
// points at it.
#include "controls/MyFontDialog.h"
#include "controls/TabPageSSL.h"

#include <QBasicTimer>
#include <QLineEdit>
#include <QString>

#include <array>
#include <functional>
#include <optional>

class CIC7000VYXDlg;
class QDate;

namespace vyx {

// The CW key speed: with toLevel the level (0-255) of the table row of that speed in WPM, the
// nearest row's for a speed between rows (the slower one on a tie), 0 outside 6-60; without,
// the WPM of the row that holds the level, 0 outside 0-255.
int ConvertKeySpeed(int value, bool toLevel);
// The CW pitch: with toLevel Hz / 5 - 60 (0 when negative), without level x 5 + 300.
int ConvertPitch(int value, bool toLevel);

// A clock text the page sends: "hh:mm" with hours 00-23 and minutes 00-59.
bool IsValidClockTime(const QString& text);
// The clock 2 offset: sign ('+' or '-'), a blank, "hh:mm" with hours 00-23 and minutes 00-59.
bool IsValidClockOffset(const QString& text);

}  // namespace vyx

class CSetMode : public CTabPageSSL {
    Q_OBJECT
public:
    static constexpr int kTemplateId = 4003;
    enum : int {
        kCallSignId = 1104, kOpeningMessageId = 1313, kPowerOffId = 1300, kDateId = 1301, kTimeId = 1302,
        kClock2Id = 1210, kOffsetId = 1303, kSyncId = 1304, kMarkId = 1288, kShiftId = 1289, kPolarityId = 1291,
        kCwSettingId = 1105, kSettingId = 1106,
    };

    CSetMode();
    ~CSetMode() override;

    CIC7000VYXDlg* mainDialog = nullptr;
    QString editStartText;
    bool timeFieldFocus = false;
    bool timeFieldEditing = false;
    bool offsetFieldEditing = false;

    void ReadSettings();
    void ReadClock();
    void ShowClockDate(int year, int month, int day);
    void ShowClockTime(int hour, int minute);
    void ShowClock2Enabled(bool on);
    void ShowClock2Offset(int hours, int minutes, bool negative);
    void SelectEntry(int id, int entry);
    void SetChecked(int id, bool on);
    void SendDate(int year, int month, int day);
    // Sends "hh:mm" as item 0041; false (nothing sent) when the text is not such a time.
    bool SendTime(const QString& text);
    bool SendClock2Offset(const QString& text);

    void OnSetCallsign();
    void OnSyncClock();
    void OnCwSetting();
    void OnSetting();
    void OnDateChange();
    void OnTimeSetFocus();
    void OnTimeKillFocus();
    void OnOffsetSetFocus();
    void OnOffsetKillFocus();
    // Enter in the time or offset field: a changed text is sent, the start text kept.
    void OnEnterKey();

    // Per-model set-up: Set Callsign, CW Setting and Setting only for the IC-7000 item numbers.
    void ApplyRigModel(int rigModel);

    bool clockTimerRunning() const { return clockTimer_.isActive(); }
    // How a test answers the two dialogs (it gets the dialog before it runs modally).
    std::function<void(CMyFontDialog&)> dialogHook;

protected:
    bool OnInitDialog() override;
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;
    void timerEvent(QTimerEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void sendItem(int item, std::initializer_list<std::uint8_t> data);
    void readItem(int item);
    void onSelection(int id);
    void runDialog(CMyFontDialog& dialog);
    QBasicTimer clockTimer_;
};

class CSetting : public CMyFontDialog {
    Q_OBJECT
public:
    static constexpr int kTemplateId = 4006;
    enum : int {
        kRfSqlId = 1335, kTxBandwidthId = 1288, kWideLowId = 1336, kWideHighId = 1337, kMidLowId = 1340,
        kMidHighId = 1341, kNarLowId = 1342, kNarHighId = 1343, kRestoreId = 3, kCloseId = 1322,
    };
    explicit CSetting(QWidget* parent = nullptr);
    ~CSetting() override;

    CIC7000VYXDlg* mainDialog = nullptr;
    void ReadSettings();
    void SelectEntry(int id, int entry);
    void OnRestoreDefault();

protected:
    bool OnInitDialog() override;
    void OnOK() override {}
    void OnCancel() override {}

private:
    void onListChange(int id);
    void send(int id, int index);
};

// The keyer memory field: only the CW character set gets in, typed, pasted or dropped.
class CCWMemEdit : public QLineEdit {
    Q_OBJECT
public:
    static const char kAllowedChars[];
    explicit CCWMemEdit(QWidget* parent = nullptr);
    static QString filtered(const QString& text);

signals:
    // Enter was released: the memory is written as on leaving the field.
    void enterReleased();

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void keyReleaseEvent(QKeyEvent* event) override;
    void inputMethodEvent(QInputMethodEvent* event) override;
    void insertFromOutside(const QString& text);
    void dropEvent(QDropEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;
};

class CCWSetting : public CMyFontDialog {
    Q_OBJECT
public:
    static constexpr int kTemplateId = 319;
    enum : int {
        kPitchId = 1310, kSpeedId = 1311, kSideId = 1288, kSyncTuningId = 1312, kLevelId = 1236,
        kLevelLimitId = 1309, kRepeatId = 1313, kRatioId = 1314, kPaddleId = 1290, kKeyerTypeId = 1291,
        kRiseTimeId = 1289, kMicKeyerId = 1315, kFirstMemoryId = 1316, kCloseId = 1322,
    };
    explicit CCWSetting(QWidget* parent = nullptr);
    ~CCWSetting() override;

    CIC7000VYXDlg* mainDialog = nullptr;
    int sideToneLevel = 0, pitchHz = 0, keySpeedWpm = 0, levelLimit = 0, cwSide = 0, syncTuning = 0,
        repeatTime = 0, dotDashRatio = 0, riseTime = 0, paddlePolarity = 0, keyerType = 0, micKeyer = 0;
    std::array<QString, 4> memoryTexts;

    void ReadSettings();
    // One reply of the radio (item as a number, 13 = 0013; levels 0-255, BCD bytes as numbers).
    void SettingReply(int item, int value);
    void KeyerMemoryReply(int channel, const QString& text);

    void OnPitchKillFocus();
    void OnSpeedKillFocus();
    void OnRepeatTimeKillFocus();
    void OnRatioKillFocus();
    void OnMemoryKillFocus(int channel);
    void OnLevelLimit();
    // Sends the memory of a channel; false when nothing was sent.
    bool SendKeyerMemory(const QString& text, int channel);

    // The manual entry (CManualInput) of a test.
    std::function<std::optional<double>(double initial, const QString& low, const QString& high)> numberHook;
    // The pause before a change is read back (500 ms).
    int readBackPauseMs = 500;

protected:
    bool OnInitDialog() override;
    void OnOK() override {}
    void OnCancel() override {}
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    // The pattern of every field: unchanged sends nothing; out of range shows the message and
    // puts the stored value back; otherwise sends and reads back.
    void numberField(int id, int stored, int low, int high, int message, int item,
                     const std::function<void(std::uint8_t* data, int value)>& fill);
    void listOrCheck(int id, int stored, int item);
    void sendItem(int item, const std::function<void(std::uint8_t* data)>& fill, bool readBack);
    void onSlider(int code);
    void setNumber(int id, int value);
    int number(int id) const;
};

extern CSetMode* g_pSetMode;
extern CSetting* g_pSetting;
extern CCWSetting* g_pCWSetting;
