// Closing the loop: the key events the cockpit sends (its own and those of
// the host-sent mouse areas) become commands to the running flight model,
// "set PROPERTY VALUE" lines for JSBSim's input socket. One table
// (commands.cpp); the key-event table of docs/closed-loop.md comes from it.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "panelhost/core/host.h"
#include "panelhost/flight/radios.h"

namespace panelhost::flight {

// How a row turns the event into the property's value.
enum class Take {
    Value,        // the event's value x scale
    Signed,       // the event's value as a signed 32-bit number x scale
    Set,          // always `scale`
    Toggle,       // 1 when the variable `var` reads 0, else 0
    ClearIfSet,   // 0, only while the variable `var` reads non-zero (nothing otherwise)
    Step,         // the variable `var` / divisor + scale, kept within its stops
    Turn,         // the variable `var` + scale, folded into 0..360 (a course knob)
    Detent,       // the flap lever's next detent (scale +1 down, -1 up) from the variable `var`
    Towards,      // `scale` towards the altitude set (VAR_ALT_TARGET) from the aircraft's (VAR_ALTITUDE), only when
                  // the variable `var` reads 0 and more than `low` feet are to go
    Drop,         // the flight model has nothing for it: logged and dropped
};

struct CommandRow {
    std::uint32_t key;
    const char* name;       // the event as the pilot knows it
    const char* property;   // JSBSim property; "" for Drop
    Take take;
    double scale;
    VarId var;              // Toggle, ClearIfSet, Step, Turn, Detent: the variable giving the present state
    double divisor;         // Step: the variable's units in one property unit
    double low, high;       // Step: the stops
    const char* note;
};

const std::vector<CommandRow>& command_rows();

// The pilot's own hands on the live page's controls, rows of the same table:
// not key events of the module (the yoke is no gauge's), numbered past the
// simulator's key events. The value: signed, -16383 full nose down to 16383
// full nose up.
constexpr std::uint32_t YOKE_PITCH = 0x7f000001;
// The page's power lever and gear and flap handles send the cockpit's own:
constexpr std::uint32_t POWER_LEVER1_SET = 0x1011c, POWER_LEVER2_SET = 0x1011d;   // 0..16383
constexpr std::uint32_t GEAR_TOGGLE = 0x10022, FLAPS_DOWN_ONE = 0x100df, FLAPS_UP_ONE = 0x100de;

struct Command {
    std::string property;
    double value;
};

// The commands one key event makes, reading the present state from `vars`.
// `name` is set to the event's name (or its id in hex when no row knows it).
// An empty result with `known` false: no row; with a Drop row: known, nothing to send.
std::vector<Command> commands_for(const KeyEvent& e, Variables& vars, std::string& name, bool& known);

// What the aircraft's autopilot is told of the radios, every frame of a
// closed-loop flight: NAV 1's localizer and glide slope as its receiver gets
// them (radios.h), for the NAV and APP modes. A row a property.
struct RadioRow {
    const char* property;   // our aircraft's, Systems/korvanel_autopilot.xml
    double (*value)(const RadioReadings&);
    const char* note;
};

const std::vector<RadioRow>& radio_rows();

// The flap lever's detents, degrees.
const std::vector<double>& flap_detents();

}  // namespace panelhost::flight
