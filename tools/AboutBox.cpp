#include "tools/AboutBox.h"

#include "integration/MainDialogHost.h"
#include "resources/StringTable.h"
#include "shared/Ini.h"
#include "shared/Language.h"

#include <QApplication>
#include <QLabel>
#include <QStyle>

CAboutBox* g_pAboutBox = nullptr;

CAboutBox::CAboutBox(QWidget* parent) : CTabPageSSL(kTemplateId, parent) {}

QString CAboutBox::TitleText(const QString& product, const QString& version, int beta)
{
    QString text = product + QStringLiteral(" - ") + version;
    if (beta != 0)
        text += QStringLiteral(" BETA %1").arg(beta);
    return text;
}

void CAboutBox::setLink(int id, const QString& text, const QString& target)
{
    auto* label = qobject_cast<QLabel*>(GetDlgItem(id));
    if (!label)
        return;
    // Underlined, opened by the desktop's handler when clicked.
    label->setTextFormat(Qt::RichText);
    label->setTextInteractionFlags(Qt::TextBrowserInteraction);
    label->setOpenExternalLinks(true);
    label->setText(QStringLiteral("<a href=\"%1\" style=\"text-decoration: underline;\">%2</a>")
                       .arg(target.toHtmlEscaped(), text.toHtmlEscaped()));
    label->setToolTip(target);
}

bool CAboutBox::OnInitDialog()
{
    const int beta = mainDialog ? mainDialog->ini().GetInt(QStringLiteral("Setup"), QStringLiteral("Beta"), 0) : 0;
    SetDlgItemText(1096, TitleText(theLanguage().Translate(productText), versionText, beta));
    SetDlgItemText(1097, theLanguage().Translate(noticeText));
    setLink(1098, mailAddress, QStringLiteral("mailto:") + mailAddress);
    ShowRunTime();
    setLink(1100, webAddress, webAddress);
    setLink(1102, forumAddress, forumAddress);
    if (auto* icon = qobject_cast<QLabel*>(GetDlgItem(1095))) {
        const QIcon appIcon = qApp->windowIcon().isNull() ? style()->standardIcon(QStyle::SP_ComputerIcon)
                                                          : qApp->windowIcon();
        icon->setPixmap(appIcon.pixmap(32, 32));
    }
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
