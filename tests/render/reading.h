// What the reading checks share: the generator's marks (where it drew each
// tick, digit, index and pointer tip, in bitmap pixels) and a bed with one or
// more gauges, their bitmaps and a renderer that says where a mark of an
// element's bitmap lands on the gauge for the values of the last frame.
#pragma once

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "panelhost/render/render.h"
#include "tests/testbed/testbed.h"

namespace reading {

using panelhost::render::Affine;
using panelhost::render::Renderer;

inline const nlohmann::json& marks() {
    static nlohmann::json m = [] {
        std::ifstream in(std::string(COCKPIT_ART_DIR) + "/marks.json");
        return nlohmann::json::parse(in);
    }();
    return m;
}

struct P {
    double x, y;
};

inline P operator-(P a, P b) { return {a.x - b.x, a.y - b.y}; }
inline P operator+(P a, P b) { return {a.x + b.x, a.y + b.y}; }
inline P operator*(P a, double f) { return {a.x * f, a.y * f}; }
inline double dot(P a, P b) { return a.x * b.x + a.y * b.y; }
inline double length(P a) { return std::hypot(a.x, a.y); }

inline bool has_mark(u32 bitmap, const std::string& name) {
    char id[16];
    std::snprintf(id, sizeof id, "0x%x", bitmap);
    return marks().contains(id) && marks()[id].contains(name);
}

inline P mark(u32 bitmap, const std::string& name) {
    char id[16];
    std::snprintf(id, sizeof id, "0x%x", bitmap);
    if (!has_mark(bitmap, name)) {
        ADD_FAILURE() << id << " has no mark '" << name << "'";
        return {0, 0};
    }
    const auto& m = marks()[id][name];
    return {m[0].get<double>(), m[1].get<double>()};
}

// Distance from point q to the line through a and b.
inline double off_line(P a, P b, P q) {
    double dx = b.x - a.x, dy = b.y - a.y;
    return std::fabs(dx * (q.y - a.y) - dy * (q.x - a.x)) / std::hypot(dx, dy);
}

// Distance from point q to the segment from a to b.
inline double off_segment(P a, P b, P q) {
    P d = b - a;
    double t = std::clamp(dot(q - a, d) / dot(d, d), 0.0, 1.0);
    return length(q - (a + d * t));
}

// Angle of the direction from a to b: degrees clockwise from straight up.
inline double bearing(P a, P b) {
    double deg = std::atan2(b.x - a.x, -(b.y - a.y)) * 180 / M_PI;
    return deg < 0 ? deg + 360 : deg;
}

// The difference of two angles, -180 to 180.
inline double angle_diff(double a, double b) { return std::remainder(a - b, 360.0); }

// A bed with the gauges, their bitmaps and a renderer.
struct Drawn {
    testbed::TestBed bed;
    panelhost::render::Bitmaps bitmaps;
    Renderer renderer;
    std::string gauge;   // the gauge the element numbers below refer to
    explicit Drawn(const std::string& g) : Drawn(std::vector<std::string>{g}) {}
    explicit Drawn(const std::vector<std::string>& gauges)
        : bed(gauges), bitmaps(bed.host().module()), renderer(bitmaps), gauge(gauges.front()) {}

    ElementHeader* element(u32 n) { return panelhost::Host::chain(bed.host().gauge(gauge))[n]; }
    Affine placement(u32 n) { return renderer.placement(element(n), bed.element(gauge, n)); }
    // Where mark `name` of element n's bitmap (or of `bitmap`, drawn as
    // element n) lands on the gauge this frame.
    P lands(u32 n, const std::string& name, u32 bitmap = 0) {
        ElementHeader* e = element(n);
        Affine a = placement(n);
        P p = mark(bitmap ? bitmap : e->bitmap, name);
        return {a.x(p.x, p.y), a.y(p.x, p.y)};
    }
    // Where mark `name` of element n's window (bitmap id + 1) lies.
    P on_window(u32 n, const std::string& name) {
        ElementHeader* e = element(n);
        P p = mark(e->bitmap + 1, name);
        return {e->position.x + p.x, e->position.y + p.y};
    }
    // Where a needle's pivot or a sprite's texture centre lies: the centre of
    // the reference pixel (needles) or gauge pixel (sprites).
    P pivot(u32 n) {
        ElementHeader* e = element(n);
        if (e->kind == ELEMENT_SPRITE)
            return {e->reference.x + 0.5, e->reference.y + 0.5};
        return {e->position.x + 0.5, e->position.y + 0.5};
    }
    // The centre row of element n's window.
    double window_middle(u32 n) {
        ElementHeader* e = element(n);
        return e->position.y + bitmaps.find(e->bitmap + 1)->h / 2.0;
    }
    // Draws the gauge as the host would this frame (needles turn at their
    // rate from the last drawing).
    panelhost::render::Image draw() {
        const auto& frame = bed.last();
        for (const auto& g : frame.gauges)
            if (g.gauge == gauge) {
                const auto* root = bitmaps.find(element(0)->bitmap);
                panelhost::render::Image img(root->w, root->h);
                renderer.draw_gauge(bed.host().gauge(gauge), g, img, 0, 0);
                return img;
            }
        ADD_FAILURE() << gauge << " is not in the last frame";
        return {};
    }
};

}  // namespace reading
