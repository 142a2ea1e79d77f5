// Whole pictures: the default cockpit with every installed gauge in its
// place, or a row of chosen gauges.
#include <algorithm>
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

Image draw_panel(Renderer& r, Host& host, const FrameResult& frame, const Lighting& light) {
    const Layout& layout = default_layout();
    Image canvas(layout.w, layout.h);
    paint_panel(canvas, layout, light);
    for (const auto& p : layout.gauges) {
        const GaugeFrame* gf = frame_of(frame, p.gauge);
        GaugeHeader* g = host.gauge(p.gauge);
        if (gf != nullptr && g != nullptr)
            r.draw_gauge(g, *gf, canvas, p.x, p.y, light);
    }
    return canvas;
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
