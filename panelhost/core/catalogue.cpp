#include "panelhost/core/catalogue.h"

#include <algorithm>
#include <cstdio>

namespace panelhost {

std::span<const VarInfo> catalogue() { return VARIABLES; }

const VarInfo* find_var(u32 id) {
    const auto all = catalogue();
    auto it = std::lower_bound(all.begin(), all.end(), id, [](const VarInfo& v, u32 key) { return v.id < key; });
    return it != all.end() && it->id == id ? &*it : nullptr;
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
