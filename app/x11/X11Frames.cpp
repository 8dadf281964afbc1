#include "X11Frames.h"

#include "Xcb.h"

#include <algorithm>
#include <cstring>

namespace morvane {

using namespace xcb;

namespace {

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
    if (!format || depth != 24)
        return false;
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
    if (m_gc && !xcb_connection_has_error(m_connection)) {
        xcb_free_gc(m_connection, m_gc);
        xcb_flush(m_connection);
    }
    m_gc = 0;
}

bool X11Frames::target(uint32_t window) {
    if (window == m_window)
        return m_usable;
    release();
    m_window = window;
    m_usable = false;
    xcb_connection_t *c = m_connection;
    const xcb_get_geometry_cookie_t askedGeometry = xcb_get_geometry(c, window);
    const xcb_get_window_attributes_cookie_t askedAttributes = xcb_get_window_attributes(c, window);
    Freed<xcb_get_geometry_reply_t> geometry{xcb_get_geometry_reply(c, askedGeometry, nullptr)};
    Freed<xcb_get_window_attributes_reply_t> attributes{
        xcb_get_window_attributes_reply(c, askedAttributes, nullptr)};
    if (!geometry || !attributes || !likeRgb32(c, geometry->depth, attributes->visual))
        return false;
    m_gc = xcb_generate_id(c);
    xcb_create_gc(c, m_gc, window, 0, nullptr);
    m_usable = true;
    return true;
}

void X11Frames::put(const uint32_t *pixels, qsizetype stride, const QRect &at) {
    if (at.isEmpty())
        return;
    const size_t rowBytes = size_t(at.width()) * 4;
    const int rowsPerRequest = int(std::max<size_t>(1, m_maxRequestBytes / rowBytes));
    for (int y = 0; y < at.height(); y += rowsPerRequest) {
        const int rows = std::min(rowsPerRequest, at.height() - y);
        const uint32_t *from = pixels + y * stride;
        if (stride != at.width()) {
            m_packed.resize(std::max(m_packed.size(), size_t(at.width()) * size_t(rows)));
            uint32_t *packed = m_packed.data();
            for (int r = 0; r < rows; ++r)
                std::memcpy(packed + size_t(r) * size_t(at.width()), from + r * stride, rowBytes);
            from = packed;
        }
        xcb_put_image(m_connection, XCB_IMAGE_FORMAT_Z_PIXMAP, m_window, m_gc,
                      uint16_t(at.width()), uint16_t(rows), int16_t(at.left()),
                      int16_t(at.top() + y), 0, 24, uint32_t(rowBytes * size_t(rows)),
                      reinterpret_cast<const uint8_t *>(from));
    }
}

void X11Frames::flush() {
    xcb_flush(m_connection);
}

uint32_t *X11Frames::scratch(size_t count) {
    if (m_scratch.size() < count)
        m_scratch.resize(count);
    return m_scratch.data();
}

} // namespace morvane
