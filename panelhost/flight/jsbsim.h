// JSBSim as a child process feeding the cockpit over UDP. panelhost opens a
// UDP socket on 127.0.0.1 first (JSBSim sends its header datagram once, at
// start), writes an output directive naming the feed's properties (mapping.h)
// and that port, then starts JSBSim on the flight script with our aircraft's
// root folder. A reader thread drains the socket into memory as fast as the
// datagrams come, so that JSBSim running hundreds of times faster than real
// time loses none. Stopping ends the child by its process id and waits for it.
#pragma once

#include <memory>
#include <string>

#include "panelhost/flight/feed.h"

namespace panelhost::flight {

struct JsbsimOptions {
    std::string program;   // empty: JSBSIM from the environment, /usr/games/JSBSim, /usr/local/games/JSBSim
    std::string root;      // the folder holding aircraft/ (our resources/)
    std::string script;    // the flight: a JSBSim script
    double rate_hz = 20;   // samples a second
    bool realtime = false; // JSBSim paces itself to the real clock
    bool held = false;     // JSBSim starts held (--suspend) and flies only the steps asked of it
                           // on its input port ("iterate N"): in step with the frames
    int input_port = 0;    // > 0: JSBSim also listens for commands on this TCP port of the machine
                           // (a copy of the aircraft folder gets the input directive)
};

// Where JSBSim is, or a FlightError (2) naming the package that has it.
std::string find_jsbsim(const std::string& given);

// The time step of a JSBSim script (its run element's dt), or a FlightError (2).
double script_time_step(const std::string& script);

// Starts JSBSim; the source's first call to next() waits for its header.
std::unique_ptr<SampleSource> start_jsbsim(const JsbsimOptions& o);

}  // namespace panelhost::flight
