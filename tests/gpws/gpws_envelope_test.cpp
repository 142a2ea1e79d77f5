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
    int inhibit = 0;           // the pilot has cancelled the glide-slope alert
    const char* callout = "";  // "" for silence
    bool pull_up = false;      // PULL UP lit in the lit half of the flash
    bool below_gs = false;     // BELOW GS lit
};

constexpr double UP = 0;   // gear or flaps up

// Each row names what it changes from the approach defaults of Flight (gear
// down, full flap, 140 kt, no glide slope) and what it expects beyond silence
// and dark lamps.
const EnvelopeCase envelope_cases[] = {
    // Pull up, upper band 1650 < H <= 2450: sloped line 3365 - 5.375 H, capped at -9800.
    {.what = "pull up upper band, just past the line",
     .flight = {.height = 2000, .vertical_speed = -7386}, .callout = "pullup", .pull_up = true},
    {.what = "pull up upper band, just inside the line: sink rate",
     .flight = {.height = 2000, .vertical_speed = -7384}, .callout = "sink_rate", .pull_up = true},
    {.what = "pull up at 2450 ft, just past the cap",
     .flight = {.height = 2450, .vertical_speed = -9800.5}, .callout = "pullup", .pull_up = true},
    {.what = "pull up at 2450 ft, inside the cap: sink rate",
     .flight = {.height = 2450, .vertical_speed = -9799}, .callout = "sink_rate", .pull_up = true},
    {.what = "above 2450 ft nothing sounds", .flight = {.height = 2450.01, .vertical_speed = -20000}},
    // Middle band 1219 < H <= 1650: same line, capped at -5500.
    {.what = "1650 ft is in the middle band (cap -5500)",
     .flight = {.height = 1650, .vertical_speed = -5503}, .callout = "pullup", .pull_up = true},
    {.what = "just above 1650 ft the upper band's line holds",
     .flight = {.height = 1650.01, .vertical_speed = -5503}, .callout = "sink_rate", .pull_up = true},
    {.what = "1500 ft: pull up and sink rate hold, pull up speaks",
     .flight = {.height = 1500, .vertical_speed = -5000}, .callout = "pullup", .pull_up = true},
    {.what = "1500 ft at -4000: sink rate alone",
     .flight = {.height = 1500, .vertical_speed = -4000}, .callout = "sink_rate", .pull_up = true},
    {.what = "1500 ft just past the pull-up line",
     .flight = {.height = 1500, .vertical_speed = -4698}, .callout = "pullup", .pull_up = true},
    {.what = "1500 ft just inside the pull-up line",
     .flight = {.height = 1500, .vertical_speed = -4697}, .callout = "sink_rate", .pull_up = true},
    {.what = "just above 1219 ft the middle band's line (-3187)",
     .flight = {.height = 1219.01, .vertical_speed = -3250}, .callout = "pullup", .pull_up = true},
    {.what = "1219 ft is in the lower band (-3300.4)",
     .flight = {.height = 1219, .vertical_speed = -3250}, .callout = "sink_rate", .pull_up = true},
    // Lower band 30 < H <= 1219: line -1.093 H - 1968, capped at -3300.
    {.what = "500 ft just past the lower line",
     .flight = {.height = 500, .vertical_speed = -2515}, .callout = "pullup", .pull_up = true},
    {.what = "500 ft just inside the lower line",
     .flight = {.height = 500, .vertical_speed = -2514}, .callout = "sink_rate", .pull_up = true},
    {.what = "just above 30 ft past the cap",
     .flight = {.height = 30.01, .vertical_speed = -3301}, .callout = "pullup", .pull_up = true},
    {.what = "30 ft: no pull up, too low for sink rate", .flight = {.height = 30, .vertical_speed = -20000}},

    // Too low terrain, 245 <= H <= 1000: speed > 250 or H < (speed - 160) x 8.4 + 245.
    {.what = "1000 ft at 260 kt descending",
     .flight = {.height = 1000, .vertical_speed = -200, .speed = 260}, .callout = "too_low_terrain", .pull_up = true},
    {.what = "1000.1 ft at 260 kt: above the band", .flight = {.height = 1000.1, .vertical_speed = -200, .speed = 260}},
    {.what = "400 ft at 180 kt: below the speed line (413)",
     .flight = {.height = 400, .vertical_speed = -100, .speed = 180, .gear = UP},
     .callout = "too_low_terrain", .pull_up = true},
    {.what = "413 ft at 180 kt: on the speed line", .flight = {.height = 413, .vertical_speed = -100, .speed = 180}},
    {.what = "412.99 ft at 180 kt",
     .flight = {.height = 412.99, .vertical_speed = -100, .speed = 180}, .callout = "too_low_terrain", .pull_up = true},
    {.what = "245 ft at 160 kt: on the line", .flight = {.height = 245, .vertical_speed = -1, .speed = 160}},
    {.what = "245 ft at 161 kt",
     .flight = {.height = 245, .vertical_speed = -1, .speed = 161}, .callout = "too_low_terrain", .pull_up = true},
    {.what = "level flight never warns of terrain", .flight = {.height = 300, .vertical_speed = 0, .speed = 300}},
    {.what = "the slightest descent does",
     .flight = {.height = 300, .vertical_speed = -0.01, .speed = 300}, .callout = "too_low_terrain", .pull_up = true},
    // Too low terrain, 30 <= H < 245: speed >= 160.
    {.what = "244.99 ft at 160 kt",
     .flight = {.height = 244.99, .vertical_speed = -1, .speed = 160}, .callout = "too_low_terrain", .pull_up = true},
    {.what = "30 ft at 160 kt",
     .flight = {.height = 30, .vertical_speed = -1, .speed = 160}, .callout = "too_low_terrain", .pull_up = true},
    {.what = "29.99 ft at 160 kt", .flight = {.height = 29.99, .vertical_speed = -1, .speed = 160}},
    {.what = "200 ft at 159.99 kt, full flap", .flight = {.height = 200, .vertical_speed = -1, .speed = 159.99}},

    // Too low gear, 50 <= H < 500: speed <= 190, gear not down.
    {.what = "400 ft at 170 kt gear up",
     .flight = {.height = 400, .vertical_speed = -100, .speed = 170, .gear = UP},
     .callout = "too_low_gear", .pull_up = true},
    {.what = "400 ft at 170 kt gear down", .flight = {.height = 400, .vertical_speed = -100, .speed = 170}},
    {.what = "50 ft gear up",
     .flight = {.height = 50, .vertical_speed = -1, .speed = 150, .gear = UP},
     .callout = "too_low_gear", .pull_up = true},
    {.what = "49.99 ft gear up", .flight = {.height = 49.99, .vertical_speed = -1, .speed = 150, .gear = UP}},
    {.what = "499.99 ft gear up",
     .flight = {.height = 499.99, .vertical_speed = -1, .speed = 150, .gear = UP},
     .callout = "too_low_gear", .pull_up = true},
    {.what = "500 ft gear up", .flight = {.height = 500, .vertical_speed = -1, .speed = 150, .gear = UP}},
    {.what = "190 kt gear up",
     .flight = {.height = 498, .vertical_speed = -1, .speed = 190, .gear = UP},
     .callout = "too_low_gear", .pull_up = true},
    {.what = "190.01 kt gear up", .flight = {.height = 498, .vertical_speed = -1, .speed = 190.01, .gear = UP}},
    {.what = "gear almost down",
     .flight = {.height = 300, .vertical_speed = -1, .speed = 150, .gear = 16379.99},
     .callout = "too_low_gear", .pull_up = true},
    {.what = "gear at 16380: neither up nor down",
     .flight = {.height = 200, .vertical_speed = -1, .speed = 150, .flaps = UP, .gear = 16380}},
    {.what = "gear up, climbing", .flight = {.height = 300, .vertical_speed = 0, .speed = 150, .gear = UP}},

    // Too low flaps, 30 <= H < 245: speed < 160, flaps < 8000, gear down.
    {.what = "200 ft flaps 4000",
     .flight = {.height = 200, .vertical_speed = -100, .speed = 150, .flaps = 4000},
     .callout = "too_low_flap", .pull_up = true},
    {.what = "200 ft flaps 8000", .flight = {.height = 200, .vertical_speed = -100, .speed = 150, .flaps = 8000}},
    {.what = "200 ft flaps 7999.99",
     .flight = {.height = 200, .vertical_speed = -100, .speed = 150, .flaps = 7999.99},
     .callout = "too_low_flap", .pull_up = true},
    {.what = "244.99 ft flaps up",
     .flight = {.height = 244.99, .vertical_speed = -1, .speed = 150, .flaps = UP},
     .callout = "too_low_flap", .pull_up = true},
    {.what = "245 ft flaps up", .flight = {.height = 245, .vertical_speed = -1, .speed = 150, .flaps = UP}},
    {.what = "30 ft flaps up",
     .flight = {.height = 30, .vertical_speed = -1, .speed = 150, .flaps = UP},
     .callout = "too_low_flap", .pull_up = true},
    {.what = "29.99 ft flaps up", .flight = {.height = 29.99, .vertical_speed = -1, .speed = 150, .flaps = UP}},
    {.what = "159.99 kt flaps up",
     .flight = {.height = 200, .vertical_speed = -1, .speed = 159.99, .flaps = UP},
     .callout = "too_low_flap", .pull_up = true},
    {.what = "160 kt flaps up: terrain instead",
     .flight = {.height = 200, .vertical_speed = -1, .speed = 160, .flaps = UP},
     .callout = "too_low_terrain", .pull_up = true},
    {.what = "gear just past 16380 counts as down",
     .flight = {.height = 200, .vertical_speed = -1, .speed = 150, .flaps = UP, .gear = 16380.01},
     .callout = "too_low_flap", .pull_up = true},
    {.what = "flaps up, gear down, level", .flight = {.height = 200, .vertical_speed = 0, .speed = 150, .flaps = UP}},

    // Sink rate, 50 <= H <= 2450: V < -5100 or V < -1.708 H - 915.
    {.what = "50 ft just past the line (-1000.4)",
     .flight = {.height = 50, .vertical_speed = -1000.5}, .callout = "sink_rate", .pull_up = true},
    {.what = "50 ft just inside the line", .flight = {.height = 50, .vertical_speed = -1000.3}},
    {.what = "49.99 ft: below the sink-rate band", .flight = {.height = 49.99, .vertical_speed = -2000}},
    {.what = "2450 ft at -5100",
     .flight = {.height = 2450, .vertical_speed = -5100}, .callout = "sink_rate", .pull_up = true},

    // Glide slope, 150 < H < 1000: received, deviation < -100.
    {.what = "500 ft, received, -101",
     .flight = {.height = 500, .vertical_speed = -1, .gs_received = 1, .gs_deviation = -101},
     .callout = "glide_slope", .below_gs = true},
    {.what = "500 ft, not received, -101", .flight = {.height = 500, .vertical_speed = -1, .gs_deviation = -101}},
    {.what = "500 ft, received, -100",
     .flight = {.height = 500, .vertical_speed = -1, .gs_received = 1, .gs_deviation = -100}},
    {.what = "999.99 ft, received, -101",
     .flight = {.height = 999.99, .vertical_speed = 0, .gs_received = 1, .gs_deviation = -101},
     .callout = "glide_slope", .below_gs = true},
    {.what = "1000 ft, received, -101",
     .flight = {.height = 1000, .vertical_speed = 0, .gs_received = 1, .gs_deviation = -101}},
    {.what = "150.01 ft, not received", .flight = {.height = 150.01, .vertical_speed = 0, .gs_deviation = -100.5}},
    {.what = "150.01 ft, received",
     .flight = {.height = 150.01, .vertical_speed = 0, .gs_received = 1, .gs_deviation = -100.5},
     .callout = "glide_slope", .below_gs = true},
    // 50 <= H <= 150: deviation < -100 - 0.9 (150 - H); received not looked at.
    {.what = "150 ft, not received",
     .flight = {.height = 150, .vertical_speed = 0, .gs_deviation = -100.5},
     .callout = "glide_slope", .below_gs = true},
    {.what = "100 ft, -150, not received",
     .flight = {.height = 100, .vertical_speed = 0, .gs_deviation = -150}, .callout = "glide_slope", .below_gs = true},
    {.what = "100 ft, -145 (on the limit)",
     .flight = {.height = 100, .vertical_speed = 0, .gs_received = 1, .gs_deviation = -145}},
    {.what = "100 ft, -140", .flight = {.height = 100, .vertical_speed = 0, .gs_received = 1, .gs_deviation = -140}},
    {.what = "50 ft, -190.1",
     .flight = {.height = 50, .vertical_speed = 0, .gs_deviation = -190.1}, .callout = "glide_slope", .below_gs = true},
    {.what = "49.99 ft, far below",
     .flight = {.height = 49.99, .vertical_speed = 0, .gs_received = 1, .gs_deviation = -500}},
    {.what = "cancelled by the pilot",
     .flight = {.height = 500, .vertical_speed = -1, .gs_received = 1, .gs_deviation = -500}, .inhibit = 1},
    {.what = "cancelled, low band",
     .flight = {.height = 100, .vertical_speed = 0, .gs_received = 1, .gs_deviation = -500}, .inhibit = 1},

    // Where alerts overlap, the first in priority order speaks; the lamps
    // show every alert that holds.
    {.what = "sink rate over glide slope",
     .flight = {.height = 500, .vertical_speed = -2000, .gs_received = 1, .gs_deviation = -200},
     .callout = "sink_rate", .pull_up = true, .below_gs = true},
    {.what = "pull up over glide slope",
     .flight = {.height = 500, .vertical_speed = -3000, .gs_received = 1, .gs_deviation = -200},
     .callout = "pullup", .pull_up = true, .below_gs = true},
    {.what = "too low flaps over glide slope",
     .flight = {.height = 100, .vertical_speed = -1, .speed = 150, .flaps = UP, .gs_deviation = -200},
     .callout = "too_low_flap", .pull_up = true, .below_gs = true},
    {.what = "too low gear over sink rate",
     .flight = {.height = 400, .vertical_speed = -1700, .speed = 150, .gear = UP},
     .callout = "too_low_gear", .pull_up = true},
    {.what = "too low terrain over too low gear and sink rate",
     .flight = {.height = 400, .vertical_speed = -1700, .speed = 180, .gear = UP},
     .callout = "too_low_terrain", .pull_up = true},
    {.what = "pull up over every other alert",
     .flight = {.height = 400, .vertical_speed = -3300.1, .speed = 180, .gear = UP, .gs_received = 1,
                .gs_deviation = -200},
     .callout = "pullup", .pull_up = true, .below_gs = true},
    {.what = "on the ground nothing holds",
     .flight = {.height = 0, .vertical_speed = -10000, .speed = 300, .flaps = UP, .gear = UP, .gs_received = 1,
                .gs_deviation = -1000}},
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
    gpws.fly({.height = 1500, .vertical_speed = -5000});
    for (const auto& p : phases) {
        gpws.frame(p.clock_ms);
        EXPECT_EQ(gpws.pull_up_lit(), p.lit) << "clock " << p.clock_ms;
        EXPECT_EQ(gpws.sounds(), callout("pullup")) << "clock " << p.clock_ms;
    }
}

// The glide-slope alert is a steady amber lamp; it never flashes PULL UP.
TEST(Flash, GlideSlopeAloneNeverLightsPullUp) {
    Gpws gpws;
    gpws.fly({.height = 500, .vertical_speed = 0, .gs_received = 1, .gs_deviation = -300});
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
    gpws.fly({.height = 500, .vertical_speed = -2000, .gs_received = 1, .gs_deviation = -200});
    for (u32 clock : {1100u, 1155u, 1210u}) {
        gpws.frame(clock);
        EXPECT_EQ(gpws.sounds(), callout("sink_rate"));
        EXPECT_TRUE(gpws.pull_up_lit());
        EXPECT_TRUE(gpws.below_gs_lit());
    }
    gpws.fly({.height = 500, .vertical_speed = -500}).frame(1265);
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
