// PWR: the centre pedestal. Two power levers (FLT, IDLE, DISK, MAX REV) that
// the pilot sets together by clicking at the height wanted; two condition
// levers (MAX, MIN, START & FEATHER, FUEL OFF) and the flap lever (0, 5, 10,
// 15, 35) stepped by key events the host sends; the parking brake lever
// (OFF, ON, PARK) and the elevator trim marker.
//
// The power levers and the trim marker slide with the simulator's values;
// the condition, flap and parking brake levers are pictures chosen from them.
#include "gauges/systems/systems.h"
#include "module/gauge_kit.h"
#include "module/linkage.h"
#include "platform/platform.h"

ConditionLeverState pwr_condition_lever1_state = {0, 0.0};
ConditionLeverState pwr_condition_lever2_state = {0, 0.0};

namespace {

// Key events the power lever area sends, one per engine, with the setting
// 0 (flight idle) to 16383 (full power).
constexpr u32 KEY_POWER_LEVER1_SET = 0x1011c;
constexpr u32 KEY_POWER_LEVER2_SET = 0x1011d;
constexpr s32 POWER_LEVER_FULL = 0x3fff;

// The lever knob's top stands 61 pixels below the top of the area at idle and
// travels 56 pixels to full power.
constexpr f64 POWER_LEVER_IDLE_Y = 61;
constexpr f64 POWER_LEVER_PER_PIXEL = 0.017857142857142856;   // 1/56

// Five seconds of START & FEATHER before the lever shows it running.
constexpr f64 ENGINE_START_MS = 5000;

// The companion value of a running engine's condition lever: MAX from 60 %.
constexpr f64 PERCENT_PER_UNIT = 0.006103515625;   // 100/16384
constexpr f64 CONDITION_MAX_FROM = 60;

enum ConditionFrame { FUEL_OFF = 0, START_FEATHER = 1, MIN = 2, MAX = 3 };

// The gauge's own records.
MODULE_VAR pwr_panel_lights = var(VAR_PANEL_LIGHTS);
MODULE_VAR pwr_condition1_companion = var(VAR_COMPANION1);   // 16384 = 100 %
MODULE_VAR pwr_condition2_companion = var(VAR_COMPANION2);

MODULE_VAR* const pwr_vars[] = {&pwr_panel_lights, &pwr_condition1_companion, &pwr_condition2_companion};

f64 condition_lever(ElementHeader* e, const MODULE_VAR& companion, ConditionLeverState& lever) {
    const f64 v = source_value(e);
    if (v == 0) {
        lever.phase = 0;
        return FUEL_OFF;
    }
    if (v < 0)
        return FUEL_OFF;
    switch (lever.phase) {
    case 0:
        lever.start_ms = static_cast<f64>(platform::time_ms());
        lever.phase = 1;
        return START_FEATHER;
    case 1: return START_FEATHER;
    default: return companion.value * PERCENT_PER_UNIT < CONDITION_MAX_FROM ? MIN : MAX;
    }
}

void end_start_phase(ConditionLeverState& lever) {
    if (lever.phase == 1 && ms_since(lever.start_ms) > ENGINE_START_MS)
        lever.phase = 2;
}

}  // namespace

// ---------------------------------------------------------------------------
// Element callbacks

// Released (0) or set (1); a negative value is handed on as it is.
f64 HOSTCALL pwr_parking_brake_cb(ElementHeader* e) {
    const f64 v = source_value(e);
    if (v > 0)
        return 1;
    if (v < 0)
        return v;
    return 0;
}

// The trim marker runs on a bowed slot: its sideways offset grows with the
// trim at both ends, 1.2 times as fast nose down.
f64 HOSTCALL pwr_trim_marker_x_cb(ElementHeader* e) {
    const f64 v = source_value(e);
    return v < 0 ? v * -1.2 : v;
}

// The flap lever's gate from the selected flap angle: 0, up to 10 (the 5
// detent), up to 20, up to 30, up to 35 degrees.
f64 HOSTCALL pwr_flap_lever_cb(ElementHeader* e) {
    const f64 a = source_value(e) * 6.103515625e-05 * 35;
    if (a > 0 && a <= 10)
        return 1;
    if (a > 10 && a <= 20)
        return 2;
    if (a > 20 && a <= 30)
        return 3;
    if (a > 30 && a <= 35)
        return 4;
    return 0;
}

f64 HOSTCALL pwr_condition_lever1_cb(ElementHeader* e) {
    return condition_lever(e, pwr_condition1_companion, pwr_condition_lever1_state);
}

f64 HOSTCALL pwr_condition_lever2_cb(ElementHeader* e) {
    return condition_lever(e, pwr_condition2_companion, pwr_condition_lever2_state);
}

// ---------------------------------------------------------------------------
// Mouse

// Both power levers to the height clicked: full power at 5 pixels from the
// top of the area or above, flight idle at 61 or below, 16383/56 per pixel
// between. The setting is worked out in floating point and clamped before it
// becomes an integer, so that no click point, however far off, can overflow.
int HOSTCALL pwr_power_levers_mouse(MousePoint* point, u32) {
    const f64 n = (POWER_LEVER_IDLE_Y - point->y) * POWER_LEVER_FULL;
    const u32 s = trunc_u32(clamp(n * POWER_LEVER_PER_PIXEL, 0, POWER_LEVER_FULL));
    trigger_key_event(KEY_POWER_LEVER1_SET, s);
    trigger_key_event(KEY_POWER_LEVER2_SET, s);
    return 1;
}

// ---------------------------------------------------------------------------
// Gauge callback

void HOSTCALL pwr_gauge_cb(GaugeHeader* g, s32 service, u32) {
    if (!bind_and_refresh(service, pwr_vars))
        return;
    ElementHeader* root = gauge_root(g);
    const bool lit = pwr_panel_lights.value != 0;
    show_if(root, pwr::TRIM_LIT, lit);
    show_if(root, pwr::TRIM_UNLIT, !lit);
    end_start_phase(pwr_condition_lever2_state);
    end_start_phase(pwr_condition_lever1_state);
}

// ---------------------------------------------------------------------------
// Elements

namespace {

StaticElement pwr_background = picture(0x1700, {0, 0}, IMAGE_TRANSPARENT, nullptr);

// The legends, lit under the panel lights.
IconElement pwr_lights = icon(0x1710, {0, 0}, VAR_PANEL_LIGHTS, 1, panel_lights_icon_cb);

// Frames: FUEL OFF, START & FEATHER, MIN, MAX.
IconElement pwr_condition_lever2 = icon(0x1720, {269, 36}, VAR_CONDITION2, 4, pwr_condition_lever2_cb, IMAGE_OVERLAY, nullptr);
IconElement pwr_condition_lever1 = icon(0x1730, {242, 36}, VAR_CONDITION1, 4, pwr_condition_lever1_cb, IMAGE_OVERLAY, nullptr);

// The power levers rise 100 pixels from 0 to 16384.
constexpr f64 POWER_LEVER_SCALE = -0.006103515625;   // -100/16384

SliderElement pwr_power_lever2{
    .header = {.kind = ELEMENT_SLIDER, .bitmap = 0x1740, .position = {185, 100}, .image_flags = IMAGE_OVERLAY},
    .source_x = var(VAR_NONE),
    .scale_x = 0,
    .source_y = var(VAR_POWER_LEVER2),
    .scale_y = POWER_LEVER_SCALE,
};

SliderElement pwr_power_lever1{
    .header = {.kind = ELEMENT_SLIDER, .bitmap = 0x1750, .position = {130, 100}, .image_flags = IMAGE_OVERLAY},
    .source_x = var(VAR_NONE),
    .scale_x = 0,
    .source_y = var(VAR_POWER_LEVER1),
    .scale_y = POWER_LEVER_SCALE,
};

// Frames: 0, 5, 10, 15, 35.
IconElement pwr_flap_lever = icon(0x1760, {310, 36}, VAR_FLAP_LEVER, 5, pwr_flap_lever_cb, IMAGE_OVERLAY, nullptr);

// The trim marker travels 45 pixels over the trim range and bows 2.9 pixels.
constexpr f64 TRIM_SCALE_X = 0.000177001953125;   // 2.9/16384
constexpr f64 TRIM_SCALE_Y = 0.00274658203125;    // 45/16384

SliderElement pwr_trim_marker_unlit{
    .header = {.kind = ELEMENT_SLIDER, .bitmap = 0x1780, .position = {60, 150}, .image_flags = IMAGE_OVERLAY},
    .source_x = var(VAR_TRIM),
    .scale_x = TRIM_SCALE_X,
    .source_y = var(VAR_TRIM),
    .scale_y = TRIM_SCALE_Y,
    .callback_x = pwr_trim_marker_x_cb,
};

SliderElement pwr_trim_marker_lit{
    .header = {.kind = ELEMENT_SLIDER, .bitmap = 0x1790, .position = {60, 150}, .image_flags = IMAGE_SYMBOL},
    .source_x = var(VAR_TRIM),
    .scale_x = TRIM_SCALE_X,
    .source_y = var(VAR_TRIM),
    .scale_y = TRIM_SCALE_Y,
    .callback_x = pwr_trim_marker_x_cb,
};

// Frames: released, set.
IconElement pwr_parking_brake = icon(0x1770, {53, 36}, VAR_PARKING_BRAKE, 2, pwr_parking_brake_cb, IMAGE_OVERLAY, nullptr);

// Each condition lever has an upper and a lower grip: up arrow moves it
// forward, down arrow back. Lever 2's events are lever 1's plus 5.
MOUSERECT pwr_mouse[] = {
    mouse_parent(),
    mouse_cb(160, 65, 60, 144, CURSOR_HAND, MOUSE_LEFTSINGLE, pwr_power_levers_mouse),
    mouse_key(237, 169, 28, 32, CURSOR_UPARROW, MOUSE_LEFTSINGLE, 0x101bf),     // condition 1, lower grip
    mouse_key(237, 201, 28, 32, CURSOR_DOWNARROW, MOUSE_LEFTSINGLE, 0x101c3),   // condition 1, lower grip
    mouse_key(239, 110, 27, 28, CURSOR_DOWNARROW, MOUSE_LEFTSINGLE, 0x101d7),   // condition 1, upper grip
    mouse_key(234, 75, 30, 32, CURSOR_UPARROW, MOUSE_LEFTSINGLE, 0x101d3),      // condition 1, upper grip
    mouse_key(266, 169, 35, 32, CURSOR_UPARROW, MOUSE_LEFTSINGLE, 0x101c4),     // condition 2, lower grip
    mouse_key(266, 201, 35, 32, CURSOR_DOWNARROW, MOUSE_LEFTSINGLE, 0x101c8),   // condition 2, lower grip
    mouse_key(275, 108, 26, 31, CURSOR_DOWNARROW, MOUSE_LEFTSINGLE, 0x101dc),   // condition 2, upper grip
    mouse_key(270, 73, 27, 30, CURSOR_UPARROW, MOUSE_LEFTSINGLE, 0x101d8),      // condition 2, upper grip
    mouse_key(306, 65, 51, 83, CURSOR_DOWNARROW, MOUSE_LEFTSINGLE, 0x100df),    // flap lever, upper half
    mouse_key(306, 149, 51, 83, CURSOR_UPARROW, MOUSE_LEFTSINGLE, 0x100de),     // flap lever, lower half
    mouse_parent_end(),
    mouse_end(),
};

ElementChain<pwr::ELEMENT_COUNT> pwr_chain{&pwr_gauge,
                           {&pwr_background.header, &pwr_lights.header, &pwr_condition_lever2.header,
                            &pwr_condition_lever1.header, &pwr_power_lever2.header, &pwr_power_lever1.header,
                            &pwr_flap_lever.header, &pwr_trim_marker_unlit.header, &pwr_trim_marker_lit.header,
                            &pwr_parking_brake.header}};

}  // namespace

GaugeHeader pwr_gauge = make_gauge_header("PWR", pwr_chain.head, 400, pwr_mouse, pwr_gauge_cb);
