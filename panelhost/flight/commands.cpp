// The key-event table: what the cockpit asks of the aircraft, as commands to
// our aircraft's JSBSim properties (resources/aircraft/korvanel/, its
// autopilot in Systems/korvanel_autopilot.xml). A row a command; a key event
// with several rows sends them in order. The present state of a toggle or a
// lever comes from the module's variables, which the flight keeps current.
//
// The autopilot: AP engages pitch hold (the vertical loops, holding the
// altitude or vertical speed the cockpit has set) and roll hold (wings level
// until HDG); AP off releases pitch, roll and heading hold, which is what
// makes the AP lamp go out and the disconnect warning sound. ALT and ALT SEL
// are both the autopilot's altitude hold: the cockpit tells it the altitude
// (AP_ALT_VAR_SET) and, for ALT SEL, the vertical speed to fly there; the
// aircraft's capture law levels off and clears the vertical speed, which is
// how the cockpit sees ALT SEL become ALT.
#include "panelhost/flight/commands.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace panelhost::flight {

namespace {

using T = Take;

const std::vector<CommandRow> rows = {
    // key      name                  property                       take           scale        var              div      low  high   note
    {0x1002c, "AP_MASTER",           "ap/pitch-hold",               T::Toggle,     1,           VAR_AP_MASTER,   0,       0,   0,     "AP engages the vertical loops"},
    {0x1002c, "AP_MASTER",           "ap/roll-hold",                T::Toggle,     1,           VAR_AP_MASTER,   0,       0,   0,     "and wings level"},
    {0x1002c, "AP_MASTER",           "ap/heading-hold",             T::ClearIfSet, 0,           VAR_AP_MASTER,   0,       0,   0,     "AP off also releases HDG"},
    {0x1002c, "AP_MASTER",           "ap/nav-hold",                 T::ClearIfSet, 0,           VAR_AP_MASTER,   0,       0,   0,     "and NAV"},
    {0x1002c, "AP_MASTER",           "ap/app-hold",                 T::ClearIfSet, 0,           VAR_AP_MASTER,   0,       0,   0,     "and APP"},
    {0x1010f, "AP_HDG_HOLD_ON",      "ap/heading-hold",             T::Set,        1,           VAR_NONE,        0,       0,   0,     "turn to the bug, 25 deg bank at most"},
    {0x10117, "AP_HDG_HOLD_OFF",     "ap/heading-hold",             T::Set,        0,           VAR_NONE,        0,       0,   0,     "wings level (roll hold stays)"},
    {0x101fa, "HEADING_BUG_SET",     "ap/heading-target-deg",       T::Value,      1,           VAR_NONE,        0,       0,   0,     "deg magnetic = true here"},
    {0x1024c, "AP_ALT_VAR_SET",      "ap/alt-target-ft",            T::Value,      1,           VAR_NONE,        0,       0,   0,     "ft"},
    {0x101f4, "AP_VS_VAR_SET",       "ap/vs-target-fpm",            T::Signed,     1,           VAR_NONE,        0,       0,   0,     "ft/min, signed"},
    {0x10110, "AP_ALT_HOLD_ON",      "ap/vs-target-fpm",            T::Towards,    1000,        VAR_VS_TARGET,   0,       500, 0,     "no vertical speed set: 1,000 ft/min the way to go"},
    {0x10110, "AP_ALT_HOLD_ON",      "ap/alt-hold",                 T::Set,        1,           VAR_NONE,        0,       0,   0,     "to the set altitude at the set vertical speed, then level"},
    {0x10118, "AP_ALT_HOLD_OFF",     "ap/alt-hold",                 T::Set,        0,           VAR_NONE,        0,       0,   0,     "hold the set vertical speed"},
    {0x10166, "AP_VS_NOSE_UP",       "ap/vs-target-fpm",            T::Step,       100,         VAR_VS_TARGET,   1,       -6000, 6000, "pitch wheel: +100 ft/min"},
    {0x10167, "AP_VS_NOSE_DN",       "ap/vs-target-fpm",            T::Step,       -100,        VAR_VS_TARGET,   1,       -6000, 6000, "pitch wheel: -100 ft/min"},
    {GEAR_TOGGLE, "GEAR_TOGGLE",         "gear/gear-cmd-norm",          T::Toggle,     1,           VAR_GEAR_HANDLE, 0,       0,   0,     "handle down 1, up 0"},
    {FLAPS_DOWN_ONE, "FLAPS_DOWN_ONE",      "fcs/flap-cmd-norm",           T::Detent,     1,           VAR_FLAP_LEVER,  0,       0,   0,     "next detent down (deg)"},
    {FLAPS_UP_ONE, "FLAPS_UP_ONE",        "fcs/flap-cmd-norm",           T::Detent,     -1,          VAR_FLAP_LEVER,  0,       0,   0,     "next detent up (deg)"},
    {POWER_LEVER1_SET, "POWER_LEVER1_SET",    "fcs/throttle-cmd-norm[0]",    T::Value,      1.0 / 16383, VAR_NONE,        0,       0,   0,     "0..16383 -> 0..1"},
    {POWER_LEVER2_SET, "POWER_LEVER2_SET",    "fcs/throttle-cmd-norm[1]",    T::Value,      1.0 / 16383, VAR_NONE,        0,       0,   0,     "0..16383 -> 0..1"},
    {0x101bf, "CONDITION1_FUEL_ON",  "fcs/mixture-cmd-norm[0]",     T::Set,        1,           VAR_NONE,        0,       0,   0,     "lower grip up: the lever"},
    {0x101bf, "CONDITION1_FUEL_ON",  "propulsion/active_engine",    T::Set,        0,           VAR_NONE,        0,       0,   0,     "JSBSim's one fuel cutoff to engine 1"},
    {0x101bf, "CONDITION1_FUEL_ON",  "propulsion/cutoff_cmd",       T::Set,        0,           VAR_NONE,        0,       0,   0,     "fuel in: lights above 15 % N1 on the starter"},
    {0x101bf, "CONDITION1_FUEL_ON",  "fcs/feather-cmd-norm[0]",    T::Set,        0,           VAR_NONE,        0,       0,   0,     "out of feather: the governor takes the propeller"},
    {0x101c3, "CONDITION1_CUT_OFF",  "fcs/mixture-cmd-norm[0]",     T::Set,        0,           VAR_NONE,        0,       0,   0,     "lower grip down: the lever"},
    {0x101c3, "CONDITION1_CUT_OFF",  "propulsion/active_engine",    T::Set,        0,           VAR_NONE,        0,       0,   0,     "JSBSim's one fuel cutoff to engine 1"},
    {0x101c3, "CONDITION1_CUT_OFF",  "propulsion/cutoff_cmd",       T::Set,        1,           VAR_NONE,        0,       0,   0,     "fuel off: the engine runs down"},
    {0x101c3, "CONDITION1_CUT_OFF",  "fcs/feather-cmd-norm[0]",    T::Set,        1,           VAR_NONE,        0,       0,   0,     "and its propeller feathered"},
    {0x101c4, "CONDITION2_FUEL_ON",  "fcs/mixture-cmd-norm[1]",     T::Set,        1,           VAR_NONE,        0,       0,   0,     "lower grip up: the lever"},
    {0x101c4, "CONDITION2_FUEL_ON",  "propulsion/active_engine",    T::Set,        1,           VAR_NONE,        0,       0,   0,     "JSBSim's one fuel cutoff to engine 2"},
    {0x101c4, "CONDITION2_FUEL_ON",  "propulsion/cutoff_cmd",       T::Set,        0,           VAR_NONE,        0,       0,   0,     "fuel in: lights above 15 % N1 on the starter"},
    {0x101c4, "CONDITION2_FUEL_ON",  "fcs/feather-cmd-norm[1]",    T::Set,        0,           VAR_NONE,        0,       0,   0,     "out of feather: the governor takes the propeller"},
    {0x101c8, "CONDITION2_CUT_OFF",  "fcs/mixture-cmd-norm[1]",     T::Set,        0,           VAR_NONE,        0,       0,   0,     "lower grip down: the lever"},
    {0x101c8, "CONDITION2_CUT_OFF",  "propulsion/active_engine",    T::Set,        1,           VAR_NONE,        0,       0,   0,     "JSBSim's one fuel cutoff to engine 2"},
    {0x101c8, "CONDITION2_CUT_OFF",  "propulsion/cutoff_cmd",       T::Set,        1,           VAR_NONE,        0,       0,   0,     "fuel off: the engine runs down"},
    {0x101c8, "CONDITION2_CUT_OFF",  "fcs/feather-cmd-norm[1]",    T::Set,        1,           VAR_NONE,        0,       0,   0,     "and its propeller feathered"},
    {0x101d3, "CONDITION1_MAX_RPM",  "fcs/advance-cmd-norm[0]",     T::Set,        1,           VAR_NONE,        0,       0,   0,     "upper grip up: propeller high rpm"},
    {0x101d7, "CONDITION1_MIN_RPM",  "fcs/advance-cmd-norm[0]",     T::Set,        0.6,         VAR_NONE,        0,       0,   0,     "upper grip down: the cruise setting"},
    {0x101d8, "CONDITION2_MAX_RPM",  "fcs/advance-cmd-norm[1]",     T::Set,        1,           VAR_NONE,        0,       0,   0,     "upper grip up: propeller high rpm"},
    {0x101dc, "CONDITION2_MIN_RPM",  "fcs/advance-cmd-norm[1]",     T::Set,        0.6,         VAR_NONE,        0,       0,   0,     "upper grip down: the cruise setting"},
    {0x1018c, "ENGINE1_STARTER",     "propulsion/active_engine",    T::Set,        0,           VAR_NONE,        0,       0,   0,     "JSBSim's one starter to engine 1"},
    {0x1018c, "ENGINE1_STARTER",     "propulsion/starter_cmd",      T::Set,        1,           VAR_NONE,        0,       0,   0,     "and turning"},
    {0x10192, "ENGINE2_STARTER",     "propulsion/active_engine",    T::Set,        1,           VAR_NONE,        0,       0,   0,     "JSBSim's one starter to engine 2"},
    {0x10192, "ENGINE2_STARTER",     "propulsion/starter_cmd",      T::Set,        1,           VAR_NONE,        0,       0,   0,     "and turning"},
    {0x10175, "PARKING_BRAKES",      "fcs/brake-cmd",               T::Toggle,     1,           VAR_NONE,        0,       0,   0,     "toggled from its last command"},
    {0x101f8, "KOHLSMAN_SET",        "korvanel/baro-hpa",           T::Value,      1.0 / 16,    VAR_NONE,        0,       0,   0,     "16ths of hPa -> hPa"},
    {0x1015b, "KOHLSMAN_INC",        "korvanel/baro-hpa",           T::Step,       1,           VAR_HPA,         1,       940, 1060,  "+1 hPa"},
    {0x1015c, "KOHLSMAN_DEC",        "korvanel/baro-hpa",           T::Step,       -1,          VAR_HPA,         1,       940, 1060,  "-1 hPa"},
    {0x100bc, "AP_APR_HOLD",         "ap/app-hold",                 T::Toggle,     1,           VAR_APPROACH,    0,       0,   0,     "APP: the localizer, then the glide slope"},
    {0x100c0, "AP_BC_HOLD",          "",                            T::Drop,       0,           VAR_NONE,        0,       0,   0,     "back course: not flown"},
    {0x100c1, "AP_NAV1_HOLD",        "ap/nav-hold",                 T::Toggle,     1,           VAR_NAV_MODE,    0,       0,   0,     "NAV: the localizer on the course selected"},
    {0x1007e, "VOR1_OBI_DEC",        "ap/nav-course-deg",           T::Turn,       -1,          VAR_COURSE,      0,       0,   0,     "course -1 deg"},
    {0x1007f, "VOR1_OBI_INC",        "ap/nav-course-deg",           T::Turn,       1,           VAR_COURSE,      0,       0,   0,     "course +1 deg"},
    {0x102f0, "TOGGLE_FLIGHT_DIRECTOR", "ap/fd",                    T::Toggle,     1,           VAR_FD_ON,       0,       0,   0,     "the bars without the autopilot (with it they show anyway)"},
    {YOKE_PITCH, "YOKE_PITCH",       "fcs/elevator-cmd-norm",       T::Signed,     -1.0 / 16383, VAR_NONE,        0,       0,   0,     "the live page's pitch control: nose up is up elevator (negative), added to the autopilot's"},
};

using RR = const RadioReadings&;

const std::vector<RadioRow> radios_told = {
    // property                 value                                                  note
    {"ap/loc-received",         [](RR r) { return r.nav_received ? 1.0 : 0.0; },       "flag"},
    {"ap/loc-deviation-deg",    [](RR r) { return r.loc_deviation_deg; },              "deg, + the course lies to the right"},
    {"ap/loc-distance-ft",      [](RR r) { return r.loc_distance_ft; },                "ft to the localizer antenna"},
    {"ap/gs-received",          [](RR r) { return r.gs_received ? 1.0 : 0.0; },        "flag"},
    {"ap/gs-deviation-deg",     [](RR r) { return r.gs_deviation_deg; },               "deg, - below the path"},
    {"ap/gs-distance-ft",       [](RR r) { return r.gs_distance_ft; },                 "ft to the glide-slope antenna"},
};

// Toggles with no variable of their own remember their last command here.
std::map<std::uint32_t, double>& own_toggles() {
    static std::map<std::uint32_t, double> m;
    return m;
}

}  // namespace

const std::vector<CommandRow>& command_rows() { return rows; }

const std::vector<RadioRow>& radio_rows() { return radios_told; }

const std::vector<double>& flap_detents() {
    static const std::vector<double> d = {0, 5, 10, 15, 35};
    return d;
}

std::vector<Command> commands_for(const KeyEvent& e, Variables& vars, std::string& name, bool& known) {
    std::vector<Command> out;
    known = false;
    char hex[16];
    std::snprintf(hex, sizeof hex, "0x%x", e.id);
    name = hex;
    for (const CommandRow& r : rows) {
        if (r.key != e.id)
            continue;
        known = true;
        name = r.name;
        const double state = vars.value(r.var);
        switch (r.take) {
        case T::Value: out.push_back({r.property, double(e.value) * r.scale}); break;
        case T::Signed: out.push_back({r.property, double(std::int32_t(e.value)) * r.scale}); break;
        case T::Set: out.push_back({r.property, r.scale}); break;
        case T::Toggle: {
            double now = r.var != 0 ? (state != 0 ? 1 : 0) : own_toggles()[r.key];
            double next = now != 0 ? 0 : r.scale;
            if (r.var == 0)
                own_toggles()[r.key] = next;
            out.push_back({r.property, next});
            break;
        }
        case T::ClearIfSet:
            if (state != 0)
                out.push_back({r.property, 0});
            break;
        case T::Step:
            out.push_back({r.property, std::clamp(state / r.divisor + r.scale, r.low, r.high)});
            break;
        case T::Turn:
            out.push_back({r.property, std::fmod(std::fmod(state + r.scale, 360.0) + 360.0, 360.0)});
            break;
        case T::Detent: {
            // The lever's variable is 16384 for 35 deg (the mapping's scale).
            const double deg = state / (16384.0 / 35.0);
            const auto& d = flap_detents();
            std::size_t i = 0;
            while (i + 1 < d.size() && std::abs(d[i] - deg) > std::abs(d[i + 1] - deg))
                ++i;
            if (r.scale > 0 && i + 1 < d.size())
                ++i;
            else if (r.scale < 0 && i > 0)
                --i;
            out.push_back({r.property, d[i]});
            break;
        }
        case T::Towards: {
            // The cockpit reads the vertical speed the hold flies at once:
            // a hold engaged far from its altitude with none set starts
            // climbing or descending (and ALT SEL goes on to set its own).
            const double to_go = vars.value(VAR_ALT_TARGET) - vars.value(VAR_ALTITUDE);
            if (state == 0 && std::abs(to_go) > r.low)
                out.push_back({r.property, to_go > 0 ? r.scale : -r.scale});
            break;
        }
        case T::Drop: break;
        }
    }
    return out;
}

}  // namespace panelhost::flight
