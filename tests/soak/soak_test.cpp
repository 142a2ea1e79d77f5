// A long run of the whole panel, as a hostile feed would fly it: every
// variable swept through hostile values, the texts changing every frame,
// every mouse area clicked and held in turn, the clock wrapping past 2^32 on
// the way. It must run to the end, keep its memory flat and write every
// trace line as JSON.
//
// ctest runs a short one; the long one is
//   SOAK_FRAMES=1000000 build/default/tests/test_soak
// which prints its figures (frames per second, memory at the start and the end).
#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <limits>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "panelhost/core/catalogue.h"
#include "panelhost/core/trace.h"
#include "tests/testbed/testbed.h"

namespace {

// Resident memory of this process, in KiB.
long resident_kib() {
    std::ifstream statm("/proc/self/statm");
    long pages = 0, resident = 0;
    statm >> pages >> resident;
    return resident * (::sysconf(_SC_PAGESIZE) / 1024);
}

unsigned soak_frames() {
    const char* env = std::getenv("SOAK_FRAMES");
    return env != nullptr ? static_cast<unsigned>(std::strtoul(env, nullptr, 10)) : 4000;
}

const double hostile[] = {std::numeric_limits<double>::quiet_NaN(),
                          std::numeric_limits<double>::infinity(),
                          -std::numeric_limits<double>::infinity(),
                          1e300,
                          -1e300,
                          4294967296.0,
                          -2147483649.0,
                          std::numeric_limits<double>::denorm_min(),
                          -0.0,
                          -1.0,
                          0.5,
                          65535.5,
                          3e9,
                          0.0};
const u32 bit_sets[] = {0, 0xFFFFFFFFu, 0x80000000u, 0x7FFFFFFFu, 0x12345678u, 0x9999u};

TEST(Soak, WholePanelHostileValuesClicksAndTextsEveryFrame) {
    const unsigned frames = soak_frames();
    testbed::TestBed bed;
    panelhost::Host& host = bed.host();
    struct Area {
        std::string gauge;
        std::size_t index;
        s32 x, y;
    };
    std::vector<Area> areas;
    for (GaugeHeader* g : host.installed()) {
        auto list = panelhost::Host::mouse_areas(g);
        for (std::size_t i = 0; i < list.size(); ++i)
            areas.push_back({g->name, i, list[i].rect->w / 2, list[i].rect->h / 2});
    }
    ASSERT_FALSE(areas.empty());

    // The clock starts a quarter of the run before it wraps.
    const u32 frame_ms = 55;
    u32 clock = 0u - static_cast<u32>(std::uint64_t(frames) * frame_ms / 4);
    std::string line, text;
    std::uint64_t bytes = 0, lines = 0;
    long memory_early = 0, memory_peak_late = 0;
    auto started = std::chrono::steady_clock::now();
    for (unsigned f = 0; f < frames; ++f) {
        // Every 50 frames, every variable to the next hostile value.
        if (f % 50 == 0) {
            unsigned k = f / 50;
            for (const auto& v : panelhost::catalogue()) {
                switch (v.carry) {
                case panelhost::Carry::Number:
                    host.vars().set_number(v.id, hostile[(k + v.id) % std::size(hostile)]);
                    break;
                case panelhost::Carry::Bits: host.vars().set_bits(v.id, bit_sets[(k + v.id) % std::size(bit_sets)]); break;
                case panelhost::Carry::Text: break;
                }
            }
        }
        // The texts change every frame, short and long in turn.
        for (const auto& v : panelhost::catalogue()) {
            if (v.carry != panelhost::Carry::Text)
                continue;
            text.assign((f * 37 + v.id) % 301, static_cast<char>(0x20 + (f + v.id) % 0xDF));
            host.vars().set_text(v.id, text);
        }
        host.set_clock(clock);
        panelhost::trace::frame_line(line, host.frame());
        ASSERT_TRUE(nlohmann::json::accept(line)) << "frame " << f + 1 << ": " << line.substr(0, 400);
        bytes += line.size();
        ++lines;
        // A click every 7 frames, a hold every 97, through every area in turn.
        if (f % 7 == 0 || f % 97 == 0) {
            const Area& a = areas[(f / 7) % areas.size()];
            panelhost::Click step;
            step.gauge = a.gauge;
            step.area = a.index;
            step.has_point = true;
            step.x = a.x;
            step.y = a.y;
            panelhost::ClickResult r;
            if (f % 97 == 0) {
                step.hold = true;
                step.repeats = 1 + f % 40;
                r = host.hold(a.gauge, a.index, step.repeats, a.x, a.y);
            } else {
                r = host.click(a.gauge, a.index, a.x, a.y);
            }
            panelhost::trace::click_line(line, step, r);
            ASSERT_TRUE(nlohmann::json::accept(line)) << "click after frame " << f + 1 << ": " << line.substr(0, 400);
            bytes += line.size();
            ++lines;
        }
        clock += frame_ms;
        if (f == frames / 10)
            memory_early = resident_kib();
        if (f > frames / 10 && (f & 1023) == 0)
            memory_peak_late = std::max(memory_peak_late, resident_kib());
    }
    memory_peak_late = std::max(memory_peak_late, resident_kib());
    double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
    std::printf("soak: %u frames, %llu trace lines (%.1f MB), all JSON, clock wrapped at frame %u; %.0f frames/s; "
                "memory %ld KiB at a tenth, at most %ld KiB after\n",
                frames, static_cast<unsigned long long>(lines), double(bytes) / 1e6, frames / 4, frames / seconds,
                memory_early, memory_peak_late);
    // Flat: what the run holds does not grow with its length (a little
    // allowance for the allocator's own bookkeeping).
    EXPECT_LE(memory_peak_late, memory_early + memory_early / 10 + 4096);
}

}  // namespace
