// The standby attitude indicator and the standby compass.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/attitude/attitude_fixture.h"

using namespace attitude_test;

namespace {

// SATT mouse areas.
constexpr std::size_t BARO_DEC = 0, BARO_INC = 1, STD_BUTTON = 2;

TEST(SattHpaText, KeepsTheFirstFourCharacters) {
    const std::pair<double, const char*> cases[] = {
        {1013.25, "1013"}, {998.3, "998."}, {1050, "1050"}, {0, "0.00"}, {-5, "-5.0"},
    };
    TestBed bed({"SATT"});
    for (const auto& [hpa, text] : cases) {
        bed.set(VAR_HPA, hpa).frame(0);
        EXPECT_EQ(bed.element("SATT", satt::HPA_TEXT).text, text) << hpa;
        EXPECT_EQ(bed.element("SATT", satt::HPA_TEXT).value, hpa);
    }
    bed.global(MODULE_GLOBAL(decision_height)) = 350;
    bed.frame(0);
    EXPECT_EQ(bed.element("SATT", satt::HPA_LABEL).text, "hPa");
    EXPECT_EQ(bed.element("SATT", satt::HPA_LABEL).value, 350);
    EXPECT_EQ(bed.element("SATT", satt::IN_LABEL).text, "IN");
    EXPECT_EQ(bed.element("SATT", satt::IN_LABEL).value, 350);
}

TEST(SattStdButton, SetsStandardPressureOnEveryOtherPress) {
    TestBed bed({"SATT"});
    auto keys = [](const panelhost::ClickResult& r) {
        std::vector<std::pair<u32, u32>> k;
        for (const auto& e : r.key_events)
            k.emplace_back(e.id, e.value);
        return k;
    };
    using Keys = std::vector<std::pair<u32, u32>>;
    EXPECT_EQ(keys(bed.click("SATT", STD_BUTTON)), (Keys{{0x101f8, 16213}}));
    EXPECT_EQ(keys(bed.click("SATT", STD_BUTTON)), Keys{});
    // The BARO knob sends its own events and leaves the latch alone.
    EXPECT_EQ(keys(bed.hold("SATT", BARO_DEC, 3)), (Keys{{0x1015c, 0}, {0x1015c, 0}, {0x1015c, 0}}));
    EXPECT_EQ(keys(bed.click("SATT", BARO_INC)), (Keys{{0x1015b, 0}}));
    EXPECT_EQ(keys(bed.click("SATT", STD_BUTTON)), (Keys{{0x101f8, 16213}}));
    // Held down, the button does not repeat.
    EXPECT_EQ(keys(bed.hold("SATT", STD_BUTTON, 5)), Keys{});
    EXPECT_EQ(bed.global(MODULE_GLOBAL(satt_std_latch)), 0);
}

TEST(SharedRollPointer, EachSideslipBarFollowsItsOwnGaugesPointer) {
    // One roll_pointer_angle serves both gauges; each gauge's sideslip bar
    // must read the pointer its own gauge computed just before it in the same
    // update, whichever gauge the host updates first.
    for (auto order : {std::vector<std::string>{"EADI", "SATT"}, std::vector<std::string>{"SATT", "EADI"}}) {
        TestBed bed(order);
        SCOPED_TRACE(order.front() + " first");
        const double story[][3] = {
            // bank, sideslip, pointer
            {20, 0, 20}, {20, 127, 20}, {340, -63.5, -20}, {90, 127, 60}, {200, 0, -60},
        };
        u32 t = 0;
        for (const auto& s : story) {
            bed.global(MODULE_GLOBAL(roll_pointer_angle)) = 999;   // a stale value must not leak in
            bed.set(VAR_BANK, s[0]).set(VAR_SIDESLIP, s[1]).frame(t += 55);
            for (const char* g : {"EADI", "SATT"}) {
                SCOPED_TRACE(g);
                double pointer = bed.element(g, g == std::string("EADI") ? u32{ROLL_POINTER} : u32{satt::ROLL_POINTER}).value;
                double bar = bed.element(g, g == std::string("EADI") ? u32{SIDESLIP_BAR} : u32{satt::SIDESLIP_BAR}).value;
                EXPECT_DOUBLE_EQ(pointer, s[2]);
                EXPECT_DOUBLE_EQ(bar, pointer + s[1] * 7 / 127);
            }
        }
    }
}

TEST(SattAlone, ComputesItsOwnRollPointer) {
    TestBed bed({"SATT"});
    bed.set(VAR_BANK, 15).set(VAR_SIDESLIP, -127).frame(0);
    EXPECT_EQ(bed.element("SATT", satt::ROLL_POINTER).value, 15);
    EXPECT_DOUBLE_EQ(bed.element("SATT", satt::SIDESLIP_BAR).value, 8);
}

TEST(WcompCard, MovesLeftAsTheHeadingGrows) {
    const double cases[][2] = {{0, 360}, {90, 270}, {359.5, 0.5}, {360, 0}, {360.5, 0}, {-1, 0}, {720, 0}};
    TestBed bed({"WCOMP"});
    for (const auto& c : cases) {
        bed.set(VAR_COMPASS, c[0]).frame(0);
        EXPECT_EQ(bed.element("WCOMP", wcomp::CARD).x, c[1]) << c[0];
        EXPECT_EQ(bed.element("WCOMP", wcomp::CARD).y, 1);
    }
}

}  // namespace
