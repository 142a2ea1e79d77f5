// OH: the overhead panel. Pitot-static heat, the engine start selector with
// its START button and SELECT / START legends, the two ignition switches, and
// the exterior light switches (landing, taxi, wing inspection,
// anti-collision, position, logo).
//
// The light and heat switches show their simulator variables and toggle them
// through key events the host sends. The engine start is the panel's own:
// turn the selector to 1 or 2, press START, and the starter is kept turning
// (its key event sent every frame) until the engine runs or 24 seconds pass.
#include "gauges/systems/systems.h"
#include "module/gauge_kit.h"
#include "module/linkage.h"

int engine_start_selector = 0;
int engine1_start_active = 0;
int engine2_start_active = 0;
int engine1_start_timing = 0;
int engine2_start_timing = 0;
f64 engine_start_began_ms = 0.0;

namespace {

// The gauge's records, in the order the gauge callback binds them.
MODULE_VAR oh_engine1_running = var(VAR_ENGINE1_RUNNING);   // non-zero once engine 1 has started
MODULE_VAR oh_engine2_running = var(VAR_ENGINE2_RUNNING);
MODULE_VAR oh_pitot_heat = var(VAR_PITOT_HEAT_SWITCH);
MODULE_VAR oh_panel_lights = var(VAR_PANEL_LIGHTS);

MODULE_VAR* const oh_vars[] = {&oh_engine1_running, &oh_engine2_running, &oh_pitot_heat, &oh_panel_lights};

// The starter's key events, sent with 1 every frame while a start runs.
constexpr u32 KEY_ENGINE1_STARTER = 0x1018c;
constexpr u32 KEY_ENGINE2_STARTER = 0x10192;

// A start that has not lit the engine after this long is given up.
constexpr f64 START_LIMIT_MS = 24000;

void engine_start_step() {
    if (oh_engine1_running.value != 0) {
        engine1_start_active = 0;
        engine1_start_timing = 0;
    }
    if (oh_engine2_running.value != 0) {
        engine2_start_active = 0;
        engine2_start_timing = 0;
    }
    if (engine1_start_active != 0 && engine1_start_timing == 0) {
        engine1_start_timing = 1;
        engine_start_began_ms = static_cast<f64>(platform::time_ms());
    }
    if (engine2_start_active != 0 && engine2_start_timing == 0) {
        engine2_start_timing = 1;
        engine_start_began_ms = static_cast<f64>(platform::time_ms());
    }
    if (engine1_start_active == 0 && engine2_start_active == 0)
        return;
    if (ms_since(engine_start_began_ms) > START_LIMIT_MS) {
        engine1_start_active = 0;
        engine2_start_active = 0;
        engine1_start_timing = 0;
        engine2_start_timing = 0;
        return;
    }
    if (engine1_start_active != 0)
        trigger_key_event(KEY_ENGINE1_STARTER, 1);
    if (engine2_start_active != 0)
        trigger_key_event(KEY_ENGINE2_STARTER, 1);
}

constexpr f64 LEGEND_LIT = 0.0;
constexpr f64 LEGEND_DARK = -1.0;

}  // namespace

// ---------------------------------------------------------------------------
// Element callbacks

// Frame 0 off, frame 1 on.
f64 HOSTCALL oh_switch_icon_cb(ElementHeader* e) { return source_value(e) != 0 ? 1.0 : 0.0; }

// Frames: OFF, 1, 2.
f64 HOSTCALL oh_selector_icon_cb(ElementHeader*) {
    if (engine_start_selector == 1)
        return 1.0;
    if (engine_start_selector == 2)
        return 2.0;
    return 0.0;
}

// START is lit while a start runs.
f64 HOSTCALL oh_start_lamp_cb(ElementHeader*) {
    return engine1_start_active != 0 || engine2_start_active != 0 ? LEGEND_LIT : LEGEND_DARK;
}

// SELECT is lit while the selector is on an engine.
f64 HOSTCALL oh_select_lamp_cb(ElementHeader*) { return engine_start_selector != 0 ? LEGEND_LIT : LEGEND_DARK; }

// ---------------------------------------------------------------------------
// Mouse callbacks

int HOSTCALL oh_select_1_mouse(MousePoint*, u32) {
    engine_start_selector = 1;
    return 1;
}

int HOSTCALL oh_select_off_mouse(MousePoint*, u32) {
    engine_start_selector = 0;
    return 1;
}

int HOSTCALL oh_select_2_mouse(MousePoint*, u32) {
    engine_start_selector = 2;
    return 1;
}

// START begins the selected engine's start; one engine at a time, and only
// with an engine selected.
int HOSTCALL oh_start_mouse(MousePoint*, u32) {
    if (engine1_start_active != 0 || engine2_start_active != 0)
        return 1;
    if (engine_start_selector == 1)
        engine1_start_active = 1;
    else if (engine_start_selector == 2)
        engine2_start_active = 1;
    return 1;
}

// ---------------------------------------------------------------------------
// Gauge callback

void HOSTCALL oh_gauge_cb(GaugeHeader*, s32 service, u32) {
    if (!bind_and_refresh(service, oh_vars))
        return;
    engine_start_step();
}

// ---------------------------------------------------------------------------
// Elements

namespace {

StaticElement oh_background = picture(0x1550, {0, 0}, IMAGE_OVERLAY, nullptr);
IconElement oh_lights = icon(0x1560, {0, 0}, VAR_PANEL_LIGHTS, 1, panel_lights_icon_cb);
IconElement oh_selector = icon(0x1570, {505, 55}, VAR_NONE, 3, oh_selector_icon_cb, IMAGE_OVERLAY, nullptr);
IconElement oh_start_legend = icon(0x1580, {456, 69}, VAR_NONE, 1, oh_start_lamp_cb, IMAGE_SYMBOL, nullptr);
IconElement oh_select_legend = icon(0x1590, {456, 55}, VAR_NONE, 1, oh_select_lamp_cb, IMAGE_SYMBOL, nullptr);
IconElement oh_pitot_heat_switches = switch_icon(0x1600, {56, 54}, VAR_PITOT_HEAT_SWITCH, oh_switch_icon_cb);
IconElement oh_landing_lights = switch_icon(0x1610, {45, 169}, VAR_LANDING_LIGHTS_SWITCH, oh_switch_icon_cb);
IconElement oh_taxi_light = switch_icon(0x1620, {195, 169}, VAR_TAXI_SWITCH, oh_switch_icon_cb);
IconElement oh_wing_light = switch_icon(0x1630, {350, 170}, VAR_WING_LIGHT_SWITCH, oh_switch_icon_cb);
IconElement oh_anticollision_light = switch_icon(0x1640, {401, 155}, VAR_STROBE_SWITCH, oh_switch_icon_cb);
IconElement oh_position_light = switch_icon(0x1650, {453, 171}, VAR_BEACON_SWITCH, oh_switch_icon_cb);
IconElement oh_logo_light = switch_icon(0x1660, {509, 171}, VAR_LOGO_SWITCH, oh_switch_icon_cb);
StaticElement oh_ignition1 = picture(0x1670, {341, 35}, IMAGE_OVERLAY, nullptr);
StaticElement oh_ignition2 = picture(0x1680, {409, 35}, IMAGE_OVERLAY, nullptr);

MOUSERECT oh_mouse[] = {
    mouse_parent(),
    mouse_cb(498, 47, 26, 55, CURSOR_HAND, MOUSE_LEFTSINGLE, oh_select_1_mouse),
    mouse_cb(525, 47, 26, 52, CURSOR_HAND, MOUSE_LEFTSINGLE, oh_select_off_mouse),
    mouse_cb(552, 47, 26, 55, CURSOR_HAND, MOUSE_LEFTSINGLE, oh_select_2_mouse),
    mouse_cb(448, 35, 44, 77, CURSOR_HAND, MOUSE_LEFTSINGLE, oh_start_mouse),
    mouse_key(39, 26, 223, 90, CURSOR_HAND, MOUSE_LEFTSINGLE, 0x10142),    // pitot-static heat
    mouse_key(44, 159, 137, 70, CURSOR_HAND, MOUSE_LEFTSINGLE, 0x100d7),   // landing lights
    mouse_key(184, 158, 58, 70, CURSOR_HAND, MOUSE_LEFTSINGLE, 0x102c0),   // taxi light
    mouse_key(342, 162, 42, 72, CURSOR_HAND, MOUSE_LEFTSINGLE, 0x1034b),   // wing inspection light
    mouse_key(389, 162, 52, 74, CURSOR_HAND, MOUSE_LEFTSINGLE, 0x10018),   // anti-collision light
    mouse_key(444, 162, 49, 73, CURSOR_HAND, MOUSE_LEFTSINGLE, 0x102bf),   // position light
    mouse_key(497, 161, 53, 75, CURSOR_HAND, MOUSE_LEFTSINGLE, 0x10348),   // logo light
    mouse_parent_end(),
    mouse_end(),
};

ElementChain<oh::ELEMENT_COUNT> oh_chain{&oh_gauge,
                          {&oh_background.header, &oh_lights.header, &oh_selector.header, &oh_start_legend.header,
                           &oh_select_legend.header, &oh_pitot_heat_switches.header, &oh_landing_lights.header,
                           &oh_taxi_light.header, &oh_wing_light.header, &oh_anticollision_light.header,
                           &oh_position_light.header, &oh_logo_light.header, &oh_ignition1.header,
                           &oh_ignition2.header}};

}  // namespace

GaugeHeader oh_gauge = make_gauge_header("OH", oh_chain.head, 596, oh_mouse, oh_gauge_cb);
