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

f64 HOSTCALL rudder_deflection_cb(ElementHeader* e);
f64 HOSTCALL surface_deflection_cb(ElementHeader* e);
f64 HOSTCALL flap_angle_cb(ElementHeader* e);
f64 HOSTCALL brake_press_cb(ElementHeader* e);
f64 HOSTCALL hyd_press_cb(ElementHeader* e);
f64 HOSTCALL hyd_qty_cb(ElementHeader* e);
f64 HOSTCALL hyd_qty_fixed_cb(ElementHeader* e);

// ---------------------------------------------------------------------------
// OH: engine start

extern int engine_start_selector;    // 0 off, 1 engine 1, 2 engine 2
extern int engine1_start_active;     // START pressed for engine 1, until it runs or 24 s pass
extern int engine2_start_active;
extern int engine1_start_timing;     // the start's clock has been taken
extern int engine2_start_timing;
extern f64 engine_start_began_ms;    // one clock for both engines: one start at a time
