// A build without the connection set-up: the window runs off line.
#include "mainwindow/MainLink.h"

namespace vyx {

std::unique_ptr<MainLink> makeConnectionLink(ConnectionHost&, CIni&, CGestCommand&, DebugLog&, CommandEngineWindow*,
                                             QObject*) {
    return nullptr;
}

}  // namespace vyx
