#pragma once
// CAboutDlg: the About box. The product line with the version, a second product line, mail, web
// and forum links and the program's total running time ([CurrentSet] Vita, minutes, shown as
// "days - hh:mm").
//
//     CAboutDlg about;
//     about.productTexts = theApp.productTexts;
//     about.versionText = theApp.GetVersionText();
//     about.ini = &theApp.ini;
//     about.DoModal();
#include "controls/MyFontDialog.h"

#include <QStringList>

class CIni;

class CAboutDlg : public CMyFontDialog {
    Q_OBJECT
public:
    explicit CAboutDlg(QWidget* parent = nullptr);

    QStringList productTexts;  // 0 product line, 1 second line, 3 e-mail, 10 web, 11 forum
    QString versionText;
    const CIni* ini = nullptr;

    // "%D - %H:%M" of a number of minutes: 1500 -> "1 - 01:00".
    static QString FormatRunTime(long long minutes);

protected:
    bool OnInitDialog() override;

private:
    QString product(int index) const { return index < productTexts.size() ? productTexts.at(index) : QString(); }
    void setLink(int id, const QString& text, const QString& url);
};
