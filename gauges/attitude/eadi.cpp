// EADI: the electronic attitude director. One face shows the attitude sphere
// with roll pointer and sideslip bar, the localizer/VOR and glide-slope
// deviation, the flight-director bars, the marker beacon, decision height and
// radio altitude, the airspeed and altitude tapes with their drums, the
// vertical speed, the barometric setting and the autopilot annunciations.
//
// The gauge callback refreshes the gauge's sixteen records, chooses which
// deviation, flight-director and radio-altitude elements are drawn, publishes
// the radio altitude (the GPWS reads it) and runs the DH blink timer. The
// tape, drum and barber-pole callbacks are in eadi_tapes.cpp, the autopilot
// annunciations and the altitude alert in eadi_annunciations.cpp.
#include "gauges/attitude/attitude.h"
#include "module/cockpit_state.h"
#include "module/gauge_kit.h"
#include "module/linkage.h"
#include "platform/platform.h"

// ---------------------------------------------------------------------------
// Variable records, refreshed by the gauge callback in this order.

MODULE_VAR eadi_nav_flags = var(VAR_NAV_FLAGS);
MODULE_VAR eadi_course_deviation = var(VAR_COURSE_DEVIATION);
MODULE_VAR eadi_bank = var(VAR_BANK_SIGNED);
MODULE_VAR eadi_pitch = var(VAR_PITCH);
MODULE_VAR eadi_fd_on = var(VAR_FD_ON);
MODULE_VAR eadi_ground_elevation = var(VAR_GROUND_ELEVATION);
MODULE_VAR eadi_altitude_m = var(VAR_ALTITUDE_M);
MODULE_VAR eadi_back_course = var(VAR_BACK_COURSE);
MODULE_VAR eadi_approach = var(VAR_APPROACH);
MODULE_VAR eadi_nav_mode = var(VAR_NAV_MODE);
MODULE_VAR eadi_left_gear = var(VAR_GEAR_LEFT);
MODULE_VAR eadi_airspeed = var(VAR_AIRSPEED);

namespace {

MODULE_VAR* const eadi_records[] = {
    &eadi_nav_flags,        // 0x2e
    &eadi_course_deviation, // 0x28
    &glideslope_available,  // 0x2c, read by the EHSI
    &eadi_bank,             // 0x50
    &eadi_pitch,            // 0x4e
    &eadi_fd_on,            // 0x318
    &eadi_ground_elevation, // 0x2
    &eadi_altitude_m,       // 0x49
    &nav_source_is_gps,     // 0x350, read by the EHSI
    &eadi_back_course,      // 0x71
    &altitude_var,          // 0x4a, also refreshed by AP1
    &eadi_approach,         // 0x70
    &eadi_nav_mode,         // 0x69
    &eadi_left_gear,        // 0x14d
    &flaps_var,             // 0x149, also refreshed by the GPWS
    &eadi_airspeed,         // 0x3d
};

}  // namespace

// ---------------------------------------------------------------------------
// Module state

f64 dh_alert_inhibit = 1.0;
s32 dh_blink_on = 0;
f64 dh_blink_start_ms = 0.0;
s32 dh_blink_running = 0;
s32 ra_readout_shown = 0;
s32 vor_scale_shown = 0;

// ---------------------------------------------------------------------------
// Element callbacks

f64 HOSTCALL eadi_vor_scale_icon_cb(ElementHeader* e);
f64 HOSTCALL eadi_fd_pitch_bar_cb(ElementHeader* e);
f64 HOSTCALL eadi_fd_roll_bar_cb(ElementHeader* e);
f64 HOSTCALL eadi_marker_icon_cb(ElementHeader* e);
f64 HOSTCALL eadi_dh_text_cb(ElementHeader* e);
f64 HOSTCALL eadi_dh_label_cb(ElementHeader* e);
f64 HOSTCALL eadi_ra_text_cb(ElementHeader* e);
f64 HOSTCALL eadi_ra_tape_cb(ElementHeader* e);
f64 HOSTCALL eadi_dh_alert_icon_cb(ElementHeader* e);
f64 HOSTCALL eadi_vsi_needle_cb(ElementHeader* e);
int HOSTCALL eadi_dh_dec_mouse(MousePoint* point, u32 flags);
int HOSTCALL eadi_dh_inc_mouse(MousePoint* point, u32 flags);
void HOSTCALL eadi_gauge_cb(GaugeHeader* gauge, s32 service, u32 extra);

// ---------------------------------------------------------------------------
// The element chain, in drawing order; the gauge callback hides and shows
// elements by their place in it.

namespace {

// The roll arc: where the roll pointer and the sideslip bar point at -45, 0
// and +45 degrees of bank.
const NonlinearityEntry eadi_roll_arc[] = {
    {.point = {100, 70}, .value = -45},
    {.point = {186, 34}, .value = 0},
    {.point = {272, 70}, .value = 45},
};

StaticElement eadi_background = picture(0x700, {0, 0}, IMAGE_TRANSPARENT | IMAGE_BRIGHT);

SpriteElement eadi_attitude_sphere = sprite(0x710, {0, 0}, {179, 139}, VAR_BANK_SIGNED, nullptr, {}, {VAR_PITCH, 4, pitch_clamp_cb});

StaticElement eadi_aircraft_symbol = picture(0x720, {123, 147});
NeedleElement eadi_roll_pointer = needle(0x730, {186, 143}, {-84, 10}, VAR_BANK, eadi_roll_arc, roll_pointer_cb);
NeedleElement eadi_sideslip_bar = needle(0x740, {186, 143}, {-80, 14}, VAR_SIDESLIP, eadi_roll_arc, slip_pointer_cb);
IconElement eadi_loc_scale = icon(0x750, {123, 271}, VAR_NAV_FLAGS, 1, constant_one_cb);
SliderElement eadi_loc_pointer = slider_x(0x760, {178, 271}, VAR_COURSE_DEVIATION, 0.5118, pass_value_cb);
IconElement eadi_loc_expanded_scale = icon(0x770, {143, 271}, VAR_NAV_FLAGS, 1, constant_one_cb);
SliderElement eadi_loc_expanded_pointer = slider_x(0x760, {178, 271}, VAR_COURSE_DEVIATION, 0.69841, pass_value_cb);
IconElement eadi_vor_scale = icon(0x770, {143, 271}, VAR_NAV_FLAGS, 1, eadi_vor_scale_icon_cb);
SliderElement eadi_vor_pointer = slider_x(0x760, {178, 271}, VAR_COURSE_DEVIATION, 0.3937, pass_value_cb);
IconElement eadi_gs_scale = icon(0x780, {310, 73}, VAR_GS_RECEIVED, 1, glideslope_scale_icon_cb);
SliderElement eadi_gs_pointer = slider_y(0x790, {305, 145}, VAR_GS_DEVIATION, 0.55118, pass_y_value_cb);
SliderElement eadi_fd_pitch_bar = slider_y(0x810, {122, 153}, VAR_FD_PITCH, -2, eadi_fd_pitch_bar_cb);
SliderElement eadi_fd_roll_bar = slider_x(0x800, {187, 89}, VAR_FD_BANK, 2, eadi_fd_roll_bar_cb);

IconElement eadi_marker{
    .header = {.kind = ELEMENT_ICON, .bitmap = 0x820, .position = {295, 233}, .failure = fail_20_3,
               .image_flags = IMAGE_SYMBOL},
    .source = var(VAR_MARKER),
    .switch_type = 3,
    .frames = 3,
    .callback = eadi_marker_icon_cb,
};

StringElement eadi_dh_text = text({65, 255}, 45, 30, 3, COURIER_BOLD_LABEL, 0xe6b414, eadi_dh_text_cb);
StringElement eadi_dh_label = text({111, 258}, 22, 22, 2, COURIER_BOLD_LABEL, 0xfafafa, eadi_dh_label_cb);

StringElement eadi_ra_text{
    .header = {.kind = ELEMENT_STRING, .bitmap = NO_BITMAP, .position = {150, 239}, .failure = fail_20_3,
               .image_flags = IMAGE_ERASE | IMAGE_BRIGHT},
    .box_w = 72,
    .box_h = 33,
    .text_color = 0xfafafa,
    .background_color = 0x141414,
    .highlight_color = 0x10000,
    .font = "Courier New",
    .font_weight = 400,
    .charset = 1,
    .draw_flags = 0x25,
    .char_count = 4,
    .callback = eadi_ra_text_cb,
};

IconElement eadi_dh_alert{
    .header = {.kind = ELEMENT_ICON, .bitmap = 0x830, .position = {248, 108}, .failure = fail_20_3,
               .image_flags = IMAGE_SYMBOL},
    .switch_type = 3,
    .frames = 1,
    .callback = eadi_dh_alert_icon_cb,
};

MovingElement eadi_speed_tape = moving_y(0x840, {5, 40}, VAR_AIRSPEED, 0, 450, speed_tape_cb);
StaticElement eadi_speed_box = picture(0x850, {5, 141});
MovingElement eadi_speed_drum_units = moving_y(0x860, {30, 143}, VAR_AIRSPEED, 0, 99.9, eadi_speed_drum_units_cb);
MovingElement eadi_speed_drum_tens = moving_y(0x860, {19, 143}, VAR_AIRSPEED, 0, 100, eadi_speed_drum_tens_cb);
MovingElement eadi_speed_drum_hundreds = moving_y(0x870, {8, 143}, VAR_AIRSPEED, 0, 100, eadi_speed_drum_hundreds_cb);
MovingElement eadi_alt_tape = moving_y(0x880, {347, 40}, VAR_ALTITUDE, 0, 45700, alt_tape_cb);
MovingElement eadi_ground_tape = moving_y(0x1250, {347, 152}, VAR_ALTITUDE, 0, 420, eadi_ra_tape_cb);
StaticElement eadi_alt_box = picture(0x890, {342, 39});
MovingElement eadi_alt_drum_fine = moving_y(0x910, {392, 121}, VAR_ALTITUDE, 0, 999.9, alt_drum_fine_cb);
MovingElement eadi_alt_drum_hundreds = moving_y(0x860, {379, 139}, VAR_ALTITUDE, 0, 1000, alt_drum_hundreds_cb);
MovingElement eadi_alt_drum_thousands = moving_y(0x860, {368, 139}, VAR_ALTITUDE, 0, 1000, alt_drum_thousands_cb);

MovingElement eadi_alt_drum_ten_thousands =
    moving_y(0x900, {357, 139}, VAR_ALTITUDE, 0, 1000, alt_drum_ten_thousands_cb);

MovingElement eadi_alt_marker = moving_y(0x920, {344, 40}, VAR_ALT_TARGET, -210, 210, eadi_alt_marker_cb);
StaticElement eadi_vsi_scale = picture(0x930, {404, 62});

SpriteElement eadi_vsi_needle = sprite(0x940, {416, 62}, {450, 150}, VAR_VERTICAL_SPEED, eadi_vsi_needle_cb);

StringElement eadi_baro_text =
    text({320, 261}, 65, 26, 5, COURIER_BOLD_ON_BLACK, 0xe6b414, baro_inhg_text_cb, {VAR_INHG});

StringElement eadi_baro_label = text({388, 264}, 22, 22, 2, COURIER_BOLD_LABEL, 0xfafafa, baro_in_label_cb);

StringElement eadi_alt_target_text =
    text({330, 18}, 65, 26, 5, COURIER_BOLD_ON_BLACK, 0xf0ff, eadi_alt_target_text_cb, {VAR_ALT_TARGET});

IconElement eadi_lateral_mode =
    icon(0x1190, {15, 0}, VAR_HEADING_MODE, 5, eadi_lateral_mode_icon_cb);  // HDG, LOC, VOR, LNAV, BC

IconElement eadi_lateral_armed = icon(0x1200, {15, 18}, VAR_HEADING_MODE, 3, eadi_lateral_armed_icon_cb);  // LOC, VOR, BC
IconElement eadi_vertical_mode = icon(0x1210, {367, 0}, VAR_ALT_HOLD, 3, eadi_vertical_mode_icon_cb);  // ALT SEL, ALT, GS
IconElement eadi_gs_armed = icon(0x1220, {382, 18}, VAR_ALT_HOLD, 1, eadi_gs_armed_icon_cb);  // GS
IconElement eadi_vs_mode = icon(0x1230, {155, 4}, VAR_ALT_HOLD, 1, eadi_vs_mode_icon_cb);  // VS

StringElement eadi_vs_target_text =
    text({185, 0}, 65, 26, 5, COURIER_BOLD_ON_BLACK, 0xe6b40f, eadi_vs_target_text_cb, {VAR_VS_TARGET, VAR_ALT_TARGET});

MovingElement eadi_speed_limit =
    moving_y(0x1240, {51, 42}, VAR_MAX_SPEED, -77, 77, eadi_speed_limit_cb);  // maximum-speed barber pole

// The decision-height knob: left half turns it down, right half up, 5 ft a
// step, repeating while the button is held.
MOUSERECT eadi_mouse[] = {
    mouse_parent(),
    mouse_cb(67, 248, 50, 35, CURSOR_DOWNARROW, MOUSE_LEFTREPEAT, eadi_dh_dec_mouse),
    mouse_cb(118, 248, 50, 35, CURSOR_UPARROW, MOUSE_LEFTREPEAT, eadi_dh_inc_mouse),
    mouse_parent_end(),
    mouse_end(),
};

ElementChain<eadi::ELEMENT_COUNT> eadi_chain{
    &eadi_gauge,
    {
        &eadi_background.header,
        &eadi_attitude_sphere.header,
        &eadi_aircraft_symbol.header,
        &eadi_roll_pointer.header,
        &eadi_sideslip_bar.header,
        &eadi_loc_scale.header,
        &eadi_loc_pointer.header,
        &eadi_loc_expanded_scale.header,
        &eadi_loc_expanded_pointer.header,
        &eadi_vor_scale.header,
        &eadi_vor_pointer.header,
        &eadi_gs_scale.header,
        &eadi_gs_pointer.header,
        &eadi_fd_pitch_bar.header,
        &eadi_fd_roll_bar.header,
        &eadi_marker.header,
        &eadi_dh_text.header,
        &eadi_dh_label.header,
        &eadi_ra_text.header,
        &eadi_dh_alert.header,
        &eadi_speed_tape.header,
        &eadi_speed_box.header,
        &eadi_speed_drum_units.header,
        &eadi_speed_drum_tens.header,
        &eadi_speed_drum_hundreds.header,
        &eadi_alt_tape.header,
        &eadi_ground_tape.header,
        &eadi_alt_box.header,
        &eadi_alt_drum_fine.header,
        &eadi_alt_drum_hundreds.header,
        &eadi_alt_drum_thousands.header,
        &eadi_alt_drum_ten_thousands.header,
        &eadi_alt_marker.header,
        &eadi_vsi_scale.header,
        &eadi_vsi_needle.header,
        &eadi_baro_text.header,
        &eadi_baro_label.header,
        &eadi_alt_target_text.header,
        &eadi_lateral_mode.header,
        &eadi_lateral_armed.header,
        &eadi_vertical_mode.header,
        &eadi_gs_armed.header,
        &eadi_vs_mode.header,
        &eadi_vs_target_text.header,
        &eadi_speed_limit.header,
    },
};

}  // namespace

GaugeHeader eadi_gauge = make_gauge_header("EADI", eadi_chain.head, 452, eadi_mouse, eadi_gauge_cb);

// ---------------------------------------------------------------------------
// Gauge callback

void eadi_update_radio_altitude() {
    // 0x49 is the aircraft's altitude in metres, 0x2 the ground elevation in
    // 1/256 metre: their difference in feet, less the 8 ft from the radio
    // altimeter's antenna to the wheels.
    radio_altitude = (eadi_altitude_m.value - eadi_ground_elevation.value * 0.00390625) * 3.2804 - 8.0;
}

void eadi_update_dh_blink() {
    // Lit 0.5 s, dark 0.5 s, four times lit in 3.5 s, then the sequence ends.
    // With no sequence running the legend stays dark (the clock may read
    // less than 3.5 s just after start-up). The clock is a 32-bit count that
    // wraps: a sequence that spans the wrap is timed across it, so it still
    // ends after 3.5 s instead of staying lit until the count comes round.
    if (dh_blink_running == 0) {
        dh_blink_on = 0;
        return;
    }
    f64 elapsed = ms_since(dh_blink_start_ms);
    if (!(elapsed < 3500)) {
        dh_blink_on = 0;
        dh_blink_running = 0;
        return;
    }
    dh_blink_on = trunc_i32(elapsed / 500) % 2 == 0 ? 1 : 0;
}

void HOSTCALL eadi_gauge_cb(GaugeHeader* gauge, s32 service, u32) {
    if (!bind_and_refresh(service, eadi_records))
        return;

    ElementHeader* root = gauge_root(gauge);

    // A localizer shows the normal scale from 63 units out to full scale, the
    // expanded one inside 63; a VOR (or no signal) shows neither.
    bool localizer = (var_bits(eadi_nav_flags) & NAV_STATION_LOCALIZER) != 0;
    f64 dev = eadi_course_deviation.value;
    bool normal = localizer && ((dev >= 63 && dev <= 127) || (dev >= -127 && dev <= -63));
    bool expanded = localizer && dev > -63 && dev < 63;
    show_if(root, eadi::LOC_SCALE, normal);
    show_if(root, eadi::LOC_POINTER, normal);
    show_if(root, eadi::LOC_EXPANDED_SCALE, expanded);
    show_if(root, eadi::LOC_EXPANDED_POINTER, expanded);

    // Flags the element callbacks set in the previous frame.
    show_if(root, eadi::VOR_POINTER, vor_scale_shown != 0);
    show_if(root, eadi::GS_POINTER, glideslope_available.value != 0);
    show_if(root, eadi::FD_PITCH_BAR, eadi_fd_on.value != 0);
    show_if(root, eadi::FD_ROLL_BAR, eadi_fd_on.value != 0);
    show_if(root, eadi::RA_TEXT, ra_readout_shown != 0);

    eadi_update_radio_altitude();
    eadi_update_dh_blink();
}

// ---------------------------------------------------------------------------
// Attitude

f64 HOSTCALL pitch_clamp_cb(ElementHeader* e) { return clamp(y_source_value(e), -45, 45); }

f64 HOSTCALL roll_pointer_cb(ElementHeader* e) {
    // Bank arrives as 0..360; the pointer shows -180..180 and stops at 60
    // either side.
    f64 r = source_value(e);
    if (r >= 180)
        r -= 360;
    roll_pointer_angle = clamp(r, -60, 60);
    return roll_pointer_angle;
}

f64 HOSTCALL slip_pointer_cb(ElementHeader* e) {
    // Full sideslip (127) moves the bar 7 degrees along the roll arc from
    // under the roll pointer.
    return roll_pointer_angle + source_value(e) * 0.007874015748031496 * 7;
}

// ---------------------------------------------------------------------------
// Deviation, flight director, marker

f64 HOSTCALL eadi_vor_scale_icon_cb(ElementHeader* e) {
    u32 f = source_bits(e);
    if ((f & NAV_STATION_LOCALIZER) == 0 && (f & 0x7) != 0) {
        vor_scale_shown = 1;
        return 1;
    }
    vor_scale_shown = 0;
    return -1;
}

f64 HOSTCALL eadi_fd_pitch_bar_cb(ElementHeader* e) { return clamp(eadi_pitch.value - y_source_value(e), -25, 25); }

f64 HOSTCALL eadi_fd_roll_bar_cb(ElementHeader* e) { return clamp(eadi_bank.value - source_value(e), -20, 20); }

f64 HOSTCALL eadi_marker_icon_cb(ElementHeader* e) {
    f64 v = source_value(e);
    if (v == 1)
        return 0;   // O: outer marker
    if (v == 2)
        return 1;   // M: middle marker
    if (v == 3)
        return 2;   // I: inner marker
    return -1;
}

// ---------------------------------------------------------------------------
// Decision height and radio altitude

f64 HOSTCALL eadi_dh_text_cb(ElementHeader* e) {
    // Three characters hold 0..995; the top setting, 1000 ft, reads " 1K"
    // rather than being cut to a misleading "100".
    s32 dh = trunc_i32(decision_height);
    if (dh >= 1000)
        format_text(as_string(e), "%2dK", dh / 1000);
    else
        format_text(as_string(e), "%3d", dh);
    return decision_height;
}

f64 HOSTCALL eadi_dh_label_cb(ElementHeader* e) {
    set_text(as_string(e), "DH");
    return decision_height;
}

f64 HOSTCALL eadi_ra_text_cb(ElementHeader* e) {
    f64 r = radio_altitude;
    ra_readout_shown = r < 2500 ? 1 : 0;
    s32 feet = trunc_i32(r);
    StringElement* s = as_string(e);
    if (r < 10)
        format_text(s, "  %1d ", feet);
    else if (r < 100)
        format_text(s, " %2d ", feet);
    else if (r < 1000)
        format_text(s, " %3d", feet);
    else
        format_text(s, "%4d", feet);
    return r;
}

f64 HOSTCALL eadi_ra_tape_cb(ElementHeader*) { return 420 - clamp(radio_altitude, 0, 420); }

f64 HOSTCALL eadi_dh_alert_icon_cb(ElementHeader*) {
    if (radio_altitude > decision_height)
        dh_alert_inhibit = 0;   // armed once above the decision height
    if (radio_altitude < 11)
        dh_alert_inhibit = 1;   // on the ground: disarmed
    if (radio_altitude < decision_height && dh_alert_inhibit == 0 && dh_blink_running == 0) {
        dh_blink_start_ms = platform::time_ms();
        dh_blink_running = 1;
    }
    return dh_blink_on == 1 ? 0 : -1;
}

int HOSTCALL eadi_dh_dec_mouse(MousePoint*, u32) {
    if (decision_height >= 5)
        decision_height -= 5;
    return 1;
}

int HOSTCALL eadi_dh_inc_mouse(MousePoint*, u32) {
    if (decision_height <= 995)
        decision_height += 5;
    return 1;
}

// ---------------------------------------------------------------------------
// Vertical speed

f64 HOSTCALL eadi_vsi_needle_cb(ElementHeader* e) {
    // The variable counts 1/256 metre per second; the needle reads feet per
    // minute on a scale that is linear to 1000 and compressed beyond.
    auto* sprite = as<SpriteElement>(e);
    f64 r = sprite->source_rotation.value * 0.7689468503937007;
    sprite->source_rotation.value = r;
    f64 a = r < 0 ? -r : r;
    a = clamp(a, 0, 5000);
    f64 angle;
    if (a <= 1000)
        angle = a * 0.051;
    else if (a <= 2000)
        angle = 51 + (a - 1000) * 0.011;
    else if (a <= 3000)
        angle = 62 + (a - 2000) * 0.004;
    else if (a <= 4000)
        angle = 66 + (a - 3000) * 0.003;
    else
        angle = 69 + (a - 4000) * 0.001;
    return r < 0 ? -angle : angle;
}

// ---------------------------------------------------------------------------
// Barometric setting

f64 HOSTCALL baro_inhg_text_cb(ElementHeader* e) {
    f64 v = source_value(e);
    format_text_std(as_string(e), "%.2f", v);
    return v;
}

f64 HOSTCALL baro_in_label_cb(ElementHeader* e) {
    set_text(as_string(e), "IN");
    return decision_height;
}
