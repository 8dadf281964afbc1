/*
 * Talks to the X server over the connection Qt already holds, for two jobs. X11Frames sends
 * picture pixels straight into a window: target checks the window and makes its graphics context,
 * put queues the pixels and flush sends them off, so put may follow only a target that returned
 * true. FrameExtentsAhead asks the window manager how wide a window's border will be; its
 * constructor sends the question and answer polls for the reply later, leaving time for other work
 * between.
 */
#include "X11Frames.h"

#include <QElapsedTimer>
#include <QGuiApplication>
#include <QThread>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <xcb/xcb.h>

namespace morvane {

namespace {

// Owns a reply that xcb allocated with malloc, and may hold null when the request failed. It must
// not be copied, or both copies would free the same reply.
template <class Reply> struct Freed {
    Reply *reply;
    ~Freed() { std::free(reply); }
    Reply *operator->() const { return reply; }
    explicit operator bool() const { return reply != nullptr; }
};

// Borrowed from Qt, so it is not closed here. Null without an application object, on a platform
// other than X11, or once the connection has broken.
xcb_connection_t *applicationConnection() {
    auto *x11 = qGuiApp ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
    xcb_connection_t *c = x11 ? x11->connection() : nullptr;
    return c && !xcb_connection_has_error(c) ? c : nullptr;
}

// Only sends the request, so several can be on their way before the first wait in atom(). The 0
// has the server create a name it does not know yet.
xcb_intern_atom_cookie_t askAtom(xcb_connection_t *c, const char *name) {
    return xcb_intern_atom(c, 0, uint16_t(std::strlen(name)), name);
}

xcb_atom_t atom(xcb_connection_t *c, xcb_intern_atom_cookie_t asked) {
    Freed<xcb_intern_atom_reply_t> r{xcb_intern_atom_reply(c, asked, nullptr)};
    return r ? r->atom : xcb_atom_t(XCB_ATOM_NONE);
}

// Whether pixels of `depth` on `visual` are 32-bit words 0x00RRGGBB in memory order
// of this machine (little-endian), as QImage::Format_RGB32 holds them.
bool likeRgb32(xcb_connection_t *c, uint8_t depth, xcb_visualid_t visual) {
    const xcb_setup_t *setup = xcb_get_setup(c);
    if (setup->image_byte_order != XCB_IMAGE_ORDER_LSB_FIRST)
        return false;
    bool format = false;
    for (auto f = xcb_setup_pixmap_formats_iterator(setup); f.rem; xcb_format_next(&f))
        if (f.data->depth == depth)
            format = f.data->bits_per_pixel == 32 && f.data->scanline_pad == 32;
    // put sends its images as depth 24, so a window of another depth, such as 32 with alpha, is
    // refused here.
    if (!format || depth != 24)
        return false;
    // The window gives only its visual's id; the colour masks are found by walking the visuals of
    // every screen.
    for (auto s = xcb_setup_roots_iterator(setup); s.rem; xcb_screen_next(&s))
        for (auto d = xcb_screen_allowed_depths_iterator(s.data); d.rem; xcb_depth_next(&d))
            for (auto v = xcb_depth_visuals_iterator(d.data); v.rem; xcb_visualtype_next(&v))
                if (v.data->visual_id == visual)
                    return v.data->_class == XCB_VISUAL_CLASS_TRUE_COLOR &&
                           v.data->red_mask == 0xff0000 && v.data->green_mask == 0xff00 &&
                           v.data->blue_mask == 0xff;
    return false;
}

} // namespace

std::unique_ptr<X11Frames> X11Frames::forApplication() {
    xcb_connection_t *c = applicationConnection();
    return c ? std::unique_ptr<X11Frames>(new X11Frames(c)) : nullptr;
}

X11Frames::X11Frames(xcb_connection_t *connection) : m_connection(connection) {
    // The largest request, less PutImage's own header.
    m_maxRequestBytes = size_t(xcb_get_maximum_request_length(connection)) * 4 - 64;
}

X11Frames::~X11Frames() {
    release();
}

void X11Frames::release() {
    // On a broken connection there is no server left to free the context for. Clearing m_gc makes
    // a second call do nothing.
    if (m_gc && !xcb_connection_has_error(m_connection)) {
        xcb_free_gc(m_connection, m_gc);
        xcb_flush(m_connection);
    }
    m_gc = 0;
}

bool X11Frames::target(uint32_t window) {
    // The verdict is remembered either way, so repeated calls for one window cost no round trip,
    // even when it was refused.
    if (window == m_window)
        return m_usable;
    release();
    m_window = window;
    m_usable = false;
    xcb_connection_t *c = m_connection;
    // Both requests go out before either reply is awaited, which makes one wait instead of two.
    const xcb_get_geometry_cookie_t askedGeometry = xcb_get_geometry(c, window);
    const xcb_get_window_attributes_cookie_t askedAttributes = xcb_get_window_attributes(c, window);
    Freed<xcb_get_geometry_reply_t> geometry{xcb_get_geometry_reply(c, askedGeometry, nullptr)};
    Freed<xcb_get_window_attributes_reply_t> attributes{
        xcb_get_window_attributes_reply(c, askedAttributes, nullptr)};
    if (!geometry || !attributes || !likeRgb32(c, geometry->depth, attributes->visual))
        return false;
    // A graphics context fits only drawables of the same root and depth, so each new window gets
    // its own.
    m_gc = xcb_generate_id(c);
    xcb_create_gc(c, m_gc, window, 0, nullptr);
    m_usable = true;
    return true;
}

// `pixels` points at the first pixel of the rectangle itself, `stride` counts pixels rather than
// bytes, and `at` is in the window's device pixels.
void X11Frames::put(const uint32_t *pixels, qsizetype stride, const QRect &at) {
    if (at.isEmpty())
        return;
    const size_t rowBytes = size_t(at.width()) * 4;
    // Splits a tall picture into bands that fit a request. With 262076 bytes and a width of 500, a
    // row takes 2000 bytes and a band 131 rows, so 300 rows go as 131, 131 and 38. At least one
    // row keeps the loop moving.
    const int rowsPerRequest = int(std::max<size_t>(1, m_maxRequestBytes / rowBytes));
    for (int y = 0; y < at.height(); y += rowsPerRequest) {
        const int rows = std::min(rowsPerRequest, at.height() - y);
        const uint32_t *from = pixels + y * stride;
        // The request takes rows with no gap between them, so rows cut from a wider picture are
        // first copied together. The buffer only grows, and is reused from band to band.
        if (stride != at.width()) {
            m_packed.resize(std::max(m_packed.size(), size_t(at.width()) * size_t(rows)));
            uint32_t *packed = m_packed.data();
            for (int r = 0; r < rows; ++r)
                std::memcpy(packed + size_t(r) * size_t(at.width()), from + r * stride, rowBytes);
            from = packed;
        }
        // xcb has copied or written the pixels by the time this returns, so the next band may
        // overwrite m_packed.
        xcb_put_image(m_connection, XCB_IMAGE_FORMAT_Z_PIXMAP, m_window, m_gc,
                      uint16_t(at.width()), uint16_t(rows), int16_t(at.left()),
                      int16_t(at.top() + y), 0, 24, uint32_t(rowBytes * size_t(rows)),
                      reinterpret_cast<const uint8_t *>(from));
    }
}

// Requests may wait in xcb's buffer until this is called, so it belongs after the last put of a
// frame.
void X11Frames::flush() {
    xcb_flush(m_connection);
}

// The buffer keeps its old contents and never shrinks. A later call with a larger count may move
// it, so an earlier pointer must not be used after that.
uint32_t *X11Frames::scratch(size_t count) {
    if (m_scratch.size() < count)
        m_scratch.resize(count);
    return m_scratch.data();
}

FrameExtentsAhead::FrameExtentsAhead(QWindow *window) {
    xcb_connection_t *c = applicationConnection();
    if (!c || !window)
        return;
    // winId creates the native window if there is none yet.
    const auto id = xcb_window_t(window->winId());
    // Asked together, then answered: two waits for the server, not five, on the
    // way to showing the window.
    const xcb_get_geometry_cookie_t askedGeometry = xcb_get_geometry(c, id);
    const xcb_intern_atom_cookie_t askedRequest = askAtom(c, "_NET_REQUEST_FRAME_EXTENTS");
    const xcb_intern_atom_cookie_t askedSupported = askAtom(c, "_NET_SUPPORTED");
    const xcb_intern_atom_cookie_t askedExtents = askAtom(c, "_NET_FRAME_EXTENTS");
    Freed<xcb_get_geometry_reply_t> geometry{xcb_get_geometry_reply(c, askedGeometry, nullptr)};
    const xcb_atom_t request = atom(c, askedRequest);
    const xcb_atom_t supported = atom(c, askedSupported);
    const xcb_atom_t extents = atom(c, askedExtents);
    if (!geometry)
        return;
    const xcb_window_t root = geometry->root;
    Freed<xcb_get_property_reply_t> offered{xcb_get_property_reply(
        c, xcb_get_property(c, 0, root, supported, XCB_ATOM_ATOM, 0, 4096), nullptr)};
    if (!offered || offered->format != 32)
        return;
    const auto *atoms = static_cast<const xcb_atom_t *>(xcb_get_property_value(offered.reply));
    const int count = xcb_get_property_value_length(offered.reply) / 4;
    // A window manager that does not list the request would not answer it, so nothing is sent and
    // no time is lost waiting.
    if (std::find(atoms, atoms + count, request) == atoms + count)
        return;
    xcb_client_message_event_t ask{};
    ask.response_type = XCB_CLIENT_MESSAGE;
    ask.format = 32;
    ask.window = id;
    ask.type = request;
    // Window managers listen on the root window with these event masks, so the message goes there
    // and names our window inside.
    xcb_send_event(c, 0, root,
                   XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT | XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY,
                   reinterpret_cast<const char *>(&ask));
    xcb_flush(c);
    // Set only once the question is sent: answer goes by m_connection to tell whether there is
    // anything to wait for.
    m_connection = c;
    m_window = id;
    m_extents = extents;
}

std::optional<QMargins> FrameExtentsAhead::answer(int timeoutMs) const {
    xcb_connection_t *c = m_connection;
    if (!c)
        return std::nullopt;
    // The window manager answers by setting the property on the window.
    QElapsedTimer waited;
    waited.start();
    // The property is read at least once, even with a timeout of 0. Each further try costs a round
    // trip and a short sleep on the calling thread.
    do {
        Freed<xcb_get_property_reply_t> r{xcb_get_property_reply(
            c, xcb_get_property(c, 0, m_window, m_extents, XCB_ATOM_CARDINAL, 0, 4), nullptr)};
        if (r && r->format == 32 && xcb_get_property_value_length(r.reply) == 16) {
            // QMargins takes left, top, right, bottom, hence the changed order: values 1, 2, 24, 3
            // become QMargins(1, 24, 2, 3).
            const auto *v = static_cast<const uint32_t *>(xcb_get_property_value(r.reply));
            // left, right, top, bottom
            return QMargins(int(v[0]), int(v[2]), int(v[1]), int(v[3]));
        }
        QThread::usleep(100);
    } while (waited.elapsed() < timeoutMs);
    return std::nullopt;
}

} // namespace morvane
