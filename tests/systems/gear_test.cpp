// The landing-gear panel: door, down and unsafe lights of each leg along its
// travel, and the handle drawn from the selection alone.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/systems/systems_bed.h"

using namespace systems_test;

namespace {

struct Leg {
    const char* name;
    u32 variable;
    u32 door, down, unsafe;   // elements
};

const Leg legs[] = {
    {"left", VAR_GEAR_LEFT, 3, 4, 5},
    {"nose", VAR_GEAR_NOSE, 6, 7, 8},
    {"right", VAR_GEAR_RIGHT, 9, 10, 11},
};

void PrintTo(const Leg& l, std::ostream* os) { *os << l.name; }

struct Lights {
    bool door, down, unsafe;
    bool operator==(const Lights&) const = default;
};

void PrintTo(const Lights& l, std::ostream* os) {
    *os << (l.door ? "DOOR " : "door ") << (l.down ? "DOWN " : "down ") << (l.unsafe ? "UNSAFE" : "unsafe");
}

struct Travel {
    f64 position;
    Lights lights;
};

const Travel travel[] = {
    {0, {false, false, false}},        // up and locked
    {10, {false, false, false}},
    {11, {true, false, false}},        // doors open
    {50, {true, false, false}},
    {51, {true, false, true}},         // in transit
    {8000, {true, false, true}},
    {15499, {true, false, true}},
    {15500, {true, false, false}},     // neither unsafe nor yet down
    {15501, {true, true, false}},      // down, doors closing
    {15999, {true, true, false}},
    {16000, {false, true, false}},     // down and locked, doors closed
    {16383, {false, true, false}},
};

Lights lights_of(const testbed::TestBed& bed, const Leg& leg) {
    // Lit: frame 0; dark: hidden (-1).
    return {icon(bed, "GEAR", leg.door) == 0, icon(bed, "GEAR", leg.down) == 0, icon(bed, "GEAR", leg.unsafe) == 0};
}

class GearLights : public ::testing::TestWithParam<Leg> {};

// One leg moves down through its travel while the other two stay up: only
// its own column lights.
TEST_P(GearLights, AlongTheTravel) {
    const Leg& leg = GetParam();
    testbed::TestBed bed({"GEAR"});
    u32 clock = 1000;
    for (const Travel& t : travel) {
        bed.set(leg.variable, t.position).frame(clock += 55);
        EXPECT_EQ(lights_of(bed, leg), t.lights) << leg.name << " at " << t.position;
        for (const Leg& other : legs)
            if (other.variable != leg.variable) {
                EXPECT_EQ(lights_of(bed, other), (Lights{false, false, false})) << other.name;
            }
    }
}

INSTANTIATE_TEST_SUITE_P(Gear, GearLights, ::testing::ValuesIn(legs),
                         [](const auto& info) { return std::string(info.param.name); });

// The handle shows the selection, wherever the gear is.
TEST(GearHandle, FollowsTheSelectionAlone) {
    constexpr f64 DOWN = 0, UP = 1;
    const struct {
        f64 handle, gear;
        f64 frame;
    } cases[] = {{0, 0, UP}, {1, 0, DOWN}, {1, 16383, DOWN}, {0, 16383, UP}, {-1, 8000, DOWN}, {0, 8000, UP}};
    testbed::TestBed bed({"GEAR"});
    u32 clock = 1000;
    for (const auto& c : cases) {
        bed.set(VAR_GEAR_HANDLE, c.handle)
            .set(VAR_GEAR_LEFT, c.gear)
            .set(VAR_GEAR_NOSE, c.gear)
            .set(VAR_GEAR_RIGHT, c.gear)
            .frame(clock += 55);
        EXPECT_EQ(icon(bed, "GEAR", 2), c.frame) << "handle " << c.handle << ", gear " << c.gear;
    }
}

}  // namespace
