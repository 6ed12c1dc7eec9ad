#pragma once
// CPlugIn: the plug-in page among the main window's tab pages. For now the page itself,
// created with the others.
#include "controls/TabPageSSL.h"

namespace vyx {
class MainDialogHost;
}

class CPlugIn : public CTabPageSSL {
    Q_OBJECT
public:
    static constexpr int kTemplateId = 274;
    explicit CPlugIn(QWidget* parent = nullptr) : CTabPageSSL(kTemplateId, parent) {}

    vyx::MainDialogHost* mainDialog = nullptr;
};

extern CPlugIn* g_pPlugIn;
