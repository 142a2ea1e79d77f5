// EADI, standby attitude (SATT) and magnetic compass (WCOMP) artwork.
//
// Tapes and drums are drawn for the host's moving-image rule: a value at the
// bottom of the element's range shows the top of the picture in the window,
// a value at the top shows its bottom, linearly between. So a reading on a
// tape sits at picture row (value - min) / (max - min) * (picture height -
// window height) + (the index line's row within the window).
#include <cmath>
#include <cstdio>
#include <string>

#include "resources/art/art.h"

namespace art {

namespace {

std::string num(int v) { return std::to_string(v); }

// Airspeed tape: grey strip, a tick every 5 knots, a number every 10.
// `index` is the readout's row within the window, `travel` the picture's
// travel in pixels over the element's 0..450 range, and the callback returns
// 480 - airspeed.
void speed_tape(Art& a, double index, double travel, double tick_x) {
    a.rect(0, 0, a.w, a.h, col::tape);
    double k = travel / 450.0;
    for (int v = -20; v <= 540; v += 5) {
        double y = (480 - v) * k + index;
        if (y < -10 || y > a.h + 10)
            continue;
        bool ten = v % 10 == 0;
        a.line(tick_x, y, a.w, y, 1.6, col::white);
        if (!ten)
            continue;
        if (v >= 0)
            a.text(Face::MonoBold, 12, tick_x - 3, y, num(v), col::white, Align::Right);
        a.mark("kt " + num(v), a.w, y);
    }
}

// Altitude tape: a tick every 100 feet, a number every 500; the callback
// returns 45700 - altitude over a 0..45700 range.
void alt_tape(Art& a, double index, double travel) {
    a.rect(0, 0, a.w, a.h, col::tape);
    double k = travel / 45700.0;
    for (int v = -500; v <= 46200; v += 100) {
        double y = (45700 - v) * k + index;
        if (y < -10 || y > a.h + 10)
            continue;
        bool label = v % 500 == 0;
        a.line(0, y, label ? 9 : 6, y, 1.4, col::white);
        if (label) {
            a.text(Face::MonoBold, 10, a.w - 1, y, num(v), col::white, Align::Right);
            a.mark("ft " + num(v), 0, y);
        }
    }
}

// A drum of digits: cells of `cell` pixels, top to bottom 0 9 8 ... 1 0, so
// that the drum value d x 10 (d = 10 - digit) shows the digit.
void digit_drum(Art& a, double cell, double px, bool blank_zero, Rgb c) {
    a.fill(col::screen);
    int cells = int(std::lround(a.h / cell));
    for (int k = 0; k < cells; ++k) {
        int digit = (10 - k) % 10;
        double y = cell * k + cell / 2;
        if (!(blank_zero && digit == 0))
            a.text(Face::MonoBold, px, a.w / 2.0, y, num(digit), c);
        a.mark("digit " + num(digit) + " cell " + num(k), a.w / 2.0, y);
    }
}

// The last altitude drum: twenty-foot marks, labels "00" to "80", one turn
// per hundred feet. `row0` is the row of "00" for a whole hundred and
// `per_ft` the picture's travel per foot.
void fine_drum(Art& a, double row0, double per_ft, double px) {
    a.fill(col::screen);
    for (int t = -40; t <= 160; t += 20) {
        double y = row0 - t * per_ft;
        int label = ((t % 100) + 100) % 100;
        char s[8];
        std::snprintf(s, sizeof s, "%02d", label);
        a.text(Face::MonoBold, px, a.w / 2.0, y, s, col::white);
        if (y >= 0 && y <= a.h)
            a.mark("ft " + num(t), a.w / 2.0, y);
    }
}

void window_key(Art&) {}   // a window that only clips: all of it see-through

// Attitude sphere: sky, ground, horizon and a pitch ladder of `ppd` pixels
// per degree, the horizon at (cx, cy) of the picture.
void sphere(Art& a, double cx, double cy, double ppd, bool big) {
    a.rect(0, 0, a.w, cy, col::sky);
    a.rect(0, cy, a.w, a.h - cy, col::ground);
    a.line(0, cy, a.w, cy, 2, col::white);
    a.mark("pitch 0", cx, cy);
    for (int p = -80; p <= 80; p += big ? 5 : 5) {
        if (p == 0)
            continue;
        double y = cy - p * ppd;
        bool ten = p % 10 == 0;
        double half = ten ? (big ? 30 : 24) : (big ? 14 : 10);
        a.line(cx - half, y, cx + half, y, 1.6, col::white);
        if (ten) {
            std::string s = num(std::abs(p));
            a.text(Face::SansBold, big ? 11 : 10, cx - half - 4, y, s, col::white, Align::Right);
            a.text(Face::SansBold, big ? 11 : 10, cx + half + 4, y, s, col::white, Align::Left);
        }
        a.mark("pitch " + num(p), cx, y);
    }
    for (double p = -17.5; p <= 17.5; p += 5) {
        double y = cy - p * ppd;
        a.line(cx - 6, y, cx + 6, y, 1.2, col::white);
    }
}

// Roll scale ticks where the roll pointer's point table turns it for each
// bank angle (its table puts 45 degrees of bank at the points it names, a
// little more than 45 degrees of arc), from radius r outward.
void roll_ticks(Art& a, Pt c, const std::vector<TablePoint>& table, double r) {
    Pt pc{c.x + 0.5, c.y + 0.5};
    for (int deg : {-60, -45, -30, -20, -10, 10, 20, 30, 45, 60}) {
        double len = (std::abs(deg) == 30 || std::abs(deg) == 60) ? 10 : 6;
        double ang = table_angle(c, table, deg);
        Pt p = polar(pc, ang, r), q = polar(pc, ang, r + len);
        a.line(p.x, p.y, q.x, q.y, 2, col::white);
        a.mark("roll " + num(deg), p.x, p.y);
    }
    Pt t = polar(pc, table_angle(c, table, 0), r);
    a.poly({{t.x, t.y}, {t.x - 6, t.y - 9}, {t.x + 6, t.y - 9}}, col::white);
    a.mark("roll 0", t.x, t.y);
}

void diamond(Art& a, double cx, double cy, double hw, double hh, Rgb c, bool filled) {
    std::vector<Pt> d = {{cx, cy - hh}, {cx + hw, cy}, {cx, cy + hh}, {cx - hw, cy}};
    if (filled)
        a.poly(d, c);
    else
        a.poly_outline(d, 1.6, c);
}

void dots_h(Art& a, double cx, double cy, double step) {
    for (int i : {-2, -1, 1, 2})
        a.ring(cx + i * step, cy, 2.6, 1.3, col::white);
    a.line(cx, cy - 5, cx, cy + 5, 1.5, col::white);
}

// ---------------------------------------------------------------------------
// EADI

const Pt eadi_centre{186, 143};   // roll scale centre, the roll pointers' pivot
const std::vector<TablePoint> eadi_roll = {{{100, 70}, -45}, {{186, 34}, 0}, {{272, 70}, 45}};

void eadi_face(Art& a) {
    a.fill(col::screen);
    // Frames of the tapes and the attitude area.
    a.frame(4, 39, 59, 231, 1, {70, 74, 80});
    a.frame(346, 39, 44, 225, 1, {70, 74, 80});
    a.line(0, 36.5, 452, 36.5, 1, {50, 54, 60});
    a.text(Face::SansBold, 9, 33, 276, "KTS", col::grey_text);
    roll_ticks(a, eadi_centre, eadi_roll, 104);
}

void eadi_window(Art& a) {
    a.paste(finished(0x700), 0, 0);
    // The hole the sphere shows through.
    cairo_t* cr = a.cr;
    cairo_save(cr);
    cairo_set_operator(cr, CAIRO_OPERATOR_CLEAR);
    double x = 80, y = 40, w = 212, h = 212, r = 34;
    cairo_new_sub_path(cr);
    cairo_arc(cr, x + w - r, y + r, r, -M_PI / 2, 0);
    cairo_arc(cr, x + w - r, y + h - r, r, 0, M_PI / 2);
    cairo_arc(cr, x + r, y + h - r, r, M_PI / 2, M_PI);
    cairo_arc(cr, x + r, y + r, r, M_PI, 3 * M_PI / 2);
    cairo_close_path(cr);
    cairo_fill(cr);
    cairo_restore(cr);
    a.marks.clear();
    roll_ticks(a, eadi_centre, eadi_roll, 104);
}

void aircraft_symbol(Art& a, double cx, double cy, double span, double gap) {
    Rgb edge = col::screen;
    auto wing = [&](double x0, double x1, double leg) {
        a.rect(std::min(x0, x1) - 1, cy - 3, std::fabs(x1 - x0) + 2, 6, edge);
        a.rect(leg - 3, cy - 3, 6, 12, edge);
        a.rect(std::min(x0, x1), cy - 2, std::fabs(x1 - x0), 4, col::white);
        a.rect(leg - 2, cy - 2, 4, 10, col::white);
    };
    wing(cx - span, cx - gap, cx - gap - 2);
    wing(cx + gap, cx + span, cx + gap + 2);
    a.rect(cx - 4, cy - 4, 8, 8, edge);
    a.rect(cx - 3, cy - 3, 6, 6, col::white);
    a.mark("centre", cx, cy);
}

void legend(Art& a, const std::string& s, Rgb c, double px) {
    a.text(Face::SansBold, px, a.w / 2.0, a.h / 2.0, s, c);
}

void register_eadi() {
    add(0x700, col::screen, eadi_face);
    // The sphere turns about the element's texture centre (179, 139); the
    // aircraft symbol's centre is at (186, 152), so the horizon is drawn
    // 7 right and 13 down of the picture's centre to sit on it level.
    add(0x710, col::screen, [](Art& a) { sphere(a, a.w / 2.0 + 7, a.h / 2.0 + 13, 4.0, true); });
    add(0x711, col::screen, eadi_window);
    add(0x720, col::screen, [](Art& a) { aircraft_symbol(a, 63, 5, 56, 24); });
    add(0x730, col::screen, [](Art& a) {
        // Points outward, toward the roll scale, 84 to 101 pixels from the pivot.
        a.poly({{1, 2}, {1, 18}, {17, 10}}, col::white);
        a.mark("tip", 17, 10);
    });
    add(0x740, col::screen, [](Art& a) { a.rect(0, 1, 4, 26, col::white); });
    add(0x750, col::screen, [](Art& a) { dots_h(a, 63.5, 6.5, 31); });
    add(0x760, col::screen, [](Art& a) {
        diamond(a, 8.5, 6.5, 7.5, 5.5, col::magenta, true);
        a.mark("centre", 8.5, 6.5);
    });
    add(0x770, col::screen, [](Art& a) { dots_h(a, 43, 6.5, 21); });
    add(0x780, col::screen, [](Art& a) {
        for (int i : {-2, -1, 1, 2})
            a.ring(6.5, 80.5 + i * 32, 2.6, 1.3, col::white);
        a.line(1, 80.5, 12, 80.5, 1.5, col::white);
        a.mark("centre", 6.5, 80.5);
    });
    add(0x790, col::screen, [](Art& a) {
        diamond(a, 12, 8.5, 10, 7, col::magenta, true);
        a.mark("centre", 12, 8.5);
    });
    add(0x800, col::screen, [](Art& a) { a.rect(0.5, 0, 3, a.h, col::magenta); });
    add(0x810, col::screen, [](Art& a) { a.rect(0, 0.5, a.w, 3, col::magenta); });
    const char* marker[] = {"O", "M", "I"};
    Rgb marker_col[] = {col::cyan, col::amber, col::white};
    for (int i = 0; i < 3; ++i)
        add(0x820 + i, col::screen, [i, marker, marker_col](Art& a) {
            a.round_rect(1, 1, 26, 25, 5, marker_col[i]);
            a.text(Face::SansBold, 17, 14, 13.5, marker[i], col::screen);
        });
    add(0x830, col::screen, [](Art& a) {
        a.frame(1, 1, 32, 22, 2, col::amber);
        a.text(Face::SansBold, 15, 17, 12, "DH", col::amber);
    });
    // Readout line at gauge row 154.5, 114.5 into the window at y 40.
    add(0x840, col::screen, [](Art& a) { speed_tape(a, 114.5, 1478 - 229, 42); });
    add(0x841, col::screen, window_key);
    add(0x850, col::screen, [](Art& a) {
        a.rect(1, 1, 43, 25, col::screen);
        a.frame(1, 1, 43, 25, 1.5, col::white);
        a.poly({{44, 8}, {56, 13.5}, {44, 19}}, col::white);
        a.mark("index", 56, 13.5);
    });
    add(0x860, col::screen, [](Art& a) { digit_drum(a, 23, 17, false, col::white); });
    add(0x861, col::screen, window_key);
    add(0x870, col::screen, [](Art& a) { digit_drum(a, 23, 17, true, col::white); });
    add(0x871, col::screen, window_key);
    // Readout line at gauge row 150.5, 110.5 into the window at y 40.
    add(0x880, col::screen, [](Art& a) { alt_tape(a, 110.5, 11872 - 223); });
    add(0x881, col::screen, window_key);
    add(0x890, col::screen, [](Art& a) {
        std::vector<Pt> box = {{13, 97}, {48, 97}, {48, 80}, {68, 80}, {68, 143}, {48, 143}, {48, 126}, {13, 126}};
        a.poly(box, col::screen);
        a.poly_outline(box, 1.5, col::white);
        a.poly({{2, 105.5}, {13, 111.5}, {2, 117.5}}, col::white);
        a.mark("index", 2, 111.5);
    });
    add(0x900, col::screen, [](Art& a) { digit_drum(a, 23, 17, true, col::white); });
    add(0x901, col::screen, window_key);
    // "00" of a whole hundred at row 144.5: (1000 / 999.9) x 115 + 29.5.
    add(0x910, col::screen, [](Art& a) { fine_drum(a, 29.5 + 115.0 * 1000 / 999.9, 115.0 / 999.9 * 10, 12); });
    add(0x911, col::screen, window_key);
    add(0x920, col::screen, [](Art& a) {
        double y = 163.5;
        a.poly({{0, y - 7}, {6, y - 7}, {6, y + 7}, {0, y + 7}, {0, y + 3}, {3, y}, {0, y - 3}}, col::magenta);
        a.mark("bug", 0, y);
    });
    add(0x921, col::screen, window_key);
    add(0x930, col::screen, [](Art& a) {
        // Where the needle crosses the window's left edge (x 12 here, 34
        // pixels left of the pivot at 46, 88) for each rate.
        struct R {
            int fpm;
            double deg;
        } rates[] = {{500, 25.5}, {1000, 51}, {2000, 62}, {3000, 66}};
        a.line(12.5, 8, 12.5, 168, 1, {90, 94, 100});
        a.line(7, 88, 13, 88, 2, col::white);
        a.mark("fpm 0", 12, 88);
        for (auto r : rates)
            for (int s : {1, -1}) {
                double y = 88 - s * 34 * std::tan(r.deg * M_PI / 180);
                bool big = r.fpm != 500;
                a.line(big ? 7 : 9, y, 13, y, big ? 2 : 1.4, col::white);
                if (big)
                    a.text(Face::SansBold, 9, 3.5, y, num(r.fpm / 1000), col::white);
                a.mark("fpm " + num(s * r.fpm), 12, y);
            }
    });
    add(0x940, col::screen, [](Art& a) {
        // Points left from the pivot at the picture's centre.
        a.line(100 - 99, 100, 100 - 18, 100, 2.6, col::white);
        a.mark("tip", 1, 100);
    });
    add(0x941, col::screen, window_key);
    const char* lateral[] = {"HDG", "LOC", "VOR", "LNAV", "BC"};
    for (int i = 0; i < 5; ++i)
        add(0x1190 + i, col::screen, [i, lateral](Art& a) { legend(a, lateral[i], col::cyan, 14); });
    const char* armed[] = {"LOC", "VOR", "BC"};
    for (int i = 0; i < 3; ++i)
        add(0x1200 + i, col::screen, [i, armed](Art& a) { legend(a, armed[i], col::green, 14); });
    const char* vertical[] = {"ALT SEL", "ALT", "GS"};
    for (int i = 0; i < 3; ++i)
        add(0x1210 + i, col::screen, [i, vertical](Art& a) { legend(a, vertical[i], col::cyan, 14); });
    add(0x1220, col::screen, [](Art& a) { legend(a, "GS", col::green, 14); });
    add(0x1230, col::screen, [](Art& a) { legend(a, "VS", col::cyan, 14); });
    add(0x1240, col::screen, [](Art& a) {
        // Red and white stripes above row 225: the pole's lower end is the
        // limit, at the readout line when the limit equals the airspeed.
        cairo_t* cr = a.cr;
        cairo_save(cr);
        cairo_rectangle(cr, 0, 0, a.w, 225);
        cairo_clip(cr);
        a.rect(0, 0, a.w, 225, col::white);
        for (double y = -10; y < 240; y += 12)
            a.poly({{0, y}, {7, y - 6}, {7, y}, {0, y + 6}}, col::red);
        cairo_restore(cr);
        a.mark("limit", 3.5, 225);
    });
    add(0x1241, col::screen, window_key);
    add(0x1250, col::screen, [](Art& a) {
        // Ground from row 112 down: out of the window at 420 feet and above,
        // 5 pixels under the readout line at 0 feet.
        double top = 112;
        cairo_t* cr = a.cr;
        cairo_save(cr);
        cairo_rectangle(cr, 0, top, a.w, a.h - top);
        cairo_clip(cr);
        a.rect(0, top, a.w, a.h - top, {110, 66, 20});
        for (double x = -220; x < 60; x += 8)
            a.line(x, a.h, x + a.h, top - 10, 2, col::amber);
        cairo_restore(cr);
        a.line(0, top + 1, a.w, top + 1, 2, col::amber);
        a.mark("ground", 0, top);
    });
    add(0x1251, col::screen, window_key);
}

// ---------------------------------------------------------------------------
// Standby attitude

const Pt satt_centre{167, 176};
const std::vector<TablePoint> satt_roll = {{{90, 92}, -45}, {{167, 54}, 0}, {{246, 91}, 45}};

void satt_face(Art& a) {
    a.fill({34, 36, 40});
    a.round_rect(2, 2, 326, 326, 22, {20, 21, 24});
    a.round_rect(14, 20, 302, 260, 10, col::screen);
    screw(a, 12, 12);
    screw(a, 318, 12);
    screw(a, 12, 318);
    screw(a, 318, 318);
    // STD button at the top, CAGE knob and BARO knob at the bottom.
    a.round_rect(196, 3, 56, 17, 4, {60, 62, 68});
    a.text(Face::SansBold, 11, 224, 11.5, "STD", col::lettering);
    knob(a, 44, 304, 17);
    a.text(Face::SansBold, 10, 86, 306, "CAGE", col::lettering);
    knob(a, 304, 304, 18);
    a.text(Face::SansBold, 10, 262, 322, "BARO", col::lettering);
    a.text(Face::SansBold, 14, 281, 292, "-", col::lettering);
    a.text(Face::SansBold, 14, 327, 292, "+", col::lettering);
    roll_ticks(a, satt_centre, satt_roll, 116);
}

void satt_window(Art& a) {
    // The window sits at (73, 54) on the face.
    a.paste(finished(0x1300), -73, -54);
    a.clear(2, 0, 186, 221);
    a.marks.clear();
    cairo_save(a.cr);
    cairo_translate(a.cr, -73, -54);
    roll_ticks(a, satt_centre, satt_roll, 116);
    cairo_restore(a.cr);
}

void register_satt() {
    add(0x1300, col::screen, satt_face);
    // Texture centre (160, 150); the symbol's centre is at (169, 168).
    add(0x1310, col::screen, [](Art& a) { sphere(a, a.w / 2.0 + 9, a.h / 2.0 + 18, 3.8, false); });
    add(0x1311, col::screen, satt_window);
    add(0x1320, col::screen, [](Art& a) { aircraft_symbol(a, 56, 7, 50, 20); });
    add(0x1330, col::screen, [](Art& a) {
        a.poly({{1, 2}, {1, 16}, {15, 9}}, col::white);
        a.mark("tip", 15, 9);
    });
    add(0x1340, col::screen, [](Art& a) { a.rect(0, 1, 4, 23, col::white); });
    // Readout at gauge row 165.5, 113.5 into the window at y 52.
    add(0x1350, col::screen, [](Art& a) { speed_tape(a, 113.5, 1478 - 225, 40); });
    add(0x1351, col::screen, window_key);
    // Readout at gauge row 167, 112 into the window at y 55.
    add(0x1360, col::screen, [](Art& a) { alt_tape(a, 112, 11872 - 219); });
    add(0x1361, col::screen, window_key);
    add(0x1370, col::screen, [](Art& a) {
        a.rect(1, 1, 72, 26, col::screen);
        a.frame(1, 1, 72, 26, 1.5, col::white);
        a.mark("index", 1, 15);
    });
    // "00" of a whole hundred at row 110: (1000 / 999.9) x 100 + 10.
    add(0x1380, col::screen, [](Art& a) { fine_drum(a, 10 + 100.0 * 1000 / 999.9, 100.0 / 999.9 * 10, 14); });
    add(0x1381, col::screen, window_key);
    add(0x1390, col::screen, [](Art& a) { digit_drum(a, 20, 18, false, col::white); });
    add(0x1391, col::screen, window_key);
    add(0x1400, col::screen, [](Art& a) { digit_drum(a, 20, 18, true, col::white); });
    add(0x1401, col::screen, window_key);
    add(0x1410, col::screen, [](Art& a) {
        a.poly({{0, 13.5}, {12, 4}, {23, 4}, {23, 23}, {12, 23}}, col::white);
        a.poly({{4, 13.5}, {13, 7}, {21, 7}, {21, 20}, {13, 20}}, col::screen);
        a.mark("index", 0, 13.5);
    });
}

// ---------------------------------------------------------------------------
// Magnetic compass: a card of 1.6 pixels per degree whose heading h sits
// at x = 37.5 + 1.6 (360 - h), under the lubber line at the window's centre.

void register_wcomp() {
    add(0x1500, col::black_knob, [](Art& a) {
        a.fill({30, 30, 33});
        a.round_rect(1, 1, 73, 28, 6, {16, 16, 18});
    });
    add(0x1510, col::screen, [](Art& a) {
        a.fill({22, 22, 24});
        for (int h = -25; h <= 385; h += 5) {
            double x = 37.5 + 1.6 * (360 - h);
            if (x < -20 || x > a.w + 20)
                continue;
            bool ten = h % 10 == 0, thirty = h % 30 == 0;
            a.line(x, 0, x, thirty ? 9 : ten ? 7 : 4, 1.2, col::white);
            if (thirty) {
                int hh = ((h % 360) + 360) % 360;
                std::string s = hh == 0 ? "N" : hh == 90 ? "E" : hh == 180 ? "S" : hh == 270 ? "W" : num(hh / 10);
                a.text(Face::SansBold, 11, x, 19, s, col::white);
                a.mark("hdg " + num(hh) + (h < 0 || h >= 360 ? " wrap" : ""), x, 19);
            }
        }
    });
    add(0x1511, col::screen, window_key);
    add(0x1520, col::screen, [](Art& a) {
        // Housing round the window, a lubber line at the centre.
        a.fill({40, 40, 44});
        a.clear(5, 3, 65, 24);
        a.round_rect(5, 3, 2, 24, 1, {18, 18, 20});
        a.line(37.5, 2, 37.5, 28, 2, col::amber);
        a.mark("lubber", 37.5, 15);
    });
}

}  // namespace

void register_attitude() {
    register_eadi();
    register_satt();
    register_wcomp();
}

}  // namespace art
