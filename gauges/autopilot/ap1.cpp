// AP1: the autopilot mode panel. From left to right: the ALT knob, the mode
// buttons IAS, VS, ALT and ALT SEL, the pitch wheel (NOSE DN at the top,
// NOSE UP at the bottom), the column HDG, APPR, BC and VOR, and the column AP,
// FD and PM/ML. IAS, PM/ML and the two NAV SOURCE knobs are printed artwork:
// nothing answers a click on them.
//
// The gauge callback runs the autopilot's frame steps; the mode buttons and
// the pitch wheel are the autopilot's pilot operations. APPR, BC, VOR, AP and
// FD are the simulator's own: it sends their key events itself.
#include "gauges/autopilot/autopilot.h"
#include "module/gauge_kit.h"
#include "module/linkage.h"
#include "sound/sound.h"

s32 ap_was_engaged = 0;   // gauges/autopilot/autopilot.h

// ---------------------------------------------------------------------------
// Lamps

// The pair of triangles either side of FD: lit while the flight director is on.
f64 HOSTCALL ap1_fd_lamp_cb(ElementHeader* e) { return source_value(e) != 0.0 ? 0.0 : -1.0; }

// The triangle beside AP: lit while the autopilot is engaged. When it goes out
// the pilot hears the disconnect warning, once.
f64 HOSTCALL ap1_ap_lamp_cb(ElementHeader* e) {
    if (source_value(e) != 0.0) {
        ap_was_engaged = 1;
        return 1.0;
    }
    if (ap_was_engaged == 1) {
        ap_was_engaged = 0;
        play_sound(snd_ap_warn, 100, 0);
    }
    return -1.0;
}

// ---------------------------------------------------------------------------
// ALT knob: outer ring 1000 ft, inner 100 ft, left down, right up. The
// preselect is stepped from whatever it holds, not rounded to the step.

namespace {

int step_preselect(f64 step) {
    ap_alt_preselect += step;
    if (step < 0.0 && ap_alt_preselect < AP_PRESELECT_MIN)
        ap_alt_preselect = AP_PRESELECT_MIN;
    if (step > 0.0 && ap_alt_preselect > AP_PRESELECT_MAX)
        ap_alt_preselect = AP_PRESELECT_MAX;
    ap_apply_preselect();
    return 1;
}

}  // namespace

int HOSTCALL ap1_alt_dec1000_mouse(MousePoint*, u32) { return step_preselect(-1000.0); }
int HOSTCALL ap1_alt_dec100_mouse(MousePoint*, u32) { return step_preselect(-100.0); }
int HOSTCALL ap1_alt_inc100_mouse(MousePoint*, u32) { return step_preselect(100.0); }
int HOSTCALL ap1_alt_inc1000_mouse(MousePoint*, u32) { return step_preselect(1000.0); }

// ---------------------------------------------------------------------------
// Gauge callback

namespace {

// Registered and looked up in this order. The altitude record is the EADI's
// too; each gauge refreshes it before reading it.
MODULE_VAR* const ap1_records[] = {
    &ap_hold_engaged_var,   // 0x6c
    &altitude_var,          // 0x4a
    &ap_altitude_set_var,   // 0x6d
    &ap_heading_bug_var,    // 0x6b
    &ap_vs_set_var,         // 0x78
    &ap_speed_var,          // 0x340
};

}  // namespace

void HOSTCALL ap1_gauge_cb(GaugeHeader*, s32 service, u32) {
    if (!bind_and_refresh(service, ap1_records))
        return;
    ap_update_vertical_modes();
    ap_sync_heading_target();
    ap_update_vs_target();
}

// ---------------------------------------------------------------------------
// Elements

namespace {

StaticElement ap1_background = picture(0x1110, {0, 0}, IMAGE_ERASE, nullptr);

// The lit labels, under the panel lights.
IconElement ap1_lights = icon(0x1120, {0, 0}, VAR_PANEL_LIGHTS, 1, panel_lights_icon_cb, IMAGE_OVERLAY | IMAGE_PANEL_LIT);

// The triangle beside PM/ML, always drawn.
StaticElement ap1_pm_ml_mark = picture(0x1130, {255, 63});

IconElement ap1_ap_lamp{
    .header = {.kind = ELEMENT_ICON, .bitmap = 0x1130, .position = {255, 4}, .failure = fail_20_3,
               .image_flags = IMAGE_SYMBOL},
    .source = var(VAR_AP_MASTER),   // autopilot master engaged
    .frames = 1,
    .callback = ap1_ap_lamp_cb,
};

IconElement ap1_fd_lamp{
    .header = {.kind = ELEMENT_ICON, .bitmap = 0x1140, .position = {255, 24}, .failure = fail_20_3,
               .image_flags = IMAGE_SYMBOL},
    .source = var(VAR_FD_ON),   // flight director on
    .frames = 1,
    .callback = ap1_fd_lamp_cb,
};

constexpr u32 CLICK = MOUSE_LEFTSINGLE;
constexpr u32 CLICK_REPEAT = MOUSE_LEFTREPEAT;

MOUSERECT ap1_mouse[] = {
    mouse_parent(),
    mouse_key(266, 21, 36, 19, CURSOR_HAND, CLICK, 0x102f0),   // FD
    mouse_key(266, 1, 36, 19, CURSOR_HAND, CLICK, 0x1002c),    // AP
    mouse_cb(198, 1, 36, 18, CURSOR_HAND, CLICK, ap1_hdg_mouse),
    mouse_key(198, 21, 36, 18, CURSOR_HAND, CLICK, 0x100bc),   // APPR
    mouse_key(198, 41, 36, 18, CURSOR_HAND, CLICK, 0x100c0),   // BC
    mouse_key(198, 61, 36, 18, CURSOR_HAND, CLICK, 0x100c1),   // VOR
    mouse_cb(79, 22, 36, 18, CURSOR_HAND, CLICK, ap1_vs_mouse),
    mouse_cb(79, 42, 36, 18, CURSOR_HAND, CLICK, ap1_alt_mouse),
    mouse_cb(79, 62, 36, 18, CURSOR_HAND, CLICK, ap1_alt_sel_mouse),
    mouse_cb(0, 44, 9, 38, CURSOR_DOWNARROW, CLICK_REPEAT, ap1_alt_dec1000_mouse),
    mouse_cb(10, 44, 14, 38, CURSOR_DOWNARROW, CLICK_REPEAT, ap1_alt_dec100_mouse),
    mouse_cb(25, 44, 14, 38, CURSOR_UPARROW, CLICK_REPEAT, ap1_alt_inc100_mouse),
    mouse_cb(40, 44, 9, 38, CURSOR_UPARROW, CLICK_REPEAT, ap1_alt_inc1000_mouse),
    mouse_cb(140, 9, 27, 32, CURSOR_DOWNARROW, CLICK_REPEAT, ap1_nose_dn_mouse),
    mouse_cb(140, 42, 27, 32, CURSOR_UPARROW, CLICK_REPEAT, ap1_nose_up_mouse),
    mouse_parent_end(),
    mouse_end(),
};

ElementChain<ap1::ELEMENT_COUNT> ap1_chain{&ap1_gauge,
                          {&ap1_background.header, &ap1_lights.header, &ap1_pm_ml_mark.header,
                           &ap1_ap_lamp.header, &ap1_fd_lamp.header}};

}  // namespace

GaugeHeader ap1_gauge = make_gauge_header("AP1", ap1_chain.head, 373, ap1_mouse, ap1_gauge_cb);
