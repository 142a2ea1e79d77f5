// Which call-out the GPWS asks for, and which lamps it lights, across the
// edges of every alert band and where bands overlap.
#include <gtest/gtest.h>

#include <cctype>
#include <string>

#include "tests/gpws/gpws_fixture.h"

using namespace gpws_test;

namespace {

struct EnvelopeCase {
    const char* what;
    Flight flight;
    int inhibit;              // the pilot has cancelled the glide-slope alert
    const char* callout;      // "" for silence
    bool pull_up;             // PULL UP lit in the lit half of the flash
    bool below_gs;            // BELOW GS lit
};

// Builds a flight from the approach defaults.
Flight at(double h, double v, double speed = 140, double flaps = FLAPS_FULL, double gear = GEAR_DOWN,
          double gs_received = 0, double gs_deviation = 0) {
    return Flight{h, v, speed, flaps, gear, gs_received, gs_deviation};
}

constexpr double UP = 0;   // gear or flaps up

const EnvelopeCase envelope_cases[] = {
    // Pull up, upper band 1650 < H <= 2450: sloped line 3365 - 5.375 H, capped at -9800.
    {"pull up upper band, just past the line", at(2000, -7386), 0, "pullup", true, false},
    {"pull up upper band, just inside the line: sink rate", at(2000, -7384), 0, "sink_rate", true, false},
    {"pull up at 2450 ft, just past the cap", at(2450, -9800.5), 0, "pullup", true, false},
    {"pull up at 2450 ft, inside the cap: sink rate", at(2450, -9799), 0, "sink_rate", true, false},
    {"above 2450 ft nothing sounds", at(2450.01, -20000), 0, "", false, false},
    // Middle band 1219 < H <= 1650: same line, capped at -5500.
    {"1650 ft is in the middle band (cap -5500)", at(1650, -5503), 0, "pullup", true, false},
    {"just above 1650 ft the upper band's line holds", at(1650.01, -5503), 0, "sink_rate", true, false},
    {"1500 ft: pull up and sink rate hold, pull up speaks", at(1500, -5000), 0, "pullup", true, false},
    {"1500 ft at -4000: sink rate alone", at(1500, -4000), 0, "sink_rate", true, false},
    {"1500 ft just past the pull-up line", at(1500, -4698), 0, "pullup", true, false},
    {"1500 ft just inside the pull-up line", at(1500, -4697), 0, "sink_rate", true, false},
    {"just above 1219 ft the middle band's line (-3187)", at(1219.01, -3250), 0, "pullup", true, false},
    {"1219 ft is in the lower band (-3300.4)", at(1219, -3250), 0, "sink_rate", true, false},
    // Lower band 30 < H <= 1219: line -1.093 H - 1968, capped at -3300.
    {"500 ft just past the lower line", at(500, -2515), 0, "pullup", true, false},
    {"500 ft just inside the lower line", at(500, -2514), 0, "sink_rate", true, false},
    {"just above 30 ft past the cap", at(30.01, -3301), 0, "pullup", true, false},
    {"30 ft: no pull up, too low for sink rate", at(30, -20000), 0, "", false, false},

    // Too low terrain, 245 <= H <= 1000: speed > 250 or H < (speed - 160) x 8.4 + 245.
    {"1000 ft at 260 kt descending", at(1000, -200, 260), 0, "too_low_terrain", true, false},
    {"1000.1 ft at 260 kt: above the band", at(1000.1, -200, 260), 0, "", false, false},
    {"400 ft at 180 kt: below the speed line (413)", at(400, -100, 180, FLAPS_FULL, UP), 0, "too_low_terrain", true,
     false},
    {"413 ft at 180 kt: on the speed line", at(413, -100, 180), 0, "", false, false},
    {"412.99 ft at 180 kt", at(412.99, -100, 180), 0, "too_low_terrain", true, false},
    {"245 ft at 160 kt: on the line", at(245, -1, 160), 0, "", false, false},
    {"245 ft at 161 kt", at(245, -1, 161), 0, "too_low_terrain", true, false},
    {"level flight never warns of terrain", at(300, 0, 300), 0, "", false, false},
    {"the slightest descent does", at(300, -0.01, 300), 0, "too_low_terrain", true, false},
    // Too low terrain, 30 <= H < 245: speed >= 160.
    {"244.99 ft at 160 kt", at(244.99, -1, 160), 0, "too_low_terrain", true, false},
    {"30 ft at 160 kt", at(30, -1, 160), 0, "too_low_terrain", true, false},
    {"29.99 ft at 160 kt", at(29.99, -1, 160), 0, "", false, false},
    {"200 ft at 159.99 kt, full flap", at(200, -1, 159.99), 0, "", false, false},

    // Too low gear, 50 <= H < 500: speed <= 190, gear not down.
    {"400 ft at 170 kt gear up", at(400, -100, 170, FLAPS_FULL, UP), 0, "too_low_gear", true, false},
    {"400 ft at 170 kt gear down", at(400, -100, 170), 0, "", false, false},
    {"50 ft gear up", at(50, -1, 150, FLAPS_FULL, UP), 0, "too_low_gear", true, false},
    {"49.99 ft gear up", at(49.99, -1, 150, FLAPS_FULL, UP), 0, "", false, false},
    {"499.99 ft gear up", at(499.99, -1, 150, FLAPS_FULL, UP), 0, "too_low_gear", true, false},
    {"500 ft gear up", at(500, -1, 150, FLAPS_FULL, UP), 0, "", false, false},
    {"190 kt gear up", at(498, -1, 190, FLAPS_FULL, UP), 0, "too_low_gear", true, false},
    {"190.01 kt gear up", at(498, -1, 190.01, FLAPS_FULL, UP), 0, "", false, false},
    {"gear almost down", at(300, -1, 150, FLAPS_FULL, 16379.99), 0, "too_low_gear", true, false},
    {"gear at 16380: neither up nor down", at(200, -1, 150, UP, 16380), 0, "", false, false},
    {"gear up, climbing", at(300, 0, 150, FLAPS_FULL, UP), 0, "", false, false},

    // Too low flaps, 30 <= H < 245: speed < 160, flaps < 8000, gear down.
    {"200 ft flaps 4000", at(200, -100, 150, 4000), 0, "too_low_flap", true, false},
    {"200 ft flaps 8000", at(200, -100, 150, 8000), 0, "", false, false},
    {"200 ft flaps 7999.99", at(200, -100, 150, 7999.99), 0, "too_low_flap", true, false},
    {"244.99 ft flaps up", at(244.99, -1, 150, UP), 0, "too_low_flap", true, false},
    {"245 ft flaps up", at(245, -1, 150, UP), 0, "", false, false},
    {"30 ft flaps up", at(30, -1, 150, UP), 0, "too_low_flap", true, false},
    {"29.99 ft flaps up", at(29.99, -1, 150, UP), 0, "", false, false},
    {"159.99 kt flaps up", at(200, -1, 159.99, UP), 0, "too_low_flap", true, false},
    {"160 kt flaps up: terrain instead", at(200, -1, 160, UP), 0, "too_low_terrain", true, false},
    {"gear just past 16380 counts as down", at(200, -1, 150, UP, 16380.01), 0, "too_low_flap", true, false},
    {"flaps up, gear down, level", at(200, 0, 150, UP), 0, "", false, false},

    // Sink rate, 50 <= H <= 2450: V < -5100 or V < -1.708 H - 915.
    {"50 ft just past the line (-1000.4)", at(50, -1000.5), 0, "sink_rate", true, false},
    {"50 ft just inside the line", at(50, -1000.3), 0, "", false, false},
    {"49.99 ft: below the sink-rate band", at(49.99, -2000), 0, "", false, false},
    {"2450 ft at -5100", at(2450, -5100), 0, "sink_rate", true, false},

    // Glide slope, 150 < H < 1000: received, deviation < -100.
    {"500 ft, received, -101", at(500, -1, 140, FLAPS_FULL, GEAR_DOWN, 1, -101), 0, "glide_slope", false, true},
    {"500 ft, not received, -101", at(500, -1, 140, FLAPS_FULL, GEAR_DOWN, 0, -101), 0, "", false, false},
    {"500 ft, received, -100", at(500, -1, 140, FLAPS_FULL, GEAR_DOWN, 1, -100), 0, "", false, false},
    {"999.99 ft, received, -101", at(999.99, 0, 140, FLAPS_FULL, GEAR_DOWN, 1, -101), 0, "glide_slope", false, true},
    {"1000 ft, received, -101", at(1000, 0, 140, FLAPS_FULL, GEAR_DOWN, 1, -101), 0, "", false, false},
    {"150.01 ft, not received", at(150.01, 0, 140, FLAPS_FULL, GEAR_DOWN, 0, -100.5), 0, "", false, false},
    {"150.01 ft, received", at(150.01, 0, 140, FLAPS_FULL, GEAR_DOWN, 1, -100.5), 0, "glide_slope", false, true},
    // 50 <= H <= 150: deviation < -100 - 0.9 (150 - H); received not looked at.
    {"150 ft, not received", at(150, 0, 140, FLAPS_FULL, GEAR_DOWN, 0, -100.5), 0, "glide_slope", false, true},
    {"100 ft, -150, not received", at(100, 0, 140, FLAPS_FULL, GEAR_DOWN, 0, -150), 0, "glide_slope", false, true},
    {"100 ft, -145 (on the limit)", at(100, 0, 140, FLAPS_FULL, GEAR_DOWN, 1, -145), 0, "", false, false},
    {"100 ft, -140", at(100, 0, 140, FLAPS_FULL, GEAR_DOWN, 1, -140), 0, "", false, false},
    {"50 ft, -190.1", at(50, 0, 140, FLAPS_FULL, GEAR_DOWN, 0, -190.1), 0, "glide_slope", false, true},
    {"49.99 ft, far below", at(49.99, 0, 140, FLAPS_FULL, GEAR_DOWN, 1, -500), 0, "", false, false},
    {"cancelled by the pilot", at(500, -1, 140, FLAPS_FULL, GEAR_DOWN, 1, -500), 1, "", false, false},
    {"cancelled, low band", at(100, 0, 140, FLAPS_FULL, GEAR_DOWN, 1, -500), 1, "", false, false},

    // Where alerts overlap, the first in priority order speaks; the lamps
    // show every alert that holds.
    {"sink rate over glide slope", at(500, -2000, 140, FLAPS_FULL, GEAR_DOWN, 1, -200), 0, "sink_rate", true, true},
    {"pull up over glide slope", at(500, -3000, 140, FLAPS_FULL, GEAR_DOWN, 1, -200), 0, "pullup", true, true},
    {"too low flaps over glide slope", at(100, -1, 150, UP, GEAR_DOWN, 0, -200), 0, "too_low_flap", true, true},
    {"too low gear over sink rate", at(400, -1700, 150, FLAPS_FULL, UP), 0, "too_low_gear", true, false},
    {"too low terrain over too low gear and sink rate", at(400, -1700, 180, FLAPS_FULL, UP), 0, "too_low_terrain",
     true, false},
    {"pull up over every other alert", at(400, -3300.1, 180, FLAPS_FULL, UP, 1, -200), 0, "pullup", true, true},
    {"on the ground nothing holds", at(0, -10000, 300, UP, UP, 1, -1000), 0, "", false, false},
};

class Envelope : public ::testing::TestWithParam<EnvelopeCase> {};

TEST_P(Envelope, AsksForOneCalloutAndLightsTheLamps) {
    const EnvelopeCase& c = GetParam();
    Gpws gpws;
    gpws.gs_inhibit() = c.inhibit;
    gpws.fly(c.flight).frame(1500);   // the lit half of the flash
    EXPECT_EQ(gpws.sounds(), callout(c.callout));
    EXPECT_EQ(gpws.pull_up_lit(), c.pull_up);
    EXPECT_EQ(gpws.below_gs_lit(), c.below_gs);

    // The same flight in the dark half: PULL UP dark, the rest unchanged.
    gpws.frame(2500);
    EXPECT_EQ(gpws.sounds(), callout(c.callout));
    EXPECT_FALSE(gpws.pull_up_lit());
    EXPECT_EQ(gpws.below_gs_lit(), c.below_gs);
}

std::string case_name(const ::testing::TestParamInfo<EnvelopeCase>& info) {
    std::string name;
    for (const char* p = info.param.what; *p; ++p)
        name += std::isalnum(static_cast<unsigned char>(*p)) ? *p : '_';
    return std::to_string(info.index) + "_" + name;
}

INSTANTIATE_TEST_SUITE_P(Bands, Envelope, ::testing::ValuesIn(envelope_cases), case_name);

// PULL UP flashes one second on, one second off, on the system clock.
TEST(Flash, PullUpFollowsTheClock) {
    struct {
        u32 clock_ms;
        bool lit;
    } const phases[] = {
        {0, false},    {1000, false}, {1001, true},     {1999, true},     {2000, false},
        {3000, false}, {3001, true},  {4294967295u, true},   // 4294967295 % 2000 = 1295
    };
    Gpws gpws;
    gpws.fly(at(1500, -5000));
    for (const auto& p : phases) {
        gpws.frame(p.clock_ms);
        EXPECT_EQ(gpws.pull_up_lit(), p.lit) << "clock " << p.clock_ms;
        EXPECT_EQ(gpws.sounds(), callout("pullup")) << "clock " << p.clock_ms;
    }
}

// The glide-slope alert is a steady amber lamp; it never flashes PULL UP.
TEST(Flash, GlideSlopeAloneNeverLightsPullUp) {
    Gpws gpws;
    gpws.fly(at(500, 0, 140, FLAPS_FULL, GEAR_DOWN, 1, -300));
    for (u32 clock = 0; clock < 4000; clock += 250) {
        gpws.frame(clock);
        EXPECT_FALSE(gpws.pull_up_lit()) << "clock " << clock;
        EXPECT_TRUE(gpws.below_gs_lit()) << "clock " << clock;
    }
}

// An alert that holds asks for its call-out every frame (the sound device
// lets it play on), and the lamps go out the frame it stops holding.
TEST(Alerts, RepeatWhileTheyHoldAndClearWhenThey) {
    Gpws gpws;
    gpws.fly(at(500, -2000, 140, FLAPS_FULL, GEAR_DOWN, 1, -200));
    for (u32 clock : {1100u, 1155u, 1210u}) {
        gpws.frame(clock);
        EXPECT_EQ(gpws.sounds(), callout("sink_rate"));
        EXPECT_TRUE(gpws.pull_up_lit());
        EXPECT_TRUE(gpws.below_gs_lit());
    }
    gpws.fly(at(500, -500)).frame(1265);
    EXPECT_TRUE(gpws.sounds().empty());
    EXPECT_FALSE(gpws.pull_up_lit());
    EXPECT_FALSE(gpws.below_gs_lit());
}

// Without an EADI nobody publishes the radio altitude: it stays 0 and the
// GPWS stays silent whatever else the sensors say.
TEST(Alerts, SilentWithoutRadioAltitude) {
    testbed::TestBed bed({"GPWS"});
    bed.set(VAR_VERTICAL_SPEED, -10000 / FPM_PER_VS_UNIT).set(VAR_AIRSPEED, 300).set(VAR_GS_DEVIATION, -1000);
    bed.frame(1500);
    EXPECT_TRUE(bed.sounds().empty());
    EXPECT_EQ(bed.element("GPWS", PULL_UP_LAMP).value, -1.0);
    EXPECT_EQ(bed.element("GPWS", BELOW_GS_LAMP).value, -1.0);
}

}  // namespace
