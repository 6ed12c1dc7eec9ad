/*
 * Fills the page's kSlots plug-in buttons from the plug-in files of the main window's data folder
 * and starts a button's program when it is clicked. LoadPlugIns first empties every slot and hides
 * every button, then gives each accepted file the next free slot, in listing order. A file that is
 * refused takes no slot, so the files after it move up. Config. runs the manager and then reloads,
 * so saved or deleted files show at once. A slot keeps only the checked program path, which
 * RunPlugIn hands to processStarter.
 */
#include "integration/PlugIn.h"

#include "integration/MainDialogHost.h"
#include "integration/PlugInFile.h"
#include "integration/PlugInGest.h"
#include "controls/ButtonST.h"
#include "controls/SmallDialogs.h"
#include "platform/ProgramFolder.h"
#include "shared/Language.h"

#include <QAbstractButton>
#include <QDir>
#include <QFile>
#include <QFileIconProvider>
#include <QFileInfo>

using namespace vyx;

CPlugIn* g_pPlugIn = nullptr;

CPlugIn::CPlugIn(QWidget* parent) : CTabPageSSL(kTemplateId, parent) {
    registerProgramControls();
    // The manager is modal, so OnConfig's reload runs only after it has closed. mainDialog is read
    // when the manager runs, not when the page is built.
    runManager = [this] {
        CPlugInGest manager;
        manager.mainDialog = mainDialog;
        manager.DoModal();
    };
}

CPlugIn::~CPlugIn() = default;

bool CPlugIn::OnInitDialog() {
    // Every button of the page shows its image above its text; Config. has no image.
    for (int id = kFirstButtonId; id < kFirstButtonId + kSlots; ++id)
        if (auto* b = DlgItem<CButtonST>(id)) b->SetAlign(CButtonST::ST_ALIGN_VERT);
    if (auto* config = DlgItem<CButtonST>(kConfigId)) {
        config->SetTooltipText(theLanguage().GetText(162));
        config->SetAlign(CButtonST::ST_ALIGN_VERT);
    }
    LoadPlugIns();
    return true;
}

bool CPlugIn::OnCommand(int id, int code) {
    if (id >= kFirstButtonId && id < kFirstButtonId + kSlots) {
        RunPlugIn(id - kFirstButtonId);
        return true;
    }
    if (id == kConfigId) {
        OnConfig();
        return true;
    }
    return CTabPageSSL::OnCommand(id, code);
}

void CPlugIn::OnConfig() {
    if (runManager) runManager();
    // The manager may have written or removed files, so the buttons are rebuilt from the folder.
    LoadPlugIns();
}

void CPlugIn::LoadPlugIns() {
    for (int i = 0; i < kSlots; ++i) {
        // The slot is emptied even when its button is missing, so RunPlugIn never starts a program
        // left from an earlier load.
        pluginSlots[std::size_t(i)] = Slot{};
        if (auto* b = DlgItem<CButtonST>(kFirstButtonId + i)) {
            b->SetBitmaps(QPixmap(), QPixmap());
            b->hide();
        }
    }
    // Without a main window there is no folder, and every button stays hidden.
    if (!mainDialog) return;
    const QString folder = plugInFolder(mainDialog->dataFolder());
    int used = 0;
    for (const QString& name : listPlugInFiles(folder)) {
        // Only the first kSlots accepted files get buttons; with 10 good files, the last 2 by name
        // are left out.
        if (used >= kSlots) break;
        // used grows only on success, so the accepted files fill slots 0, 1, 2 and so on with no
        // gaps.
        if (AddPlugIn(used, folder + name)) ++used;
    }
}

bool CPlugIn::AddPlugIn(int slot, const QString& path) {
    if (slot < 0 || slot >= kSlots) return false;
    Slot& s = pluginSlots[std::size_t(slot)];
    const auto file = readPlugInFile(path);
    // A file with only a description line is refused here. An empty second line passes this test
    // but fails the program check below.
    if (!file || file->lines < 2) return false;
    const QString program = fromWindowsPath(file->program);
    QFile check(program);
    // The program must be an existing regular file that can be opened for reading. The QFile is
    // only a test and closes when it goes out of scope.
    if (program.isEmpty() || !QFileInfo(program).isFile() || !check.open(QIODevice::ReadOnly)) {
        s.program.clear();
        return false;
    }
    s.program = program;
    s.icon = QFileIconProvider().icon(QFileInfo(program));
    if (auto* b = DlgItem<CButtonST>(kFirstButtonId + slot)) {
        b->SetTooltipText(file->description);
        b->setText(plugInName(path));
        // The same 32×32 image is used for both button states.
        const QPixmap image = s.icon.pixmap(32, 32);
        b->SetBitmaps(image, image);
        b->show();
    }
    return true;
}

void CPlugIn::RunPlugIn(int slot) {
    if (slot < 0 || slot >= kSlots) return;
    const QString& program = pluginSlots[std::size_t(slot)].program;
    // An empty slot, whose button is hidden, or a missing starter does nothing.
    if (program.isEmpty() || !processStarter) return;
    // The program alone, as an argument vector: no shell sees the path. It runs in this
    // program's current folder, as every program it starts without naming one.
    processStarter(program, {}, QString());
}
