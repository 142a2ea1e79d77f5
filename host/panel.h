// The panel system's interface as this module sees it: the records the host
// reads (variables, display elements, mouse areas, gauge headers, the module
// linkage) and the table of services the host hands the module at load time.
//
// Written from the host's description of its records. Field order is the
// host's; names are ours. Shared by the module and by panelhost, the way a
// simulator and its gauges share one interface.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>

#if defined(_WIN32) && defined(__i386__)
#define HOSTCALL __stdcall
#else
#define HOSTCALL
#endif

#if defined(_WIN32)
#define MODULE_EXPORT __declspec(dllexport)
#else
#define MODULE_EXPORT __attribute__((visibility("default")))
#endif

using u32 = std::uint32_t;
using s32 = std::int32_t;
using f64 = double;
using f32 = float;

// ---------------------------------------------------------------------------
// Variables

// A simulator variable as the host hands it over. The module sets only `id`
// and reads only `value`. Some variables carry an integer (a bit set, a BCD
// frequency, a handle to a host-owned text) in the low 32 bits of the value
// rather than a number: read those with var_bits().
struct MODULE_VAR {
    u32 id;
    void* host_ptr;   // filled by the host
    u32 host_type;    // filled by the host
    f64 value;
    f64 previous;     // kept by the host, never read by the module
};

// The integer carried in the low 32 bits of a variable's value.
inline u32 var_bits(const MODULE_VAR& v) {
    u32 bits;
    std::memcpy(&bits, &v.value, sizeof bits);   // little-endian: the low word comes first
    return bits;
}

// Stores an integer in the low 32 bits of a value (the upper word cleared),
// the way the host delivers bit sets and handles.
inline f64 bits_value(u32 bits) {
    std::uint64_t word = bits;
    f64 v;
    std::memcpy(&v, &word, sizeof v);
    return v;
}

// ---------------------------------------------------------------------------
// Display elements

enum ElementKind : u32 {
    ELEMENT_STATIC = 0,
    ELEMENT_NEEDLE = 1,
    ELEMENT_STRING = 2,
    ELEMENT_SLIDER = 3,
    ELEMENT_ICON = 4,
    ELEMENT_MOVING = 5,
    ELEMENT_SPRITE = 6,
};

// An element's image flags: how the host draws it (panelhost/render/DRAWING.md).
constexpr u32 IMAGE_TRANSPARENT = 0x1;   // key-colour pixels not drawn; strings: no background box
constexpr u32 IMAGE_ERASE = 0x2;         // the area is redrawn from the elements beneath every frame
constexpr u32 IMAGE_BRIGHT = 0x4;        // self-lit: never dimmed at night
constexpr u32 IMAGE_FRAME = 0x2000;
constexpr u32 IMAGE_PANEL_LIT = 0x4000;  // bright at night while the panel lights are on

// Set in an element's image flags, the host does not draw the element (it is
// still updated). The module sets and clears it with the chain routines below.
constexpr u32 IMAGE_HIDDEN = 0x40000000;

constexpr u32 NO_BITMAP = 0xFFFFFFFF;   // strings have no bitmap

struct GaugeHeader;
struct ElementHeader;

struct Point {
    s32 x;
    s32 y;
};

// {failure key, action}; a list ends with key 0.
struct FailurePair {
    u32 key;
    u32 action;
};

// Where a needle points for one value: the gauge pixel it points at.
struct NonlinearityEntry {
    Point point;
    f64 value;
    f64 host_degrees;   // left 0; the host works out the angle
};

using ElementCallback = f64(HOSTCALL*)(ElementHeader* element);

// The part every element starts with.
struct ElementHeader {
    u32 kind;
    u32 bitmap;
    Point position;
    Point reference;             // needle pivot within its bitmap, sprite centre
    GaugeHeader* gauge;          // owning gauge
    ElementHeader** child_list;  // {next element, null}, or null on the last one
    const FailurePair* failure;
    u32 image_flags;
    u32 special;                 // always 0
};

struct StaticElement {
    ElementHeader header;
};

struct NeedleElement {
    ElementHeader header;
    MODULE_VAR source;
    const NonlinearityEntry* nonlinearity;
    u32 nonlinearity_count;
    u32 max_degrees_per_tick;   // how fast the host lets the needle turn; 0 = no limit
    ElementCallback callback;
};

struct StringElement {
    ElementHeader header;
    MODULE_VAR source[3];
    char* text;                 // supplied by the host, char_count + 1 bytes
    s32 box_w;
    s32 box_h;
    u32 text_color;             // 0x00BBGGRR
    u32 background_color;
    u32 highlight_color;
    char font[32];
    u32 font_weight;
    u32 charset;
    u32 draw_flags;
    u32 char_count;
    ElementCallback callback;
};

struct SliderElement {
    ElementHeader header;
    MODULE_VAR source_x;
    f64 scale_x;                // pixels per unit
    MODULE_VAR source_y;
    f64 scale_y;
    ElementCallback callback_x;
    ElementCallback callback_y;
};

struct IconElement {
    ElementHeader header;
    MODULE_VAR source;
    u32 switch_type;
    u32 reserved[4];
    u32 frames;
    ElementCallback callback;
};

struct MovingElement {
    ElementHeader header;
    MODULE_VAR source_x;
    f64 min_x;
    f64 max_x;
    MODULE_VAR source_y;
    f64 min_y;
    f64 max_y;
    ElementCallback callback_x;
    ElementCallback callback_y;
};

struct SpriteElement {
    ElementHeader header;
    MODULE_VAR source_x;
    f64 scale_x;
    MODULE_VAR source_y;
    f64 scale_y;
    MODULE_VAR source_rotation;
    f64 scale_rotation;
    f32 texture_scale_x;
    f32 texture_scale_y;
    ElementCallback callback_x;
    ElementCallback callback_y;
    ElementCallback callback_rotation;
};

// Element records all start with the header, so a header pointer handed to a
// callback can be viewed as its kind's record.
template <class T>
inline T* as(ElementHeader* e) {
    return reinterpret_cast<T*>(e);
}

// ---------------------------------------------------------------------------
// Mouse areas

enum MouseRectKind : u32 {
    MOUSE_END = 0,
    MOUSE_PARENT = 1,
    MOUSE_CHILD = 2,
    MOUSE_PARENT_END = 3,
};

enum MouseCursor : s32 {
    CURSOR_NONE = -1,
    CURSOR_UPARROW = 1,
    CURSOR_DOWNARROW = 2,
    CURSOR_HAND = 5,
};

constexpr u32 MOUSE_LEFTSINGLE = 0x20000000;
constexpr u32 MOUSE_LEFTREPEAT = 0x20200000;   // repeated while the button is held
constexpr u32 MOUSE_REPEAT_BIT = 0x00200000;

// x, y measured from the top-left corner of the clicked area.
struct MousePoint {
    s32 x;
    s32 y;
};

using MouseCallback = int(HOSTCALL*)(MousePoint* point, u32 mouse_flags);

struct MOUSERECT {
    u32 kind;
    s32 x;
    s32 y;
    s32 w;
    s32 h;
    s32 cursor;
    u32 help_id;
    u32 flags;
    u32 key_event;
    MouseCallback callback;
    u32 api;
};

// ---------------------------------------------------------------------------
// Gauges and the module

// Service codes the host passes to a gauge's callback: one just before and
// one just after each of the seven routines of the gauge header, in the
// header's order (query, install, initialize, update, generate, draw, kill).
// The gauges act on install and pre-update and ignore the rest.
constexpr s32 SERVICE_PRE_QUERY = 0;
constexpr s32 SERVICE_POST_QUERY = 1;
constexpr s32 SERVICE_INSTALL = 2;   // before install: the gauge binds its variables
constexpr s32 SERVICE_POST_INSTALL = 3;
constexpr s32 SERVICE_PRE_INITIALIZE = 4;
constexpr s32 SERVICE_POST_INITIALIZE = 5;
constexpr s32 SERVICE_PRE_UPDATE = 6;   // before each update: the gauge looks its variables up and runs
constexpr s32 SERVICE_POST_UPDATE = 7;
constexpr s32 SERVICE_PRE_GENERATE = 8;
constexpr s32 SERVICE_POST_GENERATE = 9;
constexpr s32 SERVICE_PRE_DRAW = 10;
constexpr s32 SERVICE_POST_DRAW = 11;
constexpr s32 SERVICE_PRE_KILL = 12;
constexpr s32 SERVICE_POST_KILL = 13;

using GaugeCallback = void(HOSTCALL*)(GaugeHeader* gauge, s32 service, u32 extra);

constexpr u32 GAUGE_HEADER_VERSION = 0x320;

struct GaugeHeader {
    u32 version;
    const char* name;
    ElementHeader** elements;   // first entry: the root element
    void(HOSTCALL* query)();
    void(HOSTCALL* install)(void* resource_handle);
    void(HOSTCALL* initialize)();
    void(HOSTCALL* update)();
    void(HOSTCALL* generate)(u32 phase);
    void(HOSTCALL* draw)();
    void(HOSTCALL* kill)();
    u32 reserved0;
    u32 size;                   // default size: the root bitmap's width
    u32 reserved1[8];
    MOUSERECT* mouse;
    GaugeCallback callback;
    u32 host_words[8];          // the host's own, 0 in the data
};

// The host's services, in the order the module finds them in the table.
struct PANELS {
    void(HOSTCALL* element_list_query)(ElementHeader* root);
    void(HOSTCALL* element_list_install)(ElementHeader* root, void* resource_handle);
    void(HOSTCALL* element_list_initialize)(ElementHeader* root);
    void(HOSTCALL* element_list_update)(ElementHeader* root);
    void(HOSTCALL* element_list_generate)(ElementHeader* root, u32 phase);
    void(HOSTCALL* element_list_plot)(ElementHeader* root);
    void(HOSTCALL* element_list_kill)(ElementHeader* root);
    void(HOSTCALL* trigger_key_event)(u32 event_id, u32 value);
    void(HOSTCALL* initialize_var)(MODULE_VAR* var);
    void(HOSTCALL* lookup_var)(MODULE_VAR* var);
};

constexpr u32 MODULE_ID = 0x13;
constexpr u32 MODULE_VERSION = 0x800;

// Linkage, the record the simulator finds in the module. Its gauge list ends
// with a null entry and is as long as the module makes it: a module of N
// gauges exports a ModuleLinkage<N>. The host knows no count of its own: it
// reads every module's record as MODULE_LINKAGE and walks the list from
// `gauges` to the null entry.
template <std::size_t N>
struct ModuleLinkage {
    u32 module_id;
    void(HOSTCALL* module_init)();
    void(HOSTCALL* module_deinit)();
    u32 flags;
    u32 priority;
    u32 version;
    GaugeHeader* gauges[N + 1];   // null-terminated
};

using MODULE_LINKAGE = ModuleLinkage<0>;

constexpr u32 IMPORT_PANELS = 0x0F;

struct ImportEntry {
    u32 id;
    PANELS* table;
};

// The host writes its PANELS table into panels.table before calling anything.
struct IMPORT_TABLE {
    ImportEntry panels;
    ImportEntry end;
};

// ---------------------------------------------------------------------------
// Hiding and showing elements

// From `start`, steps n times to the first entry of the current element's
// child list and ORs `bits` into the reached element's image flags. n = 0 is
// `start` itself. An element without a child list on the way ends the walk:
// nothing changes and the result is null.
ElementHeader* set_chain_element_flags(ElementHeader* start, u32 n, u32 bits);

// As set_chain_element_flags, clearing the bits instead.
ElementHeader* clear_chain_element_flags(ElementHeader* start, u32 n, u32 bits);

// The 32-bit builds check every record above against the simulator's layout.
#include "host/panel_layout.h"
