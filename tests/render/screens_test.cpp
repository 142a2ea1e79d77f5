// The screens: the whole cockpit places every gauge of the module once, the
// simulator's panel windows between them place every gauge once more, each
// window fits the 1024 x 768 screen it is laid out for, no gauge covers
// another or leaves its screen, and a screen draws each gauge as the
// cockpit draws it.
#include <map>

#include "panelhost/render/screens.h"
#include "tests/render/reading.h"

namespace {

namespace render = panelhost::render;

struct Box {
    std::string gauge;
    int x, y, w, h;
};

// Each gauge's rectangle on `layout`, at its root bitmap's size (as the
// renderer and panel.cfg size it).
std::vector<Box> boxes(testbed::TestBed& bed, const render::Bitmaps& bitmaps, const render::Layout& layout) {
    std::vector<Box> out;
    for (const auto& p : layout.gauges) {
        GaugeHeader* g = bed.host().gauge(p.gauge);
        if (g == nullptr) {
            ADD_FAILURE() << p.gauge << " is placed but the module has no such gauge";
            continue;
        }
        auto chain = panelhost::Host::chain(g);
        const render::Bitmap* root = chain.empty() ? nullptr : bitmaps.find(chain[0]->bitmap);
        out.push_back({p.gauge, p.x, p.y, root ? root->w : int(g->size), root ? root->h : int(g->size)});
    }
    return out;
}

TEST(Screens, EveryGaugeOnceOnTheCockpitAndOnceAcrossTheWindows) {
    testbed::TestBed bed;
    std::map<std::string, int> cockpit, windows;
    for (const auto& s : render::screens())
        for (const auto& p : s.layout.gauges)
            ++(s.window ? windows : cockpit)[p.gauge];
    for (GaugeHeader* g : bed.host().gauges()) {
        EXPECT_EQ(cockpit[g->name], 1) << g->name << " on the cockpit";
        EXPECT_EQ(windows[g->name], 1) << g->name << " across the panel windows";
    }
    EXPECT_EQ(cockpit.size(), bed.host().gauges().size());
    EXPECT_EQ(windows.size(), bed.host().gauges().size());
    ASSERT_NE(render::find_screen("cockpit"), nullptr);
    EXPECT_EQ(render::find_screen("cockpit")->layout.gauges.size(), render::default_layout().gauges.size());
}

TEST(Screens, WindowsFitTheSimulatorsScreenAndGaugesFitTheirScreens) {
    testbed::TestBed bed;
    render::Bitmaps bitmaps(bed.host().module());
    std::map<std::string, std::string> idents, keys;
    int shown = 0;
    for (const auto& s : render::screens()) {
        SCOPED_TRACE(s.name);
        if (s.window) {
            EXPECT_GE(s.win.x, 0);
            EXPECT_GE(s.win.y, 0);
            EXPECT_LE(s.win.x + s.layout.w, render::SIM_SCREEN_W);
            EXPECT_LE(s.win.y + s.layout.h, render::SIM_SCREEN_H);
            EXPECT_TRUE(idents.emplace(s.win.ident, s.name).second) << "ident " << s.win.ident << " twice";
            EXPECT_TRUE(keys.emplace(s.win.key, s.name).second) << "key " << s.win.key << " twice";
            shown += s.win.visible;
        }
        auto b = boxes(bed, bitmaps, s.layout);
        for (std::size_t i = 0; i < b.size(); ++i) {
            EXPECT_TRUE(b[i].x >= 0 && b[i].y >= 0 && b[i].x + b[i].w <= s.layout.w && b[i].y + b[i].h <= s.layout.h)
                << b[i].gauge << " at " << b[i].x << ", " << b[i].y << " leaves the " << s.layout.w << " x "
                << s.layout.h << " screen";
            for (std::size_t k = i + 1; k < b.size(); ++k)
                EXPECT_FALSE(b[i].x < b[k].x + b[k].w && b[k].x < b[i].x + b[i].w && b[i].y < b[k].y + b[k].h &&
                             b[k].y < b[i].y + b[i].h)
                    << b[i].gauge << " and " << b[k].gauge << " overlap";
        }
    }
    // The main panel is open when the flight starts; the pop-ups wait for their keys.
    EXPECT_EQ(shown, 1);
    EXPECT_EQ(idents.count("MAIN_PANEL"), 1u);
}

TEST(Screens, EachWindowDrawsItsGaugesAsTheCockpitDoes) {
    testbed::TestBed bed;
    bed.set(0x3d, 137).set(0x4a, 4321).set(0x50, -12.5).set(0xa, 1);
    bed.frame(1000);
    render::Bitmaps bitmaps(bed.host().module());
    render::Renderer r(bitmaps);
    for (bool night : {false, true}) {
        render::Lighting light{night, night};
        const render::Image cockpit = render::draw_panel(r, bed.host(), bed.last(), light);
        std::map<std::string, Box> on_cockpit;
        for (const auto& b : boxes(bed, bitmaps, render::default_layout()))
            on_cockpit[b.gauge] = b;
        for (const auto& s : render::screens()) {
            SCOPED_TRACE(s.name + (night ? " at night" : " by day"));
            const render::Image img = render::draw_layout(r, bed.host(), bed.last(), s.layout, light);
            ASSERT_EQ(img.w, s.layout.w);
            ASSERT_EQ(img.h, s.layout.h);
            for (const auto& b : boxes(bed, bitmaps, s.layout)) {
                const Box& c = on_cockpit.at(b.gauge);
                int differ = 0;
                for (int y = 0; y < b.h; ++y)
                    for (int x = 0; x < b.w; ++x)
                        differ += img.at(b.x + x, b.y + y) != cockpit.at(c.x + x, c.y + y);
                EXPECT_EQ(differ, 0) << b.gauge << ": pixels unlike the cockpit's";
            }
        }
    }
}

}  // namespace
