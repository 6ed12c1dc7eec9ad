#pragma once
// CImportExport: the options of a bank's CSV export or import (file, the two separators and
// the TravelPlus choices). CImportTravel: the help window that shows how to export a repeater
// list from ARRL TravelPlus.
#include "controls/MyFontDialog.h"

#include <QChar>
#include <QString>

class CIni;

class CImportExport : public CMyFontDialog {
    Q_OBJECT
public:
    static constexpr int kTemplateId = 306;
    enum Control {
        IdPath = 1123,
        IdBrowse = 1113,
        IdTravelPlus = 1210,
        IdTravelHelp = 1325,
        IdGroup = 1328,
        IdUseSequence = 1315,
        IdFromOne = 1314,
        IdFieldSeparator = 1257,
        IdDecimalSeparator = 1122,
        IdStart = 1057,
    };

    CImportExport(CIni* ini, QWidget* parent = nullptr);

    bool importMode = false;  // set by the caller; false: export
    QString path;             // in: the caller's default; out: the chosen file
    QChar fieldSeparator = QLatin1Char(';');
    QChar decimalSeparator = QLatin1Char(',');
    bool travelPlus = false;
    bool useSequence = true;
    bool fromOne = false;

protected:
    bool OnInitDialog() override;
    void OnStart();
    void OnBrowse();
    void OnTravelPlus();
    void ShowTravelHelp();

private:
    bool checked(int id) const;
    CIni* ini_;
};

class CImportTravel : public CMyFontDialog {
    Q_OBJECT
public:
    static constexpr int kTemplateId = 325;
    static constexpr int kPictureId = 1330;
    explicit CImportTravel(QWidget* parent = nullptr);

protected:
    bool OnInitDialog() override;
};
