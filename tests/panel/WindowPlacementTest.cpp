// Where a remembered window goes on the screens there are now.

#include <gtest/gtest.h>

#include <climits>
#include <ostream>
#include <vector>

#include "platform/WindowPlacement.h"

namespace qv {

// EXPECT_EQ needs equality on WindowGeometry, and because this operator is in namespace qv,
// argument-dependent lookup finds it. All four fields must match.
static bool operator==(const WindowGeometry& a, const WindowGeometry& b) {
    return a.left == b.left && a.top == b.top && a.width == b.width && a.height == b.height;
}
// Lets gtest print a failing geometry field by field instead of as raw bytes.
static void PrintTo(const WindowGeometry& g, std::ostream* os) {
    *os << "left " << g.left << " top " << g.top << " width " << g.width << " height " << g.height;
}

namespace {

// The main panel's size in the panel file.
constexpr WindowSize kPanel{386, 690};

// A full-HD screen with a task bar at the bottom, and a second one to its right.
const std::vector<WindowGeometry> kOne{{0, 0, 1920, 1050}};
// The second screen starts at x 1920, to the right of the first, and is 26 rows shorter. The cases
// below that screen depend on that.
const std::vector<WindowGeometry> kTwo{{0, 0, 1920, 1050}, {1920, 0, 1280, 1024}};

// One case: the screens' rectangles, the nominal size used when the stored size is unusable, the
// geometry saved earlier, and the geometry PlaceWindow must return.
struct PlacementCase {
    const char* name;
    std::vector<WindowGeometry> screens;
    WindowSize nominal;
    WindowGeometry stored;
    WindowGeometry placed;
};

// Prints only the case name, so a failing parameter is reported by name.
void PrintTo(const PlacementCase& c, std::ostream* os) {
    *os << c.name;
}

// Centred on kOne's screen at the panel's size: (1920 - 386) / 2, (1050 - 690) / 2.
constexpr WindowGeometry kCentred{767, 180, 386, 690};

// Edges with kOne: a top of 1020 is kept and 1021 is centred, with 1050 - 1020 = 30 rows. A left
// of 1534 is kept, since its right edge lands at exactly 1534 + 386 = 1920, and 1535 is centred.
// CentredOnThePrimaryWhereverItIs centres on the first listed screen: 1920 + (1280 - 386) / 2 =
// 2367 and (1024 - 690) / 2 = 167. CentredWithinTheAvailableArea gives top 27 + (873 - 690) / 2 =
// 118, with the half row dropped.
const PlacementCase kCases[] = {
    {"AsTheDefaultsHaveIt", kOne, kPanel, {10, 40, 386, 690}, {10, 40, 386, 690}},
    {"LargerThanNominal", kOne, kPanel, {200, 100, 500, 800}, {200, 100, 500, 800}},
    {"AtTheOrigin", kOne, kPanel, {0, 0, 386, 690}, {0, 0, 386, 690}},
    {"OffToTheLeft", kOne, kPanel, {-5000, 40, 386, 690}, kCentred},
    {"OffToTheRight", kOne, kPanel, {5000, 40, 386, 690}, kCentred},
    {"OffTheTop", kOne, kPanel, {100, -800, 386, 690}, kCentred},
    {"OffTheBottom", kOne, kPanel, {100, 2000, 386, 690}, kCentred},
    {"HalfOffToTheLeft", kOne, kPanel, {-200, 40, 386, 690}, kCentred},
    {"TitleBarAboveTheScreen", kOne, kPanel, {100, -1, 386, 690}, kCentred},
    {"OnASecondMonitorThatIsGone", kOne, kPanel, {2100, 100, 386, 690}, kCentred},
    {"OnTheSecondOfTwoScreens", kTwo, kPanel, {2100, 100, 386, 690}, {2100, 100, 386, 690}},
    {"AcrossTwoScreensSideBySide", kTwo, kPanel, {1800, 40, 386, 690}, {1800, 40, 386, 690}},
    {"BeyondTheSecondScreen", kTwo, kPanel, {3000, 40, 386, 690}, kCentred},
    {"BelowTheShorterSecondScreen", kTwo, kPanel, {2100, 1030, 386, 690}, kCentred},
    {"LargerThanTheSecondScreenShrinksToIt",
     kTwo,
     kPanel,
     {1920, 0, 1500, 1100},
     {1920, 0, 1280, 1024}},
    {"LeftOfThePrimaryOnAScreenThere",
     {{0, 0, 1920, 1050}, {-1280, 0, 1280, 1024}},
     kPanel,
     {-1000, 100, 386, 690},
     {-1000, 100, 386, 690}},
    {"CentredOnThePrimaryWhereverItIs",
     {{1920, 0, 1280, 1024}, {0, 0, 1920, 1050}},
     kPanel,
     {-5000, 40, 386, 690},
     {2367, 167, 386, 690}},
    {"CentredWithinTheAvailableArea",
     {{0, 27, 1280, 873}},
     kPanel,
     {-5000, 40, 386, 690},
     {447, 118, 386, 690}},
    {"LeftIsIntMax", kOne, kPanel, {INT_MAX, 40, 386, 690}, kCentred},
    {"TopIsIntMax", kOne, kPanel, {10, INT_MAX, 386, 690}, kCentred},
    {"LeftAndTopAreIntMin", kOne, kPanel, {INT_MIN, INT_MIN, 386, 690}, kCentred},
    {"EveryValueIsIntMax", kOne, kPanel, {INT_MAX, INT_MAX, INT_MAX, INT_MAX}, {0, 0, 1920, 1050}},
    {"EveryValueIsIntMin", kOne, kPanel, {INT_MIN, INT_MIN, INT_MIN, INT_MIN}, kCentred},
    {"HugeSizeAtTheOriginShrinksToTheScreen",
     kOne,
     kPanel,
     {0, 0, 100000, 100000},
     {0, 0, 1920, 1050}},
    {"HugeSizeThatNoLongerFitsWhereItWasIsCentred",
     kOne,
     kPanel,
     {10, 40, 100000, 100000},
     {0, 0, 1920, 1050}},
    {"ZeroSize", kOne, kPanel, {100, 40, 0, 0}, {100, 40, 386, 690}},
    {"NegativeSize", kOne, kPanel, {100, 40, -386, -690}, {100, 40, 386, 690}},
    {"TinySize", kOne, kPanel, {100, 40, 1, 1}, {100, 40, 386, 690}},
    {"SizeIsIntMin", kOne, kPanel, {100, 40, INT_MIN, INT_MIN}, {100, 40, 386, 690}},
    {"TitleBarJustOnAtTheBottom", kOne, kPanel, {100, 1020, 386, 690}, {100, 1020, 386, 690}},
    {"TitleBarOneRowBelowTheBottom", kOne, kPanel, {100, 1021, 386, 690}, kCentred},
    {"TitleBarJustOnAtTheRight", kOne, kPanel, {1534, 40, 386, 690}, {1534, 40, 386, 690}},
    {"TitleBarOneColumnOverTheRight", kOne, kPanel, {1535, 40, 386, 690}, kCentred},
    {"ScreenSmallerThanTheNominalSize",
     {{0, 0, 800, 600}},
     kPanel,
     {0, 0, 1000, 1000},
     {0, 0, 800, 690}},
    {"CentredOnAScreenSmallerThanTheNominalSize",
     {{0, 0, 800, 600}},
     kPanel,
     {-5000, 40, 386, 690},
     {207, 0, 386, 690}},
    {"NoScreenKnown", {}, kPanel, {5000, 40, 386, 690}, {319, 39, 386, 690}},
    {"ScreensWithoutAreaCountAsNone",
     {{0, 0, 0, 0}},
     kPanel,
     {10, 40, 386, 690},
     {10, 40, 386, 690}},
    {"TrafficWindowSmallerThanItsDefault",
     kOne,
     {480, 240},
     {300, 500, 640, 300},
     {300, 500, 640, 300}},
    {"TrafficWindowWrappedFarToTheLeft",
     kOne,
     {480, 240},
     {-100000, 200, 1000, 420},
     {460, 315, 1000, 420}},
    {"TrafficWindowBelowItsMinimum", kOne, {480, 240}, {300, 500, 100, 50}, {300, 500, 480, 240}},
};

// Each PlacementCase runs as a test of its own.
class WindowPlacementTest : public ::testing::TestWithParam<PlacementCase> {};

// For example, on an 800 by 600 screen a stored 1000 by 1000 window shrinks to 800 wide but keeps
// the nominal 690 height. Centred on that screen, a window gets left (800 - 386) / 2 = 207 and top
// 0.
TEST_P(WindowPlacementTest, GivesTheExpectedRectangle) {
    const PlacementCase& c = GetParam();
    EXPECT_EQ(PlaceWindow(c.stored, c.nominal, c.screens), c.placed);
}

// The case names are already valid test names, so they are used as they stand.
INSTANTIATE_TEST_SUITE_P(Places, WindowPlacementTest, ::testing::ValuesIn(kCases),
                         [](const auto& paramInfo) { return std::string(paramInfo.param.name); });

}  // namespace
}  // namespace qv
