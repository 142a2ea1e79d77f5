// The engine display on its own panel, fed by setting what the engines'
// sensors report, in the pilot's units where the host scales them.
#pragma once

#include <cmath>
#include <string>

#include "module/variables.h"
#include "tests/testbed/testbed.h"

namespace engine_test {

using testbed::TestBed;

// EFIS3 elements by their place in the chain.
enum Efis3 : u32 {
    TRQ_L_TEXT = 1,
    TRQ_L_NEEDLE = 2,
    TRQ_R_TEXT = 3,
    TRQ_R_NEEDLE = 4,
    PROP_L_TEXT = 5,
    PROP_L_NEEDLE = 6,
    PROP_R_TEXT = 7,
    PROP_R_NEEDLE = 8,
    ITT_L_TEXT = 9,
    ITT_L_NEEDLE = 10,
    ITT_R_TEXT = 11,
    ITT_R_NEEDLE = 12,
    NH_L_TEXT = 13,
    NH_L_TENTHS = 14,
    NH_L_RED = 15,
    NH_L_WHITE = 16,
    NH_R_TEXT = 17,
    NH_R_TENTHS = 18,
    NH_R_RED = 19,
    NH_R_WHITE = 20,
    FF_L_TEXT = 21,
    FF_R_TEXT = 22,
    NL_L_TEXT = 23,
    NL_R_TEXT = 24,
    OIL_P_L_TEXT = 25,
    OIL_P_L_RED = 26,
    OIL_P_L_WHITE = 27,
    OIL_P_R_TEXT = 28,
    OIL_P_R_RED = 29,
    OIL_P_R_WHITE = 30,
    OIL_T_L_TEXT = 31,
    OIL_T_L_NEEDLE = 32,
    OIL_T_R_TEXT = 33,
    OIL_T_R_NEEDLE = 34,
    FUEL_Q_L_TEXT = 35,
    FUEL_Q_R_TEXT = 36,
    FUEL_T_L_TEXT = 37,
    FUEL_T_R_TEXT = 38,
    SAT_TEXT = 39,
};

constexpr u32 GREY = 0xdcdcdc;
constexpr u32 RED = 0x0000fa;

// The raw value of a variable that the host scales so that 16384 is
// `full_scale`, chosen so that the display's own scaling gives back `x`
// exactly (a limit test must not fail on the last bit of a division).
inline double scaled(double x, double full_scale) {
    double v = x / full_scale * 16384;
    for (int i = 0; i < 8 && v / 16384 * full_scale != x; ++i)
        v = std::nextafter(v, v / 16384 * full_scale < x ? HUGE_VAL : -HUGE_VAL);
    return v;
}
inline double torque(double percent) { return scaled(percent, 100); }
inline double oil_psi(double psi) { return scaled(psi, 55); }
inline double oil_celsius(double c) { return scaled(c, 140); }

}  // namespace engine_test
