// Gauges named on the command line (`panelhost render GS1 CLK AP2`) are
// drawn side by side on the backdrop, in the order named, a gap of 8 pixels
// around each, and each looks as it does drawn alone.
#include "tests/render/reading.h"

namespace {

using panelhost::render::Image;
using panelhost::render::Lighting;
using panelhost::render::Renderer;

constexpr int GAP = 8;

}  // namespace

TEST(GaugesSideBySide, EachIsDrawnAsAloneInTheOrderNamedWithAGapAround) {
    const std::vector<std::string> names = {"GS1", "CLK", "AP2"};
    reading::Drawn d(names);
    d.bed.frame(1000);
    const Lighting light{};
    std::vector<Image> alone;
    int width = GAP, tallest = 0;
    for (const std::string& name : names) {
        Renderer own(d.bitmaps);
        alone.push_back(panelhost::render::draw_gauges(own, d.bed.host(), d.bed.last(), {name}, light));
        width += alone.back().w - GAP;
        tallest = std::max(tallest, alone.back().h);
    }
    Renderer together(d.bitmaps);
    const Image side = panelhost::render::draw_gauges(together, d.bed.host(), d.bed.last(), names, light);
    ASSERT_EQ(side.w, width);
    ASSERT_EQ(side.h, tallest);
    int x = GAP;
    for (std::size_t n = 0; n < names.size(); ++n) {
        SCOPED_TRACE(names[n]);
        const Image& own = alone[n];
        const int w = own.w - 2 * GAP, h = own.h - 2 * GAP;
        ASSERT_GT(w, 0);
        int differ = 0;
        for (int y = 0; y < h; ++y)
            for (int i = 0; i < w; ++i)
                differ += side.at(x + i, GAP + y) != own.at(GAP + i, GAP + y);
        EXPECT_EQ(differ, 0) << "pixels of the gauge at x " << x << " not as drawn alone";
        EXPECT_EQ(side.at(x - 1, GAP + h / 2), own.at(GAP - 1, GAP + h / 2)) << "the gap before it: the backdrop";
        x += w + GAP;
    }
}
