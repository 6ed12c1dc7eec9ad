#include "integration/PlugIn.h"

#include "integration/MainDialogHost.h"
#include "integration/PlugInFile.h"
#include "integration/PlugInGest.h"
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
    runManager = [this] {
        CPlugInGest manager;
        manager.mainDialog = mainDialog;
        manager.DoModal();
    };
}

CPlugIn::~CPlugIn() = default;

bool CPlugIn::OnInitDialog() {
    if (QWidget* config = GetDlgItem(kConfigId)) config->setToolTip(theLanguage().GetText(162));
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
    LoadPlugIns();
}

void CPlugIn::LoadPlugIns() {
    for (int i = 0; i < kSlots; ++i) {
        pluginSlots[std::size_t(i)] = Slot{};
        if (QWidget* b = GetDlgItem(kFirstButtonId + i)) b->hide();
    }
    if (!mainDialog) return;
    const QString folder = plugInFolder(mainDialog->dataFolder());
    int used = 0;
    for (const QString& name : listPlugInFiles(folder)) {
        if (used >= kSlots) break;
        if (AddPlugIn(used, folder + name)) ++used;
    }
}

bool CPlugIn::AddPlugIn(int slot, const QString& path) {
    if (slot < 0 || slot >= kSlots) return false;
    Slot& s = pluginSlots[std::size_t(slot)];
    const auto file = readPlugInFile(path);
    if (!file || file->lines < 2) return false;
    const QString program = fromWindowsPath(file->program);
    QFile check(program);
    if (program.isEmpty() || !QFileInfo(program).isFile() || !check.open(QIODevice::ReadOnly)) {
        s.program.clear();
        return false;
    }
    s.program = program;
    s.icon = QFileIconProvider().icon(QFileInfo(program));
    if (auto* b = DlgItem<QAbstractButton>(kFirstButtonId + slot)) {
        b->setToolTip(file->description);
        b->setText(plugInName(path));
        b->setIcon(s.icon);
        b->show();
    }
    return true;
}

void CPlugIn::RunPlugIn(int slot) {
    if (slot < 0 || slot >= kSlots) return;
    const QString& program = pluginSlots[std::size_t(slot)].program;
    if (program.isEmpty() || !processStarter) return;
    // The program alone, as an argument vector: no shell sees the path.
    processStarter(program, {}, QFileInfo(program).absolutePath());
}
