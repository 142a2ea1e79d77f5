// The overhead: the engine start (selector, START, the starter held on until
// the engine runs or 24 s pass), the light and heat switches of OH and the
// mini overhead strip, and the annunciator lamps.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/systems/systems_bed.h"

using namespace systems_test;

namespace {

constexpr f64 LEGEND_LIT = 0, LEGEND_DARK = -1;

struct Overhead {
    testbed::TestBed bed{{"OH"}};
    u32 clock = 1000;

    void click(OhArea area) { EXPECT_TRUE(bed.click("OH", area).key_events.empty()); }
    // One frame `ms` after the last; the key events it sent.
    std::vector<Key> frame(u32 ms = 55) { return keys(bed.frame(clock += ms).key_events); }

    int& global(testbed::Global<int> g) { return bed.global(g); }
    bool start_lit() const { return icon(bed, "OH", oh::START_LEGEND) == LEGEND_LIT; }
};

const std::vector<Key> none;
const std::vector<Key> starter1{{KEY_STARTER1, 1}};
const std::vector<Key> starter2{{KEY_STARTER2, 1}};

// ---------------------------------------------------------------------------
// Selector

TEST(EngineStartSelector, StaysWherePut) {
    const struct {
        OhArea area;
        int selector;
        f64 frame;
        f64 select_legend;
    } cases[] = {
        {OH_SELECT_1, 1, 1, LEGEND_LIT},
        {OH_SELECT_2, 2, 2, LEGEND_LIT},
        {OH_SELECT_OFF, 0, 0, LEGEND_DARK},
        {OH_SELECT_2, 2, 2, LEGEND_LIT},
    };
    Overhead oh;
    oh.frame();
    EXPECT_EQ(icon(oh.bed, "OH", oh::SELECTOR), 0);
    EXPECT_EQ(icon(oh.bed, "OH", oh::SELECT_LEGEND), LEGEND_DARK);
    for (const auto& c : cases) {
        oh.click(c.area);
        oh.frame();
        EXPECT_EQ(oh.global(MODULE_GLOBAL(engine_start_selector)), c.selector);
        EXPECT_EQ(icon(oh.bed, "OH", oh::SELECTOR), c.frame);
        EXPECT_EQ(icon(oh.bed, "OH", oh::SELECT_LEGEND), c.select_legend);
    }
}

// ---------------------------------------------------------------------------
// Start

TEST(EngineStart, StarterHeldUntilTheEngineRuns) {
    Overhead oh;
    oh.click(OH_SELECT_1);
    oh.frame();
    oh.click(OH_START);
    EXPECT_EQ(oh.frame(), starter1);
    EXPECT_TRUE(oh.start_lit());
    for (int i = 0; i < 5; ++i)
        EXPECT_EQ(oh.frame(1000), starter1);

    oh.bed.set(VAR_ENGINE1_RUNNING, 1);
    EXPECT_EQ(oh.frame(), none);
    EXPECT_FALSE(oh.start_lit());
    EXPECT_EQ(oh.global(MODULE_GLOBAL(engine1_start_active)), 0);
    EXPECT_EQ(oh.global(MODULE_GLOBAL(engine1_start_timing)), 0);
    EXPECT_EQ(oh.global(MODULE_GLOBAL(engine_start_selector)), 1) << "the selector stays where it was put";
}

TEST(EngineStart, EngineTwoHasItsOwnStarterAndVariable) {
    Overhead oh;
    oh.bed.set(VAR_ENGINE1_RUNNING, 1);
    oh.click(OH_SELECT_2);
    oh.click(OH_START);
    EXPECT_EQ(oh.frame(), starter2);
    EXPECT_EQ(oh.frame(), starter2);
    oh.bed.set(VAR_ENGINE2_RUNNING, 1);
    EXPECT_EQ(oh.frame(), none);
    EXPECT_FALSE(oh.start_lit());
}

// What START does in each situation.
struct StartCase {
    const char* name;
    std::vector<OhArea> clicks;   // before the frame
    f64 engine1_running, engine2_running;
    std::vector<Key> sent;
    int active1, active2;
};

void PrintTo(const StartCase& c, std::ostream* os) { *os << c.name; }

const StartCase start_cases[] = {
    {"selector_off_does_nothing", {OH_START}, 0, 0, {}, 0, 0},
    {"selector_1", {OH_SELECT_1, OH_START}, 0, 0, {{KEY_STARTER1, 1}}, 1, 0},
    {"selector_2", {OH_SELECT_2, OH_START}, 0, 0, {{KEY_STARTER2, 1}}, 0, 1},
    {"second_press_while_a_start_runs_does_nothing",
     {OH_SELECT_1, OH_START, OH_SELECT_2, OH_START}, 0, 0, {{KEY_STARTER1, 1}}, 1, 0},
    {"engine_already_running_ends_in_the_same_frame", {OH_SELECT_1, OH_START}, 1, 0, {}, 0, 0},
    {"other_engine_running_does_not_end_it", {OH_SELECT_1, OH_START}, 0, 1, {{KEY_STARTER1, 1}}, 1, 0},
};

class StartButton : public ::testing::TestWithParam<StartCase> {};

TEST_P(StartButton, StartsOnlyWhatItMay) {
    const StartCase& c = GetParam();
    Overhead oh;
    oh.bed.set(VAR_ENGINE1_RUNNING, c.engine1_running).set(VAR_ENGINE2_RUNNING, c.engine2_running);
    oh.frame();
    for (OhArea a : c.clicks)
        oh.click(a);
    EXPECT_EQ(oh.frame(), c.sent);
    EXPECT_EQ(oh.global(MODULE_GLOBAL(engine1_start_active)), c.active1);
    EXPECT_EQ(oh.global(MODULE_GLOBAL(engine2_start_active)), c.active2);
    EXPECT_EQ(oh.start_lit(), c.active1 != 0 || c.active2 != 0);
}

INSTANTIATE_TEST_SUITE_P(Oh, StartButton, ::testing::ValuesIn(start_cases),
                         [](const auto& info) { return std::string(info.param.name); });

// A start that never lights the engine sends its key event every frame for
// 24 s, then gives up with START dark; a new press starts it again. The
// clock may wrap during the start.
class StartLimit : public ::testing::TestWithParam<u32> {};

TEST_P(StartLimit, GivesUpAfter24Seconds) {
    Overhead oh;
    oh.clock = GetParam();
    oh.click(OH_SELECT_1);
    oh.click(OH_START);
    EXPECT_EQ(oh.frame(0), starter1);   // the start's clock is taken here
    const u32 began = oh.clock;
    EXPECT_EQ(oh.bed.global(MODULE_GLOBAL(engine_start_began_ms)), static_cast<f64>(began));
    for (u32 t = 1000; t <= 24000; t += 1000) {
        oh.clock = began + t - 1000;
        EXPECT_EQ(oh.frame(1000), starter1) << t << " ms into the start";
    }
    EXPECT_EQ(oh.frame(1), none) << "24001 ms";
    EXPECT_FALSE(oh.start_lit());
    for (auto flag : {MODULE_GLOBAL(engine1_start_active), MODULE_GLOBAL(engine2_start_active),
                      MODULE_GLOBAL(engine1_start_timing), MODULE_GLOBAL(engine2_start_timing)})
        EXPECT_EQ(oh.global(flag), 0) << flag.name;
    EXPECT_EQ(oh.frame(), none);

    oh.click(OH_START);
    EXPECT_EQ(oh.frame(), starter1);
    EXPECT_EQ(oh.bed.global(MODULE_GLOBAL(engine_start_began_ms)), static_cast<f64>(oh.clock));
}

// Engine 2 started after engine 1 has lit gets its own 24 s, counted from
// its own press, however long engine 1's start took, and no more.
TEST(StartLimitEach, TheSecondEnginesStartIsTimedFromItsOwnPress) {
    Overhead oh;
    oh.clock = 1000;
    oh.click(OH_SELECT_1);
    oh.click(OH_START);
    EXPECT_EQ(oh.frame(), starter1);
    oh.clock += 20000;
    oh.bed.set(VAR_ENGINE1_RUNNING, 1);   // engine 1 lights
    EXPECT_EQ(oh.frame(), none);
    oh.clock += 30000;
    oh.click(OH_SELECT_2);
    oh.click(OH_START);
    EXPECT_EQ(oh.frame(), starter2);
    const u32 began = oh.clock;
    EXPECT_EQ(oh.bed.global(MODULE_GLOBAL(engine_start_began_ms)), static_cast<f64>(began));
    oh.clock = began + 23000;
    EXPECT_EQ(oh.frame(1000), starter2) << "engine 2's start given up before its 24 s";
    EXPECT_EQ(oh.frame(1), none) << "24001 ms: engine 2 cranks on past its 24 s";
}

INSTANTIATE_TEST_SUITE_P(Oh, StartLimit, ::testing::Values(1000u, 0xFFFFFFFFu - 10000u, 0xFFFFFFFFu),
                         [](const auto& info) { return "clock_" + std::to_string(info.param); });

// ---------------------------------------------------------------------------
// Switches: OH draws frame 1 for on, the strip frame 0.

struct SwitchRow {
    const char* gauge;
    u32 n;
    u32 variable;
};

const SwitchRow switches[] = {
    {"OH", 5, 0xd},    {"OH", 6, 0xe},     {"OH", 7, 0x171},  {"OH", 8, 0x26b},  {"OH", 9, 0xb},
    {"OH", 10, 0x170}, {"OH", 11, 0x26c},  {"MOH", 2, 0xe},   {"MOH", 3, 0x171}, {"MOH", 4, 0x26b},
    {"MOH", 5, 0xb},   {"MOH", 6, 0x170},
};

TEST(Switches, ShowTheirVariables) {
    testbed::TestBed bed({"OH", "MOH"});
    u32 clock = 1000;
    for (const SwitchRow& s : switches) {
        const f64 on = std::string(s.gauge) == "OH" ? 1 : 0;
        for (f64 value : {1.0, 0.0, -1.0}) {
            bed.set(s.variable, value).frame(clock += 55);
            EXPECT_EQ(icon(bed, s.gauge, s.n), value != 0 ? on : 1 - on)
                << s.gauge << " element " << s.n << " at " << value;
        }
    }
}

// ---------------------------------------------------------------------------
// Annunciators

struct LampCase {
    const char* name;
    std::vector<std::pair<u32, f64>> vars;
    std::vector<u32> lit;   // every lamp lit in this situation (all engines running otherwise)
};

void PrintTo(const LampCase& c, std::ostream* os) { *os << c.name; }

// With both engines running and every other variable at a quiet value, only
// the lamps named light. The quiet values: oil pressure, fuel flow and
// hydraulic pressure up, pitot heat on, parking brake off.
const std::vector<std::pair<u32, f64>> quiet = {
    {0x83, 1}, {0xa6, 1}, {0x2dc, 200000}, {0x2de, 200000}, {0xd, 1}, {0x27e, 10}, {0x291, 10},
    {0x96, 65536}, {0xb9, 65536}, {0x143, 0}, {0x233, 0}, {0x23d, 0}, {0x364, 0}, {0x2e2, 0},
};

const LampCase lamp_cases[] = {
    {"all_quiet", {}, {}},
    {"oil_pressure_1_just_below_10", {{0x2dc, 135404}}, {1}},
    {"oil_pressure_1_just_above_10", {{0x2dc, 135405}}, {}},
    {"oil_pressure_2_low", {{0x2de, 0}}, {2}},
    {"pitot_heat_off", {{0xd, 0}}, {3}},
    {"engine_1_stopped", {{0x83, 0}}, {7, 11, 13, 14, 19}},
    {"engine_2_stopped", {{0xa6, 0}}, {8, 12, 15, 16, 20}},
    {"both_engines_stopped", {{0x83, 0}, {0xa6, 0}}, {4, 7, 8, 11, 12, 13, 14, 15, 16, 19, 20}},
    // The engine lamps read the engines, not their own element variables.
    {"engine_lamp_sources_ignored", {{0x2e2, 0}, {0x27e, 0}, {0x2dc, 0}}, {1, 9}},
    {"fuel_flow_1_just_below_5", {{0x27e, 4.99}}, {9}},
    {"fuel_flow_1_at_5", {{0x27e, 5}}, {}},
    {"fuel_flow_2_low", {{0x291, 0}}, {10}},
    {"hydraulic_pressure_1_just_below_20", {{0x96, 13107}}, {17}},
    {"hydraulic_pressure_1_just_above_20", {{0x96, 13108}}, {}},
    {"hydraulic_pressure_2_low", {{0xb9, 0}}, {18}},
    {"parking_brake_at_10000", {{0x143, 10000}}, {}},
    {"parking_brake_above_10000", {{0x143, 10001}}, {21}},
    {"lamp_variables", {{0x233, 1}, {0x23d, 1}, {0x364, 1}}, {5, 6, 22}},
};

class Annunciators : public ::testing::TestWithParam<LampCase> {};

TEST_P(Annunciators, LightExactlyTheseLamps) {
    const LampCase& c = GetParam();
    testbed::TestBed bed({"ANN"});
    for (const auto& [id, v] : quiet)
        bed.set(id, v);
    for (const auto& [id, v] : c.vars)
        bed.set(id, v);
    bed.frame(1000);
    std::vector<u32> lit_now;
    for (u32 n = 1; n <= 22; ++n) {
        const f64 v = icon(bed, "ANN", n);
        EXPECT_TRUE(v == 1.0 || v == -1.0) << n << ": " << v;
        if (v == 1.0)
            lit_now.push_back(n);
    }
    EXPECT_EQ(lit_now, c.lit);
}

INSTANTIATE_TEST_SUITE_P(Ann, Annunciators, ::testing::ValuesIn(lamp_cases),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
