// What a viewer is sent of a frame: the rectangles where the cockpit's
// picture changed. A pixel left out of them stays stale on the viewer's
// screen until the gauge changes again, so every changed pixel must be in
// one, and the rectangles must not grow far past what changed.
#include <gtest/gtest.h>

#include <array>
#include <string>
#include <vector>

#include "panelhost/serve/pictures.h"

namespace {

using panelhost::render::Image;
using Rect = std::array<int, 4>;   // x0, y0, x1, y1

struct Change {
    const char* what;
    std::vector<Rect> painted;   // filled with a new colour in the frame after
    Rect area;                   // where the frame is looked at
    bool cut_close = true;       // false: merged rectangles may hold clean pixels
};

// The picture is 320 by 160: ten tiles of 32 pixels across, five down.
const Change CHANGES[] = {
    {"one pixel", {{5, 5, 6, 6}}, {0, 0, 320, 160}},
    {"a needle's trace across three tiles of one band", {{10, 40, 110, 42}}, {0, 0, 320, 160}},
    {"a tape's strip across the whole width", {{0, 70, 320, 90}}, {0, 0, 320, 160}},
    {"two changes apart in one band of tiles", {{3, 3, 8, 8}, {200, 10, 240, 20}}, {0, 0, 320, 160}},
    {"three tiles changed, one clean, two changed", {{0, 100, 96, 104}, {128, 100, 192, 104}}, {0, 0, 320, 160}},
    {"a change over two bands, merged", {{40, 20, 60, 50}}, {0, 0, 320, 160}},
    // The column's tiles and the row's overlap: merged into one box.
    {"the picture's last row and column", {{319, 0, 320, 160}, {0, 159, 320, 160}}, {0, 0, 320, 160}, false},
    {"a gauge's area only, the change partly outside it", {{50, 50, 150, 60}}, {64, 32, 128, 96}},
};

bool inside(const Rect& r, int x, int y) { return x >= r[0] && x < r[2] && y >= r[1] && y < r[3]; }

TEST(Patches, EveryChangedPixelIsSentAndLittleElse) {
    for (const auto& c : CHANGES) {
        SCOPED_TRACE(c.what);
        Image was(320, 160, 0xFF102030u), now = was;
        for (const auto& p : c.painted)
            for (int y = p[1]; y < p[3]; ++y)
                for (int x = p[0]; x < p[2]; ++x)
                    now.px[std::size_t(y) * now.w + x] = 0xFFFFFFFFu;
        const auto rects = panelhost::serve::changed_rects(was, now, c.area);
        long changed = 0, sent = 0;
        for (const auto& r : rects) {
            EXPECT_TRUE(r[0] >= c.area[0] && r[1] >= c.area[1] && r[2] <= c.area[2] && r[3] <= c.area[3] &&
                        r[0] < r[2] && r[1] < r[3])
                << r[0] << "," << r[1] << " to " << r[2] << "," << r[3];
            sent += long(r[2] - r[0]) * (r[3] - r[1]);
        }
        for (int y = c.area[1]; y < c.area[3]; ++y)
            for (int x = c.area[0]; x < c.area[2]; ++x) {
                if (now.at(x, y) == was.at(x, y))
                    continue;
                ++changed;
                bool in = false;
                for (const auto& r : rects)
                    in = in || inside(r, x, y);
                ASSERT_TRUE(in) << "the changed pixel " << x << "," << y << " is in no rectangle";
            }
        // Each rectangle is cut to the pixels that differ: for these shapes
        // what is sent is what changed, give or take the merges' corners.
        if (c.cut_close) {
            EXPECT_LE(sent, 2 * changed + 64);
        }
    }
}

TEST(Patches, NothingChangedSendsNothing) {
    Image was(320, 160, 0xFF102030u);
    EXPECT_TRUE(panelhost::serve::changed_rects(was, was, {0, 0, 320, 160}).empty());
}

}  // namespace
