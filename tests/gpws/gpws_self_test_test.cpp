// The GPWS self-test: its call-outs and lamps to the millisecond from the
// press of GS TEST, and what the two push buttons do around it.
#include <gtest/gtest.h>

#include <string>

#include "tests/gpws/gpws_fixture.h"

using namespace gpws_test;

namespace {

struct TimetableRow {
    u32 t_ms;              // from the press
    const char* callout;   // "" for none
    bool pull_up;
    bool below_gs;
};

// Frames run in this order; each call-out is heard once, at the start of its
// step.
const TimetableRow timetable[] = {
    {0, "glide_slope", true, true},   // both lamps and the glide-slope call-out at once
    {500, "", true, true},
    {999, "", true, true},
    {1000, "", false, true},          // PULL UP dark from 1 s
    {1999, "", false, true},
    {2000, "pullup", true, true},     // first burst, 1.5 s
    {2055, "", true, true},
    {3499, "", true, true},
    {3500, "", false, true},          // 0.5 s dark
    {3999, "", false, true},
    {4000, "pullup", true, true},     // second burst
    {5499, "", true, true},
    {5500, "", false, true},
    {5999, "", false, true},
    {6000, "pullup", true, true},     // third burst
    {7499, "", true, true},
    {7500, "", false, false},         // over
    {9500, "", false, false},
};

void fly_timetable(Gpws& gpws, u32 pressed_at) {
    for (const TimetableRow& row : timetable) {
        gpws.frame(pressed_at + row.t_ms);
        const std::string at = "t = " + std::to_string(row.t_ms) + " ms";
        EXPECT_EQ(gpws.sounds(), callout(row.callout)) << at;
        EXPECT_EQ(gpws.pull_up_lit(), row.pull_up) << at;
        EXPECT_EQ(gpws.below_gs_lit(), row.below_gs) << at;
    }
    EXPECT_EQ(gpws.test_running(), 0.0);
}

TEST(SelfTest, FollowsTheTimetable) {
    Gpws gpws;
    gpws.frame(10000);
    gpws.press_test();
    fly_timetable(gpws, 10000);
}

// A second run after the first ended plays the whole sequence again.
TEST(SelfTest, RunsAgainAfterItEnded) {
    Gpws gpws;
    gpws.frame(10000);
    gpws.press_test();
    gpws.frame(20000);
    EXPECT_EQ(gpws.test_running(), 0.0);
    gpws.press_test();
    fly_timetable(gpws, 20000);
}

// The millisecond clock wraps every 49.7 days; a test pressed just before
// the wrap runs its 7.5 s like any other.
TEST(SelfTest, RunsAcrossTheClockWrap) {
    Gpws gpws;
    const u32 pressed_at = 4294967295u - 2500;
    gpws.frame(pressed_at);
    gpws.press_test();
    fly_timetable(gpws, pressed_at);
}

// Frames need not fall on the step boundaries: the lamps follow the clock
// alone. A burst's call-out is re-armed only in the dark half-second before
// it, so a frame gap that skips that half-second leaves the burst silent.
TEST(SelfTest, JudgedByTheClockNotByFrames) {
    Gpws gpws;
    gpws.frame(0);
    gpws.press_test();
    const struct {
        u32 t_ms;
        const char* callout;
        bool pull_up;
    } rows[] = {
        {700, "glide_slope", true},   // the first frame comes late: still said
        {2600, "pullup", true},       // skipped 1000..2000 entirely
        {4700, "", true},             // skipped the dark half-second that re-arms the call-out: burst silent
        {5600, "", false},
        {6200, "pullup", true},
        {8000, "", false},
    };
    for (const auto& r : rows) {
        gpws.frame(r.t_ms);
        EXPECT_EQ(gpws.sounds(), callout(r.callout)) << r.t_ms;
        EXPECT_EQ(gpws.pull_up_lit(), r.pull_up) << r.t_ms;
    }
}

// A second press ends the test at once: both lamps dark, nothing more said.
TEST(SelfTest, SecondPressEndsIt) {
    Gpws gpws;
    gpws.frame(1000);
    gpws.press_test();
    gpws.frame(3000);   // first burst
    EXPECT_EQ(gpws.sounds(), callout("pullup"));
    ASSERT_TRUE(gpws.pull_up_lit());
    ASSERT_TRUE(gpws.below_gs_lit());

    gpws.press_test();
    EXPECT_EQ(gpws.test_running(), 0.0);
    for (u32 t : {3050u, 5000u, 7000u, 9000u}) {
        gpws.frame(t);
        EXPECT_TRUE(gpws.sounds().empty()) << t;
        EXPECT_FALSE(gpws.pull_up_lit()) << t;
        EXPECT_FALSE(gpws.below_gs_lit()) << t;
    }

    // A third press starts a fresh test from its beginning.
    gpws.press_test();
    fly_timetable(gpws, 9000);
}

// The lamps of a stopped test go out, but a real alert keeps its own.
TEST(SelfTest, StoppingLeavesRealAlertsLit) {
    Gpws gpws;
    gpws.frame(1000);
    gpws.press_test();
    gpws.fly(Flight{.height = 1500, .vertical_speed = -4000}).frame(1100);   // sink rate
    EXPECT_EQ(gpws.sounds(), (std::vector<std::string>{"glide_slope", "sink_rate"}));
    gpws.press_test();
    gpws.frame(3100);   // lit half of the flash
    EXPECT_TRUE(gpws.pull_up_lit());
    EXPECT_FALSE(gpws.below_gs_lit());
    EXPECT_EQ(gpws.sounds(), callout("sink_rate"));
}

const Flight below_the_slope{.height = 500, .gs_received = 1, .gs_deviation = -300};

// During a glide-slope alert GS TEST neither starts nor stops a test.
TEST(SelfTest, PressDuringGlideSlopeAlertDoesNothing) {
    Gpws gpws;
    gpws.fly(below_the_slope).frame(1000);
    ASSERT_TRUE(gpws.below_gs_lit());
    gpws.press_test();
    EXPECT_EQ(gpws.test_running(), 0.0);
    for (u32 t : {1000u, 1500u, 3000u}) {
        gpws.frame(t);
        EXPECT_EQ(gpws.sounds(), callout("glide_slope")) << t;
        EXPECT_FALSE(gpws.pull_up_lit()) << t;   // the test would light it in its first second
    }

}

// Nor does it stop a test that was already running when the alert began.
TEST(SelfTest, PressDuringGlideSlopeAlertDoesNotStopARunningTest) {
    Gpws gpws;
    gpws.frame(1000);
    gpws.press_test();
    gpws.fly(below_the_slope).frame(1500);
    EXPECT_EQ(gpws.sounds(), (std::vector<std::string>{"glide_slope", "glide_slope"}));   // the test's, the alert's
    gpws.press_test();
    EXPECT_EQ(gpws.test_running(), 1.0);
    gpws.frame(2000);
    EXPECT_EQ(gpws.sounds(), callout("glide_slope"));
    gpws.frame(3000);
    EXPECT_EQ(gpws.sounds(), (std::vector<std::string>{"pullup", "glide_slope"}));
    EXPECT_TRUE(gpws.pull_up_lit());
}

// BELOW GS with no alert does nothing: the glide-slope alert stays armed.
TEST(GsCancel, WithoutAlertDoesNothing) {
    Gpws gpws;
    gpws.fly(Flight{.height = 500}).frame(1000);
    gpws.press_gs_cancel();
    EXPECT_EQ(gpws.gs_inhibit(), 0);
    gpws.fly(below_the_slope).frame(1055);
    EXPECT_EQ(gpws.sounds(), callout("glide_slope"));
    EXPECT_TRUE(gpws.below_gs_lit());
}

// BELOW GS during the alert silences it and darkens the lamp for good; GS
// TEST then works even below the slope.
TEST(GsCancel, DuringAlertSilencesItForGood) {
    Gpws gpws;
    gpws.fly(below_the_slope).frame(1000);
    ASSERT_EQ(gpws.sounds(), callout("glide_slope"));
    gpws.press_gs_cancel();
    EXPECT_EQ(gpws.gs_inhibit(), 1);

    const Flight lower{.height = 100, .gs_received = 0, .gs_deviation = -1000};
    for (const Flight& f : {below_the_slope, lower, Flight{.height = 500}, below_the_slope}) {
        gpws.fly(f).frame(gpws.bed.clock() + 1000);
        EXPECT_TRUE(gpws.sounds().empty());
        EXPECT_FALSE(gpws.below_gs_lit());
    }

    gpws.press_test();
    EXPECT_EQ(gpws.test_running(), 1.0);
    gpws.frame(gpws.bed.clock());
    EXPECT_EQ(gpws.sounds(), callout("glide_slope"));   // the test's own call-out
    EXPECT_TRUE(gpws.pull_up_lit());
    EXPECT_TRUE(gpws.below_gs_lit());
}

}  // namespace
