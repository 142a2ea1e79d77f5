// The drawing kit of art.h: canvas, fonts, shared shapes and the angle
// arithmetic that needles and dials share with the host.
#include "resources/art/art.h"

#include <cairo-ft.h>
#include <ft2build.h>
#include FT_FREETYPE_H

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <memory>

namespace art {

namespace {

FT_Library ft_library() {
    static FT_Library lib = [] {
        FT_Library l = nullptr;
        if (FT_Init_FreeType(&l) != 0) {
            std::fprintf(stderr, "artgen: cannot start FreeType\n");
            std::exit(1);
        }
        return l;
    }();
    return lib;
}

const char* font_file(Face f) {
    switch (f) {
    case Face::Sans: return ART_FONT_SANS;
    case Face::SansBold: return ART_FONT_SANS_BOLD;
    case Face::Mono: return ART_FONT_MONO;
    case Face::MonoBold: return ART_FONT_MONO_BOLD;
    case Face::Seg: return ART_FONT_SEG;
    }
    return ART_FONT_SANS;
}

cairo_font_face_t* font_face(Face f) {
    static std::map<Face, cairo_font_face_t*> faces;
    auto it = faces.find(f);
    if (it != faces.end())
        return it->second;
    FT_Face face = nullptr;
    if (FT_New_Face(ft_library(), font_file(f), 0, &face) != 0) {
        std::fprintf(stderr, "artgen: cannot open the font %s (install fonts-liberation and fonts-dseg)\n",
                     font_file(f));
        std::exit(1);
    }
    cairo_font_face_t* cf = cairo_ft_font_face_create_for_ft_face(face, 0);
    faces[f] = cf;
    return cf;
}

void use_font(cairo_t* cr, Face f, double px) {
    cairo_set_font_face(cr, font_face(f));
    cairo_set_font_size(cr, px);
    // Unhinted outlines: the same pixels on every machine with these fonts.
    cairo_font_options_t* o = cairo_font_options_create();
    cairo_font_options_set_hint_style(o, CAIRO_HINT_STYLE_NONE);
    cairo_font_options_set_hint_metrics(o, CAIRO_HINT_METRICS_OFF);
    cairo_font_options_set_antialias(o, CAIRO_ANTIALIAS_GRAY);
    cairo_set_font_options(cr, o);
    cairo_font_options_destroy(o);
}

}  // namespace

Art::Art(int w_, int h_, Rgb m) : w(w_), h(h_), matte(m) {
    surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, w, h);
    cr = cairo_create(surface);
    cairo_set_antialias(cr, CAIRO_ANTIALIAS_GRAY);
}

Art::~Art() {
    cairo_destroy(cr);
    cairo_surface_destroy(surface);
}

void Art::set(Rgb c, double alpha) { cairo_set_source_rgba(cr, c.r / 255.0, c.g / 255.0, c.b / 255.0, alpha); }

void Art::fill(Rgb c) { rect(0, 0, w, h, c); }

void Art::rect(double x, double y, double rw, double rh, Rgb c) {
    set(c);
    cairo_rectangle(cr, x, y, rw, rh);
    cairo_fill(cr);
}

void Art::frame(double x, double y, double rw, double rh, double lw, Rgb c) {
    set(c);
    cairo_set_line_width(cr, lw);
    cairo_rectangle(cr, x + lw / 2, y + lw / 2, rw - lw, rh - lw);
    cairo_stroke(cr);
}

void Art::round_rect(double x, double y, double rw, double rh, double r, Rgb c) {
    set(c);
    cairo_new_sub_path(cr);
    cairo_arc(cr, x + rw - r, y + r, r, -M_PI / 2, 0);
    cairo_arc(cr, x + rw - r, y + rh - r, r, 0, M_PI / 2);
    cairo_arc(cr, x + r, y + rh - r, r, M_PI / 2, M_PI);
    cairo_arc(cr, x + r, y + r, r, M_PI, 3 * M_PI / 2);
    cairo_close_path(cr);
    cairo_fill(cr);
}

void Art::line(double x1, double y1, double x2, double y2, double lw, Rgb c) {
    set(c);
    cairo_set_line_width(cr, lw);
    cairo_set_line_cap(cr, CAIRO_LINE_CAP_BUTT);
    cairo_move_to(cr, x1, y1);
    cairo_line_to(cr, x2, y2);
    cairo_stroke(cr);
}

void Art::circle(double cx, double cy, double r, Rgb c) {
    set(c);
    cairo_new_sub_path(cr);
    cairo_arc(cr, cx, cy, r, 0, 2 * M_PI);
    cairo_fill(cr);
}

void Art::ring(double cx, double cy, double r, double lw, Rgb c) {
    set(c);
    cairo_set_line_width(cr, lw);
    cairo_new_sub_path(cr);
    cairo_arc(cr, cx, cy, r, 0, 2 * M_PI);
    cairo_stroke(cr);
}

void Art::poly(const std::vector<Pt>& pts, Rgb c) {
    set(c);
    cairo_new_path(cr);
    for (const Pt& p : pts)
        cairo_line_to(cr, p.x, p.y);
    cairo_close_path(cr);
    cairo_fill(cr);
}

void Art::poly_outline(const std::vector<Pt>& pts, double lw, Rgb c) {
    set(c);
    cairo_set_line_width(cr, lw);
    cairo_set_line_join(cr, CAIRO_LINE_JOIN_MITER);
    cairo_new_path(cr);
    for (const Pt& p : pts)
        cairo_line_to(cr, p.x, p.y);
    cairo_close_path(cr);
    cairo_stroke(cr);
}

double Art::text_width(Face f, double px, const std::string& s) {
    use_font(cr, f, px);
    cairo_text_extents_t e;
    cairo_text_extents(cr, s.c_str(), &e);
    return e.x_advance;
}

void Art::text(Face f, double px, double x, double y, const std::string& s, Rgb c, Align a) {
    use_font(cr, f, px);
    cairo_text_extents_t e, cap;
    cairo_text_extents(cr, s.c_str(), &e);
    cairo_text_extents(cr, f == Face::Seg ? "8" : "H", &cap);
    double x0 = a == Align::Left ? x : a == Align::Centre ? x - e.x_advance / 2 : x - e.x_advance;
    double baseline = y - cap.y_bearing / 2;
    set(c);
    cairo_move_to(cr, x0, baseline);
    cairo_show_text(cr, s.c_str());
    cairo_new_path(cr);
}

void Art::clear(double x, double y, double rw, double rh) {
    cairo_save(cr);
    cairo_set_operator(cr, CAIRO_OPERATOR_CLEAR);
    cairo_rectangle(cr, x, y, rw, rh);
    cairo_fill(cr);
    cairo_restore(cr);
}

void Art::paste(const Art& from, double x, double y) {
    cairo_surface_flush(from.surface);
    cairo_set_source_surface(cr, from.surface, x, y);
    cairo_paint(cr);
}

// ---------------------------------------------------------------------------

void screw(Art& a, double x, double y) {
    a.circle(x, y, 3.2, col::panel_dark);
    a.circle(x - 0.4, y - 0.4, 2.5, col::metal);
    a.line(x - 2, y + 1.2, x + 2, y - 1.2, 1.0, col::panel_dark);
}

void panel_paint(Art& a, Rgb base) {
    cairo_pattern_t* p = cairo_pattern_create_linear(0, 0, 0, a.h);
    cairo_pattern_add_color_stop_rgb(p, 0, (base.r + 10) / 255.0, (base.g + 10) / 255.0, (base.b + 10) / 255.0);
    cairo_pattern_add_color_stop_rgb(p, 1, (base.r - 8) / 255.0, (base.g - 8) / 255.0, (base.b - 8) / 255.0);
    cairo_set_source(a.cr, p);
    cairo_paint(a.cr);
    cairo_pattern_destroy(p);
    // A bevel: light along the top and left, shadow along the bottom and right.
    a.line(0, 0.5, a.w, 0.5, 1, col::panel_light);
    a.line(0.5, 0, 0.5, a.h, 1, col::panel_light);
    a.line(0, a.h - 0.5, a.w, a.h - 0.5, 1, col::panel_dark);
    a.line(a.w - 0.5, 0, a.w - 0.5, a.h, 1, col::panel_dark);
}

void knob(Art& a, double cx, double cy, double r, int ridges) {
    a.circle(cx + 1, cy + 1.5, r, col::panel_dark);
    a.circle(cx, cy, r, col::black_knob);
    for (int i = 0; i < ridges; ++i) {
        Pt p = polar({cx, cy}, i * 360.0 / ridges, r - 0.8);
        Pt q = polar({cx, cy}, i * 360.0 / ridges, r * 0.78);
        a.line(q.x, q.y, p.x, p.y, 1.0, col::knob_edge);
    }
    a.circle(cx, cy, r * 0.7, {38, 38, 42});
    a.circle(cx - r * 0.2, cy - r * 0.2, r * 0.25, {60, 60, 66});
}

void toggle(Art& a, double cx, double cy, bool up, double s) {
    // The nut the switch is mounted with, then the bat handle.
    a.circle(cx, cy, 6.5 * s, col::panel_dark);
    a.circle(cx, cy, 5.5 * s, col::metal);
    a.circle(cx, cy, 3.0 * s, {110, 112, 116});
    double dir = up ? -1 : 1;
    double len = 17 * s;
    cairo_t* cr = a.cr;
    cairo_pattern_t* p = cairo_pattern_create_linear(cx - 3 * s, 0, cx + 3 * s, 0);
    cairo_pattern_add_color_stop_rgb(p, 0, 0.55, 0.56, 0.58);
    cairo_pattern_add_color_stop_rgb(p, 0.4, 0.92, 0.92, 0.93);
    cairo_pattern_add_color_stop_rgb(p, 1, 0.45, 0.46, 0.48);
    cairo_set_source(cr, p);
    cairo_new_path(cr);
    cairo_move_to(cr, cx - 2 * s, cy);
    cairo_line_to(cr, cx - 3.2 * s, cy + dir * len);
    cairo_line_to(cr, cx + 3.2 * s, cy + dir * len);
    cairo_line_to(cr, cx + 2 * s, cy);
    cairo_close_path(cr);
    cairo_fill(cr);
    cairo_pattern_destroy(p);
    a.circle(cx, cy + dir * len, 3.4 * s, {215, 216, 218});
    a.circle(cx - 0.8 * s, cy + dir * len - 0.8 * s, 1.4 * s, {250, 250, 250});
}

void lamp(Art& a, double x, double y, double w, double h, const std::vector<std::string>& legend, Rgb lens, Rgb text,
          double px) {
    a.rect(x, y, w, h, lens);
    double n = static_cast<double>(legend.size());
    for (std::size_t i = 0; i < legend.size(); ++i) {
        double ly = y + h * (i + 0.5) / n;
        a.text(Face::SansBold, px, x + w / 2, ly, legend[i], text);
    }
}

double angle_to(Pt pivot, Pt p) { return std::atan2(p.y - pivot.y, p.x - pivot.x) * 180.0 / M_PI; }

double table_angle(Pt pivot, const std::vector<TablePoint>& t, double v) {
    if (t.empty())
        return v;
    if (t.size() == 1)
        return angle_to(pivot, t[0].p);
    // One way through the whole table, the way that keeps the sweep under a
    // full turn, as the host turns the needle.
    auto clockwise = [&](std::size_t i) {
        double d = std::fmod(angle_to(pivot, t[i].p) - angle_to(pivot, t[i - 1].p), 360.0);
        return d < 0 ? d + 360.0 : d;
    };
    double cw = 0, ccw = 0;
    for (std::size_t i = 1; i < t.size(); ++i) {
        double d = clockwise(i);
        cw += d;
        ccw += d == 0 ? 0 : 360.0 - d;
    }
    bool turn_cw = cw <= ccw;
    bool rising = t.back().value >= t.front().value;
    auto before = [&](double a, double b) { return rising ? a <= b : a >= b; };
    double a = angle_to(pivot, t.front().p);
    for (std::size_t i = 1; i < t.size(); ++i) {
        double d = clockwise(i);
        if (!turn_cw && d != 0)
            d -= 360.0;
        if (before(v, t[i].value) || i + 1 == t.size()) {
            double span = t[i].value - t[i - 1].value;
            double f = span == 0 ? 1.0 : (v - t[i - 1].value) / span;
            if (i > 1 && f < 0)
                f = 0;
            return a + d * f;
        }
        a = a + d;
    }
    return a;
}

Pt polar(Pt c, double deg, double r) {
    double rad = deg * M_PI / 180.0;
    return {c.x + r * std::cos(rad), c.y + r * std::sin(rad)};
}

Pt compass(Pt c, double deg, double r) { return polar(c, deg - 90.0, r); }

Pt turn_about(Pt p, Pt pivot, double deg) {
    double rad = deg * M_PI / 180.0, c = std::cos(rad), s = std::sin(rad);
    double dx = p.x - pivot.x, dy = p.y - pivot.y;
    return {pivot.x + c * dx - s * dy, pivot.y + s * dx + c * dy};
}

std::map<unsigned, Job>& jobs() {
    static std::map<unsigned, Job> all;
    return all;
}

void add(unsigned id, Rgb matte, Drawer d) { jobs()[id] = Job{id, matte, std::move(d)}; }

}  // namespace art
