#include "panelhost/serve/site.h"

#include <cmath>
#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>
#include <tuple>

#include "panelhost/core/catalogue.h"
#include "panelhost/flight/commands.h"
#include "panelhost/render/screens.h"
#include "panelhost/serve/page.h"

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

std::vector<KeyEvent> Site::fly_events(const nlohmann::ordered_json& what, std::string& error) const {
    using Events = std::vector<KeyEvent>;
    auto refuse = [&](std::string why) {
        error = std::move(why);
        return Events{};
    };
    const char* forms = "\"fly\" is {\"pitch\": -1..1}, {\"power\": 0..1}, {\"gear\": \"toggle\"} or {\"flaps\": 1 or -1}";
    if (!driver_.flying())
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
    json h = {{"type", "hello"},
              {"width", render::default_layout().w},
              {"height", render::default_layout().h},
              {"frame_ms", options_.frame_ms},
              {"gauges", gauges},
              {"screens", screens},
              {"vars", vars},
              {"sounds", sounds},
              {"scenario", options_.scenario ? options_.scenario->path : ""},
              {"flight", driver_.flying()},
              // What feeds the aircraft's variables, and what of the cockpit
              // it cannot answer (the page says so).
              {"source", driver_.flying() ? "flown" : driver_.replaying() ? "replayed" : "none"},
              {"read_only", driver_.replaying() ? "a recorded flight: the cockpit's key events are logged, not flown"
                                                : ""}};
    hello_layout_ = h.dump();
}

ServerHandlers Site::handlers() {
    ServerHandlers h;
    h.get = [this](const std::string& path) { return get(path); };
    h.message = [this](ViewerId v, const std::string& text) { message(v, text); };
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

Response Site::get(const std::string& path) {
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
        // The trace and the scenario at one moment: replayed by
        // `panelhost run`, the scenario writes exactly this trace.
        std::string scenario, trace;
        try {
            std::tie(scenario, trace) = recording_.read();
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

void Site::message(ViewerId viewer, const std::string& text) {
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
    if (j.contains("step")) {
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
    } else if (j.contains("press")) {
        auto step = checked_step(json{{"click", j["press"]}});
        if (!step)
            return;
        c.kind = Command::Press;
        c.click = step->click;
    } else if (j.contains("release")) {
        c.kind = Command::Release;
    } else if (j.contains("fly")) {
        std::string why;
        c.fly = fly_events(j["fly"], why);
        if (c.fly.empty())
            return error(why);
        c.kind = Command::Fly;
    } else if (j.contains("pause")) {
        if (driver_.flying())
            return error(driver_.pause(false));
        if (!j["pause"].is_boolean())
            return error("\"pause\" is true or false");
        driver_.pause(j["pause"].get<bool>());
        return;
    } else if (j.contains("advance")) {
        return driver_.advance();
    } else if (j.contains("speed")) {
        if (driver_.flying())
            return error(driver_.speed(1));
        const json& v = j["speed"];
        if (!v.is_number() || !(v.get<double>() >= 0.1 && v.get<double>() <= 10))
            return error("\"speed\" is a number from 0.1 to 10 (1: the real clock)");
        driver_.speed(v.get<double>());
        return;
    } else if (j.contains("shown")) {
        // The viewer drew a picture: the next one goes at the next frame,
        // or now when frames ran while it drew.
        if (!j["shown"].is_number_unsigned())
            return error("\"shown\" is the frame number of the picture drawn");
        if (pictures_.shown(viewer, j["shown"].get<u32>()))
            driver_.poke();
        return;
    } else if (j.contains("night")) {
        if (!j["night"].is_boolean())
            return error("\"night\" is true or false");
        pictures_.set_night(j["night"].get<bool>());
        return send_state();
    } else {
        return error("unknown message: one of \"step\", \"press\", \"release\", \"pause\", \"advance\", \"speed\", "
                     "\"night\", \"shown\", \"fly\"");
    }
    if (!driver_.push(std::move(c)))
        error("too many requests waiting for the next frame; this one is dropped");
}

void Site::needs_picture(ViewerId viewer) {
    // A viewer that fell behind needs the picture again, not the hello. The
    // hello carries the state too: the page needs both before any picture,
    // so it goes before the frame thread can send one.
    pictures_.join(viewer, [&](bool night) {
        json h = json::parse(hello_layout_);
        h["state"] = json::parse(state(night));
        reply(viewer, h.dump());
    });
}

void Site::left(ViewerId viewer) {
    pictures_.leave(viewer);
    Command c;
    c.kind = Command::Left;
    c.viewer = viewer;
    driver_.push(std::move(c));
}

}  // namespace panelhost::serve
