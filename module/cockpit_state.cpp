#include "module/cockpit_state.h"

#include "module/gauge_kit.h"

f64 radio_altitude = 0.0;
f64 decision_height = 200.0;
f64 roll_pointer_angle = 0.0;

s32 ap_alt_hold = 0;
s32 ap_alt_sel = 0;
s32 ap_vs_mode = 0;
f64 ap_alt_preselect = 0.0;
f64 ap_hdg_target = 0.0;

MODULE_VAR altitude_var = var(0x4a);
MODULE_VAR flaps_var = var(0x149);
MODULE_VAR heading_deg = var(0x54);
MODULE_VAR nav_station_bits = var(0x2e);
MODULE_VAR glideslope_available = var(0x2c);
MODULE_VAR nav_source_is_gps = var(0x350);
MODULE_VAR adf_available = var(0x14);
MODULE_VAR vor2_available = var(0x3a);
