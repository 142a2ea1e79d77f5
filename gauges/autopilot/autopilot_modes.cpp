// The autopilot's vertical modes and HDG button, on top of the simulator's
// autopilot. The module never flies the aircraft itself: it tells the host's
// autopilot what altitude, vertical speed and heading to hold, and learns what
// the host made of that only from the host's variables on later frames.
//
// Vertical modes: NONE, ALT (ap_alt_hold) and ALT SEL (ap_alt_sel), never both.
// ALT SEL flies a vertical speed computed from the aircraft's speed
// (ap_vs_mode 1) or one the pilot sets with the pitch wheel (ap_vs_mode 2).
#include "gauges/autopilot/autopilot.h"

#include "module/gauge_kit.h"

MODULE_VAR ap_hold_engaged_var = var(VAR_ALT_HOLD);
MODULE_VAR ap_altitude_set_var = var(VAR_ALT_TARGET);
MODULE_VAR ap_heading_bug_var = var(VAR_SELECTED_HEADING);
MODULE_VAR ap_vs_set_var = var(VAR_VS_TARGET);
MODULE_VAR ap_speed_var = var(VAR_GROUND_SPEED);

f64 ap_alt_preselect_last = 0.0;
s32 ap_hdg_engaged = 0;
s32 ap_preselect_loaded = 0;
f64 ap_vs_target = 0.0;
f64 ap_vs_sent = 0.0;

namespace {

// Knots in one metre per second.
constexpr f64 KNOTS_PER_MS = 1.94384;
// A descent at 5 ft/min per knot, a climb at 9 ft/min per knot, both taken in
// whole hundreds of feet per minute (hence the 0.01 below).
constexpr f64 DESCENT_FACTOR = 5 * KNOTS_PER_MS;   // 9.7192
constexpr f64 CLIMB_FACTOR = 9 * KNOTS_PER_MS;     // 17.49456
// The band of climb rates ALT SEL flies, ft/min; descents have no band.
constexpr f64 CLIMB_MIN = 1200.0;
constexpr f64 CLIMB_MAX = 2500.0;

bool host_hold_engaged() { return ap_hold_engaged_var.value != 0.0; }

}  // namespace

// ---------------------------------------------------------------------------
// Frame steps

// Follows the host's autopilot: a mode the host's altitude hold no longer
// holds is dropped; ALT whose host starts climbing or descending becomes ALT
// SEL; ALT SEL whose host has reached its altitude (vertical speed 0) levels
// off into ALT. No key events.
void ap_update_vertical_modes() {
    if (ap_alt_sel == 1 && !host_hold_engaged())
        ap_alt_sel = 0;   // ap_vs_mode keeps its value
    if (ap_alt_hold == 1 && !host_hold_engaged())
        ap_alt_hold = 0;

    const f64 vs = ap_vs_set_var.value;
    if (ap_alt_sel == 0 && ap_alt_hold == 1 && host_hold_engaged() && vs != 0.0) {
        ap_alt_sel = 1;
        ap_alt_hold = 0;
    } else if (ap_alt_sel == 1 && ap_alt_hold == 0 && host_hold_engaged() && vs == 0.0) {
        ap_alt_hold = 1;
        ap_alt_sel = 0;
        ap_vs_target = 0.0;
        ap_vs_mode = 0;
    }
}

void ap_sync_heading_target() { ap_hdg_target = ap_heading_bug_var.value; }

f64 ap_computed_vs(f64 speed_ms, f64 vs_setting, f64 previous) {
    if (vs_setting < 0.0) {
        // Reduced modulo 100 as an unsigned count: stays within 0..-9900.
        const u32 n = trunc_u32(speed_ms * DESCENT_FACTOR * 0.01) % 100u;
        return -100.0 * static_cast<f64>(n);
    }
    if (vs_setting > 0.0) {
        const u32 n = trunc_u32(speed_ms * CLIMB_FACTOR * 0.01) % 100u;
        const f64 climb = 100.0 * static_cast<f64>(n);
        if (climb < CLIMB_MIN)
            return CLIMB_MIN;
        if (climb > CLIMB_MAX)
            return CLIMB_MAX;
        return climb;
    }
    return previous;
}

void ap_update_vs_target() {
    // On the first frame the preselect is whatever the host's autopilot is
    // already holding, if it holds anything.
    if (ap_preselect_loaded == 0) {
        if (host_hold_engaged())
            ap_alt_preselect = ap_altitude_set_var.value;
        ap_preselect_loaded = 1;
    }

    if (ap_vs_mode == 1 && ap_alt_sel != 0)
        ap_vs_target = ap_computed_vs(ap_speed_var.value, ap_vs_set_var.value, ap_vs_target);

    // Sent once per change, and again while the host has not taken it.
    if ((ap_vs_target != ap_vs_sent || ap_vs_target != ap_vs_set_var.value) && ap_vs_mode == 1 && ap_alt_sel != 0 &&
        host_hold_engaged()) {
        trigger_key_event(KEY_AP_VS_VAR_SET, key_value(ap_vs_target));
        ap_vs_sent = ap_vs_target;
    }
}

// ---------------------------------------------------------------------------
// Altitude knob

void ap_apply_preselect() {
    if (ap_alt_hold == 1) {
        // The host goes on holding the current altitude; the new preselect
        // shows only on the EADI.
        trigger_key_event(KEY_AP_ALT_VAR_SET, key_value(altitude_var.value));
    } else if (ap_alt_sel == 1 && ap_alt_preselect != ap_alt_preselect_last && host_hold_engaged()) {
        // Release and engage the host's altitude hold again on the new altitude.
        trigger_key_event(KEY_AP_ALT_VAR_SET, key_value(ap_alt_preselect));
        trigger_key_event(KEY_AP_ALT_HOLD_OFF, 1);
        trigger_key_event(KEY_AP_ALT_HOLD_ON, 1);
    } else {
        trigger_key_event(KEY_AP_ALT_VAR_SET, key_value(ap_alt_preselect));
    }
    ap_alt_preselect_last = ap_alt_preselect;
}

// ---------------------------------------------------------------------------
// Pilot operations

int HOSTCALL ap1_alt_sel_mouse(MousePoint*, u32) {
    if (ap_alt_sel == 1) {
        ap_alt_sel = 0;
        ap_vs_mode = 0;
        trigger_key_event(KEY_AP_ALT_HOLD_OFF, 1);
    } else if (ap_alt_hold == 1) {
        ap_alt_hold = 0;
        ap_alt_sel = 1;
        ap_vs_mode = 1;
        trigger_key_event(KEY_AP_ALT_VAR_SET, key_value(ap_alt_preselect));
        trigger_key_event(KEY_AP_ALT_HOLD_OFF, 1);
        trigger_key_event(KEY_AP_ALT_HOLD_ON, 1);
    } else {
        ap_alt_sel = 1;
        ap_vs_mode = 1;
        trigger_key_event(KEY_AP_ALT_VAR_SET, key_value(ap_alt_preselect));
        trigger_key_event(KEY_AP_ALT_HOLD_ON, 1);
    }
    return 1;
}

int HOSTCALL ap1_alt_mouse(MousePoint*, u32) {
    if (ap_alt_sel == 1) {
        // A pilot-set vertical speed stays set: the pitch wheel keeps working.
        ap_alt_sel = 0;
        ap_alt_hold = 1;
        trigger_key_event(KEY_AP_ALT_VAR_SET, key_value(altitude_var.value));
    } else if (ap_alt_hold == 1) {
        ap_alt_hold = 0;
        trigger_key_event(KEY_AP_ALT_HOLD_OFF, 1);
        trigger_key_event(KEY_AP_ALT_VAR_SET, key_value(ap_alt_preselect));
    } else {
        ap_alt_hold = 1;
        trigger_key_event(KEY_AP_ALT_HOLD_ON, 1);
        trigger_key_event(KEY_AP_ALT_VAR_SET, key_value(altitude_var.value));
    }
    return 1;
}

// Switches ALT SEL between the computed and the pilot's vertical speed,
// starting from what the host flies now. Nothing outside ALT SEL.
int HOSTCALL ap1_vs_mouse(MousePoint*, u32) {
    if (ap_alt_sel == 1 && ap_vs_mode == 1) {
        ap_vs_mode = 2;
        ap_vs_target = ap_vs_set_var.value;
    } else if (ap_alt_sel == 1 && ap_vs_mode == 2) {
        ap_vs_mode = 1;
        ap_vs_target = ap_vs_set_var.value;
    }
    return 1;
}

// A toggle of this panel's own: it never asks whether the host's heading hold
// is still engaged.
int HOSTCALL ap1_hdg_mouse(MousePoint*, u32) {
    if (ap_hdg_engaged == 0) {
        ap_hdg_engaged = 1;
        trigger_key_event(KEY_HEADING_BUG_SET, key_value(ap_hdg_target));
        trigger_key_event(KEY_AP_HDG_HOLD_ON, 1);
    } else {
        ap_hdg_engaged = 0;
        trigger_key_event(KEY_AP_HDG_HOLD_OFF, 1);
    }
    return 1;
}

// The pitch wheel moves the host's vertical speed one host step, whenever the
// pilot has taken the vertical speed (ap_vs_mode 2), whatever the mode.
int HOSTCALL ap1_nose_dn_mouse(MousePoint*, u32) {
    if (ap_vs_mode == 2)
        trigger_key_event(KEY_AP_VS_NOSE_DN, 1);
    return 1;
}

int HOSTCALL ap1_nose_up_mouse(MousePoint*, u32) {
    if (ap_vs_mode == 2)
        trigger_key_event(KEY_AP_VS_NOSE_UP, 1);
    return 1;
}
