// The aircraft-systems panels: pedestal levers, flight-control and flap
// indicators, landing gear, overhead switches, annunciators and placards.
// Declared here: the state the panels keep, and the callbacks that more than
// one gauge's table names (PFCS and FLAP show the same flap and hydraulic
// page).
#pragma once

#include "host/panel.h"
#include "platform/platform.h"

// ---------------------------------------------------------------------------
// Time

// Elapsed times on the wrapping clock: ms_since() in module/gauge_kit.h.

// ---------------------------------------------------------------------------
// EFIS3's elements by their place in its chain, the drawing order: the gauge
// callback swaps the red and white needles by these numbers, and the tests
// read them by the same names.
namespace efis3 {
enum Element : u32 {
    BACKGROUND,
    TRQ_L_TEXT,
    TRQ_L_NEEDLE,
    TRQ_R_TEXT,
    TRQ_R_NEEDLE,
    PROP_L_TEXT,
    PROP_L_NEEDLE,
    PROP_R_TEXT,
    PROP_R_NEEDLE,
    ITT_L_TEXT,
    ITT_L_NEEDLE,
    ITT_R_TEXT,
    ITT_R_NEEDLE,
    NH_L_TEXT,
    NH_L_TENTHS,
    NH_L_RED,
    NH_L_WHITE,
    NH_R_TEXT,
    NH_R_TENTHS,
    NH_R_RED,
    NH_R_WHITE,
    FF_L_TEXT,
    FF_R_TEXT,
    NL_L_TEXT,
    NL_R_TEXT,
    OIL_P_L_TEXT,
    OIL_P_L_RED,
    OIL_P_L_WHITE,
    OIL_P_R_TEXT,
    OIL_P_R_RED,
    OIL_P_R_WHITE,
    OIL_T_L_TEXT,
    OIL_T_L_NEEDLE,
    OIL_T_R_TEXT,
    OIL_T_R_NEEDLE,
    FUEL_Q_L_TEXT,
    FUEL_Q_R_TEXT,
    FUEL_T_L_TEXT,
    FUEL_T_R_TEXT,
    SAT_TEXT,
    ELEMENT_COUNT
};
}  // namespace efis3

// EFIS3: the over-limit conditions the needle callbacks record, read by the
// readouts' colours and by the gauge callback's needle swap.

extern s32 efis3_nh_over_left;          // left NH above 100 %
extern s32 efis3_nh_over_right;         // right NH above 100 %
extern s32 efis3_oil_press_low_left;    // left oil pressure below 40 PSI
extern s32 efis3_oil_press_low_right;   // right oil pressure below 40 PSI

// ---------------------------------------------------------------------------
// PWR's elements by their place in its chain, the drawing order: the gauge
// callback swaps the trim markers by these numbers, and the tests read them
// by the same names.
namespace pwr {
enum Element : u32 {
    BACKGROUND,
    LIGHTS,
    CONDITION_LEVER2,
    CONDITION_LEVER1,
    POWER_LEVER2,
    POWER_LEVER1,
    FLAP_LEVER,
    TRIM_UNLIT,
    TRIM_LIT,
    PARKING_BRAKE,
    ELEMENT_COUNT
};
}  // namespace pwr

// ---------------------------------------------------------------------------
// PWR: condition levers

// A condition lever's picture follows its engine: FUEL OFF while the engine's
// variable is 0, START & FEATHER for the first five seconds after it rises,
// then MIN or MAX by the lever's companion value.
struct ConditionLeverState {
    int phase;         // 0 off, 1 start, 2 running
    f64 start_ms;      // the millisecond clock when the start began
};

extern ConditionLeverState pwr_condition_lever1_state;   // {0, 0}
extern ConditionLeverState pwr_condition_lever2_state;   // {0, 0}

// ---------------------------------------------------------------------------
// PFCS and FLAP

extern int pfcs_page;   // 0: flight controls, 1: flap and hydraulics

// The flap and hydraulics page, the same on the PFCS (its page 2) and on FLAP
// (all the time): FLAP DEG, HYD PRESS PSI x 1000 (PK BRK, STBY, 1, 2, 3), HYD
// QTY % x 100 (1, 2, 3). Each gauge holds its own copy, as an element belongs
// to one chain; the members are in drawing order.
struct FlapPage {
    StaticElement legends;
    NeedleElement flap;
    SliderElement brake_pressure;
    SliderElement stby_pressure;
    SliderElement pressure1;
    SliderElement pressure2;
    SliderElement pressure3;
    SliderElement quantity1;
    SliderElement quantity2;
    SliderElement quantity3;
};
FlapPage flap_page();   // in pfcs.cpp

f64 HOSTCALL rudder_deflection_cb(ElementHeader* e);
f64 HOSTCALL surface_deflection_cb(ElementHeader* e);
f64 HOSTCALL flap_angle_cb(ElementHeader* e);
f64 HOSTCALL brake_press_cb(ElementHeader* e);
f64 HOSTCALL hyd_press_cb(ElementHeader* e);
f64 HOSTCALL hyd_qty_cb(ElementHeader* e);
f64 HOSTCALL hyd_qty_fixed_cb(ElementHeader* e);

// ---------------------------------------------------------------------------
// OH's elements by their place in its chain, the drawing order: the tests
// read them by these names.
namespace oh {
enum Element : u32 {
    BACKGROUND,
    LIGHTS,
    SELECTOR,
    START_LEGEND,
    SELECT_LEGEND,
    PITOT_HEAT_SWITCHES,
    LANDING_LIGHTS,
    TAXI_LIGHT,
    WING_LIGHT,
    ANTICOLLISION_LIGHT,
    POSITION_LIGHT,
    LOGO_LIGHT,
    IGNITION1,
    IGNITION2,
    ELEMENT_COUNT
};
}  // namespace oh

// ---------------------------------------------------------------------------
// OH: engine start

extern int engine_start_selector;    // 0 off, 1 engine 1, 2 engine 2
extern int engine1_start_active;     // START pressed for engine 1, until it runs or 24 s pass
extern int engine2_start_active;
extern int engine1_start_timing;     // the start's clock has been taken
extern int engine2_start_timing;
extern f64 engine_start_began_ms;    // one clock for both engines: one start at a time
