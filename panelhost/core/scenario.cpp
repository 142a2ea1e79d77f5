#include "panelhost/core/scenario.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cmath>
#include <cstring>
#include <fstream>
#include <map>
#include <nlohmann/json.hpp>
#include <set>
#include <sstream>

#include "panelhost/core/catalogue.h"
#include "panelhost/core/input_file.h"
#include "panelhost/core/trace.h"

namespace panelhost {

using nlohmann::json;

const std::vector<std::string> host_window_choices = {"Microsoft Flight Simulator 2000", "FS98MAIN", "MSCFSMAIN",
                                                      "none"};

namespace {

const char* type_name(const json& j) {
    switch (j.type()) {
    case json::value_t::null: return "null";
    case json::value_t::object: return "an object";
    case json::value_t::array: return "a list";
    case json::value_t::string: return "a text";
    case json::value_t::boolean: return "true/false";
    case json::value_t::number_float: return "a fractional number";
    case json::value_t::number_integer:
    case json::value_t::number_unsigned: return "a whole number";
    default: return "something else";
    }
}

// User text echoed in a message, cut short: a message stays a line however
// long the name in the file.
std::string shorten(const std::string& s) {
    constexpr std::size_t LONGEST = 60;
    if (s.size() <= LONGEST)
        return s;
    std::size_t cut = LONGEST;
    while (cut > 0 && (static_cast<unsigned char>(s[cut]) & 0xC0) == 0x80)
        --cut;   // not inside a UTF-8 character
    // At the end of a word when one ends in the last third: "last rea..."
    // reads as a misspelling, "last..." as a cut.
    auto word_char = [&](std::size_t i) {
        unsigned char ch = static_cast<unsigned char>(s[i]);
        return std::isalnum(ch) != 0 || ch == '_' || ch >= 0x80;
    };
    if (word_char(cut) && word_char(cut - 1)) {
        std::size_t end = cut;
        while (end > LONGEST * 2 / 3 && word_char(end - 1))
            --end;
        while (end > LONGEST * 2 / 3 && !word_char(end - 1))
            --end;   // no space or comma before the dots
        if (end > LONGEST * 2 / 3)
            cut = end;
    }
    return s.substr(0, cut) + "... (" + std::to_string(s.size()) + " bytes)";
}

std::string squote(const std::string& s) { return "'" + shorten(s) + "'"; }

// A JSON value as written, cut short.
std::string brief(const json& j) {
    return shorten(j.dump(-1, ' ', false, json::error_handler_t::replace));
}

// Errors carry "FILE: PLACE: what is wrong".
struct Context {
    const std::string& path;
    [[noreturn]] void fail(const std::string& place, const std::string& what) const {
        throw ScenarioError(path + ": " + place + ": " + what);
    }
};

// A whole number in [lo, hi].
std::uint64_t whole(const Context& c, const std::string& place, const json& j, std::uint64_t lo, std::uint64_t hi,
                    const std::string& meaning) {
    std::string want = meaning + ", a whole number from " + std::to_string(lo) + " to " + std::to_string(hi);
    if (j.is_number_unsigned() || (j.is_number_integer() && j.get<std::int64_t>() >= 0)) {
        auto v = j.get<std::uint64_t>();
        if (v < lo || v > hi)
            c.fail(place, std::to_string(v) + " is out of range; expected " + want);
        return v;
    }
    if (j.is_number_integer())
        c.fail(place, std::to_string(j.get<std::int64_t>()) + " is out of range; expected " + want);
    if (j.is_number_float()) {
        double d = j.get<double>();
        if (d == std::floor(d) && d >= static_cast<double>(lo) && d <= static_cast<double>(hi))
            return static_cast<std::uint64_t>(d);
        c.fail(place, "expected " + want + ", not " + brief(j));
    }
    c.fail(place, "expected " + want + ", not " + type_name(j));
}

s32 coordinate(const Context& c, const std::string& place, const json& j) {
    if (j.is_number_integer() || j.is_number_unsigned()) {
        auto v = j.get<std::int64_t>();
        if (j.is_number_unsigned() && j.get<std::uint64_t>() > INT32_MAX)
            c.fail(place, "out of range; a point is a whole number of gauge pixels");
        if (v >= INT32_MIN && v <= INT32_MAX)
            return static_cast<s32>(v);
    }
    c.fail(place, "expected a whole number of gauge pixels, not " + (j.is_primitive() ? brief(j) : type_name(j)));
}

u32 var_id(const Context& c, const std::string& place, const std::string& key) {
    bool ok = key.size() > 2 && key.size() <= 10 && key[0] == '0' && (key[1] == 'x' || key[1] == 'X');
    for (std::size_t i = 2; ok && i < key.size(); ++i)
        ok = std::isxdigit(static_cast<unsigned char>(key[i])) != 0;
    if (!ok)
        c.fail(place, squote(key) + " is not a variable id; write ids in hexadecimal with 0x, like \"0x49\"");
    u32 id = static_cast<u32>(std::stoul(key.substr(2), nullptr, 16));
    if (id == 0)
        c.fail(place, "0x0 is not a variable (0 marks an element without a source)");
    return id;
}

VarSetting var_value(const Context& c, const std::string& place, u32 id, const json& j,
                     std::vector<std::string>& warnings) {
    VarSetting v;
    v.id = id;
    const std::string forms = "a number, \"NaN\", \"Infinity\", \"-Infinity\", {\"bits\": n} or {\"text\": \"...\"}";
    if (j.is_object()) {
        if (j.size() != 1 || (!j.contains("bits") && !j.contains("text")))
            c.fail(place, "expected " + forms + ", not the object " + brief(j));
        if (j.contains("bits")) {
            const json& b = j["bits"];
            v.carry = Carry::Bits;
            if (b.is_string()) {
                const auto& s = b.get_ref<const std::string&>();
                bool ok = s.size() > 2 && s.size() <= 10 && s[0] == '0' && (s[1] == 'x' || s[1] == 'X');
                for (std::size_t i = 2; ok && i < s.size(); ++i)
                    ok = std::isxdigit(static_cast<unsigned char>(s[i])) != 0;
                if (!ok)
                    c.fail(place, "bits " + squote(s) + " is not a 32-bit hexadecimal number like \"0x80\"");
                v.bits = static_cast<u32>(std::stoul(s.substr(2), nullptr, 16));
            } else {
                v.bits = static_cast<u32>(whole(c, place + ".bits", b, 0, 0xFFFFFFFFu, "the low 32 bits"));
            }
        } else {
            const json& t = j["text"];
            if (!t.is_string())
                c.fail(place, "text must be a JSON text, not " + std::string(type_name(t)));
            v.carry = Carry::Text;
            v.text = t.get<std::string>();
            if (v.text.find('\0') != std::string::npos)
                c.fail(place, "a host text ends at its first NUL character; remove the \\u0000");
            if (v.text.size() > MAX_TEXT_BYTES)
                c.fail(place, "a host text of " + std::to_string(v.text.size()) + " bytes; panelhost holds texts of up to " +
                                  std::to_string(MAX_TEXT_BYTES) + " bytes (the module shows a few characters)");
        }
    } else if (trace::read_number(j, &v.number)) {
        v.carry = Carry::Number;
    } else {
        c.fail(place, "expected " + forms + ", not " + (j.is_primitive() ? brief(j) : type_name(j)));
    }
    const VarInfo* info = find_var(id);
    // The module reads a text variable's low 32 bits as the address of the
    // text: any other value there would send it reading wherever that points.
    if (info != nullptr && info->carry == Carry::Text && v.carry != Carry::Text)
        c.fail(place, var_id_string(id) + " (" + info->name + ") is a text: set it as {\"text\": \"...\"}; the module "
                      "would read any other value as the address of a text");
    if (info == nullptr)
        warnings.push_back(c.path + ": " + place + ": " + var_id_string(id) +
                           " is not a variable the module reads; it is set anyway");
    else if (info->carry != v.carry)
        warnings.push_back(c.path + ": " + place + ": " + var_id_string(id) + " (" + info->name + ") is carried as " +
                           carry_name(info->carry) + "; this sets it as " + carry_name(v.carry));
    return v;
}

std::vector<VarSetting> var_list(const Context& c, const std::string& place, const json& j,
                                 std::vector<std::string>& warnings) {
    if (!j.is_object())
        c.fail(place, "expected an object of variables like {\"0x49\": 152.4}, not " + std::string(type_name(j)));
    std::vector<VarSetting> list;
    for (const auto& [key, value] : j.items()) {
        std::string where = place + "." + shorten(key);
        list.push_back(var_value(c, where, var_id(c, where, key), value, warnings));
    }
    return list;
}

void no_other_keys(const Context& c, const std::string& place, const json& j, std::set<std::string> known) {
    for (const auto& [key, value] : j.items()) {
        if (known.count(key) == 0) {
            std::string list;
            for (const auto& k : known)
                list += (list.empty() ? "" : ", ") + k;
            c.fail(place, "unknown field " + squote(key) + "; known fields: " + list);
        }
    }
}

Step mouse_step(const Context& c, const std::string& place, const json& j, StepKind kind) {
    Step step;
    step.kind = kind;
    Click& s = step.click;
    s.hold = kind == StepKind::Hold;
    if (!j.is_object())
        c.fail(place, std::string("expected an object like {\"gauge\": \"GPWS\", \"area\": 0") +
                          (kind == StepKind::Hold ? ", \"repeats\": 5}" : "}") + ", not " + type_name(j));
    if (kind == StepKind::Hold)
        no_other_keys(c, place, j, {"gauge", "area", "x", "y", "repeats"});
    else
        no_other_keys(c, place, j, {"gauge", "area", "x", "y"});
    if (!j.contains("gauge") || !j["gauge"].is_string())
        c.fail(place, "needs \"gauge\": the gauge's name, like \"GPWS\"");
    s.gauge = j["gauge"].get<std::string>();
    if (!j.contains("area"))
        c.fail(place, "needs \"area\": the 0-based index of the mouse area among the gauge's areas");
    s.area = static_cast<std::size_t>(whole(c, place + ".area", j["area"], 0, 1000000, "an area index"));
    if (j.contains("x")) {
        s.x = coordinate(c, place + ".x", j["x"]);
        s.has_point = true;
    }
    if (j.contains("y")) {
        s.y = coordinate(c, place + ".y", j["y"]);
        s.has_point = true;
    }
    if (kind == StepKind::Hold) {
        if (!j.contains("repeats"))
            c.fail(place, "needs \"repeats\": how many times the held button repeats");
        s.repeats = static_cast<u32>(whole(c, place + ".repeats", j["repeats"], 1, MAX_HOLD_REPEATS, "repeats"));
    }
    return step;
}

// {"id": "0x7f000001", "value": -3000}: a key event as the pilot's own
// controls send it (the live page's yoke and levers), not through a gauge.
// The value is the event's 32 bits: a negative one is kept in two's complement.
Step key_step(const Context& c, const std::string& place, const json& j) {
    Step s;
    s.kind = StepKind::Key;
    if (!j.is_object())
        c.fail(place, std::string("expected an object like {\"id\": \"0x7f000001\", \"value\": 3000}, not ") + type_name(j));
    no_other_keys(c, place, j, {"id", "value"});
    if (!j.contains("id") || !j["id"].is_string())
        c.fail(place, "needs \"id\": the key event's id in hexadecimal with 0x, like \"0x7f000001\"");
    const auto& id = j["id"].get_ref<const std::string&>();
    bool ok = id.size() > 2 && id.size() <= 10 && id[0] == '0' && (id[1] == 'x' || id[1] == 'X');
    for (std::size_t i = 2; ok && i < id.size(); ++i)
        ok = std::isxdigit(static_cast<unsigned char>(id[i])) != 0;
    if (!ok)
        c.fail(place + ".id", squote(id) + " is not a key event id; write it in hexadecimal with 0x, like \"0x7f000001\"");
    s.key.id = static_cast<u32>(std::stoul(id.substr(2), nullptr, 16));
    if (!j.contains("value"))
        c.fail(place, "needs \"value\": the key event's value, a whole number from -2147483648 to 4294967295");
    const json& v = j["value"];
    if (v.is_number_integer() && !v.is_number_unsigned() && v.get<std::int64_t>() < 0) {
        std::int64_t n = v.get<std::int64_t>();
        if (n < -2147483648LL)
            c.fail(place + ".value", std::to_string(n) + " is out of range; expected a whole number from -2147483648 "
                                                         "to 4294967295");
        s.key.value = static_cast<u32>(static_cast<std::int32_t>(n));
    } else {
        s.key.value = static_cast<u32>(whole(c, place + ".value", v, 0, 0xFFFFFFFFu, "the key event's value"));
    }
    return s;
}

std::pair<std::size_t, std::size_t> line_column(const std::string& text, std::size_t byte) {
    std::size_t line = 1, col = 1;
    for (std::size_t i = 0; i + 1 < byte && i < text.size(); ++i) {
        if (text[i] == '\n') {
            ++line;
            col = 1;
        } else {
            ++col;
        }
    }
    return {line, col};
}

// "FILE:LINE:COLUMN: " of byte `at` (0-based).
std::string at_byte(const std::string& path, const std::string& text, std::size_t at) {
    auto [line, col] = line_column(text, at + 1);
    return path + ":" + std::to_string(line) + ":" + std::to_string(col) + ": ";
}

// Appends the UTF-8 form of the JSON escape at text[i] ('\\' already seen at
// i - 1) to `out`; returns the index after it. Keys are compared as the
// parser will read them, "\u0030x49" being "0x49".
std::size_t unescape(const std::string& text, std::size_t i, std::string& out) {
    if (i >= text.size())
        return i;
    char e = text[i];
    if (e != 'u') {
        static const std::string from = "\"\\/bfnrt", to = "\"\\/\b\f\n\r\t";
        auto k = from.find(e);
        out += k == std::string::npos ? e : to[k];
        return i + 1;
    }
    auto hex4 = [&](std::size_t at, u32* v) {
        if (at + 4 > text.size())
            return false;
        *v = 0;
        for (std::size_t k = at; k < at + 4; ++k) {
            if (!std::isxdigit(static_cast<unsigned char>(text[k])))
                return false;
            *v = *v * 16 + static_cast<u32>(std::stoul(std::string(1, text[k]), nullptr, 16));
        }
        return true;
    };
    u32 cp = 0;
    if (!hex4(i + 1, &cp))
        return i + 1;   // not valid: the parser says so
    i += 5;
    u32 low = 0;
    if (cp >= 0xD800 && cp <= 0xDBFF && i + 1 < text.size() && text[i] == '\\' && text[i + 1] == 'u' &&
        hex4(i + 2, &low) && low >= 0xDC00 && low <= 0xDFFF) {
        cp = 0x10000 + ((cp - 0xD800) << 10) + (low - 0xDC00);
        i += 6;
    }
    if (cp < 0x80) {
        out += static_cast<char>(cp);
    } else if (cp < 0x800) {
        out += static_cast<char>(0xC0 | (cp >> 6));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    } else if (cp < 0x10000) {
        out += static_cast<char>(0xE0 | (cp >> 12));
        out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (cp >> 18));
        out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    }
    return i;
}

// What the JSON parser lets pass but a scenario must not hold, found before
// it parses, each with its line and column: a NUL byte (an editor's or a
// copy's damage; the parser would stop reading there), nesting deeper than
// any scenario needs (a scenario is four levels deep; thousands would
// exhaust the stack of whatever reads it), a key given twice in one object
// (the parser would keep the last one without a word). Everything else is
// left to the parser.
void check_json_text(const std::string& text, const std::string& path) {
    struct Level {
        bool object;
        bool want_key;
        std::set<std::string> keys;
    };
    std::vector<Level> levels;
    for (std::size_t i = 0; i < text.size(); ++i) {
        char ch = text[i];
        if (ch == '\0')
            throw ScenarioError(at_byte(path, text, i) + "a NUL byte; a scenario is UTF-8 text (write \\u0000 inside a "
                                                         "text if you mean it)");
        if (ch == '{' || ch == '[') {
            if (levels.size() >= MAX_JSON_DEPTH)
                throw ScenarioError(at_byte(path, text, i) + "nested more than " + std::to_string(MAX_JSON_DEPTH) +
                                    " levels deep; a scenario needs four");
            levels.push_back({ch == '{', ch == '{', {}});
        } else if (ch == '}' || ch == ']') {
            if (!levels.empty())
                levels.pop_back();
        } else if (ch == ',') {
            if (!levels.empty() && levels.back().object)
                levels.back().want_key = true;
        } else if (ch == '"') {
            const std::size_t start = i;
            std::string decoded;
            for (++i; i < text.size() && text[i] != '"'; ++i) {
                if (text[i] == '\0')
                    throw ScenarioError(at_byte(path, text, i) + "a NUL byte inside a text; write \\u0000 if you mean it");
                if (text[i] == '\\')
                    i = unescape(text, i + 1, decoded) - 1;
                else
                    decoded += text[i];
            }
            if (!levels.empty() && levels.back().want_key) {
                levels.back().want_key = false;
                if (!levels.back().keys.insert(decoded).second)
                    throw ScenarioError(at_byte(path, text, start) + "the key \"" + shorten(decoded) +
                                        "\" appears twice in one object; keep one of them");
            }
        }
    }
}

// The JSON of a scenario (or of a variables file), with every fault named by
// its line and column.
json parse_json(const std::string& text, const std::string& path, json::parser_callback_t callback = nullptr) {
    check_json_text(text, path);
    try {
        return json::parse(text, callback);
    } catch (const json::parse_error& e) {
        std::string why = e.what();
        // Drop the library's "[json.exception.parse_error.101] parse error at line 1, column 2: " prefix.
        auto colon = why.find(": ");
        if (colon != std::string::npos)
            why = why.substr(colon + 2);
        throw ScenarioError(at_byte(path, text, e.byte == 0 ? 0 : e.byte - 1) + "not valid JSON: " + shorten(why));
    } catch (const json::out_of_range& e) {
        // A number beyond the range of an f64 (1e400, or thousands of digits).
        std::string why = e.what();
        auto q0 = why.find('\''), q1 = why.rfind('\'');
        std::string number = q0 != std::string::npos && q1 > q0 ? why.substr(q0 + 1, q1 - q0 - 1) : "";
        auto at = number.empty() ? std::string::npos : text.find(number);
        std::string where = at != std::string::npos ? at_byte(path, text, at) : path + ": ";
        throw ScenarioError(where + "the number " + shorten(number) +
                            " is beyond what an f64 holds (about 1.8e308); write a smaller one, or \"Infinity\"");
    } catch (const json::exception& e) {
        throw ScenarioError(path + ": not valid JSON: " + shorten(e.what()));
    }
}

Step parse_step(const Context& c, const json& j, std::size_t i, std::vector<std::string>& warnings) {
    const std::string kinds = "frames, vars, click, hold, wait_ms, key";
    std::string place = "steps[" + std::to_string(i) + "]";
    if (!j.is_object() || j.size() != 1)
        c.fail(place, "a step is an object with exactly one of " + kinds + ", like {\"frames\": 10}; not " + brief(j));
    const std::string kind = j.begin().key();
    const json& value = j.begin().value();
    place += " (" + shorten(kind) + ")";
    Step step;
    if (kind == "frames") {
        step.kind = StepKind::Frames;
        step.frames = static_cast<u32>(whole(c, place, value, 1, 0xFFFFFFFFu, "the number of frames"));
    } else if (kind == "vars") {
        step.kind = StepKind::Vars;
        step.vars = var_list(c, place, value, warnings);
    } else if (kind == "click") {
        step = mouse_step(c, place, value, StepKind::Click);
    } else if (kind == "hold") {
        step = mouse_step(c, place, value, StepKind::Hold);
    } else if (kind == "wait_ms") {
        step.kind = StepKind::WaitMs;
        step.wait_ms = static_cast<u32>(whole(c, place, value, 0, 0xFFFFFFFFu, "milliseconds"));
    } else if (kind == "key") {
        step = key_step(c, place, value);
    } else {
        c.fail("steps[" + std::to_string(i) + "]", "unknown step " + squote(kind) + "; a step is one of " + kinds);
    }
    step.index = i;
    return step;
}

// Texts are held in host memory below 4 GiB, of a fixed size; checked here
// so that a run never stops half-way for want of it.
void check_text_memory(const Context& c, const std::vector<VarSetting>& vars, const std::vector<Step>& steps) {
    std::map<u32, std::size_t> longest;
    auto note = [&](const std::vector<VarSetting>& vars) {
        for (const VarSetting& v : vars)
            if (v.carry == Carry::Text)
                longest[v.id] = std::max(longest[v.id], v.text.size());
    };
    note(vars);
    for (const Step& step : steps)
        note(step.vars);
    std::size_t need = 0;
    for (const auto& [id, bytes] : longest)
        need += Variables::text_memory_bound(bytes);
    if (need > Variables::TEXT_MEMORY)
        c.fail("top level", std::to_string(longest.size()) + " variables hold texts, needing up to " +
                                std::to_string(need >> 20) + " MiB of host text memory, more than its " +
                                std::to_string(Variables::TEXT_MEMORY >> 20) +
                                " MiB; set fewer variables as texts, or shorter ones");
}

std::string gauge_names(const Host& host) {
    std::string known;
    for (GaugeHeader* g : host.gauges())
        known += (known.empty() ? "" : " ") + std::string(g->name);
    return known;
}

// A click or hold's gauge is installed and has the area; its point lies inside.
void check_click(const Context& c, const std::string& place, const Click& click, const Host& host,
                 const std::set<std::string>& installed) {
    GaugeHeader* g = host.gauge(click.gauge);
    if (g == nullptr)
        c.fail(place, "unknown gauge " + squote(click.gauge) + "; the module's gauges are: " + gauge_names(host));
    if (installed.count(click.gauge) == 0)
        c.fail(place, "gauge " + squote(click.gauge) +
                          " is not installed in this scenario; add it to \"gauges\" (or leave \"gauges\" out)");
    auto areas = Host::mouse_areas(g);
    if (click.area >= areas.size()) {
        if (areas.empty())
            c.fail(place, "gauge " + click.gauge + " has no mouse areas; there is nothing to click");
        c.fail(place, "gauge " + click.gauge + " has " + std::to_string(areas.size()) + " mouse area(s), 0 to " +
                          std::to_string(areas.size() - 1) + "; there is no area " + std::to_string(click.area));
    }
    const MOUSERECT* r = areas[click.area].rect;
    if (click.has_point && r->w > 0 && r->h > 0 &&
        (click.x < 0 || click.y < 0 || click.x >= r->w || click.y >= r->h))
        c.fail(place, "point " + std::to_string(click.x) + ", " + std::to_string(click.y) + " lies outside area " +
                          std::to_string(click.area) + " of " + click.gauge + " (" + std::to_string(r->w) + " x " +
                          std::to_string(r->h) + "); x and y count from the area's top-left corner");
}

std::string click_place(const Step& step) {
    return "steps[" + std::to_string(step.index) + "] (" + step_kind_name(step.kind) + ")";
}

// Deeper than any step needs: refused before anything reads it whole (as a
// file's text is).
bool deeper_than(const json& j, std::size_t most) {
    std::vector<std::pair<const json*, std::size_t>> todo{{&j, 1}};
    while (!todo.empty()) {
        auto [v, depth] = todo.back();
        todo.pop_back();
        if (!v->is_structured())
            continue;
        if (depth > most)
            return true;
        for (const auto& e : *v)
            todo.emplace_back(&e, depth + 1);
    }
    return false;
}

}  // namespace

const char* step_kind_name(StepKind k) {
    switch (k) {
    case StepKind::Frames: return "frames";
    case StepKind::Vars: return "vars";
    case StepKind::Click: return "click";
    case StepKind::Hold: return "hold";
    case StepKind::WaitMs: return "wait_ms";
    case StepKind::Key: return "key";
    }
    return "?";
}

Scenario parse_scenario(const std::string& text, const std::string& path) {
    Context c{path};
    Scenario s;
    s.path = path;
    // Each step is read as soon as the parser has it and dropped from the
    // document, so that a long scenario is held once, as steps, rather than
    // also as a document many times the file's size.
    std::string top_key;
    bool steps_list = false;
    auto read_steps = [&](int depth, json::parse_event_t event, json& parsed) {
        if (depth == 1 && event == json::parse_event_t::key) {
            top_key = parsed.get<std::string>();
        } else if (depth == 1 && top_key == "steps" &&
                   (event == json::parse_event_t::array_start || event == json::parse_event_t::object_start)) {
            steps_list = event == json::parse_event_t::array_start;
        } else if (depth == 2 && steps_list && top_key == "steps" &&
                   (event == json::parse_event_t::object_end || event == json::parse_event_t::array_end ||
                    event == json::parse_event_t::value)) {
            s.steps.push_back(parse_step(c, parsed, s.steps.size(), s.warnings));
            return false;
        }
        return true;
    };
    json doc = parse_json(text, path, read_steps);
    if (!doc.is_object())
        c.fail("top level", "a scenario is a JSON object with \"steps\", not " + std::string(type_name(doc)));
    no_other_keys(c, "top level", doc,
                  {"description", "gauges", "clock_ms", "frame_ms", "host_window", "vars", "steps"});

    if (doc.contains("description")) {
        if (!doc["description"].is_string())
            c.fail("description", "expected a text");
        s.description = doc["description"].get<std::string>();
    }
    if (doc.contains("gauges")) {
        const json& g = doc["gauges"];
        if (!g.is_array())
            c.fail("gauges", "expected a list of gauge names like [\"EADI\", \"GPWS\"], not " +
                                 std::string(type_name(g)));
        if (g.empty())
            c.fail("gauges", "the list is empty; leave \"gauges\" out to install all 26 gauges");
        s.all_gauges = false;
        std::set<std::string> seen;
        for (std::size_t i = 0; i < g.size(); ++i) {
            std::string place = "gauges[" + std::to_string(i) + "]";
            if (!g[i].is_string())
                c.fail(place, "expected a gauge name, not " + std::string(type_name(g[i])));
            std::string name = g[i].get<std::string>();
            if (!seen.insert(name).second)
                c.fail(place, "gauge " + squote(name) + " is listed twice; a gauge is installed once");
            s.gauges.push_back(name);
        }
    }
    if (doc.contains("clock_ms"))
        s.clock_ms = static_cast<u32>(whole(c, "clock_ms", doc["clock_ms"], 0, 0xFFFFFFFFu, "milliseconds"));
    if (doc.contains("frame_ms"))
        s.frame_ms = static_cast<u32>(whole(c, "frame_ms", doc["frame_ms"], 0, 0xFFFFFFFFu, "milliseconds"));
    if (doc.contains("host_window")) {
        const json& w = doc["host_window"];
        std::string choices;
        for (const auto& h : host_window_choices)
            choices += (choices.empty() ? "\"" : ", \"") + h + "\"";
        if (!w.is_string())
            c.fail("host_window", "expected one of " + choices);
        s.host_window = w.get<std::string>();
        bool known = false;
        for (const auto& h : host_window_choices)
            known = known || h == s.host_window;
        if (!known)
            c.fail("host_window", squote(s.host_window) + " is not a host window panelhost offers; use one of " +
                                      choices);
    }
    if (doc.contains("vars"))
        s.vars = var_list(c, "vars", doc["vars"], s.warnings);

    if (!doc.contains("steps"))
        c.fail("top level", "no \"steps\"; add a list like \"steps\": [{\"frames\": 10}]");
    if (!doc["steps"].is_array())
        c.fail("steps", "expected a list of steps, not " + std::string(type_name(doc["steps"])));
    check_text_memory(c, s.vars, s.steps);
    return s;
}

Scenario load_scenario(const std::string& path) {
    std::string text, error;
    if (!read_input_file(path, "the scenario file", MAX_SCENARIO_BYTES, &text, &error))
        throw ScenarioError(error);
    return parse_scenario(text, path);
}

std::vector<VarSetting> load_vars(const std::string& path, std::vector<std::string>* warnings) {
    std::string text, error;
    if (!read_input_file(path, "the variables file", MAX_SCENARIO_BYTES, &text, &error))
        throw ScenarioError(error);
    json doc = parse_json(text, path);
    return var_list(Context{path}, "vars", doc, *warnings);
}

void check_scenario(Scenario& s, const Host& host) {
    Context c{s.path};
    const std::string known = gauge_names(host);
    if (s.all_gauges) {
        s.gauges.clear();
        for (GaugeHeader* g : host.gauges())
            s.gauges.emplace_back(g->name);
    }
    for (std::size_t i = 0; i < s.gauges.size(); ++i)
        if (host.gauge(s.gauges[i]) == nullptr)
            c.fail("gauges[" + std::to_string(i) + "]",
                   "unknown gauge " + squote(s.gauges[i]) + "; the module's gauges are: " + known);
    std::set<std::string> installed(s.gauges.begin(), s.gauges.end());
    for (const Step& step : s.steps)
        if (step.kind == StepKind::Click || step.kind == StepKind::Hold)
            check_click(c, click_place(step), step.click, host, installed);
}

Step parse_step(const json& j, const std::string& what, const Host& host, std::vector<std::string>& warnings) {
    Context c{what};
    // As the step of a file: its first, the file's steps[0].
    if (deeper_than(j, MAX_JSON_DEPTH - 2))
        c.fail("steps[0]", "nested more than " + std::to_string(MAX_JSON_DEPTH) + " levels deep; a step needs two");
    Step step = parse_step(c, j, 0, warnings);
    check_text_memory(c, {}, {step});
    std::set<std::string> installed;
    for (GaugeHeader* g : host.installed())
        installed.insert(g->name);
    if (step.kind == StepKind::Click || step.kind == StepKind::Hold)
        check_click(c, click_place(step), step.click, host, installed);
    return step;
}

std::uint64_t scenario_span_ms(const Scenario& s) {
    std::uint64_t span = 0;
    for (const Step& step : s.steps) {
        if (step.kind == StepKind::Frames)
            span += static_cast<std::uint64_t>(step.frames) * s.frame_ms;
        else if (step.kind == StepKind::WaitMs)
            span += step.wait_ms;
    }
    return span;
}

}  // namespace panelhost
