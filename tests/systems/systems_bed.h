// The aircraft-systems panels on a fresh module: pedestal, flight-control and
// flap displays, gear, overhead, annunciators and placards. The simulator is
// played by the test through its variables; key events are what it would
// receive.
#pragma once

#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

#include "gauges/systems/systems.h"
#include "module/variables.h"
#include "tests/testbed/testbed.h"

namespace systems_test {

// Key events the module sends itself.
constexpr u32 KEY_POWER_LEVER1 = 0x1011c;
constexpr u32 KEY_POWER_LEVER2 = 0x1011d;
constexpr u32 KEY_STARTER1 = 0x1018c;
constexpr u32 KEY_STARTER2 = 0x10192;

// Mouse areas of OH, by their place in the table.
enum OhArea : std::size_t {
    OH_SELECT_1 = 0,
    OH_SELECT_OFF,
    OH_SELECT_2,
    OH_START,
};

// A key event as the simulator received it.
struct Key {
    u32 id;
    u32 value;
    bool operator==(const Key&) const = default;
};

inline void PrintTo(const Key& k, std::ostream* os) { *os << "{0x" << std::hex << k.id << std::dec << ", " << k.value << "}"; }

inline std::vector<Key> keys(const std::vector<testbed::KeyEvent>& events) {
    std::vector<Key> out;
    for (const auto& e : events)
        out.push_back({e.id, e.value});
    return out;
}

// An icon's answer: a frame, or -1 for hidden.
inline f64 icon(const testbed::TestBed& bed, const std::string& gauge, u32 n) { return bed.element(gauge, n).value; }

// The ANN lamps and the OH legends answer 1 (ANN) or 0 (OH) for lit and -1
// for dark.
inline bool lit(const testbed::TestBed& bed, const std::string& gauge, u32 n) { return bed.element(gauge, n).value >= 0; }

}  // namespace systems_test
