// The navigation displays: the EHSI, the ND and the GPS/NAV source switch.
// The EHSI and the ND show the same two navigation sources, the NAV receiver
// and the GPS waypoint, and share three readout callbacks (the DME distances,
// the bearing-pointer legends and the three-digit degrees). Declared here so
// that each gauge's table, in its own file, can name them.
#pragma once

#include "host/panel.h"
#include "module/cockpit_state.h"

// ---------------------------------------------------------------------------
// The EHSI's and the ND's elements by their place in their chains, the
// drawing order: the gauge callbacks hide and show elements by these numbers,
// and the tests read them by the same names.
namespace ehsi {
enum Element : u32 {
    BACKGROUND,
    ROSE,
    COURSE_POINTER,
    NAV_BAR,
    GPS_BAR,
    TO_FROM,
    HEADING_BUG,
    GS_SCALE,
    GS_POINTER,
    AIRCRAFT_SYMBOL,
    HDG_LABEL,
    HDG_TEXT,
    STATION_ID,
    FREQUENCY,
    DISTANCE,
    NM_LABEL,
    ADF_POINTER,
    VOR2_POINTER,
    ADF_LEGEND,
    VOR2_LEGEND,
    DME1,
    DME2,
    ELEMENT_COUNT,
};
}  // namespace ehsi

namespace nd {
enum Element : u32 {
    BACKGROUND,
    ROSE,
    HEADING_BUG,
    ADF_POINTER,
    VOR2_POINTER,
    COURSE_ARROW,
    NAV_BAR_HOLLOW,
    NAV_BAR_FILLED,
    TRACK_LINE,
    GS_SCALE,
    GS_DIAMOND_HOLLOW,
    GS_DIAMOND_FILLED,
    HEADING_TEXT,
    GS_TEXT,
    TAS_TEXT,
    WIND_TEXT,
    WIND_ARROW,
    DME1,
    DME2,
    COURSE_TEXT,
    WAYPOINT_DISTANCE,
    WAYPOINT_ID,
    GPS_BAR,
    AIRCRAFT_SYMBOL,
    ADF_LEGEND,
    VOR2_LEGEND,
    ELEMENT_COUNT,
};
}  // namespace nd

// ---------------------------------------------------------------------------
// The GPS/NAV switch's elements by their place in its chain, the drawing order: the tests
// read them by these names.
namespace gps {
enum Element : u32 {
    BACKGROUND,
    LIGHTS,
    LEVER,
    ELEMENT_COUNT
};
}  // namespace gps

// ---------------------------------------------------------------------------
// Callbacks the EHSI and the ND share (in ehsi.cpp)

// DME distance in nautical miles, " 12.3"; "---.-" with no usable distance.
f64 HOSTCALL dme_distance_cb(ElementHeader* e);
// The ADF and VOR2 legends: drawn while their bearing is valid.
f64 HOSTCALL bearing_legend_icon_cb(ElementHeader* e);
// A heading or course as three digits, "005".
f64 HOSTCALL degrees_readout_cb(ElementHeader* e);

// ---------------------------------------------------------------------------
// EHSI

// Records the EHSI gauge callback refreshes besides heading_deg.
extern MODULE_VAR ehsi_to_from_flip;    // 0x355 1: the TO/FROM pointer turned through 180 degrees
extern MODULE_VAR ehsi_nav_received;    // 0x31 non-zero while the NAV receiver has a station

void HOSTCALL ehsi_gauge_cb(GaugeHeader* gauge, s32 service, u32 extra);

// ---------------------------------------------------------------------------
// ND

// Records the ND gauge callback refreshes, besides the shared heading_deg,
// nav_station_bits, adf_available and vor2_available.
extern MODULE_VAR nd_course_deviation;  // 0x28 NAV lateral deviation, full scale +-127
extern MODULE_VAR nd_gs_received;       // 0x2c glide slope received (the ND's own record)
extern MODULE_VAR nd_gs_deviation;      // 0x29 glide-slope deviation, full scale +-127
extern MODULE_VAR nd_airspeed;          // 0x3d indicated airspeed, kt
extern MODULE_VAR nd_altitude_m;        // 0x49 altitude, metres
extern MODULE_VAR nd_variation;         // 0x52 magnetic variation, degrees
extern MODULE_VAR nd_no_wind;           // 0x3c non-zero: no wind to show
extern MODULE_VAR nd_gps_source;        // 0x350 navigation source GPS (the ND's own record)

// Kept between frames; the gauge callback shows this frame what the previous
// frame decided.
extern int nd_nav_display_state;        // 0 none, 1 hollow NAV bar, 2 filled NAV bar, 3 GPS bar
extern int nd_gs_display_state;         // 0 none, 1 hollow diamond, 2 filled diamond
extern f64 nd_true_airspeed_kt;         // true airspeed estimate, kt

void nd_update_true_airspeed();
void nd_update_nav_display_state();
void nd_update_gs_display_state();

void HOSTCALL nd_gauge_cb(GaugeHeader* gauge, s32 service, u32 extra);

f64 HOSTCALL nd_rose_cb(ElementHeader* e);
f64 HOSTCALL nd_heading_bug_cb(ElementHeader* e);
f64 HOSTCALL nd_bearing_pointer_cb(ElementHeader* e);
f64 HOSTCALL nd_course_rotation_cb(ElementHeader* e);
f64 HOSTCALL nd_nav_deviation_cb(ElementHeader* e);
f64 HOSTCALL nd_gps_deviation_cb(ElementHeader* e);
f64 HOSTCALL nd_track_line_cb(ElementHeader* e);
f64 HOSTCALL nd_wind_arrow_cb(ElementHeader* e);
f64 HOSTCALL nd_heading_readout_cb(ElementHeader* e);
f64 HOSTCALL nd_gs_readout_cb(ElementHeader* e);
f64 HOSTCALL nd_tas_readout_cb(ElementHeader* e);
f64 HOSTCALL nd_wind_speed_cb(ElementHeader* e);
f64 HOSTCALL nd_waypoint_distance_cb(ElementHeader* e);
f64 HOSTCALL nd_waypoint_id_cb(ElementHeader* e);


// ---------------------------------------------------------------------------
// Conversions both displays use

constexpr f64 METRES_TO_NM = 0.000539957;
