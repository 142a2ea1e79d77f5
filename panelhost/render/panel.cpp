// Whole pictures: the default cockpit with every installed gauge in its
// place, or a row of chosen gauges.
#include <algorithm>
#include <cstring>
#include <stdexcept>

#include "panelhost/render/render.h"
#include "panelhost/render/screens.h"

namespace panelhost::render {

namespace {

// The pointer returned points into `f`, so it holds only while that frame lives unchanged. Null
// means the frame has no such gauge, and callers then leave it undrawn.
const GaugeFrame* frame_of(const FrameResult& f, const std::string& name) {
    for (const auto& g : f.gauges)
        if (g.gauge == name)
            return &g;
    return nullptr;
}

}  // namespace

namespace {

// A gauge drawn `p.scale` times its size, each of its pixels a block: drawn
// at its own size on the panel it covers, then enlarged.
void draw_scaled(Renderer& r, GaugeHeader* g, const GaugeFrame& gf, const Lighting& light, Image& canvas,
                 const Placement& p) {
    if (p.x < 0 || p.y < 0 || p.x >= canvas.w || p.y >= canvas.h)
        return;
    // Asked at the origin, so the box is in the gauge's own pixels, and box[0] or box[1] is below
    // zero where a readout reaches left of or above the gauge. With p.x 100, scale 3 and box[0]
    // -2, the enlarged picture starts at column 94.
    auto box = r.gauge_box(g, 0, 0);
    const int w = box[2] - box[0], h = box[3] - box[1];
    if (w <= 0 || h <= 0)
        return;
    // Under the gauge: the panel it covers, one pixel of each block.
    Image alone(w, h);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            // Takes the top-left canvas pixel of each block. The range test is needed because
            // Image::at does not check its coordinates.
            const int cx = p.x + (box[0] + x) * p.scale, cy = p.y + (box[1] + y) * p.scale;
            if (cx >= 0 && cx < canvas.w && cy >= 0 && cy < canvas.h)
                alone.px[std::size_t(y) * w + x] = canvas.at(cx, cy);
        }
    // The negated offsets bring the box's top-left corner to (0, 0) of the small picture, so
    // readouts beyond the gauge fit in too.
    r.draw_gauge(g, gf, alone, -box[0], -box[1], light);
    for (int y = 0; y < h * p.scale; ++y) {
        const int cy = p.y + box[1] * p.scale + y;
        if (cy < 0 || cy >= canvas.h)
            continue;
        // Dividing by the scale repeats each small pixel: at scale 3, columns 0 to 2 read pixel 0
        // and column 7 reads pixel 2.
        for (int x = 0; x < w * p.scale; ++x) {
            const int cx = p.x + box[0] * p.scale + x;
            if (cx >= 0 && cx < canvas.w)
                canvas.px[std::size_t(cy) * canvas.w + cx] = alone.at(x / p.scale, y / p.scale);
        }
    }
}

// Draws the frame's gauges in their places, noting where each drew.
void draw_placed(Renderer& r, Host& host, const FrameResult& frame, const Layout& layout, const Lighting& light,
                 Image& canvas, std::vector<std::array<int, 4>>* drawn) {
    // Layout order is painting order: where two gauges overlap, the later one lies on top.
    // CockpitCanvas::draw goes through its places in the same order, which its picture needs to
    // match this one.
    for (const auto& p : layout.gauges) {
        const GaugeFrame* gf = frame_of(frame, p.gauge);
        GaugeHeader* g = host.gauge(p.gauge);
        if (gf == nullptr || g == nullptr)
            continue;
        if (p.scale > 1) {
            draw_scaled(r, g, *gf, light, canvas, p);
            continue;
        }
        auto box = r.draw_gauge(g, *gf, canvas, p.x, p.y, light);
        if (drawn != nullptr)
            drawn->push_back(box);
    }
}

}  // namespace

// Both pictures are made on the first call and kept, so each one's address stays the same.
// CockpitCanvas::draw relies on that: it compares addresses to notice a change between day and
// night.
const Image& painted_panel(const Lighting& light) {
    auto paint = [](bool night) {
        const Layout& layout = default_layout();
        Image canvas(layout.w, layout.h);
        Lighting l;
        l.night = night;
        paint_panel(canvas, layout, l);
        return canvas;
    };
    static const Image day = paint(false), night = paint(true);
    return light.night ? night : day;
}

Image draw_panel(Renderer& r, Host& host, const FrameResult& frame, const Lighting& light) {
    // A copy, since the kept panel is shared by later calls and must stay free of gauges.
    Image canvas = painted_panel(light);
    draw_placed(r, host, frame, default_layout(), light, canvas, nullptr);
    return canvas;
}

Image draw_layout(Renderer& r, Host& host, const FrameResult& frame, const Layout& layout, const Lighting& light) {
    Image canvas(layout.w, layout.h);
    paint_panel(canvas, layout, light);
    draw_placed(r, host, frame, layout, light, canvas, nullptr);
    return canvas;
}

namespace {

// Compares bits rather than values: a NaN equals the same NaN, so it does not force a redraw every
// frame, while 0.0 and -0.0 differ, which costs only a needless redraw.
bool same_bits(double a, double b) { return std::memcmp(&a, &b, sizeof a) == 0; }

// Decides whether a gauge may be left undrawn. A result field that affects the drawing but is not
// compared here would leave an old picture on the canvas.
bool same_result(const ElementResult& a, const ElementResult& b) {
    return a.n == b.n && a.kind == b.kind && a.shown == b.shown && same_bits(a.value, b.value) && same_bits(a.x, b.x) &&
           same_bits(a.y, b.y) && same_bits(a.rotation, b.rotation) && a.color == b.color && a.text == b.text;
}

// The right and bottom edges are exclusive, so rectangles that only touch do not overlap: columns
// 0 to 10 and 10 to 20 fail at 10 < 10.
bool overlap(const std::array<int, 4>& a, const std::array<int, 4>& b) {
    return a[0] < b[2] && b[0] < a[2] && a[1] < b[3] && b[1] < a[3];
}

}  // namespace

const Image& CockpitCanvas::draw(Renderer& r, Host& host, const FrameResult& frame, const Lighting& light) {
    const Image& painted = painted_panel(light);
    // Worked out before the kept renderer and lighting are replaced below. On the first call
    // painted_ is null, so everything counts as changed.
    bool everything = painted_ != &painted || renderer_ != &r || light.night != light_.night ||
                      light.panel_lights != light_.panel_lights;
    const bool repainted = painted_ != &painted;
    if (repainted) {
        canvas_ = painted;
        painted_ = &painted;
    }
    renderer_ = &r;
    light_ = light;
    const auto& layout = default_layout().gauges;
    places_.resize(layout.size());
    dirty_.assign(layout.size(), 0);
    changed_.clear();

    // Which places show something other than what they show now.
    std::vector<const GaugeFrame*> now(layout.size(), nullptr);
    for (std::size_t i = 0; i < layout.size(); ++i) {
        Place& p = places_[i];
        const GaugeFrame* gf = frame_of(frame, layout[i].gauge);
        GaugeHeader* g = host.gauge(layout[i].gauge);
        if (gf == nullptr || g == nullptr) {
            // The box is still the one from its last drawing, which is the area to clear. A place
            // that was already empty stays clean.
            dirty_[i] = p.drawn;   // gone: its rectangle gets the panel back
            continue;
        }
        now[i] = gf;
        if (everything || !p.drawn || p.gauge != g) {
            p.gauge = g;
            p.box = r.gauge_box(g, layout[i].x, layout[i].y);
            dirty_[i] = 1;
            continue;
        }
        bool same = p.results.size() == gf->elements.size();
        for (std::size_t k = 0; same && k < gf->elements.size(); ++k)
            same = same_result(p.results[k], gf->elements[k]);
        // Image flags are read from the elements themselves, not from the frame's results, so
        // equal results do not prove equal flags.
        auto chain = Host::chain(g);
        same = same && p.flags.size() == chain.size();
        for (std::size_t k = 0; same && k < chain.size(); ++k)
            same = p.flags[k] == chain[k]->image_flags;
        if (same) {
            // A rate-limited needle can still be on its way while its value stands still, so equal
            // results are not enough. This asks for the angles without turning the needles.
            r.needle_angles(g, *gf, angles_);
            same = angles_.size() == p.angles.size();
            for (std::size_t k = 0; same && k < angles_.size(); ++k)
                same = same_bits(angles_[k], p.angles[k]);
        }
        dirty_[i] = !same;
    }
    // A gauge drawn again covers what overlaps it: those are drawn again too.
    for (bool grew = true; grew;) {
        // Repeats until a pass marks nothing new, because a newly marked gauge may overlap one
        // already passed by. Marks are only added, so it ends. Gauges lower in the order count
        // too, since restoring the panel would erase their overlapping parts.
        grew = false;
        for (std::size_t i = 0; i < layout.size(); ++i)
            for (std::size_t j = 0; dirty_[i] && j < layout.size(); ++j)
                if (!dirty_[j] && (places_[j].drawn || now[j] != nullptr) && overlap(places_[i].box, places_[j].box)) {
                    dirty_[j] = 1;
                    grew = true;
                }
    }
    // Every marked rectangle is restored before any gauge is drawn; doing both in one loop would
    // let a later restore wipe out a neighbour just drawn.
    for (std::size_t i = 0; i < layout.size(); ++i) {
        if (!dirty_[i])
            continue;
        const auto& b = places_[i].box;
        // A gauge about to paint an opaque background needs the panel back
        // only where that background does not reach: its clear parts, and
        // its readouts' boxes beyond it.
        Overdrawn over;
        if (now[i] != nullptr)
            over = r.paints_over(places_[i].gauge, *now[i], layout[i].x, layout[i].y);
        const int x0 = std::max(b[0], 0), x1 = std::min(b[2], canvas_.w);
        for (int y = std::max(b[1], 0); x0 < x1 && y < std::min(b[3], canvas_.h); ++y) {
            std::size_t at = std::size_t(y) * canvas_.w;
            auto restore = [&](int from, int to) {
                // Trimmed to the box, as spans may reach outside it. The same offset serves both
                // pictures because canvas_ was copied from the painted panel and has its size.
                from = std::max(from, x0), to = std::min(to, x1);
                if (from < to)
                    std::memcpy(&canvas_.px[at + from], &painted.px[at + from], std::size_t(to - from) * sizeof(uint32_t));
            };
            const int row = y - over.y;
            // `rows` holds one entry more than the picture has rows, hence row + 1. Rows outside
            // the background, or a gauge without one, get the panel back across the whole box.
            if (over.runs == nullptr || row < 0 || row + 1 >= int(over.runs->rows.size())) {
                restore(x0, x1);
                continue;
            }
            // Restores the gaps between opaque spans. For a box from 100 to 200 with opaque spans
            // 120 to 150 and 160 to 190, it copies 100 to 120, 150 to 160 and 190 to 200.
            // Half-clear spans count as gaps, since they must blend with a fresh panel.
            int from = x0;
            const Runs::Span* span = over.runs->spans.data() + over.runs->rows[std::size_t(row)];
            const Runs::Span* last = over.runs->spans.data() + over.runs->rows[std::size_t(row) + 1];
            for (; span != last; ++span)
                if (span->opaque) {
                    restore(from, over.x + span->x0);
                    from = std::max(from, over.x + span->x1);
                }
            restore(from, x1);
        }
        changed_.push_back(b);
    }
    for (std::size_t i = 0; i < layout.size(); ++i) {
        Place& p = places_[i];
        if (!dirty_[i])
            continue;
        p.drawn = now[i] != nullptr;
        if (!p.drawn)
            continue;
        // The angles it is about to draw its needles at.
        r.needle_angles(p.gauge, *now[i], p.angles);
        // Drawing turns the needles, so their angles have to be taken before this call.
        r.draw_gauge(p.gauge, *now[i], canvas_, layout[i].x, layout[i].y, light);
        p.results = now[i]->elements;
        auto chain = Host::chain(p.gauge);
        p.flags.resize(chain.size());
        for (std::size_t k = 0; k < chain.size(); ++k)
            p.flags[k] = chain[k]->image_flags;
    }
    // A panel painted anew (day to night) changed between the gauges too.
    if (repainted)
        changed_.assign(1, {0, 0, canvas_.w, canvas_.h});
    // This is the kept picture itself, which the next draw changes; a caller that needs this frame
    // later must copy it.
    return canvas_;
}

Image draw_gauges(Renderer& r, Host& host, const FrameResult& frame, const std::vector<std::string>& names,
                  const Lighting& light) {
    const int gap = 8;
    // `w` is both the next gauge's left edge and the width so far. Gauges 100 and 60 wide land at
    // 8 and 116, and the picture is 184 wide.
    int w = gap, h = 0;
    std::vector<std::pair<GaugeHeader*, int>> placed;
    for (const auto& n : names) {
        GaugeHeader* g = host.gauge(n);
        if (g == nullptr)
            throw HostError("unknown gauge '" + n + "'");
        auto chain = Host::chain(g);
        // The first element's bitmap gives the gauge's size; without one, the gauge is taken as a
        // square of its `size`.
        const Bitmap* root = chain.empty() ? nullptr : r.bitmaps().find(chain[0]->bitmap);
        int gw = root ? root->w : int(g->size), gh = root ? root->h : int(g->size);
        placed.emplace_back(g, w);
        w += gw + gap;
        h = std::max(h, gh);
    }
    Image canvas(std::max(w, 1), h + 2 * gap, 0xFF16171A);
    for (auto& [g, x] : placed) {
        // A gauge missing from the frame keeps its slot, showing only the background.
        const GaugeFrame* gf = frame_of(frame, g->name);
        if (gf != nullptr)
            r.draw_gauge(g, *gf, canvas, x, gap, light);
    }
    return canvas;
}

}  // namespace panelhost::render
