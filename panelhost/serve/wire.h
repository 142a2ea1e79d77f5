// The module's answers as a live viewer is sent them (wire protocol 2): per
// frame, for each element whose answer changed since the frame before, the
// fields that changed (shown, value, x, y, rotation, text, colour), as the
// trace has them. A page that holds the module's element chains and bitmaps
// (the WebAssembly cockpit) draws the frame from these exactly as the
// server's renderer would; the frame's key events, call-outs, clicks and
// changed variables ride along as a little JSON.
//
// One message, little-endian:
//   u8  protocol (2)
//   u8  flags: 1 full (every gauge, on a fresh cockpit: each element starts
//       from the blank answer, shown with every number 0, no text and
//       colour 0, and only the fields that differ from it are sent; an
//       element at blank is not sent at all), 2 night, 4 the panel lights on
//   u32 frame, u32 clock_ms
//   u32 length of the JSON that follows (0: none), the JSON
//   u8  gauges that follow; each: u8 gauge (its index in the hello's
//       "gauges"), u8 its elements, u8 records; each record: u8 element,
//       u8 fields (1 shown, 2 value, 4 x, 8 y, 16 rotation, 32 text,
//       64 colour; 128: the element is shown), then those fields in that
//       order (f64 each; text: u16 length and its bytes; colour u32).
// Written and read here only, for the server and the page's module alike.
#pragma once

#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "panelhost/core/host.h"

namespace panelhost::wire {

// The protocols a live viewer may ask for: the pictures (PNG patches, the
// default) and the answers.
constexpr unsigned PICTURES = 1;
constexpr unsigned ANSWERS = 2;

struct AnswersHeader {
    u32 frame = 0, clock_ms = 0;
    bool full = false, night = false, panel_lights = false;
    std::string json;   // key events, call-outs, clicks, variables; empty when none
};

// The gauges a viewer is told of, in the hello's order: those installed,
// in the cockpit's layout order. Answers name a gauge by its place here.
std::vector<std::string> cockpit_gauges(Host& host);

// The message for `now` (one GaugeFrame per hello gauge, in that order),
// holding what differs from `was` (the frame before, same order), or when
// `h.full` every gauge with what differs from the blank answer.
std::string encode_answers(const AnswersHeader& h, const std::vector<GaugeFrame>& was,
                           const std::vector<GaugeFrame>& now);

// Reads a message into `gauges` (one per hello gauge; a full message
// replaces them). Throws std::runtime_error saying what is wrong with it,
// changing nothing.
AnswersHeader apply_answers(std::string_view message, std::vector<GaugeFrame>& gauges);

}  // namespace panelhost::wire
