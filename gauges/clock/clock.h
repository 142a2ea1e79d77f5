// The cockpit clock: GMT from the simulator in the upper window, and two
// timers of the module's own in the lower one, ET (elapsed time, hours and
// minutes) and CHR (chronometer, minutes and seconds). Both timers run on the
// simulator's clock: they count its seconds and count a minute each time the
// elapsed seconds come round past 60.
#pragma once

#include "host/panel.h"

enum ClockTimerState : int {
    CLOCK_RESET = 0,
    CLOCK_RUNNING = 1,
    CLOCK_STOPPED = 2,
};

struct ClockTimer {
    int state;         // ClockTimerState
    // Running: the simulator's seconds when the timer was started. Stopped:
    // the seconds at the stop less that, as it came (it may be negative).
    f64 start;
    f64 seconds;       // elapsed seconds within the current minute
    f64 minutes;
    f64 hours;         // ET only
    int minute_armed;  // the elapsed seconds have been in 52..59: the next pass below 7 is a new minute
    int hour_armed;    // ET only: the minutes have been in 57..58: the next wrap to 0 is a new hour
};

// ---------------------------------------------------------------------------
// The clock's elements by their place in its chain, the drawing order: the
// tests read them by these names.
namespace clk {
enum Element : u32 {
    BEZEL,
    DIAL,
    LIT_LEGENDS,
    GMT_HOURS,
    GMT_MINUTES,
    LOWER_RIGHT,
    LOWER_LEFT,
    SECOND_HAND,
    MODE_KNOB,
    ELEMENT_COUNT
};
}  // namespace clk

// 0: ET in the lower window, 1: CHR. The buttons act on the timer shown.
extern int clk_display_mode;
extern ClockTimer clk_et;
extern ClockTimer clk_chr;

// The simulator's seconds (variable 0x5), refreshed every frame.
extern MODULE_VAR clk_seconds_var;

// The timers' frame steps, run by the gauge callback in this order.
void clk_update_et();
void clk_update_chr();

void HOSTCALL clk_gauge_cb(GaugeHeader* gauge, s32 service, u32 extra);
f64 HOSTCALL clk_gmt_hours_cb(ElementHeader* e);
f64 HOSTCALL clk_gmt_minutes_cb(ElementHeader* e);
f64 HOSTCALL clk_timer_right_cb(ElementHeader* e);
f64 HOSTCALL clk_timer_left_cb(ElementHeader* e);
f64 HOSTCALL clk_second_hand_cb(ElementHeader* e);
f64 HOSTCALL clk_mode_knob_cb(ElementHeader* e);
int HOSTCALL clk_start_stop_mouse(MousePoint* point, u32 flags);
int HOSTCALL clk_reset_mouse(MousePoint* point, u32 flags);
int HOSTCALL clk_mode_knob_mouse(MousePoint* point, u32 flags);
