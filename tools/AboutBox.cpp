/*
 * Fills the about page when its dialog initialises, putting texts, links, the run time, an icon
 * and a drawn picture into controls looked up by id. The static helpers TitleText, RunTimeText and
 * Picture build their results without touching widgets. OnInitDialog and ShowRunTime write those
 * results into the page. When mainDialog is null, the beta number and the minutes both read as 0.
 */
#include "tools/AboutBox.h"

#include "integration/MainDialogHost.h"
#include "resources/StringTable.h"
#include "shared/Ini.h"
#include "shared/Language.h"

#include <QApplication>
#include <QLabel>
#include <QPainter>
#include <QStyle>

#include <algorithm>

CAboutBox* g_pAboutBox = nullptr;

CAboutBox::CAboutBox(QWidget* parent) : CTabPageSSL(kTemplateId, parent) {}

QString CAboutBox::TitleText(const QString& product, const QString& version, int beta)
{
    // With product "P", version "V" and beta 3, the result is "P - V BETA 3"; a beta of 0 leaves
    // just "P - V".
    QString text = product + QStringLiteral(" - ") + version;
    if (beta != 0)
        text += QStringLiteral(" BETA %1").arg(beta);
    return text;
}

QPixmap CAboutBox::Picture(const QSize& size)
{
    // The 8×8 floor keeps the fractional rectangles below from collapsing, and the 1-pixel inset
    // keeps the outline pens from being clipped at the edges.
    QPixmap picture(size.expandedTo(QSize(8, 8)));
    picture.fill(QColor(40, 40, 44));
    QPainter p(&picture);
    p.setRenderHint(QPainter::Antialiasing);
    const QRectF r = QRectF(picture.rect()).adjusted(1, 1, -1, -1);
    // The display with a frequency on it, and the tuning knob beside it.
    const QRectF display(r.left() + r.width() * 0.06, r.top() + r.height() * 0.15, r.width() * 0.58, r.height() * 0.42);
    p.setPen(QPen(QColor(120, 120, 128), 1));
    p.setBrush(QColor(10, 30, 10));
    p.drawRoundedRect(display, 2, 2);
    QFont digits(QStringLiteral("Monospace"));
    digits.setStyleHint(QFont::TypeWriter);
    // The digits take 60% of the display's height, but never fewer than 6 pixels, so they stay
    // drawable in a tiny picture.
    digits.setPixelSize(std::max(6, int(display.height() * 0.6)));
    p.setFont(digits);
    p.setPen(QColor(90, 230, 90));
    p.drawText(display, Qt::AlignCenter, QStringLiteral("14.074"));
    // Taking the smaller of the two limits keeps the knob round and inside the picture, whatever
    // its aspect ratio.
    const qreal knob = std::min(r.width() * 0.26, r.height() * 0.62);
    const QRectF dial(r.right() - r.width() * 0.05 - knob, r.center().y() - knob / 2, knob, knob);
    p.setPen(QPen(QColor(150, 150, 158), 1.5));
    p.setBrush(QColor(70, 70, 76));
    p.drawEllipse(dial);
    p.setBrush(QColor(150, 150, 158));
    p.drawEllipse(QRectF(dial.center().x() + knob * 0.12, dial.top() + knob * 0.14, knob * 0.16, knob * 0.16));
    // A row of keys under the display.
    p.setPen(Qt::NoPen);
    // Keys are a fifth of the display wide, with their starts 1.25 widths apart. Four keys
    // therefore end at 3×1.25+1 = 4.75 fifths, still inside the display's width. The second key is
    // red.
    const qreal keyWidth = display.width() / 5;
    for (int i = 0; i < 4; ++i) {
        p.setBrush(i == 1 ? QColor(255, 0, 0) : QColor(160, 160, 168));
        p.drawRoundedRect(QRectF(display.left() + i * keyWidth * 1.25, r.top() + r.height() * 0.7, keyWidth,
                                 r.height() * 0.14),
                          1, 1);
    }
    return picture;
}

void CAboutBox::setLink(int id, const QString& text, const QString& target)
{
    // A missing control, or one that is not a label, is silently skipped.
    auto* label = qobject_cast<QLabel*>(GetDlgItem(id));
    if (!label)
        return;
    // Underlined, opened by the desktop's handler when clicked.
    label->setTextFormat(Qt::RichText);
    label->setTextInteractionFlags(Qt::TextBrowserInteraction);
    label->setOpenExternalLinks(true);
    // Both the target and the text are HTML-escaped, so characters such as & or < cannot break the
    // anchor markup.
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
        // When the application has no window icon, the style's computer icon is used instead.
        const QIcon appIcon = qApp->windowIcon().isNull() ? style()->standardIcon(QStyle::SP_ComputerIcon)
                                                          : qApp->windowIcon();
        icon->setPixmap(appIcon.pixmap(32, 32));
    }
    if (auto* picture = qobject_cast<QLabel*>(GetDlgItem(1099))) {
        // Pinning the minimum size stops layouts from shrinking the label below the size the
        // pixmap is drawn for.
        picture->setMinimumSize(picture->size());
        picture->setPixmap(Picture(picture->size()));
    }
    return true;
}

QString CAboutBox::RunTimeText(long long minutes)
{
    // Negative input shows as "0 - 00:00". For example, 3000 minutes gives 2 days, (50 % 24) = 2
    // hours and 0 minutes, which is "2 - 02:00".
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
    // Text 1475 is prepended with no separator, so any spacing must come from the translation
    // itself.
    SetDlgItemText(1101, theLanguage().GetText(1475) + RunTimeText(minutes));
}
