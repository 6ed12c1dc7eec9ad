// The setup dialogs drawn on a real X server: a private Xvfb, the xcb platform, and each
// dialog's picture grabbed back from the server (not a widget's own rendering).
#include "setup/ComSet.h"
#include "setup/IC7000VYXSetup.h"
#include "setup/Limiti.h"
#include "setup/PTTSet.h"
#include "tests/setup/SetupFixture.h"

#include <QApplication>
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

int countColour(const QImage& image, const QRect& rect, QRgb colour) {
    int n = 0;
    const QRect r = rect.intersected(image.rect());
    for (int y = r.top(); y <= r.bottom(); ++y)
        for (int x = r.left(); x <= r.right(); ++x) n += (image.pixel(x, y) & 0xFFFFFF) == (colour & 0xFFFFFF);
    return n;
}

void save(const QImage& image, const char* name) {
    const QByteArray dir = qgetenv("VYX_SCREENSHOT_DIR");
    if (!dir.isEmpty()) image.save(QString::fromLocal8Bit(dir) + '/' + name + ".png");
}

}  // namespace

TEST(SetupOnX, SetupDialogDrawsItsControlsAndColourSample) {
    requireX();
    vyxtest::SetupFolder f;
    f.ini().WriteInt("AudioRecorder", "Abilitato", 0);
    CIC7000VYXSetup dlg;
    dlg.mainDialog = &f.main;
    ASSERT_TRUE(dlg.Create(CIC7000VYXSetup::kTemplateId, nullptr));
    const QImage image = grabFromServer(&dlg);
    save(image, "setup-130");
    ASSERT_FALSE(image.isNull());
    EXPECT_GT(inkIn(image, image.rect()), image.width() * image.height() / 50);
    // Each status line shows its text on its button.
    for (int id : {1184, 1185, 1186, 1}) {
        QWidget* w = dlg.GetDlgItem(id);
        EXPECT_GT(inkIn(image, QRect(w->mapTo(&dlg, QPoint(0, 0)), w->size())), 20) << id;
    }
    // The colour sample: the panel's black background and its green "14".
    QWidget* sample = dlg.GetDlgItem(1182);
    const QRect sampleRect(sample->mapTo(&dlg, QPoint(0, 0)), sample->size());
    EXPECT_GT(countColour(image, sampleRect.adjusted(3, 3, -3, -3), qRgb(0, 0, 0)), sampleRect.width() * 2);
    EXPECT_GT(countColour(image, sampleRect, qRgb(90, 230, 90)), 10);
    dlg.hide();
}

TEST(SetupOnX, SubDialogsDraw) {
    requireX();
    vyxtest::SetupFolder f;
    f.ini().WriteInt("AudioRecorder", "Abilitato", 0);
    CIC7000VYXSetup setup;
    setup.mainDialog = &f.main;
    ASSERT_TRUE(setup.Create(CIC7000VYXSetup::kTemplateId, nullptr));

    CComSet com;
    com.setupDialog = &setup;
    com.mainDialog = &f.main;
    ASSERT_TRUE(com.Create(CComSet::kTemplateId, nullptr));
    CLimiti limits;
    for (int r = 0; r < vyx::kBandRows; ++r) f.main.bands[std::size_t(r)] = vyx::bandDefaults()[std::size_t(r)].entry;
    limits.mainDialog = &f.main;
    ASSERT_TRUE(limits.Create(CLimiti::kTemplateId, nullptr));
    CPTTSet ptt(f.ini());
    ptt.setupDialog = &setup;
    ASSERT_TRUE(ptt.Create(CPTTSet::kTemplateId, nullptr));

    const struct { CMyFontDialog* dlg; const char* name; int control; } dialogs[] = {
        {&com, "comset-242", 1020}, {&limits, "limits-153", 1117}, {&ptt, "ptt-243", 1015}};
    for (const auto& d : dialogs) {
        const QImage image = grabFromServer(d.dlg);
        save(image, d.name);
        ASSERT_FALSE(image.isNull()) << d.name;
        EXPECT_GT(inkIn(image, image.rect()), image.width() * image.height() / 100) << d.name;
        QWidget* w = d.dlg->GetDlgItem(d.control);
        EXPECT_GT(inkIn(image, QRect(w->mapTo(d.dlg, QPoint(0, 0)), w->size())), 20) << d.name;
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
