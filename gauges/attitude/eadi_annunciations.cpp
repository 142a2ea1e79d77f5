// What the autopilot and flight director are doing, along the EADI's top
// edge and on its altitude tape: active and armed lateral modes, active
// vertical mode and armed glide slope, VS with its target, the target
// altitude and its marker, and the altitude-alert chime.
#include "gauges/attitude/attitude.h"
#include "module/cockpit_state.h"
#include "module/gauge_kit.h"
#include "sound/sound.h"

namespace {

// Icon frames.
constexpr f64 HIDDEN = -1;

bool approach() { return eadi_approach.value != 0; }
bool back_course() { return eadi_back_course.value != 0; }
bool nav() { return eadi_nav_mode.value != 0; }
bool gps() { return nav_source_is_gps.value != 0; }

}  // namespace

// ---------------------------------------------------------------------------
// Lateral modes

f64 HOSTCALL eadi_lateral_mode_icon_cb(ElementHeader* e) {
    if (source_value(e) != 0)
        return 0;   // HDG
    if (approach() && !back_course())
        return 1;   // LOC
    if (nav() && !gps())
        return 2;   // VOR
    if (nav() && gps())
        return 3;   // LNAV
    if (back_course())
        return 4;   // BC
    return HIDDEN;
}

f64 HOSTCALL eadi_lateral_armed_icon_cb(ElementHeader* e) {
    // A mode shows as armed only while heading mode still steers.
    if (source_value(e) == 0)
        return HIDDEN;
    if (approach() && !back_course())
        return 0;   // LOC
    if (nav() && !gps())
        return 1;   // VOR
    if (approach() && back_course())
        return 2;   // BC
    return HIDDEN;
}

// ---------------------------------------------------------------------------
// Vertical modes

f64 HOSTCALL eadi_vertical_mode_icon_cb(ElementHeader* e) {
    if (source_value(e) != 0)
        return ap_alt_sel != 0 ? 0 : 1;   // ALT SEL : ALT
    return approach() ? 2 : HIDDEN;       // GS
}

f64 HOSTCALL eadi_gs_armed_icon_cb(ElementHeader* e) { return source_value(e) != 0 && approach() ? 0 : HIDDEN; }

f64 HOSTCALL eadi_vs_mode_icon_cb(ElementHeader* e) { return source_value(e) != 0 && ap_vs_mode == 2 ? 0 : HIDDEN; }

// ---------------------------------------------------------------------------
// Targets

f64 HOSTCALL eadi_alt_target_text_cb(ElementHeader* e) {
    // With altitude select or hold engaged the readout shows the pilot's
    // preselected altitude, otherwise the host autopilot's target.
    f64 v = source_value(e);
    f64 shown = ap_alt_sel != 0 || ap_alt_hold != 0 ? ap_alt_preselect : v;
    format_text(as_string(e), "%5d", trunc_i32(shown));
    return v;
}

f64 HOSTCALL eadi_alt_marker_cb(ElementHeader* e) {
    f64 target = ap_alt_hold != 0 ? ap_alt_preselect : y_source_value(e);
    return clamp(target - altitude_var.value, -480, 480);
}

// ---------------------------------------------------------------------------
// Vertical-speed target and the altitude alert

namespace {

// The chime sounds in four 10-ft bands, open at both ends, at the edges of
// the zone between 750 and 250 ft from the target: on entering it and on
// leaving it, climbing or descending.
bool in_band(f64 a, f64 low, f64 high) { return a > low && a < high; }

bool in_chime_band(f64 a, f64 t) {
    return in_band(a, t - 750, t - 740) || in_band(a, t - 260, t - 250) || in_band(a, t + 250, t + 260) ||
           in_band(a, t + 740, t + 750);
}

}  // namespace

f64 HOSTCALL eadi_vs_target_text_cb(ElementHeader* e) {
    StringElement* s = as_string(e);
    f64 v = s->source[0].value;   // 0x78 vertical-speed target, ft/min
    if (ap_vs_mode == 2)
        format_text(s, "%5d", trunc_i32(v));
    else
        set_text(s, "     ");

    // Compared with the host autopilot's altitude target (0x6d), whether or
    // not the VS target is shown.
    if (in_chime_band(altitude_var.value, s->source[1].value))
        play_sound(snd_alt, 100, 0);
    return v;
}
