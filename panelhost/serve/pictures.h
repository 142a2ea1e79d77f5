// The live pictures: a session output that draws every frame once with the
// renderer and fans it out. Each viewer, once it has drawn the last picture
// it was sent, is sent the rectangles that changed since that picture (PNG)
// with the key events, call-outs, clicks and changed variables of the frames
// since; a browser that draws more slowly than the frames run skips pictures
// instead of falling behind. Nobody watching: nothing is drawn.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <nlohmann/json.hpp>
#include <string>
#include <utility>
#include <vector>

#include "panelhost/core/session.h"
#include "panelhost/render/render.h"
#include "panelhost/serve/server.h"

namespace panelhost::serve {

// A picture encoded as PNG in memory: the rectangle x, y, w, h of `img`.
std::string encode_png(const render::Image& img, int x, int y, int w, int h);

// The rectangles (x0, y0, x1, y1) inside `area` where `now` differs from
// `was`, each cut down to the pixels that differ: what a viewer is sent of a
// frame. Every differing pixel of `area` lies in one of them.
std::vector<std::array<int, 4>> changed_rects(const render::Image& was, const render::Image& now,
                                              const std::array<int, 4>& area);

// Hands a frame's messages to their viewers at once (Server::send): the
// same encoded message shared by every viewer it goes to; `picture` ones may
// be dropped for a viewer that is behind.
using Send = std::function<void(std::vector<Delivery>)>;

class Pictures : public Output {
public:
    Pictures(Host& host, Send send);

    // Server thread. A viewer that needs the whole picture (joined, fell
    // behind); `first_time` runs, with the lighting, under the lock the
    // pictures are gathered under, when the viewer is new: what it sends
    // goes before any picture.
    // `protocol`: wire::PICTURES, or wire::ANSWERS for a viewer that draws
    // the module's answers itself (sent every frame, never waiting for it).
    void join(ViewerId viewer, const std::function<void(bool night)>& first_time, unsigned protocol = 1);
    void leave(ViewerId viewer);
    // The viewer drew the picture of `frame`. True when frames ran while it
    // drew: their picture is due now (send_due on the frame thread).
    bool shown(ViewerId viewer, u32 frame);
    void set_night(bool night);
    bool night() const;

    // Frame thread: what feeds the frame's variables (a flight's time, a
    // stream's news), asked once a frame drawn and sent in each picture's
    // header as "source"; null: none.
    std::function<nlohmann::ordered_json()> source_note;

    // Frame thread.
    void frame(const FrameResult& f, const std::string& line) override;
    void click(const panelhost::Click& c, const ClickResult& r, const std::string& line) override;
    // Sends each viewer that has drawn its last picture what it gathered since.
    void send_due();

    // Figures for the benchmark. draw_ms: drawing the frames; encode_ms:
    // finding what changed and encoding and sending it; both the frame
    // thread's CPU time.
    struct Stats {
        std::uint64_t frames = 0, picture_bytes = 0, patches = 0, answer_bytes = 0, answer_messages = 0;
        double draw_ms = 0, encode_ms = 0, answers_ms = 0;   // answers_ms: finding and encoding the answers
    };
    Stats stats() const;

private:
    Host& host_;
    Send send_;

    // Shared between the threads.
    mutable std::mutex m_;
    // What each viewer has been sent and what it still needs.
    struct Watch {
        bool ready = true;    // has drawn the last picture it was sent
        bool whole = true;    // needs the whole picture (joined, fell behind, night changed)
        bool answers = false; // is sent the answers (wire::ANSWERS), not pictures
        u32 sent = 0;         // the frame of the last picture sent
        u32 from = 0;         // the first frame not yet sent
        std::vector<std::array<int, 4>> dirty;   // changed since the last picture sent
        nlohmann::ordered_json keys, sounds, clicks, vars;   // events and variables since
    };
    std::map<ViewerId, Watch> watch_;
    std::map<ViewerId, bool> greeted_;   // sent what a new viewer is sent first
    bool night_ = false;
    u32 gathered_frame_ = 0, gathered_clock_ = 0;   // the last frame drawn and gathered
    nlohmann::ordered_json gathered_source_;        // and what fed it (source_note)

    // Frame thread only.
    std::vector<std::pair<panelhost::Click, ClickResult>> clicks_;   // since the last frame
    render::Bitmaps bitmaps_;
    render::Renderer renderer_;
    render::CockpitCanvas canvas_;
    render::Image last_;   // the last frame's picture
    bool last_night_ = false, last_panel_lights_ = false;
    std::vector<std::string> var_values_;   // per catalogue entry, as last sent
    std::vector<std::string> gauges_;       // the hello's gauges, in its order
    std::vector<GaugeFrame> answers_;       // their answers in the last frame
    bool answers_night_ = false, answers_lights_ = false;
    u32 drawn_frame_ = 0;   // the frame last_ is the picture of
    // Sends the answers of the last frame: `events` (that frame's key events,
    // call-outs, clicks, changed variables) to those that have the frame
    // before, everything to those that need it whole. `delta`: the changes,
    // or empty to send only the whole ones (a joiner while paused).
    void send_answers(const nlohmann::ordered_json& events, const std::string& delta, std::vector<Delivery>& out);
    void send_due(std::vector<Delivery>& out);
    mutable std::mutex stats_m_;
    Stats stats_;
};

}  // namespace panelhost::serve
