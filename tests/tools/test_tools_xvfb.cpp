// The utility page, the plug-in page, the About page, the start-up programs editor and the
// plug-in manager drawn on a real X server: a private Xvfb, the xcb platform, and each window's
// picture grabbed back from the server.
#include "integration/PlugIn.h"
#include "integration/PlugInGest.h"
#include "tests/integration/FakeMainDialog.h"
#include "tools/AboutBox.h"
#include "tools/Startup.h"
#include "tools/Utility.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QHash>
#include <QImage>
#include <QPixmap>
#include <QScreen>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

#include <csignal>
#include <fcntl.h>
#include <poll.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

pid_t g_xvfb = -1;
QString g_xError;

// Starts Xvfb on a display it picks itself; the display number arrives on a pipe.
QString startXvfb() {
    int fds[2];
    if (::pipe(fds) != 0) return {};
    const pid_t pid = ::fork();
    if (pid == 0) {
        ::close(fds[0]);
        const int devnull = ::open("/dev/null", O_WRONLY);
        if (devnull >= 0) {
            ::dup2(devnull, 1);
            ::dup2(devnull, 2);
        }
        const QByteArray fd = QByteArray::number(fds[1]);
        ::execlp("Xvfb", "Xvfb", "-displayfd", fd.constData(), "-screen", "0", "1280x1024x24", "-nolisten", "tcp",
                 static_cast<char*>(nullptr));
        ::_exit(127);
    }
    ::close(fds[1]);
    if (pid < 0) {
        ::close(fds[0]);
        return {};
    }
    g_xvfb = pid;
    QByteArray number;
    pollfd p{fds[0], POLLIN, 0};
    while (::poll(&p, 1, 15000) > 0) {
        char c;
        if (::read(fds[0], &c, 1) != 1 || c == '\n') break;
        number += c;
    }
    ::close(fds[0]);
    return number.isEmpty() ? QString() : QStringLiteral(":") + QString::fromLatin1(number);
}

bool haveX() { return g_xvfb > 0 && QGuiApplication::platformName() == QLatin1String("xcb"); }

void requireX() {
    if (haveX()) return;
    if (qEnvironmentVariableIsSet("VYX_IN_SESSION")) FAIL() << "Xvfb is needed: " << g_xError.toStdString();
    GTEST_SKIP() << "no Xvfb";
}

// The dialog as the X server shows it.
QImage grabFromServer(QWidget* w) {
    w->show();
    w->raise();
    EXPECT_TRUE(QTest::qWaitForWindowExposed(w));
    QImage image;
    // Drawn once the event loop has handled the expose; wait until the server holds a picture.
    for (int i = 0; i < 100; ++i) {
        QTest::qWait(20);
        image = w->screen()->grabWindow(w->winId()).toImage().convertToFormat(QImage::Format_RGB32);
        if (!image.isNull() && image.pixel(0, 0) != image.pixel(image.width() / 2, image.height() / 2)) break;
    }
    return image;
}

// Pixels that differ from the most common colour of a rectangle: the texts and frames on it.
int inkIn(const QImage& image, const QRect& rect) {
    QHash<QRgb, int> counts;
    const QRect r = rect.intersected(image.rect());
    for (int y = r.top(); y <= r.bottom(); ++y)
        for (int x = r.left(); x <= r.right(); ++x) ++counts[image.pixel(x, y)];
    int most = 0;
    for (int n : counts) most = std::max(most, n);
    return r.width() * r.height() - most;
}

void save(const QImage& image, const char* name) {
    const QByteArray dir = qgetenv("VYX_SCREENSHOT_DIR");
    if (!dir.isEmpty()) image.save(QString::fromLocal8Bit(dir) + '/' + name + ".png");
}

}  // namespace

namespace {

QRect rectOf(QWidget* top, QWidget* w) { return QRect(w->mapTo(top, QPoint(0, 0)), w->size()); }

void writeText(const QString& path, const QByteArray& bytes) {
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile f(path);
    if (f.open(QIODevice::WriteOnly)) f.write(bytes);
}

}  // namespace

TEST(ToolsOnX, PagesDrawTheirControls) {
    requireX();
    QTemporaryDir dir;
    vyxtest::FakeMainDialog main(dir.path());
    writeText(dir.filePath("bin/logger"), "#!/bin/sh\n");
    writeText(dir.filePath("PlugIn/Logger.vyx"), "Writes the log\r\n" + dir.filePath("bin/logger").toLatin1() + "\r\n");
    main.ini().WriteInt("CurrentSet", "Vita", 1505);

    QWidget utilityHost, pluginHost, aboutHost;
    CUtility utility;
    utility.mainDialog = &main;
    ASSERT_TRUE(utility.Create(CUtility::kTemplateId, &utilityHost));
    CPlugIn plugins;
    plugins.mainDialog = &main;
    ASSERT_TRUE(plugins.Create(CPlugIn::kTemplateId, &pluginHost));
    CAboutBox about;
    about.mainDialog = &main;
    about.versionText = "1.25.0";
    about.mailAddress = "op@example.org";
    about.webAddress = "https://example.org/vyx";
    about.forumAddress = "https://example.org/forum";
    ASSERT_TRUE(about.Create(CAboutBox::kTemplateId, &aboutHost));

    const struct { QWidget* host; CMyFontDialog* page; const char* name; QList<int> controls; } pages[] = {
        {&utilityHost, &utility, "utility-152", {1113, 1027, 1114, 1050, 1124, 1210, 1115}},
        {&pluginHost, &plugins, "plugins-274", {1113, 1104}},
        {&aboutHost, &about, "about-150", {1096, 1098, 1101}},
    };
    for (const auto& p : pages) {
        p.page->show();
        p.host->resize(p.page->sizeHint().expandedTo(p.page->size()));
        const QImage image = grabFromServer(p.host);
        save(image, p.name);
        ASSERT_FALSE(image.isNull()) << p.name;
        EXPECT_GT(inkIn(image, image.rect()), image.width() * image.height() / 100) << p.name;
        for (int id : p.controls) {
            QWidget* w = p.page->GetDlgItem(id);
            ASSERT_NE(w, nullptr) << p.name << " " << id;
            EXPECT_GT(inkIn(image, rectOf(p.host, w)), 20) << p.name << " " << id;
        }
        p.host->hide();
    }
}

TEST(ToolsOnX, DialogsDraw) {
    requireX();
    QTemporaryDir dir;
    vyxtest::FakeMainDialog main(dir.path());
    writeText(dir.filePath("Startup.dat"), "\"Logger\"=\"/opt/log/logger\"=\"-v\"\r\n");
    writeText(dir.filePath("PlugIn/Logger.vyx"), "Writes the log\r\n/opt/log/logger\r\n");
    CStartup startup;
    startup.mainDialog = &main;
    ASSERT_TRUE(startup.Create(CStartup::kTemplateId, nullptr));
    CPlugInGest manager;
    manager.mainDialog = &main;
    ASSERT_TRUE(manager.Create(CPlugInGest::kTemplateId, nullptr));
    const struct { CMyFontDialog* dlg; const char* name; QList<int> controls; } dialogs[] = {
        {&startup, "startup-272", {1218, 1219, 1223, 1114, 1}},
        {&manager, "plugin-manager-278", {1232, 1111, 1234, 1233, 1}},
    };
    for (const auto& d : dialogs) {
        const QImage image = grabFromServer(d.dlg);
        save(image, d.name);
        ASSERT_FALSE(image.isNull()) << d.name;
        EXPECT_GT(inkIn(image, image.rect()), image.width() * image.height() / 100) << d.name;
        for (int id : d.controls) EXPECT_GT(inkIn(image, rectOf(d.dlg, d.dlg->GetDlgItem(id))), 20) << d.name << " " << id;
        d.dlg->hide();
    }
}

int main(int argc, char** argv) {
    QTemporaryDir config;
    qputenv("XDG_CONFIG_HOME", config.path().toLocal8Bit());
    const QString display = startXvfb();
    if (!display.isEmpty()) {
        qputenv("DISPLAY", display.toLocal8Bit());
        qputenv("QT_QPA_PLATFORM", "xcb");
    } else {
        g_xError = QStringLiteral("Xvfb did not start");
        // Without a server the tests skip or fail; the application still needs a platform.
        qputenv("QT_QPA_PLATFORM", "offscreen");
    }
    int result = 1;
    {
        QApplication app(argc, argv);
        ::testing::InitGoogleTest(&argc, argv);
        result = RUN_ALL_TESTS();
    }
    if (g_xvfb > 0) {
        ::kill(g_xvfb, SIGTERM);
        ::waitpid(g_xvfb, nullptr, 0);
    }
    return result;
}
