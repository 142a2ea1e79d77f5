// The frames of a scenario as pictures: each installed gauge on its own or
// the whole cockpit, one PNG per drawn frame, and an animated preview.
#include <cstdio>
#include <filesystem>

#include "panelhost/render/render.h"

namespace panelhost::render {

namespace {

// What an element shows that a glance tells apart: shown or hidden, an
// icon's frame, a readout's colour. Needles, tapes and texts move every frame
// and are left to the every-Nth sampling.
uint64_t look(const ElementResult& r) {
    uint64_t v = r.shown ? 1 : 0;
    if (r.kind == ELEMENT_ICON) {
        double k = r.value;
        int64_t frame = !(k == k) || k < 0 ? -1 : k > 1e6 ? 1000000 : int64_t(k);
        v |= uint64_t(frame + 1) << 1;
    } else if (r.kind == ELEMENT_STRING) {
        v |= uint64_t(r.color) << 1;
    }
    return v;
}

}  // namespace

FrameWriter::FrameWriter(Host& host, const std::string& dir, bool panel)
    : FrameWriter(host, FrameOptions{dir, panel, 1, ""}) {}

FrameWriter::FrameWriter(Host& host, const FrameOptions& options)
    : host_(host),
      options_(options),
      bitmaps_(host.module()),
      renderer_(bitmaps_),
      preview_renderer_(bitmaps_) {
    if (options_.every == 0)
        options_.every = 1;
    if (!options_.dir.empty()) {
        std::error_code ec;
        std::filesystem::create_directories(options_.dir, ec);
        if (ec)
            throw std::runtime_error(options_.dir + ": cannot make the frames folder: " + ec.message());
    }
    if (!options_.preview.empty()) {
        const Layout& layout = default_layout();
        preview_ = std::make_unique<AnimatedPng>(options_.preview, layout.w / 2, layout.h / 2);
    }
}

FrameWriter::~FrameWriter() = default;

bool FrameWriter::changed(const FrameResult& f) {
    bool any = false;
    for (const auto& g : f.gauges) {
        auto& seen = looks_[g.gauge];
        if (seen.size() != g.elements.size()) {
            seen.assign(g.elements.size(), 0);
            any = true;
        }
        for (std::size_t i = 0; i < g.elements.size(); ++i) {
            uint64_t now = look(g.elements[i]);
            if (seen[i] != now) {
                seen[i] = now;
                any = true;
            }
        }
    }
    return any;
}

void FrameWriter::draw(const FrameResult& f) {
    Lighting light;
    light.panel_lights = panel_lights_on(host_.vars());
    char num[32];
    std::snprintf(num, sizeof num, "%06u", f.frame);
    Image panel;
    bool have_panel = false;
    if (!options_.dir.empty()) {
        if (options_.panel) {
            panel = draw_panel(renderer_, host_, f, light);
            have_panel = true;
            write_png(panel, options_.dir + "/panel-" + num + ".png");
        } else {
            for (const auto& g : f.gauges)
                write_png(draw_gauges(renderer_, host_, f, {g.gauge}, light),
                          options_.dir + "/" + g.gauge + "-" + num + ".png");
        }
    }
    if (preview_) {
        if (!have_panel)
            panel = draw_panel(preview_renderer_, host_, f, light);
        preview_->add(half_size(panel), f.clock_ms);
    }
    ++written_;
}

void FrameWriter::advance(const FrameResult& f) {
    for (const auto& g : f.gauges) {
        GaugeHeader* h = host_.gauge(g.gauge);
        if (h == nullptr)
            continue;
        if (!options_.dir.empty())
            renderer_.advance(h, g);
        if (preview_ && !(options_.panel && !options_.dir.empty()))
            preview_renderer_.advance(h, g);
    }
}

void FrameWriter::write(const FrameResult& f) {
    if (!error_.empty())
        return;
    try {
        // The frame before, not drawn: its needles still turn, as the host
        // turns them.
        if (passed_over_) {
            advance(*passed_over_);
            passed_over_.reset();
        }
        ++seen_;
        bool events = changed(f);
        if (options_.every <= 1 || seen_ == 1 || (seen_ - 1) % options_.every == 0 || events)
            draw(f);
        else
            passed_over_ = std::make_unique<FrameResult>(f);   // drawn after all if it is the last
    } catch (const std::exception& e) {
        error_ = e.what();
    }
}

void FrameWriter::finish() {
    if (!error_.empty())
        return;
    try {
        if (passed_over_) {
            draw(*passed_over_);
            passed_over_.reset();
        }
        if (preview_)
            preview_->finish(1000);
    } catch (const std::exception& e) {
        error_ = e.what();
    }
}

}  // namespace panelhost::render
