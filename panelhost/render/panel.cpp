// Whole pictures: the default cockpit with every installed gauge in its
// place, or a row of chosen gauges.
#include <algorithm>
#include <cstring>
#include <stdexcept>

#include "panelhost/render/render.h"

namespace panelhost::render {

namespace {

const GaugeFrame* frame_of(const FrameResult& f, const std::string& name) {
    for (const auto& g : f.gauges)
        if (g.gauge == name)
            return &g;
    return nullptr;
}

}  // namespace

namespace {

// Draws the frame's gauges in their places, noting where each drew.
void draw_placed(Renderer& r, Host& host, const FrameResult& frame, const Lighting& light, Image& canvas,
                 std::vector<std::array<int, 4>>* drawn) {
    for (const auto& p : default_layout().gauges) {
        const GaugeFrame* gf = frame_of(frame, p.gauge);
        GaugeHeader* g = host.gauge(p.gauge);
        if (gf == nullptr || g == nullptr)
            continue;
        auto box = r.draw_gauge(g, *gf, canvas, p.x, p.y, light);
        if (drawn != nullptr)
            drawn->push_back(box);
    }
}

}  // namespace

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
    Image canvas = painted_panel(light);
    draw_placed(r, host, frame, light, canvas, nullptr);
    return canvas;
}

const Image& CockpitCanvas::draw(Renderer& r, Host& host, const FrameResult& frame, const Lighting& light) {
    const Image& painted = painted_panel(light);
    if (painted_ != &painted) {
        canvas_ = painted;
        painted_ = &painted;
    } else {
        for (const auto& b : drawn_) {
            int x0 = std::max(b[0], 0), x1 = std::min(b[2], canvas_.w);
            if (x0 >= x1)
                continue;
            for (int y = std::max(b[1], 0); y < std::min(b[3], canvas_.h); ++y) {
                std::size_t at = std::size_t(y) * canvas_.w + x0;
                std::memcpy(&canvas_.px[at], &painted.px[at], std::size_t(x1 - x0) * sizeof(uint32_t));
            }
        }
    }
    drawn_.clear();
    draw_placed(r, host, frame, light, canvas_, &drawn_);
    return canvas_;
}

Image draw_gauges(Renderer& r, Host& host, const FrameResult& frame, const std::vector<std::string>& names,
                  const Lighting& light) {
    const int gap = 8;
    int w = gap, h = 0;
    std::vector<std::pair<GaugeHeader*, int>> placed;
    for (const auto& n : names) {
        GaugeHeader* g = host.gauge(n);
        if (g == nullptr)
            throw HostError("unknown gauge '" + n + "'");
        auto chain = Host::chain(g);
        const Bitmap* root = chain.empty() ? nullptr : r.bitmaps().find(chain[0]->bitmap);
        int gw = root ? root->w : int(g->size), gh = root ? root->h : int(g->size);
        placed.emplace_back(g, w);
        w += gw + gap;
        h = std::max(h, gh);
    }
    Image canvas(std::max(w, 1), h + 2 * gap, 0xFF16171A);
    for (auto& [g, x] : placed) {
        const GaugeFrame* gf = frame_of(frame, g->name);
        if (gf != nullptr)
            r.draw_gauge(g, *gf, canvas, x, gap, light);
    }
    return canvas;
}

}  // namespace panelhost::render
