#include "panelhost/core/trace.h"

#include <charconv>
#include <cmath>

namespace panelhost::trace {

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

const char* kind_name(u32 kind) {
    static const char* names[] = {"static", "needle", "string", "slider", "icon", "moving", "sprite"};
    return kind < 7 ? names[kind] : "unknown";
}

namespace {

template <typename Int>
void append_int(std::string& out, Int v) {
    char buf[24];
    auto end = std::to_chars(buf, buf + sizeof buf, v).ptr;
    out.append(buf, end);
}

// "0x" and at least `digits` hexadecimal digits.
void append_hex(std::string& out, u32 v, int digits, bool upper) {
    const char* set = upper ? "0123456789ABCDEF" : "0123456789abcdef";
    char buf[8];
    int n = 0;
    do {
        buf[7 - n++] = set[v & 0xF];
        v >>= 4;
    } while (v != 0);
    while (n < digits)
        buf[7 - n++] = '0';
    out += "0x";
    out.append(buf + 8 - n, static_cast<std::size_t>(n));
}

// One character below 0x80 as JSON writes it inside a string.
void append_ascii(std::string& out, unsigned char c) {
    switch (c) {
    case '"': out += "\\\""; return;
    case '\\': out += "\\\\"; return;
    case '\b': out += "\\b"; return;
    case '\t': out += "\\t"; return;
    case '\n': out += "\\n"; return;
    case '\f': out += "\\f"; return;
    case '\r': out += "\\r"; return;
    default: break;
    }
    if (c <= 0x1F) {
        static const char digits[] = "0123456789abcdef";
        char esc[6] = {'\\', 'u', '0', '0', digits[c >> 4], digits[c & 0xF]};
        out.append(esc, sizeof esc);
        return;
    }
    out += static_cast<char>(c);
}

// Whether `s` is well-formed UTF-8 (no overlong forms, surrogates or values
// beyond U+10FFFF).
bool valid_utf8(const std::string& s) {
    const auto* p = reinterpret_cast<const unsigned char*>(s.data());
    const auto* end = p + s.size();
    while (p < end) {
        unsigned char c = *p++;
        if (c < 0x80)
            continue;
        int more;
        u32 cp;
        if (c >= 0xC2 && c <= 0xDF) {
            more = 1;
            cp = c & 0x1F;
        } else if (c >= 0xE0 && c <= 0xEF) {
            more = 2;
            cp = c & 0x0F;
        } else if (c >= 0xF0 && c <= 0xF4) {
            more = 3;
            cp = c & 0x07;
        } else {
            return false;
        }
        if (end - p < more)
            return false;
        for (int i = 0; i < more; ++i) {
            if ((p[i] & 0xC0) != 0x80)
                return false;
            cp = (cp << 6) | (p[i] & 0x3F);
        }
        p += more;
        if ((more == 2 && cp < 0x800) || (more == 3 && cp < 0x10000) || cp > 0x10FFFF ||
            (cp >= 0xD800 && cp <= 0xDFFF))
            return false;
    }
    return true;
}

// A module text: its 8-bit characters as Latin-1, written as UTF-8.
void append_text(std::string& out, const std::string& module_text) {
    out += '"';
    for (unsigned char c : module_text) {
        if (c < 0x80) {
            append_ascii(out, c);
        } else {
            out += static_cast<char>(0xC0 | (c >> 6));
            out += static_cast<char>(0x80 | (c & 0x3F));
        }
    }
    out += '"';
}

void append_key_events(std::string& out, const std::vector<KeyEvent>& events) {
    out += '[';
    for (std::size_t i = 0; i < events.size(); ++i) {
        if (i > 0)
            out += ',';
        out += "{\"id\":\"";
        append_hex(out, events[i].id, 1, false);
        out += "\",\"value\":";
        append_int(out, events[i].value);
        out += '}';
    }
    out += ']';
}

void append_sounds(std::string& out, const std::vector<SoundEvent>& sounds) {
    out += '[';
    for (std::size_t i = 0; i < sounds.size(); ++i) {
        const SoundEvent& s = sounds[i];
        if (i > 0)
            out += ',';
        out += "{\"sound\":";
        append_string(out, s.sound);
        out += ",\"volume\":";
        append_int(out, s.volume);
        out += ",\"loop\":";
        append_int(out, s.loop);
        out += ",\"result\":";
        append_string(out, s.result);
        out += '}';
    }
    out += ']';
}

}  // namespace

std::string colour(u32 c) {
    std::string s;
    append_hex(s, c, 8, true);
    return s;
}

void append_number(std::string& out, f64 v) {
    if (std::isnan(v)) {
        out += "\"NaN\"";
    } else if (std::isinf(v)) {
        out += v > 0 ? "\"Infinity\"" : "\"-Infinity\"";
    } else {
        // The JSON library's own shortest round-trip form ("1.0", "1e+300",
        // "-0.0"), so that the trace reads as it always has.
        char buf[64];
        char* end = nlohmann::detail::to_chars(buf, buf + sizeof buf, v);
        out.append(buf, end);
    }
}

void append_string(std::string& out, const std::string& s) {
    if (!valid_utf8(s)) {
        // Broken UTF-8 (never from the module's own names): the JSON
        // library's replacement characters, so the line stays JSON.
        out += nlohmann::ordered_json(s).dump(-1, ' ', false, nlohmann::ordered_json::error_handler_t::replace);
        return;
    }
    out += '"';
    for (unsigned char c : s)
        append_ascii(out, c);
    out += '"';
}

void append_element(std::string& out, const ElementResult& r) {
    out += "{\"n\":";
    append_int(out, r.n);
    out += ",\"kind\":\"";
    out += kind_name(r.kind);
    out += r.shown ? "\",\"shown\":true" : "\",\"shown\":false";
    switch (r.kind) {
    case ELEMENT_NEEDLE:
    case ELEMENT_ICON:
        out += ",\"value\":";
        append_number(out, r.value);
        break;
    case ELEMENT_STRING:
        out += ",\"text\":";
        append_text(out, r.text);
        out += ",\"color\":\"";
        append_hex(out, r.color, 8, true);
        out += "\",\"value\":";
        append_number(out, r.value);
        break;
    case ELEMENT_SLIDER:
    case ELEMENT_MOVING:
        out += ",\"x\":";
        append_number(out, r.x);
        out += ",\"y\":";
        append_number(out, r.y);
        break;
    case ELEMENT_SPRITE:
        out += ",\"x\":";
        append_number(out, r.x);
        out += ",\"y\":";
        append_number(out, r.y);
        out += ",\"rotation\":";
        append_number(out, r.rotation);
        break;
    default: break;
    }
    out += '}';
}

void frame_line(std::string& out, const FrameResult& f) {
    out.clear();
    out += "{\"frame\":";
    append_int(out, f.frame);
    out += ",\"clock_ms\":";
    append_int(out, f.clock_ms);
    out += ",\"gauges\":{";
    // An object keeps one entry per key: a gauge installed twice is written
    // once, where it was first installed, with its last elements.
    for (std::size_t i = 0; i < f.gauges.size(); ++i) {
        const GaugeFrame& g = f.gauges[i];
        bool first = true;
        const GaugeFrame* last = &g;
        for (std::size_t k = 0; k < f.gauges.size(); ++k) {
            if (f.gauges[k].gauge != g.gauge)
                continue;
            if (k < i)
                first = false;
            last = &f.gauges[k];
        }
        if (!first)
            continue;
        if (out.back() != '{')
            out += ',';
        append_string(out, g.gauge);
        out += ":[";
        for (std::size_t n = 0; n < last->elements.size(); ++n) {
            if (n > 0)
                out += ',';
            append_element(out, last->elements[n]);
        }
        out += ']';
    }
    out += "},\"key_events\":";
    append_key_events(out, f.key_events);
    out += ",\"sounds\":";
    append_sounds(out, f.sounds);
    out += '}';
}

void click_line(std::string& out, const ClickStep& step, const ClickResult& r) {
    out.clear();
    out += '{';
    append_string(out, step.what);
    out += ":{\"gauge\":";
    append_string(out, step.gauge);
    out += ",\"area\":";
    append_int(out, step.area);
    if (step.what == "hold") {
        out += ",\"repeats\":";
        append_int(out, step.repeats);
    }
    if (step.has_point) {
        out += ",\"x\":";
        append_int(out, step.x);
        out += ",\"y\":";
        append_int(out, step.y);
    }
    out += "},\"key_events\":";
    append_key_events(out, r.key_events);
    out += ",\"sounds\":";
    append_sounds(out, r.sounds);
    out += '}';
}

}  // namespace panelhost::trace
