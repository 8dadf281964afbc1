#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <utility>
#include <vector>

namespace morvane {

// A colour as a surface holds it: 0xAARRGGBB in one 32-bit word, alpha always
// 0xff in the game's surfaces.
using Rgb = std::uint32_t;

struct Point {
    int x = 0, y = 0;
    friend constexpr Point operator+(Point a, Point b) { return {a.x + b.x, a.y + b.y}; }
    friend constexpr Point operator-(Point a, Point b) { return {a.x - b.x, a.y - b.y}; }
    friend constexpr Point operator*(Point a, int k) { return {a.x * k, a.y * k}; }
    friend constexpr bool operator==(Point, Point) = default;
};

struct Size {
    int width = 0, height = 0;
    friend constexpr bool operator==(Size, Size) = default;
};

// A rectangle of pixels: its top-left corner and its size. Empty when either
// side is zero or less; an empty rectangle covers no pixel, and joining it to
// another gives the other.
struct Rect {
    int x = 0, y = 0, w = 0, h = 0;

    constexpr Rect() = default;
    constexpr Rect(int x_, int y_, int w_, int h_) : x(x_), y(y_), w(w_), h(h_) {}
    constexpr Rect(Point at, Size size) : x(at.x), y(at.y), w(size.width), h(size.height) {}

    constexpr int left() const { return x; }
    constexpr int top() const { return y; }
    constexpr int right() const { return x + w - 1; }  // the last column inside
    constexpr int bottom() const { return y + h - 1; } // the last row inside
    constexpr int width() const { return w; }
    constexpr int height() const { return h; }
    constexpr Point topLeft() const { return {x, y}; }
    constexpr Size size() const { return {w, h}; }
    constexpr bool isEmpty() const { return w <= 0 || h <= 0; }

    constexpr Rect translated(int dx, int dy) const { return {x + dx, y + dy, w, h}; }
    constexpr Rect translated(Point by) const { return translated(by.x, by.y); }
    constexpr bool contains(int px, int py) const {
        return px >= x && px < x + w && py >= y && py < y + h;
    }
    constexpr bool contains(Point p) const { return contains(p.x, p.y); }
    // Whether every pixel of `r` is inside; false for an empty `r`.
    constexpr bool contains(const Rect &r) const {
        return !isEmpty() && !r.isEmpty() && r.x >= x && r.y >= y && r.x + r.w <= x + w &&
               r.y + r.h <= y + h;
    }
    // The pixels in both; empty (all zero) when there are none.
    constexpr Rect operator&(const Rect &r) const {
        if (isEmpty() || r.isEmpty())
            return {};
        const int l = std::max(x, r.x), t = std::max(y, r.y);
        const int rr = std::min(x + w, r.x + r.w), b = std::min(y + h, r.y + r.h);
        if (rr <= l || b <= t)
            return {};
        return {l, t, rr - l, b - t};
    }
    // The smallest rectangle holding both.
    constexpr Rect operator|(const Rect &r) const {
        if (isEmpty())
            return r;
        if (r.isEmpty())
            return *this;
        const int l = std::min(x, r.x), t = std::min(y, r.y);
        return {l, t, std::max(x + w, r.x + r.w) - l, std::max(y + h, r.y + r.h) - t};
    }
    constexpr Rect &operator&=(const Rect &r) { return *this = *this & r; }
    constexpr Rect &operator|=(const Rect &r) { return *this = *this | r; }
    constexpr bool intersects(const Rect &r) const { return !(*this & r).isEmpty(); }
    friend constexpr bool operator==(const Rect &, const Rect &) = default;
};

// A 32-bit ARGB picture: `height` rows of `width` words, rows `stride` bytes
// apart. It owns its pixels, or wraps memory someone else owns (a front end's
// picture, say), which must then outlive it. A copy always owns its pixels.
class Surface {
public:
    Surface() = default;
    // Owned pixels; their values are unset until drawn or filled.
    Surface(int width, int height)
        : m_own(std::size_t(std::max(width, 0)) * std::size_t(std::max(height, 0))),
          m_bits(m_own.data()), m_width(std::max(width, 0)), m_height(std::max(height, 0)),
          m_stride(m_width * 4) {}
    // Wraps `bits` in place: drawing on the surface draws there.
    static Surface wrap(std::uint32_t *bits, int width, int height, int strideBytes) {
        Surface s;
        s.m_bits = bits;
        s.m_width = width;
        s.m_height = height;
        s.m_stride = strideBytes;
        return s;
    }

    Surface(const Surface &other) : Surface(other.m_width, other.m_height) {
        for (int y = 0; y < m_height; ++y)
            std::memcpy(row(y), other.row(y), std::size_t(m_width) * 4);
    }
    Surface(Surface &&other) noexcept { swap(other); }
    Surface &operator=(Surface other) noexcept {
        swap(other);
        return *this;
    }
    void swap(Surface &other) noexcept {
        std::swap(m_own, other.m_own);
        std::swap(m_bits, other.m_bits);
        std::swap(m_width, other.m_width);
        std::swap(m_height, other.m_height);
        std::swap(m_stride, other.m_stride);
    }

    int width() const { return m_width; }
    int height() const { return m_height; }
    Size size() const { return {m_width, m_height}; }
    Rect rect() const { return {0, 0, m_width, m_height}; }
    bool isNull() const { return m_width == 0 || m_height == 0; }
    // Bytes from one row's start to the next's: a multiple of 4, at least 4 x width.
    int stride() const { return m_stride; }

    std::uint32_t *row(int y) {
        return reinterpret_cast<std::uint32_t *>(bytes() + std::ptrdiff_t(y) * m_stride);
    }
    const std::uint32_t *row(int y) const {
        return reinterpret_cast<const std::uint32_t *>(bytes() + std::ptrdiff_t(y) * m_stride);
    }
    std::uint8_t *bytes() { return reinterpret_cast<std::uint8_t *>(m_bits); }
    const std::uint8_t *bytes() const { return reinterpret_cast<const std::uint8_t *>(m_bits); }
    Rgb pixel(int x, int y) const { return row(y)[x]; }
    void setPixel(int x, int y, Rgb colour) { row(y)[x] = colour; }
    void fill(Rgb colour) {
        for (int y = 0; y < m_height; ++y)
            std::fill_n(row(y), m_width, colour);
    }

    // Same size and the same pixels (rows compared up to their width only).
    friend bool operator==(const Surface &a, const Surface &b) {
        if (a.size() != b.size())
            return false;
        for (int y = 0; y < a.m_height; ++y)
            if (std::memcmp(a.row(y), b.row(y), std::size_t(a.m_width) * 4) != 0)
                return false;
        return true;
    }

private:
    std::vector<std::uint32_t> m_own;
    std::uint32_t *m_bits = nullptr;
    int m_width = 0, m_height = 0, m_stride = 0;
};

} // namespace morvane
