// The flight-control display and its flap and hydraulics page: what each
// needle and bar reads, the page turned by a click, and the FLAP display
// that shows page 2 whatever the PFCS shows.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/systems/systems_bed.h"

using namespace systems_test;
using panelhost::Host;

namespace {

constexpr std::size_t PAGE_AREA = 0;
constexpr u32 PAGE1_FIRST = 1, PAGE1_LAST = 8, PAGE2_FIRST = 9, PAGE2_LAST = 18;

// ---------------------------------------------------------------------------
// Readings. The flap page is checked on both displays: PFCS elements 10 to
// 18 are FLAP elements 2 to 10.

struct Reading {
    const char* name;
    u32 pfcs_n;   // element on the PFCS
    u32 variable;
    f64 value;
    f64 reads;
};

void PrintTo(const Reading& r, std::ostream* os) { *os << r.name; }

const Reading readings[] = {
    {"rudder_full_positive_points_at_minus_20", 2, 0x13c, 16384, -20},
    {"rudder_half_negative", 2, 0x13c, -8192, 10},
    {"spoiler_lo_half", 3, 0x146, 8192, 10},
    {"spoiler_li_half", 5, 0x146, 8192, 10},
    {"spoiler_ro_full", 4, 0x147, 16384, 20},
    {"spoiler_ri_full", 6, 0x147, 16384, 20},
    {"left_elevator_full_down", 7, 0x13d, -16384, -20},
    {"right_elevator_quarter", 8, 0x13d, 4096, 5},
    {"flap_up", 10, 0x14a, 0, 0},
    {"flap_full_is_350_tenths", 10, 0x14a, 16383, 350},
    {"flap_15_degrees", 10, 0x14a, 16383.0 * 150 / 350, 150},
    {"brake_pressure_half", 11, 0x143, 16384, 50},
    {"brake_pressure_full", 11, 0x143, 32768, 100},
    {"brake_pressure_beyond_scale_held_at_top", 11, 0x143, 40000, 100},
    {"brake_pressure_negative_held_at_bottom", 11, 0x143, -5, 0},
    {"stby_pressure_half", 12, 0xff, 32768, 50},
    {"pressure_1_full", 13, 0x96, 65536, 100},
    {"pressure_2_beyond_scale", 14, 0xb9, 70000, 100},
    {"pressure_3_negative", 15, 0xdc, -1, 0},
    {"quantity_1_half", 16, 0x97, 8192, 50},
    {"quantity_1_negative", 16, 0x97, -1, 0},
    {"quantity_2_beyond_scale", 17, 0xba, 20000, 100},
    {"quantity_3_stands_at_70_when_empty", 18, 0xdd, 0, 70},
    {"quantity_3_stands_at_70_when_full", 18, 0xdd, 16384, 70},
};

f64 reading(const testbed::TestBed& bed, const std::string& gauge, u32 n) {
    const auto& e = bed.element(gauge, n);
    return e.kind == ELEMENT_SLIDER ? e.y : e.value;
}

class Readings : public ::testing::TestWithParam<Reading> {};

TEST_P(Readings, OnBothDisplays) {
    const Reading& r = GetParam();
    testbed::TestBed bed({"PFCS", "FLAP"});
    bed.set(r.variable, r.value).frame(1000);
    EXPECT_NEAR(reading(bed, "PFCS", r.pfcs_n), r.reads, 1e-9);
    if (r.pfcs_n >= 10) {
        EXPECT_NEAR(reading(bed, "FLAP", r.pfcs_n - 8), r.reads, 1e-9);
    }
}

INSTANTIATE_TEST_SUITE_P(Pfcs, Readings, ::testing::ValuesIn(readings),
                         [](const auto& info) { return std::string(info.param.name); });

// ---------------------------------------------------------------------------
// Pages

std::vector<bool> shown(const testbed::TestBed& bed, const std::string& gauge, u32 count) {
    std::vector<bool> s;
    for (u32 n = 0; n < count; ++n)
        s.push_back(bed.shown(gauge, n));
    return s;
}

std::vector<bool> page(int p) {
    std::vector<bool> s(19, true);
    for (u32 n = PAGE1_FIRST; n <= PAGE2_LAST; ++n)
        s[n] = p == 1 ? n <= PAGE1_LAST : n >= PAGE2_FIRST;
    return s;
}

TEST(PfcsPages, ClickTurnsThePageAtTheNextFrame) {
    testbed::TestBed bed({"PFCS", "FLAP"});
    const std::vector<bool> flap_all(11, true);
    bed.frame(1000);
    EXPECT_EQ(shown(bed, "PFCS", 19), page(1));
    EXPECT_EQ(shown(bed, "FLAP", 11), flap_all);

    bed.click("PFCS", PAGE_AREA, 100, 30);
    EXPECT_EQ(bed.global(MODULE_GLOBAL(pfcs_page)), 1);
    EXPECT_EQ(Host::chain(bed.host().gauge("PFCS"))[PAGE2_FIRST]->image_flags & IMAGE_HIDDEN, IMAGE_HIDDEN)
        << "nothing changes before the next pre-update";
    bed.frame(1055);
    EXPECT_EQ(shown(bed, "PFCS", 19), page(2));
    EXPECT_EQ(shown(bed, "FLAP", 11), flap_all);

    bed.click("PFCS", PAGE_AREA);
    bed.frame(1110);
    EXPECT_EQ(shown(bed, "PFCS", 19), page(1));
    EXPECT_EQ(bed.global(MODULE_GLOBAL(pfcs_page)), 0);
}

TEST(PfcsPages, TwoClicksInOneFrameLeaveThePage) {
    testbed::TestBed bed({"PFCS"});
    bed.frame(1000);
    bed.click("PFCS", PAGE_AREA);
    bed.click("PFCS", PAGE_AREA);
    bed.frame(1055);
    EXPECT_EQ(shown(bed, "PFCS", 19), page(1));
}

// Turning pages only sets and clears the hide bit: every element keeps
// exactly the flags of its table besides it.
TEST(PfcsPages, FlagsRestoredExactly) {
    testbed::TestBed bed({"PFCS"});
    const auto chain = Host::chain(bed.host().gauge("PFCS"));
    for (u32 clock = 1000; clock < 1000 + 4 * 55; clock += 55) {
        bed.click("PFCS", PAGE_AREA);
        bed.frame(clock);
    }
    EXPECT_EQ(chain[0]->image_flags, 0x3u);
    for (u32 n = PAGE1_FIRST; n <= PAGE1_LAST; ++n)
        EXPECT_EQ(chain[n]->image_flags, 0x7u) << n;
    for (u32 n = PAGE2_FIRST; n <= PAGE2_LAST; ++n)
        EXPECT_EQ(chain[n]->image_flags, 0x7u | IMAGE_HIDDEN) << n;
}

}  // namespace
