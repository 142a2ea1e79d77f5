// Runs a checked scenario on a host: sets up the host window and the
// variables, starts the module, installs the gauges, then plays the steps on
// the virtual clock, handing each trace line to a sink.
//
// The clock. It always reads the time at which the next frame will run. It
// starts at the scenario's clock_ms; a frame runs at it and moves it on by
// frame_ms; clicks and holds happen at it (between the last frame and the
// next); wait_ms moves it on without frames. It is the module's 32-bit
// millisecond count and wraps past 2^32 like the real one.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "panelhost/core/host.h"
#include "panelhost/core/scenario.h"

namespace panelhost {

struct RunHooks {
    // Each trace line (JSON, no newline), in order.
    std::function<void(const std::string& line)> trace;
    // Not empty: the frames' lines hold these gauges' elements alone.
    std::vector<std::string> trace_gauges;
    // After each frame, with what it answered (for drawing, progress ...).
    std::function<void(const FrameResult& frame)> after_frame;
    // Before each frame, click and hold, with the clock's advance since the
    // scenario began (unwrapped): a live run waits here for the real clock.
    std::function<void(std::uint64_t span_ms)> wait_until;
};

struct RunSummary {
    u32 frames = 0;
    u32 clicks = 0;            // clicks and holds
    u32 start_ms = 0;          // the clock when the scenario began
    u32 end_ms = 0;            // the clock when it ended (wrapped)
    std::uint64_t span_ms = 0; // end - start, unwrapped
};

// Host window, variables, start routine, gauges: everything before the steps.
// Leaves the clock at the scenario's clock_ms.
void prepare_scenario(Host& host, const Scenario& s);

// Plays the steps (after prepare_scenario). Does not call the end routine.
RunSummary play_scenario(Host& host, const Scenario& s, const RunHooks& hooks);

// Sets one variable as a scenario gives it.
void apply_setting(Variables& vars, const VarSetting& v);

}  // namespace panelhost
