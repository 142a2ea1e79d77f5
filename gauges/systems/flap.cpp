// FLAP: the flap and hydraulics page of the PFCS display on a face of its
// own, shown all the time whatever page the PFCS shows. No logic of its own:
// the elements use the PFCS page-2 callbacks.
#include "gauges/systems/systems.h"
#include "module/gauge_kit.h"
#include "module/linkage.h"

namespace {

constexpr u32 TURN_RATE = 6;       // degrees per update the host lets the needle turn
constexpr f64 BAR_SCALE = -0.31;   // 31 pixels up at 100

constexpr ElementHeader bar_header(u32 bitmap, Point position) {
    return {.kind = ELEMENT_SLIDER, .bitmap = bitmap, .position = position, .failure = fail_20_3,
            .image_flags = 0x7};
}

StaticElement flap_background{
    .header = {.kind = ELEMENT_STATIC, .bitmap = 0x640, .image_flags = 0x3},
};

// FLAP DEG, HYD PRESS PSI x 1000 (PK BRK, STBY, 1, 2, 3), HYD QTY % x 100 (1, 2, 3).
StaticElement flap_legends{
    .header = {.kind = ELEMENT_STATIC, .bitmap = 0x650, .failure = fail_20_3, .image_flags = 0x7},
};

const NonlinearityEntry flap_points[] = {
    {{27, 1}, 0, 0},
    {{42, 3}, 50, 0},
    {{51, 10}, 100, 0},
    {{57, 27}, 150, 0},
    {{12, 48}, 350, 0},
};
NeedleElement flap_needle{
    .header = {.kind = ELEMENT_NEEDLE, .bitmap = 0x660, .position = {27, 26}, .reference = {1, 3},
               .failure = fail_20_3, .image_flags = 0x7},
    .source = var(0x14a),
    .nonlinearity = flap_points,
    .nonlinearity_count = 5,
    .max_degrees_per_tick = TURN_RATE,
    .callback = flap_angle_cb,
};

SliderElement flap_brake_pressure{
    .header = bar_header(0x670, {70, 54}),
    .source_y = var(0x143),
    .scale_y = BAR_SCALE,
    .callback_y = brake_press_cb,
};
SliderElement flap_stby_pressure{
    .header = bar_header(0x670, {88, 54}),
    .source_y = var(0xff),
    .scale_y = BAR_SCALE,
    .callback_y = hyd_press_cb,
};
SliderElement flap_pressure1{
    .header = bar_header(0x670, {106, 54}),
    .source_y = var(0x96),
    .scale_y = BAR_SCALE,
    .callback_y = hyd_press_cb,
};
SliderElement flap_pressure2{
    .header = bar_header(0x670, {125, 54}),
    .source_y = var(0xb9),
    .scale_y = BAR_SCALE,
    .callback_y = hyd_press_cb,
};
SliderElement flap_pressure3{
    .header = bar_header(0x670, {144, 54}),
    .source_y = var(0xdc),
    .scale_y = BAR_SCALE,
    .callback_y = hyd_press_cb,
};
SliderElement flap_quantity1{
    .header = bar_header(0x680, {169, 52}),
    .source_y = var(0x97),
    .scale_y = BAR_SCALE,
    .callback_y = hyd_qty_cb,
};
SliderElement flap_quantity2{
    .header = bar_header(0x680, {187, 52}),
    .source_y = var(0xba),
    .scale_y = BAR_SCALE,
    .callback_y = hyd_qty_cb,
};
SliderElement flap_quantity3{
    .header = bar_header(0x680, {203, 52}),
    .source_y = var(0xdd),
    .scale_y = BAR_SCALE,
    .callback_y = hyd_qty_fixed_cb,
};

MOUSERECT flap_mouse[] = {
    mouse_parent(),
    mouse_parent_end(),
    mouse_end(),
};

ElementChain<11> flap_chain{&flap_gauge,
                            {&flap_background.header, &flap_legends.header, &flap_needle.header,
                             &flap_brake_pressure.header, &flap_stby_pressure.header, &flap_pressure1.header,
                             &flap_pressure2.header, &flap_pressure3.header, &flap_quantity1.header,
                             &flap_quantity2.header, &flap_quantity3.header}};

}  // namespace

GaugeHeader flap_gauge = make_gauge_header("FLAP", flap_chain.head, 223, flap_mouse, nullptr);
