// EHSI, navigation display (ND) and the GPS/NAV source switch.
//
// Needles without a table are turned clockwise by their value about their
// pivot, so a rose is drawn with north up. Sprites turn clockwise by their
// value (rotation scale -1) about the element's texture centre, where the
// picture's centre is placed. Where a callback's angle is off by a constant
// (the 359 in "359 - heading + course"), the picture is drawn turned the
// other way by that much so that it reads true under the lubber line.
#include <cmath>
#include <string>

#include "resources/art/art.h"

namespace art {

namespace {

std::string num(int v) { return std::to_string(v); }

std::string rose_label(int b) {
    switch (b) {
    case 0: return "N";
    case 90: return "E";
    case 180: return "S";
    case 270: return "W";
    default: return num(b / 10);
    }
}

// A compass rose centred at c, outer radius r, drawn turned by `turn`
// degrees clockwise.
void rose(Art& a, Pt c, double r, double turn, double px, bool ring) {
    if (ring)
        a.ring(c.x, c.y, r, 1.4, col::white);
    for (int b = 0; b < 360; b += 5) {
        double len = b % 10 == 0 ? r * 0.09 : r * 0.05;
        Pt p = compass(c, b + turn, r), q = compass(c, b + turn, r - len);
        a.line(p.x, p.y, q.x, q.y, b % 10 == 0 ? 1.6 : 1.2, col::white);
        if (b % 30 == 0) {
            Pt t = compass(c, b + turn, r - len - px * 0.9);
            cairo_save(a.cr);
            cairo_translate(a.cr, t.x, t.y);
            cairo_rotate(a.cr, (b + turn) * M_PI / 180);
            a.text(Face::SansBold, px, 0, 0, rose_label(b), col::white);
            cairo_restore(a.cr);
        }
        a.mark("hdg " + num(b), p.x, p.y);   // where the tick meets the rim
    }
}

// Turns what `draw` draws clockwise by `deg` about p.
template <class F>
void turned(Art& a, Pt p, double deg, F draw) {
    cairo_save(a.cr);
    cairo_translate(a.cr, p.x, p.y);
    cairo_rotate(a.cr, deg * M_PI / 180);
    cairo_translate(a.cr, -p.x, -p.y);
    draw();
    cairo_restore(a.cr);
}

// A mark on a drawing turned clockwise by `deg` about p.
void turned_mark(Art& a, const std::string& name, Pt q, Pt p, double deg) {
    Pt t = turn_about(q, p, deg);
    a.mark(name, t.x, t.y);
}

void window_key(Art&) {}

void bearing_legend(Art& a, const std::string& name, bool twin, Rgb c) {
    a.text(Face::SansBold, 10, 0, 5, name, c, Align::Left);
    double x0 = a.w - 20;
    if (twin) {
        a.line(x0, 3.5, a.w - 1, 3.5, 1.3, c);
        a.line(x0, 6.5, a.w - 1, 6.5, 1.3, c);
    } else {
        a.line(x0, 5, a.w - 1, 5, 1.6, c);
    }
}

// ---------------------------------------------------------------------------
// EHSI: the rose turns about (180, 104); the pointers and the deviation bar
// turn about (181, 105), a pixel to the right and below. Each pointer is
// drawn so that it reads true when it points straight up (the selected
// heading under the lubber line, a bearing dead ahead); turned elsewhere, the
// pixel between the two pivots shows as up to two pixels along the rim.

void register_ehsi() {
    add(0x1000, col::screen, [](Art& a) {
        a.fill(col::screen);
        Pt c{180.5, 104.5};   // the rose needle's pivot
        for (int b = 45; b < 360; b += 45) {
            Pt p = compass(c, b, 89), q = compass(c, b, 97);
            a.line(p.x, p.y, q.x, q.y, 2, col::white);
        }
        // Lubber mark: a triangle just outside the rose's rim (radius 84),
        // its tip on the rim at the top.
        a.poly({{180.5, 20.5}, {175, 10.5}, {186, 10.5}}, col::white);
        a.mark("lubber", 180.5, 20.5);
        a.text(Face::SansBold, 11, 10, 199, "DME1", col::grey_text, Align::Left);
        a.text(Face::SansBold, 11, 120, 199, "NM", col::grey_text, Align::Left);
        a.text(Face::SansBold, 11, 300, 199, "DME2", col::grey_text, Align::Left);
        a.text(Face::SansBold, 11, 413, 199, "NM", col::grey_text, Align::Left);
        a.text(Face::SansBold, 9, 335, 16, "NAV", col::grey_text, Align::Left);
    });
    add(0x1010, col::screen, [](Art& a) {
        rose(a, {86.5, 86.5}, 84, 0, 11, false);
        a.mark("centre", 86.5, 86.5);
    });
    add(0x1020, col::screen, [](Art& a) {
        // The callback points it 1 degree short of the course: drawn 1
        // degree on. Head, deviation dots at 22 and 44 pixels (full-scale
        // deviation moves the bar 48, beyond the picture's 47 either side),
        // tail; the pivot is (47, 73).
        Pt p{47.5, 73.5};
        turned(a, p, 1, [&] {
            a.poly({{47.5, 2}, {40.5, 16}, {54.5, 16}}, col::green);
            a.rect(46, 16, 3, 29, col::green);
            a.rect(46, 103, 3, 43, col::green);
            for (int i : {-2, -1, 1, 2})
                a.ring(47.5 + i * 22, 73.5, 2.6, 1.3, col::white);
        });
        turned_mark(a, "head", {47.5, 2}, p, 1);
        turned_mark(a, "tail", {47.5, 146}, p, 1);
        for (int i : {-2, -1, 1, 2})
            turned_mark(a, "dot " + num(i), {47.5 + i * 22, 73.5}, p, 1);
    });
    add(0x1030, col::screen, [](Art& a) {
        // The picture's centre turns about (181, 105): the bar is drawn a
        // pixel left of it, on the course pointer's line (x 180).
        Pt c{88.5, 88.5};
        turned(a, c, 1, [&] { a.rect(86, 60, 3, 57, col::green); });
        turned_mark(a, "bar", {87.5, 88.5}, c, 1);
        turned_mark(a, "bar top", {87.5, 60}, c, 1);
        turned_mark(a, "bar bottom", {87.5, 117}, c, 1);
    });
    add(0x1031, col::screen, window_key);
    add(0x1040, col::screen, [](Art& a) {
        // 21 to 26 pixels from the pivot (4, -22), on the pivot's own line
        // whether it points to or from the station; 1 degree on, as the
        // course pointer.
        Pt p{4.5, -21.5};
        turned(a, p, 1, [&] { a.poly({{4.5, 0}, {0, 5}, {9, 5}}, col::white); });
        turned_mark(a, "tip", {4.5, 0}, p, 1);
    });
    add(0x1050, col::screen, [](Art& a) {
        // 84 to 95 pixels from the pivot (15, -84), notch toward the centre;
        // the callback adds 180 and is 1 degree short. The notch sits a
        // pixel right of the pivot's line, so that turned to the top it
        // lies on the lubber line (x 180).
        Pt p{15.5, -83.5};
        turned(a, p, 1, [&] {
            a.poly({{4, 0}, {12.5, 0}, {16.5, 5}, {20.5, 0}, {29, 0}, {29, 10}, {4, 10}}, col::cyan);
        });
        turned_mark(a, "index", {16.5, 0.5}, p, 1);
    });
    add(0x1060, col::screen, [](Art& a) {
        // Row 48.5 is the diamond's centre at zero deviation; dots every 21
        // pixels fit the 94 rows.
        for (int i : {-2, -1, 1, 2}) {
            a.ring(5, 48.5 + i * 21, 2.4, 1.2, col::white);
            a.mark("dot " + num(i), 5, 48.5 + i * 21);
        }
        a.line(0, 48.5, 10, 48.5, 1.6, col::white);
        a.mark("centre", 5, 48.5);
    });
    add(0x1070, col::screen, [](Art& a) {
        a.poly({{8.5, 1}, {16, 8.5}, {8.5, 16}, {1, 8.5}}, col::magenta);
        a.mark("centre", 8.5, 8.5);
    });
    add(0x1080, col::screen, [](Art& a) {
        // Centred on the rose's pivot (180, 104): bitmap (13.5, 12.5).
        a.rect(12, 1, 3, 29, col::white);
        a.rect(0, 11, 27, 3, col::white);
        a.rect(7.5, 26, 12, 3, col::white);
        a.mark("centre", 13.5, 12.5);
    });
    // The bearing pointers' heads: 80 pixels above the pivot (5, 80), drawn
    // a pixel left of it so that dead ahead they sit on the lubber line.
    add(0x1090, col::screen, [](Art& a) {
        a.poly({{4.5, 0}, {0.5, 8}, {8.5, 8}}, col::cyan);
        a.rect(3.5, 8, 2, 11, col::cyan);
        a.mark("head", 4.5, 0);
    });
    add(0x1100, col::screen, [](Art& a) {
        a.poly({{4.5, 0}, {0, 9}, {9, 9}}, col::green);
        a.rect(1.5, 9, 2, 17, col::green);
        a.rect(5.5, 9, 2, 17, col::green);
        a.mark("head", 4.5, 0);
    });
}

// ---------------------------------------------------------------------------
// ND: the rose turns about (157, 224); the heading bug, bearing pointers
// and track line turn about (151, 224), so their pictures are drawn 6 pixels
// right of their centre: they read true pointing straight up, and turned
// by a the 6 pixels between the pivots show as 6 (1 - cos a) along the rim
// (under a pixel within 30 degrees of the lubber line). The course arrow
// turns about (153, 198), the deviation bars about (155, 198): the bars are
// drawn 2 pixels left of their centre, on the arrow's line.

void register_nd() {
    add(0x400, col::screen, [](Art& a) { a.fill(col::screen); });
    // The callback turns it by 359 - heading, a degree short of true: drawn
    // a degree on.
    add(0x410, col::screen, [](Art& a) {
        rose(a, {217.5, 217.5}, 190, 1, 13, true);
        a.mark("centre", 217.5, 217.5);
    });
    add(0x411, col::screen, [](Art& a) {
        Rgb t = col::grey_text;
        a.text(Face::SansBold, 10, 4, 9, "CRS", t, Align::Left);
        a.ring(61, 4, 2, 1, t);
        a.frame(136, 0, 38, 19, 1.2, col::white);
        // The rose's labels would peek in at the screen's sides below the
        // arc: covered.
        a.rect(0, 150, 6, 96, col::screen);
        a.rect(301, 150, 6, 96, col::screen);
        // Lubber mark, its tip on the rim (radius 190 about (157, 224)).
        a.poly({{157.5, 34.5}, {152.5, 24}, {162.5, 24}}, col::white);
        a.mark("lubber", 157.5, 34.5);
        a.text(Face::SansBold, 10, 6, 184, "TAS", t, Align::Left);
        a.text(Face::SansBold, 10, 13, 200, "GS", t, Align::Left);
        // The aircraft cross, under the aircraft symbol (153, 198).
        a.line(148.5, 198.5, 158.5, 198.5, 1, col::white);
        a.line(153.5, 193.5, 153.5, 210.5, 1, col::white);
        a.text(Face::SansBold, 10, 4, 237, "DME1", t, Align::Left);
        a.text(Face::SansBold, 10, 90, 237, "NM", t, Align::Left);
        a.text(Face::SansBold, 10, 200, 237, "DME2", t, Align::Left);
        a.text(Face::SansBold, 10, 285, 237, "NM", t, Align::Left);
    });
    add(0x420, col::screen, [](Art& a) {
        double x = 226, y = 220 - 190;
        a.poly({{x - 8, y - 9}, {x - 3, y - 9}, {x, y - 3}, {x + 3, y - 9}, {x + 8, y - 9}, {x + 8, y}, {x - 8, y}},
               col::cyan);
        a.mark("index", x, y);
    });
    add(0x421, col::screen, window_key);
    auto pointer = [](Art& a, bool twin, Rgb c) {
        double cx = a.w / 2.0 + 6, cy = a.h / 2.0;
        double tip = cy - 196, head = cy - 180;
        a.poly({{cx, tip}, {cx - 7, head}, {cx + 7, head}}, c);
        if (twin) {
            a.rect(cx - 4, head, 2, 160, c);
            a.rect(cx + 2, head, 2, 160, c);
        } else {
            a.rect(cx - 1, head, 2, 160, c);
        }
        a.ring(cx, cy - 120, 6, 1.6, c);
        a.rect(twin ? cx - 4 : cx - 1, cy + 40, twin ? 8 : 2, 150, c);
        a.mark("head", cx, tip);
        a.mark("rim", cx, cy - 190);
    };
    add(0x430, col::screen, [pointer](Art& a) { pointer(a, false, col::white); });
    add(0x431, col::screen, window_key);
    add(0x440, col::screen, [pointer](Art& a) { pointer(a, true, col::green); });
    add(0x441, col::screen, window_key);
    // Course arrow and bars: the callback is 2 degrees short of the course.
    add(0x450, col::screen, [](Art& a) {
        Pt c{47, 47};
        turned(a, c, 2, [&] {
            a.poly({{47, 3}, {41, 14}, {53, 14}}, col::magenta);
            a.rect(45.8, 14, 2.4, 16, col::magenta);
            a.rect(45.8, 64, 2.4, 28, col::magenta);
            for (int i : {-2, -1, 1, 2})
                a.ring(47 + i * 22, 47, 2.4, 1.2, col::white);
        });
        turned_mark(a, "head", {47, 3}, c, 2);
        for (int i : {-2, -1, 1, 2})
            turned_mark(a, "dot " + num(i), {47.0 + i * 22, 47}, c, 2);
    });
    add(0x451, col::screen, window_key);
    add(0x460, col::screen, [](Art& a) {
        Pt c{65, 65};
        turned(a, c, 2, [&] {
            std::vector<Pt> bar = {{61.5, 44}, {64.5, 44}, {64.5, 86}, {61.5, 86}};
            a.poly_outline(bar, 1.3, col::magenta);
        });
        turned_mark(a, "bar", {63, 65}, c, 2);
    });
    add(0x461, col::screen, window_key);
    add(0x470, col::screen, [](Art& a) {
        Pt c{65, 65};
        turned(a, c, 2, [&] { a.rect(61.25, 44, 3.5, 42, col::magenta); });
        turned_mark(a, "bar", {63, 65}, c, 2);
    });
    add(0x471, col::screen, window_key);
    add(0x480, col::screen, [](Art& a) {
        double cx = 226, cy = 220;
        for (double r = 20; r < 186; r += 12)
            a.line(cx, cy - r, cx, cy - r - 7, 1.6, col::white);
        a.mark("rim", cx, cy - 190);
    });
    add(0x481, col::screen, window_key);
    add(0x490, col::screen, [](Art& a) {
        for (int i : {-2, -1, 1, 2}) {
            a.ring(9, 45 + i * 21, 2.8, 1.3, col::white);
            a.mark("dot " + num(i), 9, 45 + i * 21);
        }
        a.line(2, 45, 16, 45, 1.6, col::white);
        a.mark("centre", 9, 45);
    });
    add(0x500, col::screen, [](Art& a) {
        a.poly_outline({{6, 1}, {11, 9.5}, {6, 18}, {1, 9.5}}, 1.4, col::magenta);
        a.mark("centre", 6, 9.5);
    });
    add(0x510, col::screen, [](Art& a) {
        a.poly({{6, 1}, {11, 9.5}, {6, 18}, {1, 9.5}}, col::magenta);
        a.mark("centre", 6, 9.5);
    });
    add(0x520, col::screen, [](Art& a) {
        // Turned about its pivot (5, 15): the shaft on the pivot's line.
        a.poly({{5.5, 0}, {2, 8}, {9, 8}}, col::white);
        a.rect(4.5, 8, 2, 21, col::white);
        a.mark("head", 5.5, 0);
    });
    add(0x530, col::screen, [](Art& a) {
        // Centred on the course arrow's pivot (153, 198): bitmap (10.5, 6.5).
        a.rect(9, 0, 3, 23, col::white);
        a.rect(1, 5, 19, 3, col::white);
        a.rect(6, 20, 9, 3, col::white);
        a.mark("centre", 10.5, 6.5);
    });
    add(0x540, col::screen, [](Art& a) { bearing_legend(a, "ADF", false, col::white); });
    add(0x550, col::screen, [](Art& a) { bearing_legend(a, "VOR2", true, col::green); });
}

// ---------------------------------------------------------------------------
// GPS / NAV source switch.

void register_gps() {
    add(0x1850, col::panel, [](Art& a) {
        panel_paint(a);
        a.text(Face::SansBold, 8, 32, 7, "GPS", col::lettering);
        a.text(Face::SansBold, 8, 32, 33, "NAV", col::lettering);
    });
    add(0x1860, col::panel, [](Art& a) {
        a.text(Face::SansBold, 8, 32, 7, "GPS", col::lit);
        a.text(Face::SansBold, 8, 32, 33, "NAV", col::lit);
    });
    add(0x1870, col::panel, [](Art& a) { toggle(a, 11.5, 13.5, false, 0.75); });
    add(0x1871, col::panel, [](Art& a) { toggle(a, 11.5, 13.5, true, 0.75); });
}

}  // namespace

void register_navigation() {
    register_ehsi();
    register_nd();
    register_gps();
}

}  // namespace art
