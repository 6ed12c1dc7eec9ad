#include "audio/AudioSet.h"

#include "shared/Ini.h"
#include "shared/Registry.h"

#include <QCheckBox>

namespace {
const QString kSection = QStringLiteral("AudioRecorder");
}

CAudioSet::CAudioSet(CIni& ini, QWidget* parent) : CMyFontDialog(kTemplateId, parent), ini_(ini) {}

bool CAudioSet::OnInitDialog()
{
    if (auto* on = DlgItem<QCheckBox>(kEnabledId))
        on->setChecked(ini_.GetInt(kSection, QStringLiteral("Abilitato"), 1) != 0);
    SetDlgItemText(kFolderId, vyx::profileString(kSection, QStringLiteral("AudioFolder")));
    SetDlgItemText(kFileId, ini_.GetString(kSection, QStringLiteral("AudioFile"), QStringLiteral("AUTO")));
    if (auto* front = DlgItem<QCheckBox>(kFrontId))
        front->setChecked(ini_.GetInt(kSection, QStringLiteral("Front"), 0) != 0);
    return true;
}

void CAudioSet::OnOK()
{
    auto* on = DlgItem<QCheckBox>(kEnabledId);
    const bool enabled = on && on->isChecked();
    if (enabled) {
        vyx::writeProfileString(kSection, QStringLiteral("AudioFolder"), GetDlgItemText(kFolderId).trimmed());
        QString file = GetDlgItemText(kFileId).trimmed();
        ini_.WriteString(kSection, QStringLiteral("AudioFile"), file.isEmpty() ? QStringLiteral("AUTO") : file);
        auto* front = DlgItem<QCheckBox>(kFrontId);
        ini_.WriteInt(kSection, QStringLiteral("Front"), front && front->isChecked() ? 1 : 0);
    }
    ini_.WriteInt(kSection, QStringLiteral("Abilitato"), enabled ? 1 : 0);
    EndDialog(1);
}
