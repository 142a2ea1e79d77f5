// The GPS/NAV source switch: its chain, the lever following the simulator's
// selection, and the click that asks the simulator to change it.
#include <gtest/gtest.h>

#include <vector>

#include "tests/navigation/nav_fixture.h"

using namespace nav_test;
using panelhost::Host;

namespace {

TEST(GpsSwitch, ChainAsTheHostReadsIt) {
    struct Row {
        u32 kind, bitmap;
        s32 x, y;
        u32 flags;
        bool fails;   // key 20, action 3
        u32 source, frames;
    };
    const Row rows[] = {
        {ELEMENT_STATIC, 0x1850, 0, 0, 0x3, false, 0, 0},
        {ELEMENT_ICON, 0x1860, 0, 0, 0x4003, true, 0xa, 1},
        {ELEMENT_ICON, 0x1870, 9, 6, 0x3, false, 0x350, 2},
    };
    TestBed bed({"GPS"});
    GaugeHeader* g = bed.host().gauge("GPS");
    EXPECT_EQ(g->size, 42u);
    EXPECT_EQ(g->callback, nullptr);
    const auto chain = Host::chain(g);
    ASSERT_EQ(chain.size(), std::size(rows));
    for (std::size_t n = 0; n < chain.size(); ++n) {
        const ElementHeader* e = chain[n];
        const Row& r = rows[n];
        SCOPED_TRACE(n);
        EXPECT_EQ(e->kind, r.kind);
        EXPECT_EQ(e->bitmap, r.bitmap);
        EXPECT_EQ(e->position.x, r.x);
        EXPECT_EQ(e->position.y, r.y);
        EXPECT_EQ(e->image_flags, r.flags);
        if (r.fails) {
            ASSERT_NE(e->failure, nullptr);
            EXPECT_EQ(e->failure[0].key, 20u);
            EXPECT_EQ(e->failure[0].action, 3u);
            EXPECT_EQ(e->failure[1].key, 0u);
        } else {
            EXPECT_EQ(e->failure, nullptr);
        }
        if (e->kind == ELEMENT_ICON) {
            const auto* icon = reinterpret_cast<const IconElement*>(e);
            EXPECT_EQ(icon->source.id, r.source);
            EXPECT_EQ(icon->frames, r.frames);
            EXPECT_EQ(icon->switch_type, 0u);
        }
    }
}

TEST(GpsSwitch, OneAreaOverTheWholeSwitchSendsTheToggle) {
    TestBed bed({"GPS"});
    const auto areas = Host::mouse_areas(bed.host().gauge("GPS"));
    ASSERT_EQ(areas.size(), 1u);
    const MOUSERECT* r = areas[0].rect;
    EXPECT_EQ((std::vector<s32>{r->x, r->y, r->w, r->h}), (std::vector<s32>{0, 0, 42, 39}));
    EXPECT_EQ(r->cursor, CURSOR_HAND);
    EXPECT_EQ(r->help_id, 0u);
    EXPECT_EQ(r->flags, 0x20000000u);
    EXPECT_EQ(r->callback, nullptr);

    // The module only asks; the lever moves when the simulator answers.
    const auto click = bed.click("GPS", 0, 41, 38);
    ASSERT_EQ(click.key_events.size(), 1u);
    EXPECT_EQ(click.key_events[0].id, KEY_NAV_SOURCE_TOGGLE);
    bed.frame(0);
    EXPECT_EQ(bed.element("GPS", gps::LEVER).value, 0);
}

TEST(GpsSwitch, LeverDownForNavUpForGpsAbsentOtherwise) {
    const double cases[][2] = {{0, 0}, {1, 1}, {0.5, -1}, {2, -1}, {-1, -1}};
    TestBed bed({"GPS"});
    for (const auto& c : cases) {
        bed.set(VAR_GPS_SOURCE, c[0]).frame(0);
        EXPECT_EQ(bed.element("GPS", gps::LEVER).value, c[1]) << c[0];
    }
}

TEST(GpsSwitch, LegendsLitByThePanelLights) {
    TestBed bed({"GPS"});
    bed.set(VAR_PANEL_LIGHTS, 0).frame(0);
    EXPECT_EQ(bed.element("GPS", gps::LIGHTS).value, -1);
    bed.set(VAR_PANEL_LIGHTS, 1).frame(55);
    EXPECT_EQ(bed.element("GPS", gps::LIGHTS).value, 1);
}

}  // namespace
