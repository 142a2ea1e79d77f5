#include "panelhost/serve/live.h"

#include <unistd.h>

#include <time.h>

#include <chrono>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <sstream>

#include "panelhost/core/catalogue.h"
#include "panelhost/core/trace.h"
#include "panelhost/flight/commands.h"
#include "panelhost/serve/answers.h"
#include "panelhost/serve/page.h"

namespace panelhost::serve {

using json = nlohmann::ordered_json;
using Clock = std::chrono::steady_clock;

namespace {

// Tiles the changed picture is compared in: small enough that a turning
// needle sends little besides itself, large enough that the comparison is
// a few row compares per tile.
constexpr int TILE = 32;

// The frame thread's own CPU time in ms: what drawing and encoding cost,
// whatever else the machine is busy with.
double cpu_ms() {
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return double(t.tv_sec) * 1e3 + double(t.tv_nsec) / 1e6;
}

// A variable's value for the page, in the form the scenario files use.
std::string value_json(const Variables& vars, const VarInfo& v) {
    VarSetting s;
    s.id = v.id;
    s.carry = v.carry;
    switch (v.carry) {
    case Carry::Number: s.number = vars.value(v.id); break;
    case Carry::Bits: s.bits = vars.bits(v.id); break;
    case Carry::Text: s.text = vars.text(v.id).value_or(""); break;
    }
    return setting_json(s);
}

const char* cursor_name(s32 cursor) {
    switch (cursor) {
    case CURSOR_UPARROW: return "n-resize";
    case CURSOR_DOWNARROW: return "s-resize";
    case CURSOR_HAND: return "pointer";
    case CURSOR_NONE: return "none";
    default: return "default";
    }
}

}  // namespace

// The fastest compression: a live frame's pictures are small and sent at
// once; level 1 costs a third of level 6's time for a few per cent more bytes
// on these flat screens.
std::string encode_png(const render::Image& img, int x, int y, int w, int h) {
    return render::encode_png(img, x, y, w, h, 1);
}

std::vector<KeyEvent> Live::fly_events(const nlohmann::ordered_json& what, std::string& error) const {
    using Events = std::vector<KeyEvent>;
    auto refuse = [&](std::string why) {
        error = std::move(why);
        return Events{};
    };
    const char* forms = "\"fly\" is {\"pitch\": -1..1}, {\"power\": 0..1}, {\"gear\": \"toggle\"} or {\"flaps\": 1 or -1}";
    if (!options_.fly)
        return refuse("no flight to fly: the controls fly the flight of 'panelhost serve --flight "
                                           "SCRIPT.xml'");
    if (!what.is_object() || what.size() != 1)
        return refuse(forms);
    const auto& [key, v] = *what.items().begin();
    auto lever = [&](double low, double high) -> std::optional<double> {
        if (!v.is_number() || !(v.get<double>() >= low && v.get<double>() <= high))
            return std::nullopt;
        return v.get<double>();
    };
    // The controls' full travel in the key events' units, as the simulator's levers send them.
    constexpr double FULL = 16383;
    if (key == "pitch") {
        auto p = lever(-1, 1);
        if (!p)
            return refuse("\"pitch\" is a number from -1 (full nose down) to 1 (full nose up)");
        return Events{{flight::YOKE_PITCH, u32(s32(std::lround(*p * FULL)))}};
    }
    if (key == "power") {
        auto p = lever(0, 1);
        if (!p)
            return refuse("\"power\" is a number from 0 (idle) to 1 (full power)");
        u32 value = u32(std::lround(*p * FULL));
        return Events{{flight::POWER_LEVER1_SET, value}, {flight::POWER_LEVER2_SET, value}};
    }
    if (key == "gear" && v == "toggle")
        return Events{{flight::GEAR_TOGGLE, 0}};
    if (key == "flaps" && (v == 1 || v == -1))
        return Events{{v == 1 ? flight::FLAPS_DOWN_ONE : flight::FLAPS_UP_ONE, 0}};
    return refuse(forms);
}

Live::Live(Host& host, LiveOptions options)
    : host_(host),
      options_(std::move(options)),
      recorder_(options_.setup),
      bitmaps_(host.module()),
      renderer_(bitmaps_) {
    if (options_.scenario != nullptr)
        scenario_ = std::make_unique<ScenarioInput>(*options_.scenario);
    else
        scenario_done_ = true;

    // The call-outs the page plays, read once: a request names one of these,
    // never a file.
    std::error_code ec;
    auto dir = std::filesystem::path(options_.sim_root) / "gauges" / "KORVANEL";
    for (const auto& e : std::filesystem::directory_iterator(dir, ec)) {
        if (e.path().extension() != ".wav")
            continue;
        std::ifstream in(e.path(), std::ios::binary);
        std::ostringstream s;
        s << in.rdbuf();
        sounds_[e.path().stem().string()] = s.str();
    }

    // The layout, mouse areas and variables the page is built from.
    json gauges = json::array();
    for (const auto& p : render::default_layout().gauges) {
        GaugeHeader* g = host_.gauge(p.gauge);
        bool installed = false;
        for (GaugeHeader* i : host_.installed())
            installed = installed || i == g;
        if (g == nullptr || !installed)
            continue;
        auto chain = Host::chain(g);
        const render::Bitmap* root = chain.empty() ? nullptr : bitmaps_.find(chain[0]->bitmap);
        json areas = json::array();
        for (const auto& a : Host::mouse_areas(g)) {
            const MOUSERECT* r = a.rect;
            areas.push_back({{"index", a.index},
                             {"x", r->x},
                             {"y", r->y},
                             {"w", r->w},
                             {"h", r->h},
                             {"cursor", cursor_name(r->cursor)},
                             {"repeat", (r->flags & MOUSE_REPEAT_BIT) != 0},
                             {"key_event", r->key_event != 0 ? var_id_string(r->key_event) : ""}});
        }
        gauges.push_back({{"name", p.gauge},
                          {"x", p.x},
                          {"y", p.y},
                          {"w", root ? root->w : int(g->size)},
                          {"h", root ? root->h : int(g->size)},
                          {"areas", areas}});
    }
    json vars = json::array();
    for (const auto& v : catalogue())
        vars.push_back({{"id", var_id_string(v.id)}, {"name", v.name}, {"unit", v.unit}, {"carry", carry_name(v.carry)}});
    json sounds = json::array();
    for (const auto& [name, data] : sounds_)
        sounds.push_back(name);
    json h = {{"type", "hello"},
              {"width", render::default_layout().w},
              {"height", render::default_layout().h},
              {"frame_ms", options_.setup.frame_ms},
              {"gauges", gauges},
              {"vars", vars},
              {"sounds", sounds},
              {"scenario", options_.scenario ? options_.scenario->path : ""},
              {"flight", options_.fly != nullptr}};
    hello_layout_ = h.dump();
    var_values_.assign(catalogue().size(), "");
}

Live::~Live() = default;

void Live::reply(ViewerId viewer, const std::string& text) {
    if (server_ != nullptr)
        server_->send(viewer, std::make_shared<const std::string>(text), false);
}

std::string Live::state() const {
    json s = {{"type", "state"},
              {"paused", paused_},
              {"speed", speed_.load()},
              {"night", night_},
              {"scenario", options_.scenario == nullptr ? "none" : scenario_done_ ? "done" : "playing"},
              {"frame", frame_},
              {"clock_ms", clock_ms_}};
    return s.dump();
}

void Live::send_state() {
    std::string s;
    {
        std::lock_guard lock(m_);
        s = state();
    }
    if (server_ != nullptr)
        server_->broadcast(std::make_shared<const std::string>(s), false);
}

Response Live::get(const std::string& path) {
    Response r;
    if (const Asset* a = find_asset(path)) {
        r.type = a->type;
        r.body = a->body;
        r.cache = a->cache;
        return r;
    }
    if (path.rfind("/gauge/", 0) == 0) {
        std::string name = path.substr(7);
        for (GaugeHeader* g : host_.installed())
            if (g->name == name) {
                const Asset* page = find_asset("/");
                r.type = page->type;
                r.body = page->body;
                return r;
            }
        std::string names;
        for (GaugeHeader* g : host_.installed())
            names += std::string(names.empty() ? "" : ", ") + g->name;
        r.status = 404;
        r.body = "no gauge '" + name + "' is installed; the gauges are " + names + "\n";
        return r;
    }
    if (path.rfind("/sound/", 0) == 0 && path.size() > 11 && path.ends_with(".wav")) {
        auto it = sounds_.find(path.substr(7, path.size() - 11));
        if (it != sounds_.end()) {
            r.type = "audio/wav";
            r.body = it->second;
            r.cache = true;
            return r;
        }
    }
    if (path == "/record") {
        // The trace and the scenario at one moment: replayed by
        // `panelhost run`, the scenario writes exactly this trace.
        std::string scenario, trace;
        try {
            std::lock_guard lock(record_m_);
            scenario = recorder_.json("recorded by panelhost serve");
            trace = trace_.read();
        } catch (const std::exception& e) {
            r.status = 500;
            r.body = std::string(e.what()) + "\n";
            return r;
        }
        r.type = "application/json";
        r.body = json{{"scenario", scenario}, {"trace", trace}}.dump();
        return r;
    }
    r.status = 404;
    return r;
}

void Live::message(ViewerId viewer, const std::string& text) {
    json j = json::parse(text, nullptr, false);
    long long seq = -1;
    auto error = [&](const std::string& message) {
        reply(viewer, json{{"type", "error"}, {"seq", seq}, {"message", message}}.dump());
    };
    if (j.is_discarded() || !j.is_object())
        return error("a message is a JSON object, for instance {\"step\": {\"click\": {\"gauge\": \"GPWS\", "
                     "\"area\": 0}}}");
    if (j.contains("seq")) {
        if (!j["seq"].is_number_integer())
            return error("\"seq\" is a whole number");
        seq = j["seq"].get<long long>();
    }
    Command c;
    c.viewer = viewer;
    c.seq = seq;
    // A step is checked exactly as the same step in a scenario file.
    auto checked_step = [&](const json& step) -> std::optional<Step> {
        try {
            std::vector<std::string> warnings;
            Step s = parse_step(nlohmann::json(step), "message", host_, warnings);
            for (const auto& w : warnings)
                reply(viewer, json{{"type", "warning"}, {"seq", seq}, {"message", w}}.dump());
            return s;
        } catch (const std::exception& e) {
            error(e.what());
            return std::nullopt;
        }
    };
    std::unique_lock lock(m_);
    if (j.contains("step")) {
        lock.unlock();
        auto step = checked_step(j["step"]);
        if (!step)
            return;
        if (step->kind == StepKind::Vars) {
            c.kind = Command::Vars;
            c.vars = step->vars;
        } else if (step->kind == StepKind::Click || step->kind == StepKind::Hold) {
            c.kind = Command::Click;
            c.click = step->click;
        } else {
            return error("a live step is \"vars\", \"click\" or \"hold\"; frames and waits follow the clock");
        }
        lock.lock();
    } else if (j.contains("press")) {
        lock.unlock();
        auto step = checked_step(json{{"click", j["press"]}});
        if (!step)
            return;
        c.kind = Command::Press;
        c.click = step->click;
        lock.lock();
    } else if (j.contains("release")) {
        c.kind = Command::Release;
    } else if (j.contains("fly")) {
        lock.unlock();
        std::string why;
        c.fly = fly_events(j["fly"], why);
        if (c.fly.empty())
            return error(why);
        c.kind = Command::Fly;
        lock.lock();
    } else if (j.contains("pause")) {
        if (options_.fly)
            return lock.unlock(), error("a live flight runs on the real clock: it cannot pause");
        if (!j["pause"].is_boolean())
            return lock.unlock(), error("\"pause\" is true or false");
        paused_ = j["pause"].get<bool>();
        lock.unlock();
        wake_.notify_all();
        return send_state();
    } else if (j.contains("advance")) {
        advance_ = true;
        lock.unlock();
        wake_.notify_all();
        return;
    } else if (j.contains("speed")) {
        if (options_.fly)
            return lock.unlock(), error("a live flight runs on the real clock: its speed is 1");
        const json& v = j["speed"];
        if (!v.is_number() || !(v.get<double>() >= 0.1 && v.get<double>() <= 10))
            return lock.unlock(), error("\"speed\" is a number from 0.1 to 10 (1: the real clock)");
        speed_ = v.get<double>();
        lock.unlock();
        wake_.notify_all();
        return send_state();
    } else if (j.contains("shown")) {
        // The viewer drew a picture: the next one goes at the next frame.
        // Only the answer to the last picture sent counts; another is late.
        if (!j["shown"].is_number_unsigned())
            return lock.unlock(), error("\"shown\" is the frame number of the picture drawn");
        auto it = watch_.find(viewer);
        if (it == watch_.end() || j["shown"].get<u32>() != it->second.sent)
            return;
        it->second.ready = true;
        // Frames ran while it drew: their picture goes now, not a frame later.
        if (!it->second.keys.is_null() && it->second.from <= gathered_frame_) {
            send_now_ = true;
            lock.unlock();
            wake_.notify_all();
        }
        return;
    } else if (j.contains("night")) {
        if (!j["night"].is_boolean())
            return lock.unlock(), error("\"night\" is true or false");
        night_ = j["night"].get<bool>();
        lock.unlock();
        return send_state();
    } else {
        lock.unlock();
        return error("unknown message: one of \"step\", \"press\", \"release\", \"pause\", \"advance\", \"speed\", "
                     "\"night\", \"shown\", \"fly\"");
    }
    // A viewer sending faster than the frames run is refused, not queued
    // without end.
    if (commands_.size() >= 1000) {
        lock.unlock();
        return error("too many requests waiting for the next frame; this one is dropped");
    }
    commands_.push_back(std::move(c));
    lock.unlock();
    wake_.notify_all();
}

void Live::needs_picture(ViewerId viewer) {
    std::lock_guard lock(m_);
    Watch& w = watch_[viewer];
    w.whole = true;
    w.ready = true;
    // A viewer that fell behind needs the picture again, not the hello.
    if (!greeted_.insert(viewer).second)
        return;
    // The hello carries the state too: the page needs both before any
    // picture, so it goes before the frame thread can send one.
    json h = json::parse(hello_layout_);
    h["state"] = json::parse(state());
    reply(viewer, h.dump());
}

void Live::left(ViewerId viewer) {
    std::lock_guard lock(m_);
    watch_.erase(viewer);
    greeted_.erase(viewer);
    Command c;
    c.kind = Command::Left;
    c.viewer = viewer;
    commands_.push_back(std::move(c));
}

void Live::stop() {
    {
        std::lock_guard lock(m_);
        stopping_ = true;
    }
    wake_.notify_all();
}

void Live::apply(Session& s, Command& c) {
    try {
        switch (c.kind) {
        case Command::Vars: s.set_vars(c.vars); break;
        case Command::Click: s.click(c.click); break;
        case Command::Press:
            held_ = c.click;
            held_by_ = c.viewer;
            {
                auto areas = Host::mouse_areas(host_.gauge(c.click.gauge));
                held_repeats_ = (areas.at(c.click.area).rect->flags & MOUSE_REPEAT_BIT) != 0;
            }
            s.click(c.click);
            break;
        case Command::Release:
            if (held_by_ == c.viewer)
                held_.reset();
            break;
        case Command::Left:
            if (held_by_ == c.viewer)
                held_.reset();
            return;
        case Command::Fly:
            for (const KeyEvent& e : c.fly)
                options_.fly(e);
            break;
        }
    } catch (const std::exception& e) {
        reply(c.viewer, json{{"type", "error"}, {"seq", c.seq}, {"message", e.what()}}.dump());
        return;
    }
    if (c.seq >= 0)
        acks_.emplace_back(c.viewer, c.seq);
}

bool Live::before_frame(Session& s) {
    bool repeat_held = held_.has_value() && held_repeats_;
    for (;;) {
        std::deque<Command> todo;
        bool go = false;
        {
            std::unique_lock lock(m_);
            if (stopping_)
                return false;
            if (send_now_) {
                lock.unlock();
                send_due();
                continue;
            }
            todo.swap(commands_);
            if (todo.empty()) {
                auto now = Clock::now();
                double speed = speed_.load();
                if (paused_ && !advance_) {
                    anchor_set_ = false;
                    wake_.wait_for(lock, std::chrono::milliseconds(250));
                } else {
                    // Frame k runs when as much real time has passed, at the
                    // chosen speed, as the clock has moved on; after a pause,
                    // a change of speed or a stall the count starts again.
                    auto due_after = [&] {
                        return std::chrono::duration_cast<Clock::duration>(
                            std::chrono::duration<double, std::milli>(double(s.span_ms() - anchor_span_) / speed));
                    };
                    if (!anchor_set_ || speed != anchor_speed_ ||
                        now > anchor_time_ + due_after() + std::chrono::milliseconds(250)) {
                        anchor_set_ = true;
                        anchor_time_ = now;
                        anchor_span_ = s.span_ms();
                        anchor_speed_ = speed;
                    }
                    auto due = anchor_time_ + due_after();
                    // A click or an edit is shown by the next frame; that
                    // frame runs at once rather than at its time, up to one
                    // frame early (the frames after it keep their times), so
                    // that the pilot sees it within about a frame.
                    auto frame = std::chrono::duration_cast<Clock::duration>(
                        std::chrono::duration<double, std::milli>(double(options_.setup.frame_ms) / speed));
                    if (advance_ || now >= due || (acted_ && now + frame >= due)) {
                        advance_ = false;
                        acted_ = false;
                        go = true;
                    } else {
                        wake_.wait_until(lock, due);
                    }
                }
            }
        }
        for (auto& c : todo) {
            apply(s, c);
            acted_ = acted_ || c.kind == Command::Vars || c.kind == Command::Click || c.kind == Command::Press ||
                     c.kind == Command::Fly;
        }
        if (go)
            break;
    }
    if (repeat_held && held_)
        s.click(*held_);   // the button still held: the area repeats, as the simulator repeats it every frame
    if (!scenario_done_ && !scenario_->before_frame(s)) {
        {
            std::lock_guard lock(m_);
            scenario_done_ = true;
        }
        send_state();
    }
    if (!answers_.empty()) {
        // The simulator's answers to this gap's clicks and the last frame's
        // key events, before the frame that shows them; through the session
        // like any other setting, so that the recorded scenario replays the
        // same frames without a simulator.
        std::vector<VarSetting> a;
        a.swap(answers_);
        s.set_vars(a);
    }
    for (const auto& [viewer, seq] : acks_)
        reply(viewer, json{{"type", "ack"}, {"seq", seq}, {"frame", host_.frames_run() + 1}}.dump());
    acks_.clear();
    return true;
}

void Live::record_line(const std::string& line) {
    // Under record_m_.
    trace_.append(line + '\n');
}

void Live::frame(const FrameResult& f, const std::string& line) {
    {
        std::lock_guard lock(record_m_);
        record_line(line);
        recorder_.frame(f, line);
    }
    {
        std::lock_guard lock(m_);
        frame_ = f.frame;
        clock_ms_ = f.clock_ms;
    }
    send_pictures(f);
    clicks_.clear();
    if (!options_.fly)
        for (const auto& v : answer_keys(f.key_events))
            answers_.push_back(v);
}

void Live::click(const Click& c, const ClickResult& r, const std::string& line) {
    std::lock_guard lock(record_m_);
    record_line(line);
    recorder_.click(c, r, line);
    clicks_.emplace_back(c, r);
    if (!options_.fly)
        for (const auto& v : answer_keys(r.key_events))
            answers_.push_back(v);
}

void Live::vars(const std::vector<VarSetting>& v) {
    std::lock_guard lock(record_m_);
    recorder_.vars(v);
}

void Live::wait(u32 ms) {
    std::lock_guard lock(record_m_);
    recorder_.wait(ms);
}

Live::Stats Live::stats() const {
    std::lock_guard lock(stats_m_);
    return stats_;
}

namespace {

json events_json(const std::vector<KeyEvent>& keys, const std::vector<SoundEvent>& sounds, json& key_out,
                 json& sound_out) {
    for (const auto& k : keys)
        key_out.push_back({{"id", var_id_string(k.id)}, {"value", k.value}});
    for (const auto& s : sounds)
        sound_out.push_back({{"sound", s.sound}, {"volume", s.volume}, {"loop", s.loop}, {"result", s.result}});
    return nullptr;
}

// The rectangles (x0, y0, x1, y1) inside `area` where `now` differs from
// `was`: tiles that differ, runs of them in a row of tiles merged, runs over
// one another merged, each cut down to the pixels that differ.
std::vector<std::array<int, 4>> changed_rects(const render::Image& was, const render::Image& now,
                                              const std::array<int, 4>& area) {
    const int w = now.w;
    const int ax0 = std::max(area[0], 0), ay0 = std::max(area[1], 0);
    const int ax1 = std::min(area[2], now.w), ay1 = std::min(area[3], now.h);
    auto row_differs = [&](int y, int x0, int x1) {
        std::size_t at = std::size_t(y) * w + x0;
        return std::memcmp(&was.px[at], &now.px[at], std::size_t(x1 - x0) * 4) != 0;
    };
    std::vector<std::array<int, 4>> runs;
    for (int ty = ay0; ty < ay1; ty += TILE) {
        int y1 = std::min(ty + TILE, ay1);
        int run_start = -1;
        for (int tx = ax0;; tx += TILE) {   // one step past the last tile ends its run
            bool dirty = false;
            if (tx < ax1) {
                int x1 = std::min(tx + TILE, ax1);
                for (int y = ty; y < y1 && !dirty; ++y)
                    dirty = row_differs(y, tx, x1);
            }
            if (dirty && run_start < 0)
                run_start = tx;
            if (!dirty && run_start >= 0) {
                std::array<int, 4> r{run_start, ty, std::min(tx, ax1), y1};
                bool merged = false;
                for (auto& o : runs)
                    if (o[0] == r[0] && o[2] == r[2] && o[3] == r[1]) {
                        o[3] = r[3];
                        merged = true;
                        break;
                    }
                if (!merged)
                    runs.push_back(r);
                run_start = -1;
            }
            if (tx >= ax1)
                break;
        }
    }
    for (auto& r : runs) {
        while (r[1] < r[3] && !row_differs(r[1], r[0], r[2]))
            ++r[1];
        while (r[3] > r[1] && !row_differs(r[3] - 1, r[0], r[2]))
            --r[3];
        int x0 = r[2], x1 = r[0];
        for (int y = r[1]; y < r[3]; ++y)
            for (int x = r[0]; x < r[2]; ++x)
                if (was.px[std::size_t(y) * w + x] != now.px[std::size_t(y) * w + x]) {
                    x0 = std::min(x0, x);
                    x1 = std::max(x1, x + 1);
                }
        r[0] = x0;
        r[2] = std::max(x1, x0);
    }
    std::erase_if(runs, [](const std::array<int, 4>& r) { return r[2] <= r[0] || r[3] <= r[1]; });
    return runs;
}

// Adds `r` to the rectangles `to`, keeping them apart: those it overlaps or
// touches become one with it (their bounding box), so that a viewer several
// frames behind gets each moving needle's sweep once, not once a frame.
void add_rect(std::vector<std::array<int, 4>>& to, std::array<int, 4> r) {
    for (bool again = true; again;) {
        again = false;
        for (std::size_t i = 0; i < to.size(); ++i) {
            const auto& o = to[i];
            if (o[0] <= r[2] && r[0] <= o[2] && o[1] <= r[3] && r[1] <= o[3]) {
                r = {std::min(r[0], o[0]), std::min(r[1], o[1]), std::max(r[2], o[2]), std::max(r[3], o[3])};
                to.erase(to.begin() + std::ptrdiff_t(i));
                again = true;
                break;
            }
        }
    }
    to.push_back(r);
}

// Appends `more` to the events `to`, keeping the last `most` of them: a
// viewer that stopped drawing does not make the panel hold its events without end.
void append_events(json& to, const json& more) {
    constexpr std::size_t most = 1000;
    for (const auto& e : more)
        to.push_back(e);
    if (to.size() > most)
        to.erase(to.begin(), to.begin() + std::ptrdiff_t(to.size() - most));
}

// header length, header, pictures
std::shared_ptr<const std::string> picture_message(const json& header, const std::vector<std::string>& pngs) {
    std::string h = header.dump();
    auto out = std::make_shared<std::string>();
    std::size_t total = 4 + h.size();
    for (const auto& p : pngs)
        total += p.size();
    out->reserve(total);
    uint32_t n = uint32_t(h.size());
    for (int i = 0; i < 4; ++i)
        out->push_back(char((n >> (8 * i)) & 0xFF));
    *out += h;
    for (const auto& p : pngs)
        *out += p;
    return out;
}

}  // namespace

void Live::send_pictures(const FrameResult& f) {
    {
        // Nobody watching: no picture is drawn. The canvas compares what
        // each gauge shows with what it showed when it was last drawn, so
        // the first frame drawn for a viewer that comes later is right;
        // that viewer is sent the whole of it.
        std::lock_guard lock(m_);
        if (watch_.empty()) {
            std::lock_guard stats_lock(stats_m_);
            ++stats_.frames;
            return;
        }
    }
    double t0 = cpu_ms();
    render::Lighting light;
    {
        std::lock_guard lock(m_);
        light.night = night_;
    }
    light.panel_lights = host_.vars().value(0xa) != 0;
    const render::Image& img = canvas_.draw(renderer_, host_, f, light);
    double t1 = cpu_ms();
    double draw_ms = t1 - t0;

    // What changed since the last frame: nothing outside the rectangles the
    // canvas drew again, and inside them only where the pixels differ.
    // Other lighting repaints the panel between the gauges too.
    bool whole = last_.w != img.w || last_night_ != light.night || last_panel_lights_ != light.panel_lights;
    std::vector<std::array<int, 4>> rects;
    if (whole) {
        last_ = img;
        last_night_ = light.night;
        last_panel_lights_ = light.panel_lights;
    } else {
        for (const auto& area : canvas_.changed())
            for (const auto& r : changed_rects(last_, img, area))
                add_rect(rects, r);
        for (const auto& r : rects)
            for (int y = r[1]; y < r[3]; ++y)
                std::memcpy(&last_.px[std::size_t(y) * img.w + r[0]], &img.px[std::size_t(y) * img.w + r[0]],
                            std::size_t(r[2] - r[0]) * 4);
    }

    json keys = json::array(), sounds = json::array(), clicks = json::array();
    for (const auto& [c, r] : clicks_) {
        json ck = json::array(), cs = json::array();
        events_json(r.key_events, r.sounds, ck, cs);
        clicks.push_back({{c.name(), {{"gauge", c.gauge}, {"area", c.area}}}, {"key_events", ck},
                          {"sounds", cs}});
    }
    events_json(f.key_events, f.sounds, keys, sounds);
    json vars = json::object();
    const auto& cat = catalogue();
    for (std::size_t i = 0; i < cat.size(); ++i) {
        std::string v = value_json(host_.vars(), cat[i]);
        if (v != var_values_[i]) {
            var_values_[i] = v;
            vars[var_id_string(cat[i].id)] = json::parse(v);
        }
    }

    // Every viewer gathers the frame; those that have drawn their last
    // picture get what they gathered now, the others as soon as they have.
    {
        std::lock_guard lock(m_);
        gathered_frame_ = f.frame;
        gathered_clock_ = f.clock_ms;
        for (auto& [id, w] : watch_) {
            if (w.keys.is_null()) {
                w.keys = json::array();
                w.sounds = json::array();
                w.clicks = json::array();
                w.vars = json::object();
                w.from = f.frame;
            }
            w.whole = w.whole || whole;
            for (const auto& r : rects)
                add_rect(w.dirty, r);
            append_events(w.keys, keys);
            append_events(w.sounds, sounds);
            append_events(w.clicks, clicks);
            w.vars.update(vars);
        }
    }
    {
        std::lock_guard lock(stats_m_);
        ++stats_.frames;
        stats_.draw_ms += draw_ms;
        stats_.encode_ms += cpu_ms() - t1;
    }
    send_due();
}

void Live::send_due() {
    double t0 = cpu_ms();
    // Sent even when nothing changed: the page shows the frame and clock it
    // is at, and a few bytes a frame cost nothing.
    std::vector<std::pair<ViewerId, Watch>> due;
    u32 frame = 0, clock_ms = 0;
    {
        std::lock_guard lock(m_);
        send_now_ = false;
        frame = gathered_frame_;
        clock_ms = gathered_clock_;
        for (auto& [id, w] : watch_) {
            if (!w.ready || server_ == nullptr || w.keys.is_null() || w.from > frame)
                continue;   // not drawn its last picture yet, or nothing run since it
            due.emplace_back(id, std::move(w));
            w = Watch{};
            w.ready = false;
            w.whole = false;
            w.sent = frame;
            w.from = frame + 1;
            w.keys = json::array();
            w.sounds = json::array();
            w.clicks = json::array();
            w.vars = json::object();
        }
    }

    // The pictures, each rectangle encoded once for all the viewers that need it.
    const auto& cat = catalogue();
    std::map<std::array<int, 4>, std::string> encoded;
    std::size_t bytes = 0, patches_sent = 0;
    for (auto& [id, w] : due) {
        json header = {{"frame", frame}, {"from", w.whole ? frame : w.from}, {"clock_ms", clock_ms},
                       {"full", w.whole}};
        if (w.whole) {
            w.dirty = {{0, 0, last_.w, last_.h}};
            json all = json::object();
            for (std::size_t i = 0; i < cat.size(); ++i)
                all[var_id_string(cat[i].id)] = json::parse(var_values_[i]);
            w.vars = all;
        }
        json patches = json::array();
        std::vector<std::string> pngs;
        for (const auto& r : w.dirty) {
            auto it = encoded.find(r);
            if (it == encoded.end())
                it = encoded.emplace(r, encode_png(last_, r[0], r[1], r[2] - r[0], r[3] - r[1])).first;
            pngs.push_back(it->second);
            patches.push_back({r[0], r[1], r[2] - r[0], r[3] - r[1], it->second.size()});
        }
        header["patches"] = patches;
        header["key_events"] = w.keys;
        header["sounds"] = w.sounds;
        header["clicks"] = w.clicks;
        header["vars"] = w.vars;
        auto m = picture_message(header, pngs);
        bytes += m->size();
        patches_sent += pngs.size();
        server_->send(id, m, true);
    }
    std::lock_guard lock(stats_m_);
    stats_.picture_bytes += bytes;
    stats_.patches += patches_sent;
    stats_.encode_ms += cpu_ms() - t0;
}

}  // namespace panelhost::serve
