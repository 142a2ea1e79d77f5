// The in-process test bed: a fresh copy of the module, loaded as the
// simulator loads it and driven by the host's machinery, so that a test reads
// like the pilot's story:
//
//     TestBed bed({"GPWS", "EADI"});
//     bed.set(0x49, 152.4).set(0x41, -1300);
//     bed.frame(1000);
//     EXPECT_EQ(bed.sounds(), std::vector<std::string>{"sink_rate"});
//
// Every TestBed loads its own copy of the module library, so module state
// (which nothing in the module ever resets) starts from its load values in
// each bed. Module globals are read or written with
// bed.global(MODULE_GLOBAL(decision_height)), typed by their declaration.
#pragma once

#include <string>
#include <type_traits>
#include <vector>

#include "panelhost/core/host.h"

namespace testbed {

using panelhost::ClickResult;
using panelhost::ElementResult;
using panelhost::FrameResult;
using panelhost::KeyEvent;
using panelhost::SoundEvent;

// A module global as a test reaches it in the loaded copy of the module: its
// symbol's name, and its type as the module header that declares it says.
template <class T>
struct Global {
    const char* name;
};

// MODULE_GLOBAL(decision_height): the global of that name, typed by its
// declaration. A misspelt name, a global no header declares or a use with the
// wrong type stops the build instead of reading the wrong bytes at run time.
#define MODULE_GLOBAL(name) (::testbed::Global<std::remove_cvref_t<decltype(name)>>{#name})

class TestBed {
public:
    // Installs `gauges` in this order (all 26 when empty) after setting
    // `initial` variables. `host_window` is the window the module finds:
    // "FS98MAIN", "MSCFSMAIN", "Microsoft Flight Simulator 2000" or "none".
    explicit TestBed(std::vector<std::string> gauges = {}, const std::string& host_window = "FS98MAIN",
                     const std::string& sim_root = "");
    ~TestBed();

    TestBed& set(u32 id, f64 value);
    TestBed& set_bits(u32 id, u32 bits);
    TestBed& set_text(u32 id, const std::string& text);

    // One frame with the millisecond clock at `clock_ms`.
    const FrameResult& frame(u32 clock_ms);
    // `count` frames, `step_ms` apart, the first at the current clock + step.
    const FrameResult& frames(unsigned count, u32 step_ms = 55);
    const FrameResult& last() const { return last_; }

    // An element's answer in the last frame. Fails the test when missing.
    const ElementResult& element(const std::string& gauge, u32 n) const;
    bool shown(const std::string& gauge, u32 n) const { return element(gauge, n).shown; }

    ClickResult click(const std::string& gauge, std::size_t area, s32 x = 0, s32 y = 0);
    ClickResult hold(const std::string& gauge, std::size_t area, unsigned repeats, s32 x = 0, s32 y = 0);

    // Key events and sounds of the last frame.
    const std::vector<KeyEvent>& key_events() const { return last_.key_events; }
    std::vector<std::string> sounds() const;

    // A module-wide variable of the loaded module (see MODULE_GLOBAL).
    template <class T>
    T& global(Global<T> g) {
        return *static_cast<T*>(symbol(g.name));
    }
    // The address of a symbol of the loaded module, by its linker name.
    void* symbol(const std::string& name);

    panelhost::Host& host() { return *host_; }
    u32 clock() const { return host_->clock(); }

private:
    std::string copy_path_;
    panelhost::Host* host_ = nullptr;
    FrameResult last_;
};

// The module library the tests load (a fresh copy per bed).
std::string module_path();

}  // namespace testbed
