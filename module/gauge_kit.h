// The small toolkit every gauge is written with: the module's view of the
// host services, number conversions that are defined for every value the
// simulator can hand us, bounded text writing, hiding and showing elements,
// and linking an element table into the chain the host walks.
#pragma once

#include <cstdarg>
#include <cstddef>

#include "host/panel.h"
#include "module/linkage.h"
#include "module/variables.h"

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
//
// The size comes from the list (`ElementChain chain{&gauge, {...}};`); a size
// written out must match the list's length, or the build stops.
// The chain's elements in order, kept so that hide() and show() reach
// element n at once instead of stepping through n links: a chain is linked
// once at load and never relinked.
void remember_chain(ElementHeader* const* elements, u32 count);

template <std::size_t N>
struct ElementChain {
    ElementHeader* head[2];
    ElementHeader* links[N][2];
    ElementHeader* elements[N];

    template <std::size_t M>
    ElementChain(GaugeHeader* gauge, ElementHeader* const (&list)[M]) {
        static_assert(M == N, "the element list does not have as many entries as the chain's size");
        for (std::size_t i = 0; i < N; ++i) {
            elements[i] = list[i];
            elements[i]->gauge = gauge;
            links[i][0] = i + 1 < N ? list[i + 1] : nullptr;
            links[i][1] = nullptr;
            elements[i]->child_list = i + 1 < N ? links[i] : nullptr;
        }
        head[0] = elements[0];
        head[1] = nullptr;
        remember_chain(elements, static_cast<u32>(N));
    }
};

template <std::size_t M>
ElementChain(GaugeHeader*, ElementHeader* const (&)[M]) -> ElementChain<M>;

// A table of mouse areas: the parent begin, the children, the parent end and
// the end entry.
// The parent may carry the help text shown for the whole gauge.
constexpr MOUSERECT mouse_parent(u32 help_id = 0) {
    return {MOUSE_PARENT, 0, 0, 0, 0, CURSOR_NONE, help_id, 0, 0, nullptr, 0};
}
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

// An embedded source variable record: only the id is set in the data. Ids
// are the names of module/variables.h; a bare number does not compile.
constexpr MODULE_VAR var(VarId id) { return MODULE_VAR{id, nullptr, 0, 0.0, 0.0}; }

// The opening every gauge callback shares: at install the gauge's records
// are bound to their variables, and before each update they are read afresh.
// True before an update, when the gauge's own work for the frame follows.
bool bind_and_refresh(s32 service, MODULE_VAR* const* records, std::size_t count);
template <std::size_t N>
bool bind_and_refresh(s32 service, MODULE_VAR* const (&records)[N]) {
    return bind_and_refresh(service, records, N);
}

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

// ---------------------------------------------------------------------------
// Image flags (host/panel.h: IMAGE_TRANSPARENT, IMAGE_BRIGHT ...).

// The two combinations most elements carry: drawn over what lies beneath
// (switches, levers, the panels' painted parts), and the same self-lit (the
// screens' symbology).
constexpr u32 IMAGE_OVERLAY = IMAGE_TRANSPARENT | IMAGE_ERASE;
constexpr u32 IMAGE_SYMBOL = IMAGE_OVERLAY | IMAGE_BRIGHT;

// ---------------------------------------------------------------------------
// Element rows: one call an element. Every row takes the bitmap and position
// first; the image flags default to screen symbology and the failure list to
// the one most gauges use.

constexpr ElementHeader element_header(u32 kind, u32 bitmap, Point position, u32 flags = IMAGE_SYMBOL,
                                       const FailurePair* failure = fail_20_3, Point reference = {}) {
    return {.kind = kind, .bitmap = bitmap, .position = position, .reference = reference, .failure = failure,
            .image_flags = flags};
}

// A picture that does not move.
constexpr StaticElement picture(u32 bitmap, Point position, u32 flags = IMAGE_SYMBOL,
                                const FailurePair* failure = fail_20_3) {
    return {.header = element_header(ELEMENT_STATIC, bitmap, position, flags, failure)};
}

// One of `frames` pictures, chosen by the callback's value.
constexpr IconElement icon(u32 bitmap, Point position, VarId source, u32 frames, ElementCallback callback,
                           u32 flags = IMAGE_SYMBOL, const FailurePair* failure = fail_20_3) {
    return {
        .header = element_header(ELEMENT_ICON, bitmap, position, flags, failure),
        .source = var(source),
        .switch_type = 0,
        .frames = frames,
        .callback = callback,
    };
}

// A two-frame switch (frame 0 and 1 as the callback chooses) drawn over the
// panel, with no failure list.
constexpr IconElement switch_icon(u32 bitmap, Point position, VarId variable, ElementCallback callback) {
    return icon(bitmap, position, variable, 2, callback, IMAGE_OVERLAY, nullptr);
}

// A needle turning about `pivot` (in its bitmap) to the angle the scale gives
// for the callback's value, at most 6 degrees a frame.
template <std::size_t N>
constexpr NeedleElement needle(u32 bitmap, Point position, Point pivot, VarId source, const NonlinearityEntry (&scale)[N],
                               ElementCallback callback, u32 flags = IMAGE_SYMBOL,
                               const FailurePair* failure = fail_20_3, u32 max_degrees_per_tick = 6) {
    return NeedleElement{
        .header = element_header(ELEMENT_NEEDLE, bitmap, position, flags, failure, pivot),
        .source = var(source),
        .nonlinearity = scale,
        .nonlinearity_count = static_cast<u32>(N),
        .max_degrees_per_tick = max_degrees_per_tick,
        .callback = callback,
    };
}

// A bitmap moved across (slider_x) or up and down (slider_y) by `scale`
// pixels per unit of the callback's value.
constexpr SliderElement slider_x(u32 bitmap, Point position, VarId source, f64 scale, ElementCallback callback,
                                 u32 flags = IMAGE_SYMBOL, const FailurePair* failure = fail_20_3) {
    return {
        .header = element_header(ELEMENT_SLIDER, bitmap, position, flags, failure),
        .source_x = var(source),
        .scale_x = scale,
        .callback_x = callback,
    };
}
constexpr SliderElement slider_y(u32 bitmap, Point position, VarId source, f64 scale, ElementCallback callback,
                                 u32 flags = IMAGE_SYMBOL, const FailurePair* failure = fail_20_3) {
    return {
        .header = element_header(ELEMENT_SLIDER, bitmap, position, flags, failure),
        .source_y = var(source),
        .scale_y = scale,
        .callback_y = callback,
    };
}

// A bitmap whose window (the bitmap id + 1) shows the part of it for the
// callback's value, from `min` at one end to `max` at the other: across
// (moving_x) or up and down (moving_y).
constexpr MovingElement moving_x(u32 bitmap, Point position, VarId source, f64 min, f64 max, ElementCallback callback,
                                 u32 flags = IMAGE_SYMBOL, const FailurePair* failure = fail_20_3) {
    return {
        .header = element_header(ELEMENT_MOVING, bitmap, position, flags, failure),
        .source_x = var(source),
        .min_x = min,
        .max_x = max,
        .callback_x = callback,
    };
}
constexpr MovingElement moving_y(u32 bitmap, Point position, VarId source, f64 min, f64 max, ElementCallback callback,
                                 u32 flags = IMAGE_SYMBOL, const FailurePair* failure = fail_20_3) {
    return {
        .header = element_header(ELEMENT_MOVING, bitmap, position, flags, failure),
        .source_y = var(source),
        .min_y = min,
        .max_y = max,
        .callback_y = callback,
    };
}

// A sprite's move along its own axes before it turns: `scale` pixels for a
// unit of the callback's value.
struct SpriteShift {
    VarId source = VAR_NONE;
    f64 scale = 0;
    ElementCallback callback = nullptr;
};

// A picture turned about `reference` (the gauge pixel where the picture's
// centre sits), clockwise by the callback's value in degrees: every sprite of
// the module has rotation scale -1. It may first move across (`across`) and
// up and down (`down`); its window is the bitmap id + 1.
constexpr SpriteElement sprite(u32 bitmap, Point position, Point reference, VarId turn, ElementCallback turn_callback,
                               SpriteShift across = {}, SpriteShift down = {}, u32 flags = IMAGE_SYMBOL,
                               const FailurePair* failure = fail_20_3) {
    return {
        .header = element_header(ELEMENT_SPRITE, bitmap, position, flags, failure, reference),
        .source_x = var(across.source),
        .scale_x = across.scale,
        .source_y = var(down.source),
        .scale_y = down.scale,
        .source_rotation = var(turn),
        .scale_rotation = -1,
        .texture_scale_x = 1,
        .texture_scale_y = 1,
        .callback_x = across.callback,
        .callback_y = down.callback,
        .callback_rotation = turn_callback,
    };
}

// How a text is lettered: font, weight, and the box's background and
// highlight colours. One line, centred (draw flags 0x25), charset 1.
struct TextStyle {
    const char* font;
    u32 font_weight;
    u32 background_color;
    u32 highlight_color;
};

// The styles the screens share: bold labels on a transparent box, bold
// readouts on the screens' near-black, plain readouts on the map's navy.
constexpr TextStyle COURIER_BOLD_LABEL{"Courier New", 700, 0x78c8, 0x10000};
constexpr TextStyle ARIAL_BOLD_LABEL{"Arial", 700, 0x78c8, 0x10000};
constexpr TextStyle COURIER_BOLD_ON_BLACK{"Courier New", 700, 0x141414, 0x5c5c5c};
constexpr TextStyle COURIER_ON_NAVY{"Courier New", 400, 0x472e00, 0x5c5c5c};

// Up to three source variables of a text; unused ones are 0.
struct TextSources {
    VarId first = VAR_NONE;
    VarId second = VAR_NONE;
    VarId third = VAR_NONE;
};

// A text of at most `chars` characters in a w x h box, in `color`
// (0x00BBGGRR), written by the callback.
constexpr StringElement text(Point position, s32 w, s32 h, u32 chars, const TextStyle& style, u32 color,
                             ElementCallback callback, TextSources sources = {}, u32 flags = IMAGE_SYMBOL,
                             const FailurePair* failure = fail_20_3) {
    StringElement s{
        .header = element_header(ELEMENT_STRING, NO_BITMAP, position, flags, failure),
        .source = {var(sources.first), var(sources.second), var(sources.third)},
        .box_w = w,
        .box_h = h,
        .text_color = color,
        .background_color = style.background_color,
        .highlight_color = style.highlight_color,
        .font_weight = style.font_weight,
        .charset = 1,
        .draw_flags = 0x25,
        .char_count = chars,
        .callback = callback,
    };
    for (std::size_t i = 0; i + 1 < sizeof s.font && style.font[i] != '\0'; ++i)
        s.font[i] = style.font[i];
    return s;
}
