// FlightGear feeding the cockpit over UDP. FlightGear's generic protocol
// sends one comma-separated line per datagram, in the order of the chunks of
// a protocol file (resources/flightgear/korvanel.xml), which is written from
// the mapping table (mapping.h): its elapsed time, whether its model is
// ready, its altitude, then every feed property under FlightGear's
// /fdm/jsbsim/ tree.
//
//     fgfs --generic=socket,out,10,127.0.0.1,5510,udp,korvanel
//     panelhost run SCENARIO.json --flight udp:5510
//
// FlightGear does not say when a flight begins or ends: panelhost listens
// first, waits for the first datagram (FlightGear takes 13-40 s to start),
// drops the samples sent before its flight model runs (FlightGear sends
// for half a minute before, and altitude -9999 ft until the model is
// placed), counts the flight's time from the first sample after that, and
// takes a silence after the samples (30 s: FlightGear drawing in software
// stalls for seconds while it loads scenery) as the flight's end.
#pragma once

#include <chrono>
#include <memory>
#include <string>
#include <vector>

#include "panelhost/flight/feed.h"

namespace panelhost::flight {

// The FlightGear property of each column, time first.
struct FlightGearChunk {
    std::string label;   // the feed's name for the column: "Time", a feed property, or the readiness check
    std::string node;    // FlightGear's property
};

// The readiness columns: whether FlightGear's flight model has started (0
// for the first half minute or so of datagrams) and FlightGear's own
// altitude (-9999 ft until its model is placed).
extern const char* const flightgear_ready_label;
extern const char* const flightgear_altitude_label;

const std::vector<FlightGearChunk>& flightgear_chunks();

// The protocol file's text, as resources/flightgear/korvanel.xml ships it
// (`panelhost flightgear-protocol` prints it).
std::string flightgear_protocol_xml();

// "udp:PORT" (on 127.0.0.1) or "udp:ADDRESS:PORT"; port 0 is any free one.
bool is_udp_flight(const std::string& file);

struct UdpListen {
    std::string address = "127.0.0.1";
    int port = 0;
};
// Reads "udp:..."; a FlightError (2) says what is wrong with it.
UdpListen parse_udp_flight(const std::string& file);

struct FlightGearOptions {
    UdpListen listen;
    // How long to wait for the first sample with the model ready.
    // Measured here: 140 s to the first datagram, 30 s more to the first
    // sample with its flight model running, on a busy machine.
    std::chrono::milliseconds first_wait{std::chrono::seconds(400)};
    // A silence this long after samples came is the end of the flight.
    std::chrono::milliseconds end_silence{std::chrono::seconds(30)};
    const char* command = "run";   // the command listening, naming it in what it says
};

// Listens at once (a port in use is a FlightError 2); samples come from next().
// Port 0 takes any free one and says which.
std::unique_ptr<SampleSource> listen_flightgear(const FlightGearOptions& o);

// The same stream read as it comes, for a live screen: next() never waits
// (has_next() says whether a sample is there), a silence is not the end (the
// stream may come again), a malformed datagram is left out and counted
// rather than stopping the screen, and a clock that goes back (FlightGear
// restarted) goes on from the newest sample before it.
std::unique_ptr<LiveSource> listen_flightgear_live(const FlightGearOptions& o);

}  // namespace panelhost::flight
