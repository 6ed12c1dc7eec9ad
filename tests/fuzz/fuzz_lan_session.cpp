// Bytes from the remote server, as the network driver's receive thread hands them over in
// chunks: the LAN frame parser and the session's handling of each frame.
#include "netdriver/LanFrame.h"
#include "netdriver/VYXClient2App.h"
#include "platform/MessageBoxService.h"
#include "tests/fuzz/FuzzSupport.h"

#include <QApplication>

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    static QApplication app(*argc, *argv);
    // Nothing may wait for a user.
    vyx::setMessageBoxHook([](const QString&, const QString&, unsigned) { return 1; });
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 1) return 0;
    // The parser alone, byte by byte.
    {
        vyx::net::LanFrameQueue queue;
        for (std::size_t i = 0; i < size; ++i) {
            queue.PutByte(data[i]);
            while (vyx::net::LanFrameSlot* f = queue.Pop()) {
                (void)f->payloadBytes();
                queue.Release(f);
            }
        }
    }
    // The session, in chunks whose sizes the input's first byte chooses.
    vyx::net::CVYXClient2App app;
    const std::size_t chunk = 1 + data[0] % 64;
    for (std::size_t at = 1; at < size; at += chunk)
        app.OnSocketData(data + at, std::min(chunk, size - at));
    return 0;
}
