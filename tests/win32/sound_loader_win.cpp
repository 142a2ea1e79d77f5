// The module's sound code on Windows, against the real multimedia file reader
// and Audio Compression Manager (run under wine by scripts/checks/40-wine-sound.sh).
//
//   sound_loader_win.exe CASES_FILE
//
// Run in a folder holding the fixtures. CASES_FILE lists one fixture a line:
// "<name> <expect>", where <name>.wav is the file, <name>.raw sox's decoding
// of it (16-bit), and <expect> one of
//   match   must load and agree with sox sample for sample (ADPCM: every
//           sample sox gives; the loader keeps whole blocks)
//   report  print what the converter does, do not judge (encodings the
//           machine's converter may not have)
// Then runs the loader's edge cases on files built here, a conversion the
// real converter refuses, and the sound start-up without a host window. Exit
// status 0 when all hold.
//
//   sound_loader_win.exe --window
//
// Makes the simulator's window (needs a display) and runs the sound start-up
// and shut-down on the call-outs in gauges\KORVANEL\.
#include <windows.h>
#include <mmreg.h>
#include <msacm.h>

#include <cstdio>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "sound/sound.h"
#include "tests/sound/wave_bytes.h"

using namespace wavebytes;

namespace {

int failures = 0;

void check(bool ok, const std::string& what) {
    std::printf("%s %s\n", ok ? "ok  " : "FAIL", what.c_str());
    if (!ok)
        ++failures;
}

std::vector<std::int16_t> samples_of(const SoundBuffer& s) {
    std::vector<std::int16_t> v(s.data_size / 2);
    if (!v.empty())
        std::memcpy(v.data(), s.sample_data, v.size() * 2);
    return v;
}

void conversion(const std::string& name, const std::string& expect) {
    std::string wav = name + ".wav";
    SoundBuffer s(wav.c_str());
    Bytes ref_bytes = read_file(name + ".raw");
    std::vector<std::int16_t> ref(ref_bytes.size() / 2);
    if (!ref.empty())
        std::memcpy(ref.data(), ref_bytes.data(), ref.size() * 2);
    auto ours = samples_of(s);
    std::size_t diff = ref.size();
    if (s.loaded) {
        for (std::size_t i = 0; i < ref.size() && i < ours.size(); ++i) {
            if (ours[i] != ref[i]) {
                diff = i;
                break;
            }
        }
        if (ours.size() < ref.size() && diff == ref.size())
            diff = ours.size();
    }
    std::ostringstream what;
    what << name << ": ";
    if (!s.loaded)
        what << "does not load";
    else if (diff == ref.size())
        what << "loads, " << ours.size() << " samples, the " << ref.size() << " sox gives agree";
    else
        what << "loads, " << ours.size() << " samples, differs from sox at sample " << diff << " (ours " << ours[diff]
             << ", sox " << ref[diff] << ")";
    if (expect == "match")
        check(s.loaded == 1 && diff == ref.size() && !ref.empty(), what.str());
    else
        std::printf("info %s\n", what.str().c_str());
}

bool loads(const char* name, const Bytes& file) {
    write_file(name, file);
    SoundBuffer s(name);
    bool ok = s.loaded == 1;
    // A failed load keeps nothing.
    if (!ok && (s.sample_data != nullptr || s.data_size != 0))
        check(false, std::string(name) + ": a failed load kept samples");
    DeleteFileA(name);
    return ok;
}

void edge_cases() {
    Bytes frames(16, 0);
    Bytes one_frame = {0x34, 0x12};
    Bytes fmt_long = pcm_fmt(1, 8000, 16);
    put32(fmt_long, 0xDEADBEEF);
    Bytes fmt16_float = fmt_body(3, 1, 8000, 4, 32);
    struct Case {
        const char* name;
        Bytes file;
        bool loads;
    } cases[] = {
        {"plain 16-bit", riff({{"fmt ", pcm_fmt(1, 8000, 16)}, {"data", frames}}), true},
        {"8-bit mono", riff({{"fmt ", pcm_fmt(1, 8000, 8)}, {"data", frames}}), true},
        {"list chunk first", riff({{"LIST", {'I', 'N', 'F', 'O'}}, {"fmt ", pcm_fmt(1, 8000, 16)}, {"data", one_frame}}),
         true},
        {"odd chunk with its pad byte", riff({{"fmt ", pcm_fmt(1, 8000, 16)}, {"junk", {1, 2, 3, 4, 5}}, {"data", one_frame}}),
         true},
        {"long fmt chunk", riff({{"fmt ", fmt_long}, {"data", one_frame}}), true},
        {"empty file", {}, false},
        {"not RIFF", riff({{"fmt ", pcm_fmt(1, 8000, 16)}, {"data", frames}}, "WAVE", "RIFX"), false},
        {"RIFF of another form", riff({{"fmt ", pcm_fmt(1, 8000, 16)}, {"data", frames}}, "AVI "), false},
        {"no fmt chunk", riff({{"data", frames}}), false},
        {"no data chunk", riff({{"fmt ", pcm_fmt(1, 8000, 16)}}), false},
        {"data before fmt", riff({{"data", frames}, {"fmt ", pcm_fmt(1, 8000, 16)}}), false},
        {"block align 0", riff({{"fmt ", fmt_body(1, 1, 8000, 0, 16)}, {"data", frames}}), false},
        {"data claims more than the file holds", riff({{"fmt ", pcm_fmt(1, 8000, 16)}, {"data", frames, 0x7FFFFFF0}}),
         false},
        {"file cut inside data", riff({{"fmt ", pcm_fmt(1, 8000, 16)}, {"data", Bytes(4, 0), 16}}), false},
        {"extra size read from the next chunk's id (\"da\")", riff({{"fmt ", fmt16_float}, {"data", Bytes(4, 0)}}),
         false},
        {"GSM 6.10 in 0-bit samples", riff({{"fmt ", fmt_body(0x31, 1, 8000, 65, 0, Bytes{0x40, 0x01})}, {"data", Bytes(65, 0)}}),
         false},
    };
    for (const auto& c : cases)
        check(loads("edge.wav", c.file) == c.loads, std::string(c.name) + (c.loads ? " loads" : " does not load"));

    // The partial block at the end is dropped; the format is the target's.
    write_file("partial.wav", riff({{"fmt ", pcm_fmt(2, 8000, 16)}, {"data", Bytes(43, 0x11)}}));
    {
        SoundBuffer s("partial.wav");
        check(s.loaded == 1 && s.data_size == 40, "a trailing partial block is dropped (" +
                                                      std::to_string(s.data_size) + " bytes)");
    }
    DeleteFileA("partial.wav");
    write_file("mono8.wav", riff({{"fmt ", pcm_fmt(1, 11025, 8)}, {"data", Bytes(100, 0x80)}}));
    {
        SoundBuffer s("mono8.wav");
        check(s.loaded == 1 && s.wave_format.block_align == 2 && s.wave_format.avg_bytes_per_sec == 22050 &&
                  s.wave_format.bits_per_sample == 16 && s.data_size == 200,
              "8-bit mono at 11025 loads as 16-bit mono, block align 2, 22050 bytes/s");
    }
    DeleteFileA("mono8.wav");
}

// ---------------------------------------------------------------------------
// A conversion that fails, through the real converter. The program's own
// imports of acmStreamConvert, acmStreamUnprepareHeader and free are pointed
// at the wrappers below while one file loads: the convert wrapper hands the
// real converter a header whose source is longer than when it was prepared,
// which it refuses; the others record when the header is unprepared and when
// its source and target buffers are freed.

// Points this program's import of `function` (from whichever library) at
// `replacement`; returns what it pointed at, or null when not imported.
void* replace_import(const char* function, void* replacement) {
    auto* base = reinterpret_cast<BYTE*>(GetModuleHandleA(nullptr));
    auto* nt = reinterpret_cast<IMAGE_NT_HEADERS*>(base + reinterpret_cast<IMAGE_DOS_HEADER*>(base)->e_lfanew);
    const IMAGE_DATA_DIRECTORY& imports = nt->OptionalHeader.DataDirectory[IMAGE_DIRECTORY_ENTRY_IMPORT];
    if (imports.VirtualAddress == 0)
        return nullptr;
    for (auto* d = reinterpret_cast<IMAGE_IMPORT_DESCRIPTOR*>(base + imports.VirtualAddress); d->Name != 0; ++d) {
        const DWORD name_table = d->OriginalFirstThunk != 0 ? d->OriginalFirstThunk : d->FirstThunk;
        auto* names = reinterpret_cast<IMAGE_THUNK_DATA*>(base + name_table);
        auto* slots = reinterpret_cast<IMAGE_THUNK_DATA*>(base + d->FirstThunk);
        for (; names->u1.AddressOfData != 0; ++names, ++slots) {
            if (IMAGE_SNAP_BY_ORDINAL(names->u1.Ordinal))
                continue;
            auto* by_name = reinterpret_cast<IMAGE_IMPORT_BY_NAME*>(base + names->u1.AddressOfData);
            if (std::strcmp(reinterpret_cast<const char*>(by_name->Name), function) != 0)
                continue;
            DWORD protection = 0;
            if (!VirtualProtect(&slots->u1.Function, sizeof slots->u1.Function, PAGE_READWRITE, &protection))
                return nullptr;
            void* original = reinterpret_cast<void*>(slots->u1.Function);
            slots->u1.Function = reinterpret_cast<ULONG_PTR>(replacement);
            VirtualProtect(&slots->u1.Function, sizeof slots->u1.Function, protection, &protection);
            return original;
        }
    }
    return nullptr;
}

using ConvertCall = MMRESULT(WINAPI*)(HACMSTREAM, LPACMSTREAMHEADER, DWORD);
using UnprepareCall = MMRESULT(WINAPI*)(HACMSTREAM, LPACMSTREAMHEADER, DWORD);
using FreeCall = void (*)(void*);

struct Watch {
    ConvertCall convert = nullptr;
    UnprepareCall unprepare = nullptr;
    FreeCall free = nullptr;
    void* source = nullptr;   // the header's buffers, once converted
    void* target = nullptr;
    std::vector<std::string> events;
} watch;

MMRESULT WINAPI refused_convert(HACMSTREAM stream, LPACMSTREAMHEADER header, DWORD flags) {
    watch.source = header->pbSrc;
    watch.target = header->pbDst;
    header->cbSrcLength += 1;
    MMRESULT r = watch.convert(stream, header, flags);
    header->cbSrcLength -= 1;
    watch.events.push_back(r == MMSYSERR_NOERROR ? "convert accepted" : "convert refused");
    return r;
}

MMRESULT WINAPI recorded_unprepare(HACMSTREAM stream, LPACMSTREAMHEADER header, DWORD flags) {
    MMRESULT r = watch.unprepare(stream, header, flags);
    watch.events.push_back(r == MMSYSERR_NOERROR ? "unprepare" : "unprepare refused");
    return r;
}

void recorded_free(void* p) {
    if (p != nullptr && p == watch.source)
        watch.events.push_back("free source");
    else if (p != nullptr && p == watch.target)
        watch.events.push_back("free target");
    watch.free(p);
}

void refused_conversion() {
    write_file("refused.wav", riff({{"fmt ", pcm_fmt(2, 22050, 16)}, {"data", Bytes(4000, 0x21)}}));
    watch = Watch{};
    auto replace = [](const char* function, auto replacement) {
        return reinterpret_cast<decltype(replacement)>(replace_import(function, reinterpret_cast<void*>(replacement)));
    };
    watch.convert = replace("acmStreamConvert", &refused_convert);
    watch.unprepare = replace("acmStreamUnprepareHeader", &recorded_unprepare);
    watch.free = replace("free", &recorded_free);
    if (watch.convert == nullptr || watch.unprepare == nullptr || watch.free == nullptr) {
        check(false, "a refused conversion: this program does not import acmStreamConvert, "
                     "acmStreamUnprepareHeader and free, so the order cannot be watched");
        return;
    }
    int loaded = -1;
    bool kept = true;
    {
        SoundBuffer s("refused.wav");
        loaded = s.loaded;
        kept = s.sample_data != nullptr || s.data_size != 0;
    }
    replace("acmStreamConvert", watch.convert);
    replace("acmStreamUnprepareHeader", watch.unprepare);
    replace("free", watch.free);
    DeleteFileA("refused.wav");

    std::string order;
    for (const std::string& e : watch.events)
        order += (order.empty() ? "" : ", ") + e;
    const std::vector<std::string> expected = {"convert refused", "unprepare", "free source", "free target"};
    check(loaded == 0 && !kept, "a conversion the converter refuses: the load fails and keeps no samples");
    check(watch.events == expected,
          "a refused conversion is unprepared before its source and target are freed (" + order + ")");
}

// Without the simulator's window there is no device and no sound.
void startup_without_window() {
    sound_startup();
    SoundBuffer* all[] = {snd_pullup,       snd_terrain,   snd_too_low_terrain, snd_too_low_gear, snd_too_low_flap,
                          snd_sink_rate,    snd_glide_slope, snd_alt,           snd_ap_warn};
    bool none = sound_device == nullptr;
    for (SoundBuffer* s : all)
        none = none && s == nullptr;
    check(none, "no host window: no device and all nine call-outs null");
    play_sound(snd_pullup, 85, 0);
    sound_shutdown();
    check(sound_device == nullptr, "shut-down after a start-up that loaded nothing");
}

// With the simulator's window present (a display is needed): the device is
// opened on it if the machine has audio; if not, the start-up stays silent
// and loads nothing. Either way the nine call-outs are all or none.
void startup_with_window() {
    WNDCLASSA wc{};
    wc.lpfnWndProc = DefWindowProcA;
    wc.hInstance = GetModuleHandleA(nullptr);
    wc.lpszClassName = "FS98MAIN";
    RegisterClassA(&wc);
    HWND w = CreateWindowExA(0, "FS98MAIN", "Microsoft Flight Simulator 2000", WS_OVERLAPPEDWINDOW, 0, 0, 64, 64,
                             nullptr, nullptr, wc.hInstance, nullptr);
    check(w != nullptr, "the simulator's window is made");
    sound_startup();
    SoundBuffer* all[] = {snd_pullup,       snd_terrain,   snd_too_low_terrain, snd_too_low_gear, snd_too_low_flap,
                          snd_sink_rate,    snd_glide_slope, snd_alt,           snd_ap_warn};
    if (sound_device == nullptr) {
        bool none = true;
        for (SoundBuffer* s : all)
            none = none && s == nullptr;
        check(none, "a window but no audio device: no call-out loaded");
    } else {
        bool every = true;
        for (SoundBuffer* s : all)
            every = every && s != nullptr && s->loaded == 1 && s->device_buffer != nullptr;
        check(every, "a window and an audio device: all nine call-outs loaded into device buffers");
        for (SoundBuffer* s : all)
            play_sound(s, 85, 0);
    }
    sound_shutdown();
    check(sound_device == nullptr && snd_pullup == nullptr, "shut-down releases the device and the call-outs");
    DestroyWindow(w);
}

}  // namespace

int main(int argc, char** argv) {
    if (argc == 2 && std::strcmp(argv[1], "--window") == 0) {
        startup_with_window();
        std::printf("%d failure(s)\n", failures);
        return failures == 0 ? 0 : 1;
    }
    if (argc != 2) {
        std::fprintf(stderr, "usage: sound_loader_win.exe CASES_FILE | --window\n");
        return 2;
    }
    std::ifstream cases(argv[1]);
    if (!cases) {
        std::fprintf(stderr, "%s: cannot read the cases\n", argv[1]);
        return 2;
    }
    std::string name, expect;
    while (cases >> name >> expect)
        conversion(name, expect);
    edge_cases();
    refused_conversion();
    startup_without_window();
    std::printf("%d failure(s)\n", failures);
    return failures == 0 ? 0 : 1;
}
