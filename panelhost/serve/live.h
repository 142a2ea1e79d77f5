// The live cockpit: a session's input and output that the web page drives
// and watches. As an input it applies what viewers did (clicks, held buttons,
// variable edits) before the next frame, plays a scenario if one was given,
// and holds the frames while paused. As an output it draws every frame with
// the renderer and sends each viewer, once it has drawn the last picture it
// was sent, the rectangles that changed since that picture (PNG) with the key
// events, call-outs and changed variables of the frames since; a browser that
// draws more slowly than the frames run skips pictures instead of falling
// behind. It keeps the session's trace and a scenario of what was done for
// the Record button.
//
// Wire messages (the README lists them as a contract):
//   viewer -> panelhost, JSON text, each with an optional "seq" number:
//     {"step": STEP}            a scenario step: {"vars": {...}}, {"click": {...}} or {"hold": {...}}
//     {"press": CLICK}          the button held on an area (as a click's object); {"release": true} lets go
//     {"pause": true|false}     {"advance": 1} runs one frame while paused; {"speed": 0.1..10}
//     {"night": true|false}
//     {"fly": {"pitch": -1..1}}  with a flight: the yoke (1 full nose up); {"fly": {"power": 0..1}} both
//                               power levers; {"fly": {"gear": "toggle"}}; {"fly": {"flaps": 1 | -1}} a detent
//     {"shown": FRAME}          the picture of FRAME is drawn: send the next (no "seq", no reply)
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

#include <array>
#include <atomic>
#include <chrono>
#include <map>
#include <condition_variable>
#include <cstdio>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <nlohmann/json.hpp>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "panelhost/core/session.h"
#include "panelhost/render/render.h"
#include "panelhost/serve/server.h"

namespace panelhost::serve {

// A picture encoded as PNG in memory: the rectangle x, y, w, h of `img`.
std::string encode_png(const render::Image& img, int x, int y, int w, int h);

// What the server handed over: a parsed, checked request from a viewer.
struct Command {
    enum Kind { Vars, Click, Press, Release, Left, Fly } kind = Vars;
    ViewerId viewer = 0;
    long long seq = -1;
    std::vector<VarSetting> vars;
    panelhost::Click click;
    std::vector<KeyEvent> fly;   // the pilot's hands on the page's controls
};

struct LiveOptions {
    const Scenario* scenario = nullptr;   // played live; null: the panel idles
    Scenario setup;                       // gauges, clock, frame interval, host window, starting variables
    std::string sim_root;                 // where the call-outs are, for the page to play them
    bool quiet = false;
    // With a flight (an input of the session of its own): the key events of
    // the page's controls (pitch, power, gear, flaps) go to `fly`, as the
    // cockpit's own go to the flight. The flight answers the key events, so
    // the stand-in answers are not given. Null: no flight, the controls are
    // refused.
    std::function<void(const KeyEvent&)> fly;
};

class Live : public Input, public Output {
public:
    Live(Host& host, LiveOptions options);
    ~Live() override;
    void attach(Server* server) { server_ = server; }

    // Server thread.
    Response get(const std::string& path);
    void message(ViewerId viewer, const std::string& text);
    void needs_picture(ViewerId viewer);
    void left(ViewerId viewer);

    // Any thread: ends the session at the next frame.
    void stop();

    // Frame thread. Waits for the real clock itself (the session runs
    // without a pacer), applying what viewers do while it waits.
    bool before_frame(Session& s) override;
    void frame(const FrameResult& f, const std::string& line) override;
    void click(const Click& c, const ClickResult& r, const std::string& line) override;
    void vars(const std::vector<VarSetting>& v) override;
    void wait(u32 ms) override;

    // Figures for the benchmark. draw_ms: drawing the frames; encode_ms:
    // finding what changed and encoding and sending it; both the frame
    // thread's CPU time.
    struct Stats {
        std::uint64_t frames = 0, picture_bytes = 0, patches = 0;
        double draw_ms = 0, encode_ms = 0;
    };
    Stats stats() const;

private:
    void reply(ViewerId viewer, const std::string& json);
    // The key events a "fly" message asks for, or why it is refused.
    std::vector<KeyEvent> fly_events(const nlohmann::ordered_json& what, std::string& error) const;
    void apply(Session& s, Command& c);
    std::string hello() const;
    std::string state() const;
    void send_state();
    void send_pictures(const FrameResult& f);   // draws the frame, gathers it for every viewer
    void send_due();   // sends each viewer that has drawn its last picture what it gathered since
    void record_line(const std::string& line);

    Host& host_;
    LiveOptions options_;
    Server* server_ = nullptr;
    std::unique_ptr<ScenarioInput> scenario_;
    std::string hello_layout_;   // the layout, areas and variables, written once

    // Shared between the threads.
    mutable std::mutex m_;
    std::condition_variable wake_;
    std::deque<Command> commands_;
    // What each viewer has been sent and what it still needs.
    struct Watch {
        bool ready = true;    // has drawn the last picture it was sent
        bool whole = true;    // needs the whole picture (joined, fell behind, night changed)
        u32 sent = 0;         // the frame of the last picture sent
        u32 from = 0;         // the first frame not yet sent
        std::vector<std::array<int, 4>> dirty;   // changed since the last picture sent
        nlohmann::ordered_json keys, sounds, clicks, vars;   // events and variables since
    };
    std::map<ViewerId, Watch> watch_;
    std::set<ViewerId> greeted_;   // sent the hello
    bool paused_ = false;
    bool advance_ = false;
    bool stopping_ = false;
    bool night_ = false;
    bool scenario_done_ = false;
    std::atomic<double> speed_{1.0};
    // The real clock: frames are due counted from this moment and clock span.
    bool anchor_set_ = false;
    std::chrono::steady_clock::time_point anchor_time_;
    std::uint64_t anchor_span_ = 0;
    double anchor_speed_ = 1.0;
    u32 frame_ = 0, clock_ms_ = 0;
    u32 gathered_frame_ = 0, gathered_clock_ = 0;   // the last frame drawn and gathered
    bool send_now_ = false;   // a viewer drew its picture while frames it has not seen ran

    // The recording: the trace and the scenario of what was done, both in
    // temporary files (a long session does not grow in memory).
    mutable std::mutex record_m_;
    SpillFile trace_;
    ScenarioRecorder recorder_;

    // Frame thread only.
    bool acted_ = false;   // a viewer clicked or edited since the last frame: run it as soon as may be
    std::optional<Click> held_;
    ViewerId held_by_ = 0;
    bool held_repeats_ = false;
    std::vector<std::pair<Click, ClickResult>> clicks_;   // since the last frame
    std::vector<std::pair<ViewerId, long long>> acks_;           // applied since the last frame
    std::vector<VarSetting> answers_;   // the simulator's answers to key events, set before the next frame
    render::Bitmaps bitmaps_;
    render::Renderer renderer_;
    render::CockpitCanvas canvas_;
    render::Image last_;   // the last frame's picture
    bool last_night_ = false, last_panel_lights_ = false;
    std::vector<std::string> var_values_;   // per catalogue entry, as last sent
    std::map<std::string, std::string> sounds_;   // call-out name -> WAV file
    mutable std::mutex stats_m_;
    Stats stats_;
};

}  // namespace panelhost::serve
