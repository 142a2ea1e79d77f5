// The simulator variables the cockpit module reads: id, name, unit and how
// the value is carried. panelhost uses it to describe variables to people
// (`panelhost vars`), to warn about ids the module never reads, and to know
// which hostile values to try on each variable in tests. Any id may still be
// set; ids not listed here read 0 until set.
//
// The catalogue is the module's own table (module/variables.h), shared as a
// header at build time the way host/ is: panelhost reaches the module's code
// only through its exported records at run time, but which variables exist
// and what they mean is a fact of the source, stated there once.
#pragma once

#include <span>
#include <string>

#include "host/panel.h"
#include "module/variables.h"
#include "panelhost/core/host.h"

namespace panelhost {

// id, name, unit ("" when the value is a plain flag or count) and how the
// value is carried (Number: f64; Bits: integer in the low 32 bits; Text:
// host text handle).
using VarInfo = VarSpec;

// Every variable the module reads, by rising id.
std::span<const VarInfo> catalogue();

// The entry for `id`, or null when the module never reads it.
const VarInfo* find_var(u32 id);

// How `id` is carried; Number for ids not in the catalogue.
Carry carry_of(u32 id);

// "number", "bits" or "text".
const char* carry_name(Carry c);

// "0x2e"
std::string var_id_string(u32 id);

}  // namespace panelhost
