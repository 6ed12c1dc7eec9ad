/*
 * Fills the About box when it opens. It copies the main window's title and shows the application
 * icon, or a standard computer icon when none is set. It writes the translated product line with
 * the version, the mail, web and forum labels as clickable links, and the running time read from
 * the ini.
 */
#include "app/AboutDlg.h"

#include "shared/Ini.h"
#include "shared/Language.h"

#include <QApplication>
#include <QLabel>
#include <QStyle>
#include <QUrl>

namespace {
constexpr int kIdIcon = 1095;
constexpr int kIdProduct = 1096;
constexpr int kIdSecond = 1097;
constexpr int kIdMail = 1098;
constexpr int kIdWeb = 1100;
constexpr int kIdRunTime = 1101;
constexpr int kIdForum = 1102;
}  // namespace

CAboutDlg::CAboutDlg(QWidget* parent) : CMyFontDialog(parent) {}

// Negative minutes show as "0 - 00:00". For example, 3061 gives 2 days, then 181 left, giving "2 -
// 03:01".
QString CAboutDlg::FormatRunTime(long long minutes) {
    if (minutes < 0) minutes = 0;
    return QStringLiteral("%1 - %2:%3")
        .arg(minutes / 1440)
        .arg((minutes % 1440) / 60, 2, 10, QLatin1Char('0'))
        .arg(minutes % 60, 2, 10, QLatin1Char('0'));
}

void CAboutDlg::setLink(int id, const QString& text, const QString& url) {
    auto* label = DlgItem<QLabel>(id);
    if (!label) return;
    // Empty text leaves the label blank rather than linking to a bare URL.
    if (text.isEmpty()) {
        label->clear();
        return;
    }
    const QUrl target(url);
    label->setTextFormat(Qt::RichText);
    label->setTextInteractionFlags(Qt::TextBrowserInteraction);
    label->setOpenExternalLinks(true);
    // The URL is encoded and then HTML-escaped, so quotes or ampersands cannot break the href
    // attribute.
    label->setText(QStringLiteral("<a href=\"%1\"><u>%2</u></a>")
                       .arg(QString::fromUtf8(target.toEncoded()).toHtmlEscaped(), text.toHtmlEscaped()));
    label->setToolTip(url);
}

bool CAboutDlg::OnInitDialog() {
    if (QWidget* main = MainWindow(); main && main != this && !main->windowTitle().isEmpty())
        setWindowTitle(main->windowTitle());
    const CLanguage& lng = theLanguage();
    if (auto* icon = DlgItem<QLabel>(kIdIcon)) {
        const QIcon appIcon = QApplication::windowIcon().isNull()
                                  ? style()->standardIcon(QStyle::SP_ComputerIcon)
                                  : QApplication::windowIcon();
        icon->setPixmap(appIcon.pixmap(32, 32));
    }
    SetDlgItemText(kIdProduct, lng.Translate(product(0)) + QStringLiteral(" - ") + versionText);
    SetDlgItemText(kIdSecond, product(1));
    setLink(kIdMail, product(3), QStringLiteral("mailto:") + product(3));
    // With no ini the running time shows as zero.
    const long long minutes = ini ? ini->GetInt(QStringLiteral("CurrentSet"), QStringLiteral("Vita"), 0) : 0;
    SetDlgItemText(kIdRunTime, lng.GetText(1475) + FormatRunTime(minutes));
    setLink(kIdWeb, product(10), product(10));
    setLink(kIdForum, product(11), product(11));
    return true;
}
