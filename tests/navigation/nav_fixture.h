// Shared helpers for the navigation-display tests: the EHSI's and the ND's
// element numbers, the host variables a story needs, and a few small setters
// in the pilot's terms.
#pragma once

#include <string>

#include "tests/testbed/testbed.h"

namespace nav_test {

using testbed::TestBed;

// EHSI elements by their place in the chain.
enum Ehsi : u32 {
    EHSI_ROSE = 1,
    EHSI_COURSE_POINTER = 2,
    EHSI_NAV_BAR = 3,
    EHSI_GPS_BAR = 4,
    EHSI_TO_FROM = 5,
    EHSI_HEADING_BUG = 6,
    EHSI_GS_SCALE = 7,
    EHSI_GS_POINTER = 8,
    EHSI_HDG_LABEL = 10,
    EHSI_HDG_TEXT = 11,
    EHSI_STATION_ID = 12,
    EHSI_FREQUENCY = 13,
    EHSI_DISTANCE = 14,
    EHSI_NM_LABEL = 15,
    EHSI_ADF_POINTER = 16,
    EHSI_VOR2_POINTER = 17,
    EHSI_ADF_LEGEND = 18,
    EHSI_VOR2_LEGEND = 19,
    EHSI_DME1 = 20,
    EHSI_DME2 = 21,
};

// ND elements by their place in the chain.
enum Nd : u32 {
    ND_ROSE = 1,
    ND_HEADING_BUG = 2,
    ND_ADF_POINTER = 3,
    ND_VOR2_POINTER = 4,
    ND_COURSE_ARROW = 5,
    ND_NAV_BAR_HOLLOW = 6,
    ND_NAV_BAR_FILLED = 7,
    ND_TRACK_LINE = 8,
    ND_GS_SCALE = 9,
    ND_GS_DIAMOND_HOLLOW = 10,
    ND_GS_DIAMOND_FILLED = 11,
    ND_HEADING_TEXT = 12,
    ND_GS_TEXT = 13,
    ND_TAS_TEXT = 14,
    ND_WIND_TEXT = 15,
    ND_WIND_ARROW = 16,
    ND_DME1 = 17,
    ND_DME2 = 18,
    ND_COURSE_TEXT = 19,
    ND_WAYPOINT_DISTANCE = 20,
    ND_WAYPOINT_ID = 21,
    ND_GPS_BAR = 22,
    ND_ADF_LEGEND = 24,
    ND_VOR2_LEGEND = 25,
};

// GPS switch elements.
enum Gps : u32 {
    GPS_LIGHTS = 1,
    GPS_LEVER = 2,
};

// Host variables.
constexpr u32 VAR_PANEL_LIGHTS = 0xa;
constexpr u32 VAR_ADF_VALID = 0x14;
constexpr u32 VAR_NAV_FREQUENCY = 0x18;    // four BCD digits
constexpr u32 VAR_DME1 = 0x1f;             // NM, also the NAV distance
constexpr u32 VAR_DME2 = 0x23;             // NM
constexpr u32 VAR_ADF_BEARING = 0x27;      // relative to the nose, degrees
constexpr u32 VAR_NAV_DEVIATION = 0x28;    // +-127
constexpr u32 VAR_GS_DEVIATION = 0x29;     // +-127
constexpr u32 VAR_GS_RECEIVED = 0x2c;
constexpr u32 VAR_COURSE = 0x2d;           // selected course, degrees
constexpr u32 VAR_NAV_FLAGS = 0x2e;        // bit set
constexpr u32 VAR_NAV_IDENT = 0x2f;        // text
constexpr u32 VAR_NAV_RECEIVED = 0x31;
constexpr u32 VAR_VOR2_VALID = 0x3a;
constexpr u32 VAR_VOR2_BEARING = 0x3b;
constexpr u32 VAR_NO_WIND = 0x3c;
constexpr u32 VAR_AIRSPEED = 0x3d;         // indicated, kt
constexpr u32 VAR_ALTITUDE_M = 0x49;
constexpr u32 VAR_VARIATION = 0x52;
constexpr u32 VAR_HEADING = 0x54;          // degrees
constexpr u32 VAR_SELECTED_HEADING = 0x6b;
constexpr u32 VAR_WIND_SPEED = 0x157;      // kt
constexpr u32 VAR_WIND_DIRECTION = 0x158;  // degrees, where it comes from
constexpr u32 VAR_GROUND_SPEED = 0x340;    // m/s
constexpr u32 VAR_TRACK = 0x342;           // radians
constexpr u32 VAR_GPS_DISTANCE = 0x343;    // metres
constexpr u32 VAR_GPS_IDENT = 0x347;       // text
constexpr u32 VAR_GPS_SOURCE = 0x350;
constexpr u32 VAR_GPS_DEVIATION = 0x351;
constexpr u32 VAR_TO_FROM_FLIP = 0x355;

// The key event the GPS switch sends.
constexpr u32 KEY_NAV_SOURCE_TOGGLE = 0x10347;

inline const std::string& text(TestBed& bed, const std::string& gauge, u32 n) { return bed.element(gauge, n).text; }

}  // namespace nav_test
