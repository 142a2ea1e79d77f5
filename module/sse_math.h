// Arithmetic the module would otherwise take from the compiler's runtime.
// On the simulator's 32-bit Windows, the runtime's pow and fmod are x87
// code: they compute at whatever precision the simulator's Direct3D left in
// the x87 control word (24 bits), and a readout built on them reads
// differently there than in every build we test. These are plain double
// arithmetic, in SSE2 registers, with the same results on every target.
#pragma once

#include "host/panel.h"

// The natural logarithm of a base, to about 106 bits: hi + lo.
struct NaturalLog {
    f64 hi;
    f64 lo;
};

// ln of 1.015 as a double holds it (1.01499999999999990230...): the true
// airspeed estimate's compounding per 1000 ft.
constexpr NaturalLog LN_1_015 = {0x1.e7debbdf2a35dp-7, 0x1.12f10ea37baffp-64};

// base^y for the base whose logarithm is `ln_base`, correctly rounded but in
// cases far rarer than one in a billion: what the C library's pow gives. NaN
// stays NaN; too large a result is infinity, too small 0.
f64 power_of(NaturalLog ln_base, f64 y);

// fmod(whole, divisor) for a whole number >= 0 (0 to 2^1024) and a divisor
// from 1 up: exact, as fmod is. Infinity and NaN give NaN, as fmod does.
f64 whole_remainder(f64 whole, u32 divisor);
