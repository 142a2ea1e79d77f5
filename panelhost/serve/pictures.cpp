#include "panelhost/serve/pictures.h"

#include <time.h>

#include <cstring>

#include "panelhost/core/catalogue.h"
#include "panelhost/serve/wire.h"

namespace panelhost::serve {

using json = nlohmann::ordered_json;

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

}  // namespace

// The fastest compression: a live frame's pictures are small and sent at
// once; level 1 costs a third of level 6's time for a few per cent more bytes
// on these flat screens.
std::string encode_png(const render::Image& img, int x, int y, int w, int h) {
    return render::encode_png(img, x, y, w, h, 1);
}

Pictures::Pictures(Host& host, Send send)
    : host_(host), send_(std::move(send)), bitmaps_(host.module()), renderer_(bitmaps_) {
    var_values_.assign(catalogue().size(), "");
    gauges_ = wire::cockpit_gauges(host);
}

void Pictures::join(ViewerId viewer, const std::function<void(bool night)>& first_time, unsigned protocol) {
    std::lock_guard lock(m_);
    Watch& w = watch_[viewer];
    w.whole = true;
    w.ready = true;
    w.answers = protocol == wire::ANSWERS;
    // A screen opened or reconnected while the frames are held is shown the
    // frame they are held at, not a black window until they run again.
    if (w.keys.is_null() && gathered_frame_ > 0) {
        w.from = gathered_frame_;
        w.keys = json::array();
        w.sounds = json::array();
        w.clicks = json::array();
        w.vars = json::object();
    }
    if (!greeted_[viewer]) {
        greeted_[viewer] = true;
        first_time(night_);
    }
}

void Pictures::leave(ViewerId viewer) {
    std::lock_guard lock(m_);
    watch_.erase(viewer);
    greeted_.erase(viewer);
}

bool Pictures::shown(ViewerId viewer, u32 frame) {
    // Only the answer to the last picture sent counts; another is late.
    std::lock_guard lock(m_);
    auto it = watch_.find(viewer);
    if (it == watch_.end() || frame != it->second.sent)
        return false;
    it->second.ready = true;
    // Frames ran while it drew: their picture goes now, not a frame later.
    return !it->second.keys.is_null() && it->second.from <= gathered_frame_;
}

void Pictures::set_night(bool night) {
    std::lock_guard lock(m_);
    night_ = night;
}

bool Pictures::night() const {
    std::lock_guard lock(m_);
    return night_;
}

void Pictures::click(const panelhost::Click& c, const ClickResult& r, const std::string&) {
    clicks_.emplace_back(c, r);
}

Pictures::Stats Pictures::stats() const {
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

}  // namespace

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

namespace {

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

void Pictures::frame(const FrameResult& f, const std::string&) {
    {
        // Nobody watching: no picture is drawn. The canvas compares what
        // each gauge shows with what it showed when it was last drawn, so
        // the first frame drawn for a viewer that comes later is right;
        // that viewer is sent the whole of it.
        std::lock_guard lock(m_);
        if (watch_.empty()) {
            std::lock_guard stats_lock(stats_m_);
            ++stats_.frames;
            clicks_.clear();
            answers_.clear();   // a viewer that comes later is sent them whole
            return;
        }
    }
    bool pictures = false, answers = false;
    render::Lighting light;
    {
        std::lock_guard lock(m_);
        light.night = night_;
        for (const auto& [id, w] : watch_)
            (w.answers ? answers : pictures) = true;
    }
    light.panel_lights = render::panel_lights_on(host_.vars());
    double t0 = cpu_ms();
    // Viewers that draw the answers themselves need no picture drawn.
    const render::Image* drawn = pictures ? &canvas_.draw(renderer_, host_, f, light) : nullptr;
    double t1 = cpu_ms();
    double draw_ms = t1 - t0;

    // What changed since the last frame: nothing outside the rectangles the
    // canvas drew again, and inside them only where the pixels differ.
    // Other lighting repaints the panel between the gauges too.
    const render::Image& img = drawn != nullptr ? *drawn : last_;
    bool whole = drawn != nullptr &&
                 (last_.w != img.w || last_night_ != light.night || last_panel_lights_ != light.panel_lights);
    std::vector<std::array<int, 4>> rects;
    if (drawn != nullptr)
        drawn_frame_ = f.frame;
    if (drawn == nullptr) {
    } else if (whole) {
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
        json where = {{"gauge", c.gauge}, {"area", c.area}};
        if (c.has_point) {   // the point within the area, as the page sent it
            where["x"] = c.x;
            where["y"] = c.y;
        }
        clicks.push_back({{c.name(), where}, {"key_events", ck}, {"sounds", cs}});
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
    nlohmann::ordered_json source = source_note ? source_note() : nlohmann::ordered_json();
    {
        std::lock_guard lock(m_);
        gathered_frame_ = f.frame;
        gathered_clock_ = f.clock_ms;
        gathered_source_ = std::move(source);
        for (auto& [id, w] : watch_) {
            if (w.answers)
                continue;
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
    clicks_.clear();
    std::vector<Delivery> out;
    if (answers) {
        double t2 = cpu_ms();
        // The answers in the hello's order, and what changed since the last
        // frame: encoded once for all the viewers that have that frame.
        std::vector<GaugeFrame> now(gauges_.size());
        for (std::size_t i = 0; i < gauges_.size(); ++i) {
            now[i].gauge = gauges_[i];
            for (const GaugeFrame& g : f.gauges)
                if (g.gauge == gauges_[i])
                    now[i].elements = g.elements;
        }
        json events = json::object();
        if (!keys.empty()) events["key_events"] = keys;
        if (!sounds.empty()) events["sounds"] = sounds;
        if (!clicks.empty()) events["clicks"] = clicks;
        if (!vars.empty()) events["vars"] = vars;
        // With a flight, what fed the frame, as a picture's header says it.
        if (std::lock_guard lock(m_); !gathered_source_.is_null())
            events["source"] = gathered_source_;
        wire::AnswersHeader h;
        h.frame = f.frame;
        h.clock_ms = f.clock_ms;
        h.night = light.night;
        h.panel_lights = light.panel_lights;
        h.json = events.empty() ? "" : events.dump();
        // Other lighting: every viewer draws the cockpit again, whole.
        bool relit = answers_night_ != light.night || answers_lights_ != light.panel_lights;
        h.full = answers_.empty() || relit;
        std::string delta = wire::encode_answers(h, answers_, now);
        answers_ = std::move(now);
        answers_night_ = light.night;
        answers_lights_ = light.panel_lights;
        {
            std::lock_guard lock(m_);
            gathered_frame_ = f.frame;
            gathered_clock_ = f.clock_ms;
            if (h.full)
                for (auto& [id, w] : watch_)
                    w.whole = w.whole || w.answers;
        }
        send_answers(events, h.full ? std::string() : delta, out);
        std::lock_guard lock(stats_m_);
        stats_.answers_ms += cpu_ms() - t2;
    }
    send_due(out);
    // The frame's messages for every viewer go to the server's thread at
    // once, not one hand-over a viewer.
    if (!out.empty())
        send_(std::move(out));
}

void Pictures::send_answers(const json& events, const std::string& delta, std::vector<Delivery>& out) {
    std::vector<std::pair<ViewerId, bool>> to;   // viewer, needs it whole
    u32 frame = 0, clock_ms = 0;
    {
        std::lock_guard lock(m_);
        frame = gathered_frame_;
        clock_ms = gathered_clock_;
        for (auto& [id, w] : watch_)
            if (w.answers && (w.whole || !delta.empty())) {
                to.emplace_back(id, w.whole);
                w.whole = false;
                w.sent = frame;
            }
    }
    if (to.empty() || answers_.empty())
        return;
    std::shared_ptr<const std::string> part = delta.empty() ? nullptr : std::make_shared<const std::string>(delta);
    std::shared_ptr<const std::string> whole;
    std::size_t bytes = 0, messages = 0;
    for (const auto& [id, needs_whole] : to) {
        if (needs_whole && whole == nullptr) {
            // Everything, with every variable's value, on a fresh cockpit.
            json all = events;
            json vars = json::object();
            const auto& cat = catalogue();
            for (std::size_t i = 0; i < cat.size(); ++i)
                if (!var_values_[i].empty())
                    vars[var_id_string(cat[i].id)] = json::parse(var_values_[i]);
            all["vars"] = vars;
            wire::AnswersHeader h;
            h.frame = frame;
            h.clock_ms = clock_ms;
            h.full = true;
            h.night = answers_night_;
            h.panel_lights = answers_lights_;
            h.json = all.dump();
            whole = std::make_shared<const std::string>(wire::encode_answers(h, {}, answers_));
        }
        const auto& m = needs_whole ? whole : part;
        bytes += m->size();
        ++messages;
        out.push_back({id, m, true});
    }
    std::lock_guard lock(stats_m_);
    stats_.answer_bytes += bytes;
    stats_.answer_messages += messages;
}

void Pictures::send_due() {
    std::vector<Delivery> out;
    send_due(out);
    if (!out.empty())
        send_(std::move(out));
}

void Pictures::send_due(std::vector<Delivery>& out) {
    // A viewer of the answers that joined since the last frame (the frames
    // held, perhaps): everything now.
    send_answers(json::object(), std::string(), out);
    double t0 = cpu_ms();
    // Sent even when nothing changed: the page shows the frame and clock it
    // is at, and a few bytes a frame cost nothing.
    std::vector<std::pair<ViewerId, Watch>> due;
    u32 frame = 0, clock_ms = 0;
    json source;
    {
        std::lock_guard lock(m_);
        frame = gathered_frame_;
        clock_ms = gathered_clock_;
        source = gathered_source_;
        for (auto& [id, w] : watch_) {
            if (w.answers || !w.ready || w.keys.is_null() || w.from > frame)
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

    if (due.empty())
        return;
    if (drawn_frame_ != frame) {
        // Frames ran with only viewers of the answers watching: the viewers
        // of pictures that came since (all of them new, sent the whole) are
        // drawn the frame from its answers.
        if (answers_.empty()) {
            std::lock_guard lock(m_);
            for (auto& [id, w] : due) {
                w.ready = true;
                watch_[id] = std::move(w);   // nothing to draw yet: at the next frame
            }
            return;
        }
        FrameResult f;
        f.frame = frame;
        f.clock_ms = clock_ms;
        f.gauges = answers_;
        render::Lighting light;
        light.night = answers_night_;
        light.panel_lights = answers_lights_;
        last_ = canvas_.draw(renderer_, host_, f, light);
        last_night_ = light.night;
        last_panel_lights_ = light.panel_lights;
        drawn_frame_ = frame;
        for (auto& [id, w] : due)
            w.whole = true;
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
        if (!source.is_null())
            header["source"] = source;
        auto m = picture_message(header, pngs);
        bytes += m->size();
        patches_sent += pngs.size();
        out.push_back({id, std::move(m), true});
    }
    std::lock_guard lock(stats_m_);
    stats_.picture_bytes += bytes;
    stats_.patches += patches_sent;
    stats_.encode_ms += cpu_ms() - t0;
}

}  // namespace panelhost::serve
