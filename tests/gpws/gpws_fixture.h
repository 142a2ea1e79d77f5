// A GPWS on its own panel, flown by setting what its sensors read.
#pragma once

#include <string>
#include <vector>

#include "gauges/gpws/gpws.h"
#include "module/cockpit_state.h"
#include "module/variables.h"
#include "tests/testbed/testbed.h"

namespace gpws_test {

constexpr double FPM_PER_VS_UNIT = 0.76884375;
constexpr double GEAR_DOWN = 16383;
constexpr double FLAPS_FULL = 16383;

// Element numbers of the GPWS chain.
using enum gpws::Element;

// Mouse areas of the GPWS panel.
constexpr std::size_t TEST_BUTTON = 0;
constexpr std::size_t GS_CANCEL_BUTTON = 1;

// What the sensors read in one frame. The defaults are a stabilised
// approach: gear down, full flap, 140 kt, no glide slope.
struct Flight {
    double height = 0;              // radio altitude, ft
    double vertical_speed = 0;      // ft/min
    double speed = 140;             // kt
    double flaps = FLAPS_FULL;
    double gear = GEAR_DOWN;
    double gs_received = 0;
    double gs_deviation = 0;
};

struct Gpws {
    testbed::TestBed bed{{"GPWS"}};

    // Sets the sensors. The radio altitude is what the EADI publishes; here
    // the test publishes it.
    Gpws& fly(const Flight& f) {
        bed.global(MODULE_GLOBAL(radio_altitude)) = f.height;
        bed.set(VAR_VERTICAL_SPEED, f.vertical_speed / FPM_PER_VS_UNIT)
            .set(VAR_AIRSPEED, f.speed)
            .set(VAR_FLAPS, f.flaps)
            .set(VAR_GEAR_LEFT, f.gear)
            .set(VAR_GS_RECEIVED, f.gs_received)
            .set(VAR_GS_DEVIATION, f.gs_deviation);
        return *this;
    }

    const testbed::FrameResult& frame(u32 clock_ms) { return bed.frame(clock_ms); }

    bool pull_up_lit() const { return bed.element("GPWS", PULL_UP_LAMP).value == 0.0; }
    bool below_gs_lit() const { return bed.element("GPWS", BELOW_GS_LAMP).value == 0.0; }
    std::vector<std::string> sounds() const { return bed.sounds(); }

    void press_test() { bed.click("GPWS", TEST_BUTTON); }
    void press_gs_cancel() { bed.click("GPWS", GS_CANCEL_BUTTON); }

    int& gs_inhibit() { return bed.global(MODULE_GLOBAL(gpws_gs_inhibit)); }
    double& test_running() { return bed.global(MODULE_GLOBAL(gpws_test_running)); }
};

// The call-out heard in a frame, "" for none, as a one-element list.
inline std::vector<std::string> callout(const std::string& name) {
    return name.empty() ? std::vector<std::string>{} : std::vector<std::string>{name};
}

}  // namespace gpws_test
