#pragma once

#include <vector>

namespace qv {

// A window's rectangle on the desktop, in the coordinates of the window system: the top-left
// corner and the size.
struct WindowGeometry {
    int left = 0;
    int top = 0;
    int width = 0;
    int height = 0;
};

struct WindowSize {
    int width = 0;
    int height = 0;
};

// The strip at the top of a window by which the operator takes it and moves it.
inline constexpr int kTitleBarHeight = 30;

// Where a window goes whose place was remembered from an earlier run, given the screens as they
// are now: `screens` holds each screen's available area, the primary screen first. None known
// stands for one screen of 1024 x 768 at the origin.
//
// The place is kept when the title bar, kTitleBarHeight high and as wide as the window, lies
// wholly on the screens: screens side by side may share it, but one of them must hold its full
// height. The size is kept between `nominal` (the smallest the window's contents are laid out
// for) and the available area of the screen that holds most of the remembered title bar; where
// that area is smaller than `nominal`, `nominal` wins. A window whose title bar is not on the
// screens then is centred on the primary screen, at a size fitted to that screen, with its
// top-left corner never above or left of the screen's area. A remembered place that passes all
// this comes back as it was. Any int is accepted and nothing overflows.
[[nodiscard]] WindowGeometry PlaceWindow(const WindowGeometry& stored, WindowSize nominal,
                                         const std::vector<WindowGeometry>& screens);

}  // namespace qv
