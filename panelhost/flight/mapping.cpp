// From JSBSim properties (our aircraft's, resources/aircraft/korvanel/) to the
// simulator variables the module reads (`panelhost vars` lists their units).
// A row a variable. Scales turn the property's unit into the variable's:
//   ft -> m 0.3048; ft/s -> m/s 0.3048; ft -> 1/256 m 78.0288; ft/s -> 1/256 m/s 78.0288;
//   16384 = 100 % 163.84; 16384 = 35 deg flap 468.114; 16383 = full travel;
//   16384 = 140 C oil 117.029; 16384 = 55 psi oil 297.891;
//   annunciator oil pressure 1 / 0.0000738525390625 = 13540.5 per psi;
//   deg C -> deg R x 1.8 + 491.67; lb -> fuel units / 6.69922; ft/s -> kt 0.592484;
//   deg -> rad 0.0174533.
#include "panelhost/flight/mapping.h"

#include <algorithm>

namespace panelhost::flight {

const char* const prop_latitude = "position/lat-geod-deg";
const char* const prop_longitude = "position/long-gc-deg";
const char* const prop_altitude = "position/h-sl-ft";
const char* const prop_heading = "attitude/psi-deg";

namespace {

using R = Rule;

const std::vector<MapRow> rows = {
    // variable            property                                  rule          scale     offset   note
    {VAR_GROUND_ELEVATION, "position/terrain-elevation-asl-ft",     R::Linear,    78.0288,  0,       "ft -> 1/256 m"},
    {VAR_AIRSPEED,         "velocities/vc-kts",                     R::Linear,    1,        0,       "kt calibrated -> kt"},
    {VAR_MAX_SPEED,        "",                                      R::Constant,  0,        32000,   "VMO 250 kt in 1/128 kt"},
    {VAR_VERTICAL_SPEED,   "velocities/h-dot-fps",                  R::Linear,    78.0288,  0,       "ft/s -> 1/256 m/s"},
    {VAR_GROUND_SPEED,     "velocities/vg-fps",                     R::Linear,    0.3048,   0,       "ft/s -> m/s, over the ground"},
    {VAR_TRACK,            "korvanel/track-deg",                    R::Angle,     0.0174533, 0,      "deg true -> rad, the track over the ground"},
    {VAR_SIDESLIP,         "aero/beta-deg",                         R::Linear,    12.7,     0,       "deg -> -127..127, 10 deg full"},
    {VAR_ALTITUDE_M,       "position/h-sl-ft",                      R::Linear,    0.3048,   0,       "ft -> m"},
    {VAR_ALTITUDE,         "position/h-sl-ft",                      R::Linear,    1,        0,       "ft, pressure altitude"},
    {VAR_HPA,              "korvanel/baro-hpa",                     R::Linear,    1,        0,       "hPa, as the pilot set it"},
    {VAR_INHG,             "korvanel/baro-hpa",                     R::Linear,    0.02953,  0,       "hPa -> inHg"},
    {VAR_PITCH,            "attitude/theta-deg",                    R::Linear,    1,        0,       "deg, nose up positive"},
    {VAR_BANK,             "attitude/phi-deg",                      R::Angle,     1,        0,       "deg, right wing down, 0..360"},
    {VAR_BANK_SIGNED,      "attitude/phi-deg",                      R::Linear,    1,        0,       "deg, right wing down positive"},
    {VAR_VARIATION,        "",                                      R::Constant,  0,        0,       "deg, none at the demo airport"},
    {VAR_COMPASS,          "attitude/psi-deg",                      R::Angle,     1,        0,       "deg true = magnetic here"},
    {VAR_HEADING,          "attitude/psi-deg",                      R::Angle,     1,        0,       "deg true = magnetic here"},
    // The flights start at 10:00:00 GMT.
    {VAR_SECONDS,          "",                                      R::TimeOfDay, 1,        36000,   "s within the minute"},
    {VAR_GMT_MINUTES,      "",                                      R::TimeOfDay, 60,       36000,   "whole minutes within the hour"},
    {VAR_GMT_HOURS,        "",                                      R::TimeOfDay, 3600,     36000,   "whole hours within the day"},
    {VAR_WIND_SPEED,       "atmosphere/wind-mag-fps",               R::Linear,    0.592484, 0,       "ft/s -> kt"},
    {VAR_WIND_DIRECTION,   "atmosphere/psiw-rad",                   R::Angle,     57.29578, 0,       "rad -> deg"},
    // Autopilot and flight director, from our aircraft's autopilot.
    {VAR_AP_MASTER,        "ap/pitch-hold",                         R::Above,     1,        0.5,     "flag"},
    {VAR_NAV_MODE,         "ap/nav-hold",                           R::Above,     1,        0.5,     "flag"},
    {VAR_APPROACH,         "ap/app-hold",                           R::Above,     1,        0.5,     "flag"},
    {VAR_HEADING_MODE,     "ap/heading-hold",                       R::Above,     1,        0.5,     "flag"},
    {VAR_SELECTED_HEADING, "ap/heading-target-deg",                 R::Angle,     1,        0,       "deg"},
    {VAR_ALT_HOLD,         "ap/alt-hold",                           R::Above,     1,        0.5,     "flag"},
    {VAR_ALT_TARGET,       "ap/alt-target-ft",                      R::Linear,    1,        0,       "ft"},
    {VAR_VS_TARGET,        "ap/vs-target-fpm",                      R::Linear,    1,        0,       "ft/min"},
    {VAR_FD_ON,            "ap/fd-shown",                           R::Above,     1,        0.5,     "flag: switched on, or the autopilot flies"},
    {VAR_FD_PITCH,         "ap/pitch-target-deg",                   R::Linear,    1,        0,       "deg"},
    {VAR_FD_BANK,          "ap/bank-target-deg",                    R::Linear,    1,        0,       "deg"},
    // Engines: levers, then what the engine display shows.
    {VAR_POWER_LEVER1,     "fcs/throttle-pos-norm[0]",              R::Linear,    16384,    0,       "0..1 -> 16384 = 100 %"},
    {VAR_POWER_LEVER2,     "fcs/throttle-pos-norm[1]",              R::Linear,    16384,    0,       "0..1 -> 16384 = 100 %"},
    {VAR_COMPANION1,       "fcs/mixture-cmd-norm[0]",               R::Linear,    16384,    0,       "condition lever 0..1"},
    {VAR_COMPANION2,       "fcs/mixture-cmd-norm[1]",               R::Linear,    16384,    0,       "condition lever 0..1"},
    {VAR_CONDITION1,       "fcs/mixture-cmd-norm[0]",               R::Linear,    16384,    0,       "condition 0..1, 0 fuel off"},
    {VAR_CONDITION2,       "fcs/mixture-cmd-norm[1]",               R::Linear,    16384,    0,       "condition 0..1, 0 fuel off"},
    {VAR_ENGINE1_RUNNING,  "propulsion/engine[0]/n1",               R::Above,     1,        60,      "running above 60 % N1"},
    {VAR_ENGINE2_RUNNING,  "propulsion/engine[1]/n1",               R::Above,     1,        60,      "running above 60 % N1"},
    {VAR_TRQ_L,            "korvanel/engine[0]/torque-pct",         R::Linear,    163.84,   0,       "% -> 16384 = 100 %"},
    {VAR_TRQ_R,            "korvanel/engine[1]/torque-pct",         R::Linear,    163.84,   0,       "% -> 16384 = 100 %"},
    {VAR_NH_L,             "korvanel/engine[0]/nh-pct",             R::Linear,    1,        0,       "%"},
    {VAR_NH_R,             "korvanel/engine[1]/nh-pct",             R::Linear,    1,        0,       "%"},
    {VAR_NL_L,             "korvanel/engine[0]/nl-pct",             R::Linear,    1,        0,       "%"},
    {VAR_NL_R,             "korvanel/engine[1]/nl-pct",             R::Linear,    1,        0,       "%"},
    {VAR_ITT_L,            "propulsion/engine[0]/itt-c",            R::Linear,    1.8,      491.67,  "deg C -> deg R"},
    {VAR_ITT_R,            "propulsion/engine[1]/itt-c",            R::Linear,    1.8,      491.67,  "deg C -> deg R"},
    {VAR_FF_L,             "propulsion/engine[0]/fuel-flow-rate-pps", R::Linear,    3600,     0,       "lb/s -> lb/h"},
    {VAR_FF_R,             "propulsion/engine[1]/fuel-flow-rate-pps", R::Linear,    3600,     0,       "lb/s -> lb/h"},
    {VAR_PROP_L,           "propulsion/engine[0]/propeller-rpm",    R::Linear,    1,        0,       "rpm"},
    {VAR_PROP_R,           "propulsion/engine[1]/propeller-rpm",    R::Linear,    1,        0,       "rpm"},
    // Each engine drives a hydraulic pump: full pressure above 50 % NH.
    {VAR_HYD_PRESS_1,      "propulsion/engine[0]/n1",               R::Above,     65536,    50,      "pump 1: 65536 = 100 %"},
    {VAR_HYD_PRESS_2,      "propulsion/engine[1]/n1",               R::Above,     65536,    50,      "pump 2: 65536 = 100 %"},
    {VAR_HYD_QTY_1,        "",                                      R::Constant,  0,        14746,   "90 % full"},
    {VAR_HYD_QTY_2,        "",                                      R::Constant,  0,        14746,   "90 % full"},
    {VAR_OIL_T_L,          "korvanel/engine[0]/oil-temp-c",         R::Linear,    117.029,  0,       "deg C -> 16384 = 140 C"},
    {VAR_OIL_T_R,          "korvanel/engine[1]/oil-temp-c",         R::Linear,    117.029,  0,       "deg C -> 16384 = 140 C"},
    {VAR_OIL_P_L,          "korvanel/engine[0]/oil-press-psi",      R::Linear,    297.891,  0,       "psi -> 16384 = 55 psi"},
    {VAR_OIL_P_R,          "korvanel/engine[1]/oil-press-psi",      R::Linear,    297.891,  0,       "psi -> 16384 = 55 psi"},
    {VAR_OIL_P_ANN_L,      "korvanel/engine[0]/oil-press-psi",      R::Linear,    13540.5,  0,       "psi -> annunciator units"},
    {VAR_OIL_P_ANN_R,      "korvanel/engine[1]/oil-press-psi",      R::Linear,    13540.5,  0,       "psi -> annunciator units"},
    {VAR_FUEL_Q_L,         "propulsion/tank[0]/contents-lbs",       R::Linear,    0.149271, 0,       "lb -> 6.69922 lb units, left"},
    {VAR_FUEL_Q_R,         "propulsion/tank[1]/contents-lbs",       R::Linear,    0.149271, 0,       "lb -> 6.69922 lb units, right"},
    // Controls, flaps and gear.
    {VAR_RUDDER,           "fcs/rudder-pos-norm",                   R::Linear,    16384,    0,       "-1..1 -> -16384..16384"},
    {VAR_ELEVATOR,         "fcs/elevator-pos-norm",                 R::Linear,    16384,    0,       "-1..1 -> -16384..16384"},
    {VAR_TRIM,             "fcs/pitch-trim-cmd-norm",               R::Linear,    16384,    0,       "-1..1 -> -16384..16384"},
    {VAR_FLAP_LEVER,       "fcs/flap-cmd-norm",                     R::Linear,    468.114,  0,       "lever in deg -> 16384 = 35 deg"},
    {VAR_FLAPS,            "fcs/flap-pos-norm",                     R::Linear,    16383,    0,       "0..1 (35 deg) -> 0..16383"},
    {VAR_FLAP_POSITION,    "fcs/flap-pos-norm",                     R::Linear,    16383,    0,       "0..1 (35 deg) -> 0..16383"},
    {VAR_GEAR_HANDLE,      "gear/gear-cmd-norm",                    R::Above,     1,        0.5,     "handle down"},
    {VAR_GEAR_NOSE,        "gear/gear-pos-norm",                    R::Linear,    16383,    0,       "0..1 -> 0..16383"},
    {VAR_GEAR_LEFT,        "gear/gear-pos-norm",                    R::Linear,    16383,    0,       "0..1 -> 0..16383"},
    {VAR_GEAR_RIGHT,       "gear/gear-pos-norm",                    R::Linear,    16383,    0,       "0..1 -> 0..16383"},
    // Radios (radios.h), computed from the position.
    {VAR_NAV_FREQUENCY,    "nav-frequency-bcd",                     R::Radio,     0,        0,       "BCD"},
    {VAR_NAV_IDENT,        "nav-ident",                             R::Radio,     0,        0,       "text"},
    {VAR_NAV_FLAGS,        "nav-kind-bits",                         R::Radio,     0,        0,       "bits"},
    {VAR_NAV_RECEIVED,     "nav-received",                          R::Radio,     0,        0,       "flag"},
    {VAR_COURSE,           "ap/nav-course-deg",                     R::Angle,     1,        0,       "deg, the course selected"},
    {VAR_COURSE_DEVIATION, "cdi",                                   R::Radio,     0,        0,       "-127..127"},
    {VAR_GS_RECEIVED,      "gs-received",                           R::Radio,     0,        0,       "flag"},
    {VAR_GS_DEVIATION,     "gs-deviation",                          R::Radio,     0,        0,       "-127..127"},
    {VAR_DME1,             "dme1",                                  R::Radio,     0,        0,       "nm"},
    {VAR_DME2,             "dme2",                                  R::Radio,     0,        0,       "nm"},
    {VAR_VOR2_VALID,       "vor2-valid",                            R::Radio,     0,        0,       "flag"},
    {VAR_VOR2_BEARING,     "vor2-relative",                         R::Radio,     0,        0,       "deg"},
    {VAR_ADF_VALID,        "adf-valid",                             R::Radio,     0,        0,       "flag"},
    {VAR_ADF_BEARING,      "adf-relative",                          R::Radio,     0,        0,       "deg"},
    {VAR_MARKER,           "marker",                                R::Radio,     0,        0,       "1 outer, 2 middle"},
};

}  // namespace

const std::vector<MapRow>& mapping() { return rows; }

const std::vector<std::string>& feed_properties() {
    static const std::vector<std::string> list = [] {
        std::vector<std::string> l;
        auto add = [&l](const std::string& p) {
            if (!p.empty() && std::find(l.begin(), l.end(), p) == l.end())
                l.push_back(p);
        };
        for (const MapRow& r : rows)
            if (r.rule != Rule::Constant && r.rule != Rule::Radio && r.rule != Rule::TimeOfDay)
                add(r.property);
        for (const char* p : {prop_latitude, prop_longitude, prop_altitude, prop_heading})
            add(p);
        return l;
    }();
    return list;
}

bool is_angle_property(const std::string& property) {
    // In degrees, by their names: the wind's direction in radians goes
    // round with the wind only, never through north between two samples.
    const std::string deg = "-deg";
    return property.size() > deg.size() && property.compare(property.size() - deg.size(), deg.size(), deg) == 0 &&
           std::any_of(rows.begin(), rows.end(),
                       [&](const MapRow& r) { return r.rule == Rule::Angle && property == r.property; });
}

}  // namespace panelhost::flight
