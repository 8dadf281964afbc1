// The floor of the real loop: a Qt window on the same 60 ms precise timer that, each
// tick, sends the least a frame can be, one pixel, straight to its window over xcb in
// one write (as Morvane's frames go on X11). What it costs the GUI thread and the X
// server a tick is the wake-up, the event loop's dispatch and one request: what any
// frame costs before a pixel of it is drawn. No sound.

#include <QApplication>
#include <QGuiApplication>
#include <QTimer>
#include <QWidget>

#include <xcb/xcb.h>

#include <cstdio>
#include <cstdlib>

int main(int argc, char *argv[]) {
    QApplication app(argc, argv);
    auto *x11 = app.nativeInterface<QNativeInterface::QX11Application>();
    if (!x11) {
        std::fprintf(stderr, "floor_window: runs on X11 only\n");
        return 1;
    }
    xcb_connection_t *connection = x11->connection();
    QWidget window;
    window.setWindowTitle(QStringLiteral("floor"));
    window.resize(524, 254);
    window.show();
    const auto target = xcb_window_t(window.winId());
    const xcb_gcontext_t gc = xcb_generate_id(connection);
    xcb_create_gc(connection, gc, target, 0, nullptr);
    xcb_get_geometry_reply_t *geometry =
        xcb_get_geometry_reply(connection, xcb_get_geometry(connection, target), nullptr);
    if (!geometry) {
        std::fprintf(stderr, "floor_window: the window has no geometry\n");
        return 1;
    }
    const uint8_t depth = geometry->depth;
    free(geometry);

    QTimer timer;
    timer.setTimerType(Qt::PreciseTimer);
    timer.setInterval(60);
    uint32_t pixel = 0;
    QObject::connect(&timer, &QTimer::timeout, [&] {
        // A different pixel every tick, so that the server has something to do.
        pixel = (pixel + 0x010305) & 0xffffff;
        xcb_put_image(connection, XCB_IMAGE_FORMAT_Z_PIXMAP, target, gc, 1, 1, 0, 0, 0, depth,
                      sizeof pixel, reinterpret_cast<const uint8_t *>(&pixel));
        xcb_flush(connection);
    });
    timer.start();
    return app.exec();
}
