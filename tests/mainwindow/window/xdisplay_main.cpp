// The main window on a real X server: a private Xvfb, the xcb platform. Under ./test a missing
// Xvfb fails the run; by hand the tests are skipped.
#include "tests/support/XServer.h"

#include <QApplication>
#include <QStandardPaths>

#include <gtest/gtest.h>

#include <cstdio>

int main(int argc, char** argv) {
    ::testing::InitGoogleTest(&argc, argv);
    vyxtest::PrivateXServer server;
    QString error;
    if (!server.start(1280, 1024, &error)) {
        if (vyxtest::servicesRequired()) {
            std::fprintf(stderr, "No private X server: %s\n", qPrintable(error));
            return 1;
        }
        std::printf("Skipped: no private X server (%s)\n", qPrintable(error));
        return 0;
    }
    vyxtest::PrivateXServer::setInstance(&server);
    qputenv("QT_QPA_PLATFORM", "xcb");
    qputenv("DISPLAY", server.display().toLocal8Bit());
    QStandardPaths::setTestModeEnabled(true);
    int result = 0;
    {
        QApplication app(argc, argv);
        result = RUN_ALL_TESTS();
    }
    vyxtest::PrivateXServer::setInstance(nullptr);
    return result;
}
