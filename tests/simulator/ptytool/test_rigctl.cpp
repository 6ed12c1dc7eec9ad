// The simulated transceiver checked by a client nobody here wrote: Debian's rigctl talks to
// vyx-simpty as it talks to the radio, in each model, with echo on and off. Whatever the radio
// accepts must not come back as "Command rejected" or "Protocol error", and what is set must
// read back.
#include "TestSupport.h"

#include <QCoreApplication>
#include <QDir>
#include <QProcess>
#include <QStandardPaths>

#include <gtest/gtest.h>

namespace {

QString toolPath() { return QDir(vyxtest::builtProgramFolder()).filePath(QStringLiteral("vyx-simpty")); }

class SimPty {
public:
    explicit SimPty(const QStringList& args) {
        process.start(toolPath(), args);
        if (!process.waitForStarted(5000)) return;
        while (!process.canReadLine() && process.waitForReadyRead(5000)) {
        }
        path = QString::fromLocal8Bit(process.readLine()).trimmed();
    }
    ~SimPty() {
        process.terminate();
        if (!process.waitForFinished(3000)) process.kill();
    }
    QProcess process;
    QString path;
};

struct Model {
    const char* name;       // vyx-simpty's --model
    const char* rigctlId;   // rigctl's -m
    QStringList modes;      // every mode the radio has, as rigctl names them
    QStringList functions;  // the on/off functions the radio has and rigctl can switch
};

// IC-7000 and IC-7100. ARO is left out: rigctl has no command for it on either radio. The
// IC-7100 has no band scope, so it rightly refuses SCOPE.
const Model kModels[] = {
    {"7000", "3060",
     {"USB", "LSB", "CW", "CWR", "RTTY", "RTTYR", "AM", "FM", "WFM"},
     {"NB", "COMP", "VOX", "TONE", "TSQL", "SBKIN", "FBKIN", "ANF", "NR", "MON", "MN", "LOCK", "VSC"}},
    {"7100", "3070",
     {"USB", "LSB", "CW", "CWR", "RTTY", "RTTYR", "AM", "FM", "PKTUSB", "PKTLSB", "FM-D", "AM-D", "D-STAR"},
     {"NB", "COMP", "VOX", "TONE", "TSQL", "FBKIN", "ANF", "NR", "MN", "LOCK", "VSC", "AFC", "TUNER"}},
};

struct Outcome {
    bool finished = false;
    QString out;
    QString err;
};

Outcome rigctl(const Model& model, const QString& tty, const QStringList& commands) {
    QProcess p;
    p.start(QStringLiteral("rigctl"), QStringList{"-m", model.rigctlId, "-r", tty, "-s", "19200"} + commands);
    Outcome o;
    o.finished = p.waitForStarted(5000) && p.waitForFinished(30000);
    if (!o.finished) p.kill();
    p.waitForFinished(3000);
    o.out = QString::fromLocal8Bit(p.readAllStandardOutput());
    o.err = QString::fromLocal8Bit(p.readAllStandardError());
    return o;
}

class RigctlOnTheSimulator : public ::testing::TestWithParam<std::tuple<int, bool>> {};

}  // namespace

TEST_P(RigctlOnTheSimulator, AcceptsWhatTheRadioAccepts) {
    if (QStandardPaths::findExecutable(QStringLiteral("rigctl")).isEmpty()) {
        // ./test installs it (libhamlib-utils); only a run by hand may go without.
        if (qEnvironmentVariableIsSet("VYX_IN_SESSION")) FAIL() << "rigctl is not installed (libhamlib-utils)";
        GTEST_SKIP() << "rigctl is not installed (libhamlib-utils)";
    }
    const Model& model = kModels[std::get<0>(GetParam())];
    const bool echo = std::get<1>(GetParam());
    SimPty radio({"--model", model.name, "--echo", echo ? "on" : "off", "--baud", "19200"});
    ASSERT_TRUE(radio.path.startsWith(QLatin1String("/dev/"))) << radio.path.toStdString();

    struct Row {
        QStringList commands;
        QString answer;  // what rigctl prints, line by line (empty: not compared)
    };
    QList<Row> rows = {
        {{"f"}, "14195000"},
        {{"F", "7050000", "f"}, "7050000"},
        {{"F", "145500000", "f"}, "145500000"},
        {{"V", "VFOB", "F", "14074000", "f"}, "14074000"},
        {{"V", "VFOA", "f"}, "145500000"},
        {{"t"}, "0"},
        {{"T", "1", "t"}, "1"},
        {{"T", "0", "t"}, "0"},
        {{"l", "STRENGTH"}, ""},
        {{"l", "RFPOWER"}, ""},
        {{"L", "RFPOWER", "0.5", "l", "RFPOWER"}, "0.498039"},
        {{"o"}, "600000"},
        {{"c"}, "885"},
    };
    for (const QString& mode : model.modes) rows.append({{"M", mode, "0", "m"}, mode});
    rows.append({{"M", "USB", "2400", "m"}, "USB\n2400"});
    for (const QString& function : model.functions) {
        rows.append({{"U", function, "1", "u", function}, "1"});
        rows.append({{"U", function, "0", "u", function}, "0"});
    }
    for (const Row& row : rows) {
        SCOPED_TRACE(row.commands.join(' ').toStdString());
        const Outcome o = rigctl(model, radio.path, row.commands);
        ASSERT_TRUE(o.finished) << o.err.toStdString();
        EXPECT_FALSE(o.err.contains(QLatin1String("Command rejected")) || o.out.contains(QLatin1String("Command rejected")))
            << o.err.toStdString();
        EXPECT_FALSE(o.err.contains(QLatin1String("Protocol error")) || o.out.contains(QLatin1String("Protocol error")))
            << o.err.toStdString();
        if (!row.answer.isEmpty()) {
            // A mode read also prints the passband: only the lines the row names are compared.
            const QStringList lines = o.out.trimmed().split(QLatin1Char('\n'));
            const QStringList wanted = row.answer.split(QLatin1Char('\n'));
            EXPECT_EQ(lines.mid(0, int(wanted.size())).join(QLatin1Char('\n')), row.answer) << o.out.toStdString();
        }
    }
}

INSTANTIATE_TEST_SUITE_P(ModelsAndEcho, RigctlOnTheSimulator,
                         ::testing::Combine(::testing::Values(0, 1), ::testing::Bool()), [](const auto& info) {
                             return std::string("IC") + kModels[std::get<0>(info.param)].name +
                                    (std::get<1>(info.param) ? "_EchoOn" : "_EchoOff");
                         });

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
