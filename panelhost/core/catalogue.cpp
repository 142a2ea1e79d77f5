#include "panelhost/core/catalogue.h"

#include <algorithm>
#include <cstdio>

namespace panelhost {

namespace {

constexpr Carry N = Carry::Number;
constexpr Carry B = Carry::Bits;
constexpr Carry T = Carry::Text;

// Scaled engine and systems values count 16384 for full scale, as the
// simulator delivers them; the unit column says what full scale means.
const std::vector<VarInfo> all_vars = {
    {0x2, "ground elevation", "1/256 m", N},
    {0x5, "simulator clock seconds", "s, 0 to 59.99", N},
    {0x6, "simulator clock hours (GMT)", "h", N},
    {0x7, "simulator clock minutes (GMT)", "min", N},
    {0xa, "panel lights on", "flag", N},
    {0xb, "anti-collision (strobe) light switch", "flag", N},
    {0xd, "pitot-static heat switch", "flag", N},
    {0xe, "landing lights switch", "flag", N},
    {0x14, "ADF bearing valid", "flag", N},
    {0x18, "NAV frequency", "BCD, four digits: 0x1090 is 110.90 MHz", B},
    {0x1f, "DME1 (NAV) distance", "nm", N},
    {0x23, "DME2 distance", "nm", N},
    {0x27, "ADF bearing relative to the nose", "deg", N},
    {0x28, "NAV course deviation", "-127..127", N},
    {0x29, "glide-slope deviation", "-127..127", N},
    {0x2c, "glide slope received", "flag", N},
    {0x2d, "selected course (OBS)", "deg", N},
    {0x2e, "NAV station kind", "bit set: 0x80 localizer; 0x1, 0x2, 0x4 VOR", B},
    {0x2f, "NAV station identifier", "text", T},
    {0x31, "NAV receiver has a station", "flag", N},
    {0x36, "engine display trigger value", "70, 75 and 79 are acted on", N},
    {0x3a, "second VOR bearing valid", "flag", N},
    {0x3b, "VOR2 bearing relative to the nose", "deg", N},
    {0x3c, "no wind indicated", "flag", N},
    {0x3d, "indicated airspeed", "kt", N},
    {0x3f, "maximum speed", "1/128 kt", N},
    {0x41, "vertical speed", "x 0.76884375 = ft/min", N},
    {0x45, "sideslip", "-127..127", N},
    {0x49, "aircraft altitude", "m", N},
    {0x4a, "indicated altitude", "ft", N},
    {0x4b, "barometric setting", "hPa", N},
    {0x4c, "barometric setting", "inHg", N},
    {0x4e, "pitch", "deg", N},
    {0x4f, "bank, for the roll pointer", "deg, 0..360", N},
    {0x50, "bank", "deg", N},
    {0x52, "magnetic variation", "deg", N},
    {0x53, "magnetic compass heading", "deg", N},
    {0x54, "heading", "deg", N},
    {0x67, "autopilot engaged", "flag", N},
    {0x69, "autopilot NAV mode", "flag", N},
    {0x6a, "autopilot heading mode", "flag", N},
    {0x6b, "autopilot selected heading (heading bug)", "deg", N},
    {0x6c, "autopilot altitude hold", "flag", N},
    {0x6d, "autopilot altitude setting", "ft", N},
    {0x70, "autopilot approach mode", "flag", N},
    {0x71, "autopilot back-course mode", "flag", N},
    {0x78, "autopilot vertical-speed setting", "ft/min", N},
    {0x80, "power lever 1", "16384 = 100 %", N},
    {0x81, "condition lever 1 companion value", "16384 = 100 %", N},
    {0x82, "condition lever 1", "0 fuel off", N},
    {0x83, "engine 1 start complete", "flag", N},
    {0x93, "engine 1 oil temperature", "16384 = 140 C", N},
    {0x94, "engine 1 oil pressure", "16384 = 55 psi", N},
    {0x96, "hydraulic pressure 1", "65536 = 100 %", N},
    {0x97, "hydraulic quantity 1", "16384 = 100 %", N},
    {0xa3, "power lever 2", "16384 = 100 %", N},
    {0xa4, "condition lever 2 companion value", "16384 = 100 %", N},
    {0xa5, "condition lever 2", "0 fuel off", N},
    {0xa6, "engine 2 start complete", "flag", N},
    {0xb6, "engine 2 oil temperature", "16384 = 140 C", N},
    {0xb7, "engine 2 oil pressure", "16384 = 55 psi", N},
    {0xb9, "hydraulic pressure 2", "65536 = 100 %", N},
    {0xba, "hydraulic quantity 2", "16384 = 100 %", N},
    {0xdc, "hydraulic pressure 3", "65536 = 100 %", N},
    {0xdd, "hydraulic quantity 3", "16384 = 100 %", N},
    {0xff, "hydraulic pressure STBY", "65536 = 100 %", N},
    {0x12f, "fuel quantity right", "x 6.69922 = lb", N},
    {0x130, "fuel quantity left", "x 6.69922 = lb", N},
    {0x13c, "rudder deflection", "-16384..16384", N},
    {0x13d, "elevator deflection", "-16384..16384", N},
    {0x13e, "elevator trim", "-16384..16384", N},
    {0x143, "parking brake pressure", "0..32768", N},
    {0x146, "left spoilers", "0..16384", N},
    {0x147, "right spoilers", "0..16384", N},
    {0x148, "flap lever", "16384 = 35 deg", N},
    {0x149, "flap position", "0..16383", N},
    {0x14a, "flap position (indicator)", "16383 = 35 deg", N},
    {0x14b, "gear handle down", "flag", N},
    {0x14c, "nose gear position", "0..16383, 0 retracted", N},
    {0x14d, "left gear position", "0..16383, 0 retracted", N},
    {0x14e, "right gear position", "0..16383, 0 retracted", N},
    {0x157, "wind speed", "kt", N},
    {0x158, "wind direction", "deg", N},
    {0x15e, "fuel temperature", "x 256 x 0.8 = C (left), x 0.7 (right)", N},
    {0x162, "marker beacon", "1 outer, 2 middle, 3 inner", N},
    {0x170, "position (beacon) light switch", "flag", N},
    {0x171, "taxi light switch", "flag", N},
    {0x194, "engine 1 torque", "16384 = 100 %", N},
    {0x1bb, "engine 2 torque", "16384 = 100 %", N},
    {0x233, "annunciator lamp (ANN element 5)", "flag", N},
    {0x23d, "annunciator lamp (ANN element 6)", "flag", N},
    {0x26b, "wing inspection (NAV) light switch", "flag", N},
    {0x26c, "logo light switch", "flag", N},
    {0x270, "engine 1 NH", "%", N},
    {0x271, "engine 1 NL", "%", N},
    {0x277, "engine 1 ITT", "deg Rankine", N},
    {0x27e, "engine 1 fuel flow", "as shown", N},
    {0x283, "engine 2 NH", "%", N},
    {0x284, "engine 2 NL", "%", N},
    {0x28a, "engine 2 ITT", "deg Rankine", N},
    {0x291, "engine 2 fuel flow", "as shown", N},
    {0x2bc, "engine 1 propeller speed", "rpm", N},
    {0x2c4, "engine 2 propeller speed", "rpm", N},
    {0x2dc, "engine 1 oil pressure (annunciator)", "x 0.0000738525390625 = psi", N},
    {0x2de, "engine 2 oil pressure (annunciator)", "x 0.0000738525390625 = psi", N},
    {0x2e2, "engine-off lamp source (ANN elements 7, 8)", "not read by the callbacks", N},
    {0x318, "flight director on", "flag", N},
    {0x319, "flight director commanded pitch", "deg", N},
    {0x31a, "flight director commanded bank", "deg", N},
    {0x320, "static air temperature", "C", N},
    {0x340, "ground speed", "m/s", N},
    {0x342, "track", "rad", N},
    {0x343, "GPS distance to the waypoint", "m", N},
    {0x347, "GPS waypoint identifier", "text", T},
    {0x350, "navigation source is the GPS", "flag", N},
    {0x351, "GPS cross-track deviation", "as the deviation bar shows it", N},
    {0x355, "TO/FROM pointer turned through 180 deg", "1 = turned", N},
    {0x364, "annunciator lamp (ANN element 22)", "flag", N},
};

}  // namespace

const std::vector<VarInfo>& catalogue() { return all_vars; }

const VarInfo* find_var(u32 id) {
    auto it = std::lower_bound(all_vars.begin(), all_vars.end(), id,
                               [](const VarInfo& v, u32 key) { return v.id < key; });
    return it != all_vars.end() && it->id == id ? &*it : nullptr;
}

Carry carry_of(u32 id) {
    const VarInfo* v = find_var(id);
    return v != nullptr ? v->carry : Carry::Number;
}

const char* carry_name(Carry c) {
    switch (c) {
    case Carry::Number: return "number";
    case Carry::Bits: return "bits";
    case Carry::Text: return "text";
    }
    return "number";
}

std::string var_id_string(u32 id) {
    char buf[16];
    std::snprintf(buf, sizeof buf, "0x%x", id);
    return buf;
}

}  // namespace panelhost
