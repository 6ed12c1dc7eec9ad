#include "platform/EndSignals.h"

#include <QApplication>
#include <gtest/gtest.h>

int main(int argc, char** argv) {
    // As the program's main() does: before anything starts a thread.
    vyx::takeEndSignals();
    QApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
