#include "tools/AboutBox.h"

#include "integration/MainDialogHost.h"
#include "resources/StringTable.h"
#include "shared/Ini.h"
#include "shared/Language.h"

CAboutBox* g_pAboutBox = nullptr;

CAboutBox::CAboutBox(QWidget* parent) : CTabPageSSL(kTemplateId, parent) {}

bool CAboutBox::OnInitDialog()
{
    ShowRunTime();
    return true;
}

QString CAboutBox::RunTimeText(long long minutes)
{
    if (minutes < 0)
        minutes = 0;
    const long long days = minutes / (24 * 60);
    const int hours = int((minutes / 60) % 24);
    const int mins = int(minutes % 60);
    return QStringLiteral("%1 - %2:%3")
        .arg(days)
        .arg(hours, 2, 10, QLatin1Char('0'))
        .arg(mins, 2, 10, QLatin1Char('0'));
}

void CAboutBox::ShowRunTime()
{
    const int minutes = mainDialog ? mainDialog->ini().GetInt(QStringLiteral("CurrentSet"), QStringLiteral("Vita"), 0) : 0;
    SetDlgItemText(1101, theLanguage().GetText(1475) + RunTimeText(minutes));
}
