/*
 * Runs the plug-in manager dialog. OnInitDialog takes the folder from the main window, wires the
 * list and buttons, fills the list and shows its first entry. entries mirrors the list: for each
 * readable file it holds the name, both fields and the bytes they were read with. ShowSelection
 * copies the selected entry into the three fields and into shownName_ and shownProgram_, which
 * OnCopyToStartup uses. Save and Delete write or remove a file and then refill the list.
 */
#include "integration/PlugInGest.h"

#include "integration/MainDialogHost.h"
#include "platform/ProgramFolder.h"
#include "platform/WinTypes.h"
#include "shared/DataFiles.h"
#include "shared/Language.h"
#include "shared/ToolTipLoc.h"
#include "shared/DataLimits.h"
#include "tools/StartupFile.h"

#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QListWidget>
#include <QSignalBlocker>

using namespace vyx;

CPlugInGest::CPlugInGest() : CMyFontDialog(kTemplateId, nullptr) {}

CPlugInGest::~CPlugInGest() = default;

bool CPlugInGest::OnInitDialog() {
    pluginFolder = mainDialog ? plugInFolder(mainDialog->dataFolder()) : QString();
    if (auto* list = DlgItem<QListWidget>(1232))
        connect(list, &QListWidget::currentRowChanged, this, [this] { ShowSelection(); });
    onCommand(1184, [this] { OnBrowse(); });
    onCommand(1234, [this] { OnSave(); });
    onCommand(1235, [this] { OnDelete(); });
    onCommand(1233, [this] { OnCopyToStartup(); });
    FillList();
    SelectFirst();
    return true;
}

void CPlugInGest::FillList() {
    entries.clear();
    auto* list = DlgItem<QListWidget>(1232);
    // Clearing and adding rows would emit currentRowChanged while entries is only half built. The
    // blocker stops ShowSelection from running then, so after a save the fields keep what the user
    // typed.
    const QSignalBlocker block(list);
    if (list) list->clear();
    for (const QString& file : listPlugInFiles(pluginFolder)) {
        const auto content = readPlugInFile(pluginFolder + file);
        // A file that cannot be opened is left out of both entries and the list, so the two stay
        // in the same order.
        if (!content) continue;
        // The read bytes are kept so that a later save can write an unchanged line in its old
        // bytes.
        entries.append({plugInName(file), content->description, content->program, content->read});
        if (list) list->addItem(entries.last().name);
    }
}

void CPlugInGest::SelectFirst() {
    auto* list = DlgItem<QListWidget>(1232);
    if (!list || list->count() == 0) return;
    {
        // The signal is blocked and ShowSelection is called by hand, so it runs exactly once.
        const QSignalBlocker block(list);
        list->setCurrentRow(0);
    }
    ShowSelection();
}

void CPlugInGest::ShowSelection() {
    // The fields are blanked first, so they stay empty when nothing is selected. shownName_ and
    // shownProgram_ still keep the last entry shown.
    for (int id : {1111, 1219, 1223}) SetDlgItemText(id, QString());
    auto* list = DlgItem<QListWidget>(1232);
    if (!list || !list->currentItem()) return;
    const QString name = list->currentItem()->text();
    // Entries are matched by name. If two files give the same name, the first one in the listing
    // is shown.
    for (const Entry& e : entries) {
        if (e.name != name) continue;
        SetDlgItemText(1111, e.name);
        SetDlgItemText(1219, e.description);
        SetDlgItemText(1223, e.program);
        shownName_ = e.name;
        shownProgram_ = e.program;
        return;
    }
}

void CPlugInGest::OnBrowse() {
    // The browser opens at the path now in the program field.
    const QString path = QFileDialog::getOpenFileName(this, windowTitle(), GetDlgItemText(1223),
                                                      QStringLiteral("Program Files (*)"));
    if (!path.isEmpty()) SetDlgItemText(1223, path);
}

void CPlugInGest::OnSave() {
    const QString name = GetDlgItemText(1111);
    const QString description = GetDlgItemText(1219);
    const QString program = GetDlgItemText(1223);
    QFile check(program);
    // This is the same test the page makes before it gives a plug-in a button.
    if (program.isEmpty() || !QFileInfo(program).isFile() || !check.open(QIODevice::ReadOnly)) {
        theLanguage().MessageBoxText(theLanguage().FormatId(171, program), MB_OK | MB_ICONERROR);
        if (QWidget* w = GetDlgItem(1223)) w->setFocus();
        return;
    }
    check.close();
    // The name becomes a file name in the plug-in folder: nothing that leaves it or breaks it.
    if (!isValidPlugInName(name)) {
        theLanguage().MessageBoxText(
            theLanguage().Translate(QStringLiteral("<%1> cannot be the name of a Plug-In: it must not be empty nor "
                                                   "hold / \\ : .. or control characters"))
                .arg(name),
            MB_OK | MB_ICONERROR);
        if (QWidget* w = GetDlgItem(1111)) w->setFocus();
        return;
    }
    // The line of the two that the user did not change keeps the bytes it was read with.
    PlugInFile file{description, program, 2};
    for (const Entry& e : entries) {
        if (e.name != name) continue;
        // When nothing has changed, nothing is written and no question is asked.
        if (e.description == description && e.program == program) return;
        // Overwriting an existing plug-in needs a Yes; any other answer leaves the file as it is.
        if (theLanguage().MessageBoxText(theLanguage().FormatId(169, name), MB_YESNO | MB_ICONQUESTION) != IDYES) return;
        file.read = e.read;
        break;
    }
    QString error;
    if (!writePlugInFile(pluginFolder, name, file, &error)) {
        vyx::tellSaveFailed(theLanguage().FormatId(170, error.left(255), name));
        return;
    }
    // The list has no selection after FillList, so these keep Copy to Startup working on the
    // plug-in just saved.
    shownName_ = name;
    shownProgram_ = program;
    // The list is filled anew, without a selection; the fields keep what was saved.
    FillList();
}

void CPlugInGest::OnDelete() {
    const QString name = GetDlgItemText(1111);
    // The question comes before the name is checked, so an unknown name is confirmed and then
    // silently ignored.
    if (theLanguage().MessageBoxText(theLanguage().FormatId(165, name), MB_YESNO | MB_ICONQUESTION) != IDYES) return;
    bool known = false;
    for (const Entry& e : entries) known = known || e.name == name;
    // Only a listed name that passes isValidPlugInName is turned into a path inside the plug-in
    // folder.
    if (!known || !isValidPlugInName(name)) return;
    const QString path = resolveFile(QDir::cleanPath(pluginFolder), name + QStringLiteral(".vyx"));
    QFile file(path);
    // A file that is already gone counts as deleted, and the list is still refilled.
    if (file.exists() && !file.remove()) {
        vyx::tellSaveFailed(file.errorString());
        return;
    }
    FillList();
    // When no file is left, SelectFirst returns early and the fields keep the deleted plug-in's
    // text.
    SelectFirst();
}

void CPlugInGest::OnCopyToStartup() {
    if (!mainDialog) return;
    // The startup entry uses the entry last shown or saved, not the fields as edited since, and
    // its third field is left empty.
    const StartupEntryLine entry{shownName_, shownProgram_, QString()};
    // The description must not be empty, and neither field may hold what the startup file cannot
    // store; nothing is appended otherwise.
    if (entry.description.isEmpty() || !startupFieldStorable(entry.description) ||
        !startupFieldStorable(entry.program)) {
        theLanguage().MessageBoxText(
            theLanguage().Translate(QStringLiteral("A field of a startup program cannot be empty nor hold a line "
                                                   "break or the characters \"= :\n%1"))
                .arg(entry.description + QLatin1Char('\n') + entry.program),
            MB_OK | MB_ICONERROR);
        return;
    }
    QString error;
    StartupAppendRefusal refusal = StartupAppendRefusal::None;
    const QString path = startupFilePath(mainDialog->dataFolder());
    if (!appendStartupEntry(path, entry, &error, &refusal)) {
        // The start-up reads back what is added, or nothing is added.
        const QString file = QStringLiteral("Startup.dat");
        const QString count = QString::number(limits::kStartupPrograms), length = QString::number(limits::kLineBytes);
        // Each refusal gets its own message, built from the file name and the limits; for a line
        // that is too long, the message also gives its actual byte length from startupLineBytes.
        switch (refusal) {
        case StartupAppendRefusal::Full:
            error = theLanguage().FormatMessageId(61100, {file, count});
            break;
        case StartupAppendRefusal::LineTooLong:
            error = theLanguage().FormatMessageId(61101, {file, length, QString::number(startupLineBytes(entry).size())});
            break;
        case StartupAppendRefusal::ReadInPart:
            error = theLanguage().FormatMessageId(61106, {QDir::toNativeSeparators(path), count, length});
            break;
        // With no refusal, the file could not be written. The error from appendStartupEntry is
        // shown through tellSaveFailed, capped at 255 characters, instead of the common error box.
        case StartupAppendRefusal::None:
            // The file could not be written.
            vyx::tellSaveFailed(theLanguage().Translate(error.left(255)));
            return;
        }
        theLanguage().MessageBoxText(error, MB_OK | MB_ICONERROR);
        return;
    }
    // A success message names the description that was added.
    theLanguage().MessageBoxText(theLanguage().FormatId(172, entry.description), MB_OK | MB_ICONINFORMATION);
}
