#pragma once
// CSkeds: the skeds page among the main window's tab pages, and the firing of skeds. The page
// enters, lists, changes and deletes skeds; they live in one sorted list (`entryList`, the lines
// of Skeds.Dat), and the page's visible list and its two hidden lists are views rebuilt from it.
// The main window's timer calls CheckSkeds with the UTC minute and stamp; a sked of that minute
// is announced with an abortable countdown and then applied to the radio.
#include "controls/TabPageSSL.h"
#include "shared/DataFiles.h"
#include "shared/TextCodec.h"
#include "skeds/SkedEntry.h"

#include <QDateTime>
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
    // Controls of the page.
    static constexpr int kSkedListId = 1150, kEntryListId = 1158, kStampListId = 1160;
    static constexpr int kDescriptionId = 1153, kTimeId = 1148, kDateId = 1146;
    static constexpr int kFreqAId = 1031, kFreqBId = 1032, kModeAId = 1154, kModeBId = 1155;
    static constexpr int kFilterAId = 1156, kFilterBId = 1157, kSplitId = 1040, kActiveVfoId = 1029;
    static constexpr int kRecordId = 1288, kMinutesId = 1033, kPowerOffId = 1300, kAutoDeleteId = 1210;
    static constexpr int kDeleteId = 1151, kNewId = 1152, kSaveId = 1159;
    static constexpr int kDeleteSkedsId = 1113, kRecurId = 1114;

    explicit CSkeds(QWidget* parent = nullptr);

    QString filePath;  // data folder + "Skeds.Dat"
    vyx::MainDialogHost* mainDialog = nullptr;
    CAudioRecorder* recorder = nullptr;  // the recorder a sked records with

    // The skeds, sorted by text (so by UTC stamp), and the selected one.
    QStringList entryList;
    int selected = -1;
    int lastMinute = -2;
    int recMinutesLeft = 0;
    bool recRunning = false;
    // Seconds of the countdown before a sked is applied.
    int countdownSeconds = 30;

    void LoadSkeds();
    // Writes every line (each followed by a line break), [Skeds] Corrente and AutoDeleteOld; Save,
    // Delete, Delete skeds and a recurrence run do so at once. A file that holds what the page
    // would write is not written again. A file that could not be read whole is first set aside
    // (told to the user), so nothing is lost. False after an error (message 136).
    bool SaveSkeds();
    // Every timer tick: once per UTC minute counts down a sked recording and fires a sked of
    // `utcStamp`. True when a sked was applied. An invalid time (minute -1) fires nothing.
    bool CheckSkeds(int utcMinute, const QString& utcStamp);
    // Applies a sked to the radio; false when its frequencies fail the limits (a message).
    bool ActivateSked(const vyx::SkedEntry& sked);

    // The page's buttons and lists.
    void ShowSked();
    void OnListSelect(int index);
    void OnSave();
    void OnDelete();
    void OnNew();
    void OnCreateRecurring();
    void OnDeleteSkeds();
    // Selects sked `index` (-1 none) in the three lists; the page's fields do not change.
    void selectSked(int index);
    // The line the page's fields describe, and its stamp.
    QString lineFromControls() const;

protected:
    bool OnInitDialog() override;

private:
    void rebuildLists();
    void resetRecordFields();
    void setNow();
    bool checkFields();
    bool autoDeleteOld() const;
    void focus(int id);

    // The keys of the lines of entryList (their places in Skeds.Dat as read; -1 for a sked added),
    // made as long as entryList first.
    QList<int>& entryKeys();

    vyx::ReadLineBytes readBytes_;  // the bytes of the lines read from Skeds.Dat
    QList<int> entryKeys_;
    vyx::ListFile file_;
    QString lastStamp_;
    QString skedRecording_;  // the file a sked started recording, while it runs
};

// Recurring copies of the sked shown on the page (dialog 283).
class CSkedRicorsivo : public CMyFontDialog {
    Q_OBJECT
public:
    static constexpr int kTemplateId = 283;
    static constexpr int kIntervalId = 1249, kEndId = 1248, kFirstWeekdayId = 1209;  // 1209 Sunday .. 1215

    explicit CSkedRicorsivo(QWidget* parent = nullptr) : CMyFontDialog(kTemplateId, parent) {}

    vyx::RecurrenceRequest request;  // filled by the page; `first` is the sked's moment
    QStringList* list = nullptr;
    QList<int>* keys = nullptr;  // kept in step with `list` when given

protected:
    bool OnInitDialog() override;
    void OnOK() override;
};

// Deletion of the skeds between two UTC moments (dialog 284).
class CSkedsCancella : public CMyFontDialog {
    Q_OBJECT
public:
    static constexpr int kTemplateId = 284;
    static constexpr int kFromTimeId = 1148, kFromDateId = 1146, kToTimeId = 1149, kToDateId = 1147;
    static constexpr int kProceedId = 1113;

    explicit CSkedsCancella(QWidget* parent = nullptr) : CMyFontDialog(kTemplateId, parent) {}
    void SetLists(QStringList* skeds, QList<int>* skedKeys = nullptr)
    {
        list = skeds;
        keys = skedKeys;
    }
    QStringList* list = nullptr;
    QList<int>* keys = nullptr;  // kept in step with `list` when given
    void OnProceed();

protected:
    bool OnInitDialog() override;
};

extern CSkeds* g_pSkeds;
