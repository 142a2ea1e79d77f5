// The live cockpit's site: what the web page asks for over HTTP (the page,
// its sounds, one gauge alone, the session's recording) and says over its
// WebSocket, read and checked here and handed on: viewers' requests to the
// session's driver, what they have drawn to the pictures. The server
// (server.h) keeps the tokens and the limits; the site keeps what each
// path and message means.
//
// Wire messages (docs/serve.md lists them as a contract):
//   viewer -> panelhost, JSON text, each with an optional "seq" number:
//     {"step": STEP}            a scenario step: {"vars": {...}}, {"click": {...}} or {"hold": {...}}
//     {"press": CLICK}          the button held on an area (as a click's object); {"release": true} lets go
//     {"pause": true|false}     {"advance": 1} runs one frame while paused; {"speed": 0.1..10}
//     {"night": true|false}
//     {"fly": {"pitch": -1..1}}  with a flight: the yoke (1 full nose up); {"fly": {"power": 0..1}} both
//                               power levers; {"fly": {"gear": "toggle"}}; {"fly": {"flaps": 1 | -1}} a detent
//     {"shown": FRAME}          the picture of FRAME is drawn: send the next (no "seq", no reply)
//     {"restart": true}         the scenario and the flight from their beginning (refused for a live stream)
//   /ws?protocol=2: the answers (wire.h) every frame instead of pictures; no "shown"
//   panelhost -> viewer:
//     text {"type": "hello", ...}   layout, gauges, mouse areas, variables, state
//     text {"type": "ack", "seq": n, "frame": f}   applied; frame f is the first to show it
//     text {"type": "error", "seq": n, "message": "..."}
//     text {"type": "state", ...}   paused, speed, night, scenario
//     binary: u32 little-endian header length, the header (JSON: frame, from, clock_ms, patches [x, y, w,
//             h, bytes], key_events, sounds, clicks, vars, full), then each patch's PNG in order. The
//             picture is FRAME's; it holds the frames from FROM to FRAME (the ones since the viewer's last
//             picture), their events and their variables' last values. The next follows "shown".
#pragma once

#include <chrono>
#include <map>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "panelhost/serve/driver.h"
#include "panelhost/serve/messages.h"
#include "panelhost/serve/pictures.h"
#include "panelhost/serve/server.h"

namespace panelhost::serve {

class Site {
public:
    struct Options {
        const Scenario* scenario = nullptr;   // the scenario played, for the page to name
        u32 frame_ms = 55;
        std::string sim_root;                 // where the call-outs are, for the page to play them
    };
    Site(Host& host, Options options, Driver& driver, Pictures& pictures, const Recording& recording);
    // Where the site's answers go: through the server, or (a test) to these.
    void attach(Server* server);
    void answer_with(Reply reply, std::function<void(const std::string&)> broadcast);
    // The server's handlers, each calling the site on the server's thread.
    ServerHandlers handlers();

    // `target`: the path and its query.
    Response get(const std::string& target);
    void message(ViewerId viewer, const std::string& text);
    // A viewer's socket opened at `target`: its wire protocol (?protocol=N).
    void opened(ViewerId viewer, const std::string& target);
    void needs_picture(ViewerId viewer);
    void left(ViewerId viewer);

    // {"type": "state", ...} as JSON text.
    std::string state() const { return state(pictures_.night()); }
    std::string state(bool night) const;
    void send_state();

private:
    void reply(ViewerId viewer, const std::string& json);

    Host& host_;
    Options options_;
    Driver& driver_;
    Pictures& pictures_;
    const Recording& recording_;
    Reply reply_;
    std::function<void(const std::string&)> broadcast_;
    // A file served at /web/HASH/NAME (HASH its content's), kept by the
    // browser for good: its address.
    std::string serve_by_hash(const std::string& name, const std::string& type, const std::string& body);

    std::string hello_layout_;   // the hello with the layout, areas and variables, written once
    std::string hello_small_;    // the hello naming the layout's file instead
    std::string hello_answers_;  // what a viewer of the answers is told besides
    std::map<ViewerId, unsigned> protocols_;   // each viewer's wire protocol; 0: refused
    // The page's WebAssembly cockpit, from the web build beside panelhost's.
    struct WebFile {
        std::string type, body;
    };
    std::map<std::string, WebFile> web_;   // path -> file
    std::string web_missing_;             // why there is none
    std::map<std::string, std::string> sounds_;   // call-out name -> WAV file
    std::chrono::steady_clock::time_point night_changed_{};   // server's thread only
};

// The night lighting redraws the whole cockpit for every viewer.
constexpr std::chrono::milliseconds NIGHT_AT_MOST_EVERY{250};

}  // namespace panelhost::serve
