// Test main for the network driver: a QApplication (dialogs, the UI hand-over) and a private
// settings folder, so the registry profile of the tests never touches the user's.
#include <QApplication>
#include <QTemporaryDir>

#include <gtest/gtest.h>

int main(int argc, char** argv) {
    QTemporaryDir config;
    qputenv("XDG_CONFIG_HOME", config.path().toLocal8Bit());
    QApplication app(argc, argv);
    // The driver tells its host by the title: this host is the main program.
    QCoreApplication::setApplicationName(QStringLiteral("IC7000VYX tests"));
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
