// A test bed for the autopilot: the AP1 (and AP2) panels on a fresh module,
// with the host's autopilot played by the test through its variables.
#pragma once

#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

#include "gauges/autopilot/autopilot.h"
#include "module/variables.h"
#include "tests/testbed/testbed.h"

namespace autopilot_test {

// Key events.
constexpr u32 ALT_HOLD_ON = 0x10110;
constexpr u32 ALT_HOLD_OFF = 0x10118;
constexpr u32 ALT_SET = 0x1024c;
constexpr u32 VS_SET = 0x101f4;
constexpr u32 HEADING_SET = 0x101fa;
constexpr u32 HDG_HOLD_ON = 0x1010f;
constexpr u32 HDG_HOLD_OFF = 0x10117;
constexpr u32 NOSE_DN = 0x10167;
constexpr u32 NOSE_UP = 0x10166;

// AP1 mouse areas, by their place in the table.
enum Ap1Area : int {
    AREA_FD = 0,
    AREA_AP,
    AREA_HDG,
    AREA_APPR,
    AREA_BC,
    AREA_VOR,
    AREA_VS,
    AREA_ALT,
    AREA_ALT_SEL,
    AREA_ALT_DEC1000,
    AREA_ALT_DEC100,
    AREA_ALT_INC100,
    AREA_ALT_INC1000,
    AREA_NOSE_DN,
    AREA_NOSE_UP,
};

// AP2 mouse areas.
enum Ap2Area : int {
    AREA_HDG_DEC10 = 0,
    AREA_HDG_DEC1,
    AREA_HDG_INC1,
    AREA_HDG_INC10,
    AREA_COURSE_DEC,
    AREA_COURSE_INC,
};

// A key event as the host received it; negative values in two's complement.
struct Key {
    u32 id;
    u32 value;
    bool operator==(const Key&) const = default;
};

inline void PrintTo(const Key& k, std::ostream* os) {
    *os << "{0x" << std::hex << k.id << std::dec << ", " << k.value << " (" << static_cast<s32>(k.value) << ")}";
}

// A key event whose value is a signed number.
constexpr Key key(u32 id, s32 value) { return {id, static_cast<u32>(value)}; }

inline std::vector<Key> keys(const std::vector<testbed::KeyEvent>& events) {
    std::vector<Key> out;
    for (const auto& e : events)
        out.push_back({e.id, e.value});
    return out;
}

// The autopilot's vertical mode and its vertical-speed sub-mode.
struct Mode {
    s32 alt_hold;
    s32 alt_sel;
    s32 vs_mode;
    bool operator==(const Mode&) const = default;
};

inline void PrintTo(const Mode& m, std::ostream* os) {
    const char* name = m.alt_hold && m.alt_sel ? "ALT+ALT SEL (!)" : m.alt_hold ? "ALT" : m.alt_sel ? "ALT SEL" : "NONE";
    *os << name << " vs" << m.vs_mode;
}

constexpr Mode none(s32 vs_mode = 0) { return {0, 0, vs_mode}; }
constexpr Mode alt(s32 vs_mode = 0) { return {1, 0, vs_mode}; }
constexpr Mode alt_sel(s32 vs_mode = 1) { return {0, 1, vs_mode}; }

// The host's autopilot as the test plays it.
struct HostAutopilot {
    f64 hold = 1;          // 0x6c
    f64 altitude = 8000;   // 0x4a
    f64 vs = 0;            // 0x78
    f64 speed = 80;        // 0x340
    f64 heading = 0;       // 0x6b
    f64 alt_set = 0;       // 0x6d
};

class AutopilotBed : public testbed::TestBed {
public:
    explicit AutopilotBed(std::vector<std::string> gauges = {"AP1"}, const std::string& host_window = "FS98MAIN")
        : TestBed(std::move(gauges), host_window) {}

    AutopilotBed& set(u32 id, f64 value) {
        TestBed::set(id, value);
        return *this;
    }

    using TestBed::host;
    AutopilotBed& host(const HostAutopilot& h) {
        set(VAR_ALT_HOLD, h.hold).set(VAR_ALTITUDE, h.altitude).set(VAR_VS_TARGET, h.vs).set(VAR_GROUND_SPEED, h.speed);
        set(VAR_SELECTED_HEADING, h.heading).set(VAR_ALT_TARGET, h.alt_set);
        return *this;
    }

    Mode mode() { return {global(MODULE_GLOBAL(ap_alt_hold)), global(MODULE_GLOBAL(ap_alt_sel)), global(MODULE_GLOBAL(ap_vs_mode))}; }
    void put(const Mode& m) {
        global(MODULE_GLOBAL(ap_alt_hold)) = m.alt_hold;
        global(MODULE_GLOBAL(ap_alt_sel)) = m.alt_sel;
        global(MODULE_GLOBAL(ap_vs_mode)) = m.vs_mode;
    }

    f64& preselect() { return global(MODULE_GLOBAL(ap_alt_preselect)); }
    f64& preselect_last() { return global(MODULE_GLOBAL(ap_alt_preselect_last)); }
    f64& vs_target() { return global(MODULE_GLOBAL(ap_vs_target)); }
    f64& vs_sent() { return global(MODULE_GLOBAL(ap_vs_sent)); }

    // One frame, 55 ms after the last; its key events.
    std::vector<Key> step() { return keys(frames(1).key_events); }
    std::vector<Key> press(int area, const std::string& gauge = "AP1") { return keys(click(gauge, area).key_events); }
};

}  // namespace autopilot_test
