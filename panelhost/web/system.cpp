// The host's seam to the system in the WebAssembly build: the module is
// linked in (there is no library to load), the call-outs and faces are files
// the build carried in, and there are no signals, terminals or processes. The
// stand-in (clock, windows, sound device) is wired as on Linux, by
// panelhost/system/standin.cpp.
#include <cerrno>
#include <cstring>
#include <new>
#include <unistd.h>
#include <string>

#include "module/bitmaps.h"
#include "module/linkage.h"
#include "panelhost/core/system.h"

namespace panelhost::sys {

namespace {

// What the simulator finds in a loaded module, by its exported names.
struct LinkedSymbol {
    const char* name;
    void* address;
};
const LinkedSymbol linked_symbols[] = {
    {"Linkage", &Linkage},
    {"ImportTable", &ImportTable},
    {"cockpit_find_bitmap", reinterpret_cast<void*>(&cockpit_find_bitmap)},
    {"cockpit_bitmap_ids", reinterpret_cast<void*>(&cockpit_bitmap_ids)},
};

bool low_memory_handed_out = false;
bool low_memory_used_before = false;

}  // namespace

void* open_library(const std::string& path, std::string* error) {
    if (path == default_module_path())
        return const_cast<LinkedSymbol*>(linked_symbols);
    *error = "this build carries its module linked in (" + default_module_path() + ") and loads no other";
    return nullptr;
}

void* library_symbol(void*, const char* name) {
    for (const LinkedSymbol& s : linked_symbols)
        if (std::strcmp(s.name, name) == 0)
            return s.address;
    return nullptr;
}

void close_library(void*) {}

void set_fpu_precision(int) {}
FpuPrecision::FpuPrecision(Side) {}
FpuPrecision::~FpuPrecision() {}

void attach_module(Module&) {}

std::pair<s32, s32> bitmap_size(const Module&, u32 id) {
    u32 bytes = 0;
    const unsigned char* bmp = cockpit_find_bitmap(id, &bytes);
    return bmp_header_size(bmp, bytes);
}

// Where the build put its static data (wasm-ld's symbol): the whole
// cockpit's above the host's texts, the light viewer's at the bottom.
extern "C" char __global_base;

namespace {
char* grown_memory = nullptr;   // the light viewer's texts, once taken
}  // namespace

// The whole cockpit leaves the memory from LOW_MEMORY_PLACE up to its static
// data (COCKPIT_WEB_DATA_BASE) to the host's texts, so that a text's handle
// reads as in the Linux and Windows hosts' traces. The light viewer of a live
// server (whose texts come drawn in its answers, never traced) starts small
// and grows: its texts take memory past the heap's end, never touched before
// and so zero and costing the browser nothing until written. A second host at
// the same time gets memory of the heap (every address of WebAssembly fits
// in 32 bits).
char* reserve_low_memory(std::size_t bytes) {
    const auto data_base = reinterpret_cast<std::uintptr_t>(&__global_base);
    if (!low_memory_handed_out && LOW_MEMORY_PLACE + bytes <= data_base) {
        low_memory_handed_out = true;
        char* place = reinterpret_cast<char*>(LOW_MEMORY_PLACE);
        if (low_memory_used_before)
            std::memset(place, 0, bytes);   // as fresh as the first time
        low_memory_used_before = true;
        return place;
    }
    if (!low_memory_handed_out && data_base < LOW_MEMORY_PLACE) {
        if (grown_memory == nullptr) {
            void* p = sbrk(intptr_t(bytes));
            if (p == reinterpret_cast<void*>(-1))
                return nullptr;
            grown_memory = static_cast<char*>(p);
        } else if (low_memory_used_before) {
            std::memset(grown_memory, 0, bytes);
        }
        low_memory_handed_out = low_memory_used_before = true;
        return grown_memory;
    }
    return new (std::nothrow) char[bytes]();
}

void release_low_memory(char* memory, std::size_t) {
    if (memory == reinterpret_cast<char*>(LOW_MEMORY_PLACE) || (memory != nullptr && memory == grown_memory))
        low_memory_handed_out = false;
    else
        delete[] memory;
}

// Nothing stops the page from outside while a file is half written.
int remove_on_stop(const std::string&) { return -1; }
void forget_on_stop(int) {}
int process_id() { return 1; }
bool stderr_is_terminal() { return false; }
bool stdout_is_terminal() { return false; }
void binary_stdout() {}
void tune_memory() {}

std::string default_module_path() { return "KORVANEL.gau (linked in)"; }
std::string default_sim_root() { return "/sim"; }

}  // namespace panelhost::sys

// A JSBSim child's setting of its parent's death signal, which emscripten's C
// library declares but leaves out: the page flies no child (fork fails
// first), so it is never reached there.
extern "C" int prctl(int, ...) {
    errno = ENOSYS;
    return -1;
}
