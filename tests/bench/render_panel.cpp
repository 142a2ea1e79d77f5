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

// The attitude display's sphere turned and drawn through its window, as
// each frame of a banked turn draws it, by the turned loop at each width the
// processor runs (the argument: pixels mixed at once). Pixels drawn a second
// are reported as items per second.
void BM_TurnedSphere(benchmark::State& state) {
    namespace render = panelhost::render;
    const auto lanes = static_cast<render::Lanes>(state.range(0));
    const render::Lanes widest = render::turned_lanes();
    if (!render::use_turned_lanes(lanes)) {
        state.SkipWithError("this processor cannot mix that many pixels at once");
        return;
    }
    Cockpit c;
    ElementHeader* sphere = nullptr;
    for (ElementHeader* e : panelhost::Host::chain(c.bed.host().gauge("EADI")))
        if (sphere == nullptr && e->kind == ELEMENT_SPRITE)
            sphere = e;
    const auto* pic = c.bitmaps.find(sphere->bitmap);
    const auto* window = c.bitmaps.find(sphere->bitmap + 1);
    const render::Image& src = pic->argb(true);
    render::Image canvas(window->w, window->h);
    const auto cover = render::coverage(src);
    const std::array<int, 4> all = {0, 0, canvas.w, canvas.h};
    double roll = 0;
    for (auto _ : state) {
        roll += 0.7;
        double a = std::cos(roll * M_PI / 180), b = std::sin(roll * M_PI / 180);
        render::Affine m{a, -b, b, a, canvas.w / 2.0 - (a * src.w / 2.0 - b * src.h / 2.0),
                         canvas.h / 2.0 - (b * src.w / 2.0 + a * src.h / 2.0)};
        render::blit_affine(src, canvas, m, all, 256, &cover);
        benchmark::DoNotOptimize(canvas.px.data());
    }
    state.SetItemsProcessed(state.iterations() * int64_t(canvas.px.size()));
    render::use_turned_lanes(widest);
}
BENCHMARK(BM_TurnedSphere)->Arg(2)->Arg(8)->Arg(16)->Unit(benchmark::kMicrosecond);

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
