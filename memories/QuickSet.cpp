#include "memories/QuickSet.h"

#include "shared/Ini.h"
#include "shared/Registry.h"

#include <QAbstractButton>
#include <QHideEvent>

CQuickSet* g_pQuickSet = nullptr;

CQuickSet::CQuickSet(QWidget* parent) : CMyFontDialog(kTemplateId, parent) {}

bool CQuickSet::OnInitDialog()
{
    initialised = 1;
    return true;
}

void CQuickSet::LoadButtons()
{
    const CIni store(filePath);
    for (int i = 0; i < kButtons; ++i) {
        vyx::QuickSetEntry& e = entries[std::size_t(i)];
        const QString section = QStringLiteral("BUTTON%1").arg(i + 1);
        e.description = store.GetString(section, QStringLiteral("Descrizione"), QString());
        if (!e.description.isEmpty()) {
            e.vfo = store.GetInt(section, QStringLiteral("VFO"), 0);
            e.frequency = store.GetUInt(section, QStringLiteral("FREQUENZA"), 0);
            e.mode = store.GetInt(section, QStringLiteral("MODO"), 0);
            e.attenuator = store.GetInt(section, QStringLiteral("ATTENUATORE"), 0);
            e.preamp = store.GetInt(section, QStringLiteral("PREAMPLI"), 0);
            e.filter = store.GetInt(section, QStringLiteral("FILTRO"), 0);
            e.noiseReduction = store.GetInt(section, QStringLiteral("NR"), 0);
            e.noiseBlanker = store.GetInt(section, QStringLiteral("NB"), 0);
            e.autoNotch = store.GetInt(section, QStringLiteral("ANF"), 0);
            e.power = store.GetInt(section, QStringLiteral("POTENZA"), 0);
            e.squelch = store.GetInt(section, QStringLiteral("SQL"), 0);
            e.rfGain = store.GetInt(section, QStringLiteral("RF"), 0);
            e.compressor = store.GetInt(section, QStringLiteral("COMP"), 1);
        }
        SetDlgItemText(kFirstButtonId + i, e.description);
    }
}

void CQuickSet::SaveWindowPosition()
{
    if (!isVisible())
        return;
    saveRect();
}

void CQuickSet::saveRect()
{
    if (isMinimized() || isMaximized())
        return;
    const QRect r = frameGeometry();
    const QString section = QStringLiteral("QuickSet");
    vyx::writeProfileInt(section, QStringLiteral("Top"), r.top());
    vyx::writeProfileInt(section, QStringLiteral("Bottom"), r.bottom() + 1);
    vyx::writeProfileInt(section, QStringLiteral("Left"), r.left());
    vyx::writeProfileInt(section, QStringLiteral("Right"), r.right() + 1);
}

void CQuickSet::hideEvent(QHideEvent* event)
{
    // The rectangle the user left the window at, unless it was minimised or maximised.
    if (!event->spontaneous())
        saveRect();
    CMyFontDialog::hideEvent(event);
}
