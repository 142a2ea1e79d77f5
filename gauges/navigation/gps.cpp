// GPS: the navigation-source switch, a small toggle between the legends GPS
// (up) and NAV (down). The lever shows the simulator's source selection; a
// click anywhere on the switch asks the simulator to change it, and the EHSI
// and the ND follow the new selection.
#include "module/gauge_kit.h"
#include "module/linkage.h"

f64 HOSTCALL gps_switch_cb(ElementHeader* e);

namespace {

// The simulator's GPS/NAV source toggle.
constexpr u32 KEY_NAV_SOURCE_TOGGLE = 0x10347;

StaticElement gps_background{  // 0: plate with the legends GPS and NAV
    .header = {.kind = ELEMENT_STATIC, .bitmap = 0x1850, .position = {0, 0}, .image_flags = 0x3},
};

IconElement gps_lights{  // 1: the legends lit by the panel lights
    .header = {.kind = ELEMENT_ICON, .bitmap = 0x1860, .position = {0, 0}, .failure = fail_20_3,
               .image_flags = 0x4003},
    .source = var(0xa),
    .switch_type = 0,
    .frames = 1,
    .callback = panel_lights_icon_cb,
};

IconElement gps_lever{  // 2: frame 0 down (NAV), frame 1 up (GPS)
    .header = {.kind = ELEMENT_ICON, .bitmap = 0x1870, .position = {9, 6}, .image_flags = 0x3},
    .source = var(0x350),
    .switch_type = 0,
    .frames = 2,
    .callback = gps_switch_cb,
};

MOUSERECT gps_mouse[] = {
    mouse_parent(),
    mouse_key(0, 0, 42, 39, CURSOR_HAND, MOUSE_LEFTSINGLE, KEY_NAV_SOURCE_TOGGLE),
    mouse_parent_end(),
    mouse_end(),
};

ElementChain<3> gps_chain{&gps_gauge, {&gps_background.header, &gps_lights.header, &gps_lever.header}};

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
