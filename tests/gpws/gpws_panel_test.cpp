// The GPWS panel as the host reads it: the chain, the two push buttons and
// the variables its callback binds.
#include <gtest/gtest.h>

#include <vector>

#include "tests/gpws/gpws_fixture.h"

using namespace gpws_test;
using panelhost::Host;

namespace {

TEST(Panel, ChainOfBackgroundAndTwoLamps) {
    testbed::TestBed bed({"GPWS"});
    GaugeHeader* g = bed.host().gauge("GPWS");
    ASSERT_NE(g, nullptr);
    EXPECT_EQ(g->size, 26u);
    EXPECT_NE(g->callback, nullptr);

    struct {
        u32 kind, bitmap;
        s32 x, y;
        u32 flags;
        bool fails;   // key 20, action 3
    } const expected[] = {
        {ELEMENT_STATIC, 0x1450, 0, 0, 0x1, false},
        {ELEMENT_ICON, 0x1470, 2, 28, 0x7, true},   // BELOW GS
        {ELEMENT_ICON, 0x1460, 2, 2, 0x7, true},    // PULL UP / GS TEST
    };
    const std::vector<ElementHeader*> chain = Host::chain(g);
    ASSERT_EQ(chain.size(), std::size(expected));
    for (std::size_t n = 0; n < chain.size(); ++n) {
        const ElementHeader* e = chain[n];
        EXPECT_EQ(e->kind, expected[n].kind) << n;
        EXPECT_EQ(e->bitmap, expected[n].bitmap) << n;
        EXPECT_EQ(e->position.x, expected[n].x) << n;
        EXPECT_EQ(e->position.y, expected[n].y) << n;
        EXPECT_EQ(e->image_flags, expected[n].flags) << n;
        if (expected[n].fails) {
            ASSERT_NE(e->failure, nullptr) << n;
            EXPECT_EQ(e->failure[0].key, 20u);
            EXPECT_EQ(e->failure[0].action, 3u);
            EXPECT_EQ(e->failure[1].key, 0u);
        } else {
            EXPECT_EQ(e->failure, nullptr) << n;
        }
        if (e->kind == ELEMENT_ICON) {
            const auto* icon = reinterpret_cast<const IconElement*>(e);
            EXPECT_EQ(icon->frames, 1u);
            EXPECT_EQ(icon->source.id, 0u);
            EXPECT_EQ(icon->switch_type, 0u);
            EXPECT_NE(icon->callback, nullptr);
        }
    }
}

TEST(Panel, TwoPushButtonsOneAboveTheOther) {
    testbed::TestBed bed({"GPWS"});
    const auto areas = Host::mouse_areas(bed.host().gauge("GPWS"));
    ASSERT_EQ(areas.size(), 2u);
    const s32 boxes[2][4] = {{0, 0, 26, 25}, {0, 27, 26, 25}};
    for (std::size_t i = 0; i < 2; ++i) {
        const MOUSERECT& r = *areas[i].rect;
        EXPECT_EQ(r.x, boxes[i][0]);
        EXPECT_EQ(r.y, boxes[i][1]);
        EXPECT_EQ(r.w, boxes[i][2]);
        EXPECT_EQ(r.h, boxes[i][3]);
        EXPECT_EQ(r.cursor, CURSOR_HAND);
        EXPECT_EQ(r.flags, MOUSE_LEFTSINGLE);
        EXPECT_EQ(r.key_event, 0u);
        EXPECT_NE(r.callback, nullptr);
    }
    // The buttons send no key events and speak nothing themselves.
    const auto click = bed.click("GPWS", TEST_BUTTON);
    EXPECT_TRUE(click.key_events.empty());
    EXPECT_TRUE(click.sounds.empty());
}

// On installation the gauge binds its six variables in this order.
TEST(Panel, BindsItsSixVariablesInOrder) {
    testbed::TestBed bed({"GPWS"});
    const std::vector<u32> expected = {VAR_VERTICAL_SPEED, VAR_AIRSPEED, VAR_FLAPS,
                                       VAR_GS_RECEIVED,    VAR_GS_DEVIATION, VAR_GEAR_LEFT};
    EXPECT_EQ(bed.host().bound_ids(), expected);
}

// The flap record is the one the EADI refreshes too: whichever gauge
// refreshed it last, the GPWS reads the flap position after its own refresh.
TEST(Panel, ReadsFlapsThroughTheSharedRecord) {
    Gpws gpws;
    const Flight flaps_up{.height = 200, .vertical_speed = -100, .speed = 150, .flaps = 0};
    gpws.fly(flaps_up).frame(1000);
    EXPECT_EQ(gpws.bed.global(MODULE_GLOBAL(flaps_var)).value, 0.0);
    EXPECT_EQ(gpws.sounds(), callout("too_low_flap"));
    gpws.bed.set(VAR_FLAPS, 12000).frame(1055);
    EXPECT_EQ(gpws.bed.global(MODULE_GLOBAL(flaps_var)).value, 12000.0);
    EXPECT_TRUE(gpws.sounds().empty());
}

}  // namespace
