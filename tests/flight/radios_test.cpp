// The radio geometry against cases worked by hand on the flat-earth frame
// about the airport (runway 27 threshold at 47 N 8 E, 500 ft): a foot north
// is 1/364,567.2 deg of latitude, a foot east 1/248,631 deg of longitude.
#include <gtest/gtest.h>

#include <cmath>

#include "panelhost/flight/radios.h"

namespace {

using panelhost::flight::Position;
using panelhost::flight::RadioReadings;
using panelhost::flight::read_radios;

constexpr double FT_PER_NM = 6076.12;
constexpr double TAN3 = 0.0524078;   // tan 3 deg

// A place given in feet east and north of the threshold.
Position at(double east_ft, double north_ft, double altitude_ft, double heading_deg) {
    return {47.0 + north_ft / 364567.2, 8.0 + east_ft / 248631.0, altitude_ft, heading_deg};
}

TEST(Radios, OnTheLocalizerAndGlideSlopeFiveMilesOut) {
    // 5 nm east of the threshold, heading 270, on the 3 deg path from the
    // glide-slope antenna 1,000 ft past the threshold: 1,644.6 ft above it.
    double east = 5 * FT_PER_NM;
    RadioReadings r = read_radios(at(east, 0, 500 + TAN3 * (east + 1000), 270));
    EXPECT_TRUE(r.nav_received);
    EXPECT_TRUE(r.gs_received);
    EXPECT_NEAR(r.cdi, 0, 0.1);
    EXPECT_NEAR(r.gs_deviation, 0, 0.5);
    EXPECT_EQ(r.nav_frequency_bcd, 0x1090u);
    EXPECT_EQ(r.nav_ident, "IKRV");
    EXPECT_EQ(r.nav_kind_bits, 0x80u);
    EXPECT_DOUBLE_EQ(r.nav_course_deg, 270);
    // DME with the glide slope: sqrt(31,380.6^2 + 1,644.6^2) ft = 5.1716 nm.
    EXPECT_NEAR(r.dme1_nm, 5.1716, 0.001);
    // The NDB at the outer marker, 4 nm ahead on the centre line.
    EXPECT_TRUE(r.adf_valid);
    EXPECT_NEAR(r.adf_relative_deg, 0, 0.01);
    // The VOR 8 nm out on 060 from the threshold: (42,097, 24,304.5) ft.
    // From the aircraft (30,380.6, 0): atan2(11,716.4, 24,304.5) = 25.74 deg
    // true, 115.74 deg right of the nose; 26,981 ft away horizontally, 1,244.6
    // ft below: 4.4454 nm.
    EXPECT_TRUE(r.vor2_valid);
    EXPECT_NEAR(r.vor2_relative_deg, 115.74, 0.02);
    EXPECT_NEAR(r.dme2_nm, 4.4454, 0.001);
    EXPECT_EQ(r.marker, 0);
}

struct Deviation {
    const char* what;
    double radial_deg;         // from the localizer antenna, 7,000 ft west of the threshold
    double distance_nm;        // from it
    double below_path_deg;     // under the 3 deg path seen from the glide-slope antenna
    double cdi, gs;            // worked out by hand
    double loc_deg, gs_deg;    // the angles behind them, not limited to the needles' travel
};

const Deviation deviations[] = {
    // 1 deg south of the centre line heading west: the course lies right,
    // 1 / 2.5 of full scale.
    {"one degree left of the centre line", 91.0, 6.0, 0.0, 50.8, 0.0, 1.0, 0.0},
    {"one degree right of the centre line", 89.0, 6.0, 0.0, -50.8, 0.0, -1.0, 0.0},
    {"past full scale", 96.0, 6.0, 0.0, 127.0, 0.0, 6.0, 0.0},
    // One dot (0.35 deg) low is half of full scale downward.
    {"one dot below the glide slope", 90.0, 6.0, 0.35, 0.0, -63.5, 0.0, -0.35},
    {"far below the glide slope", 90.0, 6.0, 1.5, 0.0, -127.0, 0.0, -1.5},
};

TEST(Radios, DeviationsFromTheLocalizerAndGlideSlope) {
    for (const Deviation& d : deviations) {
        SCOPED_TRACE(d.what);
        const double pi = std::acos(-1.0);
        double from_loc = d.distance_nm * FT_PER_NM;
        double east = -7000 + std::sin(d.radial_deg * pi / 180) * from_loc;
        double north = std::cos(d.radial_deg * pi / 180) * from_loc;
        double from_gs = std::hypot(east + 1000, north);
        double height = std::tan((3.0 - d.below_path_deg) * pi / 180) * from_gs;
        RadioReadings r = read_radios(at(east, north, 500 + height, 270));
        EXPECT_NEAR(r.cdi, d.cdi, 0.2);
        EXPECT_NEAR(r.gs_deviation, d.gs, 0.5);
        // What the autopilot is given: the angles, and the distances across
        // the ground to the antennas that make feet of them.
        EXPECT_NEAR(r.loc_deviation_deg, d.loc_deg, 0.005);
        EXPECT_NEAR(r.gs_deviation_deg, d.gs_deg, 0.005);
        EXPECT_NEAR(r.loc_distance_ft, from_loc, 0.5);
        EXPECT_NEAR(r.gs_distance_ft, from_gs, 0.5);
    }
}

struct Coverage {
    const char* what;
    double east_ft, north_ft, altitude_ft;
    bool nav, gs, adf, vor;
    int marker;
};

const Coverage coverage[] = {
    // west of the localizer antenna: behind it, no course, no slope
    {"behind the localizer", -20000, 0, 3000, false, false, true, true, 0},
    // 20 nm east: beyond the localizer's 18 nm
    {"beyond the localizer", 20 * FT_PER_NM, 0, 6000, false, false, true, true, 0},
    // 45 deg off the course seen from the localizer, 3 nm out
    {"outside the localizer's sector", 11000, 13000, 2000, false, false, true, true, 0},
    // 9 deg off the course: the localizer still, the glide slope not
    {"outside the glide slope's sector", 15000, 3550, 1500, true, false, true, true, 0},
    // taking off from runway 27: 2,000 ft past the glide-slope antenna (1,000
    // ft past the threshold), still in front of the localizer: no slope
    {"departing past the glide-slope antenna", -3000, 0, 700, true, false, true, true, 0},
    // over the outer marker at 1,300 ft, over the middle marker at 200 ft
    {"over the outer marker", 24304.5, 0, 1800, true, true, true, true, 1},
    {"over the middle marker", 3500, 0, 700, true, true, true, true, 2},
    // 45 nm from the VOR
    {"beyond the VOR", 42097 + 45 * FT_PER_NM, 24304.5, 9000, false, false, false, false, 0},
};

TEST(Radios, WhereEachStationIsReceived) {
    for (const Coverage& c : coverage) {
        SCOPED_TRACE(c.what);
        RadioReadings r = read_radios(at(c.east_ft, c.north_ft, c.altitude_ft, 270));
        EXPECT_EQ(r.nav_received, c.nav);
        EXPECT_EQ(r.gs_received, c.gs);
        EXPECT_EQ(r.adf_valid, c.adf);
        EXPECT_EQ(r.vor2_valid, c.vor);
        EXPECT_EQ(r.marker, c.marker);
        if (!c.nav) {
            EXPECT_EQ(r.cdi, 0);   // no station: the needle rests in the middle
        }
        if (!c.vor) {
            EXPECT_EQ(r.dme2_nm, 0);
        }
    }
}

// The ILS's DME (abeam the touchdown zone, 1,000 ft in from the threshold)
// reads the slant distance out to 25 nm on the approach, and goes blank
// beyond: a pilot joining from further out sees no distance until then.
TEST(Radios, TheIlsDmeReadsOutToItsRange) {
    struct Case {
        double nm_out;     // east of the DME, level with it
        double reads_nm;   // 0: blank
    } cases[] = {
        {5.0, 5.0},
        {24.9, 24.9},
        {25.2, 0},
        {30.0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.nm_out);
        RadioReadings r = read_radios(at(-1000 + c.nm_out * FT_PER_NM, 0, 500, 270));
        EXPECT_NEAR(r.dme1_nm, c.reads_nm, 0.01);
    }
}

TEST(Radios, BearingsFollowTheHeading) {
    // Abeam the NDB 2 nm north of it: the beacon is due south; heading 270
    // puts it 90 deg left (270 relative), heading 090 90 deg right.
    Position p = at(24304.5, 2 * FT_PER_NM, 2000, 270);
    EXPECT_NEAR(read_radios(p).adf_relative_deg, 270, 0.01);
    p.heading_deg = 90;
    EXPECT_NEAR(read_radios(p).adf_relative_deg, 90, 0.01);
    p.heading_deg = 180;
    EXPECT_NEAR(read_radios(p).adf_relative_deg, 0, 0.01);
}

}  // namespace
