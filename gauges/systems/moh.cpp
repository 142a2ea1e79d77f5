// MOH: the mini overhead strip of five light switches, LANDING, TAXI, NAV,
// BEACON and STROBE. Each shows and toggles the same variable and key event
// as a switch of the overhead panel; the strip's captions name three of them
// differently (the overhead's wing inspection, position and anti-collision
// lights).
#include "module/gauge_kit.h"
#include "module/linkage.h"

// Frame 0 on, frame 1 off: the strip's switch pictures are drawn the other
// way round from the overhead's.
f64 HOSTCALL moh_switch_icon_cb(ElementHeader* e) { return source_value(e) != 0 ? 0.0 : 1.0; }

namespace {

StaticElement moh_background = picture(0x1800, {0, 0}, IMAGE_OVERLAY, nullptr);
IconElement moh_lights = icon(0x1810, {0, 0}, VAR_PANEL_LIGHTS, 1, panel_lights_icon_cb, IMAGE_OVERLAY | IMAGE_PANEL_LIT);
IconElement moh_landing = switch_icon(0x1820, {11, 2}, VAR_LANDING_LIGHTS_SWITCH, moh_switch_icon_cb);
IconElement moh_taxi = switch_icon(0x1830, {96, 2}, VAR_TAXI_SWITCH, moh_switch_icon_cb);
IconElement moh_nav = switch_icon(0x1830, {196, 2}, VAR_WING_LIGHT_SWITCH, moh_switch_icon_cb);
IconElement moh_strobe = switch_icon(0x1830, {285, 2}, VAR_STROBE_SWITCH, moh_switch_icon_cb);
IconElement moh_beacon = switch_icon(0x1830, {239, 2}, VAR_BEACON_SWITCH, moh_switch_icon_cb);

MOUSERECT moh_mouse[] = {
    mouse_parent(),
    mouse_key(9, 0, 59, 36, CURSOR_HAND, MOUSE_LEFTSINGLE, 0x100d7),     // LANDING
    mouse_key(94, 0, 29, 36, CURSOR_HAND, MOUSE_LEFTSINGLE, 0x102c0),    // TAXI
    mouse_key(192, 0, 29, 36, CURSOR_HAND, MOUSE_LEFTSINGLE, 0x1034b),   // NAV
    mouse_key(282, 0, 29, 36, CURSOR_HAND, MOUSE_LEFTSINGLE, 0x10018),   // STROBE
    mouse_key(236, 0, 29, 36, CURSOR_HAND, MOUSE_LEFTSINGLE, 0x102bf),   // BEACON
    mouse_parent_end(),
    mouse_end(),
};

ElementChain moh_chain{&moh_gauge,
                          {&moh_background.header, &moh_lights.header, &moh_landing.header, &moh_taxi.header,
                           &moh_nav.header, &moh_strobe.header, &moh_beacon.header}};

}  // namespace

GaugeHeader moh_gauge = make_gauge_header("MOH", moh_chain.head, 313, moh_mouse, nullptr);
