// The cockpit clock on its own panel, with the simulator's clock run on by
// the test: the seconds (variable 0x5) come round every minute, and the
// gauge sees them only at the frames the test runs.
#pragma once

#include <cstdint>
#include <string>

#include "gauges/clock/clock.h"
#include "module/variables.h"
#include "tests/testbed/testbed.h"

namespace clock_test {

using testbed::TestBed;

// CLK elements by their place in the chain.
using enum clk::Element;

// Mouse areas.
enum ClkArea : int {
    CHR_BUTTON = 0,
    RESET_KNOB = 1,
    MODE_SELECTOR = 2,
};

struct Clock {
    TestBed bed{{"CLK"}};
    // Simulator time in milliseconds; the seconds variable is its remainder
    // in the minute.
    std::int64_t sim_ms = 0;

    double seconds() const { return static_cast<double>(sim_ms % 60000) / 1000.0; }

    // One frame at the current simulator time.
    Clock& frame() {
        bed.set(VAR_SECONDS, seconds()).frame(static_cast<u32>(sim_ms));
        return *this;
    }
    // Puts the simulator's seconds at `s` within the current minute (moving
    // on to the next minute if `s` has passed) and runs a frame.
    Clock& at(double s) {
        std::int64_t target = sim_ms - sim_ms % 60000 + static_cast<std::int64_t>(s * 1000);
        if (target < sim_ms)
            target += 60000;
        sim_ms = target;
        return frame();
    }
    // Runs the simulator on by `seconds`, a frame every `step` seconds.
    Clock& run(double seconds, double step = 1) {
        const std::int64_t end = sim_ms + static_cast<std::int64_t>(seconds * 1000);
        const std::int64_t dt = static_cast<std::int64_t>(step * 1000);
        while (sim_ms + dt <= end) {
            sim_ms += dt;
            frame();
        }
        return *this;
    }

    void press(int area) { bed.click("CLK", area); }
    void start_stop() { press(CHR_BUTTON); }
    void reset() { press(RESET_KNOB); }
    void turn_mode_knob() { press(MODE_SELECTOR); }

    // The lower window as the pilot reads it, e.g. "01:30".
    std::string lower() const { return bed.element("CLK", LOWER_LEFT).text + bed.element("CLK", LOWER_RIGHT).text; }
    std::string gmt() const { return bed.element("CLK", GMT_HOURS).text + bed.element("CLK", GMT_MINUTES).text; }
    double hand() const { return bed.element("CLK", SECOND_HAND).value; }

    ClockTimer& et() { return bed.global(MODULE_GLOBAL(clk_et)); }
    ClockTimer& chr() { return bed.global(MODULE_GLOBAL(clk_chr)); }
    int& mode() { return bed.global(MODULE_GLOBAL(clk_display_mode)); }
};

}  // namespace clock_test
