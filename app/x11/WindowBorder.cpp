/*
 * Asks the window manager for a frame size in one blocking call. It looks up the atoms and the
 * root window, checks the root's list for the request, sends the request, then polls the window's
 * own property until four values appear, a stop is requested or time runs out. Every failure comes
 * back as nullopt, so a caller can't tell one from another.
 */
#include "WindowBorder.h"

#include "Xcb.h"

#include <algorithm>
#include <chrono>
#include <thread>

namespace morvane {

using namespace xcb;

std::optional<QMargins> askWindowBorder(uint32_t window, std::stop_token stop) {
    xcb_connection_t *c = applicationConnection();
    if (!c || !window)
        return std::nullopt;
    const auto id = xcb_window_t(window);
    // Asked together, then answered: two waits for the server, not five.
    const xcb_get_geometry_cookie_t askedGeometry = xcb_get_geometry(c, id);
    const xcb_intern_atom_cookie_t askedRequest = askAtom(c, "_NET_REQUEST_FRAME_EXTENTS");
    const xcb_intern_atom_cookie_t askedSupported = askAtom(c, "_NET_SUPPORTED");
    const xcb_intern_atom_cookie_t askedExtents = askAtom(c, "_NET_FRAME_EXTENTS");
    // All four replies are collected before the geometry is tested, so an early return leaves none
    // of them waiting on Qt's shared connection.
    Freed<xcb_get_geometry_reply_t> geometry{xcb_get_geometry_reply(c, askedGeometry, nullptr)};
    const xcb_atom_t request = atom(c, askedRequest);
    const xcb_atom_t supported = atom(c, askedSupported);
    const xcb_atom_t extents = atom(c, askedExtents);
    if (!geometry)
        return std::nullopt;
    const xcb_window_t root = geometry->root;
    Freed<xcb_get_property_reply_t> offered{xcb_get_property_reply(
        c, xcb_get_property(c, 0, root, supported, XCB_ATOM_ATOM, 0, 4096), nullptr)};
    // A root without the property answers with format 0, so it is turned away here too.
    if (!offered || offered->format != 32)
        return std::nullopt;
    const auto *atoms = static_cast<const xcb_atom_t *>(xcb_get_property_value(offered.reply));
    // The length is in bytes: 40 bytes are 10 atoms.
    const int count = xcb_get_property_value_length(offered.reply) / 4;
    if (std::find(atoms, atoms + count, request) == atoms + count)
        return std::nullopt;
    xcb_client_message_event_t ask{};
    ask.response_type = XCB_CLIENT_MESSAGE;
    ask.format = 32;
    ask.window = id;
    ask.type = request;
    // The event goes to the root under the masks a window manager selects there; `ask.window` says
    // which window is meant.
    xcb_send_event(c, 0, root,
                   XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT | XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY,
                   reinterpret_cast<const char *>(&ask));
    xcb_flush(c);
    // The window manager answers by setting the property on the window.
    const auto giveUp = std::chrono::steady_clock::now() + std::chrono::seconds(1);
    // The property is read at least once, even when a stop is already requested.
    do {
        Freed<xcb_get_property_reply_t> r{xcb_get_property_reply(
            c, xcb_get_property(c, 0, id, extents, XCB_ATOM_CARDINAL, 0, 4), nullptr)};
        if (r && r->format == 32 && xcb_get_property_value_length(r.reply) == 16) {
            // QMargins takes left, top, right, bottom, so values 1, 2, 30, 4 become QMargins(1,
            // 30, 2, 4).
            const auto *v = static_cast<const uint32_t *>(xcb_get_property_value(r.reply));
            // left, right, top, bottom
            return QMargins(int(v[0]), int(v[2]), int(v[1]), int(v[3]));
        }
        std::this_thread::sleep_for(std::chrono::microseconds(100));
    } while (!stop.stop_requested() && std::chrono::steady_clock::now() < giveUp);
    return std::nullopt;
}

} // namespace morvane
