#pragma once

#include "Surface.h"

#include <array>
#include <cstddef>
#include <initializer_list>

namespace morvane {

// Up to `Capacity` rectangles held in place, so that making a list allocates
// nothing. A rectangle appended to a full list joins the last one instead: the
// list then covers more pixels than were given, never fewer.
template <std::size_t Capacity> class RectList {
public:
    constexpr RectList() = default;
    constexpr RectList(std::initializer_list<Rect> rects) {
        for (const Rect &r : rects)
            append(r);
    }

    constexpr void append(const Rect &r) {
        if (m_size < Capacity)
            m_items[m_size++] = r;
        else
            m_items[Capacity - 1] |= r;
    }
    constexpr void clear() { m_size = 0; }

    constexpr std::size_t size() const { return m_size; }
    constexpr bool isEmpty() const { return m_size == 0; }
    static constexpr std::size_t capacity() { return Capacity; }
    constexpr const Rect &operator[](std::size_t i) const { return m_items[i]; }
    constexpr const Rect *begin() const { return m_items.data(); }
    constexpr const Rect *end() const { return m_items.data() + m_size; }

private:
    std::array<Rect, Capacity> m_items{};
    std::size_t m_size = 0;
};

} // namespace morvane
