// panelhost wave: loads a WAV file exactly as the module loads its call-outs
// and tells what came of it; for a file that does not load, why.
#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <iostream>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "panelhost/commands.h"
#include "panelhost/core/input_file.h"
#include "panelhost/core/options.h"
#include "panelhost/core/output_file.h"
#include "panelhost/core/system.h"
#include "platform/posix/wave_decode.h"
#include "sound/sound.h"

namespace {

const char* about =
    "usage: panelhost wave FILE.wav [--json] [--pcm OUT.raw]\n\n"
    "Loads FILE.wav the way the module loads its call-outs (the RIFF reader and\n"
    "the converter to 16-bit PCM of the same channels and rate) and prints\n"
    "whether it loaded, the source and target formats, and the converted length\n"
    "in bytes and seconds. A file that does not load is explained: the module\n"
    "itself would stay silent.\n\n";
const char* encodings =
    "Encodings: PCM 8, 16, 24, 32 bit; IEEE float 32, 64 bit; A-law; mu-law;\n"
    "IMA ADPCM; Microsoft ADPCM; extensible PCM or float. Safe on Windows too:\n"
    "8- and 16-bit PCM, IMA ADPCM, A-law, mu-law. The others load here with a\n"
    "warning (in --json, the field \"warning\"): the Windows audio converter may\n"
    "refuse them or decode them otherwise; re-encode such a file as 16-bit PCM.\n\n"
    "Exit status: 0 loaded (with or without a warning), 1 does not load,\n"
    "2 bad command line or OUT.raw not written.\n";

std::string fourcc_text(u32 v) {
    std::string s;
    for (int i = 0; i < 4; ++i) {
        char c = static_cast<char>((v >> (8 * i)) & 0xFF);
        s += (c >= 32 && c < 127) ? c : '?';
    }
    return s;
}

// What the file holds, as far as the loader's steps get, and the first step
// that fails, in plain words. The same reader the module uses.
struct Diagnosis {
    bool readable = false;
    std::vector<std::uint8_t> format;   // the source format record with its extra data
    std::string reason;                 // empty when every step passes
    u32 data_bytes = 0;
    const WaveFormat* source() const {
        return format.size() >= sizeof(WaveFormat) ? reinterpret_cast<const WaveFormat*>(format.data()) : nullptr;
    }
};

Diagnosis diagnose(const char* path) {
    Diagnosis d;
    platform::RiffFile* f = platform::riff_open(path);
    if (f == nullptr) {
        d.reason = std::string("cannot open the file: ") + std::strerror(errno);
        return d;
    }
    struct Closer {
        platform::RiffFile* f;
        ~Closer() { platform::riff_close(f); }
    } closer{f};
    d.readable = true;

    platform::RiffChunk riff{};
    riff.form_type = fourcc('W', 'A', 'V', 'E');
    platform::riff_descend(f, &riff, nullptr, platform::RIFF_FIND_RIFF);
    if (riff.id != fourcc('R', 'I', 'F', 'F') || riff.form_type != fourcc('W', 'A', 'V', 'E')) {
        d.reason = riff.id == 0 ? "not a RIFF WAVE file: it is shorter than a chunk header"
                   : riff.id == fourcc('R', 'I', 'F', 'F')
                       ? "not a RIFF WAVE file: its RIFF form is \"" + fourcc_text(riff.form_type) + "\""
                       : "not a RIFF WAVE file: it starts with \"" + fourcc_text(riff.id) + "\", not \"RIFF\"";
        return d;
    }
    platform::RiffChunk fmt{};
    fmt.id = fourcc('f', 'm', 't', ' ');
    if (!platform::riff_descend(f, &fmt, &riff, platform::RIFF_FIND_CHUNK)) {
        d.reason = "no \"fmt \" chunk in the RIFF WAVE chunk";
        return d;
    }
    d.format.assign(sizeof(WaveFormat), 0);
    if (platform::riff_read(f, d.format.data(), 16) != 16) {
        d.format.clear();
        d.reason = "the file ends inside the format (\"fmt \" needs 16 bytes)";
        return d;
    }
    auto* wf = reinterpret_cast<WaveFormat*>(d.format.data());
    u16 extra = 0;
    if (wf->format_tag != WAVE_TAG_PCM) {
        if (platform::riff_read(f, &extra, 2) != 2) {
            d.reason = "the file ends before the format's extra-size field (non-PCM formats have one)";
            return d;
        }
        d.format.resize(sizeof(WaveFormat) + extra);
        wf = reinterpret_cast<WaveFormat*>(d.format.data());
        wf->extra_size = extra;
        if (extra > 0 && platform::riff_read(f, d.format.data() + sizeof(WaveFormat), extra) != extra) {
            d.reason = "the format's " + std::to_string(extra) + " bytes of extra data run past the end of the file";
            if (fmt.size < 18)
                d.reason += " (the \"fmt \" chunk is " + std::to_string(fmt.size) +
                            " bytes, so the extra-size field was read from what follows it)";
            return d;
        }
    }
    platform::riff_ascend(f, &fmt);
    platform::RiffChunk data{};
    data.id = fourcc('d', 'a', 't', 'a');
    if (!platform::riff_descend(f, &data, &riff, platform::RIFF_FIND_CHUNK)) {
        d.reason = "no \"data\" chunk after the format";
        return d;
    }
    d.data_bytes = data.size;
    if (wf->block_align == 0) {
        d.reason = "the format's block align is 0";
        return d;
    }
    long here = platform::riff_seek(f, 0, 1);
    long end = platform::riff_seek(f, 0, 2);
    if (here >= 0 && end >= here && data.size > static_cast<unsigned long>(end - here)) {
        d.reason = "the \"data\" chunk claims " + std::to_string(data.size) + " bytes, the file holds " +
                   std::to_string(end - here) + " after its header";
        return d;
    }
    platform::posix::DecodePlan plan;
    std::string why;
    if (!platform::posix::plan_decode(wf, &plan, &why)) {
        d.reason = "cannot convert: " + why;
        return d;
    }
    if (data.size / wf->block_align == 0) {
        d.reason = "the \"data\" chunk (" + std::to_string(data.size) + " bytes) holds no whole block of " +
                   std::to_string(wf->block_align) + " bytes";
        return d;
    }
    if (platform::posix::decoded_bytes(plan, data.size / wf->block_align * wf->block_align) > 0xFFFFFFFFull) {
        d.reason = "the converted samples would exceed 4 GiB";
        return d;
    }
    return d;
}

// Encodings that load here but that the Windows audio converter, which the
// module uses in the simulator, may refuse (the call-out stays silent) or
// decode otherwise than here (as measured under wine). A format matches a
// row by its tag and, where the row gives them, its bits per sample.
struct WindowsRisk {
    u16 format_tag;
    u16 bits;   // 0: any
    const char* encoding;
    const char* risk;
};

const WindowsRisk windows_risks[] = {
    {.format_tag = WAVE_TAG_PCM,
     .bits = 24,
     .encoding = "24-bit PCM",
     .risk = "the Windows audio converter may cut its samples to 16 bits rather than round them"},
    {.format_tag = WAVE_TAG_PCM,
     .bits = 32,
     .encoding = "32-bit PCM",
     .risk = "the Windows audio converter may refuse it, and the call-out would stay silent"},
    {.format_tag = WAVE_TAG_FLOAT,
     .bits = 0,
     .encoding = "IEEE float",
     .risk = "the Windows audio converter may refuse it, and the call-out would stay silent"},
    {.format_tag = WAVE_TAG_EXTENSIBLE,
     .bits = 0,
     .encoding = "WAVE_FORMAT_EXTENSIBLE",
     .risk = "the Windows audio converter may refuse it, and the call-out would stay silent"},
    {.format_tag = WAVE_TAG_MS_ADPCM,
     .bits = 0,
     .encoding = "Microsoft ADPCM",
     .risk = "the Windows audio converter may decode it slightly differently (some samples one step off)"},
};

const WindowsRisk* windows_risk(const WaveFormat& f) {
    for (const WindowsRisk& r : windows_risks)
        if (r.format_tag == f.format_tag && (r.bits == 0 || r.bits == f.bits_per_sample))
            return &r;
    return nullptr;
}

// `text` as one word of a shell command line.
std::string shell_word(const std::string& text) {
    bool plain = !text.empty();
    for (char c : text)
        plain = plain && (std::isalnum(static_cast<unsigned char>(c)) || std::strchr("_./-+:,=@%", c) != nullptr);
    if (plain)
        return text;
    std::string quoted = "'";
    for (char c : text)
        quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return quoted + "'";
}

// The warning for a file of a risky encoding, naming the file, the encoding
// and the command that re-encodes it as 16-bit PCM; empty for a safe one.
// `f` is followed in memory by its extra data.
std::string windows_warning(const std::string& file, const WaveFormat& f) {
    const WindowsRisk* r = windows_risk(f);
    if (r == nullptr)
        return "";
    std::string encoding = r->encoding;
    if (f.format_tag == WAVE_TAG_EXTENSIBLE && f.extra_size >= 22) {
        // The sub-format's tag opens its GUID, 6 bytes into the extra data.
        const auto* extra = reinterpret_cast<const u8*>(&f + 1);
        const u16 sub = static_cast<u16>(extra[6] | extra[7] << 8);
        encoding += " (" + std::to_string(f.bits_per_sample) + "-bit " + platform::posix::encoding_name(sub) + ")";
    }
    // sox writes more than two channels in the extensible format unless told
    // to write plain PCM.
    const char* plain = f.channels > 2 ? " -t wavpcm" : "";
    return file + " is " + encoding + ": " + r->risk + ". Re-encode it as 16-bit PCM, e.g. sox " + shell_word(file) +
           plain + " -b 16 -e signed-integer OUT.wav";
}

nlohmann::json format_json(const WaveFormat& f, bool with_extra) {
    nlohmann::json j = {{"format_tag", f.format_tag},
                        {"encoding", platform::posix::encoding_name(f.format_tag)},
                        {"channels", f.channels},
                        {"samples_per_sec", f.samples_per_sec},
                        {"avg_bytes_per_sec", f.avg_bytes_per_sec},
                        {"block_align", f.block_align},
                        {"bits_per_sample", f.bits_per_sample}};
    if (with_extra)
        j["extra_size"] = f.extra_size;
    return j;
}

std::string format_text(const WaveFormat& f) {
    return platform::posix::encoding_name(f.format_tag) + ", " + std::to_string(f.channels) + " channel" +
           (f.channels == 1 ? "" : "s") + ", " + std::to_string(f.samples_per_sec) + " Hz, " +
           std::to_string(f.bits_per_sample) + " bits, block align " + std::to_string(f.block_align) + ", " +
           std::to_string(f.avg_bytes_per_sec) + " bytes/s";
}

bool write_pcm(const std::string& out, const SoundBuffer& s, std::string* error) {
    panelhost::OutputFile f;
    return f.open(out, error) && f.write(s.sample_data, s.data_size) && f.commit(error);
}

int run_wave(int argc, char** argv) {
    bool json = false;
    std::string file, pcm;
    const std::vector<panelhost::Option> list = {
        {"--json", nullptr, "one JSON document instead of text", [&](const char*) { json = true; }},
        {"--pcm", "OUT.raw", "write the converted samples (16-bit little-endian,\n"
                             "channels interleaved, no header) to OUT.raw",
         [&](const char* v) { pcm = v; }},
    };
    const std::string usage = std::string(about) + panelhost::describe_options(list) + "\n" + encodings;
    int code = panelhost::parse_options(argc, argv, "wave", list, usage, [&](const char* a) -> std::string {
        if (!file.empty())
            return "one file at a time ('" + file + "' and '" + a + "')";
        file = a;
        return "";
    });
    if (code >= 0)
        return code;
    if (file.empty()) {
        std::fprintf(stderr, "panelhost wave: which file? Give the path of a .wav file; see 'panelhost wave --help'\n");
        return 2;
    }

    // A missing file is explained as the module would meet it (it does not
    // load); a pipe or a device is no WAV file at all.
    if (std::string why = panelhost::input_problem(file, "the WAV file");
        !why.empty() && std::filesystem::exists(file)) {
        std::fprintf(stderr, "panelhost wave: %s\n", why.c_str());
        return 2;
    }
    if (std::string clash = panelhost::output_clash({{"the WAV file", file}}, {{"--pcm", pcm}}); !clash.empty()) {
        std::fprintf(stderr, "panelhost wave: %s\n", clash.c_str());
        return 2;
    }

    // Paths are taken as they are given here, from the current folder.
    panelhost::sys::set_sim_root(".");
    Diagnosis d = diagnose(file.c_str());
    SoundBuffer sound(file.c_str());   // no sound device: the samples are loaded, no buffer is made
    std::string reason = d.reason;
    if (!sound.loaded && reason.empty()) {
        // Sound where this converter reads it, refused by this system's: on
        // Windows, one of the encodings its converter may not read.
        const std::string risk = d.source() != nullptr ? windows_warning(file, *d.source()) : "";
        reason = risk.empty() ? "the converter could not decode the samples (a damaged block)"
                              : "this system's audio converter refused it: " + risk;
    }
    if (sound.loaded && !reason.empty())
        reason.clear();   // the loader succeeded where the explanation saw trouble: trust the loader

    const WaveFormat& target = sound.wave_format;
    const double seconds =
        sound.loaded && target.avg_bytes_per_sec > 0 ? double(sound.data_size) / target.avg_bytes_per_sec : 0.0;
    // A file that loads here but may not load, or not alike, on Windows.
    const std::string warning = sound.loaded && d.source() != nullptr ? windows_warning(file, *d.source()) : "";
    if (json) {
        nlohmann::json j = {{"file", file}, {"loaded", sound.loaded == 1}};
        if (const WaveFormat* src = d.source())
            j["source"] = format_json(*src, src->format_tag != WAVE_TAG_PCM);
        if (sound.loaded) {
            j["target"] = format_json(target, false);
            j["bytes"] = sound.data_size;
            j["seconds"] = seconds;
        } else {
            j["reason"] = reason;
        }
        if (!warning.empty())
            j["warning"] = warning;
        std::cout << j.dump(1) << "\n";
    } else if (sound.loaded) {
        std::printf("%s: loaded\n", file.c_str());
        if (const WaveFormat* src = d.source())
            std::printf("  source: %s\n", format_text(*src).c_str());
        std::printf("  target: %s\n", format_text(target).c_str());
        std::printf("  converted: %u bytes, %.3f s\n", sound.data_size, seconds);
        std::fflush(stdout);
        if (!warning.empty())
            std::fprintf(stderr, "panelhost wave: warning: %s\n", warning.c_str());
    } else {
        std::printf("%s: does not load: %s\n", file.c_str(), reason.c_str());
        if (const WaveFormat* src = d.source())
            std::printf("  source: %s\n", format_text(*src).c_str());
    }

    if (!sound.loaded) {
        if (!pcm.empty())
            std::fprintf(stderr, "panelhost wave: %s not written: nothing was converted\n", pcm.c_str());
        return 1;
    }
    if (!pcm.empty()) {
        std::string error;
        if (!write_pcm(pcm, sound, &error)) {
            std::fprintf(stderr, "panelhost wave: %s\n", error.c_str());
            return 2;   // 1 says the file does not load
        }
    }
    return 0;
}

panelhost::Register reg{"wave", "load a WAV file as the module would and show the result", run_wave};

}  // namespace
