// CLK: the digital cockpit clock with a sweep second hand. The upper window
// shows GMT hours and minutes straight from the simulator; the lower window
// shows the ET timer (hours and minutes) or the CHR timer (minutes and
// seconds), chosen with the mode knob at the lower left. The sweep hand
// always shows the chronometer's seconds. The CHR button starts and stops the
// timer shown; the knob at the lower right resets it once stopped.
#include "gauges/clock/clock.h"

#include "module/gauge_kit.h"
#include "module/linkage.h"

// ---------------------------------------------------------------------------
// Module state: both timers start reset, ET shown.

int clk_display_mode = 0;
ClockTimer clk_et = {};
ClockTimer clk_chr = {};

MODULE_VAR clk_seconds_var = var(VAR_SECONDS);
MODULE_VAR* const clk_records[] = {&clk_seconds_var};

// ---------------------------------------------------------------------------
// The element chain, in drawing order.

namespace {

// The seven-segment digits of both windows.
constexpr StringElement window(Point position, s32 w, VarId source, u32 chars, ElementCallback callback) {
    return StringElement{
        .header = {.kind = ELEMENT_STRING, .bitmap = NO_BITMAP, .position = position, .failure = fail_20_1,
                   .image_flags = IMAGE_OVERLAY | IMAGE_PANEL_LIT},
        .source = {var(source), var(VAR_NONE), var(VAR_NONE)},
        .box_w = w,
        .box_h = 31,
        .text_color = 0xc8dce6,
        .background_color = 0x191919,
        .highlight_color = 0x5c5c5c,
        .font = "quartz",
        .font_weight = 400,
        .charset = 1,
        .draw_flags = 0x25,
        .char_count = chars,
        .callback = callback,
    };
}

// The hand points up at 0 and 60 seconds, right at 15, down at 30 and left
// at 45.
const NonlinearityEntry clk_second_scale[] = {
    {.point = {98, 26}, .value = 0},
    {.point = {168, 96}, .value = 15},
    {.point = {98, 170}, .value = 30},
    {.point = {26, 96}, .value = 45},
    {.point = {98, 26}, .value = 60},
};

// Bezel: CHR and DATE buttons at the top, mode knob (RUN, HL, RESET) at the
// lower left, SET knob at the lower right.
StaticElement clk_bezel = picture(0x310, {0, 0}, IMAGE_OVERLAY, nullptr);  // 0

// Dial 0 to 60, windows GMT (upper) and ET/CHR (lower).
StaticElement clk_dial = picture(0x320, {18, 15}, IMAGE_OVERLAY | IMAGE_PANEL_LIT, nullptr);  // 1
IconElement clk_lit_legends = icon(0x350, {0, 0}, VAR_PANEL_LIGHTS, 1, panel_lights_icon_cb, IMAGE_SYMBOL, fail_20_1);  // 2

StringElement clk_gmt_hours = window({58, 49}, 36, VAR_GMT_HOURS, 2, clk_gmt_hours_cb);       // 3
StringElement clk_gmt_minutes = window({91, 49}, 54, VAR_GMT_MINUTES, 3, clk_gmt_minutes_cb);   // 4
StringElement clk_timer_right = window({91, 116}, 54, VAR_NONE, 3, clk_timer_right_cb);    // 5
StringElement clk_timer_left = window({58, 116}, 36, VAR_NONE, 2, clk_timer_left_cb);      // 6

NeedleElement clk_second_hand = needle(0x330, {98, 95}, {8, 9}, VAR_SECONDS, clk_second_scale, clk_second_hand_cb,
                                       IMAGE_OVERLAY | IMAGE_PANEL_LIT, fail_20_1, 0);  // 7

IconElement clk_mode_knob = icon(0x340, {13, 148}, VAR_NONE, 2, clk_mode_knob_cb, IMAGE_OVERLAY, nullptr);  // 8

MOUSERECT clk_mouse[] = {
    mouse_parent(0xab16),
    mouse_cb(0, 0, 60, 60, CURSOR_HAND, MOUSE_LEFTSINGLE, clk_start_stop_mouse),     // CHR button
    mouse_cb(141, 144, 50, 50, CURSOR_HAND, MOUSE_LEFTSINGLE, clk_reset_mouse),      // lower right knob
    mouse_cb(0, 117, 80, 80, CURSOR_HAND, MOUSE_LEFTSINGLE, clk_mode_knob_mouse),    // mode knob
    mouse_parent_end(),
    mouse_end(),
};

ElementChain<clk::ELEMENT_COUNT> clk_chain{
    &clk_gauge,
    {
        &clk_bezel.header,         // 0
        &clk_dial.header,          // 1
        &clk_lit_legends.header,   // 2
        &clk_gmt_hours.header,     // 3
        &clk_gmt_minutes.header,   // 4
        &clk_timer_right.header,   // 5
        &clk_timer_left.header,    // 6
        &clk_second_hand.header,   // 7
        &clk_mode_knob.header,     // 8
    },
};

// The timer the lower window shows and the buttons act on.
ClockTimer& shown_timer() { return clk_display_mode == 1 ? clk_chr : clk_et; }

// The simulator's seconds as the last frame fetched them.
f64 sim_seconds() { return clk_seconds_var.value; }

// The running timer's seconds within the minute, and the minute count: a
// minute is counted when the elapsed seconds, having been in 52..59, come
// round below 7. A frame in each window is needed; frames more than 7
// seconds of simulator time apart can lose a minute.
void count_running_minute(ClockTimer& t) {
    t.seconds = sim_seconds() - t.start;
    if (t.seconds < 0)
        t.seconds += 60;
    if (t.seconds >= 52 && t.seconds <= 59)
        t.minute_armed = 1;
    if (t.seconds < 7 && t.minute_armed != 0) {
        t.minutes += 1;
        t.minute_armed = 0;
    }
}

// A stopped timer keeps the difference it stored at the stop.
void show_stopped_seconds(ClockTimer& t) { t.seconds = t.start < 0 ? t.start + 60 : t.start; }

}  // namespace

GaugeHeader clk_gauge = make_gauge_header("CLK", clk_chain.head, 199, clk_mouse, clk_gauge_cb);

// ---------------------------------------------------------------------------
// Timers

void clk_update_chr() {
    ClockTimer& t = clk_chr;
    if (t.state == CLOCK_RUNNING) {
        count_running_minute(t);
        if (t.minutes > 59)
            t.minutes = 0;
    } else if (t.state == CLOCK_STOPPED) {
        show_stopped_seconds(t);
    } else {
        t.seconds = 0;
        t.minutes = 0;
        t.minute_armed = 0;
    }
}

void clk_update_et() {
    ClockTimer& t = clk_et;
    if (t.state == CLOCK_RUNNING) {
        count_running_minute(t);
        // An hour is counted when the minutes wrap from 59 to 0, having been
        // in 57..58 on the way.
        if (t.minutes > 59)
            t.minutes = 0;
        if (t.minutes >= 57 && t.minutes <= 58)
            t.hour_armed = 1;
        if (!(t.minutes >= 1) && t.hour_armed != 0) {
            t.hours += 1;
            t.hour_armed = 0;
        }
        if (t.hours > 99)
            t.hours = 0;
    } else if (t.state == CLOCK_STOPPED) {
        show_stopped_seconds(t);
    } else {
        t.seconds = 0;
        t.minutes = 0;
        t.hours = 0;
        t.minute_armed = 0;
        t.hour_armed = 0;
    }
}

void HOSTCALL clk_gauge_cb(GaugeHeader*, s32 service, u32) {
    if (!bind_and_refresh(service, clk_records))
        return;
    clk_update_et();
    clk_update_chr();
}

// ---------------------------------------------------------------------------
// Windows, hand and knob

f64 HOSTCALL clk_gmt_hours_cb(ElementHeader* e) {
    const f64 h = source_value(e);
    format_text(as_string(e), "%02d", trunc_i32(h));
    return h;
}

f64 HOSTCALL clk_gmt_minutes_cb(ElementHeader* e) {
    const f64 m = source_value(e);
    format_text(as_string(e), ":%02d", trunc_i32(m));
    return m;
}

// CHR: seconds on the right, minutes on the left. ET: minutes on the right,
// hours on the left.
f64 HOSTCALL clk_timer_right_cb(ElementHeader* e) {
    const f64 n = clk_display_mode == 1 ? clk_chr.seconds : clk_et.minutes;
    format_text(as_string(e), ":%02d", trunc_i32(n));
    return n;
}

f64 HOSTCALL clk_timer_left_cb(ElementHeader* e) {
    const f64 n = clk_display_mode == 1 ? clk_chr.minutes : clk_et.hours;
    format_text(as_string(e), "%02d", trunc_i32(n));
    return n;
}

f64 HOSTCALL clk_second_hand_cb(ElementHeader*) { return clk_chr.seconds; }

f64 HOSTCALL clk_mode_knob_cb(ElementHeader*) { return clk_display_mode == 1 ? 1 : 0; }

// ---------------------------------------------------------------------------
// Buttons

// Reset -> running -> stopped; pressed while stopped it does nothing.
int HOSTCALL clk_start_stop_mouse(MousePoint*, u32) {
    ClockTimer& t = shown_timer();
    if (t.state == CLOCK_RESET) {
        t.state = CLOCK_RUNNING;
        t.start = sim_seconds();
    } else if (t.state == CLOCK_RUNNING) {
        t.start = sim_seconds() - t.start;
        t.state = CLOCK_STOPPED;
    }
    return 1;
}

// Only a stopped timer resets; the next frame zeroes it.
int HOSTCALL clk_reset_mouse(MousePoint*, u32) {
    ClockTimer& t = shown_timer();
    if (t.state == CLOCK_STOPPED)
        t.state = CLOCK_RESET;
    return 1;
}

int HOSTCALL clk_mode_knob_mouse(MousePoint*, u32) {
    if (clk_display_mode == 0)
        clk_display_mode = 1;
    else if (clk_display_mode == 1)
        clk_display_mode = 0;
    return 1;
}
