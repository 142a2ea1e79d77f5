#include "host/panel.h"

namespace {

// The plain walk: n links from start, each to the first child.
ElementHeader* walk_chain(ElementHeader* start, u32 n) {
    ElementHeader* e = start;
    for (u32 i = 0; i < n && e != nullptr; ++i)
        e = e->child_list != nullptr ? e->child_list[0] : nullptr;
    return e;
}

// Gauges hide and show elements far down their chains many times a frame,
// and a walk is one dependent load after another. So the elements of the
// chains walked lately are remembered, and a later walk checks every link it
// would have followed against them instead: those checks do not wait on one
// another. A link that changed since is seen and the chain is walked afresh,
// so the answer is always the plain walk's.
struct KnownChain {
    ElementHeader* start = nullptr;
    u32 count = 0;                  // elements known, nodes[0] == start
    ElementHeader* nodes[64] = {};
};
KnownChain known[16];

KnownChain& slot_for(ElementHeader* start) {
    auto bits = reinterpret_cast<std::uintptr_t>(start);
    return known[(bits >> 4 ^ bits >> 10) & 15];
}

ElementHeader* find_element(ElementHeader* start, u32 n) {
    if (start == nullptr)
        return nullptr;
    KnownChain& k = slot_for(start);
    if (k.start == start && n < k.count) {
        bool same = true;
        for (u32 i = 0; i < n; ++i) {
            ElementHeader** children = k.nodes[i]->child_list;
            same &= children != nullptr && children[0] == k.nodes[i + 1];
            if ((i & 7) == 7 && !same)
                break;
        }
        if (same)
            return k.nodes[n];
    }
    // Remember this chain as far as it goes, then answer by the plain walk.
    k.start = start;
    k.count = 0;
    for (ElementHeader* e = start; e != nullptr && k.count < 64;
         e = e->child_list != nullptr ? e->child_list[0] : nullptr)
        k.nodes[k.count++] = e;
    return walk_chain(start, n);
}

}  // namespace

ElementHeader* set_chain_element_flags(ElementHeader* start, u32 n, u32 bits) {
    ElementHeader* e = find_element(start, n);
    if (e != nullptr)
        e->image_flags |= bits;
    return e;
}

ElementHeader* clear_chain_element_flags(ElementHeader* start, u32 n, u32 bits) {
    ElementHeader* e = find_element(start, n);
    if (e != nullptr)
        e->image_flags &= ~bits;
    return e;
}
