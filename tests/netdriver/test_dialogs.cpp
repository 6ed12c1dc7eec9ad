// The driver's dialogs driven like a user drives them: the setup dialog with its keys and change
// counts, the Access Control dialog with its connection loop against the LAN test server on
// loopback, the wait window's Abort, Off-Line, Exit and Setup.
#include "TestSupport.h"
#include "netdriver/DriverSettings.h"
#include "netdriver/SetupDialog.h"
#include "netdriver/StartDialog.h"
#include "netdriver/VYXClient2App.h"
#include "platform/WinTypes.h"
#include "simulator/lanserver/LanServer.h"

#include <QApplication>
#include <QDesktopServices>
#include <QDir>
#include <QCheckBox>
#include <QComboBox>
#include <QElapsedTimer>
#include <QFile>
#include <QLineEdit>
#include <QNetworkInterface>
#include <QPushButton>
#include <QSettings>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

using namespace vyx::net;
using vyxsim::LanServer;

namespace {

// Builds two loopback adapters that differ only in name and address, so a test can tell from the
// bind address or the stored "Setup/NetAdapter" name ("lo" or "lo2") which one was chosen.
std::vector<SystemAdapterEntry> twoAdapters() {
    SystemAdapterEntry lo;
    lo.name = "lo";
    lo.description = "lo (Loopback)";
    lo.type = 24;
    lo.addresses = {{"127.0.0.1", "255.0.0.0"}};
    SystemAdapterEntry second;
    second.name = "lo2";
    second.description = "lo (Loopback), second address";
    second.type = 24;
    second.addresses = {{"127.0.0.2", "255.0.0.0"}};
    return {lo, second};
}

// Runs `action` once, as soon as a visible top-level widget named `name` exists. The watch ends
// with `owner` at the latest.
void whenVisible(QObject* owner, const QString& name, std::function<void(QWidget*)> action) {
    // The timer is a child of `owner`, so deleting `owner` also ends a watch that never fired.
    auto* timer = new QTimer(owner);
    // Polls every 5 ms; the dialogs under test run their own modal loops, and the timer fires
    // inside them.
    timer->setInterval(5);
    QObject::connect(timer, &QTimer::timeout, [timer, name, action] {
        for (QWidget* w : QApplication::topLevelWidgets()) {
            if (w->objectName() == name && w->isVisible()) {
                // Stops and schedules deletion before calling `action`, because `action` often
                // clicks a button that opens a nested modal loop; a running timer would fire again
                // in that loop and repeat the action. Deletion is deferred because this lambda
                // runs inside the timer's own signal.
                timer->stop();
                timer->deleteLater();
                action(w);
                return;
            }
        }
    });
    timer->start();
}

// Finds a child by its numeric object name and records a non-fatal failure naming the id when it
// is absent; the pointer is returned either way.
template <typename T>
T* child(QWidget* w, const char* id) {
    T* c = w->findChild<T*>(QString::fromLatin1(id));
    EXPECT_NE(c, nullptr) << id;
    return c;
}

// Clicks only when the button exists, so a missing id gives the failure from `child` and no click.
void click(QWidget* w, const char* id) {
    if (auto* b = child<QPushButton>(w, id))
        b->click();
}

// A loopback port nobody listens on.
quint16 deadPort() {
    // Binds to port 0 (the zeroed `sin_port`), so the kernel picks a free loopback port; reading
    // it back and closing the socket leaves a port with no listener, which makes connection
    // attempts fail.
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

// Each test gets an empty profile store, two fake adapters and an ini file in a fresh temporary
// directory. Members are destroyed in reverse order, so `watchers` and its pending timers go
// first, before `app` and `dir`.
class Dialogs : public ::testing::Test {
protected:
    void SetUp() override {
        // Clears the per-user profile so no adapter, audio card or other stored choice leaks from
        // an earlier test.
        QSettings(QStringLiteral("OSTREL"), QStringLiteral("VYXClient2")).clear();
        // Replaces the system adapter list with the two loopback entries; `setAdapterSource({})`
        // in TearDown goes back to the machine's own interfaces, as the test on this machine
        // relies on.
        setAdapterSource(twoAdapters);
        // Points the app's ini at the temporary directory; the file itself is written later by
        // `writeIni`.
        app.ini().SetPathName(dir.filePath(QStringLiteral("IC7000VYX.ini")));
    }
    void TearDown() override {
        // Stops the app before the temporary directory and the other members are destroyed.
        app.Stop();
        setAdapterSource({});
    }
    // Truncates and rewrites the whole ini: a fixed [Setup] section naming the language file, then
    // a [VYXClient2] header followed by `body`, with CRLF line ends.
    void writeIni(const QByteArray& body) {
        QFile f(dir.filePath(QStringLiteral("IC7000VYX.ini")));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write("[Setup]\r\nLanguage=English.lng\r\n[VYXClient2]\r\n" + body);
    }
    void whenVisible(const QString& name, std::function<void(QWidget*)> action) {
        ::whenVisible(&watchers, name, std::move(action));
    }
    QString key(const char* k) { return app.ini().GetString("VYXClient2", k, "<none>"); }
    static QString profile(const char* k) {
        return QSettings(QStringLiteral("OSTREL"), QStringLiteral("VYXClient2")).value(k, "<none>").toString();
    }

    QTemporaryDir dir;
    CVYXClient2App app;
    vyxtest::MessageBoxRecorder boxes;
    QObject watchers;
};

// ---------------------------------------------------------------------------------------------
// Setup dialog

TEST_F(Dialogs, SetupShowsTheStoredValuesAndOkWithoutChangeCountsNothing) {
    // Every key the setup dialog reads is given a value, including SockType, CommandMode and
    // AudioOnPTT, which have no control in the dialog.
    writeIni("Server=radio.example\r\nPort=7070\r\nAudioOn=0\r\nSockType=3\r\nCommandMode=2\r\nAudioOnPTT=0\r\n");
    // Names an input card that does not exist, so the combo box must fall back to its default
    // entry.
    QSettings(QStringLiteral("OSTREL"), QStringLiteral("VYXClient2")).setValue("Audio/AudioInput", "NoSuchCard");
    CSetup dlg(app);
    // Dialogs are found by object name: "2001" is the setup window, "2007" the Access Control
    // window and "2004" the wait window. Inside them, "1" is OK or Connect and "2" is Cancel or
    // Exit.
    whenVisible("2001", [](QWidget* w) {
        EXPECT_EQ(child<QLineEdit>(w, "2000")->text(), "radio.example");
        EXPECT_EQ(child<QLineEdit>(w, "2001")->text(), "7070");
        EXPECT_FALSE(child<QCheckBox>(w, "2005")->isChecked());
        EXPECT_EQ(child<QComboBox>(w, "1288")->currentText(), "  Default");  // the stored card is gone
        EXPECT_EQ(child<QLineEdit>(w, "2002")->text(), "OSTREL");           // nothing stored: the default
        // NetAdapter "0" (never chosen): the first adapter is shown.
        EXPECT_EQ(child<QComboBox>(w, "2013")->currentIndex(), 0);
        vyxtest::screenshot(w, "netdriver_setup");
        click(w, "1");
    });
    // DoModal runs the nested loop in which the watch fires and clicks OK.
    ASSERT_EQ(dlg.DoModal(), QDialog::Accepted);
    // OK with nothing touched counts no change in either counter, although every value is written
    // back.
    EXPECT_EQ(dlg.changedCount, 0);
    EXPECT_EQ(dlg.changedExceptLogin, 0);
    // Every key written back as read; the keys without a control too.
    EXPECT_EQ(key("Server"), "radio.example");
    EXPECT_EQ(key("SockType"), "3");
    EXPECT_EQ(key("CommandMode"), "2");
    EXPECT_EQ(key("AudioOnPTT"), "0");
    EXPECT_EQ(profile("Audio/AudioInput"), "  Default");
    EXPECT_EQ(profile("Setup/NetAdapter"), "lo");  // OK stores the adapter shown
    // The default password went in scrambled.
    EXPECT_EQ(PasswordFromHex(key("Password")), ScramblePassword("OSTREL", defaultScrambleTable()));
}

// Per the cases, Server and Password raise only `changedCount`, while Audio, Port and the input
// device raise both counters. Choosing another interface raises neither. The combined case gives 2
// and 1.
TEST_F(Dialogs, SetupCountsWhatTheUserChanged) {
    struct Case {
        const char* name;
        std::function<void(QWidget*)> edit;
        int changed, exceptLogin;
    };
    const Case cases[] = {
        {"server", [](QWidget* w) { child<QLineEdit>(w, "2000")->setText("other.example"); }, 1, 0},
        {"password", [](QWidget* w) { child<QLineEdit>(w, "2002")->setText("n3w"); }, 1, 0},
        {"audio", [](QWidget* w) { child<QCheckBox>(w, "2005")->click(); }, 1, 1},
        {"port", [](QWidget* w) { child<QLineEdit>(w, "2001")->setText("not a number"); }, 1, 1},
        {"input device typed", [](QWidget* w) { child<QComboBox>(w, "1288")->setEditText("Typed card"); }, 1, 1},
        {"interface",
         [](QWidget* w) {
             auto* c = child<QComboBox>(w, "2013");
             c->setCurrentIndex(1);
             // setCurrentIndex alone does not emit `activated`, which Qt emits only for a user's
             // choice, so the test emits it to act like a user pick.
             emit c->activated(1);
         },
         0, 0},
        {"server and port",
         [](QWidget* w) {
             child<QLineEdit>(w, "2000")->setText("x");
             child<QLineEdit>(w, "2001")->setText("1");
         },
         2, 1},
    };
    // Each case rewrites the ini and resets the profile, so the counts compare against the same
    // stored values every time.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        writeIni("Server=radio.example\r\nPort=7060\r\nAudioOn=1\r\n");
        // Upper-case "LO" checks that the stored name is matched to the adapter "lo" regardless of
        // case.
        QSettings(QStringLiteral("OSTREL"), QStringLiteral("VYXClient2")).setValue("Setup/NetAdapter", "LO");
        CSetup dlg(app);
        whenVisible("2001", [&c](QWidget* w) {
            EXPECT_EQ(child<QComboBox>(w, "2013")->currentIndex(), 0);  // "LO" matches "lo" without case
            c.edit(w);
            click(w, "1");
        });
        ASSERT_EQ(dlg.DoModal(), QDialog::Accepted);
        EXPECT_EQ(dlg.changedCount, c.changed);
        EXPECT_EQ(dlg.changedExceptLogin, c.exceptLogin);
    }
    // After the loop, the last case ("server and port") kept index 0, so OK stored the adapter's
    // own spelling "lo" in place of "LO".
    EXPECT_EQ(profile("Setup/NetAdapter"), "lo");  // "LO" as stored names "lo" 
    // The port from the last case, "1", is what remains stored.
    EXPECT_EQ(key("Port"), "1");
}

// The first dialog stores lo2 and a typed password; the second shows both back and is cancelled
// after an edit.
TEST_F(Dialogs, SetupStoresTheChosenInterfaceAndTheTypedPasswordAndCancelStoresNothing) {
    writeIni("Server=a\r\n");
    {
        CSetup dlg(app);
        whenVisible("2001", [](QWidget* w) {
            auto* c = child<QComboBox>(w, "2013");
            c->setCurrentIndex(1);
            emit c->activated(1);
            child<QLineEdit>(w, "2002")->setText("s3cret");
            click(w, "1");
        });
        ASSERT_EQ(dlg.DoModal(), QDialog::Accepted);
    }
    // Index 1 of the fake list is "lo2", stored by its name.
    EXPECT_EQ(profile("Setup/NetAdapter"), "lo2");
    // `plainPasswordForDialog` recovers the typed text from the stored scrambled form.
    EXPECT_EQ(DriverSettings(&app.ini()).plainPasswordForDialog(), "s3cret");
    QFile stored(app.ini().GetPathName());
    ASSERT_TRUE(stored.open(QIODevice::ReadOnly));
    // The plain password text never appears in the ini file.
    EXPECT_FALSE(stored.readAll().contains("s3cret"));
    {
        CSetup dlg(app);
        whenVisible("2001", [](QWidget* w) {
            // The stored "lo2" selects index 1 when the dialog opens again.
            EXPECT_EQ(child<QComboBox>(w, "2013")->currentIndex(), 1);  // the stored adapter itself
            EXPECT_EQ(child<QLineEdit>(w, "2002")->text(), "s3cret");
            child<QLineEdit>(w, "2000")->setText("changed");
            click(w, "2");
        });
        // Cancel returns Rejected and leaves the ini untouched, so Server stays "a".
        EXPECT_EQ(dlg.DoModal(), QDialog::Rejected);
    }
    EXPECT_EQ(key("Server"), "a");
}

TEST_F(Dialogs, SetupRefusesAPasswordTheScramblingWouldCutShort) {
    writeIni("Server=a\r\n");
    // The second byte is the default scramble table's entry at index 1, a password the dialog is
    // expected to refuse.
    QByteArray bad = "ab";
    bad[1] = char(defaultScrambleTable()[1]);
    CSetup dlg(app);
    whenVisible("2001", [&](QWidget* w) {
        child<QLineEdit>(w, "2002")->setText(QString::fromLatin1(bad));
        click(w, "1");
        // After OK is refused, the dialog stays open and one message box is recorded; Cancel then
        // closes it.
        EXPECT_TRUE(w->isVisible());  // the dialog stays open
        EXPECT_EQ(boxes.boxes.size(), 1);
        click(w, "2");
    });
    EXPECT_EQ(dlg.DoModal(), QDialog::Rejected);
    // The refused password is never written.
    EXPECT_EQ(key("Password"), "<none>");
}

TEST_F(Dialogs, SetupWithoutAdaptersShowsTheMessageEntryDisabled) {
    // With no adapters, the combo box shows a single disabled message entry.
    setAdapterSource([] { return std::vector<SystemAdapterEntry>{}; });
    writeIni("Server=a\r\n");
    QSettings(QStringLiteral("OSTREL"), QStringLiteral("VYXClient2")).setValue("Setup/NetAdapter", "eth7");
    CSetup dlg(app);
    whenVisible("2001", [](QWidget* w) {
        auto* c = child<QComboBox>(w, "2013");
        EXPECT_FALSE(c->isEnabled());
        EXPECT_EQ(c->count(), 1);
        EXPECT_EQ(c->itemText(0), "No network adapters found on system");
        click(w, "1");
    });
    ASSERT_EQ(dlg.DoModal(), QDialog::Accepted);
    // Since no adapter could be chosen, OK keeps the stored "eth7".
    EXPECT_EQ(profile("Setup/NetAdapter"), "eth7");  // nothing chosen: the stored choice stays
}

// ---------------------------------------------------------------------------------------------
// Access Control dialog

TEST_F(Dialogs, AccessControlChoosesTheBindAddressFromTheAdapters) {
    struct Case {
        const char* name;
        std::vector<SystemAdapterEntry> adapters;
        const char* stored;
        const char* bind;
    };
    auto one = [](const char* address) {
        SystemAdapterEntry e;
        e.name = "eth0";
        e.addresses = {{address, "255.255.255.0"}};
        return std::vector<SystemAdapterEntry>{e};
    };
    const Case cases[] = {
        {"two, stored matches without case", twoAdapters(), "LO2", "127.0.0.2"},
        {"two, nothing stored", twoAdapters(), "0", "000.000.000.000"},
        {"one, stored", one("10.1.2.3"), "ETH0", "10.1.2.3"},
        {"one, nothing stored", one("10.1.2.3"), "0", "10.1.2.3"},
        {"one, another stored", one("10.1.2.3"), "wlan0", "10.1.2.3"},
        {"one without an address", one("0.0.0.0"), "0", "0.0.0.0"},
        {"none", {}, "lo", "000.000.000.000"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto adapters = c.adapters;
        setAdapterSource([adapters] { return adapters; });
        QSettings(QStringLiteral("OSTREL"), QStringLiteral("VYXClient2")).setValue("Setup/NetAdapter", c.stored);
        CStart dlg(app);
        // OnInitDialog is called directly; the dialog is never shown.
        dlg.OnInitDialog();
        EXPECT_EQ(dlg.bindAddress, c.bind);
    }
    // An address of 0.0.0.0 or a text that is not four parts is no choice.
    CStart dlg(app);
    const std::pair<const char*, int> texts[] = {
        {"000.000.000.000", 0}, {"0.0.0.0", 0}, {"10.0.0", 0}, {"10.0.0.1", 11}, {"1x.2.3.4", 10}, {"a.b.c.d", 0}};
    for (const auto& [text, sum] : texts) {
        dlg.bindAddress = text;
        EXPECT_EQ(dlg.GetBindAddress(), sum) << text;
    }
}

// A lone adapter is used at the opening whatever the stored choice: the server sees the
// connection come from its address.
TEST_F(Dialogs, ALoneAdapterIsBoundWhateverTheStoredChoice) {
    SystemAdapterEntry e;
    e.name = "eth0";
    e.addresses = {{"127.0.0.2", "255.0.0.0"}};
    setAdapterSource([e] { return std::vector<SystemAdapterEntry>{e}; });
    QSettings(QStringLiteral("OSTREL"), QStringLiteral("VYXClient2")).setValue("Setup/NetAdapter", "wlan0");
    LanServer server;
    ASSERT_TRUE(server.start());
    writeIni("Server=127.0.0.1\r\nPort=" + QByteArray::number(server.port()) + "\r\n");
    CStart dlg(app);
    whenVisible("2007", [](QWidget* w) { click(w, "1"); });
    ASSERT_EQ(dlg.DoModal(), QDialog::Accepted);
    // qWaitFor keeps the event loop running for up to 2 s until the server sees a client.
    ASSERT_TRUE(QTest::qWaitFor([&] { return server.hasClient(); }, 2000));
    EXPECT_EQ(server.clientAddress(), "127.0.0.2");
}

// The adapters of this machine, with no choice stored: the loopback adapter is listed last and
// not chosen, OK stores no loopback adapter, and the Access Control dialog then reaches a server
// on another local address than 127.0.0.1.
TEST_F(Dialogs, SetupOnThisMachineChoosesNoLoopbackAndTheConnectionGoesThrough) {
    // Uses the real interfaces of this machine, with nothing stored.
    setAdapterSource({});
    QStringList loopbacks, adapters;
    for (const QNetworkInterface& nif : QNetworkInterface::allInterfaces()) {
        adapters << nif.name();
        if (nif.type() == QNetworkInterface::Loopback) loopbacks << nif.name();
    }
    ASSERT_FALSE(loopbacks.isEmpty()) << "no loopback interface on this machine";
    LanServer server;
    ASSERT_TRUE(server.start(QStringLiteral("127.0.0.2")));
    writeIni("Server=127.0.0.2\r\nPort=" + QByteArray::number(server.port()) + "\r\n");
    QStringList listed;
    {
        CSetup dlg(app);
        whenVisible("2001", [&](QWidget* w) {
            auto* c = child<QComboBox>(w, "2013");
            for (int i = 0; i < c->count(); ++i) listed << c->itemText(i);
            click(w, "1");
        });
        ASSERT_EQ(dlg.DoModal(), QDialog::Accepted);
        // The dialog lists every interface Qt reports, with the loopback one last.
        ASSERT_EQ(int(dlg.adapters.size()), int(adapters.size()));
        EXPECT_TRUE(loopbacks.contains(dlg.adapters.back().Name())) << "the loopback adapter comes last";
    }
    ASSERT_EQ(listed.size(), adapters.size());
    // OK with the first entry shown stores a non-loopback adapter name.
    EXPECT_FALSE(loopbacks.contains(profile("Setup/NetAdapter"))) << profile("Setup/NetAdapter").toStdString();

    CStart dlg(app);
    whenVisible("2007", [](QWidget* w) { click(w, "1"); });
    ASSERT_EQ(dlg.DoModal(), QDialog::Accepted);
    // Binding to that adapter gives an address outside 127.x, and the connection still goes
    // through without any message box.
    EXPECT_FALSE(dlg.bindAddress.startsWith("127.")) << dlg.bindAddress.toStdString();
    EXPECT_TRUE(app.socket().IsOpen());
    ASSERT_TRUE(QTest::qWaitFor([&] { return server.hasClient(); }, 5000));
    EXPECT_TRUE(boxes.boxes.isEmpty());
}

TEST_F(Dialogs, ConnectStoresTheLoginAndEndsConnected) {
    LanServer server;
    ASSERT_TRUE(server.start());
    writeIni("Server=127.0.0.1\r\nPort=" + QByteArray::number(server.port()) + "\r\n");
    QSettings(QStringLiteral("OSTREL"), QStringLiteral("VYXClient2")).setValue("Setup/NetAdapter", "lo2");
    CStart dlg(app);
    whenVisible("2007", [](QWidget* w) {
        // Nothing stored shows the default password "OSTREL"; the window is kept on top.
        EXPECT_EQ(child<QLineEdit>(w, "2002")->text(), "OSTREL");
        EXPECT_TRUE(w->windowFlags() & Qt::WindowStaysOnTopHint);
        vyxtest::screenshot(w, "netdriver_access_control");
        child<QLineEdit>(w, "2002")->setText("pa55");
        // Ticking "2009" makes Connect store AutoConnect=1.
        child<QCheckBox>(w, "2009")->setChecked(true);
        click(w, "1");
    });
    ASSERT_EQ(dlg.DoModal(), QDialog::Accepted);
    EXPECT_FALSE(dlg.offlineChosen);
    EXPECT_TRUE(app.socket().IsOpen());
    EXPECT_TRUE(app.socket().IsStart());
    ASSERT_TRUE(QTest::qWaitFor([&] { return server.hasClient(); }, 2000));
    EXPECT_EQ(key("AutoConnect"), "1");
    // Connect stores the typed password scrambled, and the port as the ini had it.
    EXPECT_EQ(PasswordFromHex(key("Password")), ScramblePassword("pa55", defaultScrambleTable()));
    EXPECT_EQ(key("Port"), QString::number(server.port()));
    // lo2 was stored, so the connection binds to and comes from 127.0.0.2.
    EXPECT_EQ(dlg.bindAddress, "127.0.0.2");  // connected from the chosen interface
    EXPECT_EQ(server.clientAddress(), "127.0.0.2");
    EXPECT_TRUE(boxes.boxes.isEmpty());
}

TEST_F(Dialogs, ConnectRefusesAPasswordTheScramblingWouldCutShort) {
    LanServer server;
    ASSERT_TRUE(server.start());
    writeIni("Server=127.0.0.1\r\nPort=" + QByteArray::number(server.port()) + "\r\n");
    QByteArray bad = "ab";
    bad[1] = char(defaultScrambleTable()[1]);
    CStart dlg(app);
    whenVisible("2007", [&](QWidget* w) {
        child<QLineEdit>(w, "2002")->setText(QString::fromLatin1(bad));
        click(w, "1");
        EXPECT_TRUE(w->isVisible());  // the dialog stays for another password
        ASSERT_EQ(boxes.boxes.size(), 1);
        // Masking with 0xF0 keeps only the icon bits of the Windows-style message-box type.
        EXPECT_EQ(boxes.boxes[0].type & 0xF0, unsigned(vyx::MB_ICONSTOP));
        click(w, "2");
    });
    EXPECT_EQ(dlg.DoModal(), QDialog::Rejected);
    // A refused password makes no connection attempt, stores nothing and leaves the socket closed.
    EXPECT_EQ(server.connections(), 0);  // no attempt with a password the server would never see whole
    EXPECT_EQ(key("Password"), "<none>");
    EXPECT_FALSE(app.socket().IsOpen());
}

TEST_F(Dialogs, ConnectRetriesAboutEveryTwoSecondsUntilTheServerAnswers) {
    LanServer server;
    const quint16 port = deadPort();
    // AutoConnect=1 starts connecting at once; the Access Control window is never shown.
    writeIni("Server=127.0.0.1\r\nPort=" + QByteArray::number(port) + "\r\nAutoConnect=1\r\n");
    // The server comes up a little after the first attempt failed.
    QTimer::singleShot(600, [&] { server.start("127.0.0.1", port); });
    bool accessShown = false;
    whenVisible("2004", [&](QWidget* w) {
        // The wait window's text names the server and port.
        EXPECT_EQ(child<QLineEdit>(w, "2006")->text(), QString("Wait connection to 127.0.0.1 on Port %1").arg(port));
        vyxtest::screenshot(w, "netdriver_wait_connection");
    });
    whenVisible("2007", [&](QWidget*) { accessShown = true; });
    CStart dlg(app);
    QElapsedTimer t;
    t.start();
    EXPECT_EQ(dlg.DoModal(), QDialog::Accepted);  // AutoConnect: the dialog never showed
    // The first attempt failed; the next came about two seconds later and was the server's only
    // connection (ten times that on a busy machine, where the server may come up late).
    EXPECT_GE(t.elapsed(), 1800);
    EXPECT_LT(t.elapsed(), 20000);
    EXPECT_FALSE(accessShown);
    EXPECT_TRUE(QTest::qWaitFor([&] { return server.hasClient(); }, 2000));
    // Only the successful attempt reached the server.
    EXPECT_EQ(server.connections(), 1);
}

TEST_F(Dialogs, AbortEndsTheLoopWithTheErrorAndTheDialogStaysForOffLine) {
    const quint16 port = deadPort();
    writeIni("Server=127.0.0.1\r\nPort=" + QByteArray::number(port) + "\r\n");
    qint64 abortedAt = 0, messageAt = 0;
    QElapsedTimer t;
    CStart dlg(app);
    whenVisible("2007", [&](QWidget* w) {
        // The wait watch is set before Connect, because Connect runs the connection loop inside
        // the click.
        whenVisible("2004", [&, w](QWidget* wait) {
            // Buttons of the Access Control dialog do nothing while the loop runs.
            click(w, "2");
            click(w, "2011");
            // Abort comes 200 ms into the wait; `t` starts just before the click, so `abortedAt`
            // is measured from that same moment.
            QTimer::singleShot(200, [&, wait] {
                t.start();
                click(wait, "2007");
                abortedAt = t.elapsed();
            });
        });
        // This click returns only after Abort has ended the loop and the error box has been
        // recorded, so `messageAt` tells how soon the loop noticed.
        click(w, "1");
        messageAt = t.elapsed();
        EXPECT_TRUE(w->isVisible());
        // Off-Line after the error closes the dialog with Accepted; the tick is not stored.
        child<QCheckBox>(w, "2009")->setChecked(true);  // Off-Line stores nothing
        click(w, "2011");
    });
    ASSERT_EQ(dlg.DoModal(), QDialog::Accepted);
    EXPECT_TRUE(dlg.offlineChosen);
    // The error follows Abort within 100 ms.
    EXPECT_LT(messageAt - abortedAt, 100);  // within a step of the wait
    ASSERT_EQ(boxes.boxes.size(), 1);
    EXPECT_EQ(boxes.boxes[0].text, QString("Error connection to 127.0.0.1 on port %1").arg(port));
    EXPECT_EQ(boxes.boxes[0].type & 0xF0, unsigned(vyx::MB_ICONSTOP));
    // The error box is not topmost.
    EXPECT_FALSE(boxes.boxes[0].type & vyx::MB_TOPMOST);
    // AutoConnect=0 was written by Connect, before the box was ticked.
    EXPECT_EQ(key("AutoConnect"), "0");  // stored by the Connect, before the box was ticked
    EXPECT_FALSE(app.socket().IsOpen());
}

// F1 opens help topic 2 of the driver's help file in each of its windows: the Access Control
// dialog, its setup dialog and the wait window of a connection.
TEST_F(Dialogs, F1OpensHelpTopic2InEveryWindow) {
    vyxtest::UrlCatcher catcher;  // where F1 sends the user
    // Routes "file" URLs to the catcher's "open" slot, so F1 records the URL instead of opening a
    // browser.
    QDesktopServices::setUrlHandler("file", &catcher, "open");
    // InitInstance with the temporary directory makes the driver look for its help file there; an
    // empty file is enough.
    ASSERT_TRUE(app.InitInstance(dir.path()));
    const QString help = dir.filePath("VYXClient2.htm");
    ASSERT_TRUE(QFile(help).open(QIODevice::WriteOnly));
    writeIni("Server=127.0.0.1\r\nPort=" + QByteArray::number(deadPort()) + "\r\n");
    QStringList asked;  // the windows in which F1 was pressed, in turn
    // Records the window's title, then checks that this press added exactly one URL.
    auto pressF1 = [&](QWidget* w) {
        asked << w->windowTitle();
        QTest::keyClick(w, Qt::Key_F1);
        EXPECT_EQ(catcher.urls.size(), asked.size()) << w->windowTitle().toStdString();
    };
    CStart dlg(app);
    whenVisible("2007", [&](QWidget* w) {
        pressF1(w);
        whenVisible("2001", [&](QWidget* setup) {
            pressF1(setup);
            click(setup, "2");
        });
        // Setup ("2010") opens the setup dialog in a nested loop, where its watch presses F1 and
        // cancels.
        click(w, "2010");
        whenVisible("2004", [&](QWidget* wait) {
            pressF1(wait);
            EXPECT_TRUE(wait->isVisible());  // F1 leaves the connection going
            click(wait, "2007");
        });
        // Connect starts the loop; the wait window gets F1 and then Abort, and after the recorded
        // error, Exit ("2") ends the dialog with Rejected.
        click(w, "1");
        click(w, "2");
    });
    EXPECT_EQ(dlg.DoModal(), QDialog::Rejected);
    QDesktopServices::unsetUrlHandler("file");
    // One F1 per window, in the order the windows were shown.
    EXPECT_EQ(asked, (QStringList{"VYXClient2 - Access Control", "VYXClient2 - Setup", "VYXClient2 - Wait Connection"}));
    ASSERT_EQ(catcher.urls.size(), 3);
    for (const QUrl& url : catcher.urls) {
        // Every URL points to the same help file, with fragment "2".
        EXPECT_EQ(QDir::cleanPath(url.toLocalFile()), help);
        EXPECT_EQ(url.fragment(), "2");
    }
}

TEST_F(Dialogs, ExitAndTheSetupButton) {
    writeIni("Server=first\r\nPort=7060\r\n");
    {
        // Exit with AutoConnect ticked writes no AutoConnect key.
        CStart dlg(app);
        whenVisible("2007", [](QWidget* w) {
            child<QCheckBox>(w, "2009")->setChecked(true);
            click(w, "2");
        });
        EXPECT_EQ(dlg.DoModal(), QDialog::Rejected);
        EXPECT_EQ(key("AutoConnect"), "<none>");  // Exit stores nothing
    }
    {
        // Setup changing only the server: the dialog stays and shows it; then the port: it ends.
        CStart dlg(app);
        // The first Setup changes only Server: the dialog stays open, shows the new server and
        // raises no box.
        whenVisible("2007", [&](QWidget* w) {
            whenVisible("2001", [](QWidget* s) {
                child<QLineEdit>(s, "2000")->setText("second");
                click(s, "1");
            });
            click(w, "2010");
            EXPECT_TRUE(w->isVisible());
            EXPECT_EQ(child<QLineEdit>(w, "2000")->text(), "second");
            EXPECT_TRUE(boxes.boxes.isEmpty());
            // The second Setup changes Port, which ends the dialog with Rejected and a single
            // exclamation box asking for a restart.
            whenVisible("2001", [](QWidget* s) {
                child<QLineEdit>(s, "2001")->setText("7061");
                click(s, "1");
            });
            click(w, "2010");
        });
        EXPECT_EQ(dlg.DoModal(), QDialog::Rejected);
        ASSERT_EQ(boxes.boxes.size(), 1);
        EXPECT_EQ(boxes.boxes[0].text, "To activate the new configuration restart the program.");
        EXPECT_EQ(boxes.boxes[0].type & 0xF0, unsigned(vyx::MB_ICONEXCLAMATION));
        EXPECT_EQ(key("Port"), "7061");
    }
}

}  // namespace

