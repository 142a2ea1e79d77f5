// The airspeed and altitude tapes, their rolling-drum readouts and the EADI's
// maximum-speed barber pole. The tapes and altitude drums serve the EADI and
// the standby attitude indicator alike; each callback reads only its own
// element's source value (the barber pole also reads three EADI records).
//
// A drum's bitmap carries one column of digits; the callback returns where
// the strip stands. A drum stands on its digit and rolls to the next only
// while the count below it passes its last step (the last knot of a ten or a
// hundred, the last 20 ft of a hundred, thousand or ten thousand), so the
// readout never shows two half digits except while it carries.
#include "gauges/attitude/attitude.h"
#include "module/cockpit_state.h"
#include "module/gauge_kit.h"

// ---------------------------------------------------------------------------
// Tapes

f64 HOSTCALL speed_tape_cb(ElementHeader* e) {
    // The tape's printed range is 30 to 450 kt.
    return 480 - clamp(y_source_value(e), 30, 450);
}

f64 HOSTCALL alt_tape_cb(ElementHeader* e) { return 45700 - clamp(y_source_value(e), 0, 45700); }

// ---------------------------------------------------------------------------
// Barber pole

f64 HOSTCALL eadi_speed_limit_cb(ElementHeader* e) {
    // The maximum operating speed arrives in 1/128 kt. Gear down limits it to
    // 210 kt, any flap to 280 kt, and further flap lowers it along the
    // placard, one row per flap stage.
    f64 limit = y_source_value(e) * 0.0078125;
    if (eadi_left_gear.value != 0)
        limit = 210;
    if (flaps_var.value != 0)
        limit = 280;
    f64 flaps = flaps_var.value;
    if (flaps > 2053 && flaps <= 6147)
        limit = 260 - (flaps - 2046) * 0.00487685930260912;   // 20 kt over 4101
    else if (flaps > 6147 && flaps <= 10241)
        limit = 240 - (flaps - 6140) * 0.00487685930260912;
    else if (flaps > 10241 && flaps <= 12288)
        limit = 230 - (flaps - 10234) * 0.004868549172346641;   // 10 kt over 2054
    else if (flaps > 12288 && flaps <= 14335)
        limit = 205 - (flaps - 12281) * 0.004868549172346641;
    else if (flaps > 14335)
        limit = 190 - (flaps - 14335) * 0.004885197850512946;   // 10 kt over 2047
    return clamp(limit - eadi_airspeed.value, -77, 77);
}

// ---------------------------------------------------------------------------
// Drums. u() is truncation toward zero taken as an unsigned 32-bit count;
// values the simulator cannot mean (NaN, beyond 32 bits) give a fixed
// position rather than undefined arithmetic.

namespace {

u32 u(f64 x) { return trunc_u32(x); }

// An airspeed drum: strip position 0..100, ten steps of 10 per digit. It
// rolls through the last tenth of the knot count below it.
f64 speed_drum(f64 v, f64 digit_scale, u32 carry_modulus) {
    f64 d = 10.0 - static_cast<f64>(u(v * digit_scale) % 10);
    bool rolling = u(v) % carry_modulus >= carry_modulus - 1;
    if (!rolling)
        return d * 10;
    f64 n = 100.0 - static_cast<f64>(u(v * 10) % 100);
    return n + (d - 1) * 10;
}

// An altitude drum: strip position 0..1000, 100 a digit. It rolls through the
// last 20 ft (two steps of 10 ft) of the count below it, at half the speed of
// the continuously turning last drum.
f64 altitude_drum(f64 v, f64 digit_scale, u32 carry_modulus) {
    f64 d = 10.0 - static_cast<f64>(u(v * digit_scale) % 10);
    bool rolling = u(v * 0.1) % carry_modulus >= carry_modulus - 2;
    if (!rolling)
        return d * 100;
    f64 n = 1000.0 - static_cast<f64>(u(v * 10) % 1000);
    return n * 0.5 + (d - 1) * 100;
}

}  // namespace

f64 HOSTCALL eadi_speed_drum_hundreds_cb(ElementHeader* e) { return speed_drum(y_source_value(e), 0.01, 100); }
f64 HOSTCALL eadi_speed_drum_tens_cb(ElementHeader* e) { return speed_drum(y_source_value(e), 0.1, 10); }

f64 HOSTCALL eadi_speed_drum_units_cb(ElementHeader* e) {
    // One turn per 10 kt, continuously.
    f64 x = 100.0 - static_cast<f64>(u(y_source_value(e) * 10) % 100);
    return x >= 0 && x < 100 ? x : 0;
}

f64 HOSTCALL alt_drum_ten_thousands_cb(ElementHeader* e) { return altitude_drum(y_source_value(e), 0.0001, 1000); }
f64 HOSTCALL alt_drum_thousands_cb(ElementHeader* e) { return altitude_drum(y_source_value(e), 0.001, 100); }
f64 HOSTCALL alt_drum_hundreds_cb(ElementHeader* e) { return altitude_drum(y_source_value(e), 0.01, 10); }

f64 HOSTCALL alt_drum_fine_cb(ElementHeader* e) {
    // One turn per 100 ft, marked every 20 ft.
    f64 x = 1000.0 - static_cast<f64>(u(y_source_value(e) * 10) % 1000);
    return x >= 0 && x < 1000 ? x : 0;
}
