// What one frame of the whole panel costs: all 26 gauges' callbacks and
// element updates in-process, no drawing; and what writing it to the trace
// adds. Every gauge that lands shows up here.
#include <benchmark/benchmark.h>

#include "panelhost/core/trace.h"
#include "tests/testbed/testbed.h"

namespace {

// An airliner on a stabilised approach, so that most lamps, tapes and texts
// have something to show.
void approach(testbed::TestBed& bed) {
    bed.set(0x49, 400.0)          // altitude, m
        .set(0x4a, 1312.0)        // indicated altitude, ft
        .set(0x3d, 128.0)         // airspeed, kt
        .set(0x41, -700.0 / 0.76884375)
        .set(0x4e, 2.5)
        .set(0x50, -3.0)
        .set(0x4f, 357.0)
        .set(0x54, 87.0)
        .set(0x2d, 90.0)
        .set(0x28, -12.0)
        .set(0x29, -20.0)
        .set(0x2c, 1.0)
        .set(0x31, 1.0)
        .set(0xa, 1.0)
        .set(0x149, 12000.0)
        .set(0x14d, 16383.0)
        .set(0x14c, 16383.0)
        .set(0x14e, 16383.0)
        .set(0x270, 88.0)
        .set(0x283, 88.5)
        .set(0x194, 6000.0)
        .set(0x1bb, 6100.0);
    bed.set_bits(0x2e, 0x80).set_bits(0x18, 0x1090).set_text(0x2f, "IKLO").set_text(0x347, "KORVA");
}

void BM_FullPanelFrame(benchmark::State& state) {
    testbed::TestBed bed;
    approach(bed);
    u32 clock = 1000;
    for (auto _ : state) {
        clock += 55;
        bed.host().set_clock(clock);
        const auto& f = bed.host().frame();
        benchmark::DoNotOptimize(&f);
    }
    state.SetItemsProcessed(state.iterations());
    state.counters["gauges"] = static_cast<double>(bed.host().installed().size());
}
BENCHMARK(BM_FullPanelFrame);

void BM_FullPanelFrameWithTraceLine(benchmark::State& state) {
    testbed::TestBed bed;
    approach(bed);
    u32 clock = 1000;
    std::size_t bytes = 0;
    std::string line;
    for (auto _ : state) {
        clock += 55;
        bed.host().set_clock(clock);
        panelhost::trace::frame_line(line, bed.host().frame());
        bytes += line.size() + 1;
        benchmark::DoNotOptimize(line.data());
    }
    state.SetBytesProcessed(static_cast<int64_t>(bytes));
}
BENCHMARK(BM_FullPanelFrameWithTraceLine);

}  // namespace
