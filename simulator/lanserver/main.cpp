// vyx-lanserver: serves the simulated transceiver to the network driver over TCP.
//   vyx-lanserver [--address A] [--port N] [--password P] [--refuse] [--old-version]
//                 [--no-version] [--ic7100]
#include "simulator/lanserver/LanRigBridge.h"

#include <QCoreApplication>
#include <QCommandLineParser>

#include <cstdio>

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
    p.process(app);

    vyxsim::SimulatedRig rig(p.isSet("ic7100") ? vyxsim::RigModel::IC7100 : vyxsim::RigModel::IC7000);
    vyxsim::LanServer server;
    server.setPassword(p.value("password").toLatin1());
    server.setRefuseLogin(p.isSet("refuse"));
    if (p.isSet("old-version"))
        server.setVersionMode(vyxsim::LanServer::VersionMode::Old);
    if (p.isSet("no-version"))
        server.setVersionMode(vyxsim::LanServer::VersionMode::Missing);
    vyxsim::LanRigBridge bridge(server, rig);
    if (!server.start(p.value("address"), std::uint16_t(p.value("port").toUInt()))) {
        std::fprintf(stderr, "cannot listen on %s:%s\n", qPrintable(p.value("address")), qPrintable(p.value("port")));
        return 1;
    }
    std::printf("listening on %s:%u\n", qPrintable(p.value("address")), unsigned(server.port()));
    std::fflush(stdout);
    return app.exec();
}
