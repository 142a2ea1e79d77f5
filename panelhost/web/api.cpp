// The cockpit in a page: the module, the host's core and the renderer behind
// a small C API that JavaScript calls (korvanel.js). A scenario's text is
// opened as `panelhost run` opens a file, played a frame at a time, and each
// step hands back the trace lines `panelhost run --trace` writes for it; the
// cockpit is drawn into an RGBA picture the page puts on its canvas; the
// pilot's clicks between frames go through the same session and trace.
//
// One cockpit at a time (the host's services reach one current host).
#include <algorithm>
#include <cstdint>
#include <cstring>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "panelhost/core/host.h"
#include "panelhost/core/options.h"
#include "panelhost/core/scenario.h"
#include "panelhost/core/session.h"
#include "panelhost/core/system.h"
#include "panelhost/flight/flight_run.h"
#include "panelhost/render/render.h"
#include "panelhost/serve/wire.h"
#include "platform/posix/posix_audio.h"

#define KV_EXPORT extern "C" __attribute__((used, visibility("default")))

namespace {

using namespace panelhost;

// The trace lines a step wrote, each ending in a newline.
struct Lines : TraceOutput {
    std::string text;
    Lines() : TraceOutput([this](const std::string& line) { text += line, text += '\n'; }) {}
};

// The frame last run: the host's own, which holds until the next frame.
struct LastFrame : Output {
    const FrameResult* result = nullptr;
    void frame(const FrameResult& f, const std::string&) override { result = &f; }
};

struct Cockpit {
    Scenario scenario;
    std::unique_ptr<Host> host;
    std::unique_ptr<Session> session;
    std::unique_ptr<ScenarioInput> steps;
    Lines lines;
    LastFrame last;
    std::unique_ptr<render::Bitmaps> bitmaps;
    std::unique_ptr<render::Renderer> renderer;
    render::CockpitCanvas canvas;
    std::vector<std::uint8_t> rgba;
    std::vector<std::uint8_t> answers_rgba;   // kept between kv_answers: only what changed is written
    std::vector<int> changed;   // the rectangles the last kv_answers drew: their count, then x0, y0, x1, y1 each
    bool ended = false;
    std::vector<GaugeFrame> answers;   // a live server's, in its hello's order (kv_answers)
    // A recorded flight under the scenario (kv_fly), as run --flight gives it.
    std::unique_ptr<flight::FlightRun> flight;
    std::unique_ptr<flight::FlightInput> flight_input;
    std::string flight_file;
    // The sound device's recording handed to the page so far (kv_audio), in
    // output frames from the session's start, and the last piece.
    std::uint64_t audio_frames = 0;
    std::vector<std::int16_t> audio;
};

std::unique_ptr<Cockpit> cockpit;
std::string message;   // what the last call that failed said, as panelhost run says it

int refuse(int code, const std::string& why) {
    message = "panelhost run: " + why;
    return code;
}

}  // namespace

// Opens a scenario's text (`name` names it in messages, as the file's path
// does for panelhost run): checked whole, the module started, the gauges
// installed. 0 when it is ready to play; 2 when it is refused, 1 when the
// module failed to start, the message in kv_message().
KV_EXPORT int kv_open(const char* text, const char* name) {
    cockpit.reset();
    message.clear();
    auto c = std::make_unique<Cockpit>();
    try {
        c->scenario = parse_scenario(text, name);
    } catch (const ScenarioError& e) {
        return refuse(2, e.what());
    }
    if (std::string error = use_sim_root("run", sys::default_sim_root()); !error.empty())
        return refuse(2, error);
    try {
        c->host = std::make_unique<Host>(load_module(sys::default_module_path()));
        check_scenario(c->scenario, *c->host);
    } catch (const std::exception& e) {
        return refuse(2, e.what());
    }
    try {
        c->session = std::make_unique<Session>(*c->host, c->scenario.clock_ms, c->scenario.frame_ms);
        c->session->add_output(&c->lines);
        c->session->add_output(&c->last);
        prepare_scenario(*c->host, c->scenario);
        c->steps = std::make_unique<ScenarioInput>(c->scenario);
        c->bitmaps = std::make_unique<render::Bitmaps>(c->host->module());
        c->renderer = std::make_unique<render::Renderer>(*c->bitmaps);
    } catch (const std::exception& e) {
        return refuse(1, std::string(name) + ": " + e.what());
    }
    cockpit = std::move(c);
    return 0;
}

// What the last refusal or failure said; empty when none.
KV_EXPORT const char* kv_message() { return message.c_str(); }

// The scenario's warnings (things that run but look like mistakes), one a line.
KV_EXPORT const char* kv_warnings() {
    static std::string text;
    text.clear();
    if (cockpit)
        for (const std::string& w : cockpit->scenario.warnings)
            text += "panelhost run: warning: " + w + "\n";
    return text.c_str();
}

// Plays the scenario up to and through its next frame. 1: a frame ran; 0:
// the scenario is over (the steps after its last frame played, the module's
// end routine run); -1: it failed (kv_message). The trace lines it wrote are
// in kv_lines() until the next call.
KV_EXPORT int kv_step() {
    if (!cockpit)
        return refuse(-1, "no scenario is open");
    Cockpit& c = *cockpit;
    c.lines.text.clear();
    if (c.ended)
        return 0;
    try {
        if (c.session->step(*c.steps))
            return 1;
        c.session->end();
        c.host->stop();
        c.ended = true;
        return 0;
    } catch (const flight::FlightError& e) {
        c.ended = true;
        return refuse(-1, c.flight_file + ": " + e.what());
    } catch (const std::exception& e) {
        c.ended = true;
        return refuse(-1, c.scenario.path + ": " + e.what());
    }
}

KV_EXPORT const char* kv_lines() { return cockpit ? cockpit->lines.text.c_str() : ""; }

// The frames run so far and the clock the next one runs at.
KV_EXPORT unsigned kv_frames() { return cockpit ? cockpit->session->frames() : 0; }
KV_EXPORT unsigned kv_clock() { return cockpit ? cockpit->session->clock() : 0; }
// The scenario's frame interval, in milliseconds of its clock.
KV_EXPORT unsigned kv_frame_ms() { return cockpit ? cockpit->session->frame_ms() : 0; }

// The pilot's click (or, with repeats above 0, a hold of that many repeats)
// on mouse area `area` of an installed gauge, at x, y from the area's corner,
// between frames. 0 with its trace line in kv_lines(); -1 with the message.
KV_EXPORT int kv_click(const char* gauge, unsigned area, int x, int y, unsigned repeats) {
    if (!cockpit || cockpit->ended)
        return refuse(-1, "no scenario is playing");
    Cockpit& c = *cockpit;
    c.lines.text.clear();
    Click click;
    click.gauge = gauge;
    click.area = area;
    click.hold = repeats > 0;
    click.repeats = repeats > 0 ? repeats : 1;
    click.has_point = true;
    click.x = x;
    click.y = y;
    try {
        c.session->click(click);
        return 0;
    } catch (const std::exception& e) {
        return refuse(-1, e.what());
    }
}

// The cockpit picture's size in pixels.
KV_EXPORT int kv_width() { return render::default_layout().w; }
KV_EXPORT int kv_height() { return render::default_layout().h; }

// The last frame's whole cockpit, by day or at night, as panelhost run
// --frames --panel draws it: width x height pixels, 4 bytes each (red,
// green, blue, 255), top row first. Null before the first frame or on failure.
KV_EXPORT const std::uint8_t* kv_draw(int night) {
    if (!cockpit || cockpit->last.result == nullptr)
        return nullptr;
    Cockpit& c = *cockpit;
    try {
        render::Lighting light;
        light.night = night != 0;
        light.panel_lights = render::panel_lights_on(c.host->vars());
        const render::Image& img = c.canvas.draw(*c.renderer, *c.host, *c.last.result, light);
        c.rgba.resize(img.px.size() * 4);
        for (std::size_t i = 0; i < img.px.size(); ++i) {
            std::uint32_t p = img.px[i];
            c.rgba[i * 4 + 0] = std::uint8_t(p >> 16);
            c.rgba[i * 4 + 1] = std::uint8_t(p >> 8);
            c.rgba[i * 4 + 2] = std::uint8_t(p);
            c.rgba[i * 4 + 3] = 255;
        }
        return c.rgba.data();
    } catch (const std::exception& e) {
        refuse(-1, e.what());
        return nullptr;
    }
}

// Where each installed gauge sits in the cockpit picture and its mouse areas
// (from the gauge's corner), as JSON: [{"name", "x", "y", "w", "h",
// "areas": [{"index", "x", "y", "w", "h", "repeat"}]}], for a page to find
// what a click lands on.
KV_EXPORT const char* kv_layout() {
    static std::string text;
    nlohmann::json gauges = nlohmann::json::array();
    if (cockpit) {
        for (const render::Placement& p : render::default_layout().gauges) {
            GaugeHeader* g = cockpit->host->gauge(p.gauge);
            const auto& installed = cockpit->host->installed();
            if (g == nullptr || std::find(installed.begin(), installed.end(), g) == installed.end())
                continue;
            auto chain = Host::chain(g);
            const render::Bitmap* root = chain.empty() ? nullptr : cockpit->bitmaps->find(chain[0]->bitmap);
            nlohmann::json areas = nlohmann::json::array();
            for (const MouseArea& a : Host::mouse_areas(g))
                areas.push_back({{"index", a.index}, {"x", a.rect->x}, {"y", a.rect->y}, {"w", a.rect->w},
                                 {"h", a.rect->h}, {"repeat", (a.rect->flags & MOUSE_REPEAT_BIT) != 0}});
            gauges.push_back({{"name", p.gauge}, {"x", p.x}, {"y", p.y}, {"w", root ? root->w : int(g->size)},
                              {"h", root ? root->h : int(g->size)}, {"areas", areas}});
        }
    }
    text = gauges.dump();
    return text.c_str();
}

// A live cockpit drawn from a server's answers (wire protocol 2): after
// kv_open of a scenario that installs the server's gauges, each message the
// server sends, in order. The elements' answers become the frame's, as the
// server's module gave them; with `draw` the cockpit is drawn (kv_pixels),
// else only its needles turn at their rate, as through a frame not drawn.
// Returns the frame, 0 with kv_message() when the message is refused.
KV_EXPORT unsigned kv_answers(const std::uint8_t* data, unsigned size, int draw) {
    if (!cockpit)
        return refuse(0, "no cockpit is open"), 0u;
    Cockpit& c = *cockpit;
    try {
        if (c.answers.empty())
            for (const std::string& name : wire::cockpit_gauges(*c.host))
                c.answers.push_back(GaugeFrame{name, {}});
        wire::AnswersHeader h = wire::apply_answers(
            std::string_view(reinterpret_cast<const char*>(data), size), c.answers);
        FrameResult f;
        f.frame = h.frame;
        f.clock_ms = h.clock_ms;
        // What the server's module showed is what its host draws: the
        // hidden flag of each element as its answer says.
        for (GaugeFrame& gf : c.answers) {
            GaugeHeader* g = c.host->gauge(gf.gauge);
            auto chain = Host::chain(g);
            if (gf.elements.size() != chain.size())
                continue;   // not yet answered
            for (std::size_t n = 0; n < chain.size(); ++n) {
                gf.elements[n].n = u32(n);
                gf.elements[n].kind = chain[n]->kind;
                if (gf.elements[n].shown)
                    chain[n]->image_flags &= ~IMAGE_HIDDEN;
                else
                    chain[n]->image_flags |= IMAGE_HIDDEN;
            }
            f.gauges.push_back(gf);
        }
        if (!draw) {
            for (const GaugeFrame& gf : f.gauges)
                c.renderer->advance(c.host->gauge(gf.gauge), gf);
            return h.frame;
        }
        render::Lighting light;
        light.night = h.night;
        light.panel_lights = h.panel_lights;
        const render::Image& img = c.canvas.draw(*c.renderer, *c.host, f, light);
        // Only what was drawn again is turned into the page's pixels, and
        // the page puts only those rectangles on its canvas (kv_changed):
        // a frame where a needle moved costs that gauge, not the cockpit.
        const bool whole = c.answers_rgba.size() != img.px.size() * 4;
        c.answers_rgba.resize(img.px.size() * 4);
        c.changed.assign(1, 0);
        auto copy = [&](int x0, int y0, int x1, int y1) {
            x0 = std::max(x0, 0), y0 = std::max(y0, 0), x1 = std::min(x1, img.w), y1 = std::min(y1, img.h);
            if (x0 >= x1 || y0 >= y1)
                return;
            // Each pixel one 32-bit word (red first in memory, opaque), a
            // row at a time: the loop the compiler makes SIMD of.
            for (int y = y0; y < y1; ++y) {
                const std::uint32_t* from = img.px.data() + std::size_t(y) * img.w + x0;
                std::uint8_t* to = c.answers_rgba.data() + (std::size_t(y) * img.w + x0) * 4;
                for (int n = 0; n < x1 - x0; ++n) {
                    const std::uint32_t p = from[n];
                    const std::uint32_t rgba = 0xFF000000u | (p >> 16 & 0xFFu) | (p & 0xFF00u) | (p & 0xFFu) << 16;
                    std::memcpy(to + std::size_t(n) * 4, &rgba, 4);
                }
            }
            c.changed.insert(c.changed.end(), {x0, y0, x1, y1});
            ++c.changed[0];
        };
        if (whole)
            copy(0, 0, img.w, img.h);
        else
            for (const auto& r : c.canvas.changed())
                copy(r[0], r[1], r[2], r[3]);
        return h.frame;
    } catch (const std::exception& e) {
        return refuse(0, e.what()), 0u;
    }
}

// The picture the last kv_answers drew, as kv_draw's.
KV_EXPORT const std::uint8_t* kv_pixels() {
    return cockpit && !cockpit->answers_rgba.empty() ? cockpit->answers_rgba.data() : nullptr;
}

// Where the last kv_answers drew again (outside, kv_pixels() holds what it
// held before): the count of rectangles, then x0, y0, x1, y1 of each.
KV_EXPORT const int* kv_changed() {
    static const int none = 0;
    return cockpit && !cockpit->changed.empty() ? cockpit->changed.data() : &none;
}

// Closes the scenario (the module's end routine, if it has not run).
KV_EXPORT void kv_close() { cockpit.reset(); }

// A recorded flight (a .csv of the module's file system: one of the carried
// flights in scenarios/flights/, or one the page wrote there) flown under the
// open scenario, as `panelhost run SCENARIO --flight FILE.csv` flies it: its
// values set before each frame at the frame's flight time, a variable the
// scenario sets itself left to the scenario. Before the first frame. 0, or 2
// when it is refused, with the message `panelhost run` gives.
KV_EXPORT int kv_fly(const char* path) {
    if (!cockpit || cockpit->session->frames() > 0 || cockpit->flight)
        return refuse(2, "a flight is given once, after kv_open and before the first frame");
    Cockpit& c = *cockpit;
    flight::FlightOptions o;
    o.file = path;
    if (std::string why = flight::misplaced_files("run", c.scenario.path, o.file); !why.empty())
        return refuse(2, why);
    if (!flight::is_recording(o.file))
        return refuse(2, o.file + ": the page replays recorded flights (.csv); a JSBSim script or FlightGear "
                                  "flies with panelhost run");
    try {
        auto run = std::make_unique<flight::FlightRun>(o, c.scenario);
        run->start();
        c.flight_input = std::make_unique<flight::FlightInput>(*run, *c.host, false);
        c.flight = std::move(run);
        c.flight_file = o.file;
        c.session->add_input(c.flight_input.get());
    } catch (const flight::FlightError& e) {
        return refuse(e.exit_code, o.file + ": " + e.what());
    }
    return 0;
}

// What the sound device played since the last call, as `panelhost run
// --audio` records it: 16-bit stereo at 44.1 kHz, kv_audio_frames() frames
// (two samples each, left first). Played up to the last frame's clock while
// the scenario plays and to its end once it is over, so that the pieces put
// end to end are the samples of run --audio's WAV file. Null when there is
// nothing new.
KV_EXPORT const std::int16_t* kv_audio() {
    if (!cockpit)
        return nullptr;
    Cockpit& c = *cockpit;
    c.audio.clear();
    u32 to = 0;
    if (c.ended)
        to = c.session->clock();
    else if (c.last.result != nullptr)
        to = c.last.result->clock_ms;
    else
        return nullptr;
    const std::uint64_t until = std::uint64_t(u32(to - c.session->start_ms())) * platform::posix::AUDIO_RATE / 1000;
    if (until <= c.audio_frames)
        return nullptr;
    platform::posix::mix_audio(c.session->start_ms(), c.audio_frames, until, c.audio);
    c.audio_frames = until;
    return c.audio.data();
}

KV_EXPORT unsigned kv_audio_frames() {
    return cockpit ? unsigned(cockpit->audio.size() / platform::posix::AUDIO_CHANNELS) : 0;
}
