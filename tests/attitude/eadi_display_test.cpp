// What the EADI's needles, icons and texts show for given flight values.
#include <gtest/gtest.h>

#include <cstring>
#include <limits>
#include <string>

#include "tests/attitude/attitude_fixture.h"

using namespace attitude_test;

namespace {

// The variable counts 1/256 metre per second (a foot is 0.3048 m).
double vertical_speed_var(double feet_per_minute) { return feet_per_minute * 0.3048 * 256 / 60; }

TEST(EadiVsi, MapsFeetPerMinuteOntoTheCompressedScale) {
    const double cases[][2] = {
        {0, 0},        {500, 25.5},   {1000, 51},    {1500, 56.5},  {2000, 62},  {2500, 64},
        {3000, 66},    {3500, 67.5},  {4000, 69},    {4500, 69.5},  {5000, 70},  {6000, 70},
        {20000, 70},   {-1000, -51},  {-2500, -64},  {-4000, -69},  {-5000, -70}, {-7000, -70},
    };
    TestBed bed({"EADI"});
    for (const auto& c : cases) {
        bed.set(VAR_VERTICAL_SPEED, vertical_speed_var(c[0])).frame(0);
        EXPECT_NEAR(bed.element("EADI", VSI_NEEDLE).rotation, c[1], 1e-6) << c[0] << " ft/min";
    }
}

struct RollCase {
    double bank;       // 0..360 as the host gives it
    double sideslip;   // -127..127
    double pointer, bar;
};

const RollCase roll_cases[] = {
    {0, 0, 0, 0},
    {30, 127, 30, 37},       // full sideslip: 7 degrees along the arc
    {330, -127, -30, -37},
    {61, 0, 60, 60},         // pointer stops at 60 ...
    {61, 127, 60, 67},       // ... and the bar follows the stopped pointer
    {180, 0, -60, -60},      // 180 folds to -180
    {179.9, 0, 60, 60},
    {300, 63.5, -60, -56.5},
    {359, 0, -1, -1},
};

TEST(EadiRollPointer, FoldsAndStopsAt60WithTheSideslipBarUnderIt) {
    TestBed bed({"EADI"});
    for (const auto& c : roll_cases) {
        bed.set(VAR_BANK, c.bank).set(VAR_SIDESLIP, c.sideslip).frame(0);
        SCOPED_TRACE(testing::Message() << "bank " << c.bank << " slip " << c.sideslip);
        EXPECT_NEAR(bed.element("EADI", ROLL_POINTER).value, c.pointer, 1e-9);
        EXPECT_NEAR(bed.element("EADI", SIDESLIP_BAR).value, c.bar, 1e-9);
    }
}

TEST(EadiAttitudeSphere, PitchStopsAt45Degrees) {
    const double cases[][2] = {{0, 0}, {12.5, 12.5}, {45, 45}, {60, 45}, {-90, -45}};
    TestBed bed({"EADI", "SATT"});
    for (const auto& c : cases) {
        bed.set(VAR_PITCH, c[0]).frame(0);
        EXPECT_EQ(bed.element("EADI", ATTITUDE_SPHERE).y, c[1]) << c[0];
        EXPECT_EQ(bed.element("SATT", satt::ATTITUDE_SPHERE).y, c[1]) << c[0];
    }
}

TEST(EadiMarker, ShowsOuterMiddleInnerAndNothingElse) {
    const double cases[][2] = {{0, -1}, {1, 0}, {2, 1}, {3, 2}, {4, -1}, {1.5, -1}, {-1, -1}};
    TestBed bed({"EADI"});
    for (const auto& c : cases) {
        bed.set(VAR_MARKER, c[0]).frame(0);
        EXPECT_EQ(bed.element("EADI", MARKER).value, c[1]) << c[0];
    }
}

// ---------------------------------------------------------------------------
// Texts

TEST(EadiDhText, ShowsTheSettingInThreeCharacters) {
    const std::pair<double, const char*> cases[] = {
        {200, "200"}, {0, "  0"}, {5, "  5"}, {95, " 95"}, {995, "995"},
        {1000, " 1K"},   // four digits do not fit: the top setting reads 1K
    };
    TestBed bed({"EADI"});
    for (const auto& [dh, text] : cases) {
        bed.global(MODULE_GLOBAL(decision_height)) = dh;
        bed.frame(0);
        EXPECT_EQ(bed.element("EADI", DH_TEXT).text, text) << dh;
        EXPECT_EQ(bed.element("EADI", DH_TEXT).value, dh);
        // Both labels hand the host the decision height as their value.
        EXPECT_EQ(bed.element("EADI", DH_LABEL).text, "DH");
        EXPECT_EQ(bed.element("EADI", DH_LABEL).value, dh);
        EXPECT_EQ(bed.element("EADI", BARO_LABEL).text, "IN");
        EXPECT_EQ(bed.element("EADI", BARO_LABEL).value, dh);
    }
}

TEST(EadiRaText, IsRightAlignedInFourCharacters) {
    const std::pair<double, const char*> cases[] = {
        {0.5, "  0 "}, {7.5, "  7 "}, {42.5, " 42 "}, {99.5, " 99 "}, {420.5, " 420"},
        {2400.5, "2400"}, {-3.5, "  -3"}, {12345.5, "1234"},
    };
    TestBed bed({"EADI"});
    for (const auto& [feet, text] : cases) {
        set_radio_altitude(bed, feet);
        bed.frame(0);
        EXPECT_EQ(bed.element("EADI", RA_TEXT).text, text) << feet << " ft";
    }
}

TEST(BaroText, ShowsInchesWithTwoDecimals) {
    const std::pair<double, const char*> cases[] = {
        {29.92, "29.92"}, {31, "31.00"}, {9.5, "9.50"}, {100.25, "100.2"},
    };
    TestBed bed({"EADI", "SATT"});
    for (const auto& [inhg, text] : cases) {
        bed.set(VAR_INHG, inhg).frame(0);
        EXPECT_EQ(bed.element("EADI", BARO_TEXT).text, text) << inhg;
        EXPECT_EQ(bed.element("SATT", satt::INHG_TEXT).text, text) << inhg;
        EXPECT_EQ(bed.element("EADI", BARO_TEXT).value, inhg);
    }
}

TEST(EadiTexts, NeverWriteBeyondTheirCharacterCount) {
    // Hostile values in every variable a text reads; the host's guard bytes
    // after each buffer catch a write past it, and every text stays within
    // its count.
    const double nan = std::numeric_limits<double>::quiet_NaN();
    TestBed bed({"EADI", "SATT"});
    for (double v : {nan, 1e300, -1e300, -2147483648.0, 4294967296.0}) {
        bed.global(MODULE_GLOBAL(decision_height)) = v;
        bed.global(MODULE_GLOBAL(ap_alt_preselect)) = v;
        bed.global(MODULE_GLOBAL(ap_vs_mode)) = 2;
        bed.set(VAR_INHG, v).set(VAR_HPA, v).set(VAR_ALT_TARGET, v).set(VAR_VS_TARGET, v);
        bed.set(VAR_ALTITUDE_M, v).set(VAR_ALTITUDE, v).frame(0);
        for (const auto& g : bed.last().gauges)
            for (const auto& e : g.elements)
                if (e.kind == ELEMENT_STRING) {
                    auto* s = as<StringElement>(panelhost::Host::chain(bed.host().gauge(g.gauge))[e.n]);
                    EXPECT_LE(e.text.size(), s->char_count) << g.gauge << " element " << e.n << " at " << v;
                }
    }
}

}  // namespace
