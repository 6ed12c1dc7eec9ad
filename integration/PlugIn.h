#pragma once
// CPlugIn: the plug-in page among the main window's tab pages. It shows up to 8 plug-ins of the
// PlugIn folder as buttons that start their programs; "Config." opens the plug-in manager.
#include "controls/TabPageSSL.h"
#include "mainwindow/StartupPrograms.h"

#include <QIcon>
#include <QString>

#include <array>

namespace vyx {
class MainDialogHost;
}

class CPlugIn : public CTabPageSSL {
    Q_OBJECT
public:
    static constexpr int kTemplateId = 274;
    static constexpr int kSlots = 8;
    static constexpr int kFirstButtonId = 1113;
    static constexpr int kConfigId = 1104;
    explicit CPlugIn(QWidget* parent = nullptr);
    ~CPlugIn() override;

    vyx::MainDialogHost* mainDialog = nullptr;

    struct Slot {
        QString program;
        QIcon icon;
    };
    std::array<Slot, kSlots> pluginSlots;

    // How a plug-in's program is started (tests record it); by default a detached process.
    vyx::ProcessStarter processStarter = vyx::startDetachedProcess;
    // Runs the manager; tests replace it.
    std::function<void()> runManager;

    void LoadPlugIns();
    bool AddPlugIn(int slot, const QString& path);
    void RunPlugIn(int slot);
    void OnConfig();

protected:
    bool OnInitDialog() override;
    bool OnCommand(int id, int code) override;

private:
};

extern CPlugIn* g_pPlugIn;
