#include "panelhost/serve/site.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>
#include <tuple>

#include "panelhost/core/catalogue.h"
#include "panelhost/render/screens.h"
#include "panelhost/serve/page.h"
#include "panelhost/serve/wire.h"
#include "panelhost/web/bitmaps_file.h"
#include "panelhost/core/system.h"

namespace panelhost::serve {

using json = nlohmann::ordered_json;

namespace {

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

namespace {

// Bytes as base64 text, for a picture carried in a data: address.
std::string base64(const std::string& bytes) {
    static const char digits[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    std::string out;
    out.reserve((bytes.size() + 2) / 3 * 4);
    for (std::size_t i = 0; i < bytes.size(); i += 3) {
        const std::size_t n = std::min<std::size_t>(3, bytes.size() - i);
        std::uint32_t v = 0;
        for (std::size_t k = 0; k < 3; ++k)
            v = v << 8 | (k < n ? std::uint8_t(bytes[i + k]) : 0u);
        for (std::size_t k = 0; k < 4; ++k)
            out += k <= n ? digits[v >> (18 - 6 * k) & 0x3F] : '=';
    }
    return out;
}

// 64-bit FNV-1a: the WebAssembly cockpit's files are named by their
// content, so that a browser keeps them until they change.
std::uint64_t content_hash(const std::string& bytes, std::uint64_t h = 1469598103934665603ull) {
    for (unsigned char c : bytes)
        h = (h ^ c) * 1099511628211ull;
    return h;
}

// Where the web build's korvanel.js and korvanel.wasm are: $PANELHOST_WEB_DIR,
// or the web preset's build beside this one's (build/web/web for
// build/default/panelhost/panelhost).
std::filesystem::path web_dir() {
    if (const char* d = std::getenv("PANELHOST_WEB_DIR"); d != nullptr && *d != 0)
        return d;
    std::error_code ec;
    auto exe = std::filesystem::read_symlink("/proc/self/exe", ec);
    if (ec)
        return {};
    return exe.parent_path().parent_path().parent_path() / "web" / "web";
}

// The module's bitmaps, as the module carries them (each its BMP file), in
// one file for the page's renderer.
std::string bitmaps_file(const Module& module) {
    using Find = const unsigned char* (*)(u32, u32*);
    using Ids = const u32* (*)(u32*);
    auto find = reinterpret_cast<Find>(sys::library_symbol(module.library, "cockpit_find_bitmap"));
    auto list = reinterpret_cast<Ids>(sys::library_symbol(module.library, "cockpit_bitmap_ids"));
    std::vector<web::BitmapEntry> entries;
    if (find != nullptr && list != nullptr) {
        u32 count = 0;
        const u32* ids = list(&count);
        for (u32 i = 0; i < count; ++i) {
            web::BitmapEntry e;
            e.id = ids[i];
            e.data = find(ids[i], &e.size);
            if (e.data != nullptr)
                entries.push_back(e);
        }
    }
    std::sort(entries.begin(), entries.end(), [](const auto& a, const auto& b) { return a.id < b.id; });
    return web::write_bitmaps_file(entries);
}

}  // namespace

Site::Site(Host& host, Options options, Driver& driver, Pictures& pictures, const Recording& recording)
    : host_(host), options_(std::move(options)), driver_(driver), pictures_(pictures), recording_(recording) {
    // The bitmaps give each gauge's size, as the renderer draws it.
    render::Bitmaps bitmaps(host.module());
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
        const render::Bitmap* root = chain.empty() ? nullptr : bitmaps.find(chain[0]->bitmap);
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
    // The screens (/screen/NAME): each gauge's place on its screen, for the
    // page to show the gauges of the cockpit's picture there, on the
    // screen's painted panel by day and at night (as render --screen draws it).
    json screens = json::array();
    for (const auto& sc : render::screens()) {
        json placed = json::array();
        for (const auto& p : sc.layout.gauges)
            placed.push_back({{"name", p.gauge}, {"x", p.x}, {"y", p.y}, {"scale", p.scale}});
        json panel;
        for (bool night : {false, true}) {
            render::Image painted(sc.layout.w, sc.layout.h);
            render::paint_panel(painted, sc.layout, {night, false});
            panel[night ? "night" : "day"] =
                "data:image/png;base64," + base64(render::encode_png(painted, 0, 0, painted.w, painted.h, 9));
        }
        screens.push_back(
            {{"name", sc.name}, {"width", sc.layout.w}, {"height", sc.layout.h}, {"gauges", placed}, {"panel", panel}});
    }
    json vars = json::array();
    for (const auto& v : catalogue())
        vars.push_back({{"id", var_id_string(v.id)}, {"name", v.name}, {"unit", v.unit}, {"carry", carry_name(v.carry)}});
    json sounds = json::array();
    for (const auto& [name, data] : sounds_)
        sounds.push_back(name);
    // What does not change while serving (the layout, mouse areas, screens,
    // variables and call-outs): one file the page fetches once, named by its
    // content, so that a viewer of the answers is sent only what does change.
    json layout = {{"width", render::default_layout().w},
                   {"height", render::default_layout().h},
                   {"gauges", gauges},
                   {"screens", screens},
                   {"vars", vars},
                   {"sounds", sounds}};
    json h = {{"type", "hello"},
              {"width", render::default_layout().w},
              {"height", render::default_layout().h},
              {"frame_ms", options_.frame_ms},
              {"scenario", options_.scenario ? options_.scenario->path : ""},
              {"flight", driver_.flying()},
              // What feeds the aircraft's variables, and what of the cockpit
              // it cannot answer (the page says so).
              {"source", driver_.flying()      ? "flown"
                         : driver_.replaying() ? "replayed"
                         : driver_.streaming() ? "stream"
                                               : "none"},
              {"read_only", driver_.replaying()   ? "a recorded flight: the cockpit's key events are logged, not flown"
                            : driver_.streaming() ? "FlightGear's stream, shown as it comes: the cockpit's key "
                                                    "events are logged, not flown"
                                                  : ""},
              // The frames follow the real clock: Pause, Step and Speed do nothing.
              {"real_clock", driver_.real_clock()},
              // Why the page's Restart is refused; empty: offered.
              {"cannot_restart", driver_.cannot_restart()}};
    const std::string layout_text = layout.dump();
    const std::string layout_at = serve_by_hash("layout.json", "application/json", layout_text);
    h["layout"] = layout_at;
    h["layout_bytes"] = layout_text.size();
    hello_small_ = h.dump();
    // The pictures' viewers are sent the layout in the hello as well, as
    // they always were.
    for (const char* part : {"gauges", "screens", "vars", "sounds"})
        h[part] = layout[part];
    hello_layout_ = h.dump();

    // The page's own renderer: the light WebAssembly cockpit (the gauges'
    // code and the renderer, without the art), read once and served under its
    // content's hash; and the module's bitmaps it draws from, as one file
    // written from the module this server loaded.
    const auto web = web_dir();
    std::string js, wasm;
    for (auto [file, into] : {std::pair{"korvanel-view.js", &js}, std::pair{"korvanel-view.wasm", &wasm}}) {
        std::ifstream in(web / file, std::ios::binary);
        std::ostringstream text;
        text << in.rdbuf();
        if (!in || text.str().empty()) {
            web_missing_ = "the WebAssembly renderer is not built (no " + (web / file).string() +
                           "): build it with cmake --preset web && cmake --build --preset web, or point "
                           "PANELHOST_WEB_DIR at its web/ folder";
            break;
        }
        *into = text.str();
    }
    json answers = {{"protocol", wire::ANSWERS}, {"gauges", wire::cockpit_gauges(host_)}, {"bitmaps", bitmaps.ids()}};
    if (web_missing_.empty()) {
        char hash[17];
        std::snprintf(hash, sizeof hash, "%016llx",
                      static_cast<unsigned long long>(content_hash(wasm, content_hash(js))));
        const std::string at = std::string("/web/") + hash + "/";
        answers["renderer"] = at + "korvanel-view.js";
        answers["renderer_bytes"] = wasm.size();
        web_[at + "korvanel-view.js"] = {"text/javascript; charset=utf-8", std::move(js)};
        web_[at + "korvanel-view.wasm"] = {"application/wasm", std::move(wasm)};
        const std::string art = bitmaps_file(host.module());
        answers["bitmaps_file"] = serve_by_hash("bitmaps.bin", "application/octet-stream", art);
        answers["bitmaps_bytes"] = art.size();
    } else {
        answers["renderer"] = nullptr;
        answers["renderer_missing"] = web_missing_;
    }
    hello_answers_ = answers.dump();
}

std::string Site::serve_by_hash(const std::string& name, const std::string& type, const std::string& body) {
    char hash[17];
    std::snprintf(hash, sizeof hash, "%016llx", static_cast<unsigned long long>(content_hash(body)));
    const std::string at = std::string("/web/") + hash + "/" + name;
    web_[at] = {type, body};
    return at;
}

ServerHandlers Site::handlers() {
    ServerHandlers h;
    h.get = [this](const std::string& path) { return get(path); };
    h.message = [this](ViewerId v, const std::string& text) { message(v, text); };
    h.opened = [this](ViewerId v, const std::string& target) { opened(v, target); };
    h.needs_picture = [this](ViewerId v) { needs_picture(v); };
    h.left = [this](ViewerId v) { left(v); };
    return h;
}

void Site::attach(Server* server) {
    answer_with(
        [server](ViewerId v, const std::string& text) { server->send(v, std::make_shared<const std::string>(text), false); },
        [server](const std::string& text) { server->broadcast(std::make_shared<const std::string>(text), false); });
}

void Site::answer_with(Reply reply, std::function<void(const std::string&)> broadcast) {
    reply_ = std::move(reply);
    broadcast_ = std::move(broadcast);
}

void Site::reply(ViewerId viewer, const std::string& text) {
    if (reply_)
        reply_(viewer, text);
}

std::string Site::state(bool night) const {
    Driver::State d = driver_.state();
    json s = {{"type", "state"},
              {"paused", d.paused},
              {"speed", d.speed},
              {"night", night},
              {"scenario", d.scenario},
              {"frame", d.frame},
              {"clock_ms", d.clock_ms}};
    return s.dump();
}

void Site::send_state() {
    if (broadcast_)
        broadcast_(state());
}

namespace {

// The first `bytes=N` of a query, if a whole number.
std::optional<std::uint64_t> bytes_asked(const std::string& query) {
    std::size_t at = 0;
    while (at <= query.size()) {
        std::size_t end = std::min(query.find('&', at), query.size());
        if (query.compare(at, 6, "bytes=") == 0) {
            std::string n = query.substr(at + 6, end - at - 6);
            if (n.empty() || n.size() > 19 || n.find_first_not_of("0123456789") != std::string::npos)
                return std::nullopt;
            return std::stoull(n);
        }
        at = end + 1;
    }
    return std::nullopt;
}

}  // namespace

Response Site::get(const std::string& target) {
    Response r;
    const std::string path = target.substr(0, target.find('?'));
    const std::string query = path.size() < target.size() ? target.substr(path.size() + 1) : "";
    if (const Asset* a = find_asset(path)) {
        r.type = a->type;
        r.body = a->body;
        r.cache = a->cache;
        return r;
    }
    if (auto it = web_.find(path); it != web_.end()) {
        r.type = it->second.type;
        r.body = it->second.body;
        r.cache = r.immutable = true;
        return r;
    }
    if (path.rfind("/web/", 0) == 0) {
        r.status = 404;
        r.body = web_missing_.empty() ? "no such file of the WebAssembly renderer (the page is older than this "
                                        "server: reload it)\n"
                                      : web_missing_ + "\n";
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
    if (path.rfind("/screen/", 0) == 0) {
        if (render::find_screen(path.substr(8)) != nullptr) {
            const Asset* page = find_asset("/");
            r.type = page->type;
            r.body = page->body;
            return r;
        }
        r.status = 404;
        r.body = "no screen '" + path.substr(8) + "'; the screens are " + render::screen_names() + "\n";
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
        // The scenario and the trace's length at one moment: replayed by
        // `panelhost run`, the scenario writes exactly the trace's first
        // that many bytes, which /record/trace?bytes=N sends.
        try {
            auto [scenario, bytes] = recording_.scenario();
            r.type = "application/json";
            r.body = json{{"scenario", scenario}, {"trace_bytes", bytes}}.dump();
        } catch (const std::exception& e) {
            r.status = 500;
            r.body = std::string(e.what()) + "\n";
        }
        return r;
    }
    if (path == "/record/trace") {
        // Streamed from its file, however long: the frames go on meanwhile.
        std::uint64_t now = recording_.trace_bytes();
        std::uint64_t bytes = now;
        if (query.find("bytes=") != std::string::npos) {
            auto asked = bytes_asked(query);
            if (!asked || *asked > now) {
                r.status = 400;
                r.body = "\"bytes\" is the trace's length that /record gave: a whole number up to " +
                         std::to_string(now) + "\n";
                return r;
            }
            bytes = *asked;
        }
        r.type = "application/x-ndjson";
        r.stream_bytes = bytes;
        const Recording* rec = &recording_;
        r.stream = [rec, bytes](const std::function<bool(const char*, std::size_t)>& write) {
            (void)rec->copy_trace(bytes, write);
        };
        return r;
    }
    r.status = 404;
    return r;
}

void Site::message(ViewerId viewer, const std::string& text) {
    Serving serving;
    serving.flying = driver_.flying();
    serving.cannot_pause = driver_.cannot_pause();
    serving.cannot_change_speed = driver_.cannot_change_speed();
    serving.cannot_restart = driver_.cannot_restart();
    Asked a = read_message(text, viewer, host_, serving);
    auto error = [&](const std::string& message) { reply(viewer, reply_text("error", a.seq, message)); };
    for (const auto& w : a.warnings)
        reply(viewer, reply_text("warning", a.seq, w));
    const unsigned protocol = protocols_.count(viewer) ? protocols_[viewer] : wire::PICTURES;
    if (a.kind == Asked::Shown && protocol == wire::ANSWERS)
        return error("\"shown\" is a message of wire protocol " + std::to_string(wire::PICTURES) +
                     " (pictures); this socket speaks protocol " + std::to_string(wire::ANSWERS) +
                     " (answers), which sends every frame without waiting for it");
    switch (a.kind) {
    case Asked::Refused: return error(a.error);
    case Asked::Pause: driver_.pause(a.on); return;
    case Asked::Advance:
        if (std::string why = driver_.advance(); !why.empty())
            error(why);
        return;
    case Asked::Speed: driver_.speed(a.speed); return;
    case Asked::Shown:
        // The viewer drew a picture: the next one goes at the next frame,
        // or now when frames ran while it drew.
        if (pictures_.shown(viewer, a.frame))
            driver_.poke();
        return;
    case Asked::Night: {
        if (a.on == pictures_.night())
            return;   // nothing changes: nothing is said
        // Night redraws the whole cockpit for every viewer: a switch a
        // person flips, not a flood.
        auto now = std::chrono::steady_clock::now();
        if (now < night_changed_ + NIGHT_AT_MOST_EVERY)
            return error("the night lighting changes at most every " +
                         std::to_string(NIGHT_AT_MOST_EVERY.count()) + " ms; this change is dropped");
        night_changed_ = now;
        pictures_.set_night(a.on);
        return driver_.note_state();
    }
    case Asked::Queued:
        if (!driver_.push(std::move(a.command)))
            error("too many requests waiting for the next frame; this one is dropped");
        return;
    }
}

void Site::opened(ViewerId viewer, const std::string& target) {
    // ?protocol=N in the socket's query; none: the pictures.
    unsigned protocol = wire::PICTURES;
    const std::size_t q = target.find('?');
    const std::string query = q == std::string::npos ? "" : target.substr(q + 1);
    for (std::size_t at = 0; at <= query.size();) {
        std::size_t end = std::min(query.find('&', at), query.size());
        if (query.compare(at, 9, "protocol=") == 0) {
            const std::string v = query.substr(at + 9, end - at - 9);
            protocol = v == "1" ? wire::PICTURES : v == "2" ? wire::ANSWERS : 0;
            if (protocol == 0)
                reply(viewer, json{{"type", "error"},
                                   {"seq", -1},
                                   {"message", "this server speaks wire protocols " + std::to_string(wire::PICTURES) +
                                                   " (pictures) and " + std::to_string(wire::ANSWERS) +
                                                   " (answers); the page asked for '" + v.substr(0, 32) +
                                                   "': reload the page"}}
                                  .dump());
        }
        at = end + 1;
    }
    protocols_[viewer] = protocol;
}

void Site::needs_picture(ViewerId viewer) {
    const unsigned protocol = protocols_.count(viewer) ? protocols_[viewer] : wire::PICTURES;
    if (protocol == 0)
        return;   // refused: told why, sent nothing

    // A viewer that fell behind needs the picture again, not the hello. The
    // hello carries the state too: the page needs both before any picture,
    // so it goes before the frame thread can send one.
    pictures_.join(viewer, [&](bool night) {
        // The answers' viewers fetch the layout by its address.
        json h = json::parse(protocol == wire::ANSWERS ? hello_small_ : hello_layout_);
        h["state"] = json::parse(state(night));
        h["protocol"] = protocol;
        if (protocol == wire::ANSWERS)
            h["answers"] = json::parse(hello_answers_);
        reply(viewer, h.dump());
    }, protocol);
    // Its picture goes at once, even while the frames are held.
    driver_.poke();
}

void Site::left(ViewerId viewer) {
    protocols_.erase(viewer);
    pictures_.leave(viewer);
    Command c;
    c.kind = Command::Left;
    c.viewer = viewer;
    driver_.push(std::move(c));
}

}  // namespace panelhost::serve
