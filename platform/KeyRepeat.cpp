#include "platform/KeyRepeat.h"

#include <QGuiApplication>

#include <xcb/xcb.h>
// The extension's C header names a member "explicit".
#define explicit xkb_explicit
#include <xcb/xkb.h>
#undef explicit

#include <cstdint>
#include <cstdlib>

namespace vyx {

bool askKeyRepeatWithoutReleases() {
    auto* x11 = qGuiApp ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
    xcb_connection_t* c = x11 ? x11->connection() : nullptr;
    if (!c) return false;
    // The toolkit has taken the extension into use on this connection already; asking again
    // costs one round trip and tells whether the server has it at all.
    xcb_xkb_use_extension_reply_t* use =
        xcb_xkb_use_extension_reply(c, xcb_xkb_use_extension(c, XCB_XKB_MAJOR_VERSION, XCB_XKB_MINOR_VERSION), nullptr);
    const bool supported = use && use->supported;
    std::free(use);
    if (!supported) return false;
    const std::uint32_t flag = XCB_XKB_PER_CLIENT_FLAG_DETECTABLE_AUTO_REPEAT;
    xcb_xkb_per_client_flags_reply_t* reply = xcb_xkb_per_client_flags_reply(
        c, xcb_xkb_per_client_flags(c, XCB_XKB_ID_USE_CORE_KBD, flag, flag, 0, 0, 0), nullptr);
    // The flags in force now: the server grants the flag only where it can.
    const bool granted = reply && (reply->value & flag) != 0;
    std::free(reply);
    return granted;
}

}  // namespace vyx
