#pragma once
// A main window in a temporary program folder, linked in process to the simulated transceiver
// through the real command engine, frame parser and poller, or through the program's own
// connection set-up; what the radio received is read back as frames.
#include "app/Conversions.h"
#include "mainwindow/IC7000VYXDlg.h"
#include "platform/MessageBoxService.h"
#include "shared/Ini.h"
#include "tests/support/SimWindow.h"

#include <QDBusConnection>
#include <QFile>
#include <QStringList>

#include <gtest/gtest.h>

#include <ostream>

// Readable test output.
inline void PrintTo(const QString& s, std::ostream* os) { *os << '"' << s.toStdString() << '"'; }

namespace vyxtest {

// A bus is needed (the window claims its names); under the test runner it is always there, and
// a bus missing there fails the test (it runs on, and says so first) instead of skipping it.
inline bool sessionBusMissing() {
    if (QDBusConnection::sessionBus().isConnected()) return false;
    if (qEnvironmentVariableIsSet("VYX_IN_SESSION")) {
        ADD_FAILURE() << "no session bus under the test runner";
        return false;
    }
    return !qEnvironmentVariableIsSet("DBUS_SESSION_BUS_ADDRESS");
}

// The frame that sets level `sub` (14 sub) to `percent` %, as the program sends it.
inline QString levelFrame(std::uint8_t sub, int percent) {
    std::uint8_t bcd[2];
    vyx::NumberToBcd2(bcd, vyx::PercentToLevel(percent));
    return QString::asprintf("14 %02X %02X %02X FD", sub, bcd[0], bcd[1]);
}

// Only the sets among the frames that begin with one of the prefixes ("1C 00", "14 0A", "06"):
// the reads of the same commands (no data: "1C 00 FD") are left out.
inline QStringList only(const QStringList& frames, const QStringList& prefixes) {
    QStringList out;
    for (const QString& f : frames)
        for (const QString& p : prefixes)
            if (f.startsWith(p + QLatin1Char(' ')) && f != p + QStringLiteral(" FD")) {
                out << f;
                break;
            }
    return out;
}

class RemoteWindow : public SimWindow {
public:
    enum class Link { Simulated, Program };
    // Simulated: the simulated transceiver in process. Program: the program's own connection
    // set-up as the INI file describes it (a rig driver, a serial port), in a copy of the built
    // program folder.
    explicit RemoteWindow(const QByteArray& ini = QByteArray(), Link kind = Link::Simulated)
        : SimWindow(options(ini, kind)) {
        dlg->traceStep = [this](const QString& step) { steps << step; };
    }
    ~RemoteWindow() override { close(); }
    using SimWindow::frames;
    QStringList frames(const QStringList& prefixes) const { return only(wire(sim), prefixes); }

    QStringList steps;

private:
    static SimWindowOptions options(const QByteArray& ini, Link kind) {
        SimWindowOptions o;
        o.ini = ini;
        o.copyBuiltFolder = kind == Link::Program;
        o.simulatedLink = kind == Link::Simulated;
        // The tone file the build makes for the program folder.
        o.files = [](TempProgramFolder& folder) {
            QFile::copy(builtProgramFolder() + QStringLiteral("/1750.wav"), folder.file(QStringLiteral("1750.wav")));
        };
        return o;
    }
};

}  // namespace vyxtest
