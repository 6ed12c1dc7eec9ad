#pragma once
// CSplit: the split-preset page among the main window's tab pages. Each preset is one line of
// Split.Dat: description, offset, mode and filter joined by " ~ ". For now the page keeps the
// presets (loaded when the page opens, written back at exit) and its mode list.
#include "controls/TabPageSSL.h"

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

    explicit CSplit(QWidget* parent = nullptr);

    QString filePath;  // data folder + "Split.Dat"
    vyx::MainDialogHost* mainDialog = nullptr;

    // Reads Split.Dat into the lists and restores the selection [Split] Corrente.
    void LoadSplits();
    // Writes every preset, one line each ending in a line feed, and [Split] Corrente. A file
    // that could not be read when the page opened is left as it is. False after an error
    // (message 109).
    bool SaveSplits();

    QStringList presetLines() const;
    // The description of a preset line: the text before its first " ~".
    static QString DescriptionOf(const QString& line);

protected:
    bool OnInitDialog() override;

private:
    bool loadRefused_ = false;
};

extern CSplit* g_pSplit;
