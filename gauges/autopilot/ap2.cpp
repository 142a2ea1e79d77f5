// AP2: the COURSE knob (top) and the HDG knob (bottom). Each knob face turns
// with the simulator variable it sets. The HDG knob steps the autopilot's
// heading target and sends it as the selected heading; the COURSE knob is the
// simulator's own and sends its key events itself.
//
// The heading target is refreshed from the selected heading by every AP1
// frame, so a click steps from the heading the host holds now; several clicks
// within one frame step on from each other.
#include "gauges/autopilot/autopilot.h"
#include "module/gauge_kit.h"
#include "module/linkage.h"

// ---------------------------------------------------------------------------
// HDG knob: the inner ring steps 1 degree and shows headings 1 to 360 (north
// is 360, never 0); the outer ring steps 10 degrees and wraps once.

namespace {

int send_heading() {
    trigger_key_event(KEY_HEADING_BUG_SET, key_value(ap_hdg_target));
    return 1;
}

}  // namespace

int HOSTCALL ap2_hdg_dec1_mouse(MousePoint*, u32) {
    ap_hdg_target -= 1.0;
    if (ap_hdg_target == 0.0)
        ap_hdg_target = 360.0;
    else if (ap_hdg_target < 0.0)
        ap_hdg_target = 359.0;
    return send_heading();
}

int HOSTCALL ap2_hdg_inc1_mouse(MousePoint*, u32) {
    ap_hdg_target += 1.0;
    if (ap_hdg_target == 0.0)
        ap_hdg_target = 360.0;
    else if (ap_hdg_target > 360.0)
        ap_hdg_target = 1.0;
    return send_heading();
}

int HOSTCALL ap2_hdg_dec10_mouse(MousePoint*, u32) {
    ap_hdg_target -= 10.0;
    if (ap_hdg_target < 0.0)
        ap_hdg_target += 360.0;
    return send_heading();
}

int HOSTCALL ap2_hdg_inc10_mouse(MousePoint*, u32) {
    ap_hdg_target += 10.0;
    if (ap_hdg_target > 360.0)
        ap_hdg_target -= 360.0;
    return send_heading();
}

// ---------------------------------------------------------------------------
// Elements

namespace {

StaticElement ap2_background = picture(0x1150, {0, 0}, IMAGE_OVERLAY, nullptr);

// The lit labels, under the panel lights.
IconElement ap2_lights = icon(0x1160, {0, 0}, VAR_PANEL_LIGHTS, 1, panel_lights_icon_cb, IMAGE_OVERLAY | IMAGE_PANEL_LIT);

// The HDG knob face, with its grip, turned by the selected heading.
NeedleElement ap2_hdg_knob{
    .header = {.kind = ELEMENT_NEEDLE, .bitmap = 0x1170, .position = {29, 74}, .reference = {13, 13},
               .failure = fail_20_3, .image_flags = IMAGE_OVERLAY},
    .source = var(VAR_SELECTED_HEADING),
    .max_degrees_per_tick = 6,
    .callback = pass_value_cb,
};

// The COURSE knob's pointer, turned by the course its key events set.
NeedleElement ap2_course_pointer{
    .header = {.kind = ELEMENT_NEEDLE, .bitmap = 0x1180, .position = {29, 30}, .reference = {9, 4},
               .failure = fail_20_3, .image_flags = IMAGE_OVERLAY},
    .source = var(VAR_COURSE),
    .max_degrees_per_tick = 6,
    .callback = pass_value_cb,
};

constexpr u32 CLICK_REPEAT = MOUSE_LEFTREPEAT;

MOUSERECT ap2_mouse[] = {
    mouse_parent(),
    mouse_cb(0, 47, 14, 37, CURSOR_DOWNARROW, CLICK_REPEAT, ap2_hdg_dec10_mouse),
    mouse_cb(15, 47, 15, 37, CURSOR_DOWNARROW, CLICK_REPEAT, ap2_hdg_dec1_mouse),
    mouse_cb(31, 47, 15, 37, CURSOR_UPARROW, CLICK_REPEAT, ap2_hdg_inc1_mouse),
    mouse_cb(47, 47, 14, 37, CURSOR_UPARROW, CLICK_REPEAT, ap2_hdg_inc10_mouse),
    mouse_key(11, 0, 19, 40, CURSOR_DOWNARROW, CLICK_REPEAT, 0x1007e),   // COURSE, left half
    mouse_key(31, 0, 19, 40, CURSOR_UPARROW, CLICK_REPEAT, 0x1007f),     // COURSE, right half
    mouse_parent_end(),
    mouse_end(),
};

ElementChain<ap2::ELEMENT_COUNT> ap2_chain{&ap2_gauge,
                          {&ap2_background.header, &ap2_lights.header, &ap2_hdg_knob.header,
                           &ap2_course_pointer.header}};

}  // namespace

GaugeHeader ap2_gauge = make_gauge_header("AP2", ap2_chain.head, 58, ap2_mouse, nullptr);
