#include "host/panel.h"

namespace {

ElementHeader* walk_chain(ElementHeader* start, u32 n) {
    ElementHeader* e = start;
    for (u32 i = 0; i < n && e != nullptr; ++i)
        e = e->child_list != nullptr ? e->child_list[0] : nullptr;
    return e;
}

}  // namespace

ElementHeader* set_chain_element_flags(ElementHeader* start, u32 n, u32 bits) {
    ElementHeader* e = walk_chain(start, n);
    if (e != nullptr)
        e->image_flags |= bits;
    return e;
}

ElementHeader* clear_chain_element_flags(ElementHeader* start, u32 n, u32 bits) {
    ElementHeader* e = walk_chain(start, n);
    if (e != nullptr)
        e->image_flags &= ~bits;
    return e;
}
