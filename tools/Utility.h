#pragma once
// CUtility: the utility page among the main window's tab pages (backup and restore, update
// check, window resets). For now the page itself, created with the others.
#include "controls/TabPageSSL.h"

namespace vyx {
class MainDialogHost;
}

class CUtility : public CTabPageSSL {
    Q_OBJECT
public:
    static constexpr int kTemplateId = 152;
    explicit CUtility(QWidget* parent = nullptr) : CTabPageSSL(kTemplateId, parent) {}

    vyx::MainDialogHost* mainDialog = nullptr;
};

extern CUtility* g_pUtility;
