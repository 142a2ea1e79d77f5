// The ND: its chain as the host reads it, the rose and its symbols, the
// readouts at the left and top right, and the frame logic that picks the
// deviation presentation and the glide-slope diamond one frame late and
// estimates the true airspeed.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "tests/navigation/nav_fixture.h"

using namespace nav_test;
using panelhost::Host;

namespace {

// ---------------------------------------------------------------------------
// The chain

// Every element's kind, bitmap, position, flags, failure list and sources, as
// the host reads them, are in the reviewed listing tests/e2e/golden/gauges.json
// (the PanelhostGauges test); what follows checks what those numbers mean.

TEST(NdChain, DeviationScalesAndStringFields) {
    TestBed bed({"ND"});
    const auto chain = Host::chain(bed.host().gauge("ND"));
    auto sprite = [&](u32 n) { return reinterpret_cast<const SpriteElement*>(chain[n]); };
    // Full scale moves a bar 47 px: 127 NAV units, 1 GPS unit.
    for (u32 n : {nd::NAV_BAR_HOLLOW, nd::NAV_BAR_FILLED}) {
        EXPECT_EQ(sprite(n)->source_x.id, 0x28u) << n;
        EXPECT_DOUBLE_EQ(sprite(n)->scale_x * 127, -47) << n;
    }
    EXPECT_EQ(sprite(nd::GPS_BAR)->source_x.id, 0x351u);
    EXPECT_EQ(sprite(nd::GPS_BAR)->scale_x, -47);
    for (u32 n : {nd::GS_DIAMOND_HOLLOW, nd::GS_DIAMOND_FILLED})
        EXPECT_DOUBLE_EQ(reinterpret_cast<const SliderElement*>(chain[n])->scale_y, 0.3937) << n;
    EXPECT_EQ(reinterpret_cast<const NeedleElement*>(chain[nd::WIND_ARROW])->max_degrees_per_tick, 6u);

    struct StringRow {
        u32 n;
        s32 w, h;
        u32 chars, colour, second_source;
    };
    const StringRow rows[] = {
        {nd::HEADING_TEXT, 36, 18, 3, 0xffffff, 0},   {nd::GS_TEXT, 27, 23, 3, 0xfafafa, 0},
        {nd::TAS_TEXT, 27, 23, 3, 0xffffff, 0},       {nd::WIND_TEXT, 27, 23, 3, 0xffffff, 0x157},
        {nd::DME1, 45, 20, 5, 0xfafafa, 0},           {nd::DME2, 45, 20, 5, 0xfafafa, 0},
        {nd::COURSE_TEXT, 27, 18, 3, 0xffffff, 0},    {nd::WAYPOINT_DISTANCE, 70, 20, 7, 0x8c00f0, 0},
        {nd::WAYPOINT_ID, 50, 20, 5, 0x8c00f0, 0},
    };
    for (const auto& r : rows) {
        const auto* s = reinterpret_cast<const StringElement*>(chain[r.n]);
        SCOPED_TRACE(r.n);
        EXPECT_EQ(s->box_w, r.w);
        EXPECT_EQ(s->box_h, r.h);
        EXPECT_EQ(s->char_count, r.chars);
        EXPECT_EQ(s->text_color, r.colour);
        EXPECT_EQ(s->source[1].id, r.second_source);
    }
}

TEST(NdRecords, TwelveInTheirOrder) {
    TestBed bed({"ND"});
    EXPECT_EQ(bed.host().bound_ids("ND"),
              (std::vector<u32>{0x54, 0x2e, 0x28, 0x2c, 0x29, 0x3d, 0x49, 0x52, 0x3c, 0x14, 0x3a, 0x350}));
}

// ---------------------------------------------------------------------------
// Rose and symbols

struct AngleCase {
    double heading, selected, course, track_rad;
    double rose, bug, course_symbols, track;
};

const AngleCase angle_cases[] = {
    // heading 90 and everything set to 90: 269, 360, 358
    {90, 90, 90, M_PI, 269, 360, 358, 90},
    // the track line: 0 + 359 + 1 = 360 comes round at exactly 360
    {0, 0, 0, 0, 359, 360, 358, 0},
    {0, 0, 2, M_PI / 2, 359, 360, 0, 90},
    {0, 0, 1, -M_PI / 2, 359, 360, 359, 270},
    // nothing comes round below 0, and the rose and the bug never
    {350, 10, 340, 0, 9, 20, 348, 10},
    {360, 359, 0, 0, -1, 359, -2, 0},
};

TEST(NdAngles, RoseBugCourseSymbolsAndTrack) {
    TestBed bed({"ND"});
    for (const auto& c : angle_cases) {
        bed.set(VAR_HEADING, c.heading).set(VAR_SELECTED_HEADING, c.selected).set(VAR_COURSE, c.course);
        bed.set(VAR_TRACK, c.track_rad).frame(0);
        SCOPED_TRACE(testing::Message() << "heading " << c.heading << " selected " << c.selected << " course "
                                        << c.course << " track " << c.track_rad);
        EXPECT_DOUBLE_EQ(bed.element("ND", nd::ROSE).rotation, c.rose);
        EXPECT_DOUBLE_EQ(bed.element("ND", nd::HEADING_BUG).rotation, c.bug);
        for (u32 n : {nd::COURSE_ARROW, nd::NAV_BAR_HOLLOW, nd::NAV_BAR_FILLED, nd::GPS_BAR})
            EXPECT_DOUBLE_EQ(bed.element("ND", n).rotation, c.course_symbols) << n;
        // The factor is a hair above 180/pi: 90 degrees of track come out 90.000000003.
        EXPECT_NEAR(bed.element("ND", nd::TRACK_LINE).rotation, c.track, 1e-7);
    }
}

TEST(NdAngles, BearingPointersPassTheirValues) {
    TestBed bed({"ND"});
    bed.set(VAR_HEADING, 77).set(VAR_ADF_BEARING, 12.5).set(VAR_VOR2_BEARING, 200).frame(0);
    EXPECT_EQ(bed.element("ND", nd::ADF_POINTER).rotation, 12.5);
    EXPECT_EQ(bed.element("ND", nd::VOR2_POINTER).rotation, 200);
}

struct WindCase {
    double direction, variation, heading;
    double arrow;
};

TEST(NdWind, ArrowPointsDownwindRelativeToTheNose) {
    const WindCase cases[] = {
        {270, 0, 0, 90},     // 270 - 180 + 360 = 450, comes round once
        {180, 0, 0, 360},    // exactly 360 stays
        {180.5, 0, 0, 0.5},
        {0, 0, 0, 180},
        {90, 10, 45, 215},   // 90 - 10 - 180 + 314 + 1
        {0, 0, 359, -179},
    };
    TestBed bed({"ND"});
    for (const auto& c : cases) {
        bed.set(VAR_WIND_DIRECTION, c.direction).set(VAR_VARIATION, c.variation).set(VAR_HEADING, c.heading);
        bed.frame(0);
        EXPECT_DOUBLE_EQ(bed.element("ND", nd::WIND_ARROW).value, c.arrow)
            << c.direction << " var " << c.variation << " hdg " << c.heading;
    }
}

TEST(NdWind, SpeedRoundsUpFromSixTenthsAndNoWindReadsDashes) {
    struct Case {
        double speed, direction, variation, no_wind;
        const char* text;
        double value;   // the direction after the variation
    };
    const Case cases[] = {
        {12.7, 270, 0, 0, " 13", 270.4},
        {12.5, 270, 0, 0, " 12", 270.4},
        {0, 0, 0, 0, "  0", 0.4},
        {120, 350, -20, 0, "120", 10.4},   // 370.4 comes round
        {5, 0, 10, 0, "  5", 0},           // below 0 stops at 0
        {12.7, 270, 0, 1, "---", 270.4},
    };
    TestBed bed({"ND"});
    for (const auto& c : cases) {
        bed.set(VAR_WIND_SPEED, c.speed).set(VAR_WIND_DIRECTION, c.direction).set(VAR_VARIATION, c.variation);
        bed.set(VAR_NO_WIND, c.no_wind).frame(0);
        SCOPED_TRACE(testing::Message() << c.speed << " kt from " << c.direction << " no-wind " << c.no_wind);
        EXPECT_EQ(text(bed, "ND", nd::WIND_TEXT), c.text);
        EXPECT_NEAR(bed.element("ND", nd::WIND_TEXT).value, c.value, 1e-9);
        // The arrow follows the condition in the same frame.
        EXPECT_EQ(bed.shown("ND", nd::WIND_ARROW), c.no_wind == 0);
    }
}

// ---------------------------------------------------------------------------
// Readouts

TEST(NdHeading, RoundedWithNorthReading360) {
    struct Case {
        double heading;
        const char* text;
        double value;
    };
    const Case cases[] = {
        {0.2, "360", 360},   {359.6, "360", 360}, {89.5, "090", 90}, {359.4, "359", 359.9},
        {0, "360", 360},     {-0.5, "360", 360},  {0.6, "001", 1},   {0.99, "001", 1},
        {1.0, "001", 1.5},   {180.2, "180", 180.7},
    };
    TestBed bed({"ND"});
    for (const auto& c : cases) {
        bed.set(VAR_HEADING, c.heading).frame(0);
        EXPECT_EQ(text(bed, "ND", nd::HEADING_TEXT), c.text) << c.heading;
        EXPECT_NEAR(bed.element("ND", nd::HEADING_TEXT).value, c.value, 1e-9) << c.heading;
    }
}

TEST(NdSpeeds, GroundSpeedRightAlignedInKnots) {
    struct Case {
        double mps;
        const char* text;
    };
    const Case cases[] = {
        {0, "  0"}, {5.1, "  9"}, {5.2, " 10"}, {51.4, " 99"}, {51.5, "100"}, {257.1, "499"},
        {257.2, "500"},               // exactly 500 kt: the factor is 1/0.5144
        {5.143999999999999, " 10"},   // exactly 10 kt: two digits
        {51.44, "100"},               // exactly 100 kt: three
    };
    TestBed bed({"ND"});
    for (const auto& c : cases) {
        bed.set(VAR_GROUND_SPEED, c.mps).frame(0);
        EXPECT_EQ(text(bed, "ND", nd::GS_TEXT), c.text) << c.mps;
        EXPECT_DOUBLE_EQ(bed.element("ND", nd::GS_TEXT).value, c.mps * 1.944012441679627);
    }
}

struct TasCase {
    double feet;
    double factor;
};

TEST(NdSpeeds, TrueAirspeedGrowsWithAltitudeAndJumpsAbove26000Feet) {
    const TasCase cases[] = {
        {0, 1},
        {10000, 1.156},
        {26000, 1.4056},
        {26000.01, 1.4727},   // the power rule: about 4.8 % more than just below
        {30000, 1.5631},
    };
    TestBed bed({"ND"});
    bed.set(VAR_AIRSPEED, 200);
    for (const auto& c : cases) {
        bed.set(VAR_ALTITUDE_M, c.feet / 3.2804).frame(0);
        const double tas = bed.global(MODULE_GLOBAL(nd_true_airspeed_kt));
        EXPECT_NEAR(tas / 200, c.factor, 1e-4) << c.feet << " ft";
        // The readout shows this frame's estimate.
        EXPECT_EQ(bed.element("ND", nd::TAS_TEXT).value, tas) << c.feet << " ft";
    }
    bed.set(VAR_ALTITUDE_M, 10000 / 3.2804).frame(0);
    EXPECT_EQ(text(bed, "ND", nd::TAS_TEXT), "231");
    bed.set(VAR_AIRSPEED, 8).frame(0);
    EXPECT_EQ(text(bed, "ND", nd::TAS_TEXT), "  9");
    bed.set(VAR_AIRSPEED, 60).frame(0);
    EXPECT_EQ(text(bed, "ND", nd::TAS_TEXT), " 69");
}

TEST(NdWaypoint, DistanceAndIdentifierOnlyWithTheGpsSource) {
    struct Case {
        double gps, metres;
        const char* ident;
        const char* distance;
        double value;
        const char* id_text;
    };
    const Case cases[] = {
        {1, 1900000, "KSEA", "999.9NM", 999, " KSEA"},   // whole part capped, tenths from 1025.9
        {1, 18500, "ALPHA", "  9.9NM", 18500 * 0.000539957, "ALPHA"},
        {1, 0, "WAYPOINT", "  0.0NM", 0, "WAYPO"},
        {1, 2e7, "", "999.1NM", 999, "     "},          // half-way round the world: 10799.1 NM
        {0, 18500, "ALPHA", " ----NM", 18500 * 0.000539957, "-----"},
        {0, 1900000, "KSEA", " ----NM", 999, "-----"},
    };
    TestBed bed({"ND"});
    for (const auto& c : cases) {
        bed.set(VAR_GPS_SOURCE, c.gps).set(VAR_GPS_DISTANCE, c.metres).set_text(VAR_GPS_IDENT, c.ident).frame(0);
        SCOPED_TRACE(testing::Message() << "gps " << c.gps << " " << c.metres << " m " << c.ident);
        EXPECT_EQ(text(bed, "ND", nd::WAYPOINT_DISTANCE), c.distance);
        EXPECT_NEAR(bed.element("ND", nd::WAYPOINT_DISTANCE).value, c.value, 1e-9);
        EXPECT_EQ(text(bed, "ND", nd::WAYPOINT_ID), c.id_text);
    }
}

TEST(NdDme, BothDistancesAndTheCourseReadout) {
    TestBed bed({"ND"});
    bed.set(VAR_DME1, 12.34).set(VAR_DME2, 0).set(VAR_COURSE, 5.9).frame(0);
    EXPECT_EQ(text(bed, "ND", nd::DME1), " 12.3");
    EXPECT_EQ(text(bed, "ND", nd::DME2), "---.-");
    EXPECT_EQ(text(bed, "ND", nd::COURSE_TEXT), "005");
    bed.set(VAR_ADF_VALID, 1).set(VAR_VOR2_VALID, 0).frame(55);
    EXPECT_EQ(bed.element("ND", nd::ADF_LEGEND).value, 0);
    EXPECT_EQ(bed.element("ND", nd::VOR2_LEGEND).value, -1);
}

// ---------------------------------------------------------------------------
// Deviation presentation

struct NavCase {
    double gps;
    u32 bits;
    double deviation;
    int state;
};

const NavCase nav_cases[] = {
    {0, 0x80, 114, 2},    {0, 0x80, 115, 1},   {0, 0x80, -115, 1},   {0, 0x80, -114.9, 2},
    {0, 0x81, 120, 1},    {0, 0x01, 0, 1},     {0, 0x01, 127, 1},    {0, 0x04, 50, 1},
    {0, 0x02, 10, 0},     {0, 0x08, 0, 0},     {0, 0x40, 0, 0},      {0, 0x00, 0, 0},
    {1, 0x00, 0, 3},      {1, 0x80, 127, 3},   {0.5, 0x02, 0, 3},
};

TEST(NdDeviation, StateFromSourceStationAndDeviationShownNextFrame) {
    TestBed bed({"ND"});
    for (const auto& c : nav_cases) {
        bed.set(VAR_GPS_SOURCE, c.gps).set_bits(VAR_NAV_FLAGS, c.bits).set(VAR_COURSE_DEVIATION, c.deviation);
        bed.frame(0);
        SCOPED_TRACE(testing::Message() << "gps " << c.gps << " bits 0x" << std::hex << c.bits << std::dec << " dev "
                                        << c.deviation);
        EXPECT_EQ(bed.global(MODULE_GLOBAL(nd_nav_display_state)), c.state);
        bed.frame(55);
        EXPECT_EQ(bed.shown("ND", nd::COURSE_ARROW), c.state != 0);
        EXPECT_EQ(bed.shown("ND", nd::NAV_BAR_HOLLOW), c.state == 1);
        EXPECT_EQ(bed.shown("ND", nd::NAV_BAR_FILLED), c.state == 2);
        EXPECT_EQ(bed.shown("ND", nd::GPS_BAR), c.state == 3);
    }
}

TEST(NdDeviation, NavBarPassesTheDeviationOnlyForAUsableStation) {
    const std::pair<u32, double> cases[] = {
        {0x80, -60}, {0x04, -60}, {0x02, -60}, {0x01, -60}, {0x08, -127}, {0x40, -127}, {0x00, -127},
    };
    TestBed bed({"ND"});
    bed.set(VAR_COURSE_DEVIATION, -60).set(VAR_GPS_DEVIATION, 0.5);
    for (const auto& [bits, x] : cases) {
        bed.set_bits(VAR_NAV_FLAGS, bits).frame(0);
        EXPECT_EQ(bed.element("ND", nd::NAV_BAR_HOLLOW).x, x) << std::hex << bits;
        EXPECT_EQ(bed.element("ND", nd::NAV_BAR_FILLED).x, x) << std::hex << bits;
        EXPECT_EQ(bed.element("ND", nd::GPS_BAR).x, 0.5);
    }
}

struct GsCase {
    double received, deviation;
    int state;
};

TEST(NdGlideSlope, FilledInside100HollowAtTheEdgeNoneWithoutSignal) {
    const GsCase cases[] = {
        {1, 99.9, 2}, {1, -99.9, 2}, {1, 0, 2}, {1, 100, 1}, {1, -100, 1}, {1, 127, 1}, {0, 0, 0}, {0, 150, 0},
    };
    TestBed bed({"ND"});
    for (const auto& c : cases) {
        bed.set(VAR_GS_RECEIVED, c.received).set(VAR_GS_DEVIATION, c.deviation).frame(0);
        SCOPED_TRACE(testing::Message() << "received " << c.received << " dev " << c.deviation);
        EXPECT_EQ(bed.global(MODULE_GLOBAL(nd_gs_display_state)), c.state);
        bed.frame(55);
        EXPECT_EQ(bed.shown("ND", nd::GS_DIAMOND_HOLLOW), c.state == 1);
        EXPECT_EQ(bed.shown("ND", nd::GS_DIAMOND_FILLED), c.state == 2);
        EXPECT_EQ(bed.element("ND", nd::GS_SCALE).value, c.received != 0 ? 1 : -1);
        EXPECT_EQ(bed.element("ND", nd::GS_DIAMOND_FILLED).y, c.deviation);
    }
}

TEST(NdDeviation, ChangesReachTheScreenOneFrameLate) {
    struct Step {
        u32 bits;
        double gps, gs_received;
        bool arrow, hollow, filled, gps_bar, diamond;
    };
    const Step story[] = {
        {0x80, 0, 1, false, false, false, false, false},   // first frame: nothing decided yet
        {0x80, 0, 1, true, false, true, false, true},      // localizer, on the glide slope
        {0x80, 1, 1, true, false, true, false, true},      // GPS selected: still the localizer bar
        {0x80, 1, 0, true, false, false, true, true},      // GPS bar; glide slope lost: diamond one frame more
        {0x00, 0, 0, true, false, false, true, false},
        {0x00, 0, 0, false, false, false, false, false},
    };
    TestBed bed({"ND"});
    u32 t = 0;
    for (const auto& s : story) {
        bed.set_bits(VAR_NAV_FLAGS, s.bits).set(VAR_GPS_SOURCE, s.gps).set(VAR_GS_RECEIVED, s.gs_received);
        bed.frame(t += 55);
        SCOPED_TRACE(t);
        EXPECT_EQ(bed.shown("ND", nd::COURSE_ARROW), s.arrow);
        EXPECT_EQ(bed.shown("ND", nd::NAV_BAR_HOLLOW), s.hollow);
        EXPECT_EQ(bed.shown("ND", nd::NAV_BAR_FILLED), s.filled);
        EXPECT_EQ(bed.shown("ND", nd::GPS_BAR), s.gps_bar);
        EXPECT_EQ(bed.shown("ND", nd::GS_DIAMOND_FILLED), s.diamond);
        EXPECT_FALSE(bed.shown("ND", nd::GS_DIAMOND_HOLLOW));
    }
}

}  // namespace
