// Shared helpers for the navigation-display tests: the GPS switch's element
// numbers (the EHSI's and the ND's are the gauges' own, ehsi:: and nd::), and
// a few small setters in the pilot's terms.
#pragma once

#include <string>

#include "gauges/navigation/navigation.h"
#include "module/variables.h"
#include "tests/testbed/testbed.h"

namespace nav_test {

using testbed::TestBed;

// The key event the GPS switch sends.
constexpr u32 KEY_NAV_SOURCE_TOGGLE = 0x10347;

inline const std::string& text(TestBed& bed, const std::string& gauge, u32 n) { return bed.element(gauge, n).text; }

}  // namespace nav_test
