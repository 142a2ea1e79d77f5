// PFCS: the powered flight-control display, two pages on one face.
// Page 1 (PFCS): the four spoilers, the rudder and both elevators as small
// needles on arcs. Page 2: the flap angle, five hydraulic pressure bars
// (PK BRK, STBY, 1, 2, 3) and three hydraulic quantity bars (1, 2, 3).
// A click anywhere on the display turns the page.
//
// The page-2 callbacks serve the FLAP display too, which shows that page
// alone.
#include "gauges/systems/systems.h"
#include "module/gauge_kit.h"
#include "module/linkage.h"

int pfcs_page = 0;

// ---------------------------------------------------------------------------
// Element callbacks

// Surface deflections come as -16384..16384 for full travel; the arcs are
// marked for 20 units each way. Spoilers and elevators read as they come.
f64 HOSTCALL surface_deflection_cb(ElementHeader* e) { return source_value(e) * 0.00006103515625 * 20; }

// The rudder's value is turned round: a positive deflection points the
// needle at the arc's -20 end, on the right.
f64 HOSTCALL rudder_deflection_cb(ElementHeader* e) { return -(source_value(e) * 0.00006103515625 * 20); }

// Tenths of a degree, 0 to 350 for the flap position's 0 to 16383; the point
// table puts 0, 50, 100, 150 and 350 on the dial's 0, 5, 10, 15 and 35 marks.
f64 HOSTCALL flap_angle_cb(ElementHeader* e) { return source_value(e) * 0.021363608618690105; }

// The bars read 0 to 100 and stop at both ends of their scale. They move
// up and down only: their value is the slider's y source.
namespace {
f64 bar_source(ElementHeader* e) { return pass_y_value_cb(e); }
}  // namespace

f64 HOSTCALL brake_press_cb(ElementHeader* e) { return clamp(bar_source(e) * 0.0030517578125, 0, 100); }
f64 HOSTCALL hyd_press_cb(ElementHeader* e) { return clamp(bar_source(e) * 0.00006103515625 * 25, 0, 100); }
f64 HOSTCALL hyd_qty_cb(ElementHeader* e) { return clamp(bar_source(e) * 0.00006103515625 * 100, 0, 100); }

// The quantity-3 bar always stands at 70, whatever its variable says.
f64 HOSTCALL hyd_qty_fixed_cb(ElementHeader*) { return 70; }

// ---------------------------------------------------------------------------
// Mouse and gauge callbacks

// The page turns at the next pre-update.
int HOSTCALL pfcs_page_mouse(MousePoint*, u32) {
    pfcs_page = pfcs_page == 0 ? 1 : 0;
    return 1;
}

namespace {

constexpr u32 PAGE1_FIRST = 1, PAGE1_LAST = 8;
constexpr u32 PAGE2_FIRST = 9, PAGE2_LAST = 18;

void hide_range(ElementHeader* root, u32 first, u32 last) {
    for (u32 n = first; n <= last; ++n)
        hide(root, n);
}

void show_range(ElementHeader* root, u32 first, u32 last) {
    for (u32 n = first; n <= last; ++n)
        show(root, n);
}

}  // namespace

void HOSTCALL pfcs_gauge_cb(GaugeHeader* g, s32 service, u32) {
    if (service != SERVICE_PRE_UPDATE)
        return;
    ElementHeader* root = gauge_root(g);
    if (pfcs_page != 0) {
        hide_range(root, PAGE1_FIRST, PAGE1_LAST);
        show_range(root, PAGE2_FIRST, PAGE2_LAST);
    } else {
        hide_range(root, PAGE2_FIRST, PAGE2_LAST);
        show_range(root, PAGE1_FIRST, PAGE1_LAST);
    }
}

// ---------------------------------------------------------------------------
// Elements

namespace {

constexpr u32 TURN_RATE = 6;   // degrees per update the host lets a needle turn
constexpr f64 BAR_SCALE = -0.31;   // 31 pixels up at 100

constexpr ElementHeader needle_header(u32 bitmap, Point position, Point pivot) {
    return {.kind = ELEMENT_NEEDLE, .bitmap = bitmap, .position = position, .reference = pivot,
            .failure = fail_20_3, .image_flags = 0x7};
}

constexpr ElementHeader bar_header(u32 bitmap, Point position) {
    return {.kind = ELEMENT_SLIDER, .bitmap = bitmap, .position = position, .failure = fail_20_3,
            .image_flags = 0x7};
}

StaticElement pfcs_background{
    .header = {.kind = ELEMENT_STATIC, .bitmap = 0x640, .image_flags = 0x3},
};

// Page 1: PFCS, SPLR LO LI RI RO, RUD, L ELEV, R ELEV.
StaticElement pfcs_page1_legends{
    .header = {.kind = ELEMENT_STATIC, .bitmap = 0x600, .failure = fail_20_3, .image_flags = 0x7},
};

const NonlinearityEntry rudder_points[] = {
    {{123, 53}, -20, 0},
    {{110, 59}, 0, 0},
    {{97, 54}, 20, 0},
};
NeedleElement pfcs_rudder{
    .header = needle_header(0x610, {110, 44}, {1, 1}),
    .source = var(0x13c),
    .nonlinearity = rudder_points,
    .nonlinearity_count = 3,
    .max_degrees_per_tick = TURN_RATE,
    .callback = rudder_deflection_cb,
};

const NonlinearityEntry spoiler_lo_points[] = {
    {{29, 33}, 0, 0},
    {{40, 16}, 20, 0},
};
NeedleElement pfcs_spoiler_lo{
    .header = needle_header(0x620, {44, 31}, {1, 1}),
    .source = var(0x146),
    .nonlinearity = spoiler_lo_points,
    .nonlinearity_count = 2,
    .max_degrees_per_tick = TURN_RATE,
    .callback = surface_deflection_cb,
};

const NonlinearityEntry spoiler_ro_points[] = {
    {{178, 14}, 20, 0},
    {{189, 30}, 0, 0},
};
NeedleElement pfcs_spoiler_ro{
    .header = needle_header(0x620, {175, 30}, {1, 1}),
    .source = var(0x147),
    .nonlinearity = spoiler_ro_points,
    .nonlinearity_count = 2,
    .max_degrees_per_tick = TURN_RATE,
    .callback = surface_deflection_cb,
};

const NonlinearityEntry spoiler_li_points[] = {
    {{49, 32}, 0, 0},
    {{58, 16}, 20, 0},
};
NeedleElement pfcs_spoiler_li{
    .header = needle_header(0x620, {62, 31}, {1, 1}),
    .source = var(0x146),
    .nonlinearity = spoiler_li_points,
    .nonlinearity_count = 2,
    .max_degrees_per_tick = TURN_RATE,
    .callback = surface_deflection_cb,
};

const NonlinearityEntry spoiler_ri_points[] = {
    {{160, 15}, 20, 0},
    {{169, 30}, 0, 0},
};
NeedleElement pfcs_spoiler_ri{
    .header = needle_header(0x620, {156, 30}, {1, 1}),
    .source = var(0x147),
    .nonlinearity = spoiler_ri_points,
    .nonlinearity_count = 2,
    .max_degrees_per_tick = TURN_RATE,
    .callback = surface_deflection_cb,
};

const NonlinearityEntry left_elevator_points[] = {
    {{86, 52}, -20, 0},
    {{82, 43}, 0, 0},
    {{88, 30}, 20, 0},
};
NeedleElement pfcs_left_elevator{
    .header = needle_header(0x630, {99, 42}, {1, 1}),
    .source = var(0x13d),
    .nonlinearity = left_elevator_points,
    .nonlinearity_count = 3,
    .max_degrees_per_tick = TURN_RATE,
    .callback = surface_deflection_cb,
};

const NonlinearityEntry right_elevator_points[] = {
    {{131, 29}, 20, 0},
    {{136, 40}, 0, 0},
    {{133, 50}, -20, 0},
};
NeedleElement pfcs_right_elevator{
    .header = needle_header(0x630, {121, 42}, {1, 1}),
    .source = var(0x13d),
    .nonlinearity = right_elevator_points,
    .nonlinearity_count = 3,
    .max_degrees_per_tick = TURN_RATE,
    .callback = surface_deflection_cb,
};

// Page 2: FLAP DEG, HYD PRESS PSI x 1000 (PK BRK, STBY, 1, 2, 3), HYD QTY % x 100 (1, 2, 3).
StaticElement pfcs_page2_legends{
    .header = {.kind = ELEMENT_STATIC, .bitmap = 0x650, .failure = fail_20_3, .image_flags = 0x7},
};

const NonlinearityEntry flap_points[] = {
    {{27, 1}, 0, 0},
    {{42, 3}, 50, 0},
    {{51, 10}, 100, 0},
    {{57, 27}, 150, 0},
    {{12, 48}, 350, 0},
};
NeedleElement pfcs_flap{
    .header = needle_header(0x660, {27, 26}, {1, 3}),
    .source = var(0x14a),
    .nonlinearity = flap_points,
    .nonlinearity_count = 5,
    .max_degrees_per_tick = TURN_RATE,
    .callback = flap_angle_cb,
};

SliderElement pfcs_brake_pressure{
    .header = bar_header(0x670, {70, 54}),
    .source_y = var(0x143),
    .scale_y = BAR_SCALE,
    .callback_y = brake_press_cb,
};
SliderElement pfcs_stby_pressure{
    .header = bar_header(0x670, {88, 54}),
    .source_y = var(0xff),
    .scale_y = BAR_SCALE,
    .callback_y = hyd_press_cb,
};
SliderElement pfcs_pressure1{
    .header = bar_header(0x670, {106, 54}),
    .source_y = var(0x96),
    .scale_y = BAR_SCALE,
    .callback_y = hyd_press_cb,
};
SliderElement pfcs_pressure2{
    .header = bar_header(0x670, {125, 54}),
    .source_y = var(0xb9),
    .scale_y = BAR_SCALE,
    .callback_y = hyd_press_cb,
};
SliderElement pfcs_pressure3{
    .header = bar_header(0x670, {144, 54}),
    .source_y = var(0xdc),
    .scale_y = BAR_SCALE,
    .callback_y = hyd_press_cb,
};
SliderElement pfcs_quantity1{
    .header = bar_header(0x680, {169, 52}),
    .source_y = var(0x97),
    .scale_y = BAR_SCALE,
    .callback_y = hyd_qty_cb,
};
SliderElement pfcs_quantity2{
    .header = bar_header(0x680, {187, 52}),
    .source_y = var(0xba),
    .scale_y = BAR_SCALE,
    .callback_y = hyd_qty_cb,
};
SliderElement pfcs_quantity3{
    .header = bar_header(0x680, {203, 52}),
    .source_y = var(0xdd),
    .scale_y = BAR_SCALE,
    .callback_y = hyd_qty_fixed_cb,
};

MOUSERECT pfcs_mouse[] = {
    mouse_parent(),
    mouse_cb(0, 0, 220, 60, CURSOR_HAND, MOUSE_LEFTSINGLE, pfcs_page_mouse),
    mouse_parent_end(),
    mouse_end(),
};

ElementChain<19> pfcs_chain{&pfcs_gauge,
                            {&pfcs_background.header, &pfcs_page1_legends.header, &pfcs_rudder.header,
                             &pfcs_spoiler_lo.header, &pfcs_spoiler_ro.header, &pfcs_spoiler_li.header,
                             &pfcs_spoiler_ri.header, &pfcs_left_elevator.header, &pfcs_right_elevator.header,
                             &pfcs_page2_legends.header, &pfcs_flap.header, &pfcs_brake_pressure.header,
                             &pfcs_stby_pressure.header, &pfcs_pressure1.header, &pfcs_pressure2.header,
                             &pfcs_pressure3.header, &pfcs_quantity1.header, &pfcs_quantity2.header,
                             &pfcs_quantity3.header}};

}  // namespace

GaugeHeader pfcs_gauge = make_gauge_header("PFCS", pfcs_chain.head, 223, pfcs_mouse, pfcs_gauge_cb);
