// Ground proximity warning logic: the six alert envelopes, which call-out
// speaks when several hold, the flashing PULL UP lamp, the BELOW GS lamp and
// the self-test. Runs in the GPWS gauge callback, once per frame.
#include "gauges/gpws/gpws.h"

#include <iterator>

#include "module/cockpit_state.h"
#include "module/gauge_kit.h"
#include "platform/platform.h"
#include "sound/sound.h"

int gpws_gs_alert = 0;
int gpws_warning_lamp = 0;
int gpws_gs_inhibit = 0;
f64 gpws_test_running = 0.0;
f64 gpws_test_start_ms = 0.0;
f64 gpws_test_lamp = 0.0;
int gpws_test_pull_up_lit = 0;
int gpws_test_gs_said = 0;
int gpws_test_pull_up_said = 0;

namespace {

// The GPWS's own variable records; the flap record is shared with the EADI
// (flaps_var), each gauge refreshing it for itself.
MODULE_VAR gpws_vertical_speed_var = var(VAR_VERTICAL_SPEED);   // 1/256 m/s
MODULE_VAR gpws_airspeed_var = var(VAR_AIRSPEED);         // kt
MODULE_VAR gpws_gs_received_var = var(VAR_GS_RECEIVED);      // non-zero while a glide slope is received
MODULE_VAR gpws_gs_deviation_var = var(VAR_GS_DEVIATION);     // drives the glide-slope pointers
MODULE_VAR gpws_gear_var = var(VAR_GEAR_LEFT);            // 0 up .. 16383 down

MODULE_VAR* const gpws_vars[] = {
    &gpws_vertical_speed_var, &gpws_airspeed_var,     &flaps_var,
    &gpws_gs_received_var,    &gpws_gs_deviation_var, &gpws_gear_var,
};

// 1/256 m/s to ft/min: 60 x 3.2804 / 256, the same feet per metre as the
// radio altitude.
constexpr f64 FPM_PER_VS_UNIT = 0.76884375;

constexpr s32 CALLOUT_VOLUME = 85;

// The call-out of each alert, in priority order. The globals are filled at
// module start, so the table holds where they live.
SoundBuffer* const* const callout_of[] = {
    &snd_pullup,            // GPWS_PULL_UP
    &snd_too_low_terrain,   // GPWS_TOO_LOW_TERRAIN
    &snd_too_low_gear,      // GPWS_TOO_LOW_GEAR
    &snd_too_low_flap,      // GPWS_TOO_LOW_FLAPS
    &snd_sink_rate,         // GPWS_SINK_RATE
    &snd_glide_slope,       // GPWS_GLIDE_SLOPE
};
static_assert(std::size(callout_of) == GPWS_GLIDE_SLOPE + 1);

// Takes the global itself, so that the host can tell which call-out was
// asked for even when its sound did not load.
void say(SoundBuffer* const& sound) { play_sound(sound, CALLOUT_VOLUME, 0); }

// Pull up: descending too fast for the height. Each band's sloped line is
// capped at the top of its band by a fixed rate; the lower two lines do not
// meet at 1219 ft.
bool pull_up(f64 h, f64 v) {
    return (1650 < h && h <= 2450 && (v < -9800 || v < 3365 - 5.375 * h)) ||
           (1219 < h && h <= 1650 && (v < -5500 || v < 3365 - 5.375 * h)) ||
           (30 < h && h <= 1219 && (v < -3300 || v < -1.093 * h - 1968));
}

// Too low terrain: low and fast while descending, whatever the gear and flaps.
bool too_low_terrain(f64 h, f64 v, f64 speed) {
    return (245 <= h && h <= 1000 && v < 0 && (speed > 250 || h < (speed - 160) * 8.4 + 245)) ||
           (30 <= h && h < 245 && v < 0 && speed >= 160);
}

// Too low gear: slow and low, descending, gear not down.
bool too_low_gear(f64 h, f64 v, f64 speed, f64 gear) {
    return 50 <= h && h < 500 && v < 0 && speed <= 190 && gear < 16380;
}

// Too low flaps: gear down but flaps short of landing flap, very low.
bool too_low_flaps(f64 h, f64 v, f64 speed, f64 flaps, f64 gear) {
    return 30 <= h && h < 245 && v < 0 && speed < 160 && flaps < 8000 && gear > 16380;
}

// Sink rate: descending fast for the height.
bool sink_rate(f64 h, f64 v) { return 50 <= h && h <= 2450 && (v < -5100 || v < -1.708 * h - 915); }

// Glide slope: well below the slope. Close to the ground the allowed
// deviation widens as the height falls, and the received flag is not looked
// at there.
bool glide_slope(f64 h, f64 received, f64 deviation, int inhibit) {
    return inhibit == 0 && ((150 < h && h < 1000 && received != 0 && deviation < -100) ||
                            (50 <= h && h <= 150 && deviation < -100 - 0.9 * (150 - h)));
}

// The self-test's timetable, from the press of the button: the glide-slope
// call-out with both lamps, a dark second for PULL UP, then three pull-up
// bursts of 1.5 s with 0.5 s dark between.
enum TestCallout { TEST_SILENT, TEST_SAY_GLIDE_SLOPE, TEST_SAY_PULL_UP };
constexpr int KEEP = -1;

struct TestStep {
    f64 until_ms;        // this step lasts while t < until_ms
    TestCallout callout; // said once per step (the glide-slope call-out once per test)
    f64 lamp;            // gpws_test_lamp
    int pull_up_lit;     // gpws_test_pull_up_lit, or KEEP
    bool burst_over;     // arms the next burst's pull-up call-out
};

constexpr TestStep test_timetable[] = {
    {1000, TEST_SAY_GLIDE_SLOPE, 1.0, KEEP, false},
    {2000, TEST_SILENT, 2.0, 0, false},
    {3500, TEST_SAY_PULL_UP, 2.0, 1, false},
    {4000, TEST_SILENT, 2.0, 0, true},
    {5500, TEST_SAY_PULL_UP, 2.0, 1, false},
    {6000, TEST_SILENT, 2.0, 0, true},
    {7500, TEST_SAY_PULL_UP, 2.0, 1, false},
};

void end_self_test() {
    gpws_test_lamp = 0.0;
    gpws_test_pull_up_lit = 0;
    gpws_test_gs_said = 0;
    gpws_test_pull_up_said = 0;
    gpws_test_running = 0.0;
}

}  // namespace

bool gpws_alert_holds(GpwsAlert alert, const GpwsInputs& in) {
    const f64 h = in.height;
    const f64 v = in.vertical_speed;
    switch (alert) {
    case GPWS_PULL_UP: return pull_up(h, v);
    case GPWS_TOO_LOW_TERRAIN: return too_low_terrain(h, v, in.speed);
    case GPWS_TOO_LOW_GEAR: return too_low_gear(h, v, in.speed, in.gear);
    case GPWS_TOO_LOW_FLAPS: return too_low_flaps(h, v, in.speed, in.flaps, in.gear);
    case GPWS_SINK_RATE: return sink_rate(h, v);
    case GPWS_GLIDE_SLOPE: return glide_slope(h, in.gs_received, in.gs_deviation, in.gs_inhibit);
    case GPWS_NONE: break;
    }
    return false;
}

GpwsAlert gpws_alert_for(const GpwsInputs& in) {
    for (int a = GPWS_PULL_UP; a <= GPWS_GLIDE_SLOPE; ++a)
        if (gpws_alert_holds(static_cast<GpwsAlert>(a), in))
            return static_cast<GpwsAlert>(a);
    return GPWS_NONE;
}

void gpws_self_test_step() {
    if (gpws_test_running == 0.0)
        return;
    // The clock wraps every 49.7 days; a test pressed just before the wrap
    // still runs its 7.5 s instead of holding its first step for 49 days.
    f64 t = ms_since(gpws_test_start_ms);

    for (const TestStep& step : test_timetable) {
        if (!(t < step.until_ms))
            continue;
        if (step.callout == TEST_SAY_GLIDE_SLOPE && gpws_test_gs_said == 0) {
            say(snd_glide_slope);
            gpws_test_gs_said = 1;
        }
        if (step.callout == TEST_SAY_PULL_UP && gpws_test_pull_up_said == 0) {
            say(snd_pullup);
            gpws_test_pull_up_said = 1;
        }
        gpws_test_lamp = step.lamp;
        if (step.pull_up_lit != KEEP)
            gpws_test_pull_up_lit = step.pull_up_lit;
        if (step.burst_over)
            gpws_test_pull_up_said = 0;
        return;
    }
    end_self_test();
}

void gpws_alert_step() {
    gpws_gs_alert = 0;
    gpws_warning_lamp = 0;

    // PULL UP flashes one second on, one second off, in step with the clock.
    const bool lit_half = platform::time_ms() % 2000 > 1000;

    const GpwsInputs in{
        .height = radio_altitude,
        .vertical_speed = gpws_vertical_speed_var.value * FPM_PER_VS_UNIT,
        .speed = gpws_airspeed_var.value,
        .flaps = flaps_var.value,
        .gear = gpws_gear_var.value,
        .gs_received = gpws_gs_received_var.value,
        .gs_deviation = gpws_gs_deviation_var.value,
        .gs_inhibit = gpws_gs_inhibit,
    };

    bool terrain = false;
    for (int a = GPWS_PULL_UP; a <= GPWS_SINK_RATE; ++a)
        terrain = terrain || gpws_alert_holds(static_cast<GpwsAlert>(a), in);
    if (terrain && lit_half)
        gpws_warning_lamp = 1;
    if (gpws_alert_holds(GPWS_GLIDE_SLOPE, in))
        gpws_gs_alert = 1;

    // One call-out, the most urgent. Nothing is ever cut off: a call-out
    // still playing plays on, and one that has finished starts again.
    const GpwsAlert alert = gpws_alert_for(in);
    if (alert != GPWS_NONE)
        say(*callout_of[alert]);
}

void HOSTCALL gpws_gauge_cb(GaugeHeader*, s32 service, u32) {
    if (!bind_and_refresh(service, gpws_vars))
        return;
    gpws_self_test_step();
    gpws_alert_step();
}
