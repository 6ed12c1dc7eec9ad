// Tests driven by real X input: a private Xvfb with openbox, the xcb platform, xdotool for the
// mouse and the keyboard. Under ./test a missing Xvfb, openbox or xdotool fails the run; by hand
// the tests are skipped. The screen is 1280x1024, or the size VYX_TEST_SCREEN names ("1920x1080").
#include "tests/mainwindow/input/RealInput.h"
#include "tests/support/XServer.h"

#include <QApplication>
#include <QSize>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <cstdio>

int main(int argc, char** argv) {
    ::testing::InitGoogleTest(&argc, argv);
    if (!vyxtest::realInputAvailable()) {
        if (vyxtest::servicesRequired()) {
            std::fprintf(stderr, "xdotool is missing\n");
            return 1;
        }
        std::printf("Skipped: no xdotool\n");
        return 0;
    }
    QTemporaryDir config;
    qputenv("XDG_CONFIG_HOME", config.path().toLocal8Bit());
    vyxtest::PrivateXServer server;
    QString error;
    QSize screen(1280, 1024);
    if (const QStringList size = qEnvironmentVariable("VYX_TEST_SCREEN").split(QLatin1Char('x')); size.size() == 2)
        screen = QSize(size[0].toInt(), size[1].toInt());
    if (!server.start(screen.width(), screen.height(), &error) || !server.startWindowManager(&error)) {
        if (vyxtest::servicesRequired()) {
            std::fprintf(stderr, "No private X server with a window manager: %s\n", qPrintable(error));
            return 1;
        }
        std::printf("Skipped: no private X server with a window manager (%s)\n", qPrintable(error));
        return 0;
    }
    vyxtest::PrivateXServer::setInstance(&server);
    qputenv("QT_QPA_PLATFORM", "xcb");
    qputenv("DISPLAY", server.display().toLocal8Bit());
    int result = 0;
    {
        QApplication app(argc, argv);
        result = RUN_ALL_TESTS();
    }
    vyxtest::PrivateXServer::setInstance(nullptr);
    return result;
}
