/*
 * An editor for the list of programs started with this one. It loads the entries of Startup.dat
 * into a working list, shows their descriptions in list 1218, and shows the selected entry's
 * fields in 1219, 1223 and 1220. Save adds an entry or replaces the ones matched by description
 * without regard to case; Delete removes every entry with the typed description. entryKeys_ runs
 * parallel to entries and ties each entry read to its line's bytes in readBytes_, so the file can
 * be written back as it was read. OK writes through file_; Cancel first asks message 1107.
 */
#include "tools/Startup.h"

#include "integration/MainDialogHost.h"
#include "platform/WinTypes.h"
#include "setup/IC7000VYXSetup.h"
#include "shared/DataFiles.h"
#include "shared/Language.h"
#include "tools/StartupFile.h"

#include <QFileDialog>
#include <QLineEdit>
#include <QListWidget>
#include <QSignalBlocker>

using namespace vyx;

CStartup::CStartup() : CMyFontDialog(kTemplateId, nullptr) {}

CStartup::~CStartup() = default;

// Without a main dialog the path is empty.
QString CStartup::filePath() const { return mainDialog ? startupFilePath(mainDialog->dataFolder()) : QString(); }

bool CStartup::OnInitDialog() {
    if (auto* list = DlgItem<QListWidget>(1218))
        connect(list, &QListWidget::currentRowChanged, this, [this] { ShowSelection(); });
    onCommand(1184, [this] { OnBrowse(); });
    onCommand(1114, [this] { OnSave(); });
    onCommand(1113, [this] { OnDelete(); });
    onCommand(1115, [this] { OnCancel(); });
    LoadEntries();
    return true;
}

void CStartup::refreshList() {
    auto* list = DlgItem<QListWidget>(1218);
    if (!list) return;
    // Signals are blocked while the list is rebuilt, so clearing it does not run ShowSelection
    // with a stale row.
    const QSignalBlocker block(list);
    list->clear();
    for (const StartupEntryLine& e : entries) list->addItem(e.description);
}

void CStartup::Select(int index) {
    if (auto* list = DlgItem<QListWidget>(1218)) {
        // The row is set silently and ShowSelection is called once directly, so the fields refresh
        // even when the row did not change.
        const QSignalBlocker block(list);
        list->setCurrentRow(index);
    }
    ShowSelection();
}

void CStartup::LoadEntries() {
    entries.clear();
    entryKeys_.clear();
    bool cutShort = false;
    QList<QByteArray> lines;
    const QList<StartupEntryLine> read = readStartupEntries(filePath(), &cutShort, &lines);
    readBytes_.clear();
    // A file that holds more than the editor is shown as far as it goes and kept: OK sets it aside.
    if (cutShort)
        tellFileCutShort(filePath(), QStringLiteral("%1 programs, lines of at most %2 characters")
                                         .arg(limits::kStartupPrograms)
                                         .arg(limits::kLineBytes));
    for (int i = 0; i < read.size(); ++i) {
        StartupEntryLine e = read[i];
        // The line's bytes, written back while the entry is not changed.
        QByteArray bytes = lines.value(i);
        // An empty command line is kept as a blank, when the line still fits: the line ends in
        // "" and becomes " ".
        if (e.commandLine.isEmpty() && bytes.endsWith('"') && bytes.size() + 1 <= limits::kLineBytes) {
            e.commandLine = QStringLiteral(" ");
            // The blank goes between the two closing quotes, so the kept bytes match the changed
            // entry.
            bytes.insert(bytes.size() - 1, ' ');
        }
        // Keyed by the line's place i, the same key entryKeys_ holds for this entry.
        readBytes_.note(i, startupLine(e), bytes);
        entries.append(e);
        entryKeys_.append(i);
    }
    // file_ learns what the loaded list would write and whether the file was cut short;
    // SaveEntries relies on both.
    file_.loaded(startupFileBytes(entries, readBytes_, entryKeys_), cutShort);
    refreshList();
    // An empty list selects no row and clears the fields.
    Select(entries.isEmpty() ? -1 : 0);
}

void CStartup::ShowSelection() {
    auto* list = DlgItem<QListWidget>(1218);
    const int i = list ? list->currentRow() : -1;
    const bool valid = i >= 0 && i < entries.size();
    SetDlgItemText(1219, valid ? entries[i].description : QString());
    SetDlgItemText(1223, valid ? entries[i].program : QString());
    SetDlgItemText(1220, valid ? entries[i].commandLine : QString());
}

void CStartup::OnBrowse() {
    // The file dialog starts at the program field's current text.
    const QString path = QFileDialog::getOpenFileName(this, windowTitle(), GetDlgItemText(1223),
                                                      QStringLiteral("Program Files (*)"));
    if (!path.isEmpty()) SetDlgItemText(1223, path);
}

void CStartup::OnSave() {
    StartupEntryLine e{GetDlgItemText(1219), GetDlgItemText(1223), GetDlgItemText(1220)};
    if (e.description.isEmpty()) {
        theLanguage().MessageBox(1432, MB_OK | MB_ICONERROR);
        if (QWidget* w = GetDlgItem(1219)) w->setFocus();
        return;
    }
    // The first field that cannot be stored is named in the message, and nothing is saved.
    for (const QString& field : {e.description, e.program, e.commandLine}) {
        if (startupFieldStorable(field)) continue;
        theLanguage().MessageBoxText(
            theLanguage().Translate(QStringLiteral("A field of a startup program cannot hold a line break or the "
                                                   "characters \"= :\n%1"))
                .arg(field),
            MB_OK | MB_ICONERROR);
        return;
    }
    // Startup.dat keeps what the start-up reads: no more programs, no longer lines.
    const QString fileName = QStringLiteral("Startup.dat");
    // The encoded bytes of the whole line, quotes and separators included, must fit.
    const qsizetype bytes = startupLineBytes(e).size();
    if (bytes > limits::kLineBytes) {
        theLanguage().MessageBoxText(theLanguage().FormatMessageId(61101, {fileName, QString::number(limits::kLineBytes),
                                                                           QString::number(bytes)}),
                                     MB_OK | MB_ICONERROR);
        return;
    }
    // Entries replaced do not count toward the limit: with kStartupPrograms entries, saving an
    // existing description is allowed, but a new one is refused.
    int replaced = 0;
    for (const StartupEntryLine& old : entries)
        replaced += old.description.compare(e.description, Qt::CaseInsensitive) == 0 ? 1 : 0;
    if (entries.size() - replaced >= limits::kStartupPrograms) {
        theLanguage().MessageBoxText(
            theLanguage().FormatMessageId(61100, {fileName, QString::number(limits::kStartupPrograms)}),
            MB_OK | MB_ICONERROR);
        return;
    }
    // Walking backwards keeps removeAt from shifting indices still to be visited; entryKeys_ is
    // kept in step.
    for (int i = int(entries.size()) - 1; i >= 0; --i)
        if (entries[i].description.compare(e.description, Qt::CaseInsensitive) == 0) {
            entries.removeAt(i);
            entryKeys_.removeAt(i);
        }
    entries.append(e);
    // The key -1 marks a line written from its text.
    entryKeys_.append(-1);
    refreshList();
    Select(int(entries.size()) - 1);
}

void CStartup::OnDelete() {
    const QString description = GetDlgItemText(1219);
    // Deletion goes by the text in the description field, which may differ from the selected row.
    if (theLanguage().MessageBoxText(theLanguage().FormatId(1310, description), MB_YESNO | MB_ICONQUESTION) != IDYES)
        return;
    int first = -1;
    // After the loop, first holds the lowest index removed.
    for (int i = int(entries.size()) - 1; i >= 0; --i) {
        if (entries[i].description.compare(description, Qt::CaseInsensitive) != 0) continue;
        entries.removeAt(i);
        entryKeys_.removeAt(i);
        first = i;
    }
    refreshList();
    // With no match, or with an emptied list, no row is selected and the fields keep their text.
    if (first < 0 || entries.isEmpty()) return;
    // The fields keep their text.
    auto* list = DlgItem<QListWidget>(1218);
    const QSignalBlocker block(list);
    // The entry that followed the first removed one is selected, or the last entry when nothing
    // followed.
    if (list) list->setCurrentRow(std::min(first, int(entries.size()) - 1));
}

bool CStartup::SaveEntries() {
    // Message 1309 shows the error cut to 255 characters.
    return file_.save(filePath(), startupFileBytes(entries, readBytes_, entryKeys_),
                      [](const QString& error) { return theLanguage().FormatId(1309, error.left(255)); });
}

void CStartup::OnOK() {
    // The dialog closes even when the write failed; SaveEntries has already shown the message.
    SaveEntries();
    EndDialog(IDOK);
}

void CStartup::OnCancel() {
    if (theLanguage().MessageBox(1107, MB_YESNO | MB_ICONQUESTION) != IDYES) return;
    EndDialog(IDCANCEL);
}
