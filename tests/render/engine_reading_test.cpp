// Reading checks of the engine display: at each point of a needle's table
// its tip rests on the tick the background prints for that value, for every
// needle (the red and white needles of NH and oil pressure alike), fed
// through the needle's own variable and callback. Between the points a needle
// sweeps along its dial, never across a readout.
#include "tests/render/reading.h"

namespace {

using namespace reading;

// The variable's value for which a needle callback answers x.
double percent_of_16384(double x) { return x / 100 * 16384; }
double same(double x) { return x; }
double rankine(double celsius) { return (celsius + 273.15) / 0.5555555555555556; }
double oil_psi(double x) { return x / 55 * 16384; }
double oil_celsius(double x) { return x / 140 * 16384; }

struct Needle {
    u32 element;
    const char* dial;   // the background's marks are "<dial> <value>"
    u32 var;
    double (*raw)(double);
    double stop;   // the callback's largest answer
};

const Needle needles[] = {
    {2, "trq_l", 0x194, percent_of_16384, 120},  {4, "trq_r", 0x1bb, percent_of_16384, 120},
    {6, "prop_l", 0x2bc, same, 1300},            {8, "prop_r", 0x2c4, same, 1300},
    {10, "itt_l", 0x277, rankine, 1000},         {12, "itt_r", 0x28a, rankine, 1000},
    {15, "nh_l", 0x270, same, 120},              {16, "nh_l", 0x270, same, 120},
    {19, "nh_r", 0x283, same, 120},              {20, "nh_r", 0x283, same, 120},
    {26, "oilp_l", 0x94, oil_psi, 100},          {27, "oilp_l", 0x94, oil_psi, 100},
    {29, "oilp_r", 0xb7, oil_psi, 100},          {30, "oilp_r", 0xb7, oil_psi, 100},
    {32, "oilt_l", 0x93, oil_celsius, 150},      {34, "oilt_r", 0xb6, oil_celsius, 150},
};

std::string tick(const Needle& n, double value) { return std::string(n.dial) + " " + std::to_string(int(value)); }

TEST(EngineReading, NeedleTipsRestOnTheTicksOfTheirTablePoints) {
    Drawn d("EFIS3");
    for (const Needle& n : needles) {
        auto* e = as<NeedleElement>(d.element(n.element));
        ASSERT_EQ(e->header.kind, ELEMENT_NEEDLE) << "element " << n.element;
        ASSERT_GT(e->nonlinearity_count, 1u) << "element " << n.element;
        for (u32 i = 0; i < e->nonlinearity_count; ++i) {
            double v = e->nonlinearity[i].value;
            d.bed.set(n.var, n.raw(v)).frame(1000);
            std::string where = "element " + std::to_string(n.element) + " at " + tick(n, v);
            P tip = d.lands(n.element, "tip");
            if (v > n.stop) {
                // The ITT needles stop at 1000, short of the dial's last
                // point (1100): the tip rests between the last two ticks.
                EXPECT_DOUBLE_EQ(d.bed.element("EFIS3", n.element).value, n.stop) << where;
                P pivot = d.pivot(n.element);
                double a = bearing(pivot, d.lands(0, tick(n, e->nonlinearity[i - 1].value)));
                double b = bearing(pivot, d.lands(0, tick(n, v)));
                double t = bearing(pivot, tip);
                EXPECT_GT(angle_diff(t, a) * angle_diff(b, t), 0) << where << ": not between the last two ticks";
                continue;
            }
            EXPECT_NEAR(d.bed.element("EFIS3", n.element).value, v, 1e-9) << where;
            EXPECT_LT(off_segment(d.lands(0, tick(n, v) + " in"), d.lands(0, tick(n, v) + " out"), tip), 1.0)
                << where;
        }
    }
}

// Between its points a needle sweeps the way its dial is printed: its tip
// never crosses one of the display's readouts (the NH readouts sit inside
// their dials' gap, beneath the pivot).
TEST(EngineReading, NeedlesSweepAlongTheirDialsClearOfTheReadouts) {
    Drawn d("EFIS3");
    std::vector<std::array<double, 4>> boxes;   // x0, y0, x1, y1 of each readout
    for (u32 k = 1; k < 40; ++k) {
        ElementHeader* e = d.element(k);
        if (e->kind == ELEMENT_STRING) {
            auto* s = as<StringElement>(e);
            boxes.push_back({double(e->position.x), double(e->position.y), double(e->position.x + s->box_w),
                             double(e->position.y + s->box_h)});
        }
    }
    ASSERT_EQ(boxes.size(), 23u);
    for (const Needle& n : needles) {
        auto* e = as<NeedleElement>(d.element(n.element));
        double lo = e->nonlinearity[0].value, hi = std::min(e->nonlinearity[e->nonlinearity_count - 1].value, n.stop);
        if (lo > hi)
            std::swap(lo, hi);
        for (int step = 0; step <= 40; ++step) {
            double v = lo + (hi - lo) * step / 40;
            d.bed.set(n.var, n.raw(v)).frame(1000);
            P tip = d.lands(n.element, "tip");
            for (auto& b : boxes)
                EXPECT_FALSE(tip.x > b[0] && tip.x < b[2] && tip.y > b[1] && tip.y < b[3])
                    << "element " << n.element << " at " << v << ": tip (" << tip.x << ", " << tip.y
                    << ") inside the readout at " << b[0] << ", " << b[1];
        }
    }
}

// The drawing follows the geometry: the tick under a needle's tip is white
// where the marks say, and the needle covers it.
TEST(EngineReading, DrawnPixelsShowTheNeedleOnItsTick) {
    Drawn d("EFIS3");
    d.bed.set(0x194, percent_of_16384(90)).frame(1000);
    auto img = d.draw();
    P in = d.lands(0, "trq_l 90 in"), out = d.lands(0, "trq_l 90 out");
    P outer = in + (out - in) * 0.8;   // beyond the tip, the printed tick alone
    uint32_t p = img.at(int(std::floor(outer.x)), int(std::floor(outer.y)));
    EXPECT_GT((p >> 8) & 0xFF, 150u) << "no tick at the 90 % mark";
    P tip = d.lands(2, "tip"), pivot = d.pivot(2);
    P on_needle = pivot + (tip - pivot) * 0.6;
    uint32_t q = img.at(int(std::floor(on_needle.x)), int(std::floor(on_needle.y)));
    EXPECT_GT((q >> 16) & 0xFF, 180u) << "no needle along the way to the 90 % tick";
}

}  // namespace
