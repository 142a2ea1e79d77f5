// What the engine display's needles and readouts show for what the engines
// report: scaling, stops, formats, the over-limit colours and the tenths.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <ostream>
#include <string>
#include <vector>

#include "tests/engine/engine_fixture.h"

using namespace engine_test;
using panelhost::Host;

namespace {

// ---------------------------------------------------------------------------
// Readouts

struct ReadoutCase {
    const char* name;
    u32 var;
    double value;
    u32 element;
    const char* text;
    u32 color;
};

void PrintTo(const ReadoutCase& c, std::ostream* os) { *os << c.name; }

const ReadoutCase readout_cases[] = {
    // Torque: 16384 is 100 %; never negative.
    {"trq_cruise", VAR_TRQ_L, torque(85.6), TRQ_L_TEXT, " 85", GREY},
    {"trq_full", VAR_TRQ_R, 16384, TRQ_R_TEXT, "100", GREY},
    {"trq_over_stop_still_written", VAR_TRQ_L, torque(131), TRQ_L_TEXT, "131", GREY},
    {"trq_negative_reads_0", VAR_TRQ_R, -500, TRQ_R_TEXT, "  0", GREY},
    // Propeller speed.
    {"prop_taxi", VAR_PROP_L, 650.9, PROP_L_TEXT, " 650", GREY},
    {"prop_max", VAR_PROP_R, 1200, PROP_R_TEXT, "1200", GREY},
    {"prop_negative_reads_0", VAR_PROP_L, -3, PROP_L_TEXT, "   0", GREY},
    // ITT from degrees Rankine.
    {"itt_running", VAR_ITT_L, 1700, ITT_L_TEXT, "671", GREY},
    {"itt_cold_engine", VAR_ITT_R, 500, ITT_R_TEXT, "  4", GREY},
    {"itt_below_zero_written_negative", VAR_ITT_L, 400, ITT_L_TEXT, "-50", GREY},
    // NH whole percent and tenths; grey while the needles say not over.
    {"nh_97_46", VAR_NH_L, 97.46, NH_L_TEXT, " 97", GREY},
    {"nh_97_46_tenths", VAR_NH_L, 97.46, NH_L_TENTHS, "4", GREY},
    {"nh_right_tenths", VAR_NH_R, 63.99, NH_R_TENTHS, "9", GREY},
    {"nh_whole_tenths_0", VAR_NH_R, 70, NH_R_TENTHS, "0", GREY},
    {"nh_negative_reads_0", VAR_NH_L, -2.5, NH_L_TEXT, "  0", GREY},
    {"nh_negative_tenths_read_0", VAR_NH_L, -2.5, NH_L_TENTHS, "0", GREY},
    // Fuel flow: no clamp.
    {"ff_cruise", VAR_FF_L, 612.7, FF_L_TEXT, " 612", GREY},
    {"ff_negative", VAR_FF_R, -12, FF_R_TEXT, " -12", GREY},
    // NL: red from 105.
    {"nl_104_9_grey", VAR_NL_L, 104.9, NL_L_TEXT, "104", GREY},
    {"nl_105_red", VAR_NL_R, 105, NL_R_TEXT, "105", RED},
    {"nl_negative_0_grey", VAR_NL_L, -1, NL_L_TEXT, "  0", GREY},
    // Oil pressure: 16384 is 55 PSI, red below 40.
    {"oil_press_exactly_40_grey", VAR_OIL_P_L, oil_psi(40), OIL_P_L_TEXT, "40", GREY},
    {"oil_press_39_9_red", VAR_OIL_P_R, oil_psi(39.9), OIL_P_R_TEXT, "39", RED},
    {"oil_press_full_scale", VAR_OIL_P_L, 16384, OIL_P_L_TEXT, "55", GREY},
    {"oil_press_none_red", VAR_OIL_P_R, 0, OIL_P_R_TEXT, " 0", RED},
    // Oil temperature: 16384 is 140 C, no clamp.
    {"oil_temp_warm", VAR_OIL_T_L, oil_celsius(72.5), OIL_T_L_TEXT, " 72", GREY},
    {"oil_temp_cold", VAR_OIL_T_R, oil_celsius(-20), OIL_T_R_TEXT, "-20", GREY},
    // Fuel quantity in pounds.
    {"fuel_qty_left", VAR_FUEL_Q_L, 300, FUEL_Q_L_TEXT, "2009", GREY},
    {"fuel_qty_right", VAR_FUEL_Q_R, 10, FUEL_Q_R_TEXT, "  66", GREY},
    // Both fuel temperatures from one variable, sign always written.
    {"fuel_temp_left_0_1", VAR_FUEL_T, 0.1, FUEL_T_L_TEXT, "+20", GREY},
    {"fuel_temp_right_0_1", VAR_FUEL_T, 0.1, FUEL_T_R_TEXT, "+17", GREY},
    {"fuel_temp_left_stops_at_60", VAR_FUEL_T, 1, FUEL_T_L_TEXT, "+60", GREY},
    {"fuel_temp_right_stops_at_minus_60", VAR_FUEL_T, -1, FUEL_T_R_TEXT, "-60", GREY},
    {"fuel_temp_zero", VAR_FUEL_T, 0, FUEL_T_L_TEXT, "+0", GREY},
    // Static air temperature.
    {"sat_5", VAR_SAT, 5, SAT_TEXT, "+5", GREY},
    {"sat_minus_120_reads_minus_99", VAR_SAT, -120, SAT_TEXT, "-99", GREY},
    {"sat_150_reads_99", VAR_SAT, 150, SAT_TEXT, "+99", GREY},
    {"sat_minus_0_5_truncates_to_0", VAR_SAT, -0.5, SAT_TEXT, "+0", GREY},
};

class Efis3Readout : public ::testing::TestWithParam<ReadoutCase> {};

TEST_P(Efis3Readout, ShowsTheValueInItsFormatAndColour) {
    const ReadoutCase& c = GetParam();
    TestBed bed({"EFIS3"});
    bed.set(c.var, c.value).frame(0);
    const auto& r = bed.element("EFIS3", c.element);
    EXPECT_EQ(r.text, c.text);
    EXPECT_EQ(r.color, c.color) << std::hex << r.color;
}

INSTANTIATE_TEST_SUITE_P(Engine, Efis3Readout, ::testing::ValuesIn(readout_cases),
                         [](const auto& info) { return std::string(info.param.name); });

// A value with more digits than its readout has characters shows the
// largest number that fits rather than its leading digits ("100" for an ITT
// of 1026 would read as a cool engine).
TEST(Efis3Readout, ValueTooWideForItsReadoutShowsTheEndOfTheRange) {
    const ReadoutCase cases[] = {
        {"itt_1026", VAR_ITT_L, 2340, ITT_L_TEXT, "999", GREY},
        {"itt_of_0_rankine", VAR_ITT_R, 0, ITT_R_TEXT, "-99", GREY},
        {"oil_press_110", VAR_OIL_P_L, oil_psi(110), OIL_P_L_TEXT, "99", GREY},
        {"oil_press_minus_20", VAR_OIL_P_R, oil_psi(-20), OIL_P_R_TEXT, "-9", RED},
        {"oil_temp_minus_150", VAR_OIL_T_L, oil_celsius(-150), OIL_T_L_TEXT, "-99", GREY},
        {"fuel_qty_12000", VAR_FUEL_Q_R, 1800, FUEL_Q_R_TEXT, "9999", GREY},
        {"nh_1234", VAR_NH_R, 1234, NH_R_TEXT, "999", GREY},
        {"nl_1e12", VAR_NL_L, 1e12, NL_L_TEXT, "999", RED},
        {"ff_minus_5000", VAR_FF_L, -5000, FF_L_TEXT, "-999", GREY},
    };
    for (const ReadoutCase& c : cases) {
        TestBed bed({"EFIS3"});
        bed.set(c.var, c.value).frame(0);
        const auto& r = bed.element("EFIS3", c.element);
        EXPECT_EQ(r.text, c.text) << c.name;
        EXPECT_EQ(r.color, c.color) << c.name;
        EXPECT_TRUE(bed.host().text_intact(Host::chain(bed.host().gauge("EFIS3"))[c.element])) << c.name;
    }
}

// Each readout returns the value it shows, before truncation.
TEST(Efis3Readout, ReturnsTheUntruncatedValue) {
    TestBed bed({"EFIS3"});
    bed.set(VAR_ITT_L, 1700).set(VAR_FUEL_Q_L, 300).set(VAR_NH_L, 97.46).set(VAR_NH_R, -3).frame(0);
    EXPECT_NEAR(bed.element("EFIS3", ITT_L_TEXT).value, 1700 * 0.5555555555555556 - 273.15, 1e-9);
    EXPECT_NEAR(bed.element("EFIS3", FUEL_Q_L_TEXT).value, 300 * 6.69922, 1e-9);
    EXPECT_EQ(bed.element("EFIS3", NH_L_TEXT).value, 97.46);
    EXPECT_EQ(bed.element("EFIS3", NH_R_TEXT).value, 0.0);
    EXPECT_EQ(bed.element("EFIS3", NH_L_TENTHS).value, 4.0);
}

// ---------------------------------------------------------------------------
// Needles

struct NeedleCase {
    const char* name;
    u32 var;
    double value;
    u32 element;
    double needle;
};

void PrintTo(const NeedleCase& c, std::ostream* os) { *os << c.name; }

const NeedleCase needle_cases[] = {
    {"trq_half", VAR_TRQ_L, 8192, TRQ_L_NEEDLE, 50},
    {"trq_stops_at_120", VAR_TRQ_R, torque(131), TRQ_R_NEEDLE, 120},
    {"trq_stops_at_0", VAR_TRQ_L, -100, TRQ_L_NEEDLE, 0},
    {"prop_1100", VAR_PROP_R, 1100, PROP_R_NEEDLE, 1100},
    {"prop_stops_at_1300", VAR_PROP_L, 1450, PROP_L_NEEDLE, 1300},
    {"prop_stops_at_0", VAR_PROP_R, -5, PROP_R_NEEDLE, 0},
    {"itt_stops_at_0_below_freezing", VAR_ITT_L, 400, ITT_L_NEEDLE, 0},
    {"itt_stops_at_1000", VAR_ITT_R, 2340, ITT_R_NEEDLE, 1000},
    {"nh_130_rests_at_120", VAR_NH_L, 130, NH_L_WHITE, 120},
    {"nh_130_red_needle_too", VAR_NH_L, 130, NH_L_RED, 120},
    {"nh_right_below_0", VAR_NH_R, -1, NH_R_WHITE, 0},
    {"nh_right_normal", VAR_NH_R, 95.5, NH_R_RED, 95.5},
    {"oil_press_40", VAR_OIL_P_L, oil_psi(40), OIL_P_L_WHITE, 40},
    {"oil_press_stops_at_100", VAR_OIL_P_R, oil_psi(130), OIL_P_R_RED, 100},
    {"oil_press_stops_at_0", VAR_OIL_P_L, -1, OIL_P_L_RED, 0},
    {"oil_temp_130", VAR_OIL_T_L, oil_celsius(130), OIL_T_L_NEEDLE, 130},
    {"oil_temp_stops_at_150", VAR_OIL_T_R, oil_celsius(170), OIL_T_R_NEEDLE, 150},
    {"oil_temp_stops_at_minus_50", VAR_OIL_T_L, oil_celsius(-70), OIL_T_L_NEEDLE, -50},
};

class Efis3Needle : public ::testing::TestWithParam<NeedleCase> {};

TEST_P(Efis3Needle, TurnsToTheScaledValueWithinItsStops) {
    const NeedleCase& c = GetParam();
    TestBed bed({"EFIS3"});
    bed.set(c.var, c.value).frame(0);
    EXPECT_NEAR(bed.element("EFIS3", c.element).value, c.needle, 1e-9);
}

INSTANTIATE_TEST_SUITE_P(Engine, Efis3Needle, ::testing::ValuesIn(needle_cases),
                         [](const auto& info) { return std::string(info.param.name); });

// Every needle stops at the last marks of its own dial, where the background
// bands end: far past either end of its range it answers the first or last
// value of its point table, never a value the dial has no mark for. (ITT's
// dial is marked to 1100 but its needle stops at 1000.)
TEST(Efis3Needle, StopsWithinItsDialAtBothEnds) {
    const double huge = 1e9;
    TestBed bed({"EFIS3"});
    const std::vector<ElementHeader*> chain = Host::chain(bed.host().gauge("EFIS3"));
    for (double v : {huge, -huge}) {
        for (ElementHeader* e : chain)
            if (e->kind == ELEMENT_NEEDLE)
                bed.set(reinterpret_cast<NeedleElement*>(e)->source.id, v);
        bed.frame(0);
        for (u32 n = 0; n < chain.size(); ++n) {
            if (chain[n]->kind != ELEMENT_NEEDLE)
                continue;
            const auto* nd = reinterpret_cast<const NeedleElement*>(chain[n]);
            const double first = nd->nonlinearity[0].value;
            const double last = nd->nonlinearity[nd->nonlinearity_count - 1].value;
            const double lo = std::min(first, last), hi = std::max(first, last);
            const double got = bed.element("EFIS3", n).value;
            const double expected = v > 0 ? (n == ITT_L_NEEDLE || n == ITT_R_NEEDLE ? 1000 : hi) : lo;
            EXPECT_EQ(got, expected) << "element " << n << " at " << v;
        }
    }
}

// ---------------------------------------------------------------------------
// Over-limit swaps: the needle callbacks note the condition while the host
// updates the chain; the gauge callback swaps the needles at the next frame.
// The NH readouts come before the needles in the chain, so their colour
// follows one frame late as well.

struct SwapStep {
    double value;
    const char* whole;
    const char* tenths;
    u32 color;
    bool red_needle;
};

TEST(Efis3NhOverLimit, RedReadoutsAndNeedleFromTheFrameAfterPassing100) {
    const SwapStep story[] = {
        {97.46, " 97", "4", GREY, false},
        {100.0, "100", "0", GREY, false},   // 100 itself is not over
        {100.05, "100", "0", GREY, false},  // noted in this frame ...
        {100.05, "100", "0", RED, true},    // ... shown from the next
        {130, "130", "0", RED, true},
        {99.9, " 99", "9", RED, true},      // back below: still red this frame
        {99.9, " 99", "9", GREY, false},
    };
    struct Side {
        u32 var, whole, tenths, red, white;
    } const sides[] = {{VAR_NH_L, NH_L_TEXT, NH_L_TENTHS, NH_L_RED, NH_L_WHITE},
                       {VAR_NH_R, NH_R_TEXT, NH_R_TENTHS, NH_R_RED, NH_R_WHITE}};
    for (const Side& side : sides) {
        TestBed bed({"EFIS3"});
        // The other engine idles below the limit: its side stays grey.
        const Side& other = side.var == VAR_NH_L ? sides[1] : sides[0];
        bed.set(other.var, 72.3);
        int frame = 0;
        for (const SwapStep& s : story) {
            bed.set(side.var, s.value).frame(frame * 55);
            SCOPED_TRACE(testing::Message() << "NH var 0x" << std::hex << side.var << std::dec << " frame " << frame
                                            << " NH " << s.value);
            ++frame;
            EXPECT_EQ(bed.element("EFIS3", side.whole).text, s.whole);
            EXPECT_EQ(bed.element("EFIS3", side.tenths).text, s.tenths);
            EXPECT_EQ(bed.element("EFIS3", side.whole).color, s.color);
            EXPECT_EQ(bed.element("EFIS3", side.tenths).color, s.color);
            EXPECT_EQ(bed.shown("EFIS3", side.red), s.red_needle);
            EXPECT_EQ(bed.shown("EFIS3", side.white), !s.red_needle);
            EXPECT_EQ(bed.element("EFIS3", other.whole).color, GREY);
            EXPECT_FALSE(bed.shown("EFIS3", other.red));
            EXPECT_TRUE(bed.shown("EFIS3", other.white));
        }
    }
}

TEST(Efis3OilPressureLow, ReadoutAtOnceAndRedNeedleFromTheNextFrame) {
    const struct {
        double psi;
        const char* text;
        u32 color;
        bool red_needle;
    } story[] = {
        {45, "45", GREY, false}, {40, "40", GREY, false}, {39.9, "39", RED, false}, {39.9, "39", RED, true},
        {12, "12", RED, true},   {40, "40", GREY, true},  {40, "40", GREY, false},
    };
    struct Side {
        u32 var, text, red, white;
    } const sides[] = {{VAR_OIL_P_L, OIL_P_L_TEXT, OIL_P_L_RED, OIL_P_L_WHITE},
                       {VAR_OIL_P_R, OIL_P_R_TEXT, OIL_P_R_RED, OIL_P_R_WHITE}};
    for (const Side& side : sides) {
        TestBed bed({"EFIS3"});
        const Side& other = side.var == VAR_OIL_P_L ? sides[1] : sides[0];
        bed.set(other.var, oil_psi(60));
        int frame = 0;
        for (const auto& s : story) {
            bed.set(side.var, oil_psi(s.psi)).frame(frame * 55);
            SCOPED_TRACE(testing::Message() << "oil var 0x" << std::hex << side.var << std::dec << " frame " << frame
                                            << " " << s.psi << " PSI");
            ++frame;
            EXPECT_EQ(bed.element("EFIS3", side.text).text, s.text);
            EXPECT_EQ(bed.element("EFIS3", side.text).color, s.color);
            EXPECT_EQ(bed.shown("EFIS3", side.red), s.red_needle);
            EXPECT_EQ(bed.shown("EFIS3", side.white), !s.red_needle);
            EXPECT_FALSE(bed.shown("EFIS3", other.red));
            EXPECT_TRUE(bed.shown("EFIS3", other.white));
        }
    }
}

// From the first frame on exactly one needle of each pair shows, the white
// one while nothing has been noted; nothing else is ever hidden.
TEST(Efis3Needles, WhiteNeedlesFromTheFirstFrameAndNothingElseHidden) {
    TestBed bed({"EFIS3"});
    bed.set(VAR_OIL_P_L, oil_psi(60)).set(VAR_OIL_P_R, oil_psi(60)).frame(0);
    const auto& elements = bed.last().gauges.at(0).elements;
    ASSERT_EQ(elements.size(), 40u);
    for (const auto& r : elements) {
        const bool red = r.n == NH_L_RED || r.n == NH_R_RED || r.n == OIL_P_L_RED || r.n == OIL_P_R_RED;
        EXPECT_EQ(r.shown, !red) << "element " << r.n;
    }
}

TEST(Efis3Needles, FlagsFollowEveryCallAndStartClear) {
    TestBed bed({"EFIS3"});
    const testbed::Global<s32> flags[] = {MODULE_GLOBAL(efis3_nh_over_left), MODULE_GLOBAL(efis3_nh_over_right),
                                          MODULE_GLOBAL(efis3_oil_press_low_left),
                                          MODULE_GLOBAL(efis3_oil_press_low_right)};
    for (auto f : flags)
        EXPECT_EQ(bed.global(f), 0) << f.name;
    bed.set(VAR_NH_L, 101).set(VAR_NH_R, 100).set(VAR_OIL_P_L, oil_psi(39)).set(VAR_OIL_P_R, oil_psi(41)).frame(0);
    EXPECT_EQ(bed.global(MODULE_GLOBAL(efis3_nh_over_left)), 1);
    EXPECT_EQ(bed.global(MODULE_GLOBAL(efis3_nh_over_right)), 0);
    EXPECT_EQ(bed.global(MODULE_GLOBAL(efis3_oil_press_low_left)), 1);
    EXPECT_EQ(bed.global(MODULE_GLOBAL(efis3_oil_press_low_right)), 0);
    bed.set(VAR_NH_L, 99).set(VAR_NH_R, 102).set(VAR_OIL_P_L, oil_psi(41)).set(VAR_OIL_P_R, oil_psi(-5)).frame(55);
    EXPECT_EQ(bed.global(MODULE_GLOBAL(efis3_nh_over_left)), 0);
    EXPECT_EQ(bed.global(MODULE_GLOBAL(efis3_nh_over_right)), 1);
    EXPECT_EQ(bed.global(MODULE_GLOBAL(efis3_oil_press_low_left)), 0);
    EXPECT_EQ(bed.global(MODULE_GLOBAL(efis3_oil_press_low_right)), 1);
}

}  // namespace
