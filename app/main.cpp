// IC7000VYX: the program's entry point. The whole run is the application object's start-up,
// which ends when the main window closes.
//
// For automatic runs (tests, scripts) two environment switches exist:
//   VYX_TEST_CLOSE_MAIN=1      the main window closes as soon as it is shown; "main window shown:"
//                              and its caption are printed to standard output
//   VYX_TEST_MESSAGE_BOXES=1   message boxes are printed to standard error and answered with
//                              their first button instead of waiting for a person
#include "app/IC7000VYXApp.h"
#include "mainwindow/IC7000VYXDlg.h"
#include "mainwindow/WindowPlacement.h"
#include "platform/MessageBoxService.h"
#include "platform/WinTypes.h"
#include "shared/VersionInfo.h"

#include <QApplication>
#include <QTimer>

#include <cstdio>

VYX_VERSION_RECORD(1, 25, 0, 0,
                   1, 25, 0, 0,
                   "CompanyName\0OSTREL\0"
                   "FileDescription\0IC7000VYX transceiver control\0"
                   "FileVersion\0" "1.25.0.0\0"
                   "InternalName\0IC7000VYX\0"
                   "OriginalFileName\0IC7000VYX\0"
                   "ProductName\0IC7000VYX\0"
                   "ProductVersion\0" "1.25.0.0\0"
                   "Comments\0\0");

int main(int argc, char** argv) {
    // Windows open where the user left them only where the platform lets a program place them.
    const QString platform = vyx::PreferredPlatform(qEnvironmentVariable("QT_QPA_PLATFORM"),
                                                    qEnvironmentVariable("WAYLAND_DISPLAY"), qEnvironmentVariable("DISPLAY"));
    if (!platform.isEmpty()) qputenv("QT_QPA_PLATFORM", platform.toLatin1());
    QApplication app(argc, argv);
    QApplication::setQuitOnLastWindowClosed(false);

    vyx::installTestMessageBoxesFromEnvironment();
    QTimer closer;
    if (qEnvironmentVariableIntValue("VYX_TEST_CLOSE_MAIN") == 1) {
        closer.setInterval(20);
        QObject::connect(&closer, &QTimer::timeout, [&closer] {
            CIC7000VYXDlg* dlg = theApp.mainDialog;
            if (!dlg || !dlg->isVisible()) return;
            std::printf("main window shown: %s\n", qPrintable(dlg->windowTitle()));
            std::fflush(stdout);
            closer.stop();
            dlg->EndDialog(vyx::IDCANCEL);
        });
        closer.start();
    }

    theApp.InitInstance();
    return theApp.lastResult() == CIC7000VYXApp::StartResult::MainWindowClosed ? 0 : 1;
}
