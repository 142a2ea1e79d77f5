// The engine display's gauge callback relays three values of variable 0x36
// to the simulator as key events, on every frame the value holds.
#include <gtest/gtest.h>

#include <ostream>
#include <vector>

#include "tests/engine/engine_fixture.h"

using namespace engine_test;

namespace {

struct Key {
    u32 id;
    u32 value;
    bool operator==(const Key&) const = default;
};

void PrintTo(const Key& k, std::ostream* os) { *os << "{0x" << std::hex << k.id << std::dec << ", " << k.value << "}"; }

std::vector<Key> keys(const std::vector<testbed::KeyEvent>& events) {
    std::vector<Key> out;
    for (const auto& e : events)
        out.push_back({e.id, e.value});
    return out;
}

struct TriggerCase {
    double w;
    std::vector<Key> sent;
};

void PrintTo(const TriggerCase& c, std::ostream* os) { *os << "0x36 = " << c.w; }

const TriggerCase trigger_cases[] = {
    {70, {{0x100a4, 0}, {0x10081, 0}}},
    {75, {{0x100a4, 1}, {0x10081, 0}}},
    {79, {{0x10034, 1}, {0x10081, 0}}},
    {0, {}},
    {74.9, {}},
    {75.000001, {}},
    {70.5, {}},
    {78, {}},
    {-75, {}},
};

class Efis3Trigger : public ::testing::TestWithParam<TriggerCase> {};

TEST_P(Efis3Trigger, SendsItsEventsOnEveryFrameTheValueHolds) {
    const TriggerCase& c = GetParam();
    TestBed bed({"EFIS3"});
    bed.set(VAR_TRIGGER, c.w);
    for (u32 frame = 0; frame < 3; ++frame) {
        bed.frame(frame * 55);
        EXPECT_EQ(keys(bed.key_events()), c.sent) << "frame " << frame;
    }
}

INSTANTIATE_TEST_SUITE_P(Engine, Efis3Trigger, ::testing::ValuesIn(trigger_cases));

// A change of value changes the events from the next frame on; nothing is
// remembered between frames.
TEST(Efis3Trigger, FollowsTheValueFrameByFrame) {
    const TriggerCase story[] = {
        {75, {{0x100a4, 1}, {0x10081, 0}}},
        {74.9, {}},
        {79, {{0x10034, 1}, {0x10081, 0}}},
        {70, {{0x100a4, 0}, {0x10081, 0}}},
        {0, {}},
    };
    TestBed bed({"EFIS3"});
    u32 clock = 0;
    for (const auto& s : story) {
        bed.set(VAR_TRIGGER, s.w).frame(clock += 55);
        EXPECT_EQ(keys(bed.key_events()), s.sent) << "0x36 = " << s.w;
    }
}

}  // namespace
