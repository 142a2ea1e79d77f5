// Drawing the whole 26-gauge cockpit for one frame, against the floor of
// merely copying every gauge's background bitmap once. Frames per second
// are reported as items per second.
#include <benchmark/benchmark.h>

#include <cmath>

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

// Frame after frame on one kept picture, as a live page draws, through a
// descending turn: altitude, airspeed, heading, pitch and roll change every
// frame, so the attitude, heading and map displays and the standby
// instruments are drawn again each time, the steady panels not. The frames
// themselves are not timed.
void BM_RenderPanel(benchmark::State& state) {
    Cockpit c;
    panelhost::render::Lighting light;
    panelhost::render::CockpitCanvas canvas;
    u32 clock = 1000;
    double k = 0;
    std::size_t redrawn = 0;
    for (auto _ : state) {
        state.PauseTiming();
        k += 1;
        c.bed.set(0x4a, 12340 - 2.5 * k).set(0x3d, 162 + 0.05 * k).set(0x54, std::fmod(75 + 0.1 * k, 360));
        c.bed.set(0x4e, 5 + std::sin(k / 40)).set(0x50, 15 * std::cos(k / 60));
        c.bed.frame(clock += 55);
        state.ResumeTiming();
        const auto& img = canvas.draw(c.renderer, c.bed.host(), c.bed.last(), light);
        benchmark::DoNotOptimize(img.px.data());
        redrawn += canvas.changed().size();
    }
    state.SetItemsProcessed(state.iterations());
    state.counters["gauges_redrawn"] =
        benchmark::Counter(static_cast<double>(redrawn), benchmark::Counter::kAvgIterations);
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
