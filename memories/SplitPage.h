#pragma once
// CSplit: the split-preset page among the main window's tab pages. Each preset is one line of
// Split.Dat: description, offset, mode and filter joined by " ~ ". The page keeps the presets in
// one sorted list; the visible list of descriptions and the hidden list of lines are both built
// from it in the same order, so a selection in either always names the same preset. "Active"
// puts the rig into split with the selected offset, mode and filter on the other VFO.
#include "controls/TabPageSSL.h"
#include "shared/DataFiles.h"
#include "shared/TextCodec.h"

#include <QString>
#include <QStringList>

namespace vyx {
class MainDialogHost;
}

class CSplit : public CTabPageSSL {
    Q_OBJECT
public:
    static constexpr int kTemplateId = 144;
    static constexpr int kModeListId = 1027;
    static constexpr int kPresetListId = 1067;       // hidden: the whole lines
    static constexpr int kDescriptionListId = 1069;  // visible: their descriptions
    static constexpr int kDescriptionId = 1068;
    static constexpr int kSplitFieldId = 1025;
    static constexpr int kFilterListId = 1037;
    static constexpr int kActiveId = 1038, kDeleteId = 1039, kNewId = 1040, kSaveId = 1041;

    explicit CSplit(QWidget* parent = nullptr);

    QString filePath;  // data folder + "Split.Dat"
    vyx::MainDialogHost* mainDialog = nullptr;

    // Reads Split.Dat into the lists and restores the selection [Split] Corrente.
    void LoadSplits();
    // Writes every preset, one line each ending in a line feed, and [Split] Corrente; Save and
    // Delete do so at once. A file that holds what the page would write is not written again. A
    // file that could not be read whole is first set aside (told to the user). False after an
    // error (message 109).
    bool SaveSplits();

    // The buttons and the selection.
    void OnSelect();
    void OnSave();
    void OnDelete();
    void OnNew();
    void ApplySplit();
    // Selects preset `index` (-1: none) in both lists, without loading it into the fields.
    void selectPreset(int index);
    int selectedPreset() const;

    QStringList presetLines() const { return presets_; }
    // The description of a preset line: the text before its first " ~".
    static QString DescriptionOf(const QString& line);

    // The fields of a preset line; a missing separator leaves the fields after it empty (and
    // `complete` false).
    struct Fields {
        QString description, split, mode, filter;
        int parsed = 0;  // how many fields the line held: 0..4
    };
    static Fields ParseLine(const QString& line);

protected:
    bool OnInitDialog() override;

private:
    void rebuildLists(int selected);
    void insertPreset(const QString& line);
    void removePreset(int index);
    void onDescriptionEdited(const QString& text);
    QString currentModeText() const;
    int currentFilter() const;

    QStringList presets_;  // sorted without regard to letter case
    QList<int> presetKeys_;         // for each preset, its line's place in Split.Dat as read; -1 for one added
    vyx::ReadLineBytes readBytes_;  // the bytes of the lines read from Split.Dat
    vyx::ListFile file_;
    bool filling_ = false;
};

extern CSplit* g_pSplit;
