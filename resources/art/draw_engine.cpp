// Engine display (EFIS3) and the flight-control / flap indicators (PFCS,
// FLAP). Dials are drawn from the needles' own point tables, so each printed
// mark lies where the host points the needle for that value.
#include <cmath>
#include <string>
#include <vector>

#include "resources/art/art.h"

namespace art {

namespace {

std::string num(int v) { return std::to_string(v); }

struct Band {
    double from, to;
    Rgb c;
};

struct Dial {
    const char* name;
    Pt pivot;
    std::vector<TablePoint> table;
    std::vector<Band> bands;
    std::vector<double> labels;   // values printed beside their tick
    double tip = 0;               // how far the needle reaches from the pivot; 0: ticks of the given length
};

double radius(const Dial& d) {
    double s = 0;
    for (auto& t : d.table)
        s += std::hypot(t.p.x - d.pivot.x, t.p.y - d.pivot.y);
    return s / double(d.table.size());
}

// The arc through the table's points, coloured bands inside it, a tick on
// each table point, and marks named after the dial and value: "trq_l 90" the
// table point, "trq_l 90 in" and "trq_l 90 out" the ends of its tick. Where
// the needle is shorter than the arc's radius the ticks reach in to its tip,
// so that the tip rests on the printed mark.
void draw_dial(Art& a, const Dial& d, double label_px, double tick = 4) {
    // Table points and pivots name pixels; their centres are half a pixel in.
    cairo_save(a.cr);
    cairo_translate(a.cr, 0.5, 0.5);
    double r = radius(d);
    double lo = d.table.front().value, hi = d.table.back().value;
    auto at = [&](double v, double rr) { return polar(d.pivot, table_angle(d.pivot, d.table, v), rr); };
    auto arc = [&](double from, double to, double rr, double lw, Rgb c) {
        a.set(c);
        cairo_set_line_width(a.cr, lw);
        cairo_new_path(a.cr);
        for (int i = 0; i <= 40; ++i) {
            Pt p = at(from + (to - from) * i / 40.0, rr);
            cairo_line_to(a.cr, p.x, p.y);
        }
        cairo_stroke(a.cr);
    };
    arc(lo, hi, r, 1.2, col::white);
    for (auto& b : d.bands)
        arc(b.from, b.to, r - 2.2, 2.6, b.c);
    double inner = d.tip > 0 ? d.tip - 0.5 : r - tick;
    for (auto& t : d.table) {
        Pt p = at(t.value, r + 1), q = at(t.value, inner);
        a.line(p.x, p.y, q.x, q.y, 1.4, col::white);
        std::string name = std::string(d.name) + " " + num(int(t.value));
        a.mark(name, t.p.x + 0.5, t.p.y + 0.5);
        // Marks are in bitmap pixels: undo the half-pixel shift of this drawing.
        a.mark(name + " in", q.x + 0.5, q.y + 0.5);
        a.mark(name + " out", p.x + 0.5, p.y + 0.5);
    }
    for (double v : d.labels) {
        Pt p = at(v, r + label_px * 0.9);
        a.text(Face::Sans, label_px, p.x, p.y, num(int(v)), col::grey_text);
    }
    cairo_restore(a.cr);
}

// The needles reach 21 (TRQ), 19 (PROP, ITT) and 13 pixels (NH, oil) from
// their pivots: bitmap width less the pivot's column, less half a pixel.
std::vector<Dial> efis3_dials() {
    Rgb g = col::green, y = col::amber, r = col::red;
    return {
        {"trq_l", {74, 44}, {{{50, 54}, 0}, {{99, 33}, 90}, {{105, 41}, 100}, {{99, 53}, 120}},
         {{0, 90, g}, {90, 100, y}, {100, 120, r}}, {}, 21},
        {"trq_r", {138, 44}, {{{113, 54}, 0}, {{165, 33}, 90}, {{168, 41}, 100}, {{165, 53}, 120}},
         {{0, 90, g}, {90, 100, y}, {100, 120, r}}, {}, 21},
        {"prop_l", {74, 110}, {{{52, 118}, 0}, {{78, 86}, 700}, {{100, 103}, 1100}, {{101, 107}, 1200}, {{98, 118}, 1300}},
         {{700, 1100, g}, {1100, 1200, y}, {1200, 1300, r}}, {}, 19},
        {"prop_r", {138, 110},
         {{{116, 118}, 0}, {{143, 86}, 700}, {{164, 103}, 1100}, {{167, 107}, 1200}, {{163, 118}, 1300}},
         {{700, 1100, g}, {1100, 1200, y}, {1200, 1300, r}}, {}, 19},
        {"itt_l", {74, 160}, {{{52, 169}, 0}, {{55, 144}, 300}, {{103, 156}, 900}, {{94, 176}, 1100}},
         {{300, 800, g}, {800, 900, y}, {900, 1100, r}}, {}, 19},
        {"itt_r", {138, 160}, {{{116, 169}, 0}, {{119, 144}, 300}, {{169, 156}, 900}, {{159, 176}, 1100}},
         {{300, 800, g}, {800, 900, y}, {900, 1100, r}}, {}, 19},
        {"nh_l", {34, 78}, {{{17, 85}, 0}, {{53, 74}, 100}, {{51, 85}, 120}}, {{0, 100, g}, {100, 120, r}}, {}, 13},
        {"nh_r", {179, 78}, {{{160, 85}, 0}, {{200, 74}, 100}, {{197, 85}, 120}}, {{0, 100, g}, {100, 120, r}}, {}, 13},
        {"oilp_l", {42, 213}, {{{47, 198}, 100}, {{57, 203}, 80}, {{57, 231}, 40}, {{47, 233}, 0}},
         {{100, 80, y}, {80, 40, g}, {40, 0, r}}, {}, 13},
        {"oilt_l", {43, 215}, {{{33, 232}, -50}, {{27, 227}, 0}, {{27, 204}, 130}, {{30, 198}, 150}},
         {{-50, 0, y}, {0, 130, g}, {130, 150, r}}, {}, 13},
        {"oilp_r", {174, 213}, {{{179, 197}, 100}, {{189, 201}, 80}, {{189, 230}, 40}, {{180, 231}, 0}},
         {{100, 80, y}, {80, 40, g}, {40, 0, r}}, {}, 13},
        {"oilt_r", {175, 215}, {{{165, 232}, -50}, {{160, 227}, 0}, {{159, 203}, 130}, {{162, 197}, 150}},
         {{-50, 0, y}, {0, 130, g}, {130, 150, r}}, {}, 13},
    };
}

// A needle drawn pointing right from its pivot (px, py), tapering to the tip.
void needle(Art& a, double px, double py, Rgb c) {
    double len = a.w - 0.5;
    double half = a.h / 2.0 - 0.3;
    a.poly({{0.3, py - half}, {px + 2, py - half}, {len, py}, {px + 2, py + half}, {0.3, py + half}}, c);
    a.mark("tip", len, py);
}

void register_efis3() {
    add(0x100, col::screen, [](Art& a) {
        a.fill(col::screen);
        for (auto& d : efis3_dials())
            draw_dial(a, d, 7);
        // Legends in the gaps the dials and readouts leave: between the
        // columns of dials there are barely 12 pixels, so the centre legends
        // sit above each pair of dials, the side ones above or below their
        // readouts.
        Rgb t = col::grey_text;
        auto label = [&](double x, double y, const char* s, double px = 8) { a.text(Face::SansBold, px, x, y, s, t); };
        label(109, 9, "TRQ");
        label(109, 18, "%", 7);
        label(20, 43, "NH", 7);
        label(20, 51, "%RPM", 6);
        label(198, 43, "NH", 7);
        label(198, 51, "%RPM", 6);
        label(109, 70, "PROP");
        label(109, 79, "RPM", 7);
        label(22, 124, "FF PPH", 7);
        label(185, 124, "FF PPH", 7);
        label(109, 132, "ITT");
        label(109, 141, "\xc2\xb0" "C", 7);
        label(23, 167, "NL %RPM", 6);
        label(192, 167, "NL %RPM", 6);
        label(38, 189, "OIL", 7);
        label(172, 189, "OIL", 7);
        label(109, 190, "FUEL");
        label(70, 224, "LBS", 6);
        label(146, 224, "\xc2\xb0" "C", 6);
        label(109, 237, "SAT \xc2\xb0" "C", 7);
        // Fixed dashes that no readout covers.
        a.line(6, 8, 26, 8, 1.4, {120, 120, 120});
        a.line(192, 8, 212, 8, 1.4, {120, 120, 120});
    });
    add(0x110, col::screen, [](Art& a) { needle(a, 1, 2.5, col::white); });
    add(0x120, col::screen, [](Art& a) { needle(a, 1, 2.5, col::white); });
    add(0x130, col::screen, [](Art& a) { needle(a, 1, 2.5, col::white); });
    add(0x140, col::screen, [](Art& a) { needle(a, 1, 2.5, col::red); });
    add(0x150, col::screen, [](Art& a) { needle(a, 2, 3.5, col::white); });
    add(0x160, col::screen, [](Art& a) { needle(a, 2, 3.5, col::white); });
    add(0x170, col::screen, [](Art& a) { needle(a, 2, 3.5, col::red); });
}

// ---------------------------------------------------------------------------
// PFCS and FLAP: 223 x 61, black screen, two pages of legends.

void register_pfcs() {
    add(0x640, col::screen, [](Art& a) { a.fill(col::screen); });
    add(0x600, col::screen, [](Art& a) {
        std::vector<Dial> dials = {
            {"rudder", {110, 44}, {{{123, 53}, -20}, {{110, 59}, 0}, {{97, 54}, 20}}, {}, {}},
            {"spoiler_lo", {44, 31}, {{{29, 33}, 0}, {{40, 16}, 20}}, {}, {}},
            {"spoiler_ro", {175, 30}, {{{178, 14}, 20}, {{189, 30}, 0}}, {}, {}},
            {"spoiler_li", {62, 31}, {{{49, 32}, 0}, {{58, 16}, 20}}, {}, {}},
            {"spoiler_ri", {156, 30}, {{{160, 15}, 20}, {{169, 30}, 0}}, {}, {}},
            {"elev_l", {99, 42}, {{{86, 52}, -20}, {{82, 43}, 0}, {{88, 30}, 20}}, {}, {}},
            {"elev_r", {121, 42}, {{{131, 29}, 20}, {{136, 40}, 0}, {{133, 50}, -20}}, {}, {}},
        };
        for (auto& d : dials)
            draw_dial(a, d, 6, 3);
        Rgb t = col::grey_text;
        a.text(Face::SansBold, 9, 110, 8, "PFCS", col::white);
        a.text(Face::SansBold, 6, 34, 42, "LO", t);
        a.text(Face::SansBold, 6, 56, 42, "LI", t);
        a.text(Face::SansBold, 6, 165, 42, "RI", t);
        a.text(Face::SansBold, 6, 186, 42, "RO", t);
        a.text(Face::SansBold, 6, 46, 8, "SPOILERS", t);
        a.text(Face::SansBold, 6, 176, 8, "SPOILERS", t);
        a.text(Face::SansBold, 6, 80, 24, "L ELEV", t);
        a.text(Face::SansBold, 6, 140, 24, "R ELEV", t);
        a.text(Face::SansBold, 6, 110, 36, "RUD", t);
    });
    add(0x650, col::screen, [](Art& a) {
        Dial flap{"flap", {27, 26}, {{{27, 1}, 0}, {{42, 3}, 50}, {{51, 10}, 100}, {{57, 27}, 150}, {{12, 48}, 350}}, {}, {}};
        draw_dial(a, flap, 6, 3);
        const char* flap_labels[] = {"0", "5", "10", "15", "35"};
        for (std::size_t i = 0; i < flap.table.size(); ++i) {
            Pt p = polar(flap.pivot, angle_to(flap.pivot, flap.table[i].p), radius(flap) + 6);
            a.text(Face::Sans, 6, p.x, p.y, flap_labels[i], col::grey_text);
        }
        Rgb t = col::grey_text;
        a.text(Face::SansBold, 6, 20, 56, "FLAP DEG", t);
        a.text(Face::SansBold, 6, 110, 5, "HYD PRESS", t);
        a.text(Face::Sans, 5, 110, 12, "PSI x 1000", t);
        a.text(Face::SansBold, 6, 188, 5, "HYD QTY", t);
        a.text(Face::Sans, 5, 188, 12, "% x 100", t);
        // Bar scales: a pointer's tip sits at its slider's row + 2.5, and
        // rises 31 pixels from 0 to 100.
        auto scale = [&](double x, double y0, const char* name) {
            a.line(x, y0 - 31, x, y0, 1, {110, 110, 110});
            for (int v = 0; v <= 100; v += 25) {
                double y = y0 - v * 0.31;
                a.line(x - 2, y, x + 2, y, 1, col::white);
                a.mark(std::string(name) + " " + num(v), x, y);
            }
            a.text(Face::SansBold, 5, x, y0 - 37, name, t);
        };
        double press_x[] = {70, 88, 106, 125, 144};
        const char* press_names[] = {"PK BRK", "STBY", "1", "2", "3"};
        for (int i = 0; i < 5; ++i)
            scale(press_x[i] + 9, 56.5, press_names[i]);
        double qty_x[] = {169, 187, 203};
        const char* qty_names[] = {"1", "2", "3"};
        for (int i = 0; i < 3; ++i)
            scale(qty_x[i] + 9, 54.5, qty_names[i]);
    });
    add(0x610, col::screen, [](Art& a) { needle(a, 1, 1.5, col::white); });
    add(0x620, col::screen, [](Art& a) { needle(a, 1, 1.5, col::white); });
    add(0x630, col::screen, [](Art& a) { needle(a, 1, 1.5, col::white); });
    add(0x660, col::screen, [](Art& a) { needle(a, 1, 3, col::white); });
    add(0x670, col::screen, [](Art& a) {
        a.poly({{0, 0}, {7, 2.5}, {0, 5}}, col::green);
        a.mark("tip", 7, 2.5);
    });
    add(0x680, col::screen, [](Art& a) {
        a.poly({{0, 0}, {7, 2.5}, {0, 5}}, col::cyan);
        a.mark("tip", 7, 2.5);
    });
}

}  // namespace

void register_engine() {
    register_efis3();
    register_pfcs();
}

}  // namespace art
