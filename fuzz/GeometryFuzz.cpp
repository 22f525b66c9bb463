// The remembered window places on arbitrary settings files and screens: the settings reader
// takes the file, and PlaceWindow fits each place it found to the screens.
//
// Input layout: a byte with the number of screens (0-3), each screen as four 32-bit values
// (left, top, width, height), the nominal size as two 16-bit values, then the settings file's
// text.
//
// What is checked is what the placement promises, for screens that have an area:
//  - the size is at least the nominal size, and no larger than that or the largest screen;
//  - the window's top-left corner lies on a screen, so its title bar can be taken;
//  - a place that came out of PlaceWindow comes back unchanged from it.
// Any int is fed in besides, for the sanitizers to see that nothing overflows.

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <unistd.h>

#include "Check.h"
#include "FuzzInput.h"
#include "files/PanelSettings.h"
#include "platform/WindowPlacement.h"

namespace {

using qv::WindowGeometry;
using qv::WindowSize;

bool hasArea(const WindowGeometry& s) {
    return s.width > 0 && s.height > 0;
}

bool onScreen(const WindowGeometry& s, std::int64_t x, std::int64_t y) {
    return x >= s.left && y >= s.top && x < std::int64_t{s.left} + s.width &&
           y < std::int64_t{s.top} + s.height;
}

void check(const WindowGeometry& stored, WindowSize nominal,
           const std::vector<WindowGeometry>& screens) {
    const WindowGeometry placed = qv::PlaceWindow(stored, nominal, screens);
    const bool sane = !screens.empty() && std::all_of(screens.begin(), screens.end(), hasArea) &&
                      nominal.width > 0 && nominal.height > 0;
    if (!sane) {
        return;
    }
    int widest = nominal.width;
    int highest = nominal.height;
    for (const WindowGeometry& s : screens) {
        widest = std::max(widest, s.width);
        highest = std::max(highest, s.height);
    }
    QV_FUZZ_CHECK(placed.width >= nominal.width && placed.height >= nominal.height,
                  "size %dx%d below the nominal %dx%d", placed.width, placed.height, nominal.width,
                  nominal.height);
    QV_FUZZ_CHECK(placed.width <= widest && placed.height <= highest,
                  "size %dx%d beyond every screen", placed.width, placed.height);
    const bool reachable =
        std::any_of(screens.begin(), screens.end(),
                    [&](const WindowGeometry& s) { return onScreen(s, placed.left, placed.top); });
    QV_FUZZ_CHECK(reachable, "top-left %d,%d on no screen", placed.left, placed.top);
    const WindowGeometry again = qv::PlaceWindow(placed, nominal, screens);
    QV_FUZZ_CHECK(again.left == placed.left && again.top == placed.top &&
                      again.width == placed.width && again.height == placed.height,
                  "placed %d,%d %dx%d moves again to %d,%d %dx%d", placed.left, placed.top,
                  placed.width, placed.height, again.left, again.top, again.width, again.height);
}

const std::string& settingsPath() {
    static const std::string path = (std::filesystem::temp_directory_path() /
                                     ("qv-fuzz-geometry-" + std::to_string(::getpid()) + ".cfg"))
                                        .string();
    return path;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    qv::fuzz::FuzzInput in(data, size);
    const int count = in.byte() % 4;
    std::vector<WindowGeometry> screens;
    for (int i = 0; i < count; ++i) {
        WindowGeometry s;
        s.left = in.i32();
        s.top = in.i32();
        s.width = in.i32();
        s.height = in.i32();
        screens.push_back(s);
    }
    const WindowSize nominal{in.u16(), in.u16()};
    const std::string text = in.text(in.remaining());

    {
        std::ofstream file(settingsPath(), std::ios::binary | std::ios::trunc);
        file << text;
    }
    qv::PanelSettingsRecord record;
    (void)qv::ReadPanelSettings(settingsPath(), record);
    if (record.geometry && !record.geometry->zoomed) {
        const qv::PanelGeometry& g = *record.geometry;
        check(WindowGeometry{g.left, g.top, g.width, g.height}, nominal, screens);
    }
    if (record.trafficWindow) {
        const qv::WindowPlace& w = *record.trafficWindow;
        check(WindowGeometry{w.left, w.top, w.width, w.height}, nominal, screens);
    }
    return 0;
}
