// The simulator variables the cockpit module reads: id, name, unit and how
// the value is carried. panelhost uses it to describe variables to people
// (`panelhost vars`), to warn about ids the module never reads, and to know
// which hostile values to try on each variable in tests. Any id may still be
// set; ids not listed here read 0 until set.
#pragma once

#include <string>
#include <vector>

#include "host/panel.h"
#include "panelhost/core/host.h"

namespace panelhost {

struct VarInfo {
    u32 id;
    const char* name;
    const char* unit;   // "" when the value is a plain flag or count
    Carry carry;        // Number: f64; Bits: integer in the low 32 bits; Text: host text handle
};

// Every variable the module reads, by rising id.
const std::vector<VarInfo>& catalogue();

// The entry for `id`, or null when the module never reads it.
const VarInfo* find_var(u32 id);

// How `id` is carried; Number for ids not in the catalogue.
Carry carry_of(u32 id);

// "number", "bits" or "text".
const char* carry_name(Carry c);

// "0x2e"
std::string var_id_string(u32 id);

}  // namespace panelhost
