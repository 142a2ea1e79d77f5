// The clock as the pilot uses it: GMT in the upper window, the ET and CHR
// timers in the lower one, started, stopped and reset with the buttons, and
// counted from the simulator's seconds as they come round every minute.
#include <gtest/gtest.h>

#include <ostream>
#include <string>

#include "tests/clock/clock_fixture.h"

using namespace clock_test;

namespace {

// ---------------------------------------------------------------------------
// GMT window and lit legends

TEST(ClkGmt, ShowsTheSimulatorsHoursAndMinutes) {
    const struct {
        double hours, minutes;
        const char* shown;
    } cases[] = {
        {0, 0, "00:00"}, {7, 5, "07:05"}, {23, 59, "23:59"}, {12.9, 30.99, "12:30"},
    };
    Clock clock;
    for (const auto& c : cases) {
        clock.bed.set(VAR_GMT_HOURS, c.hours).set(VAR_GMT_MINUTES, c.minutes);
        clock.frame();
        EXPECT_EQ(clock.gmt(), c.shown);
        EXPECT_EQ(clock.bed.element("CLK", GMT_HOURS).value, c.hours);
        EXPECT_EQ(clock.bed.element("CLK", GMT_MINUTES).value, c.minutes);
    }
}

TEST(ClkLegends, LitWithThePanelLights) {
    Clock clock;
    clock.frame();
    EXPECT_EQ(clock.bed.element("CLK", LIT_LEGENDS).value, -1.0);
    clock.bed.set(VAR_PANEL_LIGHTS, 1);
    clock.frame();
    EXPECT_EQ(clock.bed.element("CLK", LIT_LEGENDS).value, 1.0);
}

// ---------------------------------------------------------------------------
// Reading a reset clock

TEST(ClkReset, LowerWindowReadsZeroInBothModesAndTheHandRestsAtZero) {
    Clock clock;
    clock.at(37.5);
    EXPECT_EQ(clock.lower(), "00:00");
    EXPECT_EQ(clock.hand(), 0.0);
    EXPECT_EQ(clock.bed.element("CLK", MODE_KNOB).value, 0.0);
    clock.turn_mode_knob();
    clock.frame();
    EXPECT_EQ(clock.lower(), "00:00");
    EXPECT_EQ(clock.bed.element("CLK", MODE_KNOB).value, 1.0);
}

// ---------------------------------------------------------------------------
// Counting

// The chronometer started at S = 50: a minute is counted when the
// seconds come round to 50 again, after passing 42..49.
TEST(ClkChronometer, StartedAt50CountsAMinuteAtTheNext50AndStopsWithTheRawDifference) {
    Clock clock;
    clock.turn_mode_knob();   // CHR
    clock.at(50);
    clock.start_stop();
    EXPECT_EQ(clock.chr().state, CLOCK_RUNNING);
    EXPECT_EQ(clock.chr().start, 50.0);

    clock.at(51);
    EXPECT_EQ(clock.lower(), "00:01");
    EXPECT_EQ(clock.hand(), 1.0);
    clock.at(0);
    EXPECT_EQ(clock.lower(), "00:10");
    for (int s = 1; s <= 49; ++s)
        clock.at(s);
    EXPECT_EQ(clock.lower(), "00:59");
    EXPECT_EQ(clock.chr().minute_armed, 1);
    clock.at(50);
    EXPECT_EQ(clock.lower(), "01:00");
    EXPECT_EQ(clock.chr().minute_armed, 0);

    // A minute and a half after the start the seconds read 20.
    for (int s = 51; s <= 59; ++s)
        clock.at(s);
    for (int s = 0; s <= 20; ++s)
        clock.at(s);
    EXPECT_EQ(clock.lower(), "01:30");
    clock.start_stop();
    EXPECT_EQ(clock.chr().state, CLOCK_STOPPED);
    EXPECT_EQ(clock.chr().start, -30.0);
    clock.run(200);
    EXPECT_EQ(clock.lower(), "01:30");
    EXPECT_EQ(clock.hand(), 30.0);
}

struct CountCase {
    const char* name;
    double step;          // seconds of simulator time between frames
    double duration;      // seconds run after the start
    const char* chr;      // CHR minutes and seconds
    const char* et;       // ET hours and minutes
};

void PrintTo(const CountCase& c, std::ostream* os) { *os << c.name; }

const CountCase count_cases[] = {
    {"one_second_frames_5_min_12_s", 1, 312, "05:12", "00:05"},
    {"frames_a_tenth_apart", 0.1, 75.3, "01:15", "00:01"},
    {"frames_6_9_s_apart_lose_nothing", 6.9, 828, "13:48", "00:13"},
    // The chronometer wraps from 59 minutes to 0; ET counts the hour.
    {"one_hour_and_a_minute", 2, 3662, "01:02", "01:01"},
    // Frames 10 s apart never see the seconds in 52..59: no minute counts.
    {"frames_10_s_apart_count_no_minute", 10, 600, "00:00", "00:00"},
};

class ClkCounting : public ::testing::TestWithParam<CountCase> {};

TEST_P(ClkCounting, BothTimersCountMinutesAsTheSecondsComeRound) {
    const CountCase& c = GetParam();
    Clock clock;
    clock.at(17);
    clock.start_stop();   // ET
    clock.turn_mode_knob();
    clock.start_stop();   // CHR, in the same frame
    clock.run(c.duration, c.step);
    EXPECT_EQ(clock.lower(), c.chr);
    clock.turn_mode_knob();
    clock.frame();
    EXPECT_EQ(clock.lower(), c.et);
    EXPECT_EQ(clock.et().state, CLOCK_RUNNING);
    EXPECT_EQ(clock.chr().state, CLOCK_RUNNING);
}

INSTANTIATE_TEST_SUITE_P(Clock, ClkCounting, ::testing::ValuesIn(count_cases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(ClkChronometer, At59Minutes59SecondsWrapsTo0000) {
    Clock clock;
    clock.turn_mode_knob();
    clock.at(0);
    clock.start_stop();
    clock.run(3599, 1);
    EXPECT_EQ(clock.lower(), "59:59");
    clock.run(1, 1);
    EXPECT_EQ(clock.lower(), "00:00");
    clock.run(61, 1);
    EXPECT_EQ(clock.lower(), "01:01");
}

TEST(ClkElapsedTime, At99Hours59MinutesWrapsTo0000) {
    Clock clock;
    clock.at(0);
    clock.start_stop();
    clock.frame();
    // A hundred hours of simulator time, as the timer would have counted
    // them up to 99:57.
    clock.et().hours = 99;
    clock.et().minutes = 57;
    clock.run(120, 2);
    EXPECT_EQ(clock.lower(), "99:59");
    EXPECT_EQ(clock.et().hour_armed, 1);
    clock.run(60, 2);
    EXPECT_EQ(clock.lower(), "00:00");
    EXPECT_EQ(clock.et().hours, 0.0);
    EXPECT_EQ(clock.et().hour_armed, 0);
    clock.run(60, 2);
    EXPECT_EQ(clock.lower(), "00:01");
}

// The sweep hand always shows the chronometer's seconds, whatever the lower
// window shows.
TEST(ClkSecondHand, ShowsTheChronometerInEitherMode) {
    Clock clock;
    clock.at(10);
    clock.start_stop();   // ET runs; the chronometer stays reset
    clock.run(5);
    EXPECT_EQ(clock.hand(), 0.0);
    clock.turn_mode_knob();
    clock.start_stop();   // CHR starts at S = 15
    clock.turn_mode_knob();
    clock.run(12.5, 0.5);
    EXPECT_EQ(clock.hand(), 12.5);
    EXPECT_EQ(clock.lower(), "00:00");   // ET minutes and hours
}

// ---------------------------------------------------------------------------
// Buttons

struct ButtonCase {
    int mode;              // the timer shown and acted on: 0 ET, 1 CHR
    int state;             // its state before
    int area;
    int after;             // its state after
};

void PrintTo(const ButtonCase& c, std::ostream* os) {
    static const char* areas[] = {"CHR button", "reset knob"};
    *os << (c.mode == 1 ? "CHR" : "ET") << " state " << c.state << " " << areas[c.area];
}

const ButtonCase button_cases[] = {
    {0, CLOCK_RESET, CHR_BUTTON, CLOCK_RUNNING},   {0, CLOCK_RUNNING, CHR_BUTTON, CLOCK_STOPPED},
    {0, CLOCK_STOPPED, CHR_BUTTON, CLOCK_STOPPED}, {0, CLOCK_RESET, RESET_KNOB, CLOCK_RESET},
    {0, CLOCK_RUNNING, RESET_KNOB, CLOCK_RUNNING}, {0, CLOCK_STOPPED, RESET_KNOB, CLOCK_RESET},
    {1, CLOCK_RESET, CHR_BUTTON, CLOCK_RUNNING},   {1, CLOCK_RUNNING, CHR_BUTTON, CLOCK_STOPPED},
    {1, CLOCK_STOPPED, CHR_BUTTON, CLOCK_STOPPED}, {1, CLOCK_RESET, RESET_KNOB, CLOCK_RESET},
    {1, CLOCK_RUNNING, RESET_KNOB, CLOCK_RUNNING}, {1, CLOCK_STOPPED, RESET_KNOB, CLOCK_RESET},
};

class ClkButtons : public ::testing::TestWithParam<ButtonCase> {};

// Each button acts on the timer shown and leaves the other alone.
TEST_P(ClkButtons, MoveTheShownTimerThroughResetRunningStopped) {
    const ButtonCase& c = GetParam();
    Clock clock;
    clock.at(30);
    ClockTimer& shown = c.mode == 1 ? clock.chr() : clock.et();
    ClockTimer& other = c.mode == 1 ? clock.et() : clock.chr();
    if (c.mode == 1)
        clock.turn_mode_knob();
    // Bring the shown timer to its state with the buttons themselves.
    if (c.state != CLOCK_RESET) {
        clock.at(40);
        clock.start_stop();
        clock.at(45);
    }
    if (c.state == CLOCK_STOPPED)
        clock.start_stop();
    ASSERT_EQ(shown.state, c.state);
    const ClockTimer before = shown;

    clock.at(50);
    clock.press(c.area);
    EXPECT_EQ(shown.state, c.after);
    EXPECT_EQ(other.state, CLOCK_RESET);
    if (c.after == c.state) {
        EXPECT_EQ(shown.start, before.start);   // a button that does nothing changes nothing
    }
    EXPECT_EQ(clock.mode(), c.mode);
}

INSTANTIATE_TEST_SUITE_P(Clock, ClkButtons, ::testing::ValuesIn(button_cases));

TEST(ClkButtons, ResetZeroesTheReadingAtTheNextFrame) {
    Clock clock;
    clock.at(0);
    clock.start_stop();
    clock.run(125);
    clock.start_stop();
    clock.frame();
    EXPECT_EQ(clock.lower(), "00:02");
    clock.reset();
    EXPECT_EQ(clock.et().minutes, 2.0);   // until the next frame
    clock.frame();
    EXPECT_EQ(clock.lower(), "00:00");
    EXPECT_EQ(clock.et().seconds, 0.0);
}

// The buttons take the seconds the gauge fetched at the last frame, not a
// value the simulator has moved on to since.
TEST(ClkButtons, UseTheSecondsOfTheLastFrame) {
    Clock clock;
    clock.at(12);
    clock.bed.set(VAR_SECONDS, 40);
    clock.start_stop();
    EXPECT_EQ(clock.et().start, 12.0);
}

// Turning the mode knob while a timer runs leaves it running; the buttons
// then act on the other timer.
TEST(ClkModeKnob, SwitchingLeavesTheRunningTimerRunning) {
    Clock clock;
    clock.at(5);
    clock.start_stop();   // ET
    clock.run(65);
    clock.turn_mode_knob();
    EXPECT_EQ(clock.mode(), 1);
    clock.frame();
    EXPECT_EQ(clock.lower(), "00:00");
    clock.start_stop();   // starts CHR, ET untouched
    EXPECT_EQ(clock.chr().state, CLOCK_RUNNING);
    EXPECT_EQ(clock.et().state, CLOCK_RUNNING);
    clock.start_stop();   // stops CHR
    EXPECT_EQ(clock.chr().state, CLOCK_STOPPED);
    EXPECT_EQ(clock.et().state, CLOCK_RUNNING);
    clock.run(60);
    clock.turn_mode_knob();
    EXPECT_EQ(clock.mode(), 0);
    clock.frame();
    EXPECT_EQ(clock.lower(), "00:02");
    EXPECT_EQ(clock.bed.element("CLK", MODE_KNOB).value, 0.0);
}

}  // namespace
