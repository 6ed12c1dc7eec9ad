#pragma once
// CAboutBox: the information page among the main window's tab pages; it shows the program's
// total running time, which the main window's timer refreshes once a minute.
#include "controls/TabPageSSL.h"

namespace vyx {
class MainDialogHost;
}

class CAboutBox : public CTabPageSSL {
    Q_OBJECT
public:
    static constexpr int kTemplateId = 150;
    explicit CAboutBox(QWidget* parent = nullptr);

    vyx::MainDialogHost* mainDialog = nullptr;

    // Line 1101: text 1475 and CurrentSet\Vita (minutes) as "days - hh:mm".
    void ShowRunTime();
    // "%D - %H:%M" of a number of minutes: 1505 -> "1 - 01:05".
    static QString RunTimeText(long long minutes);

protected:
    bool OnInitDialog() override;
    int HelpContextId() const override { return 100; }
};

extern CAboutBox* g_pAboutBox;
