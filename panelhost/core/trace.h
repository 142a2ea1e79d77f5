// The trace panelhost writes while it runs a scenario: JSON Lines, one line
// per frame and one per click or hold. The format is a public contract
// (README, "Trace"); tests and users read it.
#pragma once

#include <cstddef>
#include <nlohmann/json.hpp>
#include <string>

#include "panelhost/core/host.h"

namespace panelhost::trace {

// Objects keep their keys in the order written, so every line reads
// frame, clock_ms, gauges, key_events, sounds.
using Json = nlohmann::ordered_json;

// A number as the trace writes it: finite values as JSON numbers, the others
// as the strings "NaN", "Infinity" and "-Infinity" so that the line stays JSON.
Json number(f64 v);

// Reads back what number() wrote (a JSON number or one of the three strings).
// Returns false for anything else.
bool read_number(const nlohmann::json& j, f64* out);

// "0x10110"
std::string hex_id(u32 id);

// A colour as "0x00BBGGRR".
std::string colour(u32 c);

// A module text (8-bit characters) as UTF-8, byte for byte (Latin-1).
std::string text(const std::string& module_text);

// "static", "needle", "string", "slider", "icon", "moving", "sprite".
const char* kind_name(u32 kind);

Json element(const ElementResult& r);
Json key_events(const std::vector<KeyEvent>& events);
Json sounds(const std::vector<SoundEvent>& sounds);
Json frame(const FrameResult& f);

// A click or hold line. `what` is "click" or "hold"; `repeats` is written for
// holds; x and y only when the scenario gave a point.
struct ClickStep {
    std::string what = "click";
    std::string gauge;
    std::size_t area = 0;
    unsigned repeats = 1;
    bool has_point = false;
    s32 x = 0;
    s32 y = 0;
};
Json click(const ClickStep& step, const ClickResult& r);

// One line of the trace, without the newline.
std::string line(const Json& j);

}  // namespace panelhost::trace
