#include "panelhost/core/catalogue.h"

#include <algorithm>
#include <cstdio>

namespace panelhost {

namespace {

// The module's table, as panelhost's records.
std::vector<VarInfo> from_module_table() {
    std::vector<VarInfo> list;
    for (const VarSpec& v : VARIABLES)
        list.push_back({v.id, v.name, v.unit, v.carry});
    return list;
}

const std::vector<VarInfo> all_vars = from_module_table();

}  // namespace

const std::vector<VarInfo>& catalogue() { return all_vars; }

const VarInfo* find_var(u32 id) {
    auto it = std::lower_bound(all_vars.begin(), all_vars.end(), id,
                               [](const VarInfo& v, u32 key) { return v.id < key; });
    return it != all_vars.end() && it->id == id ? &*it : nullptr;
}

Carry carry_of(u32 id) {
    const VarInfo* v = find_var(id);
    return v != nullptr ? v->carry : Carry::Number;
}

const char* carry_name(Carry c) {
    switch (c) {
    case Carry::Number: return "number";
    case Carry::Bits: return "bits";
    case Carry::Text: return "text";
    }
    return "number";
}

std::string var_id_string(u32 id) {
    char buf[16];
    std::snprintf(buf, sizeof buf, "0x%x", id);
    return buf;
}

}  // namespace panelhost
