// Shared helpers for the attitude-display tests: the EADI's element numbers
// and the few host variables a story needs, in the pilot's units.
#pragma once

#include <string>

#include "gauges/attitude/attitude.h"
#include "module/cockpit_state.h"
#include "module/variables.h"
#include "tests/testbed/testbed.h"

namespace attitude_test {

using testbed::TestBed;

// EADI elements by their place in the chain.
using enum eadi::Element;

// Puts the aircraft `feet` above the ground as the radio altimeter reads it
// (the EADI subtracts 8 ft for the antenna).
inline void set_radio_altitude(TestBed& bed, double feet) {
    bed.set(VAR_GROUND_ELEVATION, 0).set(VAR_ALTITUDE_M, (feet + 8) / 3.2804);
}

}  // namespace attitude_test
