// The airspeed and altitude tapes, the rolling drums and the barber pole,
// read the way the pilot reads them: a drum stands on its digit and rolls to
// the next only while the count below it carries.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "tests/attitude/attitude_fixture.h"

using namespace attitude_test;

namespace {

struct SpeedDrums {
    double knots;
    double hundreds, tens, units;
};

const SpeedDrums speed_drum_cases[] = {
    {149.5, 90, 55, 5},    // the worked example: tens rolling from 4 to 5
    {0, 100, 100, 0},
    {148.5, 90, 60, 15},   // tens still: 148 kt is not the last knot of the ten
    {149.0, 90, 60, 10},   // tens starts to roll exactly where it stood
    {150, 90, 50, 0},      // rolled onto 5
    {199.5, 85, 5, 5},     // hundreds and tens both rolling
    {200, 80, 100, 0},
    {98.75, 100, 10, 13},
    {99.5, 95, 5, 5},
};

TEST(AirspeedDrums, StandOnTheirDigitAndRollInTheLastKnot) {
    TestBed bed({"EADI"});
    for (const auto& c : speed_drum_cases) {
        bed.set(VAR_AIRSPEED, c.knots).frame(0);
        SCOPED_TRACE(c.knots);
        EXPECT_NEAR(bed.element("EADI", SPEED_DRUM_HUNDREDS).y, c.hundreds, 1e-9);
        EXPECT_NEAR(bed.element("EADI", SPEED_DRUM_TENS).y, c.tens, 1e-9);
        EXPECT_NEAR(bed.element("EADI", SPEED_DRUM_UNITS).y, c.units, 1e-9);
    }
}

struct AltitudeDrums {
    double feet;
    double fine, hundreds, thousands, ten_thousands;
};

const AltitudeDrums altitude_drum_cases[] = {
    {12990, 100, 50, 750, 900},    // worked example: hundreds and thousands rolling
    {9985, 150, 75, 75, 975},      // all three rolling towards 10000
    {0, 0, 1000, 1000, 1000},
    {500, 0, 500, 1000, 1000},     // whole hundreds: the fine drum at 0
    {500.1, 999, 500, 1000, 1000},
    {979, 210, 100, 1000, 1000},   // 21 ft below the thousand: all still
    {980, 200, 100, 1000, 1000},   // 20 ft below: rolling, from where they stood
    {995, 50, 25, 925, 1000},
    {1000, 0, 1000, 900, 1000},    // rolled onto 1000
    {9979, 210, 100, 100, 1000},   // ten thousands still 21 ft short
    {45000, 0, 1000, 500, 600},
};

TEST(AltitudeDrums, RollInTheLast20Feet) {
    TestBed bed({"EADI", "SATT"});
    for (const auto& c : altitude_drum_cases) {
        bed.set(VAR_ALTITUDE, c.feet).frame(0);
        SCOPED_TRACE(c.feet);
        // The standby altimeter's drums run on the same callbacks.
        for (auto [gauge, fine] : {std::pair<const char*, u32>{"EADI", ALT_DRUM_FINE}, {"SATT", 8}}) {
            SCOPED_TRACE(gauge);
            EXPECT_NEAR(bed.element(gauge, fine).y, c.fine, 1e-9);
            EXPECT_NEAR(bed.element(gauge, fine + 1).y, c.hundreds, 1e-9);
            EXPECT_NEAR(bed.element(gauge, fine + 2).y, c.thousands, 1e-9);
            EXPECT_NEAR(bed.element(gauge, fine + 3).y, c.ten_thousands, 1e-9);
        }
    }
}

TEST(Drums, StayOnTheirStripForValuesNoAltimeterMeans) {
    // Below sea level or garbage from the host: the positions mean nothing but
    // stay on the strip, and nothing is undefined.
    TestBed bed({"EADI"});
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    for (double v : {-5.0, -1000.5, -1e12, 1e12, nan, inf, -inf}) {
        bed.set(VAR_ALTITUDE, v).set(VAR_AIRSPEED, v).frame(0);
        SCOPED_TRACE(v);
        for (u32 n : {ALT_DRUM_FINE, ALT_DRUM_HUNDREDS, ALT_DRUM_THOUSANDS, ALT_DRUM_TEN_THOUSANDS}) {
            EXPECT_GE(bed.element("EADI", n).y, 0);
            EXPECT_LE(bed.element("EADI", n).y, 1000);
        }
        for (u32 n : {SPEED_DRUM_UNITS, SPEED_DRUM_TENS, SPEED_DRUM_HUNDREDS}) {
            EXPECT_GE(bed.element("EADI", n).y, 0);
            EXPECT_LE(bed.element("EADI", n).y, 100);
        }
    }
}

struct TapeCase {
    double value;
    double position;
};

TEST(Tapes, StopAtTheEndsOfTheirScale) {
    const TapeCase speed[] = {{0, 450}, {29.9, 450}, {30, 450}, {200, 280}, {450, 30}, {451, 30}};
    const TapeCase altitude[] = {{-100, 45700}, {0, 45700}, {12000, 33700}, {45700, 0}, {50000, 0}};
    TestBed bed({"EADI", "SATT"});
    for (const auto& c : speed) {
        bed.set(VAR_AIRSPEED, c.value).frame(0);
        EXPECT_EQ(bed.element("EADI", SPEED_TAPE).y, c.position) << c.value << " kt";
        EXPECT_EQ(bed.element("SATT", satt::SPEED_TAPE).y, c.position) << c.value << " kt";
    }
    for (const auto& c : altitude) {
        bed.set(VAR_ALTITUDE, c.value).frame(0);
        EXPECT_EQ(bed.element("EADI", ALT_TAPE).y, c.position) << c.value << " ft";
        EXPECT_EQ(bed.element("SATT", satt::ALT_TAPE).y, c.position) << c.value << " ft";
    }
}

struct BarberCase {
    const char* what;
    double gear, flaps;
    double speed_limit_above_250kt;   // where the pole stands, 250 kt on the tape
};

// At 250 kt the pole's offset is the limit minus 250.
const BarberCase barber_cases[] = {
    {"clean: the host's limit (270 kt)", 0, 0, 20},
    {"gear down, flaps up: 210 kt", 16383, 0, -40},
    {"flaps 1 override the gear: 280 kt", 16383, 1, 30},
    {"flaps 2053 still 280 kt", 0, 2053, 30},
    {"flaps 2054: first stage row", 0, 2054, 9.9609851255791},
    {"flaps 6147: end of the first row, 240 kt", 0, 6147, -10},
    {"flaps 6148: second row", 0, 6148, -10.039014874420872},
    {"flaps 10241: 220 kt", 0, 10241, -30},
    {"flaps 10242: third row jumps back to about 229.96 kt", 0, 10242, -20.038948393378774},
    {"flaps 12288: 220 kt", 0, 12288, -30},
    {"flaps 12289: fourth row", 0, 12289, -45.038948393378774},
    {"flaps 14335: 195 kt", 16383, 14335, -55},
    {"flaps 14336: last row", 16383, 14336, -60.00488519785051},
    {"full flap: about 180 kt", 16383, 16383, -70.00488519785051},
};

TEST(BarberPole, FollowsGearAndFlapRows) {
    TestBed bed({"EADI"});
    for (const auto& c : barber_cases) {
        bed.set(VAR_AIRSPEED, 250).set(VAR_MAX_SPEED, 270 * 128).set(VAR_GEAR_LEFT, c.gear).set(VAR_FLAPS, c.flaps);
        bed.frame(0);
        EXPECT_NEAR(bed.element("EADI", SPEED_LIMIT).y, c.speed_limit_above_250kt, 1e-9) << c.what;
    }
}

TEST(BarberPole, StaysWithinItsTravel) {
    TestBed bed({"EADI"});
    bed.set(VAR_MAX_SPEED, 270 * 128).set(VAR_AIRSPEED, 100).frame(0);
    EXPECT_EQ(bed.element("EADI", SPEED_LIMIT).y, 77);
    bed.set(VAR_AIRSPEED, 400).frame(0);
    EXPECT_EQ(bed.element("EADI", SPEED_LIMIT).y, -77);
}

}  // namespace
