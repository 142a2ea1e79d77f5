// EFIS3: the engine display. A black screen with both engines side by side:
// torque, propeller speed, ITT, NH, fuel flow, NL, oil temperature and
// pressure, fuel quantity and temperature, and the static air temperature in
// the middle. The background carries the labels, units and the dial arcs with
// their coloured bands; the module turns the needles and writes the digital
// readouts.
//
// An NH above 100 % turns both NH readouts red and swaps the white needle for
// the red one; an oil pressure below 40 PSI does the same for the oil
// pressure. Each pair of needles shares one callback, which also records the
// over-limit condition; the gauge callback then shows the right needle of
// each pair on the next frame. The gauge callback also relays three values
// of variable 0x36 to the simulator as key events.
#include <cmath>

#include "gauges/systems/systems.h"
#include "module/gauge_kit.h"
#include "module/linkage.h"
#include "module/sse_math.h"

// ---------------------------------------------------------------------------
// Module state (gauges/systems/systems.h)

s32 efis3_nh_over_left = 0;
s32 efis3_nh_over_right = 0;
s32 efis3_oil_press_low_left = 0;
s32 efis3_oil_press_low_right = 0;

// The variable the gauge callback relays as key events.
MODULE_VAR efis3_trigger_var = var(VAR_TRIGGER);
MODULE_VAR* const efis3_records[] = {&efis3_trigger_var};

// ---------------------------------------------------------------------------
// Callbacks

f64 HOSTCALL efis3_trq_needle_cb(ElementHeader* e);
f64 HOSTCALL efis3_prop_needle_cb(ElementHeader* e);
f64 HOSTCALL efis3_itt_needle_cb(ElementHeader* e);
f64 HOSTCALL efis3_nh_needle_left_cb(ElementHeader* e);
f64 HOSTCALL efis3_nh_needle_right_cb(ElementHeader* e);
f64 HOSTCALL efis3_oil_press_needle_left_cb(ElementHeader* e);
f64 HOSTCALL efis3_oil_press_needle_right_cb(ElementHeader* e);
f64 HOSTCALL efis3_oil_temp_needle_cb(ElementHeader* e);

f64 HOSTCALL efis3_trq_cb(ElementHeader* e);
f64 HOSTCALL efis3_prop_cb(ElementHeader* e);
f64 HOSTCALL efis3_itt_cb(ElementHeader* e);
f64 HOSTCALL efis3_nh_left_cb(ElementHeader* e);
f64 HOSTCALL efis3_nh_right_cb(ElementHeader* e);
f64 HOSTCALL efis3_nh_tenths_left_cb(ElementHeader* e);
f64 HOSTCALL efis3_nh_tenths_right_cb(ElementHeader* e);
f64 HOSTCALL efis3_ff_cb(ElementHeader* e);
f64 HOSTCALL efis3_nl_cb(ElementHeader* e);
f64 HOSTCALL efis3_oil_press_cb(ElementHeader* e);
f64 HOSTCALL efis3_oil_temp_cb(ElementHeader* e);
f64 HOSTCALL efis3_fuel_qty_cb(ElementHeader* e);
f64 HOSTCALL efis3_fuel_temp_left_cb(ElementHeader* e);
f64 HOSTCALL efis3_fuel_temp_right_cb(ElementHeader* e);
f64 HOSTCALL efis3_sat_cb(ElementHeader* e);

void efis3_trigger_on_value();
void HOSTCALL efis3_gauge_cb(GaugeHeader* gauge, s32 service, u32 extra);

// ---------------------------------------------------------------------------
// The element chain, in drawing order; the gauge callback hides and shows
// the needles by their place in it.

namespace {

// Every readout is light grey Courier New bold on the screen's near-black.
constexpr u32 TEXT_GREY = 0xdcdcdc;
constexpr u32 TEXT_RED = 0x0000fa;

constexpr StringElement readout(Point position, s32 w, s32 h, VarId source, u32 chars, ElementCallback callback) {
    return text(position, w, h, chars, COURIER_BOLD_ON_BLACK, TEXT_GREY, callback, {source});
}

// Where each needle points for a value, as gauge pixels.
const NonlinearityEntry efis3_trq_left_scale[] = {
    {.point = {50, 54}, .value = 0},
    {.point = {99, 33}, .value = 90},
    {.point = {105, 41}, .value = 100},
    {.point = {99, 53}, .value = 120},
};
const NonlinearityEntry efis3_trq_right_scale[] = {
    {.point = {113, 54}, .value = 0},
    {.point = {165, 33}, .value = 90},
    {.point = {168, 41}, .value = 100},
    {.point = {165, 53}, .value = 120},
};
const NonlinearityEntry efis3_prop_left_scale[] = {
    {.point = {52, 118}, .value = 0},
    {.point = {78, 86}, .value = 700},
    {.point = {100, 103}, .value = 1100},
    {.point = {101, 107}, .value = 1200},
    {.point = {98, 118}, .value = 1300},
};
const NonlinearityEntry efis3_prop_right_scale[] = {
    {.point = {116, 118}, .value = 0},
    {.point = {143, 86}, .value = 700},
    {.point = {164, 103}, .value = 1100},
    {.point = {167, 107}, .value = 1200},
    {.point = {163, 118}, .value = 1300},
};
const NonlinearityEntry efis3_itt_left_scale[] = {
    {.point = {52, 169}, .value = 0},
    {.point = {55, 144}, .value = 300},
    {.point = {103, 156}, .value = 900},
    {.point = {94, 176}, .value = 1100},
};
const NonlinearityEntry efis3_itt_right_scale[] = {
    {.point = {116, 169}, .value = 0},
    {.point = {119, 144}, .value = 300},
    {.point = {169, 156}, .value = 900},
    {.point = {159, 176}, .value = 1100},
};
const NonlinearityEntry efis3_nh_left_scale[] = {
    {.point = {17, 85}, .value = 0},
    {.point = {53, 74}, .value = 100},
    {.point = {51, 85}, .value = 120},
};
const NonlinearityEntry efis3_nh_right_scale[] = {
    {.point = {160, 85}, .value = 0},
    {.point = {200, 74}, .value = 100},
    {.point = {197, 85}, .value = 120},
};
// Oil pressure sweeps the right half of its dial, 0 at the bottom to 100 at
// the top; oil temperature the left half, -50 at the bottom to 150 at the top.
const NonlinearityEntry efis3_oil_press_left_scale[] = {
    {.point = {47, 198}, .value = 100},
    {.point = {57, 203}, .value = 80},
    {.point = {57, 231}, .value = 40},
    {.point = {47, 233}, .value = 0},
};
const NonlinearityEntry efis3_oil_press_right_scale[] = {
    {.point = {179, 197}, .value = 100},
    {.point = {189, 201}, .value = 80},
    {.point = {189, 230}, .value = 40},
    {.point = {180, 231}, .value = 0},
};
const NonlinearityEntry efis3_oil_temp_left_scale[] = {
    {.point = {33, 232}, .value = -50},
    {.point = {27, 227}, .value = 0},
    {.point = {27, 204}, .value = 130},
    {.point = {30, 198}, .value = 150},
};
const NonlinearityEntry efis3_oil_temp_right_scale[] = {
    {.point = {165, 232}, .value = -50},
    {.point = {160, 227}, .value = 0},
    {.point = {159, 203}, .value = 130},
    {.point = {162, 197}, .value = 150},
};

// Labels, units, dial arcs and their bands.
StaticElement efis3_background = picture(0x100, {0, 0});  // 0

// Torque, %.
StringElement efis3_trq_left_text = readout({60, 50}, 24, 12, VAR_TRQ_L, 3, efis3_trq_cb);  // 1
NeedleElement efis3_trq_left_needle =  // 2
    needle(0x110, {74, 44}, {1, 2}, VAR_TRQ_L, efis3_trq_left_scale, efis3_trq_needle_cb);
StringElement efis3_trq_right_text = readout({126, 50}, 24, 12, VAR_TRQ_R, 3, efis3_trq_cb);  // 3
NeedleElement efis3_trq_right_needle =  // 4
    needle(0x110, {138, 44}, {1, 2}, VAR_TRQ_R, efis3_trq_right_scale, efis3_trq_needle_cb);

// Propeller speed, RPM.
StringElement efis3_prop_left_text = readout({60, 116}, 32, 12, VAR_PROP_L, 4, efis3_prop_cb);  // 5
NeedleElement efis3_prop_left_needle =  // 6
    needle(0x120, {74, 110}, {1, 2}, VAR_PROP_L, efis3_prop_left_scale, efis3_prop_needle_cb);
StringElement efis3_prop_right_text = readout({124, 116}, 32, 12, VAR_PROP_R, 4, efis3_prop_cb);  // 7
NeedleElement efis3_prop_right_needle =  // 8
    needle(0x120, {138, 110}, {1, 2}, VAR_PROP_R, efis3_prop_right_scale, efis3_prop_needle_cb);

// Inter-turbine temperature, degrees C.
StringElement efis3_itt_left_text = readout({63, 168}, 24, 12, VAR_ITT_L, 3, efis3_itt_cb);  // 9
NeedleElement efis3_itt_left_needle =  // 10
    needle(0x120, {74, 160}, {1, 2}, VAR_ITT_L, efis3_itt_left_scale, efis3_itt_needle_cb);
StringElement efis3_itt_right_text = readout({127, 168}, 24, 12, VAR_ITT_R, 3, efis3_itt_cb);  // 11
NeedleElement efis3_itt_right_needle =  // 12
    needle(0x120, {138, 160}, {1, 2}, VAR_ITT_R, efis3_itt_right_scale, efis3_itt_needle_cb);

// NH, % RPM: whole percent, tenths, and the red and white needles.
StringElement efis3_nh_left_text = readout({17, 85}, 24, 12, VAR_NH_L, 3, efis3_nh_left_cb);  // 13
StringElement efis3_nh_left_tenths = readout({42, 85}, 7, 11, VAR_NH_L, 1, efis3_nh_tenths_left_cb);  // 14
NeedleElement efis3_nh_left_needle_red =  // 15
    needle(0x140, {34, 78}, {1, 2}, VAR_NH_L, efis3_nh_left_scale, efis3_nh_needle_left_cb);
NeedleElement efis3_nh_left_needle_white =  // 16
    needle(0x130, {34, 78}, {1, 2}, VAR_NH_L, efis3_nh_left_scale, efis3_nh_needle_left_cb);
StringElement efis3_nh_right_text = readout({162, 85}, 24, 12, VAR_NH_R, 3, efis3_nh_right_cb);  // 17
StringElement efis3_nh_right_tenths = readout({187, 85}, 7, 11, VAR_NH_R, 1, efis3_nh_tenths_right_cb);  // 18
NeedleElement efis3_nh_right_needle_red =  // 19
    needle(0x140, {179, 78}, {1, 2}, VAR_NH_R, efis3_nh_right_scale, efis3_nh_needle_right_cb);
NeedleElement efis3_nh_right_needle_white =  // 20
    needle(0x130, {179, 78}, {1, 2}, VAR_NH_R, efis3_nh_right_scale, efis3_nh_needle_right_cb);

// Fuel flow, PPH, and NL, % RPM.
StringElement efis3_ff_left_text = readout({6, 131}, 32, 12, VAR_FF_L, 4, efis3_ff_cb);  // 21
StringElement efis3_ff_right_text = readout({169, 131}, 32, 12, VAR_FF_R, 4, efis3_ff_cb);  // 22
StringElement efis3_nl_left_text = readout({11, 174}, 24, 12, VAR_NL_L, 3, efis3_nl_cb);  // 23
StringElement efis3_nl_right_text = readout({176, 174}, 24, 12, VAR_NL_R, 3, efis3_nl_cb);  // 24

// Oil pressure, PSI: readout, red and white needles.
StringElement efis3_oil_press_left_text = readout({56, 197}, 14, 11, VAR_OIL_P_L, 2, efis3_oil_press_cb);  // 25
NeedleElement efis3_oil_press_left_needle_red =  // 26
    needle(0x170, {42, 213}, {2, 3}, VAR_OIL_P_L, efis3_oil_press_left_scale, efis3_oil_press_needle_left_cb);
NeedleElement efis3_oil_press_left_needle_white =  // 27
    needle(0x160, {42, 213}, {2, 3}, VAR_OIL_P_L, efis3_oil_press_left_scale, efis3_oil_press_needle_left_cb);
StringElement efis3_oil_press_right_text = readout({190, 197}, 14, 11, VAR_OIL_P_R, 2, efis3_oil_press_cb);  // 28
NeedleElement efis3_oil_press_right_needle_red =  // 29
    needle(0x170, {174, 213}, {2, 3}, VAR_OIL_P_R, efis3_oil_press_right_scale, efis3_oil_press_needle_right_cb);
NeedleElement efis3_oil_press_right_needle_white =  // 30
    needle(0x160, {174, 213}, {2, 3}, VAR_OIL_P_R, efis3_oil_press_right_scale, efis3_oil_press_needle_right_cb);

// Oil temperature, degrees C.
StringElement efis3_oil_temp_left_text = readout({8, 198}, 21, 11, VAR_OIL_T_L, 3, efis3_oil_temp_cb);  // 31
NeedleElement efis3_oil_temp_left_needle =  // 32
    needle(0x150, {43, 215}, {2, 3}, VAR_OIL_T_L, efis3_oil_temp_left_scale, efis3_oil_temp_needle_cb);
StringElement efis3_oil_temp_right_text = readout({141, 198}, 21, 11, VAR_OIL_T_R, 3, efis3_oil_temp_cb);  // 33
NeedleElement efis3_oil_temp_right_needle =  // 34
    needle(0x150, {175, 215}, {2, 3}, VAR_OIL_T_R, efis3_oil_temp_right_scale, efis3_oil_temp_needle_cb);

// Fuel quantity, LBS, and fuel temperature, degrees C; static air temperature.
StringElement efis3_fuel_qty_left_text = readout({74, 198}, 28, 11, VAR_FUEL_Q_L, 4, efis3_fuel_qty_cb);  // 35
StringElement efis3_fuel_qty_right_text = readout({114, 198}, 28, 11, VAR_FUEL_Q_R, 4, efis3_fuel_qty_cb);  // 36
StringElement efis3_fuel_temp_left_text = readout({82, 208}, 21, 11, VAR_FUEL_T, 3, efis3_fuel_temp_left_cb);  // 37
StringElement efis3_fuel_temp_right_text = readout({115, 208}, 21, 11, VAR_FUEL_T, 3, efis3_fuel_temp_right_cb);  // 38
StringElement efis3_sat_text = readout({103, 221}, 21, 11, VAR_SAT, 3, efis3_sat_cb);  // 39

MOUSERECT efis3_mouse[] = {
    mouse_parent(),
    mouse_parent_end(),
    mouse_end(),
};

ElementChain<efis3::ELEMENT_COUNT> efis3_chain{
    &efis3_gauge,
    {
        &efis3_background.header,                   // 0
        &efis3_trq_left_text.header,                // 1
        &efis3_trq_left_needle.header,              // 2
        &efis3_trq_right_text.header,               // 3
        &efis3_trq_right_needle.header,             // 4
        &efis3_prop_left_text.header,               // 5
        &efis3_prop_left_needle.header,             // 6
        &efis3_prop_right_text.header,              // 7
        &efis3_prop_right_needle.header,            // 8
        &efis3_itt_left_text.header,                // 9
        &efis3_itt_left_needle.header,              // 10
        &efis3_itt_right_text.header,               // 11
        &efis3_itt_right_needle.header,             // 12
        &efis3_nh_left_text.header,                 // 13
        &efis3_nh_left_tenths.header,               // 14
        &efis3_nh_left_needle_red.header,           // 15
        &efis3_nh_left_needle_white.header,         // 16
        &efis3_nh_right_text.header,                // 17
        &efis3_nh_right_tenths.header,              // 18
        &efis3_nh_right_needle_red.header,          // 19
        &efis3_nh_right_needle_white.header,        // 20
        &efis3_ff_left_text.header,                 // 21
        &efis3_ff_right_text.header,                // 22
        &efis3_nl_left_text.header,                 // 23
        &efis3_nl_right_text.header,                // 24
        &efis3_oil_press_left_text.header,          // 25
        &efis3_oil_press_left_needle_red.header,    // 26
        &efis3_oil_press_left_needle_white.header,  // 27
        &efis3_oil_press_right_text.header,         // 28
        &efis3_oil_press_right_needle_red.header,   // 29
        &efis3_oil_press_right_needle_white.header, // 30
        &efis3_oil_temp_left_text.header,           // 31
        &efis3_oil_temp_left_needle.header,         // 32
        &efis3_oil_temp_right_text.header,          // 33
        &efis3_oil_temp_right_needle.header,        // 34
        &efis3_fuel_qty_left_text.header,           // 35
        &efis3_fuel_qty_right_text.header,          // 36
        &efis3_fuel_temp_left_text.header,          // 37
        &efis3_fuel_temp_right_text.header,         // 38
        &efis3_sat_text.header,                     // 39
    },
};

// Full scale of the host's scaled engine variables: 16384 is 100 % torque,
// 55 PSI of oil pressure, 140 degrees C of oil temperature.
constexpr f64 FULL_SCALE = 16384;

// Degrees Rankine (the host's ITT) to degrees Celsius.
f64 rankine_to_celsius(f64 r) { return r * 0.5555555555555556 - 273.15; }

f64 oil_pressure_psi(f64 v) { return v / FULL_SCALE * 55; }

// Writes x, truncated toward zero, with an integer format into a readout.
// A value with more digits than the readout has characters (an ITT of
// 1000 degrees C in three, an oil pressure of 100 PSI in two) shows the
// largest number that fits, as the needle rests at its stop, instead of
// its leading digits (1000 cut to "100" would read as a tenth of it).
// Signed readouts spend one character on the sign.
s32 fitted_number(const StringElement* s, f64 x, bool with_sign) {
    f64 top = 1;
    for (u32 i = 0; i < s->char_count; ++i)
        top *= 10;
    const f64 largest = (with_sign ? top / 10 : top) - 1;
    const f64 smallest = -(top / 10 - 1);
    s32 n = trunc_i32(clamp(x, smallest, largest));
    if (n == INT32_MIN)   // not a number at all: the readout shows the bottom of its range
        n = trunc_i32(smallest);
    return n;
}

void write_number(ElementHeader* e, const char* format, f64 x) {
    StringElement* s = as_string(e);
    format_text(s, format, fitted_number(s, x, false));
}

// The temperatures read with their sign, "+15" or "-7", as "%+2d" would
// print them. The system's integer formatter knows no '+' flag (it prints
// the format's letters, "+2d"), so the sign is written here, then the digits.
void write_signed_number(ElementHeader* e, f64 x) {
    StringElement* s = as_string(e);
    const s32 n = fitted_number(s, x, true);
    format_text(s, "%c%d", n < 0 ? '-' : '+', n < 0 ? -n : n);
}

void set_color(ElementHeader* e, bool red) { as_string(e)->text_color = red ? TEXT_RED : TEXT_GREY; }

// The tenths digit of an NH. A negative NH reads 0 in the whole-percent
// readout, so its tenths read 0 as well.
s32 tenths_digit(f64 v) {
    if (!(v >= 0))
        return 0;
    const s32 d = trunc_i32(whole_remainder(std::trunc(v * 10), 10));
    return d < 0 ? 0 : d;
}

}  // namespace

GaugeHeader efis3_gauge = make_gauge_header("EFIS3", efis3_chain.head, 218, efis3_mouse, efis3_gauge_cb);

// ---------------------------------------------------------------------------
// Needles

f64 HOSTCALL efis3_trq_needle_cb(ElementHeader* e) { return clamp(source_value(e) / FULL_SCALE * 100, 0, 120); }

f64 HOSTCALL efis3_prop_needle_cb(ElementHeader* e) { return clamp(source_value(e), 0, 1300); }

f64 HOSTCALL efis3_itt_needle_cb(ElementHeader* e) { return clamp(rankine_to_celsius(source_value(e)), 0, 1000); }

f64 HOSTCALL efis3_nh_needle_left_cb(ElementHeader* e) {
    const f64 v = source_value(e);
    efis3_nh_over_left = v > 100 ? 1 : 0;
    return clamp(v, 0, 120);
}

f64 HOSTCALL efis3_nh_needle_right_cb(ElementHeader* e) {
    const f64 v = source_value(e);
    efis3_nh_over_right = v > 100 ? 1 : 0;
    return clamp(v, 0, 120);
}

f64 HOSTCALL efis3_oil_press_needle_left_cb(ElementHeader* e) {
    const f64 x = oil_pressure_psi(source_value(e));
    efis3_oil_press_low_left = x < 40 ? 1 : 0;
    return clamp(x, 0, 100);
}

f64 HOSTCALL efis3_oil_press_needle_right_cb(ElementHeader* e) {
    const f64 x = oil_pressure_psi(source_value(e));
    efis3_oil_press_low_right = x < 40 ? 1 : 0;
    return clamp(x, 0, 100);
}

f64 HOSTCALL efis3_oil_temp_needle_cb(ElementHeader* e) { return clamp(source_value(e) / FULL_SCALE * 140, -50, 150); }

// ---------------------------------------------------------------------------
// Readouts

f64 HOSTCALL efis3_trq_cb(ElementHeader* e) {
    f64 x = source_value(e) / FULL_SCALE * 100;
    if (x < 0)
        x = 0;
    write_number(e, "%3d", x);
    return x;
}

f64 HOSTCALL efis3_prop_cb(ElementHeader* e) {
    f64 x = source_value(e);
    if (x < 0)
        x = 0;
    write_number(e, "%4d", x);
    return x;
}

f64 HOSTCALL efis3_itt_cb(ElementHeader* e) {
    const f64 x = rankine_to_celsius(source_value(e));
    write_number(e, "%3d", x);
    return x;
}

namespace {

f64 nh_whole(ElementHeader* e, s32 over) {
    f64 x = source_value(e);
    if (x < 0)
        x = 0;
    write_number(e, "%3d", x);
    set_color(e, over != 0);
    return x;
}

f64 nh_tenths(ElementHeader* e, s32 over) {
    const s32 d = tenths_digit(source_value(e));
    format_text(as_string(e), "%01d", d);
    set_color(e, over != 0);
    return d;
}

}  // namespace

f64 HOSTCALL efis3_nh_left_cb(ElementHeader* e) { return nh_whole(e, efis3_nh_over_left); }
f64 HOSTCALL efis3_nh_right_cb(ElementHeader* e) { return nh_whole(e, efis3_nh_over_right); }
f64 HOSTCALL efis3_nh_tenths_left_cb(ElementHeader* e) { return nh_tenths(e, efis3_nh_over_left); }
f64 HOSTCALL efis3_nh_tenths_right_cb(ElementHeader* e) { return nh_tenths(e, efis3_nh_over_right); }

f64 HOSTCALL efis3_ff_cb(ElementHeader* e) {
    const f64 x = source_value(e);
    write_number(e, "%4d", x);
    return x;
}

f64 HOSTCALL efis3_nl_cb(ElementHeader* e) {
    f64 x = source_value(e);
    if (x < 0)
        x = 0;
    write_number(e, "%3d", x);
    set_color(e, !(x < 105));
    return x;
}

f64 HOSTCALL efis3_oil_press_cb(ElementHeader* e) {
    const f64 x = oil_pressure_psi(source_value(e));
    write_number(e, "%2d", x);
    set_color(e, x < 40);
    return x;
}

f64 HOSTCALL efis3_oil_temp_cb(ElementHeader* e) {
    const f64 x = source_value(e) / FULL_SCALE * 140;
    write_number(e, "%3d", x);
    return x;
}

f64 HOSTCALL efis3_fuel_qty_cb(ElementHeader* e) {
    // 6.69922 lb per unit of the host's fuel quantity.
    const f64 x = source_value(e) * 6.69922;
    write_number(e, "%4d", x);
    return x;
}

// Both fuel temperatures come from the one variable, read with a different
// factor on each side.
f64 HOSTCALL efis3_fuel_temp_left_cb(ElementHeader* e) {
    const f64 x = clamp(source_value(e) * 256 * 0.8, -60, 60);
    write_signed_number(e, x);
    return x;
}

f64 HOSTCALL efis3_fuel_temp_right_cb(ElementHeader* e) {
    const f64 x = clamp(source_value(e) * 256 * 0.7, -60, 60);
    write_signed_number(e, x);
    return x;
}

f64 HOSTCALL efis3_sat_cb(ElementHeader* e) {
    const f64 x = clamp(source_value(e), -99, 99);
    write_signed_number(e, x);
    return x;
}

// ---------------------------------------------------------------------------
// Gauge callback

// Three values of variable 0x36 are passed on to the simulator as key
// events, every frame the value holds.
void efis3_trigger_on_value() {
    const f64 w = efis3_trigger_var.value;
    if (w == 70) {
        trigger_key_event(0x100a4, 0);
        trigger_key_event(0x10081, 0);
    } else if (w == 75) {
        trigger_key_event(0x100a4, 1);
        trigger_key_event(0x10081, 0);
    } else if (w == 79) {
        trigger_key_event(0x10034, 1);
        trigger_key_event(0x10081, 0);
    }
}

namespace {

// Shows the red needle of a pair while `over` holds, else the white one; the
// hide comes first so that the pair never shows both.
void swap_needles(ElementHeader* root, u32 red, u32 white, s32 over) {
    if (over == 1) {
        hide(root, white);
        show(root, red);
    } else {
        hide(root, red);
        show(root, white);
    }
}

}  // namespace

void HOSTCALL efis3_gauge_cb(GaugeHeader* gauge, s32 service, u32) {
    if (!bind_and_refresh(service, efis3_records))
        return;

    // The flags were set by the needle callbacks of the previous frame.
    ElementHeader* root = gauge_root(gauge);
    swap_needles(root, efis3::NH_L_RED, efis3::NH_L_WHITE, efis3_nh_over_left);
    swap_needles(root, efis3::NH_R_RED, efis3::NH_R_WHITE, efis3_nh_over_right);
    swap_needles(root, efis3::OIL_P_L_RED, efis3::OIL_P_L_WHITE, efis3_oil_press_low_left);
    swap_needles(root, efis3::OIL_P_R_RED, efis3::OIL_P_R_WHITE, efis3_oil_press_low_right);

    efis3_trigger_on_value();
}
