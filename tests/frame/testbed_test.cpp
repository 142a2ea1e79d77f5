#include <gtest/gtest.h>

#include "module/cockpit_state.h"
#include "tests/testbed/testbed.h"

using testbed::TestBed;

TEST(TestBed, EachBedLoadsAFreshModule) {
    {
        TestBed bed({"EADI"});
        bed.global(MODULE_GLOBAL(decision_height)) = 355.0;
        bed.frame(0);
        EXPECT_EQ(bed.last().gauges.size(), 1u);
    }
    TestBed bed({"EADI"});
    EXPECT_EQ(bed.global(MODULE_GLOBAL(decision_height)), 200.0);
}

TEST(TestBed, InstallsAllGaugesInLinkageOrderByDefault) {
    TestBed bed;
    const auto& f = bed.frame(1000);
    ASSERT_EQ(f.gauges.size(), 26u);
    EXPECT_EQ(f.gauges.front().gauge, "EFIS3");
    EXPECT_EQ(f.gauges.back().gauge, "GS6");
    EXPECT_EQ(f.clock_ms, 1000u);
    EXPECT_EQ(bed.frames(3, 50).clock_ms, 1150u);
}
