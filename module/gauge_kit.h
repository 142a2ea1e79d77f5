// The small toolkit every gauge is written with: the module's view of the
// host services, number conversions that are defined for every value the
// simulator can hand us, bounded text writing, hiding and showing elements,
// and linking an element table into the chain the host walks.
#pragma once

#include <cstdarg>
#include <cstddef>
#include <initializer_list>

#include "host/panel.h"
#include "module/linkage.h"

// The host's services, as written into ImportTable at load.
PANELS* panels();

// Convenience wrappers around the services the gauges call.
void initialize_var(MODULE_VAR& var);
void lookup_var(MODULE_VAR& var);
void trigger_key_event(u32 event_id, u32 value);

// ---------------------------------------------------------------------------
// Numbers

// x truncated toward zero to a 32-bit integer. NaN, infinities and values
// outside the 32-bit range give INT32_MIN, as the simulator's own x87
// conversion does (its "integer indefinite"); a plain C++ cast would be
// undefined there.
s32 trunc_i32(f64 x);

// trunc_i32(x) taken as an unsigned 32-bit integer (two's complement).
inline u32 trunc_u32(f64 x) { return static_cast<u32>(trunc_i32(x)); }

// Key-event values: a double truncated toward zero, negative values passed in
// two's complement.
inline u32 key_value(f64 x) { return trunc_u32(x); }

// Milliseconds from `start_ms` (a reading of the millisecond clock held as a
// double) to now. The clock wraps every 49.7 days: a start taken just before
// the wrap still counts its few seconds instead of a negative age that would
// never grow past a limit.
f64 ms_since(f64 start_ms);

inline f64 clamp(f64 x, f64 lo, f64 hi) { return x < lo ? lo : (x > hi ? hi : x); }

// ---------------------------------------------------------------------------
// Element sources

// The current value of the element's first source variable (for sliders,
// moving images and sprites: the x source).
f64 source_value(ElementHeader* e);

// The integer in the low 32 bits of the element's first source variable.
u32 source_bits(ElementHeader* e);

// A host-owned text whose handle sits in the low 32 bits of a variable's
// value; "" for a null handle. The module trusts its host for the handle.
const char* var_text(const MODULE_VAR& var);

// ---------------------------------------------------------------------------
// Texts

// Copies `text` into the string element's buffer: at most its character
// count, always terminated. No-op when the host gave no buffer.
void set_text(StringElement* s, const char* text);

// Integer formatting with the Windows wsprintf rules (integers, characters
// and strings; no floating point), cut at the element's character count.
void format_text(StringElement* s, const char* format, ...);

// Standard printf formatting (for "%.2f" and "%04f" texts), cut at the
// element's character count.
void format_text_std(StringElement* s, const char* format, ...);

inline StringElement* as_string(ElementHeader* e) { return as<StringElement>(e); }

// ---------------------------------------------------------------------------
// Hiding and showing element n of a gauge, n counted from the root (0).

void hide(ElementHeader* root, u32 n);
void show(ElementHeader* root, u32 n);
inline void show_if(ElementHeader* root, u32 n, bool shown) { shown ? show(root, n) : hide(root, n); }

// The root element of a gauge.
inline ElementHeader* gauge_root(GaugeHeader* g) { return g->elements[0]; }

// ---------------------------------------------------------------------------
// Chains

// Links a gauge's elements, given in chain order (the root first), into the
// chain the host walks: each element's child list holds the next one, the last
// has none, and every element names the owning gauge. `head` is the list the
// gauge header points at. Built once when the module is loaded.
template <std::size_t N>
struct ElementChain {
    ElementHeader* head[2];
    ElementHeader* links[N][2];
    ElementHeader* elements[N];

    ElementChain(GaugeHeader* gauge, std::initializer_list<ElementHeader*> list) {
        std::size_t i = 0;
        for (ElementHeader* e : list)
            elements[i++] = e;
        for (i = 0; i < N; ++i) {
            elements[i]->gauge = gauge;
            links[i][0] = i + 1 < N ? elements[i + 1] : nullptr;
            links[i][1] = nullptr;
            elements[i]->child_list = i + 1 < N ? links[i] : nullptr;
        }
        head[0] = elements[0];
        head[1] = nullptr;
    }
};

// A table of mouse areas: the parent begin, the children, the parent end and
// the end entry.
constexpr MOUSERECT mouse_parent() { return {MOUSE_PARENT, 0, 0, 0, 0, CURSOR_NONE, 0, 0, 0, nullptr, 0}; }
constexpr MOUSERECT mouse_parent_end() { return {MOUSE_PARENT_END, 0, 0, 0, 0, CURSOR_NONE, 0, 0, 0, nullptr, 0}; }
constexpr MOUSERECT mouse_end() { return {MOUSE_END, 0, 0, 0, 0, CURSOR_NONE, 0, 0, 0, nullptr, 0}; }

// A child area that sends a key event when clicked.
constexpr MOUSERECT mouse_key(s32 x, s32 y, s32 w, s32 h, s32 cursor, u32 flags, u32 key_event, u32 help_id = 0) {
    return {MOUSE_CHILD, x, y, w, h, cursor, help_id, flags, key_event, nullptr, 0};
}

// A child area whose callback the host calls when clicked.
constexpr MOUSERECT mouse_cb(s32 x, s32 y, s32 w, s32 h, s32 cursor, u32 flags, MouseCallback cb, u32 help_id = 0) {
    return {MOUSE_CHILD, x, y, w, h, cursor, help_id, flags, 0, cb, 0};
}

// Failure lists in use.
extern const FailurePair fail_20_3[];   // {20, 3}
extern const FailurePair fail_20_1[];   // {20, 1}
extern const FailurePair fail_12_1[];   // {12, 1}

// An embedded source variable record: only the id is set in the data.
constexpr MODULE_VAR var(u32 id) { return MODULE_VAR{id, nullptr, 0, 0.0, 0.0}; }

// The header of a gauge, with the seven generic routines every gauge carries.
constexpr GaugeHeader make_gauge_header(const char* name, ElementHeader** elements, u32 size, MOUSERECT* mouse,
                                        GaugeCallback callback) {
    GaugeHeader h{};
    h.version = GAUGE_HEADER_VERSION;
    h.name = name;
    h.elements = elements;
    h.query = gauge_query;
    h.install = gauge_install;
    h.initialize = gauge_initialize;
    h.update = gauge_update;
    h.generate = gauge_generate;
    h.draw = gauge_draw;
    h.kill = gauge_kill;
    h.size = size;
    h.mouse = mouse;
    h.callback = callback;
    return h;
}
