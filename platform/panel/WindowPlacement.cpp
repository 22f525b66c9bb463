#include "platform/WindowPlacement.h"

#include <algorithm>
#include <cstdint>
#include <limits>

namespace qv {

namespace {

// Everything is worked out in 64 bits: a remembered int plus a size never overflows there.
struct Span {
    std::int64_t left = 0;
    std::int64_t top = 0;
    std::int64_t right = 0;  // one past the last column
    std::int64_t bottom = 0;
};

Span spanOf(std::int64_t left, std::int64_t top, std::int64_t width, std::int64_t height) {
    return Span{left, top, left + width, top + height};
}

Span spanOf(const WindowGeometry& g) {
    return spanOf(g.left, g.top, g.width, g.height);
}

// The strip the operator takes the window by.
Span titleBar(std::int64_t left, std::int64_t top, std::int64_t width) {
    return spanOf(left, top, width, kTitleBarHeight);
}

std::int64_t overlap(const Span& a, const Span& b) {
    const std::int64_t w = std::min(a.right, b.right) - std::max(a.left, b.left);
    const std::int64_t h = std::min(a.bottom, b.bottom) - std::max(a.top, b.top);
    return w > 0 && h > 0 ? w * h : 0;
}

// Whether the screens together hold all of `bar`: the pieces of it on screens that hold its
// full height leave no gap from its left end to its right end.
bool wholeOnScreens(const Span& bar, const std::vector<Span>& screens) {
    std::vector<Span> pieces;
    for (const Span& s : screens) {
        if (s.top <= bar.top && bar.bottom <= s.bottom && s.left < bar.right &&
            bar.left < s.right) {
            pieces.push_back(s);
        }
    }
    std::sort(pieces.begin(), pieces.end(),
              [](const Span& a, const Span& b) { return a.left < b.left; });
    std::int64_t reached = bar.left;
    for (const Span& piece : pieces) {
        if (piece.left > reached) {
            return false;
        }
        reached = std::max(reached, piece.right);
        if (reached >= bar.right) {
            return true;
        }
    }
    return reached >= bar.right;
}

std::int64_t fit(std::int64_t stored, int nominal, std::int64_t available) {
    const std::int64_t smallest = std::max(nominal, 1);
    return std::clamp(stored, smallest, std::max(smallest, available));
}

int toInt(std::int64_t value) {
    return static_cast<int>(std::clamp<std::int64_t>(value, std::numeric_limits<int>::min(),
                                                     std::numeric_limits<int>::max()));
}

}  // namespace

WindowGeometry PlaceWindow(const WindowGeometry& stored, WindowSize nominal,
                           const std::vector<WindowGeometry>& screens) {
    std::vector<Span> areas;
    for (const WindowGeometry& s : screens) {
        if (s.width > 0 && s.height > 0) {
            areas.push_back(spanOf(s));
        }
    }
    if (areas.empty()) {
        areas.push_back(spanOf(0, 0, 1024, 768));
    }

    // The screen the window was last on: the one with most of its title bar.
    const Span remembered = titleBar(stored.left, stored.top, stored.width);
    const Span* home = &areas.front();
    std::int64_t most = 0;
    for (const Span& s : areas) {
        const std::int64_t shared = overlap(remembered, s);
        if (shared > most) {
            most = shared;
            home = &s;
        }
    }

    std::int64_t width = fit(stored.width, nominal.width, home->right - home->left);
    std::int64_t height = fit(stored.height, nominal.height, home->bottom - home->top);
    std::int64_t left = stored.left;
    std::int64_t top = stored.top;
    if (!wholeOnScreens(titleBar(left, top, width), areas)) {
        const Span& primary = areas.front();
        const std::int64_t areaWidth = primary.right - primary.left;
        const std::int64_t areaHeight = primary.bottom - primary.top;
        width = fit(stored.width, nominal.width, areaWidth);
        height = fit(stored.height, nominal.height, areaHeight);
        left = primary.left + std::max<std::int64_t>(0, (areaWidth - width) / 2);
        top = primary.top + std::max<std::int64_t>(0, (areaHeight - height) / 2);
    }
    return WindowGeometry{toInt(left), toInt(top), toInt(width), toInt(height)};
}

}  // namespace qv
