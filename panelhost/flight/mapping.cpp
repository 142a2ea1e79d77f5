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
    // var property                                  rule          scale     offset   note
    {0x2,   "position/terrain-elevation-asl-ft",     R::Linear,    78.0288,  0,       "ft -> 1/256 m"},
    {0x3d,  "velocities/vc-kts",                     R::Linear,    1,        0,       "kt calibrated -> kt"},
    {0x3f,  "",                                      R::Constant,  0,        32000,   "VMO 250 kt in 1/128 kt"},
    {0x41,  "velocities/h-dot-fps",                  R::Linear,    78.0288,  0,       "ft/s -> 1/256 m/s"},
    {0x340, "velocities/vg-fps",                     R::Linear,    0.3048,   0,       "ft/s -> m/s, over the ground"},
    {0x342, "korvanel/track-deg",                    R::Angle,     0.0174533, 0,      "deg true -> rad, the track over the ground"},
    {0x45,  "aero/beta-deg",                         R::Linear,    12.7,     0,       "deg -> -127..127, 10 deg full"},
    {0x49,  "position/h-sl-ft",                      R::Linear,    0.3048,   0,       "ft -> m"},
    {0x4a,  "position/h-sl-ft",                      R::Linear,    1,        0,       "ft, pressure altitude"},
    {0x4b,  "korvanel/baro-hpa",                     R::Linear,    1,        0,       "hPa, as the pilot set it"},
    {0x4c,  "korvanel/baro-hpa",                     R::Linear,    0.02953,  0,       "hPa -> inHg"},
    {0x4e,  "attitude/theta-deg",                    R::Linear,    1,        0,       "deg, nose up positive"},
    {0x4f,  "attitude/phi-deg",                      R::Angle,     1,        0,       "deg, right wing down, 0..360"},
    {0x50,  "attitude/phi-deg",                      R::Linear,    1,        0,       "deg, right wing down positive"},
    {0x52,  "",                                      R::Constant,  0,        0,       "deg, none at the demo airport"},
    {0x53,  "attitude/psi-deg",                      R::Angle,     1,        0,       "deg true = magnetic here"},
    {0x54,  "attitude/psi-deg",                      R::Angle,     1,        0,       "deg true = magnetic here"},
    // The flights start at 10:00:00 GMT.
    {0x5,   "",                                      R::TimeOfDay, 1,        36000,   "s within the minute"},
    {0x7,   "",                                      R::TimeOfDay, 60,       36000,   "whole minutes within the hour"},
    {0x6,   "",                                      R::TimeOfDay, 3600,     36000,   "whole hours within the day"},
    {0x157, "atmosphere/wind-mag-fps",               R::Linear,    0.592484, 0,       "ft/s -> kt"},
    {0x158, "atmosphere/psiw-rad",                   R::Angle,     57.29578, 0,       "rad -> deg"},
    // Autopilot and flight director, from our aircraft's autopilot.
    {0x67,  "ap/pitch-hold",                         R::Above,     1,        0.5,     "flag"},
    {0x69,  "ap/nav-hold",                           R::Above,     1,        0.5,     "flag"},
    {0x70,  "ap/app-hold",                           R::Above,     1,        0.5,     "flag"},
    {0x6a,  "ap/heading-hold",                       R::Above,     1,        0.5,     "flag"},
    {0x6b,  "ap/heading-target-deg",                 R::Angle,     1,        0,       "deg"},
    {0x6c,  "ap/alt-hold",                           R::Above,     1,        0.5,     "flag"},
    {0x6d,  "ap/alt-target-ft",                      R::Linear,    1,        0,       "ft"},
    {0x78,  "ap/vs-target-fpm",                      R::Linear,    1,        0,       "ft/min"},
    {0x318, "ap/fd-shown",                           R::Above,     1,        0.5,     "flag: switched on, or the autopilot flies"},
    {0x319, "ap/pitch-target-deg",                   R::Linear,    1,        0,       "deg"},
    {0x31a, "ap/bank-target-deg",                    R::Linear,    1,        0,       "deg"},
    // Engines: levers, then what the engine display shows.
    {0x80,  "fcs/throttle-pos-norm[0]",              R::Linear,    16384,    0,       "0..1 -> 16384 = 100 %"},
    {0xa3,  "fcs/throttle-pos-norm[1]",              R::Linear,    16384,    0,       "0..1 -> 16384 = 100 %"},
    {0x81,  "fcs/mixture-cmd-norm[0]",               R::Linear,    16384,    0,       "condition lever 0..1"},
    {0xa4,  "fcs/mixture-cmd-norm[1]",               R::Linear,    16384,    0,       "condition lever 0..1"},
    {0x82,  "fcs/mixture-cmd-norm[0]",               R::Linear,    16384,    0,       "condition 0..1, 0 fuel off"},
    {0xa5,  "fcs/mixture-cmd-norm[1]",               R::Linear,    16384,    0,       "condition 0..1, 0 fuel off"},
    {0x83,  "propulsion/engine[0]/n1",               R::Above,     1,        60,      "running above 60 % N1"},
    {0xa6,  "propulsion/engine[1]/n1",               R::Above,     1,        60,      "running above 60 % N1"},
    {0x194, "korvanel/engine[0]/torque-pct",         R::Linear,    163.84,   0,       "% -> 16384 = 100 %"},
    {0x1bb, "korvanel/engine[1]/torque-pct",         R::Linear,    163.84,   0,       "% -> 16384 = 100 %"},
    {0x270, "korvanel/engine[0]/nh-pct",             R::Linear,    1,        0,       "%"},
    {0x283, "korvanel/engine[1]/nh-pct",             R::Linear,    1,        0,       "%"},
    {0x271, "korvanel/engine[0]/nl-pct",             R::Linear,    1,        0,       "%"},
    {0x284, "korvanel/engine[1]/nl-pct",             R::Linear,    1,        0,       "%"},
    {0x277, "propulsion/engine[0]/itt-c",            R::Linear,    1.8,      491.67,  "deg C -> deg R"},
    {0x28a, "propulsion/engine[1]/itt-c",            R::Linear,    1.8,      491.67,  "deg C -> deg R"},
    {0x27e, "propulsion/engine[0]/fuel-flow-rate-pps", R::Linear,    3600,     0,       "lb/s -> lb/h"},
    {0x291, "propulsion/engine[1]/fuel-flow-rate-pps", R::Linear,    3600,     0,       "lb/s -> lb/h"},
    {0x2bc, "propulsion/engine[0]/propeller-rpm",    R::Linear,    1,        0,       "rpm"},
    {0x2c4, "propulsion/engine[1]/propeller-rpm",    R::Linear,    1,        0,       "rpm"},
    // Each engine drives a hydraulic pump: full pressure above 50 % NH.
    {0x96,  "propulsion/engine[0]/n1",               R::Above,     65536,    50,      "pump 1: 65536 = 100 %"},
    {0xb9,  "propulsion/engine[1]/n1",               R::Above,     65536,    50,      "pump 2: 65536 = 100 %"},
    {0x97,  "",                                      R::Constant,  0,        14746,   "90 % full"},
    {0xba,  "",                                      R::Constant,  0,        14746,   "90 % full"},
    {0x93,  "korvanel/engine[0]/oil-temp-c",         R::Linear,    117.029,  0,       "deg C -> 16384 = 140 C"},
    {0xb6,  "korvanel/engine[1]/oil-temp-c",         R::Linear,    117.029,  0,       "deg C -> 16384 = 140 C"},
    {0x94,  "korvanel/engine[0]/oil-press-psi",      R::Linear,    297.891,  0,       "psi -> 16384 = 55 psi"},
    {0xb7,  "korvanel/engine[1]/oil-press-psi",      R::Linear,    297.891,  0,       "psi -> 16384 = 55 psi"},
    {0x2dc, "korvanel/engine[0]/oil-press-psi",      R::Linear,    13540.5,  0,       "psi -> annunciator units"},
    {0x2de, "korvanel/engine[1]/oil-press-psi",      R::Linear,    13540.5,  0,       "psi -> annunciator units"},
    {0x130, "propulsion/tank[0]/contents-lbs",       R::Linear,    0.149271, 0,       "lb -> 6.69922 lb units, left"},
    {0x12f, "propulsion/tank[1]/contents-lbs",       R::Linear,    0.149271, 0,       "lb -> 6.69922 lb units, right"},
    // Controls, flaps and gear.
    {0x13c, "fcs/rudder-pos-norm",                   R::Linear,    16384,    0,       "-1..1 -> -16384..16384"},
    {0x13d, "fcs/elevator-pos-norm",                 R::Linear,    16384,    0,       "-1..1 -> -16384..16384"},
    {0x13e, "fcs/pitch-trim-cmd-norm",               R::Linear,    16384,    0,       "-1..1 -> -16384..16384"},
    {0x148, "fcs/flap-cmd-norm",                     R::Linear,    468.114,  0,       "lever in deg -> 16384 = 35 deg"},
    {0x149, "fcs/flap-pos-norm",                     R::Linear,    16383,    0,       "0..1 (35 deg) -> 0..16383"},
    {0x14a, "fcs/flap-pos-norm",                     R::Linear,    16383,    0,       "0..1 (35 deg) -> 0..16383"},
    {0x14b, "gear/gear-cmd-norm",                    R::Above,     1,        0.5,     "handle down"},
    {0x14c, "gear/gear-pos-norm",                    R::Linear,    16383,    0,       "0..1 -> 0..16383"},
    {0x14d, "gear/gear-pos-norm",                    R::Linear,    16383,    0,       "0..1 -> 0..16383"},
    {0x14e, "gear/gear-pos-norm",                    R::Linear,    16383,    0,       "0..1 -> 0..16383"},
    // Radios (radios.h), computed from the position.
    {0x18,  "nav-frequency-bcd",                     R::Radio,     0,        0,       "BCD"},
    {0x2f,  "nav-ident",                             R::Radio,     0,        0,       "text"},
    {0x2e,  "nav-kind-bits",                         R::Radio,     0,        0,       "bits"},
    {0x31,  "nav-received",                          R::Radio,     0,        0,       "flag"},
    {0x2d,  "ap/nav-course-deg",                     R::Angle,     1,        0,       "deg, the course selected"},
    {0x28,  "cdi",                                   R::Radio,     0,        0,       "-127..127"},
    {0x2c,  "gs-received",                           R::Radio,     0,        0,       "flag"},
    {0x29,  "gs-deviation",                          R::Radio,     0,        0,       "-127..127"},
    {0x1f,  "dme1",                                  R::Radio,     0,        0,       "nm"},
    {0x23,  "dme2",                                  R::Radio,     0,        0,       "nm"},
    {0x3a,  "vor2-valid",                            R::Radio,     0,        0,       "flag"},
    {0x3b,  "vor2-relative",                         R::Radio,     0,        0,       "deg"},
    {0x14,  "adf-valid",                             R::Radio,     0,        0,       "flag"},
    {0x27,  "adf-relative",                          R::Radio,     0,        0,       "deg"},
    {0x162, "marker",                                R::Radio,     0,        0,       "1 outer, 2 middle"},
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
