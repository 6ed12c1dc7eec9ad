#pragma once
// CAboutBox: the information page among the main window's tab pages: the program's name and
// version, a notice, the e-mail, web and forum links, and the program's total running time,
// which the main window's timer refreshes once a minute.
#include "controls/TabPageSSL.h"

#include <QPixmap>

namespace vyx {
class MainDialogHost;
}

class CAboutBox : public CTabPageSSL {
    Q_OBJECT
public:
    static constexpr int kTemplateId = 150;
    explicit CAboutBox(QWidget* parent = nullptr);

    vyx::MainDialogHost* mainDialog = nullptr;

    // The texts the page shows, given by the main window before the page is created.
    QString productText = QStringLiteral("IC7000VYX");
    QString versionText;
    QString noticeText;
    QString mailAddress;
    QString webAddress;
    QString forumAddress;

    // Line 1101: text 1475 and CurrentSet\Vita (minutes) as "days - hh:mm".
    void ShowRunTime();
    // "%D - %H:%M" of a number of minutes: 1505 -> "1 - 01:05".
    static QString RunTimeText(long long minutes);
    // Line 1096: product, " - ", version, and " BETA n" when Setup\Beta is not 0.
    static QString TitleText(const QString& product, const QString& version, int beta);
    // The page's picture (control 1099): a transceiver's front, drawn to the given size.
    static QPixmap Picture(const QSize& size);

protected:
    bool OnInitDialog() override;
    int HelpContextId() const override { return 100; }

private:
    void setLink(int id, const QString& text, const QString& target);
};

extern CAboutBox* g_pAboutBox;
