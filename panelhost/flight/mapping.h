// The contract between a flight model and the cockpit: which flight-model
// property becomes which simulator variable, in which unit and how. One table
// (mapping.cpp); the JSBSim output directive, the replayed CSV columns and
// the table of docs/flights.md all come from it.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "module/variables.h"

namespace panelhost::flight {

enum class Rule {
    Linear,     // value x scale + offset
    Angle,      // value x scale + offset, folded into 0..360 (interpolated the short way round)
    Above,      // `scale` when the value exceeds `offset`, else 0
    TimeOfDay,  // the flight's time plus `offset` seconds (its start, GMT) in units of `scale` s,
                // within the minute (seconds: 0..59.99) or hour or day (whole minutes and hours)
    Constant,   // always `offset` (no property)
    Radio,      // from the radio geometry (radios.h); `property` names the reading
};

struct MapRow {
    VarId var;   // module/variables.h
    const char* property;   // JSBSim property; for Radio, the reading's name; "" for Constant and TimeOfDay
    Rule rule;
    double scale;
    double offset;
    const char* note;       // unit of the property and of the variable
};

const std::vector<MapRow>& mapping();

// Every JSBSim property the feed needs, in output order: sim time first is
// JSBSim's own column; the radios' position inputs are included.
const std::vector<std::string>& feed_properties();

// The properties the radio geometry reads.
extern const char* const prop_latitude;
extern const char* const prop_longitude;
extern const char* const prop_altitude;
extern const char* const prop_heading;

// The feed properties that are angles in degrees (names ending in -deg, of
// Angle rows), interpolated the short way round.
bool is_angle_property(const std::string& property);

}  // namespace panelhost::flight
