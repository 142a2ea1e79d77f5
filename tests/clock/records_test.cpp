// The clock as the host reads it: its chain, the sweep hand's dial, the
// three mouse areas and the one variable its callback binds.
#include <gtest/gtest.h>

#include <vector>

#include "tests/clock/clock_fixture.h"

using namespace clock_test;
using panelhost::Host;

namespace {

// Every element's kind, bitmap, position, flags, failure list and sources, as
// the host reads them, are in the reviewed listing tests/e2e/golden/gauges.json
// (the PanelhostGauges test); what follows checks what those numbers mean.

TEST(ClkRecords, SecondHandPointsRoundTheDial) {
    TestBed bed({"CLK"});
    const auto* hand = reinterpret_cast<const NeedleElement*>(Host::chain(bed.host().gauge("CLK"))[SECOND_HAND]);
    // Up at 0 and 60, right at 15, down at 30, left at 45, about the dial's
    // centre (98, 96).
    const struct {
        s32 x, y;
        double value;
    } dial[] = {{98, 26, 0}, {168, 96, 15}, {98, 170, 30}, {26, 96, 45}, {98, 26, 60}};
    ASSERT_EQ(hand->nonlinearity_count, std::size(dial));
    for (std::size_t i = 0; i < std::size(dial); ++i) {
        EXPECT_EQ(hand->nonlinearity[i].point.x, dial[i].x) << i;
        EXPECT_EQ(hand->nonlinearity[i].point.y, dial[i].y) << i;
        EXPECT_EQ(hand->nonlinearity[i].value, dial[i].value) << i;
    }
    EXPECT_EQ(hand->max_degrees_per_tick, 0u) << "the hand jumps to each second, unslowed";
}

TEST(ClkRecords, ThreeButtonsUnderOneParent) {
    TestBed bed({"CLK"});
    const MOUSERECT* m = bed.host().gauge("CLK")->mouse;
    ASSERT_NE(m, nullptr);
    EXPECT_EQ(m[0].kind, MOUSE_PARENT);
    EXPECT_EQ(m[0].help_id, 0xab16u);
    EXPECT_EQ(m[0].cursor, CURSOR_NONE);
    EXPECT_EQ(m[0].flags, 0u);
    EXPECT_EQ(m[0].w, 0);
    const s32 boxes[3][4] = {{0, 0, 60, 60}, {141, 144, 50, 50}, {0, 117, 80, 80}};
    for (int i = 0; i < 3; ++i) {
        const MOUSERECT& r = m[1 + i];
        EXPECT_EQ(r.kind, MOUSE_CHILD) << i;
        EXPECT_EQ(r.x, boxes[i][0]) << i;
        EXPECT_EQ(r.y, boxes[i][1]) << i;
        EXPECT_EQ(r.w, boxes[i][2]) << i;
        EXPECT_EQ(r.h, boxes[i][3]) << i;
        EXPECT_EQ(r.cursor, CURSOR_HAND) << i;
        EXPECT_EQ(r.help_id, 0u) << i;
        EXPECT_EQ(r.flags, MOUSE_LEFTSINGLE) << i;
        EXPECT_EQ(r.key_event, 0u) << i;
        EXPECT_NE(r.callback, nullptr) << i;
    }
    EXPECT_EQ(m[4].kind, MOUSE_PARENT_END);
    EXPECT_EQ(m[5].kind, MOUSE_END);
    // The buttons tell the simulator nothing.
    EXPECT_TRUE(bed.click("CLK", CHR_BUTTON).key_events.empty());
}

TEST(ClkRecords, CallbackBindsOnlyTheSeconds) {
    TestBed bed({"CLK"});
    EXPECT_EQ(bed.host().bound_ids("CLK"), std::vector<u32>{VAR_SECONDS});
}

TEST(ClkRecords, TimersStartResetWithEtShown) {
    Clock clock;
    for (ClockTimer* t : {&clock.et(), &clock.chr()}) {
        EXPECT_EQ(t->state, CLOCK_RESET);
        EXPECT_EQ(t->start, 0.0);
        EXPECT_EQ(t->seconds, 0.0);
        EXPECT_EQ(t->minutes, 0.0);
        EXPECT_EQ(t->hours, 0.0);
        EXPECT_EQ(t->minute_armed, 0);
        EXPECT_EQ(t->hour_armed, 0);
    }
    EXPECT_EQ(clock.mode(), 0);
}

}  // namespace
