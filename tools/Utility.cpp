/*
 * The utility tab page turns its button commands into the limits and start-up dialogs, backup and
 * restore of the data folder, the update check, the floating-window show boxes, a window-position
 * reset and the print jobs. The page leans on two hosts: mainDialog supplies the ini file, the
 * data folder and the band rows, and tools supplies saving, shut-down and the lists to print. Most
 * handlers return at once while the host pointer they need is still null. The last archive written
 * is kept under CurrentSet/Backup, and its folder becomes the chooser's start for both backup and
 * restore.
 */
#include "tools/Utility.h"

#include "controls/PathDialog.h"
#include "controls/SmallDialogs.h"
#include "integration/MainDialogHost.h"
#include "platform/WinTypes.h"
#include "setup/IC7000VYXSetup.h"
#include "setup/Limiti.h"
#include "shared/Ini.h"
#include "shared/DataFiles.h"
#include "shared/Language.h"
#include "shared/Registry.h"
#include "tools/Backup.h"
#include "tools/PrintJobs.h"
#include "tools/Startup.h"
#include "tools/UtilityHost.h"

#include <QAbstractButton>
#include <QApplication>
#include <QDir>
#include <QFileInfo>

using namespace vyx;

CUtility* g_pUtility = nullptr;

namespace {

const QString kSetup = QStringLiteral("Setup");
const QString kCurrentSet = QStringLiteral("CurrentSet");

// Ties a show box's control id to its Setup key and to the floating window it places; OnInitDialog
// and OnShowWindow both walk this table.
struct ShowBox {
    int id;
    const char* key;
    FloatingWindow window;
};
const ShowBox kShowBoxes[] = {{1210, "QuickSet", FloatingWindow::QuickSet},
                              {1211, "AudioRec", FloatingWindow::AudioRecorder},
                              {1212, "PTT", FloatingWindow::Ptt}};

// Holds the wait cursor for the lifetime of one scope and restores it on any exit, including an
// early return.
class WaitCursor {
public:
    WaitCursor() { QApplication::setOverrideCursor(Qt::WaitCursor); }
    ~WaitCursor() { QApplication::restoreOverrideCursor(); }
};

}  // namespace

CUtility::CUtility(QWidget* parent) : CTabPageSSL(kTemplateId, parent) {
    registerProgramControls();
    // Any DoModal result other than 1 yields an empty path, which every caller treats as a cancel.
    choosePath = [](const QString& caption, const QString& prompt, const QString& start) {
        CPathDialog dialog(caption, prompt, start);
        return dialog.DoModal() == 1 ? dialog.GetPathName() : QString();
    };
}

CUtility::~CUtility() = default;

bool CUtility::OnInitDialog() {
    // A Setup key that is not stored yet reads as 1, so its box starts ticked.
    if (mainDialog)
        for (const ShowBox& b : kShowBoxes)
            if (auto* box = DlgItem<QAbstractButton>(b.id))
                box->setChecked(mainDialog->ini().GetInt(kSetup, QLatin1String(b.key), 1) != 0);
    // The four print boxes start unticked each time the page initialises.
    for (int id : {1131, 1129, 1128, 1133})
        if (auto* box = DlgItem<QAbstractButton>(id)) box->setChecked(false);
    return true;
}

bool CUtility::OnCommand(int id, int code) {
    switch (id) {
    case 1050: OnLimits(); return true;
    case 1026: if (tools) tools->RunSetup(); return true;
    case 1113: OnBackup(); return true;
    case 1027: OnRestore(); return true;
    case 1028: OnStartup(); return true;
    case 1114: OnUpdateCheck(); return true;
    case 1124: OnPrint(); return true;
    // The three show boxes share one handler, which finds its table row by the id.
    case 1210: case 1211: case 1212: OnShowWindow(id); return true;
    case 1115: OnResetWindowPosition(); return true;
    default: return CTabPageSSL::OnCommand(id, code);
    }
}

// For a stored "D:/Saves/<archive>" this gives "D:/Saves"; with nothing stored it gives an empty
// start folder.
QString CUtility::startFolder() const {
    const QString last = profileString(kCurrentSet, QStringLiteral("Backup"), QString());
    return last.isEmpty() ? QString() : QFileInfo(last).absolutePath();
}

void CUtility::OnLimits() {
    CLimiti dialog;
    dialog.mainDialog = mainDialog;
    dialog.DoModal();
}

void CUtility::OnStartup() {
    CStartup dialog;
    dialog.mainDialog = mainDialog;
    dialog.DoModal();
}

void CUtility::OnBackup() {
    if (!mainDialog || !tools) return;
    const QString folder = choosePath(tools->mainCaption(), theLanguage().GetText(1142), startFolder());
    if (folder.isEmpty()) return;
    // The running program's state is written out first so that the archive holds it.
    tools->SaveSettings();
    const QString archive = QDir(folder).filePath(QLatin1String(kBackupArchiveName));
    BackupResult result;
    {
        // The braces end the wait cursor before any message box appears.
        WaitCursor wait;
        result = writeBackup(mainDialog->dataFolder(), archive);
    }
    if (!result.ok) {
        // The old archive stays, and so does the folder the chooser offers next time.
        tellSaveFailed(theLanguage().FormatMessageId(
            134, {QStringLiteral("%1: %2").arg(QDir::toNativeSeparators(result.file), result.error)}));
        return;
    }
    // Only a successful write moves the chooser's next start folder.
    writeProfileString(kCurrentSet, QStringLiteral("Backup"), archive);
    theLanguage().MessageBox(1145, MB_OK | MB_ICONINFORMATION);
}

void CUtility::OnRestore() {
    if (!mainDialog || !tools) return;
    const QString folder = choosePath(tools->mainCaption(), theLanguage().GetText(1143), startFolder());
    if (folder.isEmpty()) return;
    const QString archive = QDir(folder).filePath(QLatin1String(kBackupArchiveName));
    // Opened and closed again: only an archive that opens is worth the question.
    if (!archiveOpens(archive)) {
        theLanguage().MessageBoxText(theLanguage().FormatMessageId(135, {QDir::toNativeSeparators(folder)}),
                                     MB_OK | MB_ICONERROR);
        return;
    }
    // MB_DEFBUTTON2 makes No the default answer, because the restore overwrites the data folder.
    if (theLanguage().MessageBox(1144, MB_YESNO | MB_ICONQUESTION | MB_DEFBUTTON2) != IDYES) return;
    RestoreResult result;
    {
        WaitCursor wait;
        // The memory bank editors are hidden before the data folder is replaced.
        tools->HideMemoryBanks();
        result = restoreBackup(archive, mainDialog->dataFolder());
    }
    switch (result.status) {
    case RestoreResult::Restored:
        theLanguage().MessageBox(1146, MB_OK | MB_ICONINFORMATION);
        // After a restore the program ends instead of running on with the state it loaded earlier.
        tools->ShutDown();
        return;
    case RestoreResult::NoArchive:
        theLanguage().MessageBoxText(theLanguage().FormatMessageId(135, {QDir::toNativeSeparators(folder)}),
                                     MB_OK | MB_ICONERROR);
        return;
    case RestoreResult::Empty:
        theLanguage().MessageBox(1178, MB_OK | MB_ICONERROR);
        return;
    case RestoreResult::Refused: {
        // The entry as stored, its control characters shown as '?'.
        QString entry = result.entry;
        // For example, an entry holding a tab (0x09) or DEL (0x7F) shows that character as '?'.
        for (QChar& c : entry)
            if (c.unicode() < 0x20 || c.unicode() == 0x7F) c = QLatin1Char('?');
        tellSaveFailed(theLanguage().FormatMessageId(173, {QStringLiteral("%1: %2").arg(entry, result.error)}));
        return;
    }
    }
}

void CUtility::OnUpdateCheck() {
    if (!tools) return;
    WaitCursor wait;
    QWidget* button = GetDlgItem(1114);
    if (button) button->setEnabled(false);
    tools->RunHelperProgram(true);
    if (button) button->setEnabled(true);
}

void CUtility::OnShowWindow(int id) {
    if (!mainDialog || !tools) return;
    for (const ShowBox& b : kShowBoxes) {
        if (b.id != id) continue;
        auto* box = DlgItem<QAbstractButton>(id);
        const bool show = box && box->isChecked();
        CIni& ini = mainDialog->ini();
        if (!ini.WriteInt(kSetup, QLatin1String(b.key), show ? 1 : 0)) {
            // Nothing changes when the choice cannot be stored: the box shows what the file holds.
            tellSettingsSaveFailed(ini);
            if (box) {
                // The box's signals are blocked while it is set back to its old state.
                const QSignalBlocker block(box);
                box->setChecked(!show);
            }
            return;
        }
        // The window is placed only after its flag has been stored.
        tools->PlaceFloatingWindow(b.window, show);
    }
}

void CUtility::OnResetWindowPosition() {
    if (!tools) return;
    if (theLanguage().MessageBox(1522, MB_YESNO | MB_ICONQUESTION) != IDYES) return;
    // The program ends straight after the information box, so this stored value is what the next
    // start sees.
    writeProfileInt(kCurrentSet, QStringLiteral("ResetPosition"), 2);
    theLanguage().MessageBox(149, MB_OK | MB_ICONINFORMATION);
    tools->ShutDown();
}

void CUtility::OnPrint() {
    auto ticked = [this](int id) {
        auto* box = DlgItem<QAbstractButton>(id);
        return box && box->isChecked();
    };
    // The fields mirror the boxes: 1128 splits, 1133 skeds, 1129 memories, 1131 band limits.
    printSplits = ticked(1128);
    printSkeds = ticked(1133);
    printMemories = ticked(1129);
    printBandLimits = ticked(1131);
    if (!printSplits && !printSkeds && !printMemories && !printBandLimits) {
        theLanguage().MessageBox(1109, MB_OK | MB_ICONERROR);
        return;
    }
    // The jobs run in table order, and each asks its own question first. A No ends the whole run
    // rather than skipping one job: with splits and band limits ticked, No at splits prints
    // neither. A null job stands for the memory banks, which the host prints.
    const struct {
        int on;
        int question;
        void (CUtility::*job)();
    } jobs[] = {{printSplits, 1110, &CUtility::PrintSplits},
                {printSkeds, 1179, &CUtility::PrintSkeds},
                {printMemories, 1122, nullptr},
                {printBandLimits, 1128, &CUtility::PrintBandLimits}};
    for (const auto& j : jobs) {
        if (!j.on) continue;
        if (theLanguage().MessageBox(j.question, MB_YESNO | MB_ICONQUESTION) != IDYES) return;
        if (j.job)
            (this->*j.job)();
        else if (tools)
            tools->PrintMemoryBanks();
    }
}

void CUtility::PrintSplits() {
    if (!tools) return;
    const QStringList lines = tools->splitPresetLines();
    TextJob job;
    job.document = QCoreApplication::applicationName() + QStringLiteral(" Split");
    job.title = tools->mainCaption();
    job.progressCaption = theLanguage().GetText(1121);
    job.header = splitPrintHeader;
    job.count = int(lines.size());
    // When splitPrintLine returns nothing, the job gets nothing for that line; otherwise the
    // single line is wrapped in a list.
    job.lineFor = [&](int i, int cpl) -> std::optional<QStringList> {
        const auto l = splitPrintLine(lines[i], cpl);
        if (!l) return std::nullopt;
        return QStringList{*l};
    };
    runTextPrintJob(job, this);
}

void CUtility::PrintSkeds() {
    if (!tools) return;
    const QStringList lines = tools->skedLines();
    TextJob job;
    job.document = QCoreApplication::applicationName() + QStringLiteral(" Skeds");
    job.title = tools->mainCaption();
    job.progressCaption = theLanguage().GetText(1183);
    job.header = skedPrintHeader;
    job.count = int(lines.size());
    job.lineFor = [&](int i, int cpl) { return skedPrintLines(lines[i], cpl); };
    runTextPrintJob(job, this);
}

void CUtility::PrintBandLimits() {
    if (!tools || !mainDialog) return;
    // Every one of the kBandRows rows is copied from the main dialog before the lines are built,
    // with the frequency limits passed as long long.
    std::array<BandEntry, kBandRows> rows{};
    for (int r = 0; r < kBandRows; ++r) rows[std::size_t(r)] = mainDialog->bandRow(r);
    const QStringList lines =
        bandLimitLines(rows, (long long)mainDialog->freqLowerLimit(), (long long)mainDialog->freqUpperLimit());
    TextJob job;
    job.document = QCoreApplication::applicationName() + QStringLiteral(" Band Limits");
    job.title = tools->mainCaption();
    // The header is the same whatever the int argument, which is ignored.
    job.header = [](int) { return bandLimitHeader(); };
    job.count = int(lines.size());
    // Each band line prints as exactly one line, whatever the characters-per-line value.
    job.lineFor = [&](int i, int) { return std::optional<QStringList>(QStringList{lines[i]}); };
    runTextPrintJob(job, this);
}
