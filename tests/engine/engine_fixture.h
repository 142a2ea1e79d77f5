// The engine display on its own panel, fed by setting what the engines'
// sensors report, in the pilot's units where the host scales them.
#pragma once

#include <cmath>
#include <string>

#include "gauges/systems/systems.h"
#include "module/variables.h"
#include "tests/testbed/testbed.h"

namespace engine_test {

using testbed::TestBed;

// EFIS3 elements by their place in the chain.
using enum efis3::Element;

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
