// The main window and its companion windows and pages: the one place where the main window
// creates, lays out, saves, ticks and closes them, and where it runs the setup and the
// link-failure dialogs.
#include "mainwindow/IC7000VYXDlg.h"

#include "platform/WinTypes.h"
#include "shared/Ini.h"
#include "shared/Language.h"

#include <QLabel>
#include <QTabWidget>
#include <QVBoxLayout>

using namespace vyx;

namespace {

constexpr int kTabPages = 10;

}  // namespace

void CIC7000VYXDlg::CreateCompanionObjects() {}

void CIC7000VYXDlg::CreateCompanionWindows() {}

void CIC7000VYXDlg::AddTabPages() {
    QTabWidget* tabs = tabCtrl();
    if (!tabs) return;
    while (tabs->count() > 0) {
        QWidget* page = tabs->widget(0);
        tabs->removeTab(0);
        delete page;
    }
    // Split, Memories, Scanner, Skeds, Bands, Set Mode, Utility, Auto CQ, Plug-In, Info.
    for (int i = 0; i < kTabPages; ++i) {
        auto* page = new QWidget(tabs);
        page->setObjectName(QStringLiteral("page%1").arg(i));
        tabs->addTab(page, Text(2000 + i));
    }
    const int child = ini().GetInt(QStringLiteral("CurrentSet"), QStringLiteral("Child"), 9);
    if (child >= 0 && child < kTabPages) tabs->setCurrentIndex(child);
}

void CIC7000VYXDlg::SaveCompanionSettings() {}

void CIC7000VYXDlg::CloseCompanionWindows() {}

void CIC7000VYXDlg::DeleteCompanionObjects() {}

void CIC7000VYXDlg::StartDdeServer() { trace(QStringLiteral("dde server started")); }

void CIC7000VYXDlg::StopDdeServer() { trace(QStringLiteral("dde server ended")); }

void CIC7000VYXDlg::SetDdeFrequency(int) {}

void CIC7000VYXDlg::CheckSkeds(int utcMinute, const QString& stamp) {
    trace(QStringLiteral("skeds %1 %2").arg(utcMinute).arg(stamp));
}

void CIC7000VYXDlg::ShowRunTime() {}

void CIC7000VYXDlg::CompanionTimerTicks() {}

void CIC7000VYXDlg::StopRecorderAndPlayback() {}

void CIC7000VYXDlg::ReleaseWaveEngine() {}

bool CIC7000VYXDlg::PttPressed() const { return false; }

void CIC7000VYXDlg::RunSetupDialog() {
    if (setupDialogHook) setupDialogHook();
}

int CIC7000VYXDlg::ShowNoPort(int port, bool withSetup) {
    if (noPortHook) return noPortHook(port, withSetup);
    // Until the link-failure dialog is there: Yes works off line, No ends the program.
    const int answer = MessageBox(QStringLiteral("The radio does not answer on the link.\n\nWork off line?"),
                                  MB_YESNO | MB_ICONEXCLAMATION);
    return answer == IDYES ? NOPORT_OFFLINE : NOPORT_EXIT;
}
