// The pedestal: both power levers set from the height of a click, the
// condition levers through an engine start on the clock, the flap and
// parking brake lever pictures, and the trim marker under the panel lights.
#include <gtest/gtest.h>

#include <climits>
#include <string>
#include <vector>

#include "gauges/systems/systems.h"
#include "tests/systems/systems_bed.h"

using namespace systems_test;

namespace {

constexpr std::size_t POWER_LEVER_AREA = 0;

// ---------------------------------------------------------------------------
// Power levers: full power at 5 pixels from the top of the area or above,
// flight idle at 61 or below, 16383/56 per pixel between.

struct ClickCase {
    const char* name;
    s32 x, y;
    u32 setting;
};

void PrintTo(const ClickCase& c, std::ostream* os) { *os << c.name; }

const ClickCase click_cases[] = {
    {"top_edge_clamped_from_17845", 0, 0, 16383},
    {"full_power", 0, 5, 16383},
    {"half_way_truncated_from_8191_5", 30, 33, 8191},
    {"one_pixel_above_idle", 0, 60, 292},
    {"idle", 0, 61, 0},
    {"below_idle_clamped_from_minus_11409", 0, 100, 0},
    {"bottom_edge", 0, 143, 0},
    {"horizontal_position_ignored", 59, 33, 8191},
    // Points far outside the area, as a host may hand over: the 32-bit
    // product (61 - y) x 16383 would overflow here.
    {"far_above", 0, -2000000000, 16383},
    {"far_below", 0, 2000000000, 0},
    {"most_negative", 0, INT32_MIN, 16383},
    {"most_positive", 0, INT32_MAX, 0},
};

class PowerLevers : public ::testing::TestWithParam<ClickCase> {};

TEST_P(PowerLevers, BothSetFromTheClickHeight) {
    const ClickCase& c = GetParam();
    testbed::TestBed bed({"PWR"});
    bed.frame(1000);
    EXPECT_EQ(keys(bed.click("PWR", POWER_LEVER_AREA, c.x, c.y).key_events),
              (std::vector<Key>{{KEY_POWER_LEVER1, c.setting}, {KEY_POWER_LEVER2, c.setting}}));
}

INSTANTIATE_TEST_SUITE_P(Pwr, PowerLevers, ::testing::ValuesIn(click_cases),
                         [](const auto& info) { return std::string(info.param.name); });

// The levers show the simulator's values, not the click: they rise 100
// pixels from idle to 16384.
TEST(PowerLevers, FollowTheSimulator) {
    testbed::TestBed bed({"PWR"});
    bed.click("PWR", POWER_LEVER_AREA, 0, 5);
    bed.frame(1000);
    EXPECT_EQ(bed.element("PWR", pwr::POWER_LEVER1).y, 0.0);
    bed.set(VAR_POWER_LEVER1, 16384).set(VAR_POWER_LEVER2, 8192).frame(1055);
    EXPECT_EQ(bed.element("PWR", pwr::POWER_LEVER1).y, 16384.0);
    EXPECT_EQ(bed.element("PWR", pwr::POWER_LEVER2).y, 8192.0);
}

// ---------------------------------------------------------------------------
// Condition levers: START & FEATHER as soon as the engine's variable rises,
// for a little over five seconds; then MIN below 60 % companion value, MAX
// from 60 %; FUEL OFF as soon as the variable is 0.

enum Frame { FUEL_OFF = 0, START_FEATHER = 1, MIN = 2, MAX = 3 };

struct Lever {
    const char* name;
    u32 n;           // element
    u32 variable;
    u32 companion;
    const char* state;
};

void PrintTo(const Lever& l, std::ostream* os) { *os << l.name; }

const Lever lever1{"lever_1", pwr::CONDITION_LEVER1, VAR_CONDITION1, VAR_COMPANION1, "pwr_condition_lever1_state"};
const Lever lever2{"lever_2", pwr::CONDITION_LEVER2, VAR_CONDITION2, VAR_COMPANION2, "pwr_condition_lever2_state"};

// One moment of a lever's story: set the variables, run a frame, read the picture.
struct Step {
    u32 clock;
    f64 variable;
    f64 companion;
    Frame shown;
};

struct StartCase {
    const char* name;
    std::vector<Step> steps;
};

void PrintTo(const StartCase& c, std::ostream* os) { *os << c.name; }

constexpr u32 WRAP = 0xFFFFFFFFu;

const StartCase start_cases[] = {
    {"max_at_60_004_percent",
     {{1000, 0, 9831, FUEL_OFF}, {1055, 1, 9831, START_FEATHER}, {6055, 1, 9831, START_FEATHER},
      {6056, 1, 9831, MAX}}},
    {"min_at_59_998_percent",
     {{1000, 0, 9830, FUEL_OFF}, {1055, 1, 9830, START_FEATHER}, {6056, 1, 9830, MIN}}},
    {"min_then_max_as_the_companion_rises",
     {{1000, 1, 0, START_FEATHER}, {7000, 1, 5000, MIN}, {7055, 1, 16384, MAX}, {7110, 1, 9830, MIN}}},
    {"fuel_off_during_start_restarts_the_five_seconds",
     {{1000, 1, 16384, START_FEATHER}, {3000, 0, 16384, FUEL_OFF}, {4000, 1, 16384, START_FEATHER},
      {8500, 1, 16384, START_FEATHER}, {9000, 1, 16384, START_FEATHER}, {9001, 1, 16384, MAX}}},
    {"fuel_off_when_running",
     {{1000, 1, 16384, START_FEATHER}, {7000, 1, 16384, MAX}, {7055, 0, 16384, FUEL_OFF},
      {7110, 1, 16384, START_FEATHER}}},
    {"negative_shows_fuel_off_and_keeps_the_phase",
     {{1000, 1, 16384, START_FEATHER}, {7000, 1, 16384, MAX}, {7055, -1, 16384, FUEL_OFF},
      {7110, 1, 16384, MAX}}},
    {"start_across_the_clock_wrap",
     {{WRAP - 2000, 1, 16384, START_FEATHER}, {WRAP, 1, 16384, START_FEATHER}, {2999, 1, 16384, START_FEATHER},
      {3000, 1, 16384, MAX}}},
};

class ConditionLever : public ::testing::TestWithParam<std::tuple<Lever, StartCase>> {};

TEST_P(ConditionLever, StartSequenceOnTheClock) {
    const auto& [lever, c] = GetParam();
    testbed::TestBed bed({"PWR"});
    for (const Step& s : c.steps) {
        bed.set(lever.variable, s.variable).set(lever.companion, s.companion).frame(s.clock);
        EXPECT_EQ(icon(bed, "PWR", lever.n), s.shown) << "at " << s.clock << " ms";
    }
}

INSTANTIATE_TEST_SUITE_P(Pwr, ConditionLever,
                         ::testing::Combine(::testing::Values(lever1, lever2), ::testing::ValuesIn(start_cases)),
                         [](const auto& info) {
                             return std::string(std::get<0>(info.param).name) + "_" + std::get<1>(info.param).name;
                         });

// Each lever has its own engine, companion and clock.
TEST(ConditionLever, LeversAreIndependent) {
    testbed::TestBed bed({"PWR"});
    bed.set(VAR_CONDITION1, 1).set(VAR_COMPANION1, 16384).set(VAR_COMPANION2, 16384).frame(1000);
    bed.set(VAR_CONDITION2, 1).frame(4000);
    EXPECT_EQ(icon(bed, "PWR", pwr::CONDITION_LEVER1), START_FEATHER);
    EXPECT_EQ(icon(bed, "PWR", pwr::CONDITION_LEVER2), START_FEATHER);
    bed.frame(6001);
    EXPECT_EQ(icon(bed, "PWR", pwr::CONDITION_LEVER1), MAX);
    EXPECT_EQ(icon(bed, "PWR", pwr::CONDITION_LEVER2), START_FEATHER);
    bed.set(VAR_COMPANION1, 0).frame(9001);
    EXPECT_EQ(icon(bed, "PWR", pwr::CONDITION_LEVER1), MIN);
    EXPECT_EQ(icon(bed, "PWR", pwr::CONDITION_LEVER2), MAX);
    EXPECT_EQ(bed.global(MODULE_GLOBAL(pwr_condition_lever2_state)).start_ms, 4000.0);
}

// ---------------------------------------------------------------------------
// Flap lever: the gate of the selected flap angle (16384 = 35 degrees).

struct PictureCase {
    f64 value;
    f64 frame;
};

// The lever's value at an angle, as a host writes it from the degrees.
constexpr f64 flap_degrees(f64 degrees) { return degrees / 35 * 16384; }

TEST(FlapLever, GateFromTheSelectedAngle) {
    const PictureCase cases[] = {
        {0, 0},       {1, 1},     {4096, 1},  // 8.75 degrees: the 5 gate
        {8192, 2},    {12288, 3}, {16384, 4}, // 17.5, 26.25, 35
        {16385, 0},   {-1, 0},
        // Each gate's top angle is still that gate; a hundredth above, the next.
        {flap_degrees(10), 1}, {flap_degrees(10) + 0.01, 2},
        {flap_degrees(20), 2}, {flap_degrees(20) + 0.01, 3},
        {flap_degrees(30), 3}, {flap_degrees(30) + 0.01, 4},
        {flap_degrees(35), 4}, {flap_degrees(35) + 0.01, 0},
    };
    testbed::TestBed bed({"PWR"});
    u32 clock = 1000;
    for (const auto& c : cases) {
        bed.set(VAR_FLAP_LEVER, c.value).frame(clock += 55);
        EXPECT_EQ(icon(bed, "PWR", pwr::FLAP_LEVER), c.frame) << c.value;
    }
}

// Parking brake: released, set; a negative value is handed on to the host.
TEST(ParkingBrakeLever, ReleasedOrSet) {
    const PictureCase cases[] = {{0, 0}, {0.5, 1}, {32768, 1}, {-1, -1}, {-3, -3}};
    testbed::TestBed bed({"PWR"});
    u32 clock = 1000;
    for (const auto& c : cases) {
        bed.set(VAR_PARKING_BRAKE, c.value).frame(clock += 55);
        EXPECT_EQ(icon(bed, "PWR", pwr::PARKING_BRAKE), c.frame) << c.value;
    }
}

// ---------------------------------------------------------------------------
// Trim marker: bows sideways at both ends of its travel; only the lit marker
// is drawn under the panel lights, only the unlit one without.

TEST(TrimMarker, BowsAtBothEnds) {
    const struct {
        f64 trim, x;
    } cases[] = {{0, 0}, {1000, 1000}, {16384, 16384}, {-1000, 1200}, {-16384, 19660.8}};
    testbed::TestBed bed({"PWR"});
    u32 clock = 1000;
    for (const auto& c : cases) {
        bed.set(VAR_TRIM, c.trim).frame(clock += 55);
        for (u32 n : {pwr::TRIM_UNLIT, pwr::TRIM_LIT}) {
            EXPECT_DOUBLE_EQ(bed.element("PWR", n).x, c.x) << c.trim;
            EXPECT_EQ(bed.element("PWR", n).y, c.trim) << "no callback: the host uses the trim itself";
        }
    }
}

TEST(TrimMarker, LitUnderThePanelLights) {
    testbed::TestBed bed({"PWR"});
    u32 clock = 1000;
    for (f64 lights : {1.0, 0.0, 2.0}) {
        bed.set(VAR_PANEL_LIGHTS, lights).frame(clock += 55);
        EXPECT_EQ(bed.shown("PWR", pwr::TRIM_LIT), lights != 0) << lights;
        EXPECT_EQ(bed.shown("PWR", pwr::TRIM_UNLIT), lights == 0) << lights;
    }
}

}  // namespace
