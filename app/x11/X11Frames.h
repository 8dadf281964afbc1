#pragma once

#include <QPoint>
#include <QRect>
#include <QSize>

#include <cstdint>
#include <memory>
#include <vector>

struct xcb_connection_t;

namespace morvane {

// Frames straight to an X11 window, past Qt's repaint and backing store: a tick
// changes a few hundred pixels, and Qt's path costs more than the drawing itself.
// Each pixel crosses to the server once, put straight where it shows, the slid
// tank as pixels too: a copy inside the window would read pixels another window
// may cover, and costs the server more than the pixels (measured). A tick's
// requests go out in one write, at flush() or with a put too large for xcb's buffer.
class X11Frames {
public:
    // Null unless the application runs on X11.
    static std::unique_ptr<X11Frames> forApplication();
    ~X11Frames();
    X11Frames(const X11Frames &) = delete;
    X11Frames &operator=(const X11Frames &) = delete;

    // Aims at `window`; false when its pixels are not 32-bit little-endian RGB
    // (then nothing here is used). The server is asked only for a new window.
    bool target(uint32_t window);

    // Into the window: `pixels` (rows of 32-bit RGB, `stride` pixels apart) at `at`,
    // in the window's device pixels.
    void put(const uint32_t *pixels, qsizetype stride, const QRect &at);
    void flush();

    // Contiguous room for `count` pixels, reused from call to call.
    uint32_t *scratch(size_t count);

private:
    explicit X11Frames(xcb_connection_t *connection);
    void release();

    xcb_connection_t *m_connection;
    uint32_t m_window = 0, m_gc = 0;
    bool m_usable = false;
    size_t m_maxRequestBytes = 0;
    std::vector<uint32_t> m_scratch, m_packed;
};

} // namespace morvane
