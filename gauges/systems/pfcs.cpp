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

StaticElement pfcs_background = picture(0x640, {0, 0}, IMAGE_OVERLAY, nullptr);

// Page 1: PFCS, SPLR LO LI RI RO, RUD, L ELEV, R ELEV.
StaticElement pfcs_page1_legends = picture(0x600, {0, 0});

const NonlinearityEntry rudder_points[] = {
    {{123, 53}, -20, 0},
    {{110, 59}, 0, 0},
    {{97, 54}, 20, 0},
};
NeedleElement pfcs_rudder =
    needle(0x610, {110, 44}, {1, 1}, VAR_RUDDER, rudder_points, rudder_deflection_cb, IMAGE_SYMBOL, fail_20_3, TURN_RATE);

const NonlinearityEntry spoiler_lo_points[] = {
    {{29, 33}, 0, 0},
    {{40, 16}, 20, 0},
};
NeedleElement pfcs_spoiler_lo = needle(0x620, {44, 31}, {1, 1}, VAR_SPOILERS_LEFT, spoiler_lo_points, surface_deflection_cb,
                                       IMAGE_SYMBOL, fail_20_3, TURN_RATE);

const NonlinearityEntry spoiler_ro_points[] = {
    {{178, 14}, 20, 0},
    {{189, 30}, 0, 0},
};
NeedleElement pfcs_spoiler_ro = needle(0x620, {175, 30}, {1, 1}, VAR_SPOILERS_RIGHT, spoiler_ro_points, surface_deflection_cb,
                                       IMAGE_SYMBOL, fail_20_3, TURN_RATE);

const NonlinearityEntry spoiler_li_points[] = {
    {{49, 32}, 0, 0},
    {{58, 16}, 20, 0},
};
NeedleElement pfcs_spoiler_li = needle(0x620, {62, 31}, {1, 1}, VAR_SPOILERS_LEFT, spoiler_li_points, surface_deflection_cb,
                                       IMAGE_SYMBOL, fail_20_3, TURN_RATE);

const NonlinearityEntry spoiler_ri_points[] = {
    {{160, 15}, 20, 0},
    {{169, 30}, 0, 0},
};
NeedleElement pfcs_spoiler_ri = needle(0x620, {156, 30}, {1, 1}, VAR_SPOILERS_RIGHT, spoiler_ri_points, surface_deflection_cb,
                                       IMAGE_SYMBOL, fail_20_3, TURN_RATE);

const NonlinearityEntry left_elevator_points[] = {
    {{86, 52}, -20, 0},
    {{82, 43}, 0, 0},
    {{88, 30}, 20, 0},
};
NeedleElement pfcs_left_elevator = needle(0x630, {99, 42}, {1, 1}, VAR_ELEVATOR, left_elevator_points, surface_deflection_cb,
                                          IMAGE_SYMBOL, fail_20_3, TURN_RATE);

const NonlinearityEntry right_elevator_points[] = {
    {{131, 29}, 20, 0},
    {{136, 40}, 0, 0},
    {{133, 50}, -20, 0},
};
NeedleElement pfcs_right_elevator = needle(0x630, {121, 42}, {1, 1}, VAR_ELEVATOR, right_elevator_points,
                                           surface_deflection_cb, IMAGE_SYMBOL, fail_20_3, TURN_RATE);

// Page 2 (gauges/systems/systems.h).
FlapPage pfcs_page2 = flap_page();

MOUSERECT pfcs_mouse[] = {
    mouse_parent(),
    mouse_cb(0, 0, 220, 60, CURSOR_HAND, MOUSE_LEFTSINGLE, pfcs_page_mouse),
    mouse_parent_end(),
    mouse_end(),
};

ElementChain pfcs_chain{&pfcs_gauge,
                            {&pfcs_background.header, &pfcs_page1_legends.header, &pfcs_rudder.header,
                             &pfcs_spoiler_lo.header, &pfcs_spoiler_ro.header, &pfcs_spoiler_li.header,
                             &pfcs_spoiler_ri.header, &pfcs_left_elevator.header, &pfcs_right_elevator.header,
                             &pfcs_page2.legends.header, &pfcs_page2.flap.header,
                             &pfcs_page2.brake_pressure.header, &pfcs_page2.stby_pressure.header,
                             &pfcs_page2.pressure1.header, &pfcs_page2.pressure2.header,
                             &pfcs_page2.pressure3.header, &pfcs_page2.quantity1.header,
                             &pfcs_page2.quantity2.header, &pfcs_page2.quantity3.header}};

}  // namespace

GaugeHeader pfcs_gauge = make_gauge_header("PFCS", pfcs_chain.head, 223, pfcs_mouse, pfcs_gauge_cb);

namespace {

// Where the flap needle points: 0 to 35 degrees of flap (350 tenths) round
// the dial.
const NonlinearityEntry flap_points[] = {
    {{27, 1}, 0, 0},
    {{42, 3}, 50, 0},
    {{51, 10}, 100, 0},
    {{57, 27}, 150, 0},
    {{12, 48}, 350, 0},
};

}  // namespace

FlapPage flap_page() {
    return {
        .legends = picture(0x650, {0, 0}),
        .flap = needle(0x660, {27, 26}, {1, 3}, VAR_FLAP_POSITION, flap_points, flap_angle_cb, IMAGE_SYMBOL,
                       fail_20_3, TURN_RATE),
        .brake_pressure = slider_y(0x670, {70, 54}, VAR_PARKING_BRAKE, BAR_SCALE, brake_press_cb),
        .stby_pressure = slider_y(0x670, {88, 54}, VAR_HYD_PRESS_STBY, BAR_SCALE, hyd_press_cb),
        .pressure1 = slider_y(0x670, {106, 54}, VAR_HYD_PRESS_1, BAR_SCALE, hyd_press_cb),
        .pressure2 = slider_y(0x670, {125, 54}, VAR_HYD_PRESS_2, BAR_SCALE, hyd_press_cb),
        .pressure3 = slider_y(0x670, {144, 54}, VAR_HYD_PRESS_3, BAR_SCALE, hyd_press_cb),
        .quantity1 = slider_y(0x680, {169, 52}, VAR_HYD_QTY_1, BAR_SCALE, hyd_qty_cb),
        .quantity2 = slider_y(0x680, {187, 52}, VAR_HYD_QTY_2, BAR_SCALE, hyd_qty_cb),
        .quantity3 = slider_y(0x680, {203, 52}, VAR_HYD_QTY_3, BAR_SCALE, hyd_qty_fixed_cb),
    };
}
