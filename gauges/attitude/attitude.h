// The attitude displays: the EADI and the standby attitude indicator share
// most of their element callbacks (attitude sphere, roll pointer and sideslip
// bar, tapes and drums, barometric texts). Declared here so that each gauge's
// table, in its own file, can name them.
#pragma once

#include "host/panel.h"

// ---------------------------------------------------------------------------
// The EADI's elements by their place in its chain, the drawing order: the
// gauge callback hides and shows elements by these numbers, and the tests
// read them by the same names.
namespace eadi {
enum Element : u32 {
    BACKGROUND,
    ATTITUDE_SPHERE,
    AIRCRAFT_SYMBOL,
    ROLL_POINTER,
    SIDESLIP_BAR,
    LOC_SCALE,
    LOC_POINTER,
    LOC_EXPANDED_SCALE,
    LOC_EXPANDED_POINTER,
    VOR_SCALE,
    VOR_POINTER,
    GS_SCALE,
    GS_POINTER,
    FD_PITCH_BAR,
    FD_ROLL_BAR,
    MARKER,
    DH_TEXT,
    DH_LABEL,
    RA_TEXT,
    DH_ALERT,
    SPEED_TAPE,
    SPEED_BOX,
    SPEED_DRUM_UNITS,
    SPEED_DRUM_TENS,
    SPEED_DRUM_HUNDREDS,
    ALT_TAPE,
    GROUND_TAPE,
    ALT_BOX,
    ALT_DRUM_FINE,
    ALT_DRUM_HUNDREDS,
    ALT_DRUM_THOUSANDS,
    ALT_DRUM_TEN_THOUSANDS,
    ALT_MARKER,
    VSI_SCALE,
    VSI_NEEDLE,
    BARO_TEXT,
    BARO_LABEL,
    ALT_TARGET_TEXT,
    LATERAL_MODE,
    LATERAL_ARMED,
    VERTICAL_MODE,
    GS_ARMED,
    VS_MODE,
    VS_TARGET_TEXT,
    SPEED_LIMIT,
    ELEMENT_COUNT
};
}  // namespace eadi

// ---------------------------------------------------------------------------
// SATT's elements by their place in its chain, the drawing order: the tests
// read them by these names.
namespace satt {
enum Element : u32 {
    BACKGROUND,
    ATTITUDE_SPHERE,
    AIRCRAFT_SYMBOL,
    ROLL_POINTER,
    SIDESLIP_BAR,
    SPEED_TAPE,
    ALT_TAPE,
    ALT_BOX,
    ALT_DRUM_FINE,
    ALT_DRUM_HUNDREDS,
    ALT_DRUM_THOUSANDS,
    ALT_DRUM_TEN_THOUSANDS,
    SPEED_POINTER,
    INHG_TEXT,
    IN_LABEL,
    HPA_TEXT,
    HPA_LABEL,
    ELEMENT_COUNT
};
}  // namespace satt

// ---------------------------------------------------------------------------
// WCOMP's elements by their place in its chain, the drawing order: the tests
// read them by these names.
namespace wcomp {
enum Element : u32 {
    BACKGROUND,
    CARD,
    FRAME,
    ELEMENT_COUNT
};
}  // namespace wcomp

// EADI variable records the EADI refreshes every frame (the shared ones,
// altitude_var, flaps_var, glideslope_available and nav_source_is_gps, live in
// module/cockpit_state.h).

extern MODULE_VAR eadi_nav_flags;          // 0x2e NAV receiver flag word (bit set)
extern MODULE_VAR eadi_course_deviation;   // 0x28 -127..127
extern MODULE_VAR eadi_bank;               // 0x50 degrees
extern MODULE_VAR eadi_pitch;              // 0x4e degrees
extern MODULE_VAR eadi_fd_on;              // 0x318 flight director on
extern MODULE_VAR eadi_ground_elevation;   // 0x2 1/256 metre
extern MODULE_VAR eadi_altitude_m;         // 0x49 metres
extern MODULE_VAR eadi_back_course;        // 0x71 back-course mode
extern MODULE_VAR eadi_approach;           // 0x70 approach mode
extern MODULE_VAR eadi_nav_mode;           // 0x69 NAV mode
extern MODULE_VAR eadi_left_gear;          // 0x14d 0..16383, 0 = retracted
extern MODULE_VAR eadi_airspeed;           // 0x3d knots

// ---------------------------------------------------------------------------
// EADI module state (decision_height, radio_altitude and roll_pointer_angle
// are in module/cockpit_state.h).

extern f64 dh_alert_inhibit;     // 1: no DH alert until once above the decision height
extern s32 dh_blink_on;          // the DH legend is lit in this frame
extern f64 dh_blink_start_ms;    // clock at the start of the running blink sequence
extern s32 dh_blink_running;     // a 3.5-second blink sequence is running
extern s32 ra_readout_shown;     // radio altitude below 2500 ft: show the readout next frame
extern s32 vor_scale_shown;      // VOR scale shown: show the VOR pointer next frame

// SATT: STD pressed once sets standard pressure; pressed again, it only
// clears this latch.
extern s32 satt_std_latch;

void eadi_update_radio_altitude();
void eadi_update_dh_blink();

// ---------------------------------------------------------------------------
// Callbacks shared by EADI and SATT

f64 HOSTCALL pitch_clamp_cb(ElementHeader* e);
f64 HOSTCALL roll_pointer_cb(ElementHeader* e);
f64 HOSTCALL slip_pointer_cb(ElementHeader* e);
f64 HOSTCALL baro_inhg_text_cb(ElementHeader* e);
f64 HOSTCALL baro_in_label_cb(ElementHeader* e);

// Tapes and drums
f64 HOSTCALL speed_tape_cb(ElementHeader* e);
f64 HOSTCALL alt_tape_cb(ElementHeader* e);
f64 HOSTCALL alt_drum_fine_cb(ElementHeader* e);
f64 HOSTCALL alt_drum_hundreds_cb(ElementHeader* e);
f64 HOSTCALL alt_drum_thousands_cb(ElementHeader* e);
f64 HOSTCALL alt_drum_ten_thousands_cb(ElementHeader* e);

// EADI only
f64 HOSTCALL eadi_speed_limit_cb(ElementHeader* e);
f64 HOSTCALL eadi_speed_drum_units_cb(ElementHeader* e);
f64 HOSTCALL eadi_speed_drum_tens_cb(ElementHeader* e);
f64 HOSTCALL eadi_speed_drum_hundreds_cb(ElementHeader* e);

f64 HOSTCALL eadi_alt_marker_cb(ElementHeader* e);
f64 HOSTCALL eadi_alt_target_text_cb(ElementHeader* e);
f64 HOSTCALL eadi_lateral_mode_icon_cb(ElementHeader* e);
f64 HOSTCALL eadi_lateral_armed_icon_cb(ElementHeader* e);
f64 HOSTCALL eadi_vertical_mode_icon_cb(ElementHeader* e);
f64 HOSTCALL eadi_gs_armed_icon_cb(ElementHeader* e);
f64 HOSTCALL eadi_vs_mode_icon_cb(ElementHeader* e);
f64 HOSTCALL eadi_vs_target_text_cb(ElementHeader* e);

// The vertical source value of a slider, moving image or sprite: the axis
// most attitude callbacks serve.
inline f64 y_source_value(ElementHeader* e) {
    switch (e->kind) {
    case ELEMENT_SLIDER: return as<SliderElement>(e)->source_y.value;
    case ELEMENT_MOVING: return as<MovingElement>(e)->source_y.value;
    case ELEMENT_SPRITE: return as<SpriteElement>(e)->source_y.value;
    default: return 0.0;
    }
}
