// IC7000VYX: the program's entry point. The whole run is the application object's start-up,
// which ends when the main window closes.
//
// For automatic runs (tests, scripts) two environment switches exist:
//   VYX_TEST_CLOSE_MAIN=1      the main window closes as soon as it is shown; "main window shown:"
//                              and its caption are printed to standard output
//   VYX_TEST_MESSAGE_BOXES=1   message boxes are printed to standard error and answered with
//                              their first button instead of waiting for a person
//   VYX_TEST_LINK_FAILURE=exit|offline|setup
//                              the link-failure dialog is printed to standard error ("link
//                              failure:", its caption, its message and its buttons) and left
//                              with that button
//   VYX_TEST_STDIN=1           lines on standard input act on the running program:
//                              "clipboard <text>" puts the text on the clipboard, "close" closes
//                              the main window as its close box does; "exit <status>" ends the
//                              process with exit() at once, "exit-thread <status>" with exit() on
//                              a thread of its own, and "fatal" with a fatal error of the
//                              toolkit (qFatal), both without the main window's shutdown;
//                              "hang" holds the window's thread for good (as a call that never
//                              returns would); the
//                              probe requests of app/TestProbe.h answer where controls are drawn
//                              and what they show
//   VYX_TEST_RECORD_MS=<ms>    with VYX_TEST_CLOSE_MAIN: once the main window is shown, the audio
//                              recorder records that long ("recording: <result> <file name>" is
//                              printed), then the program exits as through its Exit button
//   VYX_TEST_VISIT_MS=<ms>     a visit of the other VFO (Split's, a split preset's Active, a sked
//                              setting both VFOs) keeps the radio there at least that long, so
//                              that an automatic run can act while it lasts
//   VYX_TEST_REPORT_DIALOGS=1  the main window and every modal dialog and message box that opens are printed to
//                              standard error ("dialog shown: <caption>", a message box's text
//                              after a further ": "); nothing else changes
#include "app/IC7000VYXApp.h"
#include "app/NoPort.h"
#include "app/TestProbe.h"
#include "audio/AudioRecorder.h"
#include "mainwindow/IC7000VYXDlg.h"
#include "mainwindow/WindowPlacement.h"
#include "platform/Diagnostics.h"
#include "platform/EndMark.h"
#include "platform/EndSignals.h"
#include "platform/LastWord.h"
#include "platform/MessageBoxService.h"
#include "platform/TerminationSignals.h"
#include "platform/WinTypes.h"
#include "shared/VersionInfo.h"

#include <QAbstractButton>
#include <QApplication>
#include <QLabel>
#include <QClipboard>
#include <QDialog>
#include <QMessageBox>
#include <QSocketNotifier>
#include <QTimer>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <thread>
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

// Every exit() of the process comes here first (the executable's definition is the one every
// library's call binds to): the transmitter is released before the exit handlers destroy what
// the release needs.
extern "C" void exit(int status) noexcept { vyx::exitAfterLastWord(status); }

// Before the program's own static objects are built: every exit() ends the process once their
// destructors and the later exit handlers have run, without the C library's flush of the stdio
// streams, which could wait for a terminal or pipe nobody reads.
__attribute__((constructor(101))) static void endExitsBeforeStdioCleanup() { vyx::endExitsBeforeStdioCleanup(); }

int main(int argc, char** argv) {
    // The signals that end the program are taken by a thread of its own, never by a thread that
    // might hold what the end needs: blocked here, before any other thread is started, so every
    // thread inherits that. SIGPIPE is ignored: a write to a reader that went away just fails.
    const bool signalsTaken = vyx::takeEndSignals();
    // The program's lines and the toolkit's go to standard error without ever waiting for it.
    vyx::installDiagnosticWriter();
    if (!signalsTaken) vyx::writeDiagnosticLine("IC7000VYX: the signal thread could not be started");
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
            const int recordMs = qEnvironmentVariableIntValue("VYX_TEST_RECORD_MS");
            if (recordMs > 0 && g_pAudioRecorder) {
                const int result = g_pAudioRecorder->Record(true, QStringLiteral("AUTO"), g_pAudioRecorder->folder);
                std::printf("recording: %d %s\n", result,
                            qPrintable(g_pAudioRecorder->GetDlgItemText(CAudioRecorder::kFileNameId)));
                std::fflush(stdout);
                QTimer::singleShot(recordMs, dlg, [dlg] { dlg->ShutDown(); });
                return;
            }
            dlg->EndDialog(vyx::IDCANCEL);
        });
        closer.start();
    }

    // The dialogs that open, reported for automatic runs that act while one is open.
    class DialogReporter : public QObject {
    public:
        bool eventFilter(QObject* watched, QEvent* event) override {
            if (event->type() == QEvent::Show) {
                auto* dialog = qobject_cast<QDialog*>(watched);
                if (dialog && dialog->isWindow() &&
                    (dialog->windowModality() != Qt::NonModal || dialog == theApp.mainDialog)) {
                    QString line = dialog->windowTitle();
                    if (auto* box = qobject_cast<QMessageBox*>(dialog)) line += QStringLiteral(": ") + box->text();
                    vyx::writeDiagnosticLine("dialog shown: " + line.toLocal8Bit());
                }
            }
            return QObject::eventFilter(watched, event);
        }
    } dialogReporter;
    if (qEnvironmentVariableIntValue("VYX_TEST_REPORT_DIALOGS") == 1) app.installEventFilter(&dialogReporter);

    // The link-failure dialog answered for automatic runs.
    QTimer linkFailure;
    const QString linkFailureChoice = qEnvironmentVariable("VYX_TEST_LINK_FAILURE");
    if (!linkFailureChoice.isEmpty()) {
        linkFailure.setInterval(20);
        QObject::connect(&linkFailure, &QTimer::timeout, [linkFailureChoice] {
            auto* dialog = qobject_cast<CNoPort*>(QApplication::activeModalWidget());
            if (!dialog || !dialog->isVisible()) return;
            const int button = linkFailureChoice == QLatin1String("offline") ? 1298
                               : linkFailureChoice == QLatin1String("setup") ? int(vyx::IDOK)
                                                                              : int(vyx::IDCANCEL);
            auto* target = qobject_cast<QAbstractButton*>(dialog->GetDlgItem(button));
            if (!target) return;
            QStringList buttons;
            for (int id : {int(vyx::IDOK), int(vyx::IDCANCEL), 1298})
                if (auto* b = qobject_cast<QAbstractButton*>(dialog->GetDlgItem(id)); b && b->isVisibleTo(dialog))
                    buttons << b->text();
            auto* message = qobject_cast<QLabel*>(dialog->GetDlgItem(1297));
            vyx::writeDiagnosticLine(QStringLiteral("link failure: %1: %2 [%3]")
                                         .arg(dialog->windowTitle(), message ? message->text() : QString(),
                                              buttons.join(QLatin1Char('|')))
                                         .toLocal8Bit());
            target->click();
        });
        linkFailure.start();
    }

    // Every other end that still runs code (exit() when the X server goes away, a fatal error of
    // the toolkit, SIGQUIT, SIGABRT, abort()) releases the transmitter first, through the main
    // window's last word.
    vyx::installLastWordEnds();
    // An automatic run may ask where the program takes its end (platform/EndMark.h).
    vyx::endmark::open();

    // A logout, a service manager, Ctrl-C or any other signal that asks for it (EndSignals.h) ends
    // the program through the main window's shutdown, as Exit does, so the transmitter is
    // released first. Before the main window runs, the
    // start-up's dialogs end as cancelled and the start-up goes no further.
    vyx::TerminationSignals endingSignals([](int) { theApp.EndOnRequest(); });
    // Such a signal releases the transmitter at once on the signal thread, and an end that the
    // window's thread cannot finish (a display that stalls, a call that never returns) is
    // finished without it, as the last word finishes an end.
    vyx::watchOrderlyEnds();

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
                else if (line.startsWith(QLatin1String("exit ")))
                    std::exit(line.mid(5).toInt());
                else if (line.startsWith(QLatin1String("exit-thread ")))
                    std::thread([status = line.mid(12).toInt()] { std::exit(status); }).detach();
                else if (line == QLatin1String("fatal"))
                    qFatal("fatal error asked for on standard input");
                else if (line == QLatin1String("hang"))
                    // The window's thread held for good, as by a call that never returns.
                    for (;;) std::this_thread::sleep_for(std::chrono::hours(1));
                else if (const QString answer = vyx::AnswerTestProbe(line); !answer.isEmpty()) {
                    std::printf("%s\n", answer.toUtf8().constData());
                    std::fflush(stdout);
                }
            }
        });
    }

    theApp.InitInstance();
    const auto result = theApp.lastResult();
    return result == CIC7000VYXApp::StartResult::MainWindowClosed || result == CIC7000VYXApp::StartResult::EndRequested
               ? 0
               : 1;
}
