// The ND's frame logic. Once a frame the gauge callback refreshes the twelve
// records the ND's callbacks (and the EHSI's bearing pointers) read, draws the
// deviation presentation and the glide-slope diamond decided in the previous
// frame, shows the wind arrow when there is wind, and estimates the true
// airspeed. A change of source or signal thus reaches the bars and diamonds
// one frame later; the wind arrow follows at once.
#include <cmath>

#include "gauges/navigation/navigation.h"
#include "module/gauge_kit.h"
#include "module/linkage.h"
#include "module/sse_math.h"

// ---------------------------------------------------------------------------
// Variable records, refreshed by the gauge callback in this order.

MODULE_VAR nd_course_deviation = var(VAR_COURSE_DEVIATION);
MODULE_VAR nd_gs_received = var(VAR_GS_RECEIVED);
MODULE_VAR nd_gs_deviation = var(VAR_GS_DEVIATION);
MODULE_VAR nd_airspeed = var(VAR_AIRSPEED);
MODULE_VAR nd_altitude_m = var(VAR_ALTITUDE_M);
MODULE_VAR nd_variation = var(VAR_VARIATION);
MODULE_VAR nd_no_wind = var(VAR_NO_WIND);
MODULE_VAR nd_gps_source = var(VAR_GPS_SOURCE);

namespace {

MODULE_VAR* const nd_records[] = {
    &heading_deg,           // 0x54, also refreshed by the EHSI
    &nav_station_bits,      // 0x2e
    &nd_course_deviation,   // 0x28
    &nd_gs_received,        // 0x2c
    &nd_gs_deviation,       // 0x29
    &nd_airspeed,           // 0x3d
    &nd_altitude_m,         // 0x49
    &nd_variation,          // 0x52
    &nd_no_wind,            // 0x3c
    &adf_available,         // 0x14, read by the EHSI
    &vor2_available,        // 0x3a, read by the EHSI
    &nd_gps_source,         // 0x350
};

}  // namespace

// ---------------------------------------------------------------------------
// Module state

int nd_nav_display_state = 0;
int nd_gs_display_state = 0;
f64 nd_true_airspeed_kt = 0.0;

// ---------------------------------------------------------------------------
// Frame steps

// True airspeed from indicated: about 1.56 % more per 1000 ft up to 26000 ft,
// 1.5 % compounded per 1000 ft above (the estimate jumps there by about 5 %).
void nd_update_true_airspeed() {
    f64 feet = nd_altitude_m.value * 3.2804;
    f64 factor = feet > 26000 ? power_of(LN_1_015, feet * 0.001) : feet * 1.56e-05 + 1;
    nd_true_airspeed_kt = factor * nd_airspeed.value;
}

// The GPS always has its own bar. A localizer gives the filled bar while the
// deviation is inside 115 of its 127 units, the hollow one at the edge; a VOR
// (bits 0x01, 0x04) the hollow one.
void nd_update_nav_display_state() {
    u32 bits = var_bits(nav_station_bits);
    f64 dev = nd_course_deviation.value;
    if (nd_gps_source.value != 0)
        nd_nav_display_state = 3;
    else if ((bits & NAV_STATION_LOCALIZER) != 0)
        nd_nav_display_state = dev > -115 && dev < 115 ? 2 : 1;
    else if ((bits & 0x01) != 0 || (bits & 0x04) != 0)
        nd_nav_display_state = 1;
    else
        nd_nav_display_state = 0;
}

// Filled diamond inside 100 of the 127 units, hollow at the edge.
void nd_update_gs_display_state() {
    f64 dev = nd_gs_deviation.value;
    if (nd_gs_received.value != 0)
        nd_gs_display_state = dev > -100 && dev < 100 ? 2 : 1;
    else
        nd_gs_display_state = 0;
}

void HOSTCALL nd_gauge_cb(GaugeHeader* gauge, s32 service, u32) {
    if (!bind_and_refresh(service, nd_records))
        return;

    ElementHeader* root = gauge_root(gauge);

    // What the previous frame decided.
    const int nav = nd_nav_display_state;
    show_if(root, nd::COURSE_ARROW, nav == 1 || nav == 2 || nav == 3);
    show_if(root, nd::NAV_BAR_HOLLOW, nav == 1);
    show_if(root, nd::NAV_BAR_FILLED, nav == 2);
    show_if(root, nd::GPS_BAR, nav == 3);

    const int gs = nd_gs_display_state;
    show_if(root, nd::GS_DIAMOND_FILLED, gs == 2);
    show_if(root, nd::GS_DIAMOND_HOLLOW, gs == 1);

    show_if(root, nd::WIND_ARROW, nd_no_wind.value == 0);

    nd_update_true_airspeed();
    nd_update_nav_display_state();
    nd_update_gs_display_state();
}
