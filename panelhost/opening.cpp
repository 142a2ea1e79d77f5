/*
 * Gathers what a session needs into one Opened, in an order set by dependence: the flight is built
 * from the scenario, and the scenario can be checked only against a loaded module. The first stage
 * to fail ends the opening with a message and an exit code, and out may by then hold the stages
 * that succeeded.
 */
#include "panelhost/opening.h"

#include <cstdio>

#include "panelhost/core/options.h"

namespace panelhost {

int open_session(const Opening& o, Opened& out) {
    auto fail = [&](int code, const std::string& message) {
        std::fprintf(stderr, "panelhost %s: %s\n", o.command, message.c_str());
        return code;
    };
    Scenario& scenario = out.scenario;
    // A scenario file takes precedence: gauges is not looked at when both are given.
    if (!o.scenario.empty()) {
        try {
            scenario = load_scenario(o.scenario);
        } catch (const ScenarioError& e) {
            return fail(2, e.what());
        }
    } else if (!o.gauges.empty()) {
        scenario.all_gauges = false;
        if (std::string error = gauge_names("--gauges", o.gauges, scenario.gauges); !error.empty())
            return fail(2, error);
    }
    if (std::string error = use_sim_root(o.command, o.sim_root); !error.empty())
        return fail(2, error);
    try {
        if (!o.flight.file.empty())
            out.flight = std::make_unique<flight::FlightRun>(o.flight, scenario);
    } catch (const flight::FlightError& e) {
        return fail(e.exit_code, e.what());
    }
    try {
        out.host = std::make_unique<Host>(load_module(o.module));
    } catch (const LoadError& e) {
        return fail(2, e.what());
    }
    try {
        check_scenario(scenario, *out.host);
    } catch (const ScenarioError& e) {
        // Without a scenario the only thing to check is --gauges.
        std::string what = e.what();
        // The option's name replaces the text up to the first colon: 'x: no such gauge' becomes
        // '--gauges: no such gauge'.
        return fail(2, o.scenario.empty() ? "--gauges: " + what.substr(what.find(':') + 2) : what);
    }
    for (const auto& w : scenario.warnings)
        std::fprintf(stderr, "panelhost %s: warning: %s\n", o.command, w.c_str());
    return -1;
}

}  // namespace panelhost
