// Shared helpers for the attitude-display tests: the EADI's element numbers
// and the few host variables a story needs, in the pilot's units.
#pragma once

#include <string>

#include "tests/testbed/testbed.h"

namespace attitude_test {

using testbed::TestBed;

// EADI elements by their place in the chain.
enum Eadi : u32 {
    ROLL_POINTER = 3,
    SIDESLIP_BAR = 4,
    LOC_SCALE = 5,
    LOC_POINTER = 6,
    LOC_EXPANDED_SCALE = 7,
    LOC_EXPANDED_POINTER = 8,
    VOR_SCALE = 9,
    VOR_POINTER = 10,
    GS_SCALE = 11,
    GS_POINTER = 12,
    FD_PITCH_BAR = 13,
    FD_ROLL_BAR = 14,
    MARKER = 15,
    DH_TEXT = 16,
    DH_LABEL = 17,
    RA_TEXT = 18,
    DH_ALERT = 19,
    SPEED_TAPE = 20,
    SPEED_DRUM_UNITS = 22,
    SPEED_DRUM_TENS = 23,
    SPEED_DRUM_HUNDREDS = 24,
    ALT_TAPE = 25,
    GROUND_TAPE = 26,
    ALT_DRUM_FINE = 28,
    ALT_DRUM_HUNDREDS = 29,
    ALT_DRUM_THOUSANDS = 30,
    ALT_DRUM_TEN_THOUSANDS = 31,
    ALT_MARKER = 32,
    VSI_NEEDLE = 34,
    BARO_TEXT = 35,
    BARO_LABEL = 36,
    ALT_TARGET_TEXT = 37,
    LATERAL_MODE = 38,
    LATERAL_ARMED = 39,
    VERTICAL_MODE = 40,
    GS_ARMED = 41,
    VS_MODE = 42,
    VS_TARGET_TEXT = 43,
    SPEED_LIMIT = 44,
};

// Host variables.
constexpr u32 VAR_GROUND_ELEVATION = 0x2;   // 1/256 m
constexpr u32 VAR_AIRSPEED = 0x3d;          // kt
constexpr u32 VAR_MAX_SPEED = 0x3f;         // 1/128 kt
constexpr u32 VAR_VERTICAL_SPEED = 0x41;    // 1/256 m/s
constexpr u32 VAR_SIDESLIP = 0x45;
constexpr u32 VAR_ALTITUDE_M = 0x49;
constexpr u32 VAR_ALTITUDE = 0x4a;          // indicated, ft
constexpr u32 VAR_HPA = 0x4b;
constexpr u32 VAR_INHG = 0x4c;
constexpr u32 VAR_PITCH = 0x4e;
constexpr u32 VAR_BANK = 0x4f;              // roll pointer, 0..360
constexpr u32 VAR_BANK_SIGNED = 0x50;
constexpr u32 VAR_HEADING_MODE = 0x6a;
constexpr u32 VAR_ALT_HOLD = 0x6c;
constexpr u32 VAR_ALT_TARGET = 0x6d;
constexpr u32 VAR_NAV_MODE = 0x69;
constexpr u32 VAR_APPROACH = 0x70;
constexpr u32 VAR_BACK_COURSE = 0x71;
constexpr u32 VAR_VS_TARGET = 0x78;
constexpr u32 VAR_COURSE_DEVIATION = 0x28;
constexpr u32 VAR_GS_DEVIATION = 0x29;
constexpr u32 VAR_GS_RECEIVED = 0x2c;
constexpr u32 VAR_NAV_FLAGS = 0x2e;
constexpr u32 VAR_MARKER = 0x162;
constexpr u32 VAR_LEFT_GEAR = 0x14d;
constexpr u32 VAR_FLAPS = 0x149;
constexpr u32 VAR_FD_ON = 0x318;
constexpr u32 VAR_FD_PITCH = 0x319;
constexpr u32 VAR_FD_BANK = 0x31a;
constexpr u32 VAR_GPS_SOURCE = 0x350;
constexpr u32 VAR_COMPASS = 0x53;

// Puts the aircraft `feet` above the ground as the radio altimeter reads it
// (the EADI subtracts 8 ft for the antenna).
inline void set_radio_altitude(TestBed& bed, double feet) {
    bed.set(VAR_GROUND_ELEVATION, 0).set(VAR_ALTITUDE_M, (feet + 8) / 3.2804);
}

}  // namespace attitude_test
