// The panel system, off Windows: loads the module the way the simulator does,
// owns the variables and the clock, installs and updates gauges, delivers
// clicks, and records what the module answers.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "host/panel.h"
#include "module/variables.h"

namespace panelhost {

// A module that cannot be used; the message says which file and why.
struct LoadError : std::runtime_error {
    using std::runtime_error::runtime_error;
};

// A request the host cannot carry out (unknown gauge, missing area ...).
struct HostError : std::runtime_error {
    using std::runtime_error::runtime_error;
};

// The module's exported records.
struct Module {
    MODULE_LINKAGE* linkage = nullptr;
    IMPORT_TABLE* imports = nullptr;
    void* library = nullptr;   // dlopen handle, null for a module linked in
    std::string path;
};

// Opens the library at `path`, finds Linkage and ImportTable and checks the
// module id and version. Throws LoadError.
Module load_module(const std::string& path);

// Checks a module linked into this program. Throws LoadError.
Module linked_module(MODULE_LINKAGE* linkage, IMPORT_TABLE* imports);
// The same for a record of N gauges, read as every module's record is.
template <std::size_t N>
Module linked_module(ModuleLinkage<N>* linkage, IMPORT_TABLE* imports) {
    return linked_module(reinterpret_cast<MODULE_LINKAGE*>(linkage), imports);
}

// How a variable's value is carried.
using Carry = VarCarry;   // module/variables.h

// The simulator's variables, as 8-byte values by id. Unset ids read 0.
// Texts live in memory below 4 GiB so that their handle fits the 32 bits the
// module reads.
class Variables {
public:
    // Host text memory. A text's first place is its own length; it keeps
    // that place while it fits (so the handles of texts set once read alike
    // from run to run), and when it does not it moves to a place of the next
    // size class that holds it (32, 64, 128 ... bytes), its old place going
    // back to be reused by any text that fits there. A variable's places
    // never add up to more than three times its longest text's class, however
    // often it changes.
    static constexpr std::size_t TEXT_MEMORY = std::size_t(64) << 20;
    // The most text memory a variable whose longest text is `bytes` long can hold.
    static std::size_t text_memory_bound(std::size_t bytes);
    // Text memory handed out so far (places in use and places to reuse).
    std::size_t text_memory_used() const { return arena_used_; }

    Variables();
    ~Variables();
    Variables(const Variables&) = delete;
    Variables& operator=(const Variables&) = delete;

    void set_number(u32 id, f64 value);
    void set_bits(u32 id, u32 bits);
    void set_text(u32 id, const std::string& text);
    // The raw 8 bytes as the module sees them.
    f64 value(u32 id) const { return id < SMALL_IDS ? small_[id] : large_value(id); }
    u32 bits(u32 id) const;
    // The text of a text variable, or nullopt when `id` holds no text.
    std::optional<std::string> text(u32 id) const;
    Carry carry(u32 id) const;
    const std::map<u32, f64>& all() const { return values_; }

private:
    // Ids below SMALL_IDS (every id the module reads) are also kept in a flat
    // table, which is what the module's lookups read every frame.
    static constexpr u32 SMALL_IDS = 4096;
    f64 large_value(u32 id) const;
    std::vector<f64> small_;
    std::map<u32, f64> values_;
    std::map<u32, Carry> carries_;
    struct TextPlace {
        char* at;
        std::size_t size;   // its class
    };
    std::map<u32, TextPlace> texts_;
    std::multimap<std::size_t, char*> free_places_;   // by size
    char* arena_ = nullptr;
    std::size_t arena_size_ = 0;
    std::size_t arena_used_ = 0;
};

struct KeyEvent {
    u32 id;
    u32 value;
};

// A play request, as the sound device saw it.
struct SoundEvent {
    std::string sound;    // the call-out's file name without extension
    s32 volume;
    int loop;
    std::string result;   // "started", "playing", ...
};

// What one element answered in a frame.
struct ElementResult {
    u32 n = 0;
    u32 kind = 0;
    bool shown = true;
    f64 value = 0;        // needle, string, icon
    f64 x = 0, y = 0;     // slider, moving, sprite
    f64 rotation = 0;     // sprite
    std::string text;     // string
    u32 color = 0;        // string: text colour after the callback
};

struct GaugeFrame {
    std::string gauge;
    std::vector<ElementResult> elements;
};

struct FrameResult {
    u32 frame = 0;        // 1-based
    u32 clock_ms = 0;
    std::vector<GaugeFrame> gauges;
    std::vector<KeyEvent> key_events;
    std::vector<SoundEvent> sounds;
};

// A click or a hold on one of a gauge's mouse areas, whoever asks for it (a
// scenario's step, a viewer on the live page, a test): one shape from the
// scenario parser through the session and the host into the trace's line.
struct Click {
    bool hold = false;
    std::string gauge;
    std::size_t area = 0;     // the 0-based index among the gauge's mouse areas
    u32 repeats = 1;          // a hold: how many times the held button repeats
    bool has_point = false;   // x or y given: written into the trace's line
    s32 x = 0, y = 0;         // from the area's top-left corner
    // "click" or "hold", as scenarios, traces and the live page name it.
    const char* name() const { return hold ? "hold" : "click"; }
};

// What a click or a hold did.
struct ClickResult {
    std::vector<KeyEvent> key_events;
    std::vector<SoundEvent> sounds;
};

// A child mouse area of a gauge, by its index among the gauge's children.
struct MouseArea {
    std::size_t index;
    const MOUSERECT* rect;
};

class Host {
public:
    explicit Host(Module module);
    ~Host();
    Host(const Host&) = delete;
    Host& operator=(const Host&) = delete;

    // Hands the module the services table and calls its start routine.
    void start();
    // Kills the installed gauges (service codes 12 and 13 around each kill
    // routine) and calls the module's end routine (once; also on destruction).
    void stop();

    // The module's gauges in Linkage order.
    std::vector<GaugeHeader*> gauges() const;
    GaugeHeader* gauge(const std::string& name) const;   // null when unknown
    static std::vector<ElementHeader*> chain(GaugeHeader* g);
    static std::vector<MouseArea> mouse_areas(GaugeHeader* g);

    // Installs a gauge (its query, install, initialize and generate
    // routines, with service codes 0 to 5, 8 and 9), after start. Throws HostError for an
    // unknown name. Gauges are updated in the order installed.
    void install(const std::string& name);
    const std::vector<GaugeHeader*>& installed() const { return installed_; }

    Variables& vars() { return vars_; }

    // The millisecond clock the module reads (wraps at 2^32).
    void set_clock(u32 ms);
    u32 clock() const;

    // One frame at the current clock: each installed gauge's callback with
    // service code 6, then every element of its chain in chain order, then
    // codes 7, 10, its draw routine and 11. The result is the host's own and
    // holds until the next frame.
    const FrameResult& frame();

    // A click on child area `area` of an installed gauge, at x, y relative to
    // the area. Throws HostError when there is no such area.
    ClickResult click(const std::string& gauge, std::size_t area, s32 x = 0, s32 y = 0);
    // The button held on an area for `repeats` repeats. Areas without the
    // repeat flag click once however long they are held.
    ClickResult hold(const std::string& gauge, std::size_t area, unsigned repeats, s32 x = 0, s32 y = 0);
    // Either, as `c` asks.
    ClickResult click(const Click& c) {
        return c.hold ? hold(c.gauge, c.area, c.repeats, c.x, c.y) : click(c.gauge, c.area, c.x, c.y);
    }

    // Ids the module bound with initialize_var, in first-seen order.
    const std::vector<u32>& bound_ids() const { return bound_ids_; }
    // Ids one gauge's callback bound when it was installed, in its order.
    std::vector<u32> bound_ids(const std::string& gauge) const;

    // Whether the module kept a string element's text inside its buffer: the
    // text ends within char_count characters and the guard bytes the host
    // keeps after the buffer are untouched. True for other elements.
    bool text_intact(const ElementHeader* e) const;
    // Guard bytes after every string buffer, and their fill.
    static constexpr std::size_t TEXT_GUARD = 16;
    static constexpr char TEXT_GUARD_FILL = '\xA5';

    // Called for every key event the module or an area sends (after it is
    // recorded); a flight model may answer it by setting variables.
    std::function<void(const KeyEvent&)> on_key_event;

    // Sound play requests are reported here by the sound device.
    static void report_sound(const SoundEvent& e);

    const Module& module() const { return module_; }
    u32 frames_run() const { return frame_count_; }

private:
    friend struct Services;
    void update_element(ElementHeader* e, u32 n, ElementResult& r);
    void refresh(MODULE_VAR& v);
    void take_sounds(std::vector<SoundEvent>& into);

    Module module_;
    PANELS services_{};
    Variables vars_;
    std::vector<GaugeHeader*> installed_;
    // Each installed gauge's chain, walked once when it is installed: the
    // module's chains are static records.
    std::vector<std::vector<ElementHeader*>> chains_;
    FrameResult last_;
    std::map<ElementHeader*, std::vector<char>> text_buffers_;
    std::vector<KeyEvent> pending_keys_;
    std::vector<u32> bound_ids_;
    std::map<const GaugeHeader*, std::vector<u32>> bound_by_gauge_;
    GaugeHeader* installing_ = nullptr;
    bool started_ = false;
    bool stopped_ = false;
    u32 frame_count_ = 0;
};

// The current host, which the services table reaches (the host's services
// take no context). One host at a time.
Host* current_host();

}  // namespace panelhost
