// The host's drawing of a gauge, element by element in chain order, by the
// rules of DRAWING.md.
#include <algorithm>
#include <cmath>
#include <cstring>

#include "panelhost/render/render.h"

namespace panelhost::render {

namespace {

constexpr unsigned NIGHT_DIM = 64;   // an unlit surface at night: a quarter of its daylight

double deg2rad(double d) { return d * M_PI / 180.0; }

Affine rotation_about(double px, double py, double gx, double gy, double deg_cw) {
    // picture point (px, py) goes to gauge point (gx, gy), turned clockwise.
    double c = std::cos(deg2rad(deg_cw)), s = std::sin(deg2rad(deg_cw));
    Affine m;
    m.a = c;
    m.b = -s;
    m.c = s;
    m.d = c;
    m.tx = gx - (c * px - s * py);
    m.ty = gy - (s * px + c * py);
    return m;
}

double finite_or(double v, double fallback) { return std::isfinite(v) ? v : fallback; }

// How far into its travel a moving picture is: 0 at the range's minimum,
// 1 at its maximum.
double travel(double v, double lo, double hi) {
    if (!(hi != lo) || !std::isfinite(lo) || !std::isfinite(hi))
        return 0;
    double f = (finite_or(v, lo) - lo) / (hi - lo);
    return std::clamp(f, 0.0, 1.0);
}

}  // namespace

double table_angle(const NeedleElement* n, double v) {
    const NonlinearityEntry* t = n->nonlinearity;
    u32 count = n->nonlinearity_count;
    double px = n->header.position.x, py = n->header.position.y;
    auto ang = [&](u32 i) { return std::atan2(t[i].point.y - py, t[i].point.x - px) * 180.0 / M_PI; };
    if (count == 1)
        return ang(0);
    v = finite_or(v, t[0].value);
    // A needle turns one way through its whole table: the way in which its
    // sweep from the first point to the last stays under a full turn (for
    // two points, the short way). Taking each step the short way on its own
    // would turn a dial whose first step spans more than half a turn (the NH
    // dials, 0 to 100 over the top) back through the readout beneath it.
    auto clockwise = [&](u32 i) {   // the step from point i - 1 to point i, turning clockwise
        double d = std::fmod(ang(i) - ang(i - 1), 360.0);
        return d < 0 ? d + 360.0 : d;
    };
    double cw = 0, ccw = 0;
    for (u32 i = 1; i < count; ++i) {
        double d = clockwise(i);
        cw += d;
        ccw += d == 0 ? 0 : 360.0 - d;
    }
    bool turn_cw = cw <= ccw;
    bool rising = t[count - 1].value >= t[0].value;
    auto before = [&](double a, double b) { return rising ? a <= b : a >= b; };
    // Beyond either end the first or last step of the table carries on.
    double a = ang(0);
    for (u32 i = 1; i < count; ++i) {
        double d = clockwise(i);
        if (!turn_cw && d != 0)
            d -= 360.0;
        if (before(v, t[i].value) || i == count - 1) {
            double span = t[i].value - t[i - 1].value;
            double f = span == 0 ? 1.0 : (v - t[i - 1].value) / span;
            if (i > 1 && f < 0)
                f = 0;   // inside the table, below this step: the earlier step holds it
            return a + d * f;
        }
        a += d;
    }
    return a;
}

double Renderer::needle_target(const NeedleElement* n, double value) {
    if (n->nonlinearity != nullptr && n->nonlinearity_count > 0)
        return table_angle(n, value);
    return std::fmod(finite_or(value, 0.0), 360.0);
}

Renderer::Renderer(const Bitmaps& bitmaps) : bitmaps_(bitmaps) {}

double Renderer::needle_angle(const NeedleElement* n, double value, bool advance) {
    double target = needle_target(n, value);
    auto it = needles_.find(&n->header);
    double angle = target;
    if (it != needles_.end() && n->max_degrees_per_tick > 0) {
        double step = std::remainder(target - it->second, 360.0);
        double lim = n->max_degrees_per_tick;
        angle = it->second + std::clamp(step, -lim, lim);
    }
    if (advance)
        needles_[&n->header] = angle;
    return angle;
}

Affine Renderer::placement(ElementHeader* e, const ElementResult& r) {
    Affine m;
    double x = e->position.x, y = e->position.y;
    const Bitmap* pic = bitmaps_.find(e->bitmap);
    const Bitmap* win = bitmaps_.find(e->bitmap + 1);
    switch (e->kind) {
    case ELEMENT_NEEDLE: {
        auto* n = as<NeedleElement>(e);
        return rotation_about(e->reference.x + 0.5, e->reference.y + 0.5, x + 0.5, y + 0.5,
                              needle_angle(n, r.value, false));
    }
    case ELEMENT_SLIDER: {
        auto* s = as<SliderElement>(e);
        m.tx = x + pixel_round(r.x * s->scale_x);
        m.ty = y + pixel_round(r.y * s->scale_y);
        return m;
    }
    case ELEMENT_MOVING: {
        auto* mv = as<MovingElement>(e);
        if (pic != nullptr && win != nullptr) {
            m.tx = x - pixel_round(travel(r.x, mv->min_x, mv->max_x) * (pic->w - win->w));
            m.ty = y - pixel_round(travel(r.y, mv->min_y, mv->max_y) * (pic->h - win->h));
        } else {
            m.tx = x;
            m.ty = y;
        }
        return m;
    }
    case ELEMENT_SPRITE: {
        auto* s = as<SpriteElement>(e);
        double cw = -finite_or(r.rotation, 0) * s->scale_rotation;
        double dx = finite_or(r.x, 0) * s->scale_x, dy = finite_or(r.y, 0) * s->scale_y;
        double cx = pic ? pic->w / 2.0 : 0, cy = pic ? pic->h / 2.0 : 0;
        // The picture's centre, shifted along its own axes, turned about
        // the texture centre.
        return rotation_about(cx - dx, cy - dy, e->reference.x + 0.5, e->reference.y + 0.5, cw);
    }
    default:
        m.tx = x;
        m.ty = y;
        return m;
    }
}

void Renderer::advance(GaugeHeader* g, const GaugeFrame& frame) {
    auto chain = Host::chain(g);
    for (std::size_t i = 0; i < chain.size(); ++i)
        if (chain[i]->kind == ELEMENT_NEEDLE)
            needle_angle(as<NeedleElement>(chain[i]), i < frame.elements.size() ? frame.elements[i].value : 0.0, true);
}

void Renderer::draw_string(const StringElement* s, const ElementResult& r, Image& canvas, int ox, int oy,
                           unsigned dim) {
    const ElementHeader& e = s->header;
    int x = ox + e.position.x, y = oy + e.position.y;
    std::array<int, 4> clip = {x, y, x + s->box_w, y + s->box_h};
    if ((e.image_flags & IMAGE_TRANSPARENT) == 0) {
        u32 c = s->background_color;
        uint32_t bg = 0xFF000000u | (c & 0xFF) << 16 | (c & 0xFF00) | (c >> 16 & 0xFF);
        for (int yy = std::max(y, 0); yy < std::min(y + s->box_h, canvas.h); ++yy)
            for (int xx = std::max(x, 0); xx < std::min(x + s->box_w, canvas.w); ++xx)
                canvas.px[std::size_t(yy) * canvas.w + xx] = bg;
    }
    std::string face(s->font, ::strnlen(s->font, sizeof s->font));
    Text::instance().draw(canvas, x, y, s->box_w, s->box_h, face, s->font_weight, s->char_count, r.text, r.color,
                          clip, dim);
}

const Coverage* Renderer::coverage_of(const Image& pic) {
    auto it = coverage_.find(&pic);
    if (it == coverage_.end())
        it = coverage_.emplace(&pic, coverage(pic)).first;
    return &it->second;
}

const Runs* Renderer::runs_of(const Image& pic) {
    auto it = runs_.find(&pic);
    if (it == runs_.end())
        it = runs_.emplace(&pic, runs(pic)).first;
    return &it->second;
}

std::array<int, 4> Renderer::gauge_clip(GaugeHeader* g, const std::vector<ElementHeader*>& chain, int ox, int oy) const {
    if (chain.empty())
        return {ox, oy, ox, oy};
    const Bitmap* root = bitmaps_.find(chain[0]->bitmap);
    int gw = root ? root->w : int(g->size), gh = root ? root->h : int(g->size);
    return {ox, oy, ox + gw, oy + gh};
}

std::array<int, 4> Renderer::gauge_box(GaugeHeader* g, int ox, int oy) const {
    auto chain = Host::chain(g);
    // Everything is clipped to the gauge but the readouts' boxes.
    std::array<int, 4> touched = gauge_clip(g, chain, ox, oy);
    if (chain.empty())
        return touched;
    for (ElementHeader* e : chain)
        if (e->kind == ELEMENT_STRING) {
            auto* s = as<StringElement>(e);
            int x = ox + e->position.x, y = oy + e->position.y;
            touched = {std::min(touched[0], x), std::min(touched[1], y), std::max(touched[2], x + int(s->box_w)),
                       std::max(touched[3], y + int(s->box_h))};
        }
    return touched;
}

Overdrawn Renderer::paints_over(GaugeHeader* g, const GaugeFrame& frame, int ox, int oy) {
    const Overdrawn none;
    ElementHeader* root = g->elements != nullptr ? g->elements[0] : nullptr;
    if (root == nullptr || root->kind != ELEMENT_STATIC || root->position.x != 0 || root->position.y != 0 ||
        (root->image_flags & IMAGE_HIDDEN) != 0 || (!frame.elements.empty() && !frame.elements[0].shown))
        return none;
    const Bitmap* b = bitmaps_.find(root->bitmap);
    if (b == nullptr)
        return none;
    // Drawn as it is, whole (every element is clipped to this picture), its
    // opaque spans copied over whatever lay beneath.
    const Image& pic = b->argb((root->image_flags & IMAGE_TRANSPARENT) != 0);
    const Runs* spans = runs_of(pic);
    if (pic.w <= 0 || pic.h <= 0 || spans->rows.size() != std::size_t(pic.h) + 1)
        return none;
    return {spans, ox, oy};
}

void Renderer::needle_angles(GaugeHeader* g, const GaugeFrame& frame, std::vector<double>& out) {
    out.clear();
    auto chain = Host::chain(g);
    for (std::size_t i = 0; i < chain.size(); ++i)
        if (chain[i]->kind == ELEMENT_NEEDLE)
            out.push_back(
                needle_angle(as<NeedleElement>(chain[i]), i < frame.elements.size() ? frame.elements[i].value : 0.0, false));
}

std::array<int, 4> Renderer::draw_gauge(GaugeHeader* g, const GaugeFrame& frame, Image& canvas, int ox, int oy,
                                        const Lighting& light) {
    auto chain = Host::chain(g);
    if (chain.empty())
        return {ox, oy, ox, oy};
    std::array<int, 4> gauge_clip = this->gauge_clip(g, chain, ox, oy);
    std::array<int, 4> touched = gauge_box(g, ox, oy);
    auto copy = [&](const Image& pic, Image& dst, int x, int y, const std::array<int, 4>& clip, unsigned dim) {
        if (reference_pixels_)
            reference::blit(pic, dst, x, y, clip, dim);
        else
            blit(pic, dst, x, y, clip, dim, runs_of(pic));
    };
    auto turned = [&](const Image& pic, const Affine& m, const std::array<int, 4>& clip, unsigned dim,
                      const Image* next = nullptr, int nx = 0, int ny = 0) {
        if (reference_pixels_)
            reference::blit_affine(pic, canvas, m, clip, dim);
        else
            blit_affine(pic, canvas, m, clip, dim, coverage_of(pic),
                        next != nullptr ? Overdrawn{runs_of(*next), nx, ny} : Overdrawn{});
    };
    for (std::size_t i = 0; i < chain.size(); ++i) {
        ElementHeader* e = chain[i];
        ElementResult r;
        if (i < frame.elements.size())
            r = frame.elements[i];
        else
            r.shown = (e->image_flags & IMAGE_HIDDEN) == 0;
        if (e->kind == ELEMENT_NEEDLE)   // needles turn whether shown or not
            needle_angle(as<NeedleElement>(e), r.value, true);
        if (!r.shown || (e->image_flags & IMAGE_HIDDEN) != 0)
            continue;
        u32 f = e->image_flags;
        unsigned dim = 256;
        if (light.night && (f & IMAGE_BRIGHT) == 0 && !((f & IMAGE_PANEL_LIT) != 0 && light.panel_lights))
            dim = NIGHT_DIM;
        bool keyed = (f & IMAGE_TRANSPARENT) != 0;
        if (e->kind == ELEMENT_STRING) {
            draw_string(as<StringElement>(e), r, canvas, ox, oy, dim);
            continue;
        }
        u32 id = e->bitmap;
        if (e->kind == ELEMENT_ICON) {
            auto* icon = as<IconElement>(e);
            double v = r.value;
            if (!(v == v) || v < 0)
                continue;
            double fr = std::floor(std::min(v, 1e6));
            u32 frames = std::max<u32>(icon->frames, 1);
            u32 k = std::min<u32>(u32(fr), frames - 1);
            id += k;
        }
        const Bitmap* b = bitmaps_.find(id);
        if (b == nullptr)
            continue;
        const Image& pic = b->argb(keyed);
        Affine m = placement(e, r);
        m.tx += ox;
        m.ty += oy;
        switch (e->kind) {
        case ELEMENT_NEEDLE: {
            // The angle this frame reached was stored above.
            auto* n = as<NeedleElement>(e);
            Affine nm = rotation_about(e->reference.x + 0.5, e->reference.y + 0.5, ox + e->position.x + 0.5,
                                       oy + e->position.y + 0.5, needles_[&n->header]);
            turned(pic, nm, gauge_clip, dim);
            break;
        }
        case ELEMENT_MOVING:
        case ELEMENT_SPRITE: {
            const Bitmap* w = bitmaps_.find(e->bitmap + 1);
            int wx = ox + e->position.x, wy = oy + e->position.y;
            std::array<int, 4> clip = gauge_clip;
            if (w != nullptr)
                clip = {std::max(wx, gauge_clip[0]), std::max(wy, gauge_clip[1]), std::min(wx + w->w, gauge_clip[2]),
                        std::min(wy + w->h, gauge_clip[3])};
            if (e->kind == ELEMENT_MOVING)
                copy(pic, canvas, int(m.tx), int(m.ty), clip, dim);
            else   // the window, drawn next with the same clip, hides what it covers
                turned(pic, m, clip, dim, w != nullptr ? &w->argb(true) : nullptr, wx, wy);
            if (w != nullptr)
                copy(w->argb(true), canvas, wx, wy, clip, dim);
            break;
        }
        default: copy(pic, canvas, int(m.tx), int(m.ty), gauge_clip, dim); break;
        }
    }
    return touched;
}

}  // namespace panelhost::render
