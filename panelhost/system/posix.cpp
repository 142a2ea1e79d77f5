// panelhost on Linux: the module loaded as a library, low memory, the
// process's signals and terminals. The module runs on the platform stand-in,
// which standin.cpp configures (clock, windows, working folder, sound device).
#include <dlfcn.h>
#include <limits.h>
#include <signal.h>
#include <sys/mman.h>
#include <unistd.h>

#include <atomic>
#include <cstdio>
#include <cstring>
#include <iterator>

#include "panelhost/core/system.h"
#include "platform/posix/posix_audio.h"

namespace panelhost::sys {

void* open_library(const std::string& path, std::string* error) {
    // dlopen searches the library path for a bare name; a module is always a file.
    std::string file = path.find('/') == std::string::npos ? "./" + path : path;
    void* library = ::dlopen(file.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (library == nullptr) {
        const char* why = ::dlerror();
        *error = why != nullptr ? why : "unknown error";
    }
    return library;
}

void set_fpu_precision(int) {}
FpuPrecision::FpuPrecision(Side) {}
FpuPrecision::~FpuPrecision() {}

// A null library: this program and what it links (a module linked in).
void* library_symbol(void* library, const char* name) {
    return ::dlsym(library != nullptr ? library : RTLD_DEFAULT, name);
}

void close_library(void* library) {
    if (library != nullptr)
        ::dlclose(library);
}

// The stand-in is the module's platform already: nothing to route.
void attach_module(Module&) {}

std::pair<s32, s32> bitmap_size(const Module& m, u32 id) {
    using Find = const unsigned char* (*)(u32, u32*);
    auto find = m.library != nullptr ? reinterpret_cast<Find>(::dlsym(m.library, "cockpit_find_bitmap")) : nullptr;
    u32 bytes = 0;
    const unsigned char* bmp = find != nullptr ? find(id, &bytes) : nullptr;
    return bmp_header_size(bmp, bytes);
}

char* reserve_low_memory(std::size_t bytes) {
    // At 256 MiB when that is free, where panelhost on Windows puts it too, so
    // that a text's handle reads the same in the traces of every host.
#if defined(MAP_32BIT)
    const int low = MAP_32BIT;
#else
    const int low = 0;   // a 32-bit process: every address fits
#endif
    void* p = ::mmap(reinterpret_cast<void*>(LOW_MEMORY_PLACE), bytes, PROT_READ | PROT_WRITE,
                     MAP_PRIVATE | MAP_ANONYMOUS | MAP_FIXED_NOREPLACE, -1, 0);
    if (p == MAP_FAILED)
        p = ::mmap(nullptr, bytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS | low, -1, 0);
    if (p == MAP_FAILED)
        return nullptr;
    // In 64 bits, so that the sum cannot wrap in a 32-bit process.
    if (static_cast<std::uint64_t>(reinterpret_cast<std::uintptr_t>(p)) + bytes > 0x100000000ull) {
        ::munmap(p, bytes);
        return nullptr;
    }
    return static_cast<char*>(p);
}

void release_low_memory(char* memory, std::size_t bytes) {
    if (memory != nullptr)
        ::munmap(memory, bytes);
}

namespace {

// The files a stop removes. A command writes a handful of outputs at once
// (trace, audio, raw samples, a picture); sixteen leaves room to spare. A
// slot is free, being filled, or named; the signal handler reads only named
// slots, so it never sees a path half written.
enum : int { SLOT_FREE, SLOT_FILLING, SLOT_NAMED };
struct StopFile {
    std::atomic<int> state{SLOT_FREE};
    char path[PATH_MAX];
};
StopFile stop_files[16];

// The signals that end panelhost from outside.
const int stop_signals[] = {SIGINT, SIGTERM, SIGHUP, SIGPIPE};

extern "C" void remove_files_and_stop(int sig) {
    for (StopFile& f : stop_files)
        if (f.state.load(std::memory_order_acquire) == SLOT_NAMED)
            ::unlink(f.path);
    // Then the stop the signal asked for, as though it had not been caught
    // (the signal is held until this handler returns).
    ::signal(sig, SIG_DFL);
    ::raise(sig);
}

void catch_stop_signals() {
    static std::atomic<bool> caught{false};
    if (caught.exchange(true))
        return;
    for (int sig : stop_signals) {
        struct sigaction now {};
        if (::sigaction(sig, nullptr, &now) != 0 || now.sa_handler != SIG_DFL)
            continue;   // ignored when started (nohup), or handled already: left as it is
        struct sigaction sa {};
        sa.sa_handler = remove_files_and_stop;
        sigemptyset(&sa.sa_mask);
        ::sigaction(sig, &sa, nullptr);
    }
}

}  // namespace

int remove_on_stop(const std::string& path) {
    catch_stop_signals();
    if (path.empty() || path.size() >= PATH_MAX)
        return -1;
    for (int id = 0; id < static_cast<int>(std::size(stop_files)); ++id) {
        StopFile& f = stop_files[id];
        int free = SLOT_FREE;
        if (!f.state.compare_exchange_strong(free, SLOT_FILLING))
            continue;
        std::memcpy(f.path, path.c_str(), path.size() + 1);
        f.state.store(SLOT_NAMED, std::memory_order_release);
        return id;
    }
    return -1;
}

void forget_on_stop(int id) {
    if (id >= 0 && id < static_cast<int>(std::size(stop_files)))
        stop_files[id].state.store(SLOT_FREE, std::memory_order_release);
}

int process_id() { return static_cast<int>(::getpid()); }
bool stderr_is_terminal() { return ::isatty(2) != 0; }
bool stdout_is_terminal() { return ::isatty(1) != 0; }
void binary_stdout() {}

void tune_memory() { platform::posix::use_large_pages(); }

std::string default_module_path() { return COCKPIT_DEFAULT_MODULE; }
std::string default_sim_root() { return COCKPIT_SIM_ROOT; }

}  // namespace panelhost::sys
