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

MODULE_VAR altitude_var = var(VAR_ALTITUDE);
MODULE_VAR flaps_var = var(VAR_FLAPS);
MODULE_VAR heading_deg = var(VAR_HEADING);
MODULE_VAR nav_station_bits = var(VAR_NAV_FLAGS);
MODULE_VAR glideslope_available = var(VAR_GS_RECEIVED);
MODULE_VAR nav_source_is_gps = var(VAR_GPS_SOURCE);
MODULE_VAR adf_available = var(VAR_ADF_VALID);
MODULE_VAR vor2_available = var(VAR_VOR2_VALID);
