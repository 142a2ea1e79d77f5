// The autopilot legends along the EADI's top edge, the target altitude and
// its marker, and the altitude-alert chime.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/attitude/attitude_fixture.h"

using namespace attitude_test;

namespace {

constexpr double HIDDEN = -1;

struct LateralCase {
    const char* what;
    double heading, approach, back_course, nav, gps;
    double active;   // 0 HDG, 1 LOC, 2 VOR, 3 LNAV, 4 BC
    double armed;    // 0 LOC, 1 VOR, 2 BC
};

const LateralCase lateral_cases[] = {
    {"nothing engaged", 0, 0, 0, 0, 0, HIDDEN, HIDDEN},
    {"heading", 1, 0, 0, 0, 0, 0, HIDDEN},
    {"heading with approach armed", 1, 1, 0, 0, 0, 0, 0},
    {"heading with back course armed", 1, 1, 1, 0, 0, 0, 2},
    {"heading, back course without approach: nothing armed", 1, 0, 1, 0, 0, 0, HIDDEN},
    {"heading with VOR armed", 1, 0, 0, 1, 0, 0, 1},
    {"heading with LNAV armed shows no armed legend", 1, 0, 0, 1, 1, 0, HIDDEN},
    {"approach", 0, 1, 0, 0, 0, 1, HIDDEN},
    {"nav and approach: LOC comes first", 0, 1, 0, 1, 0, 1, HIDDEN},
    {"VOR", 0, 0, 0, 1, 0, 2, HIDDEN},
    {"LNAV", 0, 0, 0, 1, 1, 3, HIDDEN},
    {"back course", 0, 1, 1, 0, 0, 4, HIDDEN},
    {"back course without approach", 0, 0, 1, 0, 0, 4, HIDDEN},
};

TEST(EadiLateralModes, ShowActiveAndArmedLegends) {
    TestBed bed({"EADI"});
    for (const auto& c : lateral_cases) {
        bed.set(VAR_HEADING_MODE, c.heading).set(VAR_APPROACH, c.approach).set(VAR_BACK_COURSE, c.back_course);
        bed.set(VAR_NAV_MODE, c.nav).set(VAR_GPS_SOURCE, c.gps).frame(0);
        EXPECT_EQ(bed.element("EADI", LATERAL_MODE).value, c.active) << c.what;
        EXPECT_EQ(bed.element("EADI", LATERAL_ARMED).value, c.armed) << c.what;
    }
}

struct VerticalCase {
    const char* what;
    double alt_hold_var, approach;
    int alt_sel, vs_mode;
    double active;   // 0 ALT SEL, 1 ALT, 2 GS
    double gs_armed, vs;
};

const VerticalCase vertical_cases[] = {
    {"nothing", 0, 0, 0, 0, HIDDEN, HIDDEN, HIDDEN},
    {"altitude hold", 1, 0, 0, 0, 1, HIDDEN, HIDDEN},
    {"altitude select", 1, 0, 1, 0, 0, HIDDEN, HIDDEN},
    {"holding with approach: GS armed", 1, 1, 0, 0, 1, 0, HIDDEN},
    {"glide slope captured", 0, 1, 0, 0, 2, HIDDEN, HIDDEN},
    {"hold with the pilot's VS", 1, 0, 0, 2, 1, HIDDEN, 0},
    {"select with the pilot's VS", 1, 0, 1, 2, 0, HIDDEN, 0},
    {"VS computed from speed shows no VS", 1, 0, 0, 1, 1, HIDDEN, HIDDEN},
    {"the pilot's VS without the host's hold", 0, 0, 0, 2, HIDDEN, HIDDEN, HIDDEN},
};

TEST(EadiVerticalModes, ShowActiveArmedAndVsLegends) {
    TestBed bed({"EADI"});
    for (const auto& c : vertical_cases) {
        bed.global(MODULE_GLOBAL(ap_alt_sel)) = c.alt_sel;
        bed.global(MODULE_GLOBAL(ap_vs_mode)) = c.vs_mode;
        bed.set(VAR_ALT_HOLD, c.alt_hold_var).set(VAR_APPROACH, c.approach).frame(0);
        EXPECT_EQ(bed.element("EADI", VERTICAL_MODE).value, c.active) << c.what;
        EXPECT_EQ(bed.element("EADI", GS_ARMED).value, c.gs_armed) << c.what;
        EXPECT_EQ(bed.element("EADI", VS_MODE).value, c.vs) << c.what;
    }
}

struct TargetCase {
    const char* what;
    int alt_sel, alt_hold;
    double preselect, host_target, altitude;
    const char* text;
    double marker;
};

const TargetCase target_cases[] = {
    {"no mode: the host's target", 0, 0, 8000, 12000, 11800, "12000", 200},
    {"select: the preselection, marker on the host's target", 1, 0, 8000, 12000, 11800, " 8000", 200},
    {"hold: the preselection on both", 0, 1, 8000, 12000, 7900, " 8000", 100},
    {"marker stops 480 ft away", 0, 0, 0, 20000, 10000, "20000", 480},
    {"below too", 0, 0, 0, 1000, 10000, " 1000", -480},
    {"six digits are cut to five", 0, 1, 123456, 0, 123000, "12345", 456},
    {"negative target", 0, 0, 0, -500, 0, " -500", -480},
};

TEST(EadiAltitudeTarget, ReadoutAndMarker) {
    TestBed bed({"EADI"});
    for (const auto& c : target_cases) {
        bed.global(MODULE_GLOBAL(ap_alt_sel)) = c.alt_sel;
        bed.global(MODULE_GLOBAL(ap_alt_hold)) = c.alt_hold;
        bed.global(MODULE_GLOBAL(ap_alt_preselect)) = c.preselect;
        bed.set(VAR_ALT_TARGET, c.host_target).set(VAR_ALTITUDE, c.altitude).frame(0);
        EXPECT_EQ(bed.element("EADI", ALT_TARGET_TEXT).text, c.text) << c.what;
        EXPECT_EQ(bed.element("EADI", ALT_TARGET_TEXT).value, c.host_target) << c.what;
        EXPECT_EQ(bed.element("EADI", ALT_MARKER).y, c.marker) << c.what;
    }
}

TEST(EadiVsTarget, ShowsThePilotsVerticalSpeedInFiveCharacters) {
    const struct {
        int vs_mode;
        double target;
        const char* text;
    } cases[] = {
        {2, 1500, " 1500"}, {2, -800, " -800"}, {2, 0, "    0"}, {2, 99999, "99999"},
        {2, 123456, "12345"}, {2, -10000, "-1000"}, {1, 1500, "     "}, {0, 1500, "     "},
    };
    TestBed bed({"EADI"});
    for (const auto& c : cases) {
        bed.global(MODULE_GLOBAL(ap_vs_mode)) = c.vs_mode;
        bed.set(VAR_VS_TARGET, c.target).frame(0);
        EXPECT_EQ(bed.element("EADI", VS_TARGET_TEXT).text, c.text) << c.target;
        EXPECT_EQ(bed.element("EADI", VS_TARGET_TEXT).value, c.target);
    }
}

// ---------------------------------------------------------------------------
// Altitude alert

struct ChimeCase {
    double altitude;   // target 10000 ft
    bool chime;
};

const ChimeCase chime_cases[] = {
    {9000, false},   {9250, false},   {9250.5, true}, {9255, true},   {9259.9, true},  {9260, false},
    {9500, false},   {9740, false},   {9745, true},   {9750, false},  {10000, false},  {10250, false},
    {10255, true},   {10260, false},  {10740, false}, {10745, true},  {10750, false},  {11000, false},
};

TEST(EadiAltitudeAlert, ChimesInFourOpenTenFootBands) {
    TestBed bed({"EADI"});
    for (const auto& c : chime_cases) {
        bed.set(VAR_ALT_TARGET, 10000).set(VAR_ALTITUDE, c.altitude).frame(0);
        EXPECT_EQ(bed.sounds(), c.chime ? std::vector<std::string>{"alt"} : std::vector<std::string>{})
            << c.altitude << " ft";
    }
}

TEST(EadiAltitudeAlert, ComparesWithTheHostTargetWhetherOrNotVsIsShown) {
    TestBed bed({"EADI"});
    bed.global(MODULE_GLOBAL(ap_alt_hold)) = 1;
    bed.global(MODULE_GLOBAL(ap_alt_preselect)) = 5000;
    bed.global(MODULE_GLOBAL(ap_vs_mode)) = 0;   // VS text blank
    bed.set(VAR_ALT_TARGET, 10000).set(VAR_ALTITUDE, 5255).frame(0);
    EXPECT_TRUE(bed.sounds().empty());   // near the preselection, far from the host's target
    bed.set(VAR_ALTITUDE, 9255).frame(55);
    EXPECT_EQ(bed.sounds(), std::vector<std::string>{"alt"});
    EXPECT_EQ(bed.element("EADI", VS_TARGET_TEXT).text, "     ");
}

TEST(EadiAltitudeAlert, ChimesOnceEachWayThroughAClimb) {
    // Climbing at 1500 ft/min towards 10000 ft, one frame every 55 ms
    // (1.375 ft a frame): a chime request in each frame inside a band, none
    // between them.
    TestBed bed({"EADI"});
    bed.set(VAR_ALT_TARGET, 10000);
    std::vector<double> chimed_at;
    double altitude = 9000;
    for (u32 t = 0; altitude < 9800; t += 55, altitude += 1.375) {
        bed.set(VAR_ALTITUDE, altitude).frame(t);
        if (!bed.sounds().empty())
            chimed_at.push_back(altitude);
    }
    ASSERT_FALSE(chimed_at.empty());
    for (double a : chimed_at)
        EXPECT_TRUE((a > 9250 && a < 9260) || (a > 9740 && a < 9750)) << a;
    EXPECT_GE(chimed_at.front(), 9250);
    EXPECT_LE(chimed_at.back(), 9750);
}

}  // namespace
