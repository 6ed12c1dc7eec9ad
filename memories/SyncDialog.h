#pragma once
// CSincronizzaMem: the memory synchronisation dialog. The user picks the banks, the action for
// a memory stored on both sides and the two blank rules; Start runs the banks one after the
// other (MemorySync) with a progress window and ends the dialog.
#include "memories/MemoryHost.h"
#include "memories/MemorySync.h"

#include "controls/MyFontDialog.h"

#include <QList>

class CIni;

namespace vyx {
// The memories of a bank (1..5) whose contents its file did not give when it was last written
// (it had been read only in part): each synchronisation takes them as unknown, not as blank in
// the database (SyncOptions::unreadMemories), until the radio has answered for them or the
// database holds them. Kept in the settings file, section "Memorie" + the bank letter, key
// "MemorieNonLette", the numbers separated by ",".
QList<int> unreadBankMemories(const CIni& ini, int bank);
// Writes the list (deletes the key when it is empty); nothing when it holds that already.
void setUnreadBankMemories(CIni& ini, int bank, QList<int> numbers);
}  // namespace vyx

class CSincronizzaMem : public CMyFontDialog {
    Q_OBJECT
public:
    static constexpr int kTemplateId = 309;
    enum Control {
        IdFirstBank = 1210,  // 1210..1214: banks A..E
        IdChoice = 1291,
        IdDeleteOnRadio = 1314,
        IdDeleteInDatabase = 1315,
        IdStart = 1057,
    };

    CSincronizzaMem(vyx::MemorySyncRadio* radio, CIni* ini, QWidget* parent = nullptr);

    // Bank 0 = all five, 1..5 = A..E; whether the bank boxes can be changed.
    void SetBank(int bank, bool bankChoiceEnabled);
    int bank = 0;
    bool bankChoiceEnabled = true;
    vyx::MemoryHost::SyncMode mode = vyx::MemoryHost::SyncMode::Normal;

    // After Start: the banks whose run began (their files may have changed), and how each ended.
    QList<int> synchronisedBanks;
    QList<vyx::BankSyncResult> results;

    // Runs the ticked banks with the dialog's choices (what Start does before ending the dialog).
    void RunTickedBanks();

protected:
    bool OnInitDialog() override;
    void OnStart();

private:
    vyx::MemorySyncRadio* radio_;
    CIni* ini_;
};
