/*
 * Runs the memory synchronisation dialog and keeps, per bank, the list of memories whose contents
 * are still unknown. OnInitDialog sets the action choice, bank boxes and the two blank rules from
 * the sync mode and the settings file. Start goes through OnStart to RunTickedBanks, which calls
 * syncBank for each ticked bank in turn, sharing one ProgressWindow across them. After each bank
 * it stores the unread list that the run left and tells the user how that bank ended. The run
 * stops early when the radio is closing or a save fails.
 */
#include "memories/SyncDialog.h"

#include "memories/MemoryTexts.h"

#include "controls/ProgressDlg.h"
#include "platform/WinTypes.h"
#include "shared/DataFiles.h"
#include "shared/Ini.h"
#include "shared/Language.h"
#include "shared/PumpWait.h"

#include <QAbstractButton>
#include <QComboBox>

#include <algorithm>
#include <memory>

using namespace vyx;

namespace {

// The progress window of one bank: "Mem. : n" and Abort; the dialog behind it is disabled while
// it is shown.
class ProgressWindow : public SyncProgress {
public:
    // Destroying the window also closes it when RunTickedBanks leaves its loop, including after a
    // break.
    ~ProgressWindow() override { end(); }

    // Each bank gets a fresh window: assigning a new one destroys the previous bank's window.
    void begin(int bank) override {
        window_ = std::make_unique<CProgressDlg>();
        // The run's own waits handle the window's events.
        window_->SetPump([] {});
        window_->Create();
        window_->SetCaption(QStringLiteral("IC7000VYX - ") + memoryText(1389, "Memory bank") + QLatin1Char(' ') +
                            QString(bankNumberToLetter(bank)));
        // The range runs from 1 to kMemoriesPerBank, so setPosition takes memory numbers directly.
        window_->SetRange(1, kMemoriesPerBank, memoryText(1073, "Mem."));
        window_->SetStep(1);
    }
    void setPosition(int memory) override {
        // Calls before begin, or after end, are ignored.
        if (window_) window_->SetPos(memory);
    }
    // With no window shown, cancel can never be pressed.
    bool cancelPressed() override { return window_ && window_->CheckCancelButton(); }
    bool confirmAbort() override {
        // The default button is No (MB_DEFBUTTON2), so only an explicit Yes aborts.
        return memoryMessage(memoryText(1072, "Abort reading the memories?"), 0, "",
                             MB_YESNO | MB_ICONEXCLAMATION | MB_DEFBUTTON2) == IDYES;
    }
    void end() override { window_.reset(); }

private:
    std::unique_ptr<CProgressDlg> window_;
};

const QString kCurrentSet = QStringLiteral("CurrentSet");
const QString kUnreadKey = QStringLiteral("MemorieNonLette");

// Builds the per-bank settings section name: "Memorie" followed by the bank's letter.
QString bankSection(int bank) { return QStringLiteral("Memorie") + QChar(bankNumberToLetter(bank)); }

}  // namespace

// Reads the comma-separated list. Items that are not numbers, lie outside 1..kMemoriesPerBank or
// repeat are dropped, and the rest is sorted. For example "7, 3,,3,x,0" gives [3, 7]. A bank
// outside 1..kBankCount yields an empty list.
QList<int> vyx::unreadBankMemories(const CIni& ini, int bank) {
    QList<int> numbers;
    if (bank < 1 || bank > kBankCount) return numbers;
    for (const QString& item : ini.GetString(bankSection(bank), kUnreadKey).split(QLatin1Char(','), Qt::SkipEmptyParts)) {
        bool ok = false;
        const int n = item.trimmed().toInt(&ok);
        if (ok && n >= 1 && n <= kMemoriesPerBank && !numbers.contains(n)) numbers << n;
    }
    std::sort(numbers.begin(), numbers.end());
    return numbers;
}

void vyx::setUnreadBankMemories(CIni& ini, int bank, QList<int> numbers) {
    if (bank < 1 || bank > kBankCount) return;
    std::sort(numbers.begin(), numbers.end());
    numbers.erase(std::unique(numbers.begin(), numbers.end()), numbers.end());
    // Compares with the parsed form of what is stored. A stored "7,3,x" therefore equals [3, 7]
    // and is not rewritten.
    if (numbers == unreadBankMemories(ini, bank)) return;
    if (numbers.isEmpty()) {
        ini.DeleteKey(bankSection(bank), kUnreadKey);
        return;
    }
    QStringList items;
    for (int n : numbers) items << QString::number(n);
    ini.WriteString(bankSection(bank), kUnreadKey, items.join(QLatin1Char(',')));
}

// Either pointer may be null: without a radio, Start runs nothing, and without settings the
// defaults are used and nothing is stored.
CSincronizzaMem::CSincronizzaMem(MemorySyncRadio* radio, CIni* ini, QWidget* parent)
    : CMyFontDialog(kTemplateId, parent), radio_(radio), ini_(ini) {}

// Must be called before the dialog is shown, because OnInitDialog reads both values.
void CSincronizzaMem::SetBank(int b, bool enabled) {
    bank = b;
    bankChoiceEnabled = enabled;
}

bool CSincronizzaMem::OnInitDialog() {
    const bool normal = mode == MemoryHost::SyncMode::Normal;
    if (auto* choice = DlgItem<QComboBox>(IdChoice)) {
        // The entries stand in the order of their values, whatever their translated texts.
        choice->clear();
        choice->addItem(memoryText(551, "Nothing"));
        choice->addItem(memoryText(553, "Overwrite Database"));
        choice->addItem(memoryText(552, "Overwrite RTX"));
        const int stored = ini_ ? ini_->GetInt(kCurrentSet, QStringLiteral("SeEsisteMem"), 0) : 0;
        // In normal mode a stored value outside 0..2 falls back to 0; for example, a stored 5
        // selects "Nothing". Other modes force Overwrite RTX and lock the choice.
        choice->setCurrentIndex(normal ? (stored >= 0 && stored <= 2 ? stored : 0) : int(SyncChoice::OverwriteRtx));
        choice->setEnabled(normal);
    }
    for (int b = 1; b <= kBankCount; ++b) {
        if (auto* box = DlgItem<QAbstractButton>(IdFirstBank + b - 1)) {
            // A bank outside 1..kBankCount ticks every box.
            box->setChecked(bank < 1 || bank > kBankCount || bank == b);
            box->setEnabled(bankChoiceEnabled);
        }
    }
    auto* onRadio = DlgItem<QAbstractButton>(IdDeleteOnRadio);
    auto* inDatabase = DlgItem<QAbstractButton>(IdDeleteInDatabase);
    if (onRadio && inDatabase) {
        // At most one blank rule is on.
        connect(onRadio, &QAbstractButton::toggled, this, [inDatabase](bool on) {
            // Unticking the other box sends it toggled(false), which this pair ignores, so the
            // handlers do not loop.
            if (on) inDatabase->setChecked(false);
        });
        connect(inDatabase, &QAbstractButton::toggled, this, [onRadio](bool on) {
            if (on) onRadio->setChecked(false);
        });
        // Outside normal mode, blanks are deleted on the radio only. In Remap mode that rule
        // cannot be changed.
        if (!normal) {
            inDatabase->setChecked(false);
            onRadio->setChecked(true);
            inDatabase->setEnabled(false);
            if (mode == MemoryHost::SyncMode::Remap) onRadio->setEnabled(false);
        }
    }
    onCommand(IdStart, [this] { OnStart(); });
    return true;
}

void CSincronizzaMem::OnStart() {
    if (radio_ && radio_->offline()) {
        memoryMessage(memoryText(0, "The program works off line: the memories cannot be synchronised with the radio."), 0,
                      "", MB_OK | MB_ICONINFORMATION);
        // Offline, nothing is run and the dialog ends as cancelled.
        EndDialog(IDCANCEL);
        return;
    }
    RunTickedBanks();
    // The dialog ends with OK whatever the banks' outcomes; callers read results and
    // synchronisedBanks.
    EndDialog(IDOK);
}

void CSincronizzaMem::RunTickedBanks() {
    if (!radio_) return;
    SyncOptions options;
    // An index of -1 (no selection) is treated as 0.
    if (auto* choice = DlgItem<QComboBox>(IdChoice)) options.choice = SyncChoice(std::max(0, choice->currentIndex()));
    auto ticked = [this](int id) {
        auto* b = DlgItem<QAbstractButton>(id);
        return b && b->isChecked();
    };
    options.deleteOnRadio = ticked(IdDeleteOnRadio);
    options.deleteInDatabase = ticked(IdDeleteInDatabase);
    // The choice is stored only in normal mode, so the forced choice of the other modes leaves the
    // user's stored preference alone.
    if (mode == MemoryHost::SyncMode::Normal && ini_)
        ini_->WriteInt(kCurrentSet, QStringLiteral("SeEsisteMem"), int(options.choice));

    // The banks one after the other, with the messages between them: nothing another program asks
    // for is served until the last one is done.
    const HoldScope syncing(HoldScope::Length::Long);
    ProgressWindow progress;
    for (int b = 1; b <= kBankCount; ++b) {
        if (!ticked(IdFirstBank + b - 1)) continue;
        // The closing state is checked before each bank starts.
        if (radio_->closing()) break;
        // The bank is recorded before its run, so one that then fails is still listed as possibly
        // changed.
        synchronisedBanks << b;
        SyncOptions bankOptions = options;
        // Each bank takes its own stored list of unread memories.
        if (ini_) bankOptions.unreadMemories = unreadBankMemories(*ini_, b);
        const BankSyncResult r = syncBank(*radio_, progress, b, bankOptions);
        results << r;
        // What the run settled is known from now on, once the bank file holds it.
        if (ini_ && (r.outcome == BankSyncResult::Done || r.outcome == BankSyncResult::Cancelled ||
                     r.outcome == BankSyncResult::Closing))
            setUnreadBankMemories(*ini_, b, r.unreadLeft);
        // Once the program ends the user is told nothing more, least of all about memories the
        // run never asked for.
        if (r.outcome == BankSyncResult::Closing || radio_->closing()) break;
        const QString letter(bankNumberToLetter(b));
        // A refused or partly read file skips only this bank; the later ticked banks still run.
        if (r.outcome == BankSyncResult::FileRefused) {
            memoryMessage(theLanguage().FormatMessageText(
                              memoryText(0, "The file %1 is not a memory bank file: bank %2 was not synchronised and "
                                            "the file was left as it is."),
                              {radio_->bankFilePath(b), letter}),
                          0, "", MB_OK | MB_ICONERROR);
            continue;
        }
        if (r.outcome == BankSyncResult::ReadInPart) {
            memoryMessage(theLanguage().FormatMessageText(
                              memoryText(0, "The file %1 holds more than a memory bank: bank %2 was not synchronised "
                                            "and the file was left as it is."),
                              {radio_->bankFilePath(b), letter}),
                          0, "", MB_OK | MB_ICONERROR);
            continue;
        }
        if (r.outcome == BankSyncResult::SaveFailed) {
            tellSaveFailed(theLanguage().FormatMessageText(memoryText(113, "Impossible to save the memories : %1"),
                                                           {r.error}));
            // A failed save stops the remaining banks.
            break;
        }
        // The summary appears only when at least one memory went unanswered or could not be sent.
        if (r.unanswered > 0 || r.unsendable > 0)
            memoryMessage(theLanguage().FormatMessageText(
                              memoryText(0, "Bank %1: %2 memories did not answer and %3 memories hold values the radio "
                                            "cannot take; they were left unchanged on both sides."),
                              {letter, QString::number(r.unanswered), QString::number(r.unsendable)}),
                          0, "", MB_OK | MB_ICONINFORMATION);
    }
}
