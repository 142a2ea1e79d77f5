// Values that cross from one gauge to another. Each has one writer; gauges
// never call each other. They start with the values below when the module is
// loaded and are never reset: closing and reopening a gauge keeps them.
#pragma once

#include "host/panel.h"

// Feet above the ground, published by the EADI every frame for the GPWS.
extern f64 radio_altitude;             // 0
// Decision height set on the EADI, feet, 0..1000 in steps of 5.
extern f64 decision_height;            // 200
// The roll pointer just computed; the sideslip bar of the same gauge reads it.
extern f64 roll_pointer_angle;         // 0

// Autopilot modes and targets, written by the autopilot logic, shown by the
// EADI annunciations.
extern s32 ap_alt_hold;                // 0 or 1
extern s32 ap_alt_sel;                 // 0 or 1, never 1 with ap_alt_hold
extern s32 ap_vs_mode;                 // 0 none, 1 computed from speed, 2 set by the pilot
extern f64 ap_alt_preselect;           // feet, 0..50000
extern f64 ap_hdg_target;              // degrees

// Variable records that serve two gauges. Where both refresh a record, each
// reads it after its own refresh; where one refreshes it, the other reads what
// the latest refresh left.
extern MODULE_VAR altitude_var;        // 0x4a indicated altitude, ft (EADI, AP1)
extern MODULE_VAR flaps_var;           // 0x149 flap position 0..16383 (EADI, GPWS)
extern MODULE_VAR heading_deg;         // 0x54 heading, degrees (ND, EHSI)
extern MODULE_VAR nav_station_bits;    // 0x2e kind of NAV station, bit set (ND, EHSI)
extern MODULE_VAR glideslope_available;// 0x2c glide slope received (EADI refreshes)
extern MODULE_VAR nav_source_is_gps;   // 0x350 navigation source GPS (EADI refreshes)
extern MODULE_VAR adf_available;       // 0x14 ADF bearing valid (ND refreshes)
extern MODULE_VAR vor2_available;      // 0x3a second VOR bearing valid (ND refreshes)

// Bits of nav_station_bits.
constexpr u32 NAV_STATION_LOCALIZER = 0x80;
