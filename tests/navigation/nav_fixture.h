// Shared helpers for the navigation-display tests: the EHSI's and the ND's
// element numbers, the host variables a story needs, and a few small setters
// in the pilot's terms.
#pragma once

#include <string>

#include "module/variables.h"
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

// The key event the GPS switch sends.
constexpr u32 KEY_NAV_SOURCE_TOGGLE = 0x10347;

inline const std::string& text(TestBed& bed, const std::string& gauge, u32 n) { return bed.element(gauge, n).text; }

}  // namespace nav_test
