// Reading checks: the instruments, as the host draws them, read what their
// values say. The generator recorded where it drew each mark (a tape's
// number, a drum's digit, a card's heading, a scale's tick); these tests ask
// the renderer where that mark lands for a value, and compare it with the
// readout line, lubber line or needle it must meet, within a pixel.
#include "tests/render/reading.h"

#include "gauges/attitude/attitude.h"
#include "gauges/autopilot/autopilot.h"
#include "module/variables.h"

namespace {

using namespace reading;

TEST(EadiReading, AirspeedTapeNumberSitsOnTheReadoutLine) {
    Drawn d("EADI");
    for (int kt : {40, 60, 120, 200, 250, 380, 450}) {
        d.bed.set(VAR_AIRSPEED, kt).frame(1000);
        P index = d.lands(eadi::SPEED_BOX, "index");
        P number = d.lands(eadi::SPEED_TAPE, "kt " + std::to_string(kt));
        EXPECT_NEAR(number.y, index.y, 1.0) << kt << " knots";
    }
    // Between numbers the readout line falls between them in proportion.
    d.bed.set(VAR_AIRSPEED, 163).frame(1000);
    P index = d.lands(eadi::SPEED_BOX, "index");
    P a = d.lands(eadi::SPEED_TAPE, "kt 160"), b = d.lands(eadi::SPEED_TAPE, "kt 170");
    EXPECT_NEAR(index.y, a.y + (b.y - a.y) * 0.3, 1.0);
}

TEST(EadiReading, AltitudeTapeNumberSitsOnTheReadoutLine) {
    Drawn d("EADI");
    for (int ft : {0, 500, 12500, 29000, 45500}) {
        d.bed.set(VAR_ALTITUDE, ft).frame(1000);
        EXPECT_NEAR(d.lands(eadi::ALT_TAPE, "ft " + std::to_string(ft)).y, d.lands(eadi::ALT_BOX, "index").y, 1.0) << ft << " feet";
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
        {VAR_AIRSPEED, 162, {{eadi::SPEED_DRUM_HUNDREDS, 1}, {eadi::SPEED_DRUM_TENS, 6}, {eadi::SPEED_DRUM_UNITS, 2}}},
        {VAR_AIRSPEED, 85, {{eadi::SPEED_DRUM_HUNDREDS, 0}, {eadi::SPEED_DRUM_TENS, 8}, {eadi::SPEED_DRUM_UNITS, 5}}},
        {VAR_AIRSPEED, 307, {{eadi::SPEED_DRUM_HUNDREDS, 3}, {eadi::SPEED_DRUM_TENS, 0}, {eadi::SPEED_DRUM_UNITS, 7}}},
        {VAR_ALTITUDE, 12340, {{eadi::ALT_DRUM_TEN_THOUSANDS, 1}, {eadi::ALT_DRUM_THOUSANDS, 2}, {eadi::ALT_DRUM_HUNDREDS, 3}}},
        {VAR_ALTITUDE, 8500, {{eadi::ALT_DRUM_TEN_THOUSANDS, 0}, {eadi::ALT_DRUM_THOUSANDS, 8}, {eadi::ALT_DRUM_HUNDREDS, 5}}},
        {VAR_ALTITUDE, 35000, {{eadi::ALT_DRUM_TEN_THOUSANDS, 3}, {eadi::ALT_DRUM_THOUSANDS, 5}, {eadi::ALT_DRUM_HUNDREDS, 0}}},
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
        d.bed.set(VAR_ALTITUDE, ft).frame(1000);
        // A whole hundred reads "00" from the drum's top label.
        std::string name = "ft " + std::to_string(ft % 100 == 0 ? 100 : ft % 100);
        EXPECT_NEAR(d.lands(eadi::ALT_DRUM_FINE, name).y, d.window_middle(eadi::ALT_DRUM_FINE), 1.0) << ft << " feet";
    }
}

TEST(EadiReading, PitchLadderLineMeetsTheAircraftSymbol) {
    for (int pitch : {-20, -10, 0, 5, 15, 30}) {
        Drawn d("EADI");
        d.bed.set(VAR_PITCH, pitch).set(VAR_BANK_SIGNED, 0).frame(1000);
        P line = d.lands(eadi::ATTITUDE_SPHERE, "pitch " + std::to_string(pitch));
        P symbol = d.lands(eadi::AIRCRAFT_SYMBOL, "centre");
        EXPECT_NEAR(line.y, symbol.y, 1.0) << pitch << " degrees";
        EXPECT_NEAR(line.x, symbol.x, 1.0) << pitch << " degrees";
    }
}

TEST(EadiReading, RollPointerPointsAtItsScaleTick) {
    for (int bank : {-45, -30, -10, 10, 20, 30, 60}) {
        Drawn d("EADI");
        d.bed.set(VAR_BANK, bank < 0 ? 360 + bank : bank).frame(1000);
        ElementHeader* e = d.element(eadi::ROLL_POINTER);
        Affine a = d.renderer.placement(e, d.bed.element("EADI", eadi::ROLL_POINTER));
        P pivot{a.x(e->reference.x + 0.5, e->reference.y + 0.5), a.y(e->reference.x + 0.5, e->reference.y + 0.5)};
        P tip = d.lands(eadi::ROLL_POINTER, "tip");
        P tick = mark(0x711, "roll " + std::to_string(bank));   // the window lies at the gauge's origin
        EXPECT_LT(off_line(pivot, tip, tick), 1.0) << bank << " degrees of bank";
    }
}

TEST(EadiReading, VerticalSpeedNeedleCrossesItsScaleMark) {
    for (int fpm : {-3000, -1000, -500, 0, 500, 1000, 2000, 3000}) {
        Drawn d("EADI");
        d.bed.set(VAR_VERTICAL_SPEED, fpm / 0.7689468503937007).frame(1000);
        // The needle is the line through the picture's centre row.
        P a = d.lands(eadi::VSI_NEEDLE, "tip", 0x940);
        ElementHeader* e = d.element(eadi::VSI_NEEDLE);
        Affine m = d.renderer.placement(e, d.bed.element("EADI", eadi::VSI_NEEDLE));
        P b{m.x(100, 100), m.y(100, 100)};
        P tick = d.lands(eadi::VSI_SCALE, "fpm " + std::to_string(fpm));
        EXPECT_LT(off_line(a, b, tick), 1.0) << fpm << " feet per minute";
    }
}

TEST(SattReading, TapesAndDrumsRead) {
    Drawn d("SATT");
    for (int kt : {60, 140, 250}) {
        d.bed.set(VAR_AIRSPEED, kt).frame(1000);
        EXPECT_NEAR(d.lands(satt::SPEED_TAPE, "kt " + std::to_string(kt)).y, d.lands(satt::SPEED_POINTER, "index").y, 1.0) << kt << " knots";
    }
    for (int ft : {1500, 12500, 30000}) {
        d.bed.set(VAR_ALTITUDE, ft).frame(1000);
        EXPECT_NEAR(d.lands(satt::ALT_TAPE, "ft " + std::to_string(ft)).y, d.lands(satt::ALT_BOX, "index").y, 1.0) << ft << " feet";
    }
    d.bed.set(VAR_ALTITUDE, 12340).frame(1000);
    EXPECT_EQ(drum_digit(d, satt::ALT_DRUM_TEN_THOUSANDS), 1);
    EXPECT_EQ(drum_digit(d, satt::ALT_DRUM_THOUSANDS), 2);
    EXPECT_EQ(drum_digit(d, satt::ALT_DRUM_HUNDREDS), 3);
    EXPECT_NEAR(d.lands(satt::ALT_DRUM_FINE, "ft 40").y, d.window_middle(satt::ALT_DRUM_FINE), 1.0);
}

TEST(CompassReading, CardHeadingSitsUnderTheLubberLine) {
    struct Case {
        double heading;
        const char* mark;
    } cases[] = {{0, "hdg 0"}, {30, "hdg 30"}, {90, "hdg 90"}, {180, "hdg 180"}, {270, "hdg 270"},
                 {330, "hdg 330"}, {360, "hdg 0 wrap"}};
    for (auto& c : cases) {
        Drawn d("WCOMP");
        d.bed.set(VAR_COMPASS, c.heading).frame(1000);
        EXPECT_NEAR(d.lands(wcomp::CARD, c.mark).x, d.lands(wcomp::FRAME, "lubber").x, 1.0) << c.heading;
    }
}

// The drawing follows the geometry: a tick the tests place is really there.
TEST(EadiReading, DrawnPixelsShowTheTapeTickWhereItLands) {
    Drawn d("EADI");
    // Maximum speed 250 knots (1/128 knot): the barber pole is out of the way.
    d.bed.set(VAR_AIRSPEED, 120).set(VAR_MAX_SPEED, 250 * 128).frame(1000);
    P tick = d.lands(eadi::SPEED_TAPE, "kt 130");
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
    d.bed.set(VAR_SELECTED_HEADING, 0).frame(1000);
    panelhost::render::Image img(58, 90);
    d.renderer.draw_gauge(d.bed.host().gauge("AP2"), d.bed.last().gauges[0], img, 0, 0);
    double turned[] = {6, 12, 18};
    for (double expect : turned) {
        d.bed.set(VAR_SELECTED_HEADING, 90).frame(1055);
        d.renderer.draw_gauge(d.bed.host().gauge("AP2"), d.bed.last().gauges[0], img, 0, 0);
        Affine a = d.renderer.placement(d.element(ap2::HDG_KNOB), d.bed.element("AP2", ap2::HDG_KNOB));
        // The angle of the picture's x axis.
        double angle = std::atan2(a.c, a.a) * 180 / M_PI;
        EXPECT_NEAR(angle, std::min(expect + 6, 90.0), 1e-6);
    }
}

}  // namespace

namespace {

using namespace reading;

// A picture is drawn as its frame says: an element the frame has hidden is
// left out as though the module had hidden it, whatever the element's flags
// say by the time it is drawn (the answers' viewer draws frames the module
// answered earlier).
TEST(FrameDrawn, AnElementTheFrameHidesIsLeftOutWhateverItsFlagsSayNow) {
    Drawn d("EADI");
    d.bed.frame(1000);
    GaugeHeader* g = d.bed.host().gauge("EADI");
    const auto& chain = panelhost::Host::chain(g);
    const panelhost::GaugeFrame frame = d.bed.last().gauges[0];
    auto draw = [&](const panelhost::GaugeFrame& f) {
        panelhost::render::Image img(d.bitmaps.find(chain[0]->bitmap)->w, d.bitmaps.find(chain[0]->bitmap)->h);
        d.renderer.draw_gauge(g, f, img, 0, 0);
        return img.px;
    };
    const auto shown = draw(frame);
    int left_out = 0;
    for (std::size_t n = 1; n < chain.size(); ++n) {
        if (!frame.elements[n].shown)
            continue;
        SCOPED_TRACE("element " + std::to_string(n));
        panelhost::GaugeFrame hidden = frame;
        hidden.elements[n].shown = false;
        const auto by_the_frame = draw(hidden);
        chain[n]->image_flags |= IMAGE_HIDDEN;   // as the module hides it
        const auto by_the_module = draw(hidden);
        chain[n]->image_flags &= ~IMAGE_HIDDEN;
        EXPECT_TRUE(by_the_frame == by_the_module);
        left_out += by_the_frame != shown;
    }
    EXPECT_GT(left_out, 0) << "no element of the EADI shows on its picture";
}

}  // namespace

namespace {

using namespace reading;

// A moving picture slides within its window; one whose window the module's
// art lacks is drawn unmoved where its element sits, not at the gauge's
// corner.
TEST(FrameDrawn, AMovingPictureWithoutItsWindowSitsWhereItsElementIs) {
    Drawn d("EADI");
    u32 lone = 0;   // a picture of the module with no window numbered after it
    for (ElementHeader* e : panelhost::Host::chain(d.bed.host().gauge("EADI")))
        if (d.bitmaps.find(e->bitmap) != nullptr && d.bitmaps.find(e->bitmap + 1) == nullptr)
            lone = e->bitmap;
    ASSERT_NE(lone, 0u);
    MovingElement moving{};
    moving.header.kind = ELEMENT_MOVING;
    moving.header.bitmap = lone;
    moving.header.position = {30, 40};
    moving.max_x = moving.max_y = 1;
    panelhost::ElementResult r;
    r.x = r.y = 0.5;
    Affine at = d.renderer.placement(&moving.header, r);
    EXPECT_EQ(at.tx, 30);
    EXPECT_EQ(at.ty, 40);
    EXPECT_EQ(at.a, 1);
    EXPECT_EQ(at.d, 1);
}

}  // namespace
