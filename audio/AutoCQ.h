#pragma once
// CAutoCQ: the voice keyer page among the main window's tab pages: four recorded phrases, each
// with Record, Transmit and Loop buttons and a loop pause. For now the page, the enabling of
// its buttons and the pauses.
#include "controls/TabPageSSL.h"

namespace vyx {
class MainDialogHost;
}

class CAutoCQ : public CTabPageSSL {
    Q_OBJECT
public:
    static constexpr int kTemplateId = 253;
    static constexpr int kRecordIds[4] = {1188, 1189, 1190, 1191};
    static constexpr int kTransmitIds[4] = {1184, 1185, 1186, 1187};
    static constexpr int kLoopIds[4] = {1192, 1193, 1194, 1195};
    static constexpr int kPauseIds[4] = {1104, 1105, 1106, 1107};

    explicit CAutoCQ(QWidget* parent = nullptr);

    vyx::MainDialogHost* mainDialog = nullptr;
    bool initialised = false;

    // Non-zero enables, 0 disables the twelve buttons and the four pause fields.
    void EnableButtons(int audioMode);
    // The pause fields, as whole seconds, to [AutoCQ] Pausa1..Pausa4.
    void SavePauses();

protected:
    bool OnInitDialog() override;
};

extern CAutoCQ* g_pAutoCQ;
