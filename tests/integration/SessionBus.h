#pragma once
// The session bus the D-Bus tests need: under the test services (./test) a missing bus fails the
// test; a test run by hand without one is skipped.
#include <QDBusConnection>

#include <gtest/gtest.h>

#define VYX_REQUIRE_SESSION_BUS()                                                             \
    do {                                                                                      \
        if (!QDBusConnection::sessionBus().isConnected()) {                                   \
            if (qEnvironmentVariableIsSet("VYX_IN_SESSION")) FAIL() << "no session bus";      \
            GTEST_SKIP() << "no session bus (run through scripts/test-services.sh)";          \
        }                                                                                     \
    } while (0)
