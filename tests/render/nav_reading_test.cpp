// Reading checks of the navigation displays. The EHSI's rose is a needle
// turned by 360 - heading, the ND's a sprite turned by 359 - heading; drawn,
// each must bring the heading under its lubber line, across north too. The
// pointers must read on the rose: the course pointer, the heading bugs, the
// bearing pointers and the ND's track line at their headings, the deviation
// bars on the course pointer's dots, the glide-slope diamonds on their scales.
//
// The rose marks are the ticks every 5 degrees where they meet the rim; a
// heading between two ticks lies between their marks in proportion.
#include "tests/render/reading.h"

namespace {

using namespace reading;

// Where heading h is drawn on rose element n this frame.
P rose_point(Drawn& d, u32 n, double h) {
    double base = std::floor(h / 5) * 5;
    int a = int(std::fmod(base, 360.0));
    if (a < 0)
        a += 360;
    P pa = d.lands(n, "hdg " + std::to_string(a));
    P pb = d.lands(n, "hdg " + std::to_string((a + 5) % 360));
    return pa + (pb - pa) * ((h - base) / 5);
}

// How far q lies, along the rim, from where rose element n shows heading h:
// its distance from the line through the rose's centre and that heading's
// mark. NaN when q is on the far side of the centre.
double off_heading(Drawn& d, u32 rose, double h, P q) {
    P c = d.lands(rose, "centre"), m = rose_point(d, rose, h);
    if (dot(q - c, m - c) <= 0)
        return NAN;
    return off_line(c, m, q);
}

// How far a pointer has turned about its pivot between two places of its
// mark, in degrees clockwise, and how many degrees half a pixel is at the
// mark's distance from the pivot.
double turned(P pivot, P from, P to) { return angle_diff(bearing(pivot, to), bearing(pivot, from)); }
double half_pixel(P pivot, P at) { return std::atan2(0.5, length(at - pivot)) * 180 / M_PI; }

double wrap360(double a) {
    a = std::fmod(a, 360.0);
    return a < 0 ? a + 360 : a;
}

// Headings across the compass, north from both sides.
const double headings[] = {0, 0.4, 1, 5, 30, 45, 89.5, 90, 135, 179.6, 180, 225, 270, 300.2, 355, 359, 359.6, 360};

// ---------------------------------------------------------------------------
// EHSI: element 1 the rose; 2 the course pointer; 3, 4 the NAV and GPS
// deviation bars; 5 TO/FROM; 6 the heading bug; 7, 8 glide-slope scale and
// diamond; 16, 17 the ADF and VOR2 pointers.

TEST(EhsiReading, RoseShowsTheHeadingUnderTheLubberLine) {
    Drawn d("EHSI");
    for (double h : headings) {
        d.bed.set(0x54, h).frame(1000);
        P lubber = d.lands(0, "lubber"), at = rose_point(d, 1, h);
        EXPECT_NEAR(at.x, lubber.x, 1.0) << "heading " << h;
        EXPECT_NEAR(at.y, lubber.y, 1.0) << "heading " << h;
    }
}

// The rose turns at most 6 degrees a frame, and across north the short way.
TEST(EhsiReading, RoseTurnsTheShortWayAcrossNorth) {
    struct Case {
        double from, to, reads;   // heading before, after, what the rose shows one frame later
    } cases[] = {
        {357, 3, 3}, {3, 357, 357}, {359.5, 0.5, 0.5}, {0, 359, 359}, {350, 10, 356}, {10, 350, 4}, {90, 100, 96},
    };
    for (auto& c : cases) {
        Drawn d("EHSI");
        d.bed.set(0x54, c.from).frame(1000);
        d.draw();
        d.bed.set(0x54, c.to).frame(1055);
        EXPECT_NEAR(rose_point(d, 1, c.reads).x, d.lands(0, "lubber").x, 1.0) << c.from << " to " << c.to;
        EXPECT_LT(rose_point(d, 1, c.reads).y, d.lands(1, "centre").y) << c.from << " to " << c.to;
    }
}

TEST(EhsiReading, CoursePointerHeadPointsAtTheCourseOnTheRose) {
    struct Case {
        double heading, course;
    } cases[] = {{0, 0}, {0, 359}, {359, 0}, {10, 5}, {90, 270}, {200, 30}, {359.5, 0.5}, {45, 135}};
    Drawn d("EHSI");
    for (auto& c : cases) {
        d.bed.set(0x54, c.heading).set(0x2d, c.course).frame(1000);
        EXPECT_LT(off_heading(d, 1, c.course, d.lands(2, "head")), 1.0) << c.heading << " / " << c.course;
        EXPECT_LT(off_heading(d, 1, wrap360(c.course + 180), d.lands(2, "tail")), 1.0)
            << c.heading << " / " << c.course;
    }
}

// The bug turns about (181, 105), a pixel off the rose's pivot (180, 104):
// it reads true with the selected heading under the lubber line and stays
// within a pixel up to 30 degrees either side, where a pilot sets it. Farther
// round (where the pixel between the pivots shows as up to two along the
// rim) it has turned by the difference of the two headings.
TEST(EhsiReading, HeadingBugSitsOnTheSelectedHeading) {
    struct Case {
        double heading, selected;
    } cases[] = {{0, 0}, {359, 359}, {359, 0}, {0, 359}, {90, 90}, {180, 185}, {270, 240}, {10, 340}, {350, 20},
                 {359.5, 0.5}};
    Drawn d("EHSI");
    for (auto& c : cases) {
        d.bed.set(0x54, c.heading).set(0x6b, c.selected).frame(1000);
        EXPECT_LT(off_heading(d, 1, c.selected, d.lands(6, "index")), 1.0) << c.heading << " / " << c.selected;
    }
    d.bed.set(0x54, 20).set(0x6b, 20).frame(1000);
    P ahead = d.lands(6, "index");
    for (double rel : {45.0, 90.0, 135.0, 180.0, 270.0, 315.0}) {
        d.bed.set(0x54, 20).set(0x6b, wrap360(20 + rel)).frame(1000);
        P index = d.lands(6, "index");
        EXPECT_NEAR(angle_diff(turned(d.pivot(6), ahead, index), rel), 0, half_pixel(d.pivot(6), index)) << rel;
    }
}

TEST(EhsiReading, BearingPointersPointAtTheirBearing) {
    struct Case {
        u32 element, var;
        double heading, relative;
    } cases[] = {
        {16, 0x27, 0, 0},   {16, 0x27, 355, 10}, {16, 0x27, 30, 330}, {16, 0x27, 359, 1},
        {17, 0x3b, 0, 0},   {17, 0x3b, 120, 20}, {17, 0x3b, 300, 340}, {17, 0x3b, 0.5, 359.5},
    };
    Drawn d("EHSI");
    for (auto& c : cases) {
        d.bed.set(0x54, c.heading).set(c.var, c.relative).frame(1000);
        double h = wrap360(c.heading + c.relative);
        EXPECT_LT(off_heading(d, 1, h, d.lands(c.element, "head")), 1.0)
            << "element " << c.element << " at " << c.heading << " + " << c.relative;
    }
    // All round the dial they have turned from dead ahead by their
    // bearing (their pivot is a pixel off the rose's).
    for (u32 n : {16u, 17u}) {
        d.bed.set(0x54, 100).set(0x27, 0).set(0x3b, 0).frame(1000);
        P ahead = d.lands(n, "head");
        for (double rel : {45.0, 90.0, 180.0, 225.0, 270.0, 359.0}) {
            d.bed.set(0x54, 100).set(0x27, rel).set(0x3b, rel).frame(1000);
            P head = d.lands(n, "head");
            EXPECT_NEAR(angle_diff(turned(d.pivot(n), ahead, head), rel), 0, half_pixel(d.pivot(n), head))
                << "element " << n << " at " << rel;
        }
    }
}

// Full-scale deviation (127) moves a NAV bar 48 pixels, a GPS deviation of
// 1 as far: the course pointer's dots are at 22 and 44 pixels.
TEST(EhsiReading, DeviationBarsLieOnTheCoursePointerDots) {
    const double dot = 22 * 127 / 48.0;   // the NAV deviation of one dot
    struct Case {
        u32 element;
        double deviation;
        const char* on;   // the dot the bar lies on, or "line" for the course line
    } cases[] = {
        {3, 0, "line"},   {3, dot, "dot -1"},       {3, 2 * dot, "dot -2"}, {3, -dot, "dot 1"}, {3, -2 * dot, "dot 2"},
        {4, 0, "line"},   {4, 22 / 48.0, "dot -1"}, {4, -44 / 48.0, "dot 2"},
    };
    struct Course {
        double heading, course;
    } courses[] = {{0, 0}, {359, 359}, {90, 100}, {350, 5}, {200, 185}};
    for (auto& k : courses)
        for (auto& c : cases) {
            Drawn d("EHSI");
            d.bed.set(0x31, 1).set(0x54, k.heading).set(0x2d, k.course);
            d.bed.set(c.element == 3 ? 0x28 : 0x351, c.deviation).frame(1000);
            P head = d.lands(2, "head"), tail = d.lands(2, "tail");
            P from = std::string(c.on) == "line" ? head : d.lands(2, c.on);
            P along = from + (head - tail);
            for (const char* end : {"bar", "bar top", "bar bottom"})
                EXPECT_LT(off_line(from, along, d.lands(c.element, end)), 1.0)
                    << "element " << c.element << " " << end << ", deviation " << c.deviation << " on " << c.on
                    << ", heading " << k.heading << ", course " << k.course;
        }
}

// TO/FROM turns about (181, 105), a pixel right of and below the course
// pointer's pivot: it lies within a pixel and a half of the course line, on
// the tail's side pointing to the station, on the head's side pointing back
// from it.
TEST(EhsiReading, ToFromPointerLiesOnTheCourseLine) {
    struct Case {
        double heading, course, from_flag;
        bool head_side;   // FROM: on the head's side, pointing back at the tail
    } cases[] = {{0, 0, 0, false}, {0, 0, 1, true}, {30, 10, 0, false}, {359, 1, 1, true}, {120, 90, 0, false}};
    Drawn d("EHSI");
    for (auto& c : cases) {
        d.bed.set(0x54, c.heading).set(0x2d, c.course).set(0x355, c.from_flag).frame(1000);
        P head = d.lands(2, "head"), tail = d.lands(2, "tail"), tip = d.lands(5, "tip");
        EXPECT_LT(off_line(head, tail, tip), 1.5) << c.heading << " / " << c.course << " flag " << c.from_flag;
        P centre = d.pivot(1);
        EXPECT_EQ(dot(tip - centre, head - centre) > 0, c.head_side)
            << c.heading << " / " << c.course << " flag " << c.from_flag;
    }
}

// The diamond moves 0.37 pixels per unit: the scale's dots are 21 pixels apart.
TEST(EhsiReading, GlideSlopeDiamondSitsOnItsScale) {
    struct Case {
        double deviation;
        const char* on;
    } cases[] = {{0, "centre"}, {21 / 0.37, "dot 1"}, {42 / 0.37, "dot 2"}, {-21 / 0.37, "dot -1"},
                 {-42 / 0.37, "dot -2"}};
    Drawn d("EHSI");
    for (auto& c : cases) {
        d.bed.set(0x2c, 1).set(0x29, c.deviation).frame(1000);
        P diamond = d.lands(8, "centre"), mark = d.lands(7, c.on);
        EXPECT_NEAR(diamond.x, mark.x, 1.0) << c.deviation;
        EXPECT_NEAR(diamond.y, mark.y, 1.0) << c.deviation;
    }
}

TEST(EhsiReading, AircraftSymbolSitsOnTheRoseCentre) {
    Drawn d("EHSI");
    d.bed.frame(1000);
    P symbol = d.lands(9, "centre"), centre = d.lands(1, "centre");
    EXPECT_NEAR(symbol.x, centre.x, 0.5);
    EXPECT_NEAR(symbol.y, centre.y, 0.5);
}

// ---------------------------------------------------------------------------
// ND: element 1 the rose (its window holds the lubber line); 2 the heading
// bug; 3, 4 ADF and VOR2; 5 the course arrow; 6, 7 the NAV bars, 22 the GPS
// bar; 8 the track line; 9, 10, 11 glide-slope scale and diamonds; 16 the
// wind arrow; 23 the aircraft symbol.

TEST(NdReading, RoseShowsTheHeadingUnderTheLubberLine) {
    Drawn d("ND");
    for (double h : headings) {
        d.bed.set(0x54, h).frame(1000);
        P lubber = d.on_window(1, "lubber"), at = rose_point(d, 1, h);
        EXPECT_NEAR(at.x, lubber.x, 1.0) << "heading " << h;
        EXPECT_NEAR(at.y, lubber.y, 1.0) << "heading " << h;
    }
}

// The pointers turn about (151, 224), six pixels left of the rose's pivot
// (157, 224): they read true straight up and within a pixel up to 30 degrees
// either side; out to the edges of their window (68 degrees) they have
// turned from straight up by the difference of the headings.
TEST(NdReading, PointersReadOnTheRose) {
    struct Case {
        u32 element, var;
        const char* mark;
        double heading, value, reads;   // value as the variable holds it; the heading it shows
    } cases[] = {
        {2, 0x6b, "index", 0, 0, 0},         {2, 0x6b, "index", 359, 0, 0},     {2, 0x6b, "index", 0, 359, 359},
        {2, 0x6b, "index", 90, 110, 110},    {2, 0x6b, "index", 200, 175, 175}, {2, 0x6b, "index", 359.5, 0.5, 0.5},
        {3, 0x27, "rim", 0, 0, 0},           {3, 0x27, "rim", 350, 20, 10},     {3, 0x27, "rim", 10, 335, 345},
        {4, 0x3b, "rim", 359, 0, 359},       {4, 0x3b, "rim", 180, 25, 205},    {4, 0x3b, "rim", 0, 350, 350},
        // The track line's variable is the track in radians.
        {8, 0x342, "rim", 0, 0, 0},          {8, 0x342, "rim", 10, 0.1745329252, 10},
        {8, 0x342, "rim", 5, 6.2657320147, 359}, {8, 0x342, "rim", 100, 1.9198621772, 110},
    };
    Drawn d("ND");
    for (auto& c : cases) {
        d.bed.set(0x54, c.heading).set(c.var, c.value).frame(1000);
        EXPECT_LT(off_heading(d, 1, c.reads, d.lands(c.element, c.mark)), 1.0)
            << "element " << c.element << " at heading " << c.heading << ", value " << c.value;
    }
    for (u32 n : {2u, 3u, 4u}) {
        const char* m = n == 2 ? "index" : "rim";
        d.bed.set(0x54, 40).set(0x6b, 40).set(0x27, 0).set(0x3b, 0).frame(1000);
        P ahead = d.lands(n, m);
        for (double rel : {-68.0, -45.0, 45.0, 68.0}) {
            d.bed.set(0x6b, 40 + rel).set(0x27, wrap360(rel)).set(0x3b, wrap360(rel)).frame(1000);
            P at = d.lands(n, m);
            EXPECT_NEAR(angle_diff(turned(d.pivot(n), ahead, at), rel), 0, half_pixel(d.pivot(n), at))
                << "element " << n << " at " << rel;
        }
    }
}

TEST(NdReading, CourseArrowPointsAlongTheCourse) {
    struct Case {
        double heading, course;
    } cases[] = {{0, 0}, {359, 0}, {0, 359}, {90, 90}, {90, 150}, {300, 200}, {10, 350}};
    Drawn d("ND");
    for (auto& c : cases) {
        d.bed.set(0x54, c.heading).set(0x2d, c.course).frame(1000);
        P pivot = d.pivot(5), head = d.lands(5, "head");
        // The direction the rose shows the course in, from the arrow's pivot.
        P rc = d.lands(1, "centre"), on_rose = rose_point(d, 1, c.course);
        P along = pivot + (on_rose - rc);
        EXPECT_LT(off_line(pivot, along, head), 1.0) << c.heading << " / " << c.course;
        EXPECT_GT(dot(head - pivot, on_rose - rc), 0) << c.heading << " / " << c.course;
    }
}

// Full-scale deviation moves a bar 47 pixels; the course arrow's dots are at
// 22 and 44. The bars turn about (155, 198), the arrow about (153, 198):
// they share a line with the course ahead and within 30 degrees of it.
TEST(NdReading, DeviationBarsLieOnTheCourseArrowDots) {
    const double unit = 22 * 127 / 47.0;   // the NAV deviation of one dot
    struct Case {
        u32 element, var;
        double deviation;
        const char* on;
    } cases[] = {
        {6, 0x28, 0, "line"},     {6, 0x28, unit, "dot -1"},     {6, 0x28, -2 * unit, "dot 2"},
        {7, 0x28, 0, "line"},     {7, 0x28, -unit, "dot 1"},     {7, 0x28, 2 * unit, "dot -2"},
        {22, 0x351, 0, "line"},   {22, 0x351, 22 / 47.0, "dot -1"}, {22, 0x351, -44 / 47.0, "dot 2"},
    };
    struct Course {
        double heading, course;
    } courses[] = {{0, 0}, {359, 359}, {0, 359}, {90, 110}, {200, 175}};
    for (auto& k : courses)
        for (auto& c : cases) {
            Drawn d("ND");
            d.bed.set_bits(0x2e, 0x80).set(0x54, k.heading).set(0x2d, k.course).set(c.var, c.deviation).frame(1000);
            P pivot = d.pivot(5), head = d.lands(5, "head");
            P from = std::string(c.on) == "line" ? pivot : d.lands(5, c.on);
            EXPECT_LT(off_line(from, from + (head - pivot), d.lands(c.element, "bar")), 1.0)
                << "element " << c.element << ", deviation " << c.deviation << " on " << c.on << ", heading "
                << k.heading << ", course " << k.course;
        }
}

// The diamonds move 0.3937 pixels per unit; the scale's dots are 21 apart.
TEST(NdReading, GlideSlopeDiamondsSitOnTheirScale) {
    const double unit = 21 / 0.3937;
    struct Case {
        double deviation;
        const char* on;
    } cases[] = {{0, "centre"}, {unit, "dot 1"}, {2 * unit, "dot 2"}, {-unit, "dot -1"}, {-2 * unit, "dot -2"}};
    Drawn d("ND");
    for (auto& c : cases)
        for (u32 n : {10u, 11u}) {
            d.bed.set(0x2c, 1).set(0x29, c.deviation).frame(1000);
            P diamond = d.lands(n, "centre"), mark = d.lands(9, c.on);
            EXPECT_NEAR(diamond.x, mark.x, 1.0) << "element " << n << " at " << c.deviation;
            EXPECT_NEAR(diamond.y, mark.y, 1.0) << "element " << n << " at " << c.deviation;
        }
}

// The wind arrow points the way the wind blows, seen from the aircraft.
TEST(NdReading, WindArrowPointsDownwind) {
    struct Case {
        double heading, wind_from, variation, points;
    } cases[] = {{0, 270, 0, 90}, {90, 270, 0, 0}, {0, 0, 0, 180}, {30, 10, 5, 155}, {350, 20, 0, 210}};
    Drawn d("ND");
    for (auto& c : cases) {
        d.bed.set(0x54, c.heading).set(0x158, c.wind_from).set(0x52, c.variation).frame(1000);
        EXPECT_NEAR(angle_diff(bearing(d.pivot(16), d.lands(16, "head")), c.points), 0, 1.0)
            << "wind from " << c.wind_from << " at heading " << c.heading;
    }
}

TEST(NdReading, AircraftSymbolSitsOnTheCourseArrowPivot) {
    Drawn d("ND");
    d.bed.frame(1000);
    P symbol = d.lands(23, "centre"), pivot = d.pivot(5);
    EXPECT_NEAR(symbol.x, pivot.x, 0.5);
    EXPECT_NEAR(symbol.y, pivot.y, 0.5);
}

// The drawing follows the geometry: the lubber line and the rose tick under
// it are really there.
TEST(NdReading, DrawnPixelsShowTheTickUnderTheLubberLine) {
    Drawn d("ND");
    // The bearing pointers (always shown) turned aside, the wind arrow hidden.
    d.bed.set(0x54, 40).set(0x27, 90).set(0x3b, 270).set(0x3c, 1).frame(1000);
    auto img = d.draw();
    P tick = rose_point(d, 1, 40);
    // The 10-degree tick runs 17 pixels in from the rim.
    uint32_t on = img.at(int(std::floor(tick.x)), int(std::floor(tick.y)) + 8);
    EXPECT_GT((on >> 16) & 0xFF, 180u) << "no tick under the lubber line";
    uint32_t beside = img.at(int(std::floor(tick.x)) + 4, int(std::floor(tick.y)) + 8);
    EXPECT_LT((beside >> 16) & 0xFF, 80u) << "the rose is dark between ticks";
}

}  // namespace
