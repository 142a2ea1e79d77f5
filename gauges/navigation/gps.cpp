// GPS: the navigation-source switch, a small toggle between the legends GPS
// (up) and NAV (down). The lever shows the simulator's source selection; a
// click anywhere on the switch asks the simulator to change it, and the EHSI
// and the ND follow the new selection.
#include "gauges/navigation/navigation.h"
#include "module/gauge_kit.h"
#include "module/linkage.h"

f64 HOSTCALL gps_switch_cb(ElementHeader* e);

namespace {

// The simulator's GPS/NAV source toggle.
constexpr u32 KEY_NAV_SOURCE_TOGGLE = 0x10347;

StaticElement gps_background =
    picture(0x1850, {0, 0}, IMAGE_OVERLAY, nullptr);  // 0: plate with the legends GPS and NAV

IconElement gps_lights = icon(0x1860, {0, 0}, VAR_PANEL_LIGHTS, 1, panel_lights_icon_cb, IMAGE_OVERLAY | IMAGE_PANEL_LIT);  // 1: the legends lit by the panel lights

IconElement gps_lever =
    icon(0x1870, {9, 6}, VAR_GPS_SOURCE, 2, gps_switch_cb, IMAGE_OVERLAY, nullptr);  // 2: frame 0 down (NAV), frame 1 up (GPS)

MOUSERECT gps_mouse[] = {
    mouse_parent(),
    mouse_key(0, 0, 42, 39, CURSOR_HAND, MOUSE_LEFTSINGLE, KEY_NAV_SOURCE_TOGGLE),
    mouse_parent_end(),
    mouse_end(),
};

ElementChain<gps::ELEMENT_COUNT> gps_chain{&gps_gauge, {&gps_background.header, &gps_lights.header, &gps_lever.header}};

}  // namespace

GaugeHeader gps_gauge = make_gauge_header("GPS", gps_chain.head, 42, gps_mouse, nullptr);

// A selection that is neither 0 nor 1 is not one the switch can show: the
// lever is not drawn.
f64 HOSTCALL gps_switch_cb(ElementHeader* e) {
    f64 v = source_value(e);
    if (v == 0)
        return 0;
    if (v == 1)
        return 1;
    return -1;
}
