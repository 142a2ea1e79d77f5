// The engine display as the host reads it: its chain of needles and
// readouts, the dial each needle turns on, its empty mouse table and the one
// variable its callback binds.
#include <gtest/gtest.h>

#include <vector>

#include "tests/engine/engine_fixture.h"

using namespace engine_test;
using panelhost::Host;

namespace {

// Every element's kind, bitmap, position, flags, failure list, sources, needle
// dials, text boxes and fonts, as the host reads them, are in the reviewed
// listing tests/e2e/golden/gauges.json (the PanelhostGauges test). What the
// listing cannot show is checked here.

TEST(Efis3Records, EveryElementNamesItsGaugeAndLeavesTheDialAnglesToTheHost) {
    TestBed bed({"EFIS3"});
    GaugeHeader* g = bed.host().gauge("EFIS3");
    ASSERT_NE(g, nullptr);
    const std::vector<ElementHeader*> chain = Host::chain(g);
    ASSERT_EQ(chain.size(), std::size_t{ELEMENT_COUNT});
    for (std::size_t n = 0; n < chain.size(); ++n) {
        SCOPED_TRACE(testing::Message() << "element " << n);
        EXPECT_EQ(chain[n]->gauge, g);
        if (chain[n]->kind != ELEMENT_NEEDLE)
            continue;
        const auto* needle = reinterpret_cast<const NeedleElement*>(chain[n]);
        ASSERT_NE(needle->nonlinearity, nullptr);
        for (u32 i = 0; i < needle->nonlinearity_count; ++i)
            EXPECT_EQ(needle->nonlinearity[i].host_degrees, 0.0) << "point " << i;
    }
}

// Both needles of a pair sit on one pivot and turn on one dial with one
// callback: only the colour of the bitmap differs.
TEST(Efis3Records, NeedlePairsShareTheirDialAndCallback) {
    TestBed bed({"EFIS3"});
    const std::vector<ElementHeader*> chain = Host::chain(bed.host().gauge("EFIS3"));
    const u32 pairs[][2] = {{NH_L_RED, NH_L_WHITE}, {NH_R_RED, NH_R_WHITE},
                            {OIL_P_L_RED, OIL_P_L_WHITE}, {OIL_P_R_RED, OIL_P_R_WHITE}};
    for (const auto& p : pairs) {
        const auto* red = reinterpret_cast<const NeedleElement*>(chain[p[0]]);
        const auto* white = reinterpret_cast<const NeedleElement*>(chain[p[1]]);
        EXPECT_EQ(red->callback, white->callback) << p[0];
        EXPECT_EQ(red->nonlinearity, white->nonlinearity) << p[0];
        EXPECT_EQ(red->header.bitmap, white->header.bitmap + 0x10) << p[0];
    }
}

TEST(Efis3Records, MouseTableHasNoAreas) {
    TestBed bed({"EFIS3"});
    const MOUSERECT* m = bed.host().gauge("EFIS3")->mouse;
    ASSERT_NE(m, nullptr);
    const u32 kinds[] = {MOUSE_PARENT, MOUSE_PARENT_END, MOUSE_END};
    for (std::size_t i = 0; i < std::size(kinds); ++i) {
        EXPECT_EQ(m[i].kind, kinds[i]) << i;
        EXPECT_EQ(m[i].x, 0);
        EXPECT_EQ(m[i].y, 0);
        EXPECT_EQ(m[i].w, 0);
        EXPECT_EQ(m[i].h, 0);
        EXPECT_EQ(m[i].cursor, CURSOR_NONE);
        EXPECT_EQ(m[i].flags, 0u);
        EXPECT_EQ(m[i].key_event, 0u);
        EXPECT_EQ(m[i].callback, nullptr);
    }
    EXPECT_TRUE(Host::mouse_areas(bed.host().gauge("EFIS3")).empty());
}

TEST(Efis3Records, CallbackBindsOnlyTheTriggerVariable) {
    TestBed bed({"EFIS3"});
    EXPECT_EQ(bed.host().bound_ids("EFIS3"), std::vector<u32>{VAR_TRIGGER});
}

}  // namespace
