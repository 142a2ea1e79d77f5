// What `panelhost run` and `panelhost serve` open before their session, once
// for both: the scenario read (or, for a panel without one, its gauges), the
// call-outs' folder chosen, the flight checked (not started), the module
// loaded and the scenario checked against it, the scenario's warnings said.
// Nothing runs yet: a refusal leaves nothing behind.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "panelhost/core/host.h"
#include "panelhost/core/scenario.h"
#include "panelhost/flight/flight_run.h"

namespace panelhost {

struct Opening {
    const char* command = "run";   // names the command in what it says
    std::string scenario;          // the file; empty: a panel without one
    std::string gauges;            // without a scenario: these gauges, comma-separated (empty: all)
    std::string module;
    std::string sim_root;
    flight::FlightOptions flight;  // flight.file empty: no flight
};

struct Opened {
    Scenario scenario;             // checked: its gauges resolved
    std::unique_ptr<flight::FlightRun> flight;   // null without a flight
    std::unique_ptr<Host> host;    // the module loaded, not started
    std::vector<std::string> trace_gauges;   // run --trace-gauges: the frames' lines hold these alone
};

// Opens everything `o` names into `out`. Returns -1 when all is open,
// otherwise the exit code, having said why on standard error.
int open_session(const Opening& o, Opened& out);

}  // namespace panelhost
