// panelhost on Linux: the module runs on the platform stand-in, which this
// file configures (clock, windows, working folder, sound device).
#include <dlfcn.h>
#include <sys/mman.h>
#include <unistd.h>

#include <cstdio>

#include "panelhost/core/system.h"
#include "platform/posix/posix_audio.h"
#include "platform/posix/posix_host.h"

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

void* library_symbol(void* library, const char* name) { return ::dlsym(library, name); }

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
    if (bmp == nullptr || bytes < 26)
        return {0, 0};
    auto s32_at = [&](std::size_t at) {
        std::uint32_t v = bmp[at] | bmp[at + 1] << 8 | bmp[at + 2] << 16 | static_cast<std::uint32_t>(bmp[at + 3]) << 24;
        return static_cast<s32>(v);
    };
    s32 h = s32_at(22);
    return {s32_at(18), h < 0 ? -h : h};   // a negative height means rows stored top-down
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

void set_clock(u32 ms) { platform::posix::set_time_ms(ms); }
u32 clock() { return platform::posix::get_time_ms(); }

void set_host_window(const std::string& which) {
    platform::posix::clear_windows();
    const HostWindow w = host_window(which);
    if (w.exists)
        platform::posix::add_window(w.title, w.class_name);
}

// The stand-in resolves the module's paths against the folder itself.
void set_sim_root(const std::string& dir) { platform::posix::set_sim_root(dir); }
void in_sim_root(const std::function<void()>& work) { work(); }

void listen_for_plays(std::function<void(const SoundEvent&)> listener) {
    if (!listener) {
        platform::posix::set_play_listener(nullptr);
        return;
    }
    platform::posix::set_play_listener([listener = std::move(listener)](const platform::posix::PlayReport& r) {
        listener({r.sound, r.volume, r.loop, r.result});
    });
}

bool can_record_audio() { return true; }
bool write_audio(OutputFile& out, u32 from_ms, u32 to_ms, std::string* error) {
    std::string why;
    bool ok = platform::posix::write_audio([&](const void* data, std::size_t bytes) { return out.write(data, bytes); },
                                           from_ms, to_ms, &why);
    if (!ok)
        *error = out.failed() ? out.failure() : out.path() + ": " + why;
    return ok;
}

bool replace_file(const std::string& from, const std::string& to) { return std::rename(from.c_str(), to.c_str()) == 0; }
int process_id() { return static_cast<int>(::getpid()); }
bool stderr_is_terminal() { return ::isatty(2) != 0; }
void binary_stdout() {}

void tune_memory() { platform::posix::use_large_pages(); }

std::string default_module_path() { return COCKPIT_DEFAULT_MODULE; }
std::string default_sim_root() { return COCKPIT_SIM_ROOT; }

}  // namespace panelhost::sys
