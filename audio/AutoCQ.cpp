#include "audio/AutoCQ.h"

#include "controls/NumEdit.h"
#include "integration/CompanionControls.h"
#include "integration/MainDialogHost.h"
#include "shared/Ini.h"

CAutoCQ* g_pAutoCQ = nullptr;

namespace {
const QString kSection = QStringLiteral("AutoCQ");
constexpr int kDefaultPauses[4] = {5, 10, 15, 20};
}  // namespace

CAutoCQ::CAutoCQ(QWidget* parent) : CTabPageSSL(kTemplateId, parent)
{
    vyx::registerCompanionControls();
}

bool CAutoCQ::OnInitDialog()
{
    for (int n = 0; n < 4; ++n) {
        const int pause = mainDialog ? mainDialog->ini().GetInt(kSection, QStringLiteral("Pausa%1").arg(n + 1), kDefaultPauses[n])
                                     : kDefaultPauses[n];
        if (auto* field = DlgItem<CNumEdit>(kPauseIds[n]))
            field->SetValue(pause);
    }
    initialised = true;
    return true;
}

void CAutoCQ::EnableButtons(int audioMode)
{
    if (!initialised)
        return;
    const bool on = audioMode != 0;
    for (int n = 0; n < 4; ++n)
        for (int id : {kRecordIds[n], kTransmitIds[n], kLoopIds[n], kPauseIds[n]})
            if (QWidget* w = GetDlgItem(id))
                w->setEnabled(on);
}

void CAutoCQ::SavePauses()
{
    if (!mainDialog || !initialised)
        return;
    for (int n = 0; n < 4; ++n) {
        // Whole seconds: a fraction typed into the field is cut.
        auto* field = DlgItem<CNumEdit>(kPauseIds[n]);
        const int seconds = field ? int(field->GetValue()) : 0;
        mainDialog->ini().WriteInt(kSection, QStringLiteral("Pausa%1").arg(n + 1), seconds);
    }
}
