#pragma once
// CSkeds: the skeds page among the main window's tab pages, and the firing of skeds: once a
// minute the main window's timer calls CheckSkeds with the UTC minute and stamp; a sked of that
// minute is announced with an abortable countdown and then applied to the radio. For now the
// page keeps the skeds of Skeds.Dat (read when it opens, written at exit) and its mode lists.
#include "controls/TabPageSSL.h"
#include "skeds/SkedEntry.h"

#include <QString>
#include <QStringList>

namespace vyx {
class MainDialogHost;
}
class CAudioRecorder;

// The countdown window before a sked is applied: text 1096 and Abort.
class CAttivaSkeds : public CMyFontDialog {
    Q_OBJECT
public:
    static constexpr int kTemplateId = 229;
    explicit CAttivaSkeds(QWidget* parent = nullptr) : CMyFontDialog(kTemplateId, parent) {}
    bool abortPressed = false;
    // Handles the waiting events, then returns and clears abortPressed.
    bool CheckAbort();

protected:
    void OnCancel() override { abortPressed = true; }
    void OnOK() override {}
    int HelpContextId() const override { return kTemplateId; }
};

class CSkeds : public CTabPageSSL {
    Q_OBJECT
public:
    static constexpr int kTemplateId = 227;

    explicit CSkeds(QWidget* parent = nullptr);

    QString filePath;  // data folder + "Skeds.Dat"
    vyx::MainDialogHost* mainDialog = nullptr;
    CAudioRecorder* recorder = nullptr;  // the recorder a sked records with

    // Sorted by text, so by UTC stamp.
    QStringList entryList;
    int selected = -1;
    int lastMinute = -2;
    int recMinutesLeft = 0;
    bool recRunning = false;
    // Seconds of the countdown before a sked is applied.
    int countdownSeconds = 30;

    void LoadSkeds();
    // Writes every line (each followed by a line break) and [Skeds] Corrente. A file that could
    // not be read is left as it is. False after an error (message 136).
    bool SaveSkeds();
    // Once a minute: counts down a sked recording, fires a sked of `stamp`. True when a sked
    // was applied.
    bool CheckSkeds(int utcMinute, const QString& utcStamp);
    // Applies a sked to the radio.
    void ActivateSked(const vyx::SkedEntry& sked);

protected:
    bool OnInitDialog() override;

private:
    bool loadRefused_ = false;
};

extern CSkeds* g_pSkeds;
