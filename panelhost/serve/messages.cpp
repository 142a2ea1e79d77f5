#include "panelhost/serve/messages.h"
#include "panelhost/serve/wire.h"

#include <cmath>
#include <cstdint>
#include <nlohmann/json.hpp>
#include <optional>

#include "panelhost/core/scenario.h"
#include "panelhost/flight/commands.h"

namespace panelhost::serve {

using json = nlohmann::ordered_json;

namespace {

// The key events a "fly" message asks for, or why it is refused.
std::vector<KeyEvent> fly_events(const json& what, bool flying, std::string& error) {
    using Events = std::vector<KeyEvent>;
    auto refuse = [&](std::string why) {
        error = std::move(why);
        return Events{};
    };
    const char* forms = "\"fly\" is {\"pitch\": -1..1}, {\"power\": 0..1}, {\"gear\": \"toggle\"} or {\"flaps\": 1 or -1}";
    if (!flying)
        return refuse("no flight to fly: the controls fly the flight of 'panelhost serve --flight SCRIPT.xml'");
    if (!what.is_object() || what.size() != 1)
        return refuse(forms);
    const auto only = what.items().begin();
    const std::string& key = only.key();
    const json& v = only.value();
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

// A message's duplicate key, if any, at any depth: {"pause": true, "pause":
// false} means nothing certain, so it is refused rather than one taken.
json parse_message(const std::string& text, std::optional<std::string>& dup) {
    std::vector<std::vector<std::string>> open;
    auto seen = [&](int, json::parse_event_t event, json& parsed) {
        if (event == json::parse_event_t::object_start)
            open.emplace_back();
        else if (event == json::parse_event_t::object_end && !open.empty())
            open.pop_back();
        else if (event == json::parse_event_t::key && !open.empty() && !dup) {
            const std::string& k = parsed.get_ref<const std::string&>();
            for (const auto& before : open.back())
                if (before == k)
                    dup = k;
            open.back().push_back(k);
        }
        return true;
    };
    return json::parse(text, seen, false);
}

}  // namespace

Asked read_message(const std::string& text, ViewerId viewer, const Host& host, const Serving& serving) {
    const bool flying = serving.flying;
    Asked a;
    auto refuse = [&](std::string why) {
        a.kind = Asked::Refused;
        a.error = std::move(why);
        return a;
    };
    std::optional<std::string> dup;
    json j = parse_message(text, dup);
    if (j.is_discarded() || !j.is_object())
        return refuse("a message is a JSON object, for instance {\"step\": {\"click\": {\"gauge\": \"GPWS\", "
                      "\"area\": 0}}}");
    if (j.contains("seq")) {
        if (!j["seq"].is_number_unsigned() || j["seq"].get<std::uint64_t>() > std::uint64_t(1) << 53)
            return refuse("\"seq\" is a whole number from 0 to 2^53");
        a.seq = j["seq"].get<long long>();
    }
    if (dup)
        return refuse("\"" + dup->substr(0, 64) + "\" is given twice in one message: give each once");
    Command& c = a.command;
    c.viewer = viewer;
    c.seq = a.seq;
    // A step is checked exactly as the same step in a scenario file.
    auto checked_step = [&](const json& step) -> std::optional<Step> {
        try {
            return parse_step(nlohmann::json(step), "message", host, a.warnings);
        } catch (const std::exception& e) {
            a.warnings.clear();
            refuse(e.what());
            return std::nullopt;
        }
    };
    a.kind = Asked::Queued;
    if (j.contains("step")) {
        auto step = checked_step(j["step"]);
        if (!step)
            return a;
        if (step->kind == StepKind::Hold && step->click.repeats > MOST_LIVE_REPEATS)
            return refuse("a live hold repeats at most " + std::to_string(MOST_LIVE_REPEATS) +
                          " times (hold the button on the page for longer)");
        if (step->kind == StepKind::Vars) {
            c.kind = Command::Vars;
            c.vars = step->vars;
        } else if (step->kind == StepKind::Click || step->kind == StepKind::Hold) {
            c.kind = Command::Click;
            c.click = step->click;
        } else {
            return refuse("a live step is \"vars\", \"click\" or \"hold\"; frames and waits follow the clock");
        }
    } else if (j.contains("press")) {
        auto step = checked_step(json{{"click", j["press"]}});
        if (!step)
            return a;
        c.kind = Command::Press;
        c.click = step->click;
    } else if (j.contains("release")) {
        c.kind = Command::Release;
    } else if (j.contains("fly")) {
        std::string why;
        c.fly = fly_events(j["fly"], flying, why);
        if (c.fly.empty())
            return refuse(why);
        c.kind = Command::Fly;
    } else if (j.contains("protocol")) {
        return refuse("the wire protocol is chosen when the socket opens: /ws?protocol=" +
                      std::to_string(wire::PICTURES) + " (pictures, the default) or /ws?protocol=" +
                      std::to_string(wire::ANSWERS) + " (the module's answers)");
    } else if (j.contains("restart")) {
        if (j["restart"] != true)
            return refuse("\"restart\" is true: the scenario and the flight from their beginning");
        if (!serving.cannot_restart.empty())
            return refuse(serving.cannot_restart);
        c.kind = Command::Restart;
    } else if (j.contains("pause")) {
        if (!serving.cannot_pause.empty())
            return refuse(serving.cannot_pause);
        if (!j["pause"].is_boolean())
            return refuse("\"pause\" is true or false");
        a.kind = Asked::Pause;
        a.on = j["pause"].get<bool>();
    } else if (j.contains("advance")) {
        if (!serving.cannot_pause.empty())
            return refuse(serving.cannot_pause);
        if (j["advance"] != 1)
            return refuse("\"advance\" is 1: one frame a message");
        a.kind = Asked::Advance;
    } else if (j.contains("speed")) {
        if (!serving.cannot_change_speed.empty())
            return refuse(serving.cannot_change_speed);
        const json& v = j["speed"];
        if (!v.is_number() || !(v.get<double>() >= 0.1 && v.get<double>() <= 10))
            return refuse("\"speed\" is a number from 0.1 to 10 (1: the real clock)");
        a.kind = Asked::Speed;
        a.speed = v.get<double>();
    } else if (j.contains("shown")) {
        if (!j["shown"].is_number_unsigned())
            return refuse("\"shown\" is the frame number of the picture drawn");
        a.kind = Asked::Shown;
        a.frame = j["shown"].get<u32>();
    } else if (j.contains("night")) {
        if (!j["night"].is_boolean())
            return refuse("\"night\" is true or false");
        a.kind = Asked::Night;
        a.on = j["night"].get<bool>();
    } else {
        return refuse("unknown message: one of \"step\", \"press\", \"release\", \"pause\", \"advance\", \"speed\", "
                      "\"night\", \"shown\", \"fly\", \"restart\"");
    }
    return a;
}

std::string reply_text(const char* type, long long seq, const std::string& message) {
    // Bytes that are not UTF-8 become U+FFFD rather than stop the reply.
    return json{{"type", type}, {"seq", seq}, {"message", message}}.dump(-1, ' ', false,
                                                                         json::error_handler_t::replace);
}

}  // namespace panelhost::serve
