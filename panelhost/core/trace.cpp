#include "panelhost/core/trace.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <string_view>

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

namespace {
// By element kind, then one name for every kind the module should not use.
constexpr std::string_view KIND_NAMES[8] = {"static", "needle", "string", "slider",
                                            "icon",   "moving", "sprite", "unknown"};
}  // namespace

const char* kind_name(u32 kind) { return KIND_NAMES[std::min<u32>(kind, 7)].data(); }

namespace {

// Writes a line straight into a string's own memory. Each piece first makes
// room for the most it can write, so that a character costs one store; the
// string is lengthened a few kilobytes at a time (what it lengthens by is
// filled once) and its memory is kept from line to line.
class Writer {
public:
    // Appends to what `out` holds.
    explicit Writer(std::string& out) : out_(out), at_(out.data() + out.size()), end_(at_) {}
    // Replaces what `out` holds, writing over the last line's bytes: only
    // where a line is longer than the last is the string lengthened.
    struct Replace {};
    Writer(std::string& out, Replace) : out_(out), at_(out.data()), end_(out.data() + out.size()) {}
    ~Writer() { out_.resize(static_cast<std::size_t>(at_ - out_.data())); }
    Writer(const Writer&) = delete;
    Writer& operator=(const Writer&) = delete;

    void room(std::size_t n) {
        if (static_cast<std::size_t>(end_ - at_) < n)
            grow(n);
    }
    void put(char c) { *at_++ = c; }
    template <std::size_t N>
    void put(const char (&text)[N]) {
        put(text, N - 1);
    }
    void put(const char* text, std::size_t n) {
        std::memcpy(at_, text, n);
        at_ += n;
    }
    char* at() { return at_; }
    void advance(char* to) { at_ = to; }
    char last() const { return at_[-1]; }

private:
    static constexpr std::size_t STEP = 4096;
    [[gnu::noinline]] void grow(std::size_t n) {
        const std::size_t used = static_cast<std::size_t>(at_ - out_.data());
        out_.resize(used + std::max(n, STEP));
        at_ = out_.data() + used;
        end_ = out_.data() + out_.size();
    }
    std::string& out_;
    char* at_;
    char* end_;
};

// The most a piece can write: an integer, a number as the JSON library
// writes it, a character of a text escaped as \u00XX.
constexpr std::size_t INT_ROOM = 24;
constexpr std::size_t NUMBER_ROOM = 32;
constexpr std::size_t ESCAPED_ROOM = 6;

template <typename Int>
void put_int(Writer& w, Int v) {
    w.advance(std::to_chars(w.at(), w.at() + INT_ROOM, v).ptr);
}

// "0x" and at least `digits` hexadecimal digits.
void put_hex(Writer& w, u32 v, int digits, bool upper) {
    const char* set = upper ? "0123456789ABCDEF" : "0123456789abcdef";
    char buf[8];
    int n = 0;
    do {
        buf[7 - n++] = set[v & 0xF];
        v >>= 4;
    } while (v != 0);
    while (n < digits)
        buf[7 - n++] = '0';
    w.put("0x");
    w.put(buf + 8 - n, static_cast<std::size_t>(n));
}

// One character below 0x80 as JSON writes it inside a string.
void put_ascii(Writer& w, unsigned char c) {
    if (c >= 0x20 && c != '"' && c != '\\') {
        w.put(static_cast<char>(c));
        return;
    }
    switch (c) {
    case '"': w.put("\\\""); return;
    case '\\': w.put("\\\\"); return;
    case '\b': w.put("\\b"); return;
    case '\t': w.put("\\t"); return;
    case '\n': w.put("\\n"); return;
    case '\f': w.put("\\f"); return;
    case '\r': w.put("\\r"); return;
    default: break;
    }
    static const char digits[] = "0123456789abcdef";
    const char esc[6] = {'\\', 'u', '0', '0', digits[c >> 4], digits[c & 0xF]};
    w.put(esc, sizeof esc);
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
void put_text(Writer& w, const std::string& module_text) {
    w.room(2 + ESCAPED_ROOM * module_text.size());
    w.put('"');
    for (unsigned char c : module_text) {
        if (c < 0x80) {
            put_ascii(w, c);
        } else {
            w.put(static_cast<char>(0xC0 | (c >> 6)));
            w.put(static_cast<char>(0x80 | (c & 0x3F)));
        }
    }
    w.put('"');
}

void put_string(Writer& w, const std::string& s) {
    if (!valid_utf8(s)) {
        // Broken UTF-8 (never from the module's own names): the JSON
        // library's replacement characters, so the line stays JSON.
        const std::string json =
            nlohmann::ordered_json(s).dump(-1, ' ', false, nlohmann::ordered_json::error_handler_t::replace);
        w.room(json.size());
        w.put(json.data(), json.size());
        return;
    }
    w.room(2 + ESCAPED_ROOM * s.size());
    w.put('"');
    for (unsigned char c : s)
        put_ascii(w, c);
    w.put('"');
}

// Whole numbers below 10^15 are most of a panel's values (lamps, switches,
// icons' states); the JSON library writes them as their digits and ".0".
// Below 2^53 a whole number is its own shortest form, so its digits are
// exactly the library's. Larger ones it writes with an exponent.
constexpr double WHOLE_LIMIT = 1e15;

void put_number(Writer& w, f64 v) {
    w.room(NUMBER_ROOM);
    if (std::isnan(v)) {
        w.put("\"NaN\"");
    } else if (std::isinf(v)) {
        if (v > 0)
            w.put("\"Infinity\"");
        else
            w.put("\"-Infinity\"");
    } else if (v > -WHOLE_LIMIT && v < WHOLE_LIMIT && v == static_cast<f64>(static_cast<std::int64_t>(v))) {
        if (v == 0 && std::signbit(v))
            w.put('-');
        put_int(w, static_cast<std::int64_t>(v));
        w.put(".0");
    } else {
        // The JSON library's own shortest round-trip form ("0.1", "1e+300"),
        // so that the trace reads as it always has.
        w.advance(nlohmann::detail::to_chars(w.at(), w.at() + NUMBER_ROOM, v));
    }
}

// The fields of an element, each with its key; the largest is a string
// element's without its text.
constexpr std::size_t ELEMENT_ROOM = 256;

void put_element(Writer& w, const ElementResult& r) {
    w.room(ELEMENT_ROOM);
    w.put("{\"n\":");
    put_int(w, r.n);
    w.put(",\"kind\":\"");
    const std::string_view kind = KIND_NAMES[std::min<u32>(r.kind, 7)];
    w.put(kind.data(), kind.size());
    if (r.shown)
        w.put("\",\"shown\":true");
    else
        w.put("\",\"shown\":false");
    switch (r.kind) {
    case ELEMENT_NEEDLE:
    case ELEMENT_ICON:
        w.put(",\"value\":");
        put_number(w, r.value);
        break;
    case ELEMENT_STRING:
        w.put(",\"text\":");
        put_text(w, r.text);
        w.room(ELEMENT_ROOM);
        w.put(",\"color\":\"");
        put_hex(w, r.color, 8, true);
        w.put("\",\"value\":");
        put_number(w, r.value);
        break;
    case ELEMENT_SLIDER:
    case ELEMENT_MOVING:
        w.put(",\"x\":");
        put_number(w, r.x);
        w.put(",\"y\":");
        put_number(w, r.y);
        break;
    case ELEMENT_SPRITE:
        w.put(",\"x\":");
        put_number(w, r.x);
        w.put(",\"y\":");
        put_number(w, r.y);
        w.put(",\"rotation\":");
        put_number(w, r.rotation);
        break;
    default: break;
    }
    w.put('}');
}

void put_key_events(Writer& w, const std::vector<KeyEvent>& events) {
    w.room(1);
    w.put('[');
    for (std::size_t i = 0; i < events.size(); ++i) {
        w.room(64);
        if (i > 0)
            w.put(',');
        w.put("{\"id\":\"");
        put_hex(w, events[i].id, 1, false);
        w.put("\",\"value\":");
        put_int(w, events[i].value);
        w.put('}');
    }
    w.room(1);
    w.put(']');
}

void put_sounds(Writer& w, const std::vector<SoundEvent>& sounds) {
    w.room(1);
    w.put('[');
    for (std::size_t i = 0; i < sounds.size(); ++i) {
        const SoundEvent& s = sounds[i];
        w.room(16);
        if (i > 0)
            w.put(',');
        w.put("{\"sound\":");
        put_string(w, s.sound);
        w.room(64);
        w.put(",\"volume\":");
        put_int(w, s.volume);
        w.put(",\"loop\":");
        put_int(w, s.loop);
        w.put(",\"result\":");
        put_string(w, s.result);
        w.room(1);
        w.put('}');
    }
    w.room(1);
    w.put(']');
}

}  // namespace

std::string colour(u32 c) {
    std::string s;
    {
        Writer w(s);
        w.room(16);
        put_hex(w, c, 8, true);
    }
    return s;
}

void append_number(std::string& out, f64 v) {
    Writer w(out);
    put_number(w, v);
}

void append_string(std::string& out, const std::string& s) {
    Writer w(out);
    put_string(w, s);
}

void append_element(std::string& out, const ElementResult& r) {
    Writer w(out);
    put_element(w, r);
}

void frame_line(std::string& out, const FrameResult& f, const std::vector<std::string>* only) {
    Writer w(out, Writer::Replace{});
    w.room(64);
    w.put("{\"frame\":");
    put_int(w, f.frame);
    w.put(",\"clock_ms\":");
    put_int(w, f.clock_ms);
    w.put(",\"gauges\":{");
    // An object keeps one entry per key: a gauge installed twice is written
    // once, where it was first installed, with its last elements.
    for (std::size_t i = 0; i < f.gauges.size(); ++i) {
        const GaugeFrame& g = f.gauges[i];
        if (only != nullptr && std::find(only->begin(), only->end(), g.gauge) == only->end())
            continue;
        bool first = true;
        const GaugeFrame* last = &g;
        for (std::size_t k = 0; k < f.gauges.size(); ++k) {
            const std::string& other = f.gauges[k].gauge;
            if (other.size() != g.gauge.size() || (!other.empty() && other[0] != g.gauge[0]) || other != g.gauge)
                continue;
            if (k < i)
                first = false;
            last = &f.gauges[k];
        }
        if (!first)
            continue;
        w.room(1);
        if (w.last() != '{')
            w.put(',');
        put_string(w, g.gauge);
        w.room(2);
        w.put(":[");
        for (std::size_t n = 0; n < last->elements.size(); ++n) {
            w.room(1);
            if (n > 0)
                w.put(',');
            put_element(w, last->elements[n]);
        }
        w.room(1);
        w.put(']');
    }
    w.room(32);
    w.put("},\"key_events\":");
    put_key_events(w, f.key_events);
    w.room(16);
    w.put(",\"sounds\":");
    put_sounds(w, f.sounds);
    w.room(1);
    w.put('}');
}

void click_line(std::string& out, const Click& step, const ClickResult& r) {
    Writer w(out, Writer::Replace{});
    w.room(1);
    w.put('{');
    put_string(w, step.name());
    w.room(16);
    w.put(":{\"gauge\":");
    put_string(w, step.gauge);
    w.room(128);
    w.put(",\"area\":");
    put_int(w, step.area);
    if (step.hold) {
        w.put(",\"repeats\":");
        put_int(w, step.repeats);
    }
    if (step.has_point) {
        w.put(",\"x\":");
        put_int(w, step.x);
        w.put(",\"y\":");
        put_int(w, step.y);
    }
    w.put("},\"key_events\":");
    put_key_events(w, r.key_events);
    w.room(16);
    w.put(",\"sounds\":");
    put_sounds(w, r.sounds);
    w.room(1);
    w.put('}');
}

void key_line(std::string& out, const KeyEvent& e) {
    Writer w(out, Writer::Replace{});
    w.room(64);
    w.put("{\"key\":{\"id\":\"");
    put_hex(w, e.id, 1, false);
    w.put("\",\"value\":");
    put_int(w, e.value);
    w.put("},\"key_events\":");
    put_key_events(w, {e});
    w.room(16);
    w.put(",\"sounds\":[]}");
}

}  // namespace panelhost::trace
