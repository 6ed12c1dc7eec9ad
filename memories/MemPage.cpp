/*
 * Implements the memories tab of the main window: five bank buttons with editable names, a Memory
 * Mode button, a bank list, a memory list and Synchronize. Choosing a bank fills the memory list
 * from that bank's file. In memory mode, choosing a memory sends the radio the commands that
 * select the bank and the memory, through mainDialog; every method does nothing, or little, when
 * mainDialog is null. The bank names and both list selections are kept in the ini section
 * "Memorie". listedBank records which bank the memory list was last filled from, so the list is
 * refilled only when another bank is wanted.
 */
#include "memories/MemPage.h"

#include "controls/ButtonST.h"
#include "controls/ColourScheme.h"
#include "controls/SmallDialogs.h"
#include "integration/MainDialogHost.h"
#include "memories/BankFile.h"
#include "memories/MemoryHost.h"
#include "platform/MessageBoxService.h"
#include "platform/WinTypes.h"
#include "resources/StringTable.h"
#include "shared/Ini.h"
#include "shared/Language.h"

#include <QAbstractButton>
#include <QComboBox>
#include <QFile>
#include <QLineEdit>

#include <algorithm>
#include <cstring>

CMem* g_pMem = nullptr;

namespace {
const QString kSection = QStringLiteral("Memorie");

// Packs the last two decimal digits of v into one BCD byte, tens in the high nibble: 42 gives
// 0x42, and 142 also gives 0x42.
std::uint8_t bcdByte(int v) { return std::uint8_t(((v / 10) % 10) << 4 | (v % 10)); }
}  // namespace

CMem::CMem(QWidget* parent) : CTabPageSSL(kTemplateId, parent) { vyx::registerProgramControls(); }

CMem::~CMem() = default;

bool CMem::OnInitDialog()
{
    // The bank buttons and Memory Mode light their lamp while on; Synchronize under the mouse.
    for (int id : {kFirstBankButtonId, kFirstBankButtonId + 1, kFirstBankButtonId + 2, kFirstBankButtonId + 3,
                   kFirstBankButtonId + 4, kMemoryModeId, kSynchronizeId})
        if (auto* b = DlgItem<CButtonST>(id)) {
            b->SetCheckBox(id != kSynchronizeId);
            vyx::SetButtonBitmaps(b, 220, 219);
            b->SetHandCursor(true);
        }
    // The names come from NomeBanco1..NomeBanco5; each bank button's handler receives the 1-based
    // bank number.
    for (int b = 0; b < 5; ++b) {
        if (auto* name = DlgItem<QLineEdit>(kFirstBankNameId + b))
            name->setText(mainDialog ? mainDialog->ini().GetString(kSection, QStringLiteral("NomeBanco%1").arg(b + 1), QString())
                                     : QString());
        onCommand(kFirstBankButtonId + b, [this, b] { OnBankButton(b + 1); });
    }
    if (auto* mode = DlgItem<QAbstractButton>(kMemoryModeId)) {
        onCommand(kMemoryModeId, [this] { OnMemoryMode(); });
        // However memory mode ends (this button, the VFO buttons, an editor's Transfer to VFO),
        // the current setting can be stored again.
        connect(mode, &QAbstractButton::toggled, this, [this](bool on) {
            if (!on && mainDialog)
                mainDialog->enableStoreButton(true);
        });
    }
    onCommand(kSynchronizeId, [this] { OnSynchronize(); });
    fillBankList();
    auto* banks = DlgItem<QComboBox>(kBankListId);
    auto* memories = DlgItem<QComboBox>(kMemoryListId);
    // SelBanco and SelMem are list positions saved by SaveSettings, not bank or memory numbers; a
    // position outside the current list, such as -1, is ignored and leaves nothing selected.
    const int selBank = mainDialog ? mainDialog->ini().GetInt(kSection, QStringLiteral("SelBanco"), -1) : -1;
    if (banks && selBank >= 0 && selBank < banks->count()) {
        banks->setCurrentIndex(selBank);
        // The memory list has to be filled before its saved position can be restored.
        FillMemoryCombo(selBank);
        const int selMem = mainDialog->ini().GetInt(kSection, QStringLiteral("SelMem"), -1);
        if (memories && selMem >= 0 && selMem < memories->count())
            memories->setCurrentIndex(selMem);
    }
    // Connected last: the restored selections send nothing to the radio.
    if (banks)
        connect(banks, qOverload<int>(&QComboBox::activated), this, [this] { OnBankChange(); });
    if (memories)
        connect(memories, qOverload<int>(&QComboBox::activated), this, [this] { OnMemoryChange(); });
    return true;
}

// Rebuilds the "A -> name" entries from the name fields and keeps the selected position; the
// signal blocker keeps the clear and refill from emitting index changes.
void CMem::fillBankList()
{
    auto* banks = DlgItem<QComboBox>(kBankListId);
    if (!banks)
        return;
    const int selected = banks->currentIndex();
    const QSignalBlocker block(banks);
    banks->clear();
    for (int b = 0; b < 5; ++b)
        banks->addItem(QStringLiteral("%1 -> ").arg(QChar(QLatin1Char(char('A' + b)))) + GetBankName(b + 1));
    banks->setCurrentIndex(selected);
}

QString CMem::GetBankName(int bank) const
{
    if (bank < 1 || bank > 5)
        return QString();
    return GetDlgItemText(kFirstBankNameId + bank - 1);
}

bool CMem::memoryModeChecked() const
{
    auto* mode = DlgItem<QAbstractButton>(kMemoryModeId);
    return mode && mode->isChecked();
}

// Returns the memory number stored as the entry's data, not its position, or 0 when no entry is
// selected.
int CMem::selectedMemoryNumber() const
{
    auto* memories = DlgItem<QComboBox>(kMemoryListId);
    if (!memories || memories->currentIndex() < 0)
        return 0;
    return memories->currentData().toInt();
}

void CMem::FillMemoryCombo(int bankIndex)
{
    auto* memories = DlgItem<QComboBox>(kMemoryListId);
    if (!memories || bankIndex < 0 || bankIndex > 4)
        return;
    auto* button = DlgItem<QAbstractButton>(kFirstBankButtonId + bankIndex);
    // When the bank's editor button is on, the editor is saved first, so the list below is read
    // from an up-to-date file.
    if (button && button->isChecked() && mainDialog)
        mainDialog->SaveBankEditor(bankIndex + 1);

    // The previous number is taken before the list is cleared. If the new bank does not hold it,
    // findData gives -1 and nothing is selected; for example, memory 12 with a bank that has no
    // 12.
    const int previousNumber = selectedMemoryNumber();
    const QSignalBlocker block(memories);
    memories->clear();
    // listedBank is updated even when nothing can be listed, so that bank is then shown with an
    // empty list.
    listedBank = bankIndex;
    if (!mainDialog)
        return;
    // The bank file's records; its first line is passed over without a look at the signature.
    const vyx::BankFileContent content = vyx::readBankRecords(mainDialog->bankFilePath(bankIndex + 1));
    if (content.status != vyx::BankLoadStatus::Loaded)
        return;
    // The list is in memory-number order and every entry carries its number, so the entry
    // chosen is always the memory selected on the radio, whatever numbers the bank holds.
    for (const auto& [number, entry] : content.records)
        memories->addItem(vyx::memoryNumberText(number) + QStringLiteral(" -> ") + entry[vyx::ColDescription], number);
    memories->setCurrentIndex(previousNumber > 0 ? memories->findData(previousNumber) : -1);
}

void CMem::SelectEntry(int bankIndex, int number)
{
    auto* banks = DlgItem<QComboBox>(kBankListId);
    auto* memories = DlgItem<QComboBox>(kMemoryListId);
    if (!banks || !memories || bankIndex < 0 || bankIndex > 4)
        return;
    banks->setCurrentIndex(bankIndex);
    // The list shows the bank's memories before one of them is chosen.
    if (listedBank != bankIndex || memories->count() == 0)
        FillMemoryCombo(bankIndex);
    // Setting the index from code does not emit activated, so this selects the entry without
    // sending anything to the radio.
    memories->setCurrentIndex(memories->findData(number));
}

void CMem::SelectMemory(int bank, int memory)
{
    // Sends only in memory mode and only for bank 1..5 and memory 1..99; OnBankChange passes 0
    // when the new bank lacks the previous memory, so then nothing is sent.
    if (!mainDialog || !memoryModeChecked() || bank < 1 || bank > 5 || memory < 1 || memory > 99)
        return;
    std::uint8_t data[255];
    mainDialog->SendCommand(0x08, 0xFD, nullptr, false);  // memory mode, no data
    // The buffer is cleared before each command, so no bytes of an earlier command are sent.
    std::memset(data, 0, sizeof data);
    data[0] = std::uint8_t(bank);
    mainDialog->SendCommand(0x08, 0xA0, data, false);
    mainDialog->NotifyListeners(100, bank);
    std::memset(data, 0, sizeof data);
    // The memory goes in two BCD bytes, hundreds first: memory 42 gives 0x00 and then 0x42.
    data[0] = bcdByte(memory / 100);
    data[1] = bcdByte(memory % 100);
    mainDialog->SendCommand(0x08, 0xF9, data, false);
    mainDialog->NotifyListeners(98, memory);
    mainDialog->Resync();
}

void CMem::OnMemoryMode()
{
    if (!mainDialog)
        return;
    auto* banks = DlgItem<QComboBox>(kBankListId);
    auto* memories = DlgItem<QComboBox>(kMemoryListId);
    // Entering memory mode remembers the active VFO, releases both VFO buttons and disables Store;
    // the radio is told only when a memory is already chosen.
    if (memoryModeChecked()) {
        savedVfo = mainDialog->currentVfo();
        mainDialog->setVfoButtonChecked(0, false);
        mainDialog->setVfoButtonChecked(1, false);
        fillBankList();
        const int bankIndex = banks ? banks->currentIndex() : -1;
        if (bankIndex < 0) {
            if (memories)
                memories->setCurrentIndex(-1);
        } else {
            if (bankIndex != listedBank)
                FillMemoryCombo(bankIndex);
            const int number = selectedMemoryNumber();
            if (number > 0) {
                SelectMemory(bankIndex + 1, number);
                mainDialog->ShowTxFrequency();
            }
        }
        mainDialog->enableStoreButton(false);
        mainDialog->NotifyListeners(75, 4);
    } else {
        // Leaving memory mode goes back to the saved VFO only when neither VFO button was pressed
        // in the meantime; a saved value of 249 restores neither.
        if (savedVfo != 249 && !mainDialog->vfoButtonChecked(0) && !mainDialog->vfoButtonChecked(1)) {
            if (savedVfo == 0)
                mainDialog->OnVfoA();
            else if (savedVfo == 1)
                mainDialog->OnVfoB();
        }
        mainDialog->enableStoreButton(true);
    }
}

void CMem::OnBankChange()
{
    auto* banks = DlgItem<QComboBox>(kBankListId);
    if (!banks)
        return;
    const int bankIndex = banks->currentIndex();
    // The memory number chosen before is kept when the new bank has it, and then sent to the
    // radio.
    FillMemoryCombo(bankIndex);
    SelectMemory(bankIndex + 1, selectedMemoryNumber());
}

void CMem::OnMemoryChange()
{
    auto* banks = DlgItem<QComboBox>(kBankListId);
    if (!banks || !mainDialog)
        return;
    SelectMemory(banks->currentIndex() + 1, selectedMemoryNumber());
    mainDialog->ShowTxFrequency();
}

void CMem::LeaveMemoryMode()
{
    // Unchecking emits toggled, and the handler connected in OnInitDialog enables Store again.
    if (auto* mode = DlgItem<QAbstractButton>(kMemoryModeId))
        mode->setChecked(false);
    // No memory is selected any more: memory mode asked again selects none until one is chosen.
    if (auto* memories = DlgItem<QComboBox>(kMemoryListId))
        memories->setCurrentIndex(-1);
}

void CMem::OnBankButton(int bank)
{
    auto* button = DlgItem<QAbstractButton>(kFirstBankButtonId + bank - 1);
    // The button's new state tells the main window whether to show or to hide that bank's editor.
    if (mainDialog && button)
        mainDialog->ShowMemoryBank(button->isChecked(), bank, 0);
}

void CMem::OnSynchronize()
{
    if (!mainDialog)
        return;
    if (mainDialog->rigModel() == 1) {
        const QString text = vyx::hasString(1996)
            ? theLanguage().TranslateId(1996)
            : theLanguage().Translate(QStringLiteral("Sorry but this feature is not available for this model RTX, will be "
                                                     "implemented in future versions of the program."));
        vyx::messageBox(text, QString(), vyx::MB_OK | vyx::MB_ICONINFORMATION);
        return;
    }
    // Open editors are saved first, so the run works from bank files that hold their latest
    // changes.
    for (int b = 0; b < 5; ++b) {
        auto* button = DlgItem<QAbstractButton>(kFirstBankButtonId + b);
        if (button && button->isChecked())
            mainDialog->SaveBankEditor(b + 1);
    }
    // The run reloads the editor of every bank it synchronised, open or not.
    if (memoryHost)
        memoryHost->RunSynchronisation(0, vyx::MemoryHost::SyncMode::Normal);
}

void CMem::SaveSettings()
{
    if (!mainDialog)
        return;
    CIni& ini = mainDialog->ini();
    for (int b = 1; b <= 5; ++b) {
        const QString name = GetBankName(b);
        // Empty names are skipped, so a name field that was cleared keeps its old ini value and
        // that value comes back at the next start.
        if (!name.isEmpty())
            ini.WriteString(kSection, QStringLiteral("NomeBanco%1").arg(b), name);
    }
    auto* banks = DlgItem<QComboBox>(kBankListId);
    auto* memories = DlgItem<QComboBox>(kMemoryListId);
    ini.WriteInt(kSection, QStringLiteral("SelBanco"), banks ? banks->currentIndex() : -1);
    ini.WriteInt(kSection, QStringLiteral("SelMem"), memories ? memories->currentIndex() : -1);
}
