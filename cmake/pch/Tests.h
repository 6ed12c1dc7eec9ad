#pragma once
// The program's common headers and those of the test framework and the toolkit's test support
// that most test files include, precompiled once for all the test programs of a tree
// (cmake/VyxPrecompiled.cmake).
#include "Program.h"

#include <csignal>
#include <unistd.h>

#include <QProcess>
#include <QSet>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

#include <gmock/gmock.h>
#include <gtest/gtest.h>
