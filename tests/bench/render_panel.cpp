// Drawing the whole 26-gauge cockpit for one frame, against the floor of
// merely copying every gauge's background bitmap once. Frames per second
// are reported as items per second.
#include <benchmark/benchmark.h>

#include "panelhost/render/render.h"
#include "tests/testbed/testbed.h"

namespace {

struct Cockpit {
    testbed::TestBed bed;
    panelhost::render::Bitmaps bitmaps{bed.host().module()};
    panelhost::render::Renderer renderer{bitmaps};
    Cockpit() {
        bed.set(0x3d, 162).set(0x4a, 12340).set(0x4e, 5).set(0x50, 15).set(0x54, 75).set(0x53, 75).set(0xa, 1);
        bed.frame(1000);
    }
};

// Frame after frame on one kept picture, as a live page draws.
void BM_RenderPanel(benchmark::State& state) {
    Cockpit c;
    panelhost::render::Lighting light;
    panelhost::render::CockpitCanvas canvas;
    for (auto _ : state) {
        const auto& img = canvas.draw(c.renderer, c.bed.host(), c.bed.last(), light);
        benchmark::DoNotOptimize(img.px.data());
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_RenderPanel)->Unit(benchmark::kMillisecond);

// A new picture each frame, as panelhost render and --frames draw.
void BM_RenderPanelNewPicture(benchmark::State& state) {
    Cockpit c;
    panelhost::render::Lighting light;
    for (auto _ : state) {
        auto img = panelhost::render::draw_panel(c.renderer, c.bed.host(), c.bed.last(), light);
        benchmark::DoNotOptimize(img.px.data());
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_RenderPanelNewPicture)->Unit(benchmark::kMillisecond);

void BM_CopyBackgrounds(benchmark::State& state) {
    Cockpit c;
    const auto& layout = panelhost::render::default_layout();
    panelhost::render::Image canvas(layout.w, layout.h);
    std::array<int, 4> all = {0, 0, canvas.w, canvas.h};
    for (auto _ : state) {
        for (const auto& p : layout.gauges) {
            GaugeHeader* g = c.bed.host().gauge(p.gauge);
            const auto* b = c.bitmaps.find(g->elements[0]->bitmap);
            panelhost::render::blit(b->argb(false), canvas, p.x, p.y, all);
        }
        benchmark::DoNotOptimize(canvas.px.data());
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_CopyBackgrounds)->Unit(benchmark::kMillisecond);

}  // namespace
