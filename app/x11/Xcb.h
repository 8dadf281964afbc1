#pragma once

#include <QGuiApplication>

#include <cstdlib>
#include <cstring>
#include <xcb/xcb.h>

namespace morvane::xcb {

// A reply of xcb's, freed when it goes.
template <class Reply> struct Freed {
    Reply *reply;
    ~Freed() { std::free(reply); }
    Reply *operator->() const { return reply; }
    explicit operator bool() const { return reply != nullptr; }
};

// Qt's own connection to the X server; null when not on X11 or when it broke.
inline xcb_connection_t *applicationConnection() {
    auto *x11 = qGuiApp ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
    xcb_connection_t *c = x11 ? x11->connection() : nullptr;
    return c && !xcb_connection_has_error(c) ? c : nullptr;
}

inline xcb_intern_atom_cookie_t askAtom(xcb_connection_t *c, const char *name) {
    return xcb_intern_atom(c, 0, uint16_t(std::strlen(name)), name);
}

inline xcb_atom_t atom(xcb_connection_t *c, xcb_intern_atom_cookie_t asked) {
    Freed<xcb_intern_atom_reply_t> r{xcb_intern_atom_reply(c, asked, nullptr)};
    return r ? r->atom : xcb_atom_t(XCB_ATOM_NONE);
}

} // namespace morvane::xcb
