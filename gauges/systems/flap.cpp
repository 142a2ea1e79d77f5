// FLAP: the flap and hydraulics page of the PFCS display on a face of its
// own, shown all the time whatever page the PFCS shows. No logic of its own:
// the elements use the PFCS page-2 callbacks.
#include "gauges/systems/systems.h"
#include "module/gauge_kit.h"
#include "module/linkage.h"

namespace {

constexpr u32 TURN_RATE = 6;       // degrees per update the host lets the needle turn
constexpr f64 BAR_SCALE = -0.31;   // 31 pixels up at 100

StaticElement flap_background = picture(0x640, {0, 0}, IMAGE_OVERLAY, nullptr);

// FLAP DEG, HYD PRESS PSI x 1000 (PK BRK, STBY, 1, 2, 3), HYD QTY % x 100 (1, 2, 3).
StaticElement flap_legends = picture(0x650, {0, 0});

const NonlinearityEntry flap_points[] = {
    {{27, 1}, 0, 0},
    {{42, 3}, 50, 0},
    {{51, 10}, 100, 0},
    {{57, 27}, 150, 0},
    {{12, 48}, 350, 0},
};
NeedleElement flap_needle =
    needle(0x660, {27, 26}, {1, 3}, 0x14a, flap_points, flap_angle_cb, IMAGE_SYMBOL, fail_20_3, TURN_RATE);

SliderElement flap_brake_pressure = slider_y(0x670, {70, 54}, 0x143, BAR_SCALE, brake_press_cb);
SliderElement flap_stby_pressure = slider_y(0x670, {88, 54}, 0xff, BAR_SCALE, hyd_press_cb);
SliderElement flap_pressure1 = slider_y(0x670, {106, 54}, 0x96, BAR_SCALE, hyd_press_cb);
SliderElement flap_pressure2 = slider_y(0x670, {125, 54}, 0xb9, BAR_SCALE, hyd_press_cb);
SliderElement flap_pressure3 = slider_y(0x670, {144, 54}, 0xdc, BAR_SCALE, hyd_press_cb);
SliderElement flap_quantity1 = slider_y(0x680, {169, 52}, 0x97, BAR_SCALE, hyd_qty_cb);
SliderElement flap_quantity2 = slider_y(0x680, {187, 52}, 0xba, BAR_SCALE, hyd_qty_cb);
SliderElement flap_quantity3 = slider_y(0x680, {203, 52}, 0xdd, BAR_SCALE, hyd_qty_fixed_cb);

MOUSERECT flap_mouse[] = {
    mouse_parent(),
    mouse_parent_end(),
    mouse_end(),
};

ElementChain flap_chain{&flap_gauge,
                            {&flap_background.header, &flap_legends.header, &flap_needle.header,
                             &flap_brake_pressure.header, &flap_stby_pressure.header, &flap_pressure1.header,
                             &flap_pressure2.header, &flap_pressure3.header, &flap_quantity1.header,
                             &flap_quantity2.header, &flap_quantity3.header}};

}  // namespace

GaugeHeader flap_gauge = make_gauge_header("FLAP", flap_chain.head, 223, flap_mouse, nullptr);
