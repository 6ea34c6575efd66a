/*
 * Runs window placement, picture scaling and mouse mapping through tables of worked cases, without
 * opening a window. The parts build on one another: the mouse cases assume the scale and borders
 * that the fitting cases give for 1920 x 1080, and PictureToOutput is checked through a round trip
 * with OutputToPicture. Results are whole numbers, so the rounding is pinned down too.
 */
#include "platform/ScreenGeometry.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

TEST(ScreenGeometry, PlaceWindowCentresOrClampsIntoTheUsableDesktop) {
    struct Case {
        int left, top, width, height;
        vld::Rect bounds;
        int x, y;
    };
    const vld::Rect desk{0, 0, 1920, 1080};
    const vld::Rect offset{1920, 30, 1280, 994};  // a second display with a top panel
    // A centred axis gets the origin plus half the free space: (1920 - 640) / 2 = 640 and (1080 -
    // 480) / 2 = 300. Other positions are held between the origin and the origin plus the free
    // space, so 1281 comes back as 1920 - 640 = 1280.
    const std::vector<Case> cases = {
        {vld::kCentreWindow, vld::kCentreWindow, 640, 480, desk, 640, 300},
        {vld::kCentreWindow, 10, 640, 480, desk, 640, 300},  // either one centres
        {10, vld::kCentreWindow, 640, 480, desk, 640, 300},
        {0, 0, 640, 480, desk, 0, 0},
        {1280, 600, 640, 480, desk, 1280, 600},  // exactly touching the corner
        {1281, 601, 640, 480, desk, 1280, 600},
        {-5, -5, 640, 480, desk, 0, 0},
        {100, 100, 2000, 1200, desk, 0, 0},  // larger than the desktop: top-left
        {vld::kCentreWindow, vld::kCentreWindow, 2000, 1200, desk, 0, 0},
        {0, 0, 640, 480, offset, 1920, 30},
        {vld::kCentreWindow, vld::kCentreWindow, 640, 480, offset, 1920 + 320, 30 + 257},
        {5000, 5000, 640, 480, offset, 1920 + 640, 30 + 514},
    };
    for (const Case& c : cases) {
        // No case expects -1, so an output left unwritten fails.
        int x = -1, y = -1;
        vld::PlaceWindow(c.left, c.top, c.width, c.height, c.bounds, x, y);
        EXPECT_EQ(x, c.x) << c.left << "," << c.top;
        EXPECT_EQ(y, c.y) << c.left << "," << c.top;
    }
}

TEST(ScreenGeometry, FitKeepsTheAspectAndCentres) {
    struct Case {
        int ow, oh, pw, ph;
        vld::Rect fit;
    };
    // The smaller ratio sets the scale: 1920 / 640 = 3 and 1080 / 480 = 2.25 give 1440 x 1080, and
    // the 480 left over is split into 240 on each side.
    const std::vector<Case> cases = {
        {640, 480, 640, 480, {0, 0, 640, 480}},
        {1920, 1080, 640, 480, {240, 0, 1440, 1080}},  // pillar-boxed
        {1280, 1024, 640, 480, {0, 32, 1280, 960}},    // letter-boxed
        {1366, 768, 800, 600, {171, 0, 1024, 768}},
        {0, 0, 640, 480, {0, 0, 0, 0}},
    };
    for (const Case& c : cases) {
        vld::Rect r = vld::FitKeepingAspect(c.ow, c.oh, c.pw, c.ph);
        EXPECT_EQ(r.x, c.fit.x) << c.ow << "x" << c.oh;
        EXPECT_EQ(r.y, c.fit.y) << c.ow << "x" << c.oh;
        EXPECT_EQ(r.w, c.fit.w) << c.ow << "x" << c.oh;
        EXPECT_EQ(r.h, c.fit.h) << c.ow << "x" << c.oh;
    }
}

TEST(ScreenGeometry, MousePositionsMapBackToScreenPixels) {
    struct Case {
        int ox, oy, px, py;
    };
    // 640 x 480 shown on 1920 x 1080: scale 2.25, picture from x 240 to 1680.
    const std::vector<Case> cases = {
        {240, 0, 0, 0},
        {1679, 1079, 639, 479},
        {960, 540, 320, 240},
        {242, 2, 0, 0},
        {243, 3, 1, 1},        // 3 / 2.25 = 1.33
        {100, 500, 0, 222},    // on the left border: clamped to the picture
        {1900, 500, 639, 222},
    };
    for (const Case& c : cases) {
        int px, py;
        vld::OutputToPicture(c.ox, c.oy, 1920, 1080, 640, 480, px, py);
        EXPECT_EQ(px, c.px) << c.ox << "," << c.oy;
        EXPECT_EQ(py, c.py) << c.ox << "," << c.oy;
    }
    // Warping to a pixel and reading the mouse back gives the same pixel.
    for (int p : {0, 1, 100, 319, 479, 639}) {
        int ox, oy, px, py;
        // Pixel 1 starts at 240 + 2.25 = 242.25, but 242 reads back as 0, so the warp has to land
        // on 243 or 244. The remainder keeps y inside the 480 rows: 639 becomes 159.
        vld::PictureToOutput(p, p % 480, 1920, 1080, 640, 480, ox, oy);
        vld::OutputToPicture(ox, oy, 1920, 1080, 640, 480, px, py);
        EXPECT_EQ(px, p);
        EXPECT_EQ(py, p % 480);
    }
}

}  // namespace
