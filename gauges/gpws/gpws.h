// Ground proximity warning: the state the alert logic and the GPWS panel
// share, and the two steps the gauge callback runs every frame.
#pragma once

#include "host/panel.h"

// ---------------------------------------------------------------------------
// The GPWS panel's elements by their place in its chain, the drawing order: the tests
// read them by these names.
namespace gpws {
enum Element : u32 {
    BACKGROUND,
    BELOW_GS_LAMP,
    PULL_UP_LAMP,
    ELEMENT_COUNT
};
}  // namespace gpws

// The glide-slope alert holds in this frame: lights BELOW GS, and makes both
// push buttons act as the pilot expects during the alert.
extern int gpws_gs_alert;             // 0
// A terrain warning holds and the flash is in its lit half: lights PULL UP.
extern int gpws_warning_lamp;         // 0
// The pilot cancelled the glide-slope alert; stays set until the module is
// loaded again.
extern int gpws_gs_inhibit;           // 0

// The self-test, started and stopped with the PULL UP / GS TEST button.
extern f64 gpws_test_running;         // 1.0 while it runs, else 0.0
extern f64 gpws_test_start_ms;        // the millisecond clock when it started
extern f64 gpws_test_lamp;            // 0.0 off, 1.0 first second (both lamps), 2.0 afterwards (BELOW GS)
extern int gpws_test_pull_up_lit;     // PULL UP lit by the test
extern int gpws_test_gs_said;         // the test's glide-slope call-out has been asked for
extern int gpws_test_pull_up_said;    // the current burst's pull-up call-out has been asked for

// The call-outs, in priority order: when several alerts hold, the first one
// speaks.
enum GpwsAlert : int {
    GPWS_NONE = -1,
    GPWS_PULL_UP = 0,
    GPWS_TOO_LOW_TERRAIN,
    GPWS_TOO_LOW_GEAR,
    GPWS_TOO_LOW_FLAPS,
    GPWS_SINK_RATE,
    GPWS_GLIDE_SLOPE,
};

// What the alert logic looks at in one frame.
struct GpwsInputs {
    f64 height;         // radio altitude, ft
    f64 vertical_speed; // ft/min, negative when descending
    f64 speed;          // airspeed, kt
    f64 flaps;          // 0 up .. 16383
    f64 gear;           // 0 up .. 16383; above 16380 counts as down
    f64 gs_received;    // non-zero while a glide slope is received
    f64 gs_deviation;   // below -100: well below the slope
    int gs_inhibit;     // the pilot cancelled the glide-slope alert
};

// Whether `alert` holds for these inputs (each alert on its own, ignoring
// the others).
bool gpws_alert_holds(GpwsAlert alert, const GpwsInputs& in);

// The one call-out to ask for: the first alert in priority order that holds,
// or GPWS_NONE.
GpwsAlert gpws_alert_for(const GpwsInputs& in);

// The self-test's step of the timetable and the alert evaluation, run in
// this order by the gauge callback every frame.
void gpws_self_test_step();
void gpws_alert_step();

// The GPWS gauge: its callback, lamps and push buttons.
void HOSTCALL gpws_gauge_cb(GaugeHeader* gauge, s32 service, u32 extra);
f64 HOSTCALL gpws_pull_up_lamp_cb(ElementHeader* e);
f64 HOSTCALL gpws_below_gs_lamp_cb(ElementHeader* e);
int HOSTCALL gpws_test_mouse(MousePoint* point, u32 mouse_flags);
int HOSTCALL gpws_gs_cancel_mouse(MousePoint* point, u32 mouse_flags);
