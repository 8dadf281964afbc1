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
// The pixels go into a pixmap of ours that always holds the whole picture
// (so a scroll copies from pixels that are never obscured), and from it into the
// window; every request goes out at flush(), in one write.
class X11Frames {
public:
    // Null unless the application runs on X11.
    static std::unique_ptr<X11Frames> forApplication();
    ~X11Frames();
    X11Frames(const X11Frames &) = delete;
    X11Frames &operator=(const X11Frames &) = delete;

    // Aims at `window`, with a picture of `size` device pixels; false when that
    // window's pixels are not 32-bit little-endian RGB (then nothing here is used).
    // The pixmap is made anew when either changes, and then holds nothing yet.
    bool target(uint32_t window, QSize size);
    bool holdsPicture() const { return m_holds; }

    // Into the pixmap: `pixels` (rows of 32-bit RGB, `stride` pixels apart) at `at`.
    void put(const uint32_t *pixels, qsizetype stride, const QRect &at);
    // Moves the pixmap's pixels inside `area` by `by`, as a scroll of that area.
    void scroll(const QRect &area, QPoint by);
    // Marks the pixmap as holding the whole picture, after puts that covered it.
    void setHoldsPicture() { m_holds = true; }
    // From the pixmap into the window, whose pixel `origin` is the picture's corner.
    void show(const QRect &area, QPoint origin);
    void flush();

    // Contiguous room for `count` pixels, reused from call to call.
    uint32_t *scratch(size_t count);

private:
    explicit X11Frames(xcb_connection_t *connection);
    void release();

    xcb_connection_t *m_connection;
    uint32_t m_window = 0, m_pixmap = 0, m_gc = 0;
    QSize m_size;
    bool m_usable = false, m_holds = false;
    size_t m_maxRequestBytes = 0;
    std::vector<uint32_t> m_scratch, m_packed;
};

} // namespace morvane
