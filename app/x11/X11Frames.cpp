/*
 * Keeps a picture in a pixmap on the X server and copies parts of it to a window. target() has to
 * return true first, since it makes the pixmap and graphics context that put(), scroll() and
 * show() all draw with. Those three queue requests, and flush() pushes them out. The caller
 * declares the picture whole with setHoldsPicture(), and release() withdraws that whenever the
 * pixmap goes.
 */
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
    // Depth 24 can also be stored as 3 bytes a pixel, which `format` rules out: put() sends 4
    // bytes a pixel and names depth 24 outright.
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
    // The constructor is private, so std::make_unique couldn't reach it.
    return c ? std::unique_ptr<X11Frames>(new X11Frames(c)) : nullptr;
}

// The connection is borrowed and never closed here. Its limit comes in 4-byte units: 65535 of them
// are 262140 bytes, leaving 262076 for pixels.
X11Frames::X11Frames(xcb_connection_t *connection) : m_connection(connection) {
    // The largest request, less PutImage's own header.
    m_maxRequestBytes = size_t(xcb_get_maximum_request_length(connection)) * 4 - 64;
}

X11Frames::~X11Frames() {
    release();
}

void X11Frames::release() {
    // On a broken connection the frees are skipped, but the ids are still forgotten below.
    if (!xcb_connection_has_error(m_connection)) {
        if (m_pixmap)
            xcb_free_pixmap(m_connection, m_pixmap);
        if (m_gc)
            xcb_free_gc(m_connection, m_gc);
        xcb_flush(m_connection);
    }
    // Zeroed ids make a second release() free nothing, as when target() fails and the destructor
    // follows.
    m_pixmap = m_gc = 0;
    m_holds = false;
}

bool X11Frames::target(uint32_t window, QSize size) {
    // A repeated call costs no round trip, and a refusal is remembered as well as a success.
    if (window == m_window && size == m_size)
        return m_usable;
    release();
    m_window = window;
    m_size = size;
    // Set before the checks, so that an early return leaves the refusal on record for this window
    // and size.
    m_usable = false;
    xcb_connection_t *c = m_connection;
    Freed<xcb_get_geometry_reply_t> geometry{
        xcb_get_geometry_reply(c, xcb_get_geometry(c, window), nullptr)};
    Freed<xcb_get_window_attributes_reply_t> attributes{
        xcb_get_window_attributes_reply(c, xcb_get_window_attributes(c, window), nullptr)};
    if (!geometry || !attributes || size.isEmpty() ||
        !likeRgb32(c, geometry->depth, attributes->visual))
        return false;
    m_pixmap = xcb_generate_id(c);
    // The pixmap takes the window's depth because a copy between the two needs equal depths.
    xcb_create_pixmap(c, geometry->depth, m_pixmap, window, uint16_t(size.width()),
                      uint16_t(size.height()));
    // No exposure events: the pixmap is never obscured, and what the window does
    // not show of it, it is not asked to.
    m_gc = xcb_generate_id(c);
    const uint32_t noExposures = 0;
    xcb_create_gc(c, m_gc, m_pixmap, XCB_GC_GRAPHICS_EXPOSURES, &noExposures);
    m_usable = true;
    return true;
}

void X11Frames::put(const uint32_t *pixels, qsizetype stride, const QRect &at) {
    const QRect area = at & QRect(QPoint(0, 0), m_size);
    if (area.isEmpty())
        return;
    // Skips what was clipped off above and to the left: with `at` starting at (-3, -2) and a
    // stride of 100, the first pixel sent is 2 * 100 + 3 = 203 further on.
    pixels += (area.top() - at.top()) * stride + (area.left() - at.left());
    const size_t rowBytes = size_t(area.width()) * 4;
    // With 262076 bytes to a request, rows 800 pixels wide take 3200 bytes each, so 81 fit and 200
    // rows go as 81, 81 and 38. At least one row keeps the loop advancing.
    const int rowsPerRequest = int(std::max<size_t>(1, m_maxRequestBytes / rowBytes));
    for (int y = 0; y < area.height(); y += rowsPerRequest) {
        const int rows = std::min(rowsPerRequest, area.height() - y);
        const uint32_t *from = pixels + y * stride;
        // The request wants its rows back to back, so rows with a gap between them are packed
        // first; others are sent from the caller's memory.
        if (stride != area.width()) {
            // Grows but never shrinks, so the shorter last strip and later calls reuse the room.
            m_packed.resize(std::max(m_packed.size(), size_t(area.width()) * size_t(rows)));
            uint32_t *packed = m_packed.data();
            for (int r = 0; r < rows; ++r)
                std::memcpy(packed + size_t(r) * size_t(area.width()), from + r * stride, rowBytes);
            from = packed;
        }
        xcb_put_image(m_connection, XCB_IMAGE_FORMAT_Z_PIXMAP, m_pixmap, m_gc,
                      uint16_t(area.width()), uint16_t(rows), int16_t(area.left()),
                      int16_t(area.top() + y), 0, 24, uint32_t(rowBytes * size_t(rows)),
                      reinterpret_cast<const uint8_t *>(from));
    }
}

void X11Frames::scroll(const QRect &area, QPoint by) {
    // Only pixels that also land inside `area` are moved. For columns 0 to 99 moved by 10, the
    // source is 0 to 89 and lands on 10 to 99; columns 0 to 9 keep their old pixels until a put()
    // covers them. A move as large as the area leaves nothing to copy.
    const QRect from = area & area.translated(-by);
    if (from.isEmpty())
        return;
    xcb_copy_area(m_connection, m_pixmap, m_pixmap, m_gc, int16_t(from.left()),
                  int16_t(from.top()), int16_t(from.left() + by.x()), int16_t(from.top() + by.y()),
                  uint16_t(from.width()), uint16_t(from.height()));
}

void X11Frames::show(const QRect &area, QPoint origin) {
    // `area` is in picture coordinates: with `origin` at x 5, picture column 20 goes to window
    // column 25.
    const QRect part = area & QRect(QPoint(0, 0), m_size);
    if (part.isEmpty())
        return;
    xcb_copy_area(m_connection, m_pixmap, m_window, m_gc, int16_t(part.left()),
                  int16_t(part.top()), int16_t(origin.x() + part.left()),
                  int16_t(origin.y() + part.top()), uint16_t(part.width()),
                  uint16_t(part.height()));
}

void X11Frames::flush() {
    xcb_flush(m_connection);
}

uint32_t *X11Frames::scratch(size_t count) {
    // Old contents are not cleared, and a later call for more room may move the buffer, so a
    // pointer from an earlier call must not be kept. Being separate from `m_packed`, it can be
    // handed to put() as `pixels`.
    if (m_scratch.size() < count)
        m_scratch.resize(count);
    return m_scratch.data();
}

} // namespace morvane
