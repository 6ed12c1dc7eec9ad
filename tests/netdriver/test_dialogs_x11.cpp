// The Access Control dialog on a private X server with a window manager, driven by real clicks.
#include "TestSupport.h"
#include "netdriver/StartDialog.h"
#include "netdriver/VYXClient2App.h"
#include "platform/MessageBoxService.h"
#include "platform/WinTypes.h"
#include "tests/mainwindow/input/RealInput.h"

#include <QApplication>
#include <QDesktopServices>
#include <QDir>
#include <QUrl>
#include <QElapsedTimer>
#include <QThread>
#include <QWindow>
#include <QFile>
#include <QPushButton>
#include <QSettings>
#include <QTemporaryDir>
#include <QTimer>

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <functional>

using namespace vyx::net;

namespace {

// Runs `action` once, as soon as a visible top-level widget named `name` exists.
void whenVisible(QObject* owner, const QString& name, std::function<void(QWidget*)> action) {
    auto* timer = new QTimer(owner);
    timer->setInterval(5);
    QObject::connect(timer, &QTimer::timeout, [timer, name, action] {
        for (QWidget* w : QApplication::topLevelWidgets()) {
            if (w->objectName() == name && w->isVisible()) {
                timer->stop();
                timer->deleteLater();
                action(w);
                return;
            }
        }
    });
    timer->start();
}

// Whether the window manager stacks `upper` above `lower` (bounded wait). The X windows are the
// ones the windows have now: a change of the stays-on-top state gives a window a new one.
bool stackedAbove(QWidget* upper, QWidget* lower) {
    QElapsedTimer t;
    t.start();
    for (;;) {
        const QList<unsigned long> order = vyxtest::stackingOrder();
        const qsizetype u = order.indexOf(static_cast<unsigned long>(upper->windowHandle()->winId()));
        const qsizetype l = order.indexOf(static_cast<unsigned long>(lower->windowHandle()->winId()));
        if (u >= 0 && l >= 0 && u > l)
            return true;
        if (t.elapsed() > 5000)
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        QThread::msleep(20);
    }
}

QPushButton* button(QWidget* w, const char* id) { return w->findChild<QPushButton*>(QString::fromLatin1(id)); }

// A loopback port nobody listens on.
quint16 deadPort() {
    const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ::bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof(a));
    socklen_t len = sizeof(a);
    ::getsockname(fd, reinterpret_cast<sockaddr*>(&a), &len);
    ::close(fd);
    return ntohs(a.sin_port);
}

// The Access Control window over the host's window: it stays open after the connection error
// and after the setup dialog (the user can still go Off-Line); while the error shows it steps
// beneath the host's window, the setup dialog comes above it, and afterwards the Access Control
// window is above it again.
TEST(AccessControlOnX, StepsBackForTheErrorAndTheSetupAndStaysOpen) {
    enum Action { ConnectionError, AutoConnectError, SetupCancelled };
    for (const Action action : {ConnectionError, AutoConnectError, SetupCancelled}) {
        SCOPED_TRACE(action == ConnectionError    ? "connection error"
                     : action == AutoConnectError ? "connection error at the opening (Connect to startup)"
                                                  : "setup cancelled");
        QSettings(QStringLiteral("OSTREL"), QStringLiteral("VYXClient2")).clear();
        setAdapterSource([] { return std::vector<SystemAdapterEntry>{}; });
        QTemporaryDir dir;
        CVYXClient2App app;
        app.ini().SetPathName(dir.filePath(QStringLiteral("IC7000VYX.ini")));
        {
            QFile f(dir.filePath(QStringLiteral("IC7000VYX.ini")));
            ASSERT_TRUE(f.open(QIODevice::WriteOnly));
            f.write("[VYXClient2]\r\nServer=127.0.0.1\r\nPort=" + QByteArray::number(deadPort()) + "\r\nAutoConnect=" +
                    (action == AutoConnectError ? "1" : "0") + "\r\n");
        }
        QWidget host;
        host.setWindowTitle(QStringLiteral("IC7000VYX host"));
        host.setGeometry(100, 100, 700, 500);
        host.show();
        ASSERT_TRUE(vyxtest::settled(&host));

        QObject watchers;
        CStart dlg(app);
        bool aboveFirst = false, beneathMeanwhile = false, aboveAfter = false;
        int steps = 0;
        // Back above the host's window once the box or the setup dialog is gone; then Off-Line.
        auto afterwards = [&] {
            QTimer::singleShot(100, &dlg, [&] {
                aboveAfter = stackedAbove(&dlg, &host);
                vyxtest::clickOn(button(&dlg, "2011"));
            });
        };
        vyx::setMessageBoxHook([&](const QString&, const QString&, unsigned) {
            ++steps;
            beneathMeanwhile = stackedAbove(&host, &dlg);
            afterwards();
            return vyx::IDOK;
        });
        if (action == AutoConnectError) {
            // The wait window comes before the Access Control window is ever shown.
            aboveFirst = true;
            whenVisible(&watchers, QStringLiteral("2004"), [](QWidget* wait) {
                QTimer::singleShot(300, wait, [wait] { vyxtest::clickOn(button(wait, "2007")); });  // Abort
            });
        }
        whenVisible(&watchers, QStringLiteral("2007"), [&](QWidget* w) {
            if (action == AutoConnectError)
                return;
            aboveFirst = stackedAbove(w, &host);
            if (action == ConnectionError) {
                whenVisible(&watchers, QStringLiteral("2004"), [](QWidget* wait) {
                    QTimer::singleShot(300, wait, [wait] { vyxtest::clickOn(button(wait, "2007")); });  // Abort
                });
                vyxtest::clickOn(button(w, "1"));  // Connect
            } else {
                whenVisible(&watchers, QStringLiteral("2001"), [&](QWidget* setup) {
                    ++steps;
                    // The window manager keeps a dialog's owner right under it, so here the
                    // setup dialog is what comes above the host's window.
                    beneathMeanwhile = stackedAbove(setup, &host);
                    vyxtest::clickOn(button(setup, "2"));  // Cancel
                    afterwards();
                });
                vyxtest::clickOn(button(w, "2010"));  // Setup
            }
        });
        QTimer::singleShot(30000, &dlg, [&] { dlg.reject(); });  // a bound for a run that went wrong
        EXPECT_EQ(dlg.DoModal(), QDialog::Accepted);
        EXPECT_TRUE(dlg.offlineChosen) << "the dialog stayed open for Off-Line";
        vyx::setMessageBoxHook({});
        setAdapterSource({});
        EXPECT_EQ(steps, 1);
        EXPECT_TRUE(aboveFirst) << "the Access Control window opens above the host's window";
        EXPECT_TRUE(beneathMeanwhile) << "meanwhile the Access Control window is beneath the host's (the setup dialog above it)";
        EXPECT_TRUE(aboveAfter) << "afterwards it is above again";
    }
}

// F1 pressed on the keyboard while the wait window of a connection is up: the window has the
// input and opens help topic 2 of the driver's help file, and the connection goes on until Abort.
TEST(AccessControlOnX, F1InTheWaitWindowOpensHelpTopic2) {
    QSettings(QStringLiteral("OSTREL"), QStringLiteral("VYXClient2")).clear();
    setAdapterSource([] { return std::vector<SystemAdapterEntry>{}; });
    QTemporaryDir dir;
    CVYXClient2App app;
    ASSERT_TRUE(app.InitInstance(dir.path()));
    app.ini().SetPathName(dir.filePath(QStringLiteral("IC7000VYX.ini")));
    {
        QFile f(dir.filePath(QStringLiteral("IC7000VYX.ini")));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("[VYXClient2]\r\nServer=127.0.0.1\r\nPort=" + QByteArray::number(deadPort()) + "\r\n");
    }
    const QString help = dir.filePath(QStringLiteral("VYXClient2.htm"));
    ASSERT_TRUE(QFile(help).open(QIODevice::WriteOnly));
    vyxtest::UrlCatcher catcher;  // where F1 sends the user
    QDesktopServices::setUrlHandler(QStringLiteral("file"), &catcher, "open");

    QObject watchers;
    CStart dlg(app);
    bool waitFocused = false, openWhileLooping = false;
    int helpAtWait = -1;
    vyx::setMessageBoxHook([&](const QString&, const QString&, unsigned) {
        QTimer::singleShot(100, &dlg, [&] { vyxtest::clickOn(button(&dlg, "2011")); });  // Off-Line
        return vyx::IDOK;
    });
    whenVisible(&watchers, QStringLiteral("2007"), [&](QWidget* w) {
        whenVisible(&watchers, QStringLiteral("2004"), [&](QWidget* wait) {
            waitFocused = vyxtest::hasXFocus(wait);
            ASSERT_TRUE(vyxtest::pressKeys({QStringLiteral("F1")}));
            QElapsedTimer t;
            t.start();
            while (catcher.urls.isEmpty() && t.elapsed() < 5000) {
                QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
                QThread::msleep(10);
            }
            helpAtWait = int(catcher.urls.size());
            openWhileLooping = wait->isVisible();
            vyxtest::clickOn(button(wait, "2007"));  // Abort
        });
        vyxtest::clickOn(button(w, "1"));  // Connect
    });
    QTimer::singleShot(30000, &dlg, [&] { dlg.reject(); });  // a bound for a run that went wrong
    EXPECT_EQ(dlg.DoModal(), QDialog::Accepted);
    vyx::setMessageBoxHook({});
    setAdapterSource({});
    QDesktopServices::unsetUrlHandler(QStringLiteral("file"));
    app.Stop();
    EXPECT_TRUE(waitFocused) << "the wait window has the input";
    EXPECT_TRUE(openWhileLooping);
    ASSERT_EQ(helpAtWait, 1);
    EXPECT_EQ(QDir::cleanPath(catcher.urls[0].toLocalFile()), QDir::cleanPath(help));
    EXPECT_EQ(catcher.urls[0].fragment(), QStringLiteral("2"));
}

}  // namespace

