// Scenario files: what `panelhost run` flies. A scenario names the gauges to
// install, the clock, the host window, the variables and a list of steps
// (frames, variable changes, clicks, holds, waits, key events). The format is a public
// contract (docs/scenarios.md).
//
// A scenario is checked whole before anything runs: first its own shape
// (parse_scenario), then against the module (check_scenario: gauges and mouse
// areas). Every error names the file, the place (a step as steps[i]) and what
// is wrong.
#pragma once

#include <cstddef>
#include <cstdint>
#include <nlohmann/json_fwd.hpp>
#include <stdexcept>
#include <string>
#include <vector>

#include "panelhost/core/host.h"

namespace panelhost {

struct ScenarioError : std::runtime_error {
    using std::runtime_error::runtime_error;
};

// One variable setting: a number, an integer in the low 32 bits, or a text.
struct VarSetting {
    u32 id = 0;
    Carry carry = Carry::Number;
    f64 number = 0;
    u32 bits = 0;
    std::string text;
};

enum class StepKind { Frames, Vars, Click, Hold, WaitMs, Key };

struct Step {
    StepKind kind = StepKind::Frames;
    std::size_t index = 0;              // place in "steps", 0-based
    u32 frames = 0;                     // frames
    std::vector<VarSetting> vars;       // vars
    Click click;                        // click, hold
    u32 wait_ms = 0;                    // wait_ms
    KeyEvent key{0, 0};                 // key: sent as the pilot's hands send it
};

// The host windows a scenario may ask for.
extern const std::vector<std::string> host_window_choices;

struct Scenario {
    std::string path;                   // as given, for messages
    std::string description;
    bool all_gauges = true;             // "gauges" left out: all, in Linkage order
    std::vector<std::string> gauges;    // filled by check_scenario when all_gauges
    u32 clock_ms = 0;
    u32 frame_ms = 55;
    std::string host_window = "FS98MAIN";
    std::vector<VarSetting> vars;       // set before the gauges are installed
    std::vector<Step> steps;
    std::vector<std::string> warnings;  // things that run but look like mistakes
};

// The limits a scenario is held to, each far beyond what a real one needs,
// so that no file can make panelhost run out of stack, memory or time.
constexpr std::size_t MAX_SCENARIO_BYTES = std::size_t(64) << 20;   // 64 MiB
constexpr std::size_t MAX_JSON_DEPTH = 32;        // a scenario is four levels deep
constexpr std::size_t MAX_TEXT_BYTES = 4096;      // a host text (an identifier is a few characters)
constexpr u32 MAX_HOLD_REPEATS = 10000;           // a button held for many minutes
// A live hold's repeats (the page's, a switch interface's): a button held
// live repeats for as long as it is held ("press"); a hold step's repeats
// are all run before one frame.
constexpr unsigned MOST_LIVE_REPEATS = 20;

// Parses scenario text; `path` names it in messages. Throws ScenarioError.
Scenario parse_scenario(const std::string& text, const std::string& path);

// Reads and parses a scenario file. Throws ScenarioError.
Scenario load_scenario(const std::string& path);

// Reads a variables file: one object as a scenario's "vars" (render --vars).
// Throws ScenarioError; adds the warnings a scenario would give.
std::vector<VarSetting> load_vars(const std::string& path, std::vector<std::string>* warnings);

// Checks the scenario against the module the host has loaded: every gauge
// exists, clicks and holds name installed gauges and existing areas, points
// lie inside their area. Resolves "all gauges". Throws ScenarioError.
void check_scenario(Scenario& s, const Host& host);

// One step that is not in a file: a live viewer's request (`j` as a step of
// "steps", `what` naming where it came from in messages), read and checked
// against the installed gauges exactly as the same step in a scenario
// file. Throws ScenarioError; adds the warnings a scenario would give.
Step parse_step(const nlohmann::json& j, const std::string& what, const Host& host,
                std::vector<std::string>& warnings);

// The virtual time the scenario covers: every frame and every wait, in
// milliseconds (may exceed the 32-bit clock's range).
std::uint64_t scenario_span_ms(const Scenario& s);

const char* step_kind_name(StepKind k);

}  // namespace panelhost
