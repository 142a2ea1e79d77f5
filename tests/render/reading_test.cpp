// Reading checks: the instruments, as the host draws them, read what their
// values say. The generator recorded where it drew each mark (a tape's
// number, a drum's digit, a card's heading, a scale's tick); these tests ask
// the renderer where that mark lands for a value, and compare it with the
// readout line, lubber line or needle it must meet, within a pixel.
#include "tests/render/reading.h"

namespace {

using namespace reading;

TEST(EadiReading, AirspeedTapeNumberSitsOnTheReadoutLine) {
    Drawn d("EADI");
    for (int kt : {40, 60, 120, 200, 250, 380, 450}) {
        d.bed.set(0x3d, kt).frame(1000);
        P index = d.lands(21, "index");
        P number = d.lands(20, "kt " + std::to_string(kt));
        EXPECT_NEAR(number.y, index.y, 1.0) << kt << " knots";
    }
    // Between numbers the readout line falls between them in proportion.
    d.bed.set(0x3d, 163).frame(1000);
    P index = d.lands(21, "index");
    P a = d.lands(20, "kt 160"), b = d.lands(20, "kt 170");
    EXPECT_NEAR(index.y, a.y + (b.y - a.y) * 0.3, 1.0);
}

TEST(EadiReading, AltitudeTapeNumberSitsOnTheReadoutLine) {
    Drawn d("EADI");
    for (int ft : {0, 500, 12500, 29000, 45500}) {
        d.bed.set(0x4a, ft).frame(1000);
        EXPECT_NEAR(d.lands(25, "ft " + std::to_string(ft)).y, d.lands(27, "index").y, 1.0) << ft << " feet";
    }
}

// The digit a drum shows: the cell whose centre is in the window's middle.
int drum_digit(Drawn& d, u32 n) {
    for (int k = 0; k <= 10; ++k) {
        int digit = (10 - k) % 10;
        P p = d.lands(n, "digit " + std::to_string(digit) + " cell " + std::to_string(k));
        if (std::fabs(p.y - d.window_middle(n)) <= 1.0)
            return digit;
    }
    return -1;
}

TEST(EadiReading, DrumsShowTheDigitsOfAirspeedAndAltitude) {
    struct Case {
        u32 var;
        double value;
        std::vector<std::pair<u32, int>> drums;   // element, digit
    } cases[] = {
        {0x3d, 162, {{24, 1}, {23, 6}, {22, 2}}},
        {0x3d, 85, {{24, 0}, {23, 8}, {22, 5}}},
        {0x3d, 307, {{24, 3}, {23, 0}, {22, 7}}},
        {0x4a, 12340, {{31, 1}, {30, 2}, {29, 3}}},
        {0x4a, 8500, {{31, 0}, {30, 8}, {29, 5}}},
        {0x4a, 35000, {{31, 3}, {30, 5}, {29, 0}}},
    };
    for (auto& c : cases) {
        Drawn d("EADI");
        d.bed.set(c.var, c.value).frame(1000);
        for (auto [n, digit] : c.drums)
            EXPECT_EQ(drum_digit(d, n), digit) << "element " << n << " at " << c.value;
    }
}

TEST(EadiReading, LastAltitudeDrumShowsTheTwentyFootMark) {
    for (int ft : {12300, 12320, 12340, 12360, 12380}) {
        Drawn d("EADI");
        d.bed.set(0x4a, ft).frame(1000);
        // A whole hundred reads "00" from the drum's top label.
        std::string name = "ft " + std::to_string(ft % 100 == 0 ? 100 : ft % 100);
        EXPECT_NEAR(d.lands(28, name).y, d.window_middle(28), 1.0) << ft << " feet";
    }
}

TEST(EadiReading, PitchLadderLineMeetsTheAircraftSymbol) {
    for (int pitch : {-20, -10, 0, 5, 15, 30}) {
        Drawn d("EADI");
        d.bed.set(0x4e, pitch).set(0x50, 0).frame(1000);
        P line = d.lands(1, "pitch " + std::to_string(pitch));
        P symbol = d.lands(2, "centre");
        EXPECT_NEAR(line.y, symbol.y, 1.0) << pitch << " degrees";
        EXPECT_NEAR(line.x, symbol.x, 1.0) << pitch << " degrees";
    }
}

TEST(EadiReading, RollPointerPointsAtItsScaleTick) {
    for (int bank : {-45, -30, -10, 10, 20, 30, 60}) {
        Drawn d("EADI");
        d.bed.set(0x4f, bank < 0 ? 360 + bank : bank).frame(1000);
        ElementHeader* e = d.element(3);
        Affine a = d.renderer.placement(e, d.bed.element("EADI", 3));
        P pivot{a.x(e->reference.x + 0.5, e->reference.y + 0.5), a.y(e->reference.x + 0.5, e->reference.y + 0.5)};
        P tip = d.lands(3, "tip");
        P tick = mark(0x711, "roll " + std::to_string(bank));   // the window lies at the gauge's origin
        EXPECT_LT(off_line(pivot, tip, tick), 1.0) << bank << " degrees of bank";
    }
}

TEST(EadiReading, VerticalSpeedNeedleCrossesItsScaleMark) {
    for (int fpm : {-3000, -1000, -500, 0, 500, 1000, 2000, 3000}) {
        Drawn d("EADI");
        d.bed.set(0x41, fpm / 0.7689468503937007).frame(1000);
        // The needle is the line through the picture's centre row.
        P a = d.lands(34, "tip", 0x940);
        ElementHeader* e = d.element(34);
        Affine m = d.renderer.placement(e, d.bed.element("EADI", 34));
        P b{m.x(100, 100), m.y(100, 100)};
        P tick = d.lands(33, "fpm " + std::to_string(fpm));
        EXPECT_LT(off_line(a, b, tick), 1.0) << fpm << " feet per minute";
    }
}

TEST(SattReading, TapesAndDrumsRead) {
    Drawn d("SATT");
    for (int kt : {60, 140, 250}) {
        d.bed.set(0x3d, kt).frame(1000);
        EXPECT_NEAR(d.lands(5, "kt " + std::to_string(kt)).y, d.lands(12, "index").y, 1.0) << kt << " knots";
    }
    for (int ft : {1500, 12500, 30000}) {
        d.bed.set(0x4a, ft).frame(1000);
        EXPECT_NEAR(d.lands(6, "ft " + std::to_string(ft)).y, d.lands(7, "index").y, 1.0) << ft << " feet";
    }
    d.bed.set(0x4a, 12340).frame(1000);
    EXPECT_EQ(drum_digit(d, 11), 1);
    EXPECT_EQ(drum_digit(d, 10), 2);
    EXPECT_EQ(drum_digit(d, 9), 3);
    EXPECT_NEAR(d.lands(8, "ft 40").y, d.window_middle(8), 1.0);
}

TEST(CompassReading, CardHeadingSitsUnderTheLubberLine) {
    struct Case {
        double heading;
        const char* mark;
    } cases[] = {{0, "hdg 0"}, {30, "hdg 30"}, {90, "hdg 90"}, {180, "hdg 180"}, {270, "hdg 270"},
                 {330, "hdg 330"}, {360, "hdg 0 wrap"}};
    for (auto& c : cases) {
        Drawn d("WCOMP");
        d.bed.set(0x53, c.heading).frame(1000);
        EXPECT_NEAR(d.lands(1, c.mark).x, d.lands(2, "lubber").x, 1.0) << c.heading;
    }
}

// The drawing follows the geometry: a tick the tests place is really there.
TEST(EadiReading, DrawnPixelsShowTheTapeTickWhereItLands) {
    Drawn d("EADI");
    // Maximum speed 250 knots (1/128 knot): the barber pole is out of the way.
    d.bed.set(0x3d, 120).set(0x3f, 250 * 128).frame(1000);
    P tick = d.lands(20, "kt 130");
    panelhost::render::Image img(452, 284);
    d.renderer.draw_gauge(d.bed.host().gauge("EADI"), d.bed.last().gauges[0], img, 0, 0);
    uint32_t p = img.at(int(tick.x) - 8, int(std::floor(tick.y)));
    EXPECT_GT((p >> 16) & 0xFF, 180u) << "no white tick at the 130-knot mark";
    EXPECT_GT(p & 0xFF, 180u);
    uint32_t between = img.at(int(tick.x) - 8, int(std::floor(tick.y)) + 6);
    EXPECT_LT((between >> 16) & 0xFF, 120u) << "the tape between ticks is grey";
}

TEST(NeedleRules, TurnRateLimitsHowFarANeedleTurnsPerFrame) {
    Drawn d("AP2");
    // The HDG knob: no table, 6 degrees a frame at most.
    d.bed.set(0x6b, 0).frame(1000);
    panelhost::render::Image img(58, 90);
    d.renderer.draw_gauge(d.bed.host().gauge("AP2"), d.bed.last().gauges[0], img, 0, 0);
    double turned[] = {6, 12, 18};
    for (double expect : turned) {
        d.bed.set(0x6b, 90).frame(1055);
        d.renderer.draw_gauge(d.bed.host().gauge("AP2"), d.bed.last().gauges[0], img, 0, 0);
        Affine a = d.renderer.placement(d.element(2), d.bed.element("AP2", 2));
        // The angle of the picture's x axis.
        double angle = std::atan2(a.c, a.a) * 180 / M_PI;
        EXPECT_NEAR(angle, std::min(expect + 6, 90.0), 1e-6);
    }
}

}  // namespace
