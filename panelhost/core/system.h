// What panelhost needs of the operating system it runs on, and how it wires
// itself to the module's view of the world. On Linux the module runs on the
// platform stand-in that panelhost configures (platform/posix); on Windows it
// runs on the real system calls, and panelhost points the module's imports of
// the clock and the sound device at its own, as hosts and profilers on
// Windows do. Everything above this seam is the same on both.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <utility>

#include "panelhost/core/host.h"
#include "panelhost/core/output_file.h"

namespace panelhost::sys {

// The module library: opened, its exported records found, closed. open_library
// returns null and says why in *error. library_symbol of a null library looks
// in this program itself (a module linked in).
void* open_library(const std::string& path, std::string* error);
void* library_symbol(void* library, const char* name);
void close_library(void* library);

// The x87 precision control the module runs at: 24, 53 or 64 bits, or 0 to
// leave the process's own. The simulator's Direct3D leaves its precision set
// for everything the simulator calls; the host holds it only while the module
// runs (its loading and unloading, and every call into it, each in a
// FpuPrecision of the module's side) and lets it go for its own code that
// the module calls back (a key event reaching the flight's radios, in one of
// the host's side), so that the host's flight feed computes as on every
// other host. Only the Windows hosts have x87 code to run: on Linux the
// module's and the host's floating point is SSE throughout, and this does
// nothing.
void set_fpu_precision(int bits);
class FpuPrecision {
public:
    enum Side { MODULE, HOST };
    explicit FpuPrecision(Side side);
    ~FpuPrecision();
    FpuPrecision(const FpuPrecision&) = delete;
    FpuPrecision& operator=(const FpuPrecision&) = delete;

private:
    [[maybe_unused]] unsigned short saved_ = 0;   // the control word to put back (the Windows hosts only)
};

// Called once a loaded module's records are checked, before its start routine:
// on Windows, the module's clock and sound device are routed through the host
// here. Throws LoadError when the module cannot be driven.
void attach_module(Module& module);

// The width and height of bitmap `id` as the module carries it, or 0, 0 when
// it has no such bitmap.
std::pair<s32, s32> bitmap_size(const Module& module, u32 id);
// The width and height in a BMP file's header (`bytes` of it at `bmp`; 0, 0
// when there is none): a negative height means rows stored top-down.
inline std::pair<s32, s32> bmp_header_size(const unsigned char* bmp, u32 bytes) {
    if (bmp == nullptr || bytes < 26)
        return {0, 0};
    auto s32_at = [&](std::size_t at) {
        std::uint32_t v = bmp[at] | bmp[at + 1] << 8 | bmp[at + 2] << 16 | static_cast<std::uint32_t>(bmp[at + 3]) << 24;
        return static_cast<s32>(v);
    };
    s32 h = s32_at(22);
    return {s32_at(18), h < 0 ? -h : h};
}

// Memory whose addresses fit in 32 bits, for host texts: the module reads a
// text's handle from the low 32 bits of a variable. Null when there is none.
// Every host tries LOW_MEMORY_PLACE first, so that handles (which gauges may
// pass through as element values) read alike in every host's trace.
constexpr std::uintptr_t LOW_MEMORY_PLACE = 0x10000000;
char* reserve_low_memory(std::size_t bytes);
void release_low_memory(char* memory, std::size_t bytes);

// The millisecond clock the module reads.
void set_clock(u32 ms);
u32 clock();

// The host's top-level windows as a scenario names them: a title ("Microsoft
// Flight Simulator 2000"), a class ("FS98MAIN", "MSCFSMAIN"), or "none".
void set_host_window(const std::string& which);

// What a scenario's name for the host window asks for: a window with this
// class or this title (the other empty), or none at all.
struct HostWindow {
    bool exists;
    std::string class_name;
    std::string title;
};
inline HostWindow host_window(const std::string& which) {
    if (which == "none")
        return {false, "", ""};
    if (which == "FS98MAIN" || which == "MSCFSMAIN")
        return {true, which, ""};
    return {true, "", which};
}

// The simulator's working folder, where the module finds
// gauges\KORVANEL\*.wav. The module's start and end routines run in it.
void set_sim_root(const std::string& dir);
void in_sim_root(const std::function<void()>& work);

// Play requests, as the sound device answered them.
void listen_for_plays(std::function<void(const SoundEvent&)> listener);

// Whether the host can write a recording of what the sound device played
// (the Linux stand-in mixes it; on Windows the real device plays it), and the
// recording of the clock's span from_ms to to_ms as a WAV file, written to
// `out` as it is mixed. write_audio says why in *error when it fails.
bool can_record_audio();
bool write_audio(OutputFile& out, u32 from_ms, u32 to_ms, std::string* error);

// Moves a finished output over its final name, replacing what was there.
bool replace_file(const std::string& from, const std::string& to);

// Files that must not outlive the process should it be stopped from outside
// (Ctrl-C, a request to end, a closed console or pipe): the temporary files
// of outputs not yet complete. Such a stop removes every file named here and
// then ends the process as the stop asks. `path` is absolute; the result is
// the id that forget_on_stop takes, or -1 when the file cannot be named.
int remove_on_stop(const std::string& path);
void forget_on_stop(int id);
int process_id();
bool stderr_is_terminal();
bool stdout_is_terminal();
// Standard output written byte for byte (no line-ending translation).
void binary_stdout();

// Process-wide memory choices made once at start (on Linux: the heap backed
// by large pages, so that loading call-outs costs few page faults).
void tune_memory();

// The module panelhost loads when no --module is given, and the simulator
// folder it runs it in when no --sim-root is given.
std::string default_module_path();
std::string default_sim_root();

}  // namespace panelhost::sys
