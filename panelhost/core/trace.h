// The trace panelhost writes while it runs a scenario: JSON Lines, one line
// per frame and one per click or hold. The format is a public contract
// (docs/trace.md); tests and users read it.
//
// Lines are written directly into a reused buffer, exactly as a JSON library
// prints them compactly (no spaces, keys in the order written, numbers in
// the shortest form that reads back, texts as UTF-8 with control characters
// escaped): a whole-panel frame is written hundreds of times a second.
#pragma once

#include <cstddef>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "panelhost/core/host.h"

namespace panelhost::trace {

// Reads back a number as the trace writes it (a JSON number, or one of the
// strings "NaN", "Infinity" and "-Infinity" for values that are not finite).
// Returns false for anything else.
bool read_number(const nlohmann::json& j, f64* out);

// A colour as "0x00BBGGRR".
std::string colour(u32 c);

// "static", "needle", "string", "slider", "icon", "moving", "sprite".
const char* kind_name(u32 kind);

// The pieces of a line, each appended to `out`: a number (finite values as
// JSON numbers, the others as the strings "NaN", "Infinity" and "-Infinity"
// so that the line stays JSON), a JSON string, one element's object.
void append_number(std::string& out, f64 v);
void append_string(std::string& out, const std::string& s);
void append_element(std::string& out, const ElementResult& r);

// One whole line of the trace, without the newline, replacing `out`'s
// contents (its memory is reused from line to line). With `only`, the
// gauges' elements of these gauges alone (a smaller trace for a long run).
void frame_line(std::string& out, const FrameResult& f, const std::vector<std::string>* only = nullptr);
// A click or hold line: `repeats` written for holds, x and y only when the click has a point.
void click_line(std::string& out, const Click& step, const ClickResult& r);
// A key event of the pilot's own controls: {"key": {"id", "value"}, "key_events": [it], "sounds": []}.
void key_line(std::string& out, const KeyEvent& e);

}  // namespace panelhost::trace
