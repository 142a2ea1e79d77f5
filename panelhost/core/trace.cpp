#include "panelhost/core/trace.h"

#include <cmath>
#include <cstdio>

namespace panelhost::trace {

Json number(f64 v) {
    if (std::isnan(v))
        return "NaN";
    if (std::isinf(v))
        return v > 0 ? "Infinity" : "-Infinity";
    return v;
}

bool read_number(const nlohmann::json& j, f64* out) {
    if (j.is_number()) {
        *out = j.get<f64>();
        return true;
    }
    if (j.is_string()) {
        const auto& s = j.get_ref<const std::string&>();
        if (s == "NaN") {
            *out = std::nan("");
            return true;
        }
        if (s == "Infinity" || s == "-Infinity") {
            *out = s[0] == '-' ? -HUGE_VAL : HUGE_VAL;
            return true;
        }
    }
    return false;
}

std::string hex_id(u32 id) {
    char buf[16];
    std::snprintf(buf, sizeof buf, "0x%x", id);
    return buf;
}

std::string colour(u32 c) {
    char buf[16];
    std::snprintf(buf, sizeof buf, "0x%08X", c);
    return buf;
}

std::string text(const std::string& module_text) {
    std::string out;
    out.reserve(module_text.size());
    for (unsigned char c : module_text) {
        if (c < 0x80) {
            out += static_cast<char>(c);
        } else {
            out += static_cast<char>(0xC0 | (c >> 6));
            out += static_cast<char>(0x80 | (c & 0x3F));
        }
    }
    return out;
}

const char* kind_name(u32 kind) {
    static const char* names[] = {"static", "needle", "string", "slider", "icon", "moving", "sprite"};
    return kind < 7 ? names[kind] : "unknown";
}

Json element(const ElementResult& r) {
    Json e;
    e["n"] = r.n;
    e["kind"] = kind_name(r.kind);
    e["shown"] = r.shown;
    switch (r.kind) {
    case ELEMENT_NEEDLE:
    case ELEMENT_ICON: e["value"] = number(r.value); break;
    case ELEMENT_STRING:
        e["text"] = text(r.text);
        e["color"] = colour(r.color);
        e["value"] = number(r.value);
        break;
    case ELEMENT_SLIDER:
    case ELEMENT_MOVING:
        e["x"] = number(r.x);
        e["y"] = number(r.y);
        break;
    case ELEMENT_SPRITE:
        e["x"] = number(r.x);
        e["y"] = number(r.y);
        e["rotation"] = number(r.rotation);
        break;
    default: break;
    }
    return e;
}

Json key_events(const std::vector<KeyEvent>& events) {
    Json list = Json::array();
    for (const auto& k : events)
        list.push_back(Json{{"id", hex_id(k.id)}, {"value", k.value}});
    return list;
}

Json sounds(const std::vector<SoundEvent>& sounds) {
    Json list = Json::array();
    for (const auto& s : sounds)
        list.push_back(Json{{"sound", s.sound}, {"volume", s.volume}, {"loop", s.loop}, {"result", s.result}});
    return list;
}

Json frame(const FrameResult& f) {
    Json j;
    j["frame"] = f.frame;
    j["clock_ms"] = f.clock_ms;
    Json gauges = Json::object();
    for (const auto& g : f.gauges) {
        Json elements = Json::array();
        for (const auto& e : g.elements)
            elements.push_back(element(e));
        gauges[g.gauge] = std::move(elements);
    }
    j["gauges"] = std::move(gauges);
    j["key_events"] = key_events(f.key_events);
    j["sounds"] = sounds(f.sounds);
    return j;
}

Json click(const ClickStep& step, const ClickResult& r) {
    Json what;
    what["gauge"] = step.gauge;
    what["area"] = step.area;
    if (step.what == "hold")
        what["repeats"] = step.repeats;
    if (step.has_point) {
        what["x"] = step.x;
        what["y"] = step.y;
    }
    Json j;
    j[step.what] = std::move(what);
    j["key_events"] = key_events(r.key_events);
    j["sounds"] = sounds(r.sounds);
    return j;
}

std::string line(const Json& j) { return j.dump(-1, ' ', false, Json::error_handler_t::replace); }

}  // namespace panelhost::trace
