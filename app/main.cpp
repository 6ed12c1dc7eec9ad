// IC7000VYX: the program's entry point. The whole run is the application object's start-up,
// which ends when the main window closes.
//
// For automatic runs (tests, scripts) two environment switches exist:
//   VYX_TEST_CLOSE_MAIN=1      the main window closes as soon as it is shown; "main window shown:"
//                              and its caption are printed to standard output
//   VYX_TEST_MESSAGE_BOXES=1   message boxes are printed to standard error and answered with
//                              their first button instead of waiting for a person
//   VYX_TEST_STDIN=1           lines on standard input act on the running program:
//                              "clipboard <text>" puts the text on the clipboard, "close" closes
//                              the main window as its close box does
#include "app/IC7000VYXApp.h"
#include "mainwindow/IC7000VYXDlg.h"
#include "platform/MessageBoxService.h"
#include "platform/TerminationSignals.h"
#include "platform/WinTypes.h"
#include "shared/VersionInfo.h"

#include <QApplication>
#include <QClipboard>
#include <QSocketNotifier>
#include <QTimer>

#include <cstdio>
#include <memory>
#include <unistd.h>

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

    // A logout, a service manager or Ctrl-C ends the program through the main window's shutdown,
    // as Exit does, so the transmitter is released first. Before the main window exists nothing
    // is keyed and the start-up's dialogs just end.
    vyx::TerminationSignals endingSignals([](int) {
        if (CIC7000VYXDlg* dlg = theApp.mainDialog)
            dlg->ShutDown();
        else
            QCoreApplication::exit(0);
    });

    std::unique_ptr<QSocketNotifier> testInput;
    QByteArray testLine;
    if (qEnvironmentVariableIntValue("VYX_TEST_STDIN") == 1) {
        testInput = std::make_unique<QSocketNotifier>(STDIN_FILENO, QSocketNotifier::Read);
        QObject::connect(testInput.get(), &QSocketNotifier::activated, [&testInput, &testLine] {
            char buffer[512];
            const ssize_t n = ::read(STDIN_FILENO, buffer, sizeof buffer);
            if (n <= 0) {
                testInput->setEnabled(false);
                return;
            }
            testLine.append(buffer, int(n));
            for (qsizetype end; (end = testLine.indexOf('\n')) >= 0;) {
                const QString line = QString::fromUtf8(testLine.left(end)).trimmed();
                testLine.remove(0, end + 1);
                if (line.startsWith(QLatin1String("clipboard ")))
                    QGuiApplication::clipboard()->setText(line.mid(10));
                else if (line == QLatin1String("close") && theApp.mainDialog)
                    theApp.mainDialog->close();
            }
        });
    }

    theApp.InitInstance();
    return theApp.lastResult() == CIC7000VYXApp::StartResult::MainWindowClosed ? 0 : 1;
}
