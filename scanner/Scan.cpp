#include "scanner/Scan.h"

#include "integration/MainDialogHost.h"
#include "shared/Ini.h"

#include <QComboBox>

CScan* g_pScan = nullptr;

namespace {
const QString kSection = QStringLiteral("Scanner");
}

CScan::CScan(QWidget* parent) : CTabPageSSL(kTemplateId, parent) {}

bool CScan::OnInitDialog()
{
    LoadSettings();
    if (auto* modes = DlgItem<QComboBox>(kModeListId)) {
        modes->clear();
        if (mainDialog)
            modes->addItems(mainDialog->modeNames());
        int found = modes->count() ? 0 : -1;
        for (int i = 0; i < modes->count(); ++i)
            if (!settings.mode.isEmpty() && modes->itemText(i).startsWith(settings.mode, Qt::CaseInsensitive)) {
                found = i;
                break;
            }
        modes->setCurrentIndex(found);
    }
    return true;
}

void CScan::LoadSettings()
{
    if (!mainDialog)
        return;
    const CIni& ini = mainDialog->ini();
    vyx::ScannerSettings& s = settings;
    s.frStart = ini.GetInt(kSection, QStringLiteral("FrStart"), 0);
    s.frStop = ini.GetInt(kSection, QStringLiteral("FrStop"), 0);
    s.filter = ini.GetInt(kSection, QStringLiteral("Filtro"), 0);
    s.memories = ini.GetInt(kSection, QStringLiteral("Memorie"), 0);
    s.step = ini.GetString(kSection, QStringLiteral("Step"), QStringLiteral("5 KHz"));
    s.mode = ini.GetString(kSection, QStringLiteral("Modo"), QStringLiteral("FM"));
    s.speed = std::max(0, ini.GetInt(kSection, QStringLiteral("Speed"), 0));
    s.bank = std::max(0, ini.GetInt(kSection, QStringLiteral("MemBanco"), 0));
    s.pause1 = ini.GetInt(kSection, QStringLiteral("PausaSQL1"), 0);
    s.pause2 = ini.GetInt(kSection, QStringLiteral("PausaSQL2"), 0);
    s.onlySelected = ini.GetInt(kSection, QStringLiteral("SoloSel"), 1);
    s.log = ini.GetInt(kSection, QStringLiteral("Log"), 1);
    s.record = ini.GetInt(kSection, QStringLiteral("Record"), 1);
    s.minSig = ini.GetInt(kSection, QStringLiteral("MinSig"), 0);
}

void CScan::SaveSettings()
{
    if (!mainDialog)
        return;
    if (auto* modes = DlgItem<QComboBox>(kModeListId); modes && modes->currentIndex() >= 0)
        settings.mode = modes->currentText();
    CIni& ini = mainDialog->ini();
    const vyx::ScannerSettings& s = settings;
    ini.WriteInt(kSection, QStringLiteral("FrStart"), s.frStart);
    ini.WriteInt(kSection, QStringLiteral("FrStop"), s.frStop);
    ini.WriteString(kSection, QStringLiteral("Modo"), s.mode);
    ini.WriteString(kSection, QStringLiteral("Step"), s.step);
    ini.WriteInt(kSection, QStringLiteral("Filtro"), std::max(1, s.filter));
    ini.WriteInt(kSection, QStringLiteral("Memorie"), s.memories);
    ini.WriteInt(kSection, QStringLiteral("Speed"), s.speed);
    ini.WriteInt(kSection, QStringLiteral("MemBanco"), s.bank);
    ini.WriteInt(kSection, QStringLiteral("PausaSQL1"), s.pause1);
    ini.WriteInt(kSection, QStringLiteral("PausaSQL2"), s.pause2);
    ini.WriteInt(kSection, QStringLiteral("SoloSel"), s.onlySelected);
    ini.WriteInt(kSection, QStringLiteral("Log"), s.log);
    ini.WriteInt(kSection, QStringLiteral("Record"), s.record);
    ini.WriteInt(kSection, QStringLiteral("MinSig"), s.minSig);
}
