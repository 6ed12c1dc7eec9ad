// vyx-lanserver: serves the simulated transceiver to the network driver over TCP.
//   vyx-lanserver [--address A] [--port N] [--password P] [--refuse] [--old-version]
//                 [--no-version] [--ic7100] [--log] [--turnaround MS] [--memories PATH]
//                 [--audio-encoding E [--audio-band B] [--audio-port P] [--tone HZ]]
// With --turnaround the radio answers each frame that many milliseconds after it heard it, as a
// slow radio or a slow remote station does.
// With --memories the radio's memory banks are read from the file when the server starts (when it
// is there) and written back to it, whole, when the server ends on "quit", as vyx-simpty's
// --memories does (simulator/MemoryFile.h gives the form).
// With --audio-encoding the server answers the driver's audio request with a block that enables
// audio (RTP at port P, default 5004), sends a tone (default 1000 Hz) and prints
// "audio received <samples> at <rate>" when the driver's audio first arrives and then for every
// further second of it.
// With --log every frame from the client is printed on standard output as
//   "frame <type> <payload in hex>", and "client connected" / "client gone" as clients come and go.
// Lines on standard input control the server: "drop" closes the client's connection (a server
// that went away), "quit" ends the program.
#include "simulator/MemoryFile.h"
#include "simulator/lanserver/LanRigBridge.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QMetaObject>
#include <QTimer>

#include <cstdio>
#include <iostream>
#include <mutex>
#include <string>
#include <thread>

namespace {
std::mutex g_out;

void printLine(const QByteArray& line) {
    std::lock_guard l(g_out);
    std::fwrite(line.constData(), 1, std::size_t(line.size()), stdout);
    std::fputc('\n', stdout);
    std::fflush(stdout);
}
}  // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    QCommandLineParser p;
    p.addHelpOption();
    p.addOption({"address", "Address to listen on.", "address", "127.0.0.1"});
    p.addOption({"port", "TCP port (0: any free one).", "port", "7060"});
    p.addOption({"password", "Password the login must carry.", "password", "OSTREL"});
    p.addOption({"refuse", "Refuse every login."});
    p.addOption({"old-version", "Answer the version request with an old version."});
    p.addOption({"no-version", "Do not answer the version request."});
    p.addOption({"ic7100", "Simulate an IC-7100."});
    p.addOption({"log", "Print every frame from the client on standard output."});
    p.addOption({"turnaround", "Milliseconds from a frame to the radio's answer.", "ms", "0"});
    p.addOption({"memories", "The radio's memory banks: read at the start, written at the end.", "path"});
    p.addOption({"audio-encoding", "Enable audio with this encoding (0 u-law, 1 A-law, 2 LPC, 3 GSM, 4 Speex, 5 L16).", "encoding"});
    p.addOption({"audio-band", "Speex band (0, 1, 2).", "band", "0"});
    p.addOption({"audio-port", "RTP port base (even).", "port", "5004"});
    p.addOption({"tone", "Frequency of the tone sent to the driver.", "hz", "1000"});
    p.process(app);

    vyxsim::SimulatedRig rig(p.isSet("ic7100") ? vyxsim::RigModel::IC7100 : vyxsim::RigModel::IC7000);
    bool turnaroundOk = false;
    const int turnaround = p.value("turnaround").toInt(&turnaroundOk);
    if (!turnaroundOk || turnaround < 0 || turnaround > 60000) {
        std::fprintf(stderr, "vyx-lanserver: the turnaround is 0 to 60000 ms\n");
        return 2;
    }
    rig.setTurnaroundMs(turnaround);
    const std::string memories = p.value("memories").toStdString();
    if (!memories.empty() && !vyxsim::readMemoryFile(memories, rig)) {
        std::fprintf(stderr, "vyx-lanserver: the memories of %s could not be read\n", memories.c_str());
        return 1;
    }
    vyxsim::LanServer server;
    server.setPassword(p.value("password").toLatin1());
    server.setRefuseLogin(p.isSet("refuse"));
    if (p.isSet("old-version"))
        server.setVersionMode(vyxsim::LanServer::VersionMode::Old);
    if (p.isSet("no-version"))
        server.setVersionMode(vyxsim::LanServer::VersionMode::Missing);
    if (p.isSet("log")) {
        server.setFrameObserver([](int type, const QByteArray& payload) {
            if (type == -1)
                printLine("client connected");
            else if (type == -2)
                printLine("client gone");
            else
                printLine("frame " + QByteArray::number(type) + ' ' + payload.toHex());
        });
    }
    if (p.isSet("audio-encoding")) {
        QByteArray block(28, '\0');
        auto put = [&](int at, std::int32_t v) {
            for (int i = 0; i < 4; ++i)
                block[at + i] = char((std::uint32_t(v) >> (8 * i)) & 0xFF);
        };
        const int port = p.value("audio-port").toInt();
        block[0] = 1;
        block[2] = char(port & 0xFF);
        block[3] = char((port >> 8) & 0xFF);
        put(4, p.value("audio-encoding").toInt());
        put(8, p.value("audio-band").toInt());
        block[12] = char(96);
        block[13] = char(97);
        put(16, 1);
        put(20, 1);
        put(24, 1800);
        server.setAudioParams(block);
        server.setToneFrequency(p.value("tone").toDouble());
    }
    vyxsim::LanRigBridge bridge(server, rig);
    if (!server.start(p.value("address"), std::uint16_t(p.value("port").toUInt()))) {
        std::fprintf(stderr, "cannot listen on %s:%s\n", qPrintable(p.value("address")), qPrintable(p.value("port")));
        return 1;
    }
    printLine("listening on " + p.value("address").toLatin1() + ':' + QByteArray::number(server.port()));

    // Commands on standard input (its end changes nothing); the reader ends with the process.
    std::thread([&server, &app] {
        std::string line;
        while (std::getline(std::cin, line)) {
            if (line == "drop") {
                server.dropClient();
            } else if (line == "quit") {
                QMetaObject::invokeMethod(&app, [] { QCoreApplication::quit(); }, Qt::QueuedConnection);
                return;
            }
        }
    }).detach();
    QTimer audioReport;
    std::size_t reported = 0;
    QObject::connect(&audioReport, &QTimer::timeout, [&server, &reported] {
        const std::size_t now = server.audioRunning() ? server.receivedAudio().size() : 0;
        if (now != reported && (reported == 0 || now >= reported + std::size_t(server.receivedAudioRate())))
            printLine("audio received " + QByteArray::number(qulonglong(now)) + " at " +
                      QByteArray::number(server.receivedAudioRate()));
        if (now == 0 || now >= reported + std::size_t(server.receivedAudioRate()))
            reported = now;
    });
    if (p.isSet("audio-encoding"))
        audioReport.start(50);
    const int rc = app.exec();
    server.setFrameObserver({});
    server.stop();
    if (!memories.empty() && !vyxsim::writeMemoryFile(memories, rig)) {
        std::fprintf(stderr, "vyx-lanserver: the memories could not be written to %s\n", memories.c_str());
        return 1;
    }
    return rc;
}
