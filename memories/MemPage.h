#pragma once
// CMem: the memory page among the main window's tab pages: the five bank buttons with their
// names, and the Memory Mode group that puts the radio into memory mode on a chosen bank and
// memory and returns it to its VFO afterwards.
#include "controls/TabPageSSL.h"

#include <QString>

namespace vyx {
class MainDialogHost;
class MemoryHost;
}

class CMem : public CTabPageSSL {
    Q_OBJECT
public:
    static constexpr int kTemplateId = 146;
    static constexpr int kMemoryModeId = 1291;
    static constexpr int kBankListId = 1294;
    static constexpr int kMemoryListId = 1295;
    static constexpr int kFirstBankButtonId = 1286;  // 1286..1290: banks A..E
    static constexpr int kFirstBankNameId = 1103;    // 1103..1107

    explicit CMem(QWidget* parent = nullptr);
    ~CMem() override;

    vyx::MainDialogHost* mainDialog = nullptr;
    // The bank editors' side of the main window: it runs the synchronisation.
    vyx::MemoryHost* memoryHost = nullptr;
    static constexpr int kSynchronizeId = 1045;
    int listedBank = -1;   // bank index 0..4 whose memories the memory list shows
    int savedVfo = 249;    // the VFO in use when memory mode went on (0 A, 1 B, 249 none)

    void OnMemoryMode();
    void SelectMemory(int bank, int memory);
    void OnBankChange();
    void OnMemoryChange();
    void OnBankButton(int bank);
    // Synchronize (1045): every bank with the radio, after the open editors were saved.
    void OnSynchronize();
    // The main window's VFO buttons: memory mode is off and no memory is selected.
    void LeaveMemoryMode();
    // Lists the memories of bank index 0..4 from its file (a bank file with its signature), in
    // memory-number order; every entry carries its memory number.
    void FillMemoryCombo(int bankIndex);
    // Selects bank index 0..4 and its memory `number` in the two lists (the memory list lists
    // that bank first); nothing is sent to the radio.
    void SelectEntry(int bankIndex, int number);
    // The name typed for bank 1..5; empty for any other number.
    QString GetBankName(int bank) const;
    // Writes the names and the selections to [Memorie].
    void SaveSettings();

    // The memory number of the selected memory list entry, or 0.
    int selectedMemoryNumber() const;

protected:
    bool OnInitDialog() override;

private:
    void fillBankList();
    bool memoryModeChecked() const;
};

extern CMem* g_pMem;
