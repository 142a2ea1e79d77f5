// panelhost on Windows: the module runs on the real system calls. It is loaded
// with LoadLibrary as the simulator loads it; a real top-level window of the
// simulator's class is there for it to find; its call-outs load through the
// multimedia file reader and the Audio Compression Manager into DirectSound.
//
// Two of its imports are routed through panelhost after loading, by rewriting
// the module's import address table (as hosts and profilers on Windows
// commonly do), so that the module never knows which host it is in:
// - timeGetTime reads the host's clock, so a scenario runs on its own clock;
// - DirectSoundCreate hands out the real device behind a thin recorder that
//   reports every play request with what the device answered (win32_sound.cpp).
#include <windows.h>
#include <fcntl.h>
#include <io.h>

#include <cstdio>
#include <cstring>
#include <iterator>
#include <memory>
#include <vector>

#include "panelhost/core/system.h"
#include "panelhost/system/win32_sound.h"

namespace panelhost::sys {

namespace {

u32 host_clock = 0;
std::string sim_root = ".";
std::vector<HWND> windows;

DWORD WINAPI host_time_get_time() { return host_clock; }

std::string last_error_text() {
    DWORD code = GetLastError();
    char text[512] = {};
    DWORD n = FormatMessageA(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr, code, 0, text,
                             sizeof text, nullptr);
    while (n > 0 && (text[n - 1] == '\n' || text[n - 1] == '\r' || text[n - 1] == '.'))
        text[--n] = '\0';
    return n > 0 ? std::string(text) + " (error " + std::to_string(code) + ")" : "error " + std::to_string(code);
}

// The module's import address table entry for `function` of `dll`, or null
// when the module does not import it by name.
void** import_slot(HMODULE module, const char* dll, const char* function) {
    auto* base = reinterpret_cast<unsigned char*>(module);
    auto* dos = reinterpret_cast<IMAGE_DOS_HEADER*>(base);
    if (dos->e_magic != IMAGE_DOS_SIGNATURE)
        return nullptr;
    auto* nt = reinterpret_cast<IMAGE_NT_HEADERS*>(base + dos->e_lfanew);
    if (nt->Signature != IMAGE_NT_SIGNATURE)
        return nullptr;
    const IMAGE_DATA_DIRECTORY& dir = nt->OptionalHeader.DataDirectory[IMAGE_DIRECTORY_ENTRY_IMPORT];
    if (dir.VirtualAddress == 0)
        return nullptr;
    for (auto* d = reinterpret_cast<IMAGE_IMPORT_DESCRIPTOR*>(base + dir.VirtualAddress); d->Name != 0; ++d) {
        if (lstrcmpiA(reinterpret_cast<const char*>(base + d->Name), dll) != 0)
            continue;
        // Names come from the original thunks; the bound addresses sit at the
        // same index in the first thunks.
        auto* names = reinterpret_cast<IMAGE_THUNK_DATA*>(base + (d->OriginalFirstThunk != 0 ? d->OriginalFirstThunk
                                                                                             : d->FirstThunk));
        auto* slots = reinterpret_cast<IMAGE_THUNK_DATA*>(base + d->FirstThunk);
        for (; names->u1.AddressOfData != 0; ++names, ++slots) {
            if (IMAGE_SNAP_BY_ORDINAL(names->u1.Ordinal))
                continue;
            auto* by_name = reinterpret_cast<IMAGE_IMPORT_BY_NAME*>(base + names->u1.AddressOfData);
            if (std::strcmp(reinterpret_cast<const char*>(by_name->Name), function) == 0)
                return reinterpret_cast<void**>(&slots->u1.Function);
        }
    }
    return nullptr;
}

// Points the module's import of `function` at `replacement`; returns what it
// pointed at, or null when the module does not import it.
void* route_import(HMODULE module, const char* dll, const char* function, void* replacement) {
    void** slot = import_slot(module, dll, function);
    if (slot == nullptr)
        return nullptr;
    DWORD old = 0;
    if (!VirtualProtect(slot, sizeof(void*), PAGE_READWRITE, &old))
        return nullptr;
    void* original = *slot;
    *slot = replacement;
    VirtualProtect(slot, sizeof(void*), old, &old);
    return original;
}

LRESULT CALLBACK host_window_procedure(HWND window, UINT message, WPARAM w, LPARAM l) {
    return DefWindowProcA(window, message, w, l);
}

// A hidden top-level window of class `class_name` titled `title`.
HWND make_window(const char* class_name, const char* title) {
    WNDCLASSA wc{};
    wc.lpfnWndProc = host_window_procedure;
    wc.hInstance = GetModuleHandleA(nullptr);
    wc.lpszClassName = class_name;
    RegisterClassA(&wc);   // already registered on a second scenario: fine
    return CreateWindowExA(0, class_name, title, WS_OVERLAPPEDWINDOW, 0, 0, 640, 480, nullptr, nullptr,
                           wc.hInstance, nullptr);
}

std::string beside_this_program(const char* name) {
    char path[MAX_PATH] = {};
    DWORD n = GetModuleFileNameA(nullptr, path, sizeof path);
    std::string dir(path, n);
    std::size_t slash = dir.find_last_of("\\/");
    dir = slash == std::string::npos ? std::string(".") : dir.substr(0, slash);
    return dir + "\\" + name;
}

int fpu_precision = 0;
unsigned short host_control_word = 0;   // the process's own, taken with the option

unsigned short control_word() {
    unsigned short word = 0;
    __asm__ volatile("fnstcw %0" : "=m"(word));
    return word;
}
void set_control_word(unsigned short word) { __asm__ volatile("fldcw %0" : : "m"(word)); }

// The precision control field (bits 8-9) of the x87 control word as
// Direct3D sets it when the simulator creates its device: 00 single (24-bit
// significands), 10 double (53), 11 extended (64).
unsigned short precision_field(int bits) { return bits == 24 ? 0x000 : bits == 53 ? 0x200 : 0x300; }

}  // namespace

void set_fpu_precision(int bits) {
    fpu_precision = bits;
    host_control_word = control_word();
}

// Only the precision field changes; the rest of the word (rounding, masked
// exceptions) is whatever the side entered had.
FpuPrecision::FpuPrecision(Side side) {
    if (fpu_precision == 0)
        return;
    saved_ = control_word();
    unsigned short field = side == MODULE ? precision_field(fpu_precision) : host_control_word & 0x300;
    if ((saved_ & 0x300) != field)
        set_control_word(static_cast<unsigned short>((saved_ & ~0x300) | field));
}

FpuPrecision::~FpuPrecision() {
    if (fpu_precision != 0 && control_word() != saved_)
        set_control_word(saved_);
}

// The module's start-up code (its runtime's and its own constructors) runs at
// its precision, as everything else of it does.
void* open_library(const std::string& path, std::string* error) {
    HMODULE library;
    {
        FpuPrecision module_side(FpuPrecision::MODULE);
        library = LoadLibraryA(path.c_str());
    }
    if (library == nullptr)
        *error = last_error_text();
    return reinterpret_cast<void*>(library);
}

void* library_symbol(void* library, const char* name) {
    return reinterpret_cast<void*>(GetProcAddress(static_cast<HMODULE>(library), name));
}

void close_library(void* library) {
    FpuPrecision module_side(FpuPrecision::MODULE);
    if (library != nullptr)
        FreeLibrary(static_cast<HMODULE>(library));
}

void attach_module(Module& m) {
    if (m.library == nullptr)
        return;
    auto module = static_cast<HMODULE>(m.library);
    if (route_import(module, "winmm.dll", "timeGetTime", reinterpret_cast<void*>(&host_time_get_time)) == nullptr)
        throw LoadError(m.path + ": the module does not import timeGetTime from winmm.dll by name; "
                                 "panelhost cannot drive its clock");
    // A module without sound has no device to record: nothing to route.
    route_sound_imports(module, route_import);
}

std::pair<s32, s32> bitmap_size(const Module& m, u32 id) {
    auto module = static_cast<HMODULE>(m.library);
    if (module == nullptr || id > 0xFFFF)
        return {0, 0};
    HRSRC found = FindResourceA(module, MAKEINTRESOURCEA(id), MAKEINTRESOURCEA(2) /* bitmap */);
    if (found == nullptr || SizeofResource(module, found) < sizeof(BITMAPINFOHEADER))
        return {0, 0};
    HGLOBAL loaded = LoadResource(module, found);
    const auto* info = loaded != nullptr ? static_cast<const BITMAPINFOHEADER*>(LockResource(loaded)) : nullptr;
    if (info == nullptr)
        return {0, 0};
    return {info->biWidth, info->biHeight < 0 ? -info->biHeight : info->biHeight};
}

char* reserve_low_memory(std::size_t bytes) {
    // The first free place from 256 MiB up: below it lie the program and the
    // system's own early allocations.
    // Counted in 64 bits: on 32-bit Windows the search ends at the top of
    // the address space, which a 32-bit address cannot hold.
    for (unsigned long long at = LOW_MEMORY_PLACE; at + bytes <= 0x100000000ull; at += 0x01000000) {
        void* p = VirtualAlloc(reinterpret_cast<void*>(static_cast<std::uintptr_t>(at)), bytes,
                               MEM_RESERVE | MEM_COMMIT, PAGE_READWRITE);
        if (p != nullptr)
            return static_cast<char*>(p);
    }
    return nullptr;
}

void release_low_memory(char* memory, std::size_t) {
    if (memory != nullptr)
        VirtualFree(memory, 0, MEM_RELEASE);
}

void set_clock(u32 ms) { host_clock = ms; }
u32 clock() { return host_clock; }

void set_host_window(const std::string& which) {
    for (HWND w : windows)
        DestroyWindow(w);
    windows.clear();
    const HostWindow asked = host_window(which);
    if (!asked.exists)
        return;
    // A window needs a class and may have a title: panelhost's own where the
    // scenario names only the other.
    HWND w = make_window(asked.class_name.empty() ? "PanelhostMain" : asked.class_name.c_str(),
                         asked.title.empty() ? "panelhost" : asked.title.c_str());
    if (w == nullptr)
        throw HostError("cannot create the simulator's window '" + which + "': " + last_error_text() +
                        " (under wine, run panelhost with a display, e.g. xvfb-run)");
    windows.push_back(w);
}

void set_sim_root(const std::string& dir) { sim_root = dir.empty() ? std::string(".") : dir; }

void in_sim_root(const std::function<void()>& work) {
    // A folder that cannot be entered (checked before a run starts) leaves the
    // module where panelhost is: it then finds no call-outs, as in a wrongly
    // installed simulator.
    char here[MAX_PATH] = {};
    GetCurrentDirectoryA(sizeof here, here);
    bool entered = SetCurrentDirectoryA(sim_root.c_str()) != 0;
    struct Back {
        const char* dir;
        bool entered;
        ~Back() {
            if (entered)
                SetCurrentDirectoryA(dir);
        }
    } back{here, entered};
    work();
}

void listen_for_plays(std::function<void(const SoundEvent&)> listener) { set_sound_listener(std::move(listener)); }

bool can_record_audio() { return false; }
bool write_audio(OutputFile& out, u32, u32, std::string* error) {
    *error = out.path() + ": the sound device plays the call-outs itself; there is no recording to write";
    return false;
}

bool replace_file(const std::string& from, const std::string& to) {
    return MoveFileExA(from.c_str(), to.c_str(), MOVEFILE_REPLACE_EXISTING) != 0;
}

namespace {

// The files a stop removes (a handful of outputs at once, room to spare),
// and the console's stop events, which Windows delivers on a thread of its
// own: a slot is free, being filled, or named, and only named ones are read.
enum : LONG { SLOT_FREE, SLOT_FILLING, SLOT_NAMED };
struct StopFile {
    volatile LONG state;
    char path[MAX_PATH];
};
StopFile stop_files[16];

BOOL WINAPI remove_files_on_stop(DWORD) {
    for (StopFile& f : stop_files)
        if (InterlockedCompareExchange(&f.state, SLOT_NAMED, SLOT_NAMED) == SLOT_NAMED)
            DeleteFileA(f.path);
    return FALSE;   // and then the stop Windows would have made
}

}  // namespace

int remove_on_stop(const std::string& path) {
    static const BOOL handled = SetConsoleCtrlHandler(remove_files_on_stop, TRUE);
    (void)handled;
    if (path.empty() || path.size() >= MAX_PATH)
        return -1;
    for (int id = 0; id < static_cast<int>(std::size(stop_files)); ++id) {
        StopFile& f = stop_files[id];
        if (InterlockedCompareExchange(&f.state, SLOT_FILLING, SLOT_FREE) != SLOT_FREE)
            continue;
        std::memcpy(f.path, path.c_str(), path.size() + 1);
        InterlockedExchange(&f.state, SLOT_NAMED);
        return id;
    }
    return -1;
}

void forget_on_stop(int id) {
    if (id >= 0 && id < static_cast<int>(std::size(stop_files)))
        InterlockedExchange(&stop_files[id].state, SLOT_FREE);
}

int process_id() { return static_cast<int>(GetCurrentProcessId()); }
bool stderr_is_terminal() { return _isatty(2) != 0; }
bool stdout_is_terminal() { return _isatty(1) != 0; }
void binary_stdout() {
    std::fflush(stdout);
    _setmode(_fileno(stdout), _O_BINARY);
}

void tune_memory() {}

#ifdef _WIN64
std::string default_module_path() { return beside_this_program("cockpit.dll"); }
std::string default_sim_root() { return beside_this_program("sim"); }
#else
// The 32-bit host runs what the pilot installs: the package's gauge file, in
// the package's folder laid out as the simulator's (cmake/windows.cmake).
std::string default_module_path() { return beside_this_program("package\\gauges\\KORVANEL.gau"); }
std::string default_sim_root() { return beside_this_program("package"); }
#endif

}  // namespace panelhost::sys
