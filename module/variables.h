// Every simulator variable the module reads: its id, what it is, its unit and
// how the host carries its value. The gauges' records, panelhost's catalogue
// (`panelhost vars`) and the tests all take ids and descriptions from here.
//
// Scaled engine and systems values count 16384 for full scale, as the
// simulator delivers them; the unit says what full scale means.
#pragma once

#include <cstddef>
#include <iterator>

#include "host/panel.h"

// How a variable's value travels in its record: a double, an integer in the
// low 32 bits, or the handle of a host-owned text in the low 32 bits.
enum class VarCarry { Number, Bits, Text };

// One row a variable, by rising id: the name (VAR_ and the name in the
// code), the id, what it is, its unit ("" for a plain flag or count) and how
// it is carried. The enum and the table below are both made from these rows:
// a new variable is one row here.
#define COCKPIT_VARIABLES(X)                                                                                                            \
    X(GROUND_ELEVATION,      0x2,   "ground elevation",                           "1/256 m",                                    Number) \
    X(SECONDS,               0x5,   "simulator clock seconds",                    "s, 0 to 59.99",                              Number) \
    X(GMT_HOURS,             0x6,   "simulator clock hours (GMT)",                "h",                                          Number) \
    X(GMT_MINUTES,           0x7,   "simulator clock minutes (GMT)",              "min",                                        Number) \
    X(PANEL_LIGHTS,          0xa,   "panel lights on",                            "flag",                                       Number) \
    X(STROBE_SWITCH,         0xb,   "anti-collision (strobe) light switch",       "flag",                                       Number) \
    X(PITOT_HEAT_SWITCH,     0xd,   "pitot-static heat switch",                   "flag",                                       Number) \
    X(LANDING_LIGHTS_SWITCH, 0xe,   "landing lights switch",                      "flag",                                       Number) \
    X(ADF_VALID,             0x14,  "ADF bearing valid",                          "flag",                                       Number) \
    X(NAV_FREQUENCY,         0x18,  "NAV frequency",                              "BCD, four digits: 0x1090 is 110.90 MHz",     Bits)   \
    X(DME1,                  0x1f,  "DME1 (NAV) distance",                        "nm",                                         Number) \
    X(DME2,                  0x23,  "DME2 distance",                              "nm",                                         Number) \
    X(ADF_BEARING,           0x27,  "ADF bearing relative to the nose",           "deg",                                        Number) \
    X(COURSE_DEVIATION,      0x28,  "NAV course deviation",                       "-127..127",                                  Number) \
    X(GS_DEVIATION,          0x29,  "glide-slope deviation",                      "-127..127",                                  Number) \
    X(GS_RECEIVED,           0x2c,  "glide slope received",                       "flag",                                       Number) \
    X(COURSE,                0x2d,  "selected course (OBS)",                      "deg",                                        Number) \
    X(NAV_FLAGS,             0x2e,  "NAV station kind",                           "bit set: 0x80 localizer; 0x1, 0x2, 0x4 VOR", Bits)   \
    X(NAV_IDENT,             0x2f,  "NAV station identifier",                     "text",                                       Text)   \
    X(NAV_RECEIVED,          0x31,  "NAV receiver has a station",                 "flag",                                       Number) \
    X(TRIGGER,               0x36,  "engine display trigger value",               "70, 75 and 79 are acted on",                 Number) \
    X(VOR2_VALID,            0x3a,  "second VOR bearing valid",                   "flag",                                       Number) \
    X(VOR2_BEARING,          0x3b,  "VOR2 bearing relative to the nose",          "deg",                                        Number) \
    X(NO_WIND,               0x3c,  "no wind indicated",                          "flag",                                       Number) \
    X(AIRSPEED,              0x3d,  "indicated airspeed",                         "kt",                                         Number) \
    X(MAX_SPEED,             0x3f,  "maximum speed",                              "1/128 kt",                                   Number) \
    X(VERTICAL_SPEED,        0x41,  "vertical speed",                             "x 0.76884375 = ft/min",                      Number) \
    X(SIDESLIP,              0x45,  "sideslip",                                   "-127..127",                                  Number) \
    X(ALTITUDE_M,            0x49,  "aircraft altitude",                          "m",                                          Number) \
    X(ALTITUDE,              0x4a,  "indicated altitude",                         "ft",                                         Number) \
    X(HPA,                   0x4b,  "barometric setting",                         "hPa",                                        Number) \
    X(INHG,                  0x4c,  "barometric setting",                         "inHg",                                       Number) \
    X(PITCH,                 0x4e,  "pitch",                                      "deg",                                        Number) \
    X(BANK,                  0x4f,  "bank, for the roll pointer",                 "deg, 0..360",                                Number) \
    X(BANK_SIGNED,           0x50,  "bank",                                       "deg",                                        Number) \
    X(VARIATION,             0x52,  "magnetic variation",                         "deg",                                        Number) \
    X(COMPASS,               0x53,  "magnetic compass heading",                   "deg",                                        Number) \
    X(HEADING,               0x54,  "heading",                                    "deg",                                        Number) \
    X(AP_MASTER,             0x67,  "autopilot engaged",                          "flag",                                       Number) \
    X(NAV_MODE,              0x69,  "autopilot NAV mode",                         "flag",                                       Number) \
    X(HEADING_MODE,          0x6a,  "autopilot heading mode",                     "flag",                                       Number) \
    X(SELECTED_HEADING,      0x6b,  "autopilot selected heading (heading bug)",   "deg",                                        Number) \
    X(ALT_HOLD,              0x6c,  "autopilot altitude hold",                    "flag",                                       Number) \
    X(ALT_TARGET,            0x6d,  "autopilot altitude setting",                 "ft",                                         Number) \
    X(APPROACH,              0x70,  "autopilot approach mode",                    "flag",                                       Number) \
    X(BACK_COURSE,           0x71,  "autopilot back-course mode",                 "flag",                                       Number) \
    X(VS_TARGET,             0x78,  "autopilot vertical-speed setting",           "ft/min",                                     Number) \
    X(POWER_LEVER1,          0x80,  "power lever 1",                              "16384 = 100 %",                              Number) \
    X(COMPANION1,            0x81,  "condition lever 1 companion value",          "16384 = 100 %",                              Number) \
    X(CONDITION1,            0x82,  "condition lever 1",                          "0 fuel off",                                 Number) \
    X(ENGINE1_RUNNING,       0x83,  "engine 1 start complete",                    "flag",                                       Number) \
    X(OIL_T_L,               0x93,  "engine 1 oil temperature",                   "16384 = 140 C",                              Number) \
    X(OIL_P_L,               0x94,  "engine 1 oil pressure",                      "16384 = 55 psi",                             Number) \
    X(HYD_PRESS_1,           0x96,  "hydraulic pressure 1",                       "65536 = 100 %",                              Number) \
    X(HYD_QTY_1,             0x97,  "hydraulic quantity 1",                       "16384 = 100 %",                              Number) \
    X(POWER_LEVER2,          0xa3,  "power lever 2",                              "16384 = 100 %",                              Number) \
    X(COMPANION2,            0xa4,  "condition lever 2 companion value",          "16384 = 100 %",                              Number) \
    X(CONDITION2,            0xa5,  "condition lever 2",                          "0 fuel off",                                 Number) \
    X(ENGINE2_RUNNING,       0xa6,  "engine 2 start complete",                    "flag",                                       Number) \
    X(OIL_T_R,               0xb6,  "engine 2 oil temperature",                   "16384 = 140 C",                              Number) \
    X(OIL_P_R,               0xb7,  "engine 2 oil pressure",                      "16384 = 55 psi",                             Number) \
    X(HYD_PRESS_2,           0xb9,  "hydraulic pressure 2",                       "65536 = 100 %",                              Number) \
    X(HYD_QTY_2,             0xba,  "hydraulic quantity 2",                       "16384 = 100 %",                              Number) \
    X(HYD_PRESS_3,           0xdc,  "hydraulic pressure 3",                       "65536 = 100 %",                              Number) \
    X(HYD_QTY_3,             0xdd,  "hydraulic quantity 3",                       "16384 = 100 %",                              Number) \
    X(HYD_PRESS_STBY,        0xff,  "hydraulic pressure STBY",                    "65536 = 100 %",                              Number) \
    X(FUEL_Q_R,              0x12f, "fuel quantity right",                        "x 6.69922 = lb",                             Number) \
    X(FUEL_Q_L,              0x130, "fuel quantity left",                         "x 6.69922 = lb",                             Number) \
    X(RUDDER,                0x13c, "rudder deflection",                          "-16384..16384",                              Number) \
    X(ELEVATOR,              0x13d, "elevator deflection",                        "-16384..16384",                              Number) \
    X(TRIM,                  0x13e, "elevator trim",                              "-16384..16384",                              Number) \
    X(PARKING_BRAKE,         0x143, "parking brake pressure",                     "0..32768",                                   Number) \
    X(SPOILERS_LEFT,         0x146, "left spoilers",                              "0..16384",                                   Number) \
    X(SPOILERS_RIGHT,        0x147, "right spoilers",                             "0..16384",                                   Number) \
    X(FLAP_LEVER,            0x148, "flap lever",                                 "16384 = 35 deg",                             Number) \
    X(FLAPS,                 0x149, "flap position",                              "0..16383",                                   Number) \
    X(FLAP_POSITION,         0x14a, "flap position (indicator)",                  "16383 = 35 deg",                             Number) \
    X(GEAR_HANDLE,           0x14b, "gear handle down",                           "flag",                                       Number) \
    X(GEAR_NOSE,             0x14c, "nose gear position",                         "0..16383, 0 retracted",                      Number) \
    X(GEAR_LEFT,             0x14d, "left gear position",                         "0..16383, 0 retracted",                      Number) \
    X(GEAR_RIGHT,            0x14e, "right gear position",                        "0..16383, 0 retracted",                      Number) \
    X(WIND_SPEED,            0x157, "wind speed",                                 "kt",                                         Number) \
    X(WIND_DIRECTION,        0x158, "wind direction",                             "deg",                                        Number) \
    X(FUEL_T,                0x15e, "fuel temperature",                           "x 256 x 0.8 = C (left), x 0.7 (right)",      Number) \
    X(MARKER,                0x162, "marker beacon",                              "1 outer, 2 middle, 3 inner",                 Number) \
    X(BEACON_SWITCH,         0x170, "position (beacon) light switch",             "flag",                                       Number) \
    X(TAXI_SWITCH,           0x171, "taxi light switch",                          "flag",                                       Number) \
    X(TRQ_L,                 0x194, "engine 1 torque",                            "16384 = 100 %",                              Number) \
    X(TRQ_R,                 0x1bb, "engine 2 torque",                            "16384 = 100 %",                              Number) \
    X(ANN_LAMP_5,            0x233, "annunciator lamp (ANN element 5)",           "flag",                                       Number) \
    X(ANN_LAMP_6,            0x23d, "annunciator lamp (ANN element 6)",           "flag",                                       Number) \
    X(WING_LIGHT_SWITCH,     0x26b, "wing inspection (NAV) light switch",         "flag",                                       Number) \
    X(LOGO_SWITCH,           0x26c, "logo light switch",                          "flag",                                       Number) \
    X(NH_L,                  0x270, "engine 1 NH",                                "%",                                          Number) \
    X(NL_L,                  0x271, "engine 1 NL",                                "%",                                          Number) \
    X(ITT_L,                 0x277, "engine 1 ITT",                               "deg Rankine",                                Number) \
    X(FF_L,                  0x27e, "engine 1 fuel flow",                         "as shown",                                   Number) \
    X(NH_R,                  0x283, "engine 2 NH",                                "%",                                          Number) \
    X(NL_R,                  0x284, "engine 2 NL",                                "%",                                          Number) \
    X(ITT_R,                 0x28a, "engine 2 ITT",                               "deg Rankine",                                Number) \
    X(FF_R,                  0x291, "engine 2 fuel flow",                         "as shown",                                   Number) \
    X(PROP_L,                0x2bc, "engine 1 propeller speed",                   "rpm",                                        Number) \
    X(PROP_R,                0x2c4, "engine 2 propeller speed",                   "rpm",                                        Number) \
    X(OIL_P_ANN_L,           0x2dc, "engine 1 oil pressure (annunciator)",        "x 0.0000738525390625 = psi",                 Number) \
    X(OIL_P_ANN_R,           0x2de, "engine 2 oil pressure (annunciator)",        "x 0.0000738525390625 = psi",                 Number) \
    X(ENGINE_OFF_LAMPS,      0x2e2, "engine-off lamp source (ANN elements 7, 8)", "not read by the callbacks",                  Number) \
    X(FD_ON,                 0x318, "flight director on",                         "flag",                                       Number) \
    X(FD_PITCH,              0x319, "flight director commanded pitch",            "deg",                                        Number) \
    X(FD_BANK,               0x31a, "flight director commanded bank",             "deg",                                        Number) \
    X(SAT,                   0x320, "static air temperature",                     "C",                                          Number) \
    X(GROUND_SPEED,          0x340, "ground speed",                               "m/s",                                        Number) \
    X(TRACK,                 0x342, "track",                                      "rad",                                        Number) \
    X(GPS_DISTANCE,          0x343, "GPS distance to the waypoint",               "m",                                          Number) \
    X(GPS_IDENT,             0x347, "GPS waypoint identifier",                    "text",                                       Text)   \
    X(GPS_SOURCE,            0x350, "navigation source is the GPS",               "flag",                                       Number) \
    X(GPS_DEVIATION,         0x351, "GPS cross-track deviation",                  "as the deviation bar shows it",              Number) \
    X(TO_FROM_FLIP,          0x355, "TO/FROM pointer turned through 180 deg",     "1 = turned",                                 Number) \
    X(ANN_LAMP_22,           0x364, "annunciator lamp (ANN element 22)",          "flag",                                       Number)

#define COCKPIT_VARIABLE_ID(name, id, what, unit, carry) VAR_##name = id,
enum VarId : u32 {
    VAR_NONE = 0x0,   // an unused source slot; not a variable
    COCKPIT_VARIABLES(COCKPIT_VARIABLE_ID)
};
#undef COCKPIT_VARIABLE_ID

struct VarSpec {
    VarId id;
    const char* name;
    const char* unit;   // "" when the value is a plain flag or count
    VarCarry carry;
};

#define COCKPIT_VARIABLE_SPEC(name, id, what, unit, carry) {VAR_##name, what, unit, VarCarry::carry},
inline constexpr VarSpec VARIABLES[] = {COCKPIT_VARIABLES(COCKPIT_VARIABLE_SPEC)};
#undef COCKPIT_VARIABLE_SPEC

// panelhost finds a variable by halving the table: the rows must rise.
constexpr bool variables_rise() {
    for (std::size_t i = 1; i < std::size(VARIABLES); ++i)
        if (VARIABLES[i - 1].id >= VARIABLES[i].id)
            return false;
    return VARIABLES[0].id > VAR_NONE;
}
static_assert(variables_rise(), "COCKPIT_VARIABLES: the rows are not by rising id (or a row has id 0)");
