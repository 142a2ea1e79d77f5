// The painted panels: landing gear, clock, autopilot panels, GPWS buttons,
// overhead panels, pedestal, annunciators and placards. Each panel's
// legends are listed once and drawn twice: painted white on the panel, and
// lit from behind on the night overlay that the panel lights switch on.
#include <cmath>
#include <string>
#include <vector>

#include "resources/art/art.h"

namespace art {

namespace {

std::string num(int v) { return std::to_string(v); }

// The lists below fill this by position, so the field order matters: x, y, text, then an optional
// size. An entry that stops after the text, or after the size, takes the defaults for the rest,
// and the text is then centred on x.
struct Legend {
    double x, y;
    std::string text;
    double px = 7;
    Align align = Align::Centre;
};

// The colour comes from the caller rather than the list, which lets one list serve for both the
// painted and the lit lettering at identical positions.
void paint_legends(Art& a, const std::vector<Legend>& ls, Rgb c) {
    for (auto& l : ls)
        a.text(Face::SansBold, l.px, l.x, l.y, l.text, c, l.align);
}

// A panel and its lit overlay from one list of legends.
void panel_pair(unsigned panel_id, unsigned lit_id, std::function<void(Art&)> extra, std::vector<Legend> ls,
                Rgb base = col::panel) {
    // The captures are copies, so the drawing function does not depend on the caller's local lists
    // still existing when it runs. The order is base finish, then the extra artwork, then the
    // legends, so nothing drawn by extra can cover the lettering.
    add(panel_id, base, [extra, ls, base](Art& a) {
        panel_paint(a, base);
        // An empty std::function tests false here; calling one would throw. The mini overhead
        // strip passes nullptr because it has lettering only.
        if (extra)
            extra(a);
        paint_legends(a, ls, col::lettering);
    });
    // The overlay draws nothing but the list, at the same coordinates as on the panel. Text that
    // extra draws for itself appears on the panel alone, so a legend that must light up belongs in
    // ls.
    add(lit_id, base, [ls](Art& a) { paint_legends(a, ls, col::lit); });
}

// Three stacked shapes give the raised look: a shadow shifted by 1 and 1.5 pixels, the dark body,
// and a lighter face inset by 1.5 on each side. A 26 x 14 button thus has a 23 x 11 face, and w
// and h must exceed 3 for any face to remain.
void button(Art& a, double x, double y, double w, double h) {
    a.round_rect(x + 1, y + 1.5, w, h, 2.5, col::panel_dark);
    a.round_rect(x, y, w, h, 2.5, {38, 40, 44});
    a.round_rect(x + 1.5, y + 1.5, w - 3, h - 3, 2, {58, 61, 66});
}

// Lamp pair: the dark lens on the panel, the lit lens as an icon.
struct LampSpec {
    // One entry describes both states of a lamp. The x and y are used only for the dark lens on
    // the panel; the lit lens is drawn from the corner of its own image. Each string in legend is
    // one line of text.
    unsigned id;
    double x, y;
    int w, h;
    std::vector<std::string> legend;
    Rgb lit, dim;
};

// The unlit lettering is the dim lens colour brightened 1.9 times, so it stays readable without
// looking lit: a red component of 60 gives 114. Components of 134 or less keep the result within
// 255.
void lamp_dark(Art& a, const LampSpec& l, double px) {
    lamp(a, l.x, l.y, l.w, l.h, l.legend, l.dim, {l.dim.r * 1.9, l.dim.g * 1.9, l.dim.b * 1.9}, px);
}

// Drawn at 0, 0 because the image holds just this lens. The size and legend come from the same
// entry as the dark lens, so the two match when one is laid over the other. The lambda keeps its
// own copy of the entry, since l refers to an element of the caller's vector.
void lamp_lit(unsigned id, const LampSpec& l, double px) {
    add(id, col::lamp_off, [l, px](Art& a) { lamp(a, 0, 0, l.w, l.h, l.legend, l.lit, {25, 20, 12}, px); });
}

// ---------------------------------------------------------------------------

void register_gear() {
    // Three columns at x 12, 41 and 70 and three rows: amber door lamps at y 17, green at 30, red
    // at 44. The hexadecimal ids are stepped as if they were decimal, so 0x290 is followed by
    // 0x300.
    std::vector<LampSpec> lamps = {
        {0x220, 12, 17, 25, 9, {"L DOOR"}, col::amber_lit, col::amber_dim},
        {0x230, 12, 30, 25, 10, {"LEFT"}, col::green_lit, col::green_dim},
        {0x240, 12, 44, 25, 9, {"LEFT"}, col::red_lit, col::red_dim},
        {0x250, 41, 17, 25, 9, {"N DOOR"}, col::amber_lit, col::amber_dim},
        {0x260, 41, 30, 25, 10, {"NOSE"}, col::green_lit, col::green_dim},
        {0x270, 41, 44, 25, 9, {"NOSE"}, col::red_lit, col::red_dim},
        {0x280, 70, 17, 25, 9, {"R DOOR"}, col::amber_lit, col::amber_dim},
        {0x290, 70, 30, 25, 10, {"RIGHT"}, col::green_lit, col::green_dim},
        {0x300, 70, 44, 25, 9, {"RIGHT"}, col::red_lit, col::red_dim},
    };
    std::vector<Legend> ls = {{53, 7, "LANDING GEAR", 8}, {96, 60, "UP", 7}, {96, 160, "DN", 7},
                              {23, 78, "LOCK", 6},        {23, 86, "RELEASE", 6}, {23, 128, "TEST", 6}};
    panel_pair(
        0x200, 0x2230,
        [lamps](Art& a) {
            // The dark recess leaves 3 pixels round the lamp block: the lamps span 12 to 95 across
            // and 17 to 53 down, the recess 9 to 98 and 14 to 56. It has to be drawn before the
            // lamps or it would cover them.
            a.rect(9, 14, 89, 42, {22, 22, 24});
            for (auto& l : lamps)
                lamp_dark(a, l, 6);
            // The handle's slot, the lock release and test buttons.
            a.round_rect(70, 62, 10, 100, 5, {20, 20, 22});
            // Both buttons are centred on x 23 (10 plus half of 26), the x of the LOCK, RELEASE
            // and TEST captions above them.
            button(a, 10, 94, 26, 14);
            button(a, 10, 136, 26, 14);
            screw(a, 5, 165);
            screw(a, 102, 165);
        },
        ls);
    // Running over the same list again gives each dark lens its lit image, with the same text size
    // of 6 as on the panel.
    for (auto& l : lamps)
        lamp_lit(l.id, l, 6);
    // The handle pivots at the slot's centre; its wheel is down or up.
    auto handle = [](Art& a, bool down) {
        // The shaft is 44 pixels long either way, 60 to 104 when down and 14 to 58 when up, so its
        // inner end stays within a pixel of y 59. The wheel sits on the outer end: wy equals
        // bottom when down and top when up, and the two must be changed together.
        double cx = 29, top = down ? 60 : 14, bottom = down ? 104 : 58;
        a.rect(cx - 2.5, top, 5, bottom - top, col::metal);
        double wy = down ? 104 : 14;
        a.circle(cx, wy, 10, {235, 235, 232});
        a.ring(cx, wy, 9, 1.5, {170, 170, 168});
        a.rect(cx - 10, wy - 1.5, 20, 3, {190, 190, 188});
    };
    // The first id is the handle down and the next one is the handle up.
    add(0x210, col::panel, [handle](Art& a) { handle(a, true); });
    add(0x211, col::panel, [handle](Art& a) { handle(a, false); });
}

void register_ldggs() {
    std::vector<Legend> ls = {{53, 8, "GPWS", 8},        {53, 18, "LDG FLAP", 7}, {30, 60, "15", 7},
                              {76, 60, "35", 7},         {53, 84, "HYDRAULICS", 6}};
    panel_pair(
        0x2200, 0x2210,
        [](Art& a) {
            knob(a, 53, 46, 13);
            a.line(53, 46, 44, 37, 2.5, col::white);
            // The buttons are 30 pixels apart, which puts their centres at x 23, 53 and 83; the
            // captions below reuse those centres.
            button(a, 10, 94, 26, 20);
            button(a, 40, 94, 26, 20);
            button(a, 70, 94, 26, 20);
            a.text(Face::SansBold, 6, 23, 121, "PTU", col::lettering);
            a.text(Face::SansBold, 6, 53, 121, "STBY", col::lettering);
            a.text(Face::SansBold, 6, 83, 121, "ISOL", col::lettering);
        },
        ls);
    // A radius of 2.3 about 2.5 keeps the dot just inside a 5 pixel square.
    add(0x2220, col::panel, [](Art& a) { a.circle(2.5, 2.5, 2.3, col::green_lit); });
}

void register_clock() {
    std::vector<Legend> ls = {{22, 40, "CHR", 7},  {177, 40, "DATE", 7}, {10, 142, "RUN", 6},
                              {33, 139, "HL", 6},  {58, 142, "RESET", 6}, {166, 140, "SET", 6}};
    panel_pair(
        0x310, 0x350,
        [](Art& a) {
            // This fill replaces the ordinary panel finish that panel_pair has already painted, so
            // it must come first, before the case, the dial well and the controls.
            a.fill({36, 38, 42});
            a.round_rect(1, 1, 197, 194, 14, {48, 50, 55});
            a.circle(98, 95, 84, {24, 25, 28});
            button(a, 8, 8, 28, 24);
            button(a, 163, 8, 28, 24);
            knob(a, 166, 169, 15);
            screw(a, 8, 188);
            screw(a, 191, 188);
        },
        ls, {48, 50, 55});
    add(0x320, col::screen, [](Art& a) {
        Pt c{80.5, 80.5};   // the sweep hand's pivot, pixel (98, 95) on the gauge
        a.circle(c.x, c.y, 79, {16, 16, 18});
        // One tick each 6 degrees. Every fifth is 8 pixels long (radius 78 to 70) and thicker; the
        // others are 5 long (78 to 73).
        for (int s = 0; s < 60; ++s) {
            bool five = s % 5 == 0;
            Pt p = compass(c, s * 6, 78), q = compass(c, s * 6, five ? 70 : 73);
            a.line(p.x, p.y, q.x, q.y, five ? 2 : 1, col::white);
            if (five) {
                Pt t = compass(c, s * 6, 63);
                // The top numeral reads 60 rather than 0, and the rest run 5, 10 and so on to 55.
                a.text(Face::SansBold, 8, t.x, t.y, num(s == 0 ? 60 : s), col::white);
                // The mark keeps the raw count, so the tick at the top is named "s 0" although 60
                // is printed there. Its radius of 69 lies just inside the tick's inner end at 70.
                a.mark("s " + num(s), compass(c, s * 6, 69).x, compass(c, s * 6, 69).y);
            }
        }
        // The two display windows are 91 wide from x 38, hence the 83.5 used to centre the GMT and
        // ET/CHR captions above the upper one and below the lower one.
        a.round_rect(38, 32, 91, 35, 3, col::lcd_bg);
        a.round_rect(38, 99, 91, 35, 3, col::lcd_bg);
        a.text(Face::SansBold, 7, 83.5, 27, "GMT", col::white);
        a.text(Face::SansBold, 7, 83.5, 140, "ET/CHR", col::white);
    });
    // The hand is drawn pointing right. Its 3 pixel bar is centred on y 9.5, the height of the hub
    // at (8.5, 9.5), and the small disc in the background colour makes the hub look hollow. The
    // "tip" mark is at the bar's far end, 66.5 pixels from the hub.
    add(0x330, col::screen, [](Art& a) {
        a.rect(0, 8, 75, 3, {255, 140, 20});
        a.circle(8.5, 9.5, 5, {255, 140, 20});
        a.circle(8.5, 9.5, 2, col::screen);
        a.mark("tip", 75, 9.5);
    });
    // Both switch positions share this drawing and differ only in the angle of the pointer, 40
    // degrees to either side.
    auto mode = [](Art& a, double deg) {
        knob(a, 19.5, 19.5, 17, 14);
        Pt p = compass({19.5, 19.5}, deg, 15);
        a.line(19.5, 19.5, p.x, p.y, 3, col::white);
    };
    add(0x340, col::panel, [mode](Art& a) { mode(a, -40); });
    add(0x341, col::panel, [mode](Art& a) { mode(a, 40); });
}

void register_autopilot() {
    struct B {
        double x, y;
        const char* name;
    };
    // Within a group the rows are 20 pixels apart, or a multiple of it, and the buttons are 18
    // high, which leaves a 2 pixel gap between neighbours.
    std::vector<B> buttons = {{79, 2, "IAS"},   {79, 22, "VS"},   {79, 42, "ALT"}, {79, 62, "ALT SEL"},
                              {198, 1, "HDG"},  {198, 21, "APPR"}, {198, 41, "BC"}, {198, 61, "VOR"},
                              {266, 1, "AP"},   {266, 21, "FD"},   {266, 61, "PM/ML"}};
    std::vector<Legend> ls;
    // Legends are derived from the button table so that they follow any button that is moved. The
    // offsets 18 and 9 are half of the 36 x 18 size used when the buttons are drawn, so a new size
    // must be applied in both places. IAS at (79, 2) is lettered at (97, 11). Names over four
    // characters drop to size 6: APPR keeps 7.5, PM/ML does not.
    for (auto& b : buttons)
        ls.push_back({b.x + 18, b.y + 9, b.name, std::string(b.name).size() > 4 ? 6.0 : 7.5});
    ls.push_back({153.5, 4, "NOSE DN", 6});
    ls.push_back({153.5, 77, "NOSE UP", 6});
    ls.push_back({24, 37, "ALT", 7});
    ls.push_back({45, 8, "NAV SOURCE", 5});
    ls.push_back({338, 45, "NAV SOURCE", 5});
    panel_pair(
        0x1110, 0x1120,
        [buttons](Art& a) {
            for (auto& b : buttons)
                button(a, b.x, b.y, 36, 18);
            // ALT knob: outer ring for thousands, inner for hundreds.
            knob(a, 24.5, 63, 20, 24);
            knob(a, 24.5, 63, 11, 12);
            knob(a, 16, 20, 9, 12);
            knob(a, 355, 20, 9, 12);
            // Pitch wheel.
            a.round_rect(140, 9, 27, 65, 4, {20, 20, 22});
            // Fifteen ridges, from y 12 to 68, drawn over the wheel's dark body, which spans 9 to
            // 74.
            for (double y = 12; y < 72; y += 4)
                a.line(143, y, 164, y, 1.6, {70, 72, 78});
            screw(a, 5, 78);
            screw(a, 368, 78);
        },
        ls);
    // A single arrow whose point is on the left, at x 1.
    add(0x1130, col::panel, [](Art& a) { a.poly({{1, 7.5}, {11, 1}, {11, 14}}, col::green_lit); });
    // Two arrows facing each other, with their points at x 11 and 47. The 36 pixels between them
    // equal the width of a button on this panel.
    add(0x1140, col::panel, [](Art& a) {
        a.poly({{1, 1}, {11, 7.5}, {1, 14}}, col::green_lit);
        a.poly({{57, 1}, {47, 7.5}, {57, 14}}, col::green_lit);
    });
    std::vector<Legend> ls2 = {{29, 7, "COURSE", 6.5}, {29, 53, "HDG", 7}};
    panel_pair(
        0x1150, 0x1160,
        [](Art& a) {
            knob(a, 29.5, 30.5, 13, 16);
            knob(a, 29.5, 74.5, 14, 16);
        },
        ls2);
    // The pointer is drawn straight up, and the "pointer" mark records its outer end rather than
    // the knob's centre.
    add(0x1170, col::panel, [](Art& a) {
        knob(a, 12.5, 12.5, 12, 20);
        a.line(12.5, 12.5, 12.5, 2, 2.5, col::white);
        a.mark("pointer", 12.5, 2);
    });
    // A chevron with its point at the top; the inner corner at y 4 gives it the notch underneath.
    add(0x1180, col::panel, [](Art& a) {
        a.poly({{9.5, 0.5}, {16, 7.5}, {13, 7.5}, {9.5, 4}, {6, 7.5}, {3, 7.5}}, col::white);
        a.mark("pointer", 9.5, 0.5);
    });
}

void register_gpws() {
    add(0x1450, col::panel, [](Art& a) {
        panel_paint(a);
        a.rect(1, 1, 24, 25, {20, 20, 22});
        a.rect(1, 27, 24, 25, {20, 20, 22});
        lamp(a, 2, 2, 22, 10, {"PULL UP"}, col::red_dim, {150, 50, 40}, 5.5);
        lamp(a, 2, 12, 22, 11, {"GS TEST"}, {40, 40, 42}, {170, 170, 170}, 5);
        lamp(a, 2, 28, 22, 23, {"BELOW", "G/S"}, col::amber_dim, {150, 110, 40}, 5.5);
    });
    // This image lights PULL UP and GS TEST together. Their panel positions (2, 2) and (2, 12)
    // become (0, 0) and (0, 10) here, so its corner corresponds to (2, 2) on the panel. Moving
    // either dark lens means moving its lit copy too.
    add(0x1460, col::lamp_off, [](Art& a) {
        lamp(a, 0, 0, 22, 10, {"PULL UP"}, col::red_lit, {30, 10, 8}, 5.5);
        lamp(a, 0, 10, 22, 11, {"GS TEST"}, {60, 58, 56}, {250, 250, 250}, 5);
    });
    // The lit copy of the lower lens, drawn from its own corner, with the same 22 x 23 size and
    // 5.5 lettering as on the panel.
    add(0x1470, col::lamp_off, [](Art& a) { lamp(a, 0, 0, 22, 23, {"BELOW", "G/S"}, col::amber_lit, {30, 20, 5}, 5.5); });
}

// A frame of a row of toggle switches inside an icon of w x h.
void toggles(Art& a, int count, bool up, double s = 1.0) {
    // The width is cut into equal cells with a switch in the middle of each: four switches stand
    // at 1/8, 3/8, 5/8 and 7/8 of it. All take the same position, so a row moves as one. A count
    // of 0 draws nothing.
    for (int i = 0; i < count; ++i)
        toggle(a, a.w * (i + 0.5) / count, a.h / 2.0, up, s);
}

void register_overhead() {
    std::vector<Legend> ls = {
        {138, 32, "PITOT STATIC HEAT", 8}, {76, 118, "L PITOT", 6},      {117, 118, "R PITOT", 6},
        {158, 118, "L STATIC", 6},        {199, 118, "R STATIC", 6},    {390, 26, "IGNITION", 8},
        {356, 92, "1", 7},                {426, 92, "2", 7},            {540, 26, "ENGINE START", 8},
        {512, 46, "1", 7},                {547, 46, "OFF", 6},          {583, 46, "2", 7},
        {300, 146, "EXTERIOR LIGHTS", 8}, {108, 160, "LANDING", 7},     {79, 230, "L", 6},
        {140, 230, "R", 6},               {212, 230, "TAXI", 6},        {366, 230, "WING INSP", 6},
        {418, 232, "ANTI COLL", 6},       {470, 232, "POSITION", 6},    {528, 232, "LOGO", 6},
    };
    panel_pair(
        0x1550, 0x1560,
        [](Art& a) {
            Rgb line = {150, 156, 164};
            a.frame(36, 22, 228, 104, 1, line);
            a.frame(336, 18, 106, 80, 1, line);
            a.frame(446, 18, 146, 98, 1, line);
            a.frame(36, 140, 520, 96, 1, line);
            button(a, 450, 52, 40, 34);
            // These two lenses must keep the 31 x 13 size, legends and text size of the lit images
            // 0x1590 and 0x1580 registered further down.
            lamp(a, 456, 55, 31, 13, {"SELECT"}, col::amber_dim, {130, 100, 40}, 6);
            lamp(a, 456, 69, 31, 13, {"START"}, col::green_dim, {60, 130, 70}, 6);
            for (double x : {8.0, 588.0})
                for (double y : {8.0, 230.0})
                    screw(a, x, y);
        },
        ls);
    // Three images of one selector: this one points straight up, the next to the left and the
    // third to the right, in keeping with the ENGINE START legends 1, OFF and 2 from left to
    // right.
    add(0x1570, col::panel, [](Art& a) {
        knob(a, 42.5, 18, 13, 14);
        a.line(42.5, 18, 42.5, 5, 3, col::white);
    });
    add(0x1571, col::panel, [](Art& a) {
        knob(a, 42.5, 18, 13, 14);
        a.line(42.5, 18, 32, 8, 3, col::white);
    });
    add(0x1572, col::panel, [](Art& a) {
        knob(a, 42.5, 18, 13, 14);
        a.line(42.5, 18, 53, 8, 3, col::white);
    });
    add(0x1580, col::lamp_off, [](Art& a) { lamp(a, 0, 0, 31, 13, {"START"}, col::green_lit, {10, 30, 12}, 6); });
    add(0x1590, col::lamp_off, [](Art& a) { lamp(a, 0, 0, 31, 13, {"SELECT"}, col::amber_lit, {30, 20, 5}, 6); });
    // Each row gives the first id of a pair and how many switches share the image. The first id
    // shows them down and the id after it shows them up.
    struct Sw {
        unsigned id;
        int count;
    } sws[] = {{0x1600, 4}, {0x1610, 2}, {0x1620, 1}, {0x1630, 1}, {0x1640, 1}, {0x1650, 1}, {0x1660, 1}};
    // s is a copy and is captured by value, so each drawing function keeps its own count after the
    // loop moves on.
    for (auto s : sws) {
        add(s.id, col::panel, [s](Art& a) { toggles(a, s.count, false); });
        add(s.id + 1, col::panel, [s](Art& a) { toggles(a, s.count, true); });
    }
    // These two have an up image only.
    add(0x1670, col::panel, [](Art& a) { toggles(a, 1, true); });
    add(0x1680, col::panel, [](Art& a) { toggles(a, 1, true); });

    // Mini overhead strip: captions under the switches.
    std::vector<Legend> mls = {{38, 29, "LANDING", 6}, {108, 29, "TAXI", 6}, {208, 29, "NAV", 6},
                               {297, 29, "STROBE", 5}, {251, 29, "BEACON", 5}};
    // Lettering on a plain panel, so there is no extra drawing step.
    panel_pair(0x1800, 0x1810, nullptr, mls);
    // On the mini strip the first id is the up image and the next one is down, the reverse of the
    // large switches above. The scale of 0.6 shrinks the toggles.
    add(0x1820, col::panel, [](Art& a) { toggles(a, 2, true, 0.6); });
    add(0x1821, col::panel, [](Art& a) { toggles(a, 2, false, 0.6); });
    add(0x1830, col::panel, [](Art& a) { toggles(a, 1, true, 0.6); });
    add(0x1831, col::panel, [](Art& a) { toggles(a, 1, false, 0.6); });

    add(0x1840, col::panel, [](Art& a) {
        panel_paint(a);
        // The darkest disc is half a pixel right, a pixel lower and slightly larger than the one
        // above it, so its edge shows as a shadow.
        a.circle(12.5, 13, 10, col::panel_dark);
        a.circle(12, 12, 9, {40, 42, 46});
        a.circle(12, 12, 7, {66, 68, 74});
        a.text(Face::SansBold, 5, 12, 12, "TEST", col::lettering);
    });
}

void register_pedestal() {
    std::vector<Legend> ls = {
        {92, 14, "PARK BRAKE", 7},  {118, 60, "OFF", 6},     {118, 100, "ON", 6},     {118, 140, "PARK", 6},
        {185, 6, "FLT", 7},         {185, 96, "IDLE", 7},     {185, 136, "DISK", 7},   {185, 190, "MAX REV", 6},
        {277, 8, "CONDITION", 6},   {277, 50, "MAX", 5},      {277, 82, "MIN", 5},     {277, 140, "S/F", 5},
        {277, 198, "OFF", 5},       {372, 8, "FLAP", 7},      {372, 50, "0", 7},       {372, 85, "5", 7},
        {372, 118, "10", 7},        {372, 150, "15", 7},      {372, 186, "35", 7},     {30, 102, "NOSE", 5},
        {30, 110, "DN", 5},         {30, 196, "NOSE", 5},     {30, 204, "UP", 5},      {40, 90, "TRIM", 6},
    };
    panel_pair(
        0x1700, 0x1710,
        [](Art& a) {
            // Slots of the levers.
            a.round_rect(154, 0, 8, 247, 3, {16, 16, 18});
            // The slots pair up round their captions: 158 and 213 are the centres of the two wide
            // ones, with FLT, IDLE and DISK at 185, and the two narrow ones at 262 and 291 have
            // CONDITION at 277.
            a.round_rect(209, 0, 8, 247, 3, {16, 16, 18});
            a.round_rect(259, 30, 6, 210, 3, {16, 16, 18});
            a.round_rect(288, 30, 6, 210, 3, {16, 16, 18});
            a.round_rect(332, 30, 7, 205, 3, {16, 16, 18});
            // Flap gate notches.
            for (double y : {55.0, 88.0, 121.0, 153.0, 189.0})
                a.line(328, y, 343, y, 1.5, {150, 156, 164});
            // Trim scale: the marker's tip travels 45 pixels each way of 153.
            a.line(58, 108, 58, 198, 1.5, col::white);
            // Five ticks 22.5 pixels apart: 108, 130.5, 153, 175.5 and 198, so the outer two fall
            // on the ends of the scale line.
            for (int i = -2; i <= 2; ++i)
                a.line(54, 153 + i * 22.5, 58, 153 + i * 22.5, 1.2, col::white);
            // Names the scale's zero point, on the line itself and at the middle tick.
            a.mark("trim 0", 58, 153);
            for (double x : {8.0, 392.0})
                for (double y : {8.0, 239.0})
                    screw(a, x, y);
        },
        ls, {60, 64, 70});
    auto condition = [](Art& a, int pos) {
        // FUEL OFF, START & FEATHER, MIN, MAX from the bottom up.
        double ys[] = {190, 130, 72, 42};
        // pos indexes the table unchecked and must be 0 to 3. The stem always ends at y 203, so it
        // grows as the knob rises: 13 pixels at position 0 and 161 at position 3.
        double cx = a.w / 2.0, y = ys[pos];
        a.rect(cx - 2, y, 4, 203 - y, {90, 92, 96});
        a.round_rect(cx - 12, y - 9, 24, 18, 4, {200, 200, 196});
        // Five grip lines, at y - 6, -3, 0, +3 and +6, within the 18 pixel high knob.
        for (double g = y - 6; g < y + 8; g += 3)
            a.line(cx - 10, g, cx + 10, g, 1, {150, 150, 146});
    };
    // Each of the two levers gets four consecutive ids, the last digit being the position. i is
    // captured by value because the loop variable is gone once the loop ends. The base colour
    // repeats that of the pedestal panel.
    for (int i = 0; i < 4; ++i) {
        add(0x1720 + i, {60, 64, 70}, [condition, i](Art& a) { condition(a, i); });
        add(0x1730 + i, {60, 64, 70}, [condition, i](Art& a) { condition(a, i); });
    }
    // One picture for both levers, with no position drawn in. The "grip" mark is the centre of the
    // 54 x 15 handle, and the stem below is centred on the same x of 28.
    auto power = [](Art& a) {
        a.rect(24, 12, 8, 71, {110, 112, 116});
        a.round_rect(1, 0, 54, 15, 6, {20, 20, 22});
        a.round_rect(3, 2, 50, 6, 3, {64, 66, 72});
        a.mark("grip", 28, 7.5);
    };
    add(0x1740, {60, 64, 70}, power);
    add(0x1750, {60, 64, 70}, power);
    auto flap = [](Art& a, int pos) {
        // These heights are the gate notches on the pedestal (55, 88, 121, 153, 189) less 36, so
        // the image's top edge corresponds to y 36 on the panel. A notch that moves needs the same
        // change here.
        double ys[] = {19, 52, 85, 117, 153};
        // pos must be 0 to 4, as nothing checks it. The stem ends at y 199 whatever the position,
        // so only its upper end follows the handle.
        double cx = 25.5, y = ys[pos];
        a.rect(cx - 2, y, 4, 199 - y, {110, 112, 116});
        a.round_rect(cx - 14, y - 8, 28, 16, 3, {225, 225, 220});
        a.line(cx - 12, y, cx + 12, y, 2, {160, 160, 156});
    };
    for (int i = 0; i < 5; ++i)
        add(0x1760 + i, {60, 64, 70}, [flap, i](Art& a) { flap(a, i); });
    auto brake = [](Art& a, bool set) {
        // Setting the brake moves the handle 56 pixels down the slot and gives it a brighter red.
        // The BRAKE lettering uses the same y and so travels with it.
        double y = set ? 96 : 40;
        a.rect(36, 20, 7, 100, {16, 16, 18});
        a.round_rect(16, y - 10, 47, 20, 6, set ? Rgb{200, 40, 30} : Rgb{150, 30, 24});
        a.text(Face::SansBold, 7, 39.5, y, "BRAKE", col::lettering);
    };
    add(0x1770, {60, 64, 70}, [brake](Art& a) { brake(a, false); });
    add(0x1771, {60, 64, 70}, [brake](Art& a) { brake(a, true); });
    // A left-pointing triangle whose "tip" mark is the exact point that touches the scale. The
    // green version below has the same shape and mark, so the two are interchangeable in position.
    add(0x1780, {60, 64, 70}, [](Art& a) {
        a.poly({{0, 3}, {9, 0}, {9, 6}}, col::white);
        a.mark("tip", 0, 3);
    });
    add(0x1790, {60, 64, 70}, [](Art& a) {
        a.poly({{0, 3}, {9, 0}, {9, 6}}, col::green_lit);
        a.mark("tip", 0, 3);
    });
}

void register_annunciators() {
    // Short names keep the table narrow: a capital is the lit colour, and the small letter with an
    // underscore is the dim colour of the same lamp.
    Rgb A = col::amber_lit, a_ = col::amber_dim, R = col::red_lit, r_ = col::red_dim;
    Rgb W{235, 235, 225}, w_{60, 60, 56};
    // Each lamp carries its own id, so the order of the rows has no effect on which image belongs
    // to which lamp; 0x2050 comes before 0x2040 here.
    std::vector<LampSpec> lamps = {
        {0x1910, 141, 65, 29, 12, {"#1 ENG", "OIL PRESS"}, R, r_},
        {0x1920, 246, 65, 29, 12, {"#2 ENG", "OIL PRESS"}, R, r_},
        {0x1930, 2, 13, 61, 12, {"PITOT HEAT 1 & 2"}, A, a_},
        {0x1940, 36, 52, 28, 12, {"BRAKE", "PRESS"}, A, a_},
        {0x1950, 71, 36, 28, 12, {"ICE", "DETECT"}, A, a_},
        {0x1960, 71, 52, 28, 12, {"DE ICE", "PRESS"}, A, a_},
        {0x1970, 106, 0, 27, 12, {"#1 DC", "GEN"}, A, a_},
        {0x1980, 106, 13, 27, 12, {"#2 DC", "GEN"}, A, a_},
        {0x1990, 175, 0, 30, 12, {"#1 FUEL", "PRESS"}, A, a_},
        {0x2000, 210, 0, 30, 12, {"#2 FUEL", "PRESS"}, A, a_},
        {0x2010, 175, 13, 30, 12, {"#1 AC", "GEN"}, A, a_},
        {0x2020, 210, 13, 30, 12, {"#2 AC", "GEN"}, A, a_},
        {0x2030, 175, 30, 30, 6, {"#1 BLEED"}, A, a_},
        {0x2050, 175, 42, 29, 6, {"#1 TRU"}, A, a_},
        {0x2040, 210, 30, 30, 6, {"#2 BLEED"}, A, a_},
        {0x2060, 210, 42, 29, 6, {"#2 TRU"}, A, a_},
        {0x2070, 281, 26, 28, 12, {"#1 HYD", "PRESS"}, A, a_},
        {0x2080, 316, 26, 28, 12, {"#2 HYD", "PRESS"}, A, a_},
        {0x2090, 285, 39, 21, 12, {"#1", "PUMP"}, A, a_},
        {0x2100, 319, 39, 21, 12, {"#2", "PUMP"}, A, a_},
        {0x2110, 350, 26, 30, 12, {"PARKING", "BRAKE"}, A, a_},
        {0x2120, 350, 65, 30, 12, {"MASTER", "CAUTION"}, W, w_},
    };
    add(0x1900, col::panel, [lamps](Art& a) {
        panel_paint(a, {46, 48, 54});
        for (auto& l : lamps) {
            // A dark surround half a pixel wider than the lens on every side, so a 29 x 12 lens
            // sits in a 30 x 13 frame. It is drawn first so that the lens covers its middle.
            a.rect(l.x - 0.5, l.y - 0.5, l.w + 1, l.h + 1, {14, 14, 16});
            // The thin 6 pixel lenses take slightly smaller lettering than the 12 pixel ones. The
            // lit loop below repeats this choice, and the two must agree or the words would change
            // size as a lamp comes on.
            lamp_dark(a, l, l.h < 8 ? 4.5 : 4.6);
        }
    });
    for (auto& l : lamps)
        lamp_lit(l.id, l, l.h < 8 ? 4.5 : 4.6);
}

void register_placards() {
    struct P {
        unsigned id, lit;
        std::vector<std::string> lines;
    } ps[] = {
        {0x2240, 0x2250, {"POWERED FLIGHT CONTROL SHUT-OFFS"}},
        {0x2260, 0x2270, {"TERRAIN", "INHIBIT"}},
        {0x2280, 0x2290, {"ELEVATOR TRIM", "SHUT-OFF"}},
        {0x2300, 0x2310, {"STICK PUSHER", "SHUT-OFF"}},
        {0x2320, 0x2330, {"SPOILERS", "FLIGHT", "", "TAXI"}},
        {0x2340, 0x2350, {"PROPELLER", "GROUND RANGE"}},
    };
    // The lines are copied into a local and then into draw, so the drawing functions do not refer
    // back to the ps array, which ends with this function.
    for (auto& p : ps) {
        auto lines = p.lines;
        auto draw = [lines](Art& a, Rgb c, double inset) {
            // The count is a double so that the divisions below keep their fractions. Every entry
            // counts as a row, so the four entries of the SPOILERS placard each get a quarter of
            // the height.
            double n = double(lines.size());
            // Text fills 95% of a row but never exceeds 6.5. With no inset, two lines in a height
            // of 12.5 give 6.25 * 0.95, about 5.9, and are centred at y 3.3 and 9.3.
            double px = std::min(6.5, (a.h - inset) / n * 0.95);
            for (std::size_t i = 0; i < lines.size(); ++i)
                a.text(Face::SansBold, px, a.w / 2.0, (a.h - 0.5) * (i + 0.5) / n + 0.3, lines[i], c);
        };
        // Placards bypass panel_pair: they have a flat dark ground instead of the panel finish,
        // and the text size depends on the image height. Using draw for both images keeps the
        // painted and lit words aligned.
        add(p.id, col::panel_dark, [draw](Art& a) {
            a.fill(col::panel_dark);
            draw(a, col::lettering, 0);
        });
        add(p.lit, col::panel_dark, [draw](Art& a) { draw(a, col::lit, 0); });
    }
}

}  // namespace

// The one function here visible outside this source. The groups pass no data to each other; each
// writes out its own ids, so a new id has to be compared with those of all the groups.
void register_panels() {
    register_gear();
    register_ldggs();
    register_clock();
    register_autopilot();
    register_gpws();
    register_overhead();
    register_pedestal();
    register_annunciators();
    register_placards();
}

}  // namespace art
