// The call-outs: read from WAV files at module start, converted to 16-bit PCM,
// copied into static buffers of the sound device and played on request.
#include "sound/sound.h"

#include <cstring>
#include <new>

#include "platform/platform.h"

platform::SoundDevice* sound_device = nullptr;

SoundBuffer* snd_pullup = nullptr;
SoundBuffer* snd_terrain = nullptr;
SoundBuffer* snd_too_low_terrain = nullptr;
SoundBuffer* snd_too_low_gear = nullptr;
SoundBuffer* snd_too_low_flap = nullptr;
SoundBuffer* snd_sink_rate = nullptr;
SoundBuffer* snd_glide_slope = nullptr;
SoundBuffer* snd_alt = nullptr;
SoundBuffer* snd_ap_warn = nullptr;

namespace {

// The nine call-outs in load (and release) order.
struct Callout {
    SoundBuffer** global;
    const char* path;
    const char* name;
};

const Callout callouts[] = {
    {&snd_pullup, "gauges\\KORVANEL\\pullup.wav", "pullup"},
    {&snd_terrain, "gauges\\KORVANEL\\terrain.wav", "terrain"},
    {&snd_too_low_terrain, "gauges\\KORVANEL\\too_low_terrain.wav", "too_low_terrain"},
    {&snd_too_low_gear, "gauges\\KORVANEL\\too_low_gear.wav", "too_low_gear"},
    {&snd_too_low_flap, "gauges\\KORVANEL\\too_low_flap.wav", "too_low_flap"},
    {&snd_sink_rate, "gauges\\KORVANEL\\sink_rate.wav", "sink_rate"},
    {&snd_glide_slope, "gauges\\KORVANEL\\glide_slope.wav", "glide_slope"},
    {&snd_alt, "gauges\\KORVANEL\\alt.wav", "alt"},
    {&snd_ap_warn, "gauges\\KORVANEL\\ap_warn.wav", "ap_warn"},
};

// Static buffer with frequency, pan and volume control and precise play
// position; the device chooses where the buffer lives.
constexpr u32 CALLOUT_BUFFER_FLAGS = platform::BUFFER_STATIC | platform::BUFFER_FREQUENCY_CONTROL |
                                     platform::BUFFER_PAN_CONTROL | platform::BUFFER_VOLUME_CONTROL |
                                     platform::BUFFER_POSITION_PRECISE;
static_assert(CALLOUT_BUFFER_FLAGS == 0x000100E2);

// The file name of `path` without folder and extension, cut to fit `out`.
void file_stem(const char* path, char* out, std::size_t cap) {
    const char* start = path;
    for (const char* p = path; *p != '\0'; ++p)
        if (*p == '\\' || *p == '/' || *p == ':')
            start = p + 1;
    const char* end = std::strrchr(start, '.');
    if (end == nullptr)
        end = start + std::strlen(start);
    std::size_t n = static_cast<std::size_t>(end - start);
    if (n > cap - 1)
        n = cap - 1;
    std::memcpy(out, start, n);
    out[n] = '\0';
}

// Everything one load acquires, released on every way out: a load that
// fails leaves nothing open or allocated behind it. A prepared header is
// unprepared first, while the buffers it names (the raw samples here, the
// converted ones in the sound) still exist, as the converter requires.
struct LoadState {
    platform::RiffFile* file = nullptr;
    WaveFormat* source_format = nullptr;
    u8* raw = nullptr;
    platform::Converter* converter = nullptr;
    platform::ConvertHeader* header = nullptr;
    bool prepared = false;

    ~LoadState() {
        if (prepared)
            platform::convert_unprepare(converter, header);
        if (converter != nullptr)
            platform::convert_close(converter);
        if (header != nullptr)
            platform::convert_header_free(header);
        if (file != nullptr)
            platform::riff_close(file);
        platform::memory_free(raw);
        platform::memory_free(source_format);
    }
};

}  // namespace

const char* sound_global_name(SoundBuffer* const* global) {
    for (const Callout& c : callouts)
        if (c.global == global)
            return c.name;
    return nullptr;
}

SoundBuffer::SoundBuffer(const char* path) {
    file_stem(path, name, sizeof name);
    loaded = load_wave(path);
    create_device_buffer();
}

SoundBuffer::~SoundBuffer() {
    release_sample_data();
    if (device_buffer != nullptr) {
        platform::buffer_release(device_buffer);
        device_buffer = nullptr;
    }
}

void SoundBuffer::release_sample_data() {
    platform::memory_free(sample_data);
    sample_data = nullptr;
}

int SoundBuffer::load_wave(const char* path) {
    int ok = 0;
    // A failed load keeps no samples: nothing may later copy from them.
    // Declared before the load state so that it runs after it: the converter
    // must let go of its header (unprepare) while the samples it converts
    // into are still there.
    struct OnFailure {
        SoundBuffer* sound;
        const int& ok;
        ~OnFailure() {
            if (!ok) {
                sound->release_sample_data();
                sound->data_size = 0;
            }
        }
    } on_failure{this, ok};
    LoadState s;

    s.file = platform::riff_open(path);
    if (s.file == nullptr)
        return 0;

    platform::RiffChunk riff{};
    riff.form_type = fourcc('W', 'A', 'V', 'E');
    platform::riff_descend(s.file, &riff, nullptr, platform::RIFF_FIND_RIFF);
    if (riff.id != fourcc('R', 'I', 'F', 'F') || riff.form_type != fourcc('W', 'A', 'V', 'E'))
        return 0;

    platform::RiffChunk fmt{};
    fmt.id = fourcc('f', 'm', 't', ' ');
    if (!platform::riff_descend(s.file, &fmt, &riff, platform::RIFF_FIND_CHUNK))
        return 0;

    // The fields from format tag to bits per sample; then, but for plain
    // PCM, the size of the format-specific data, wherever it lies (the read
    // is not bounded by the chunk).
    u8 head[16];
    if (platform::riff_read(s.file, head, sizeof head) != long(sizeof head))
        return 0;
    u16 format_tag;
    std::memcpy(&format_tag, head, sizeof format_tag);
    u16 extra_size = 0;
    if (format_tag != WAVE_TAG_PCM) {
        if (platform::riff_read(s.file, &extra_size, sizeof extra_size) != long(sizeof extra_size))
            return 0;
    }

    s.source_format = static_cast<WaveFormat*>(platform::memory_alloc(sizeof(WaveFormat) + extra_size));
    if (s.source_format == nullptr)
        return 0;
    std::memcpy(s.source_format, head, sizeof head);
    s.source_format->extra_size = extra_size;
    if (extra_size > 0) {
        if (platform::riff_read(s.file, s.source_format + 1, extra_size) != long(extra_size))
            return 0;
    }
    platform::riff_ascend(s.file, &fmt);

    platform::RiffChunk data{};
    data.id = fourcc('d', 'a', 't', 'a');
    if (!platform::riff_descend(s.file, &data, &riff, platform::RIFF_FIND_CHUNK))
        return 0;

    // A block align of 0 would divide by zero; no encoding has one.
    const u32 block_align = s.source_format->block_align;
    if (block_align == 0)
        return 0;
    // A data chunk claiming more bytes than the file holds is damaged; fail
    // before allocating what it claims.
    const long here = platform::riff_seek(s.file, 0, 1);
    const long end = platform::riff_seek(s.file, 0, 2);
    if (here < 0 || end < here || platform::riff_seek(s.file, here, 0) != here)
        return 0;
    if (data.size > static_cast<unsigned long>(end - here))
        return 0;

    // Whole blocks only: a trailing partial block is dropped.
    const u32 source_length = data.size / block_align * block_align;
    s.raw = static_cast<u8*>(platform::memory_alloc(source_length > 0 ? source_length : 1));
    if (s.raw == nullptr)
        return 0;
    data_size = source_length;

    // Through the reader's own buffer, refilled whenever it runs dry.
    platform::RiffBuffer io{};
    if (!platform::riff_get_buffer(s.file, &io))
        return 0;
    for (u32 i = 0; i < source_length;) {
        if (io.next == io.end_read) {
            if (!platform::riff_refill(s.file, &io) || io.next == io.end_read)
                return 0;
        }
        // What the buffer holds, at most what is still wanted.
        u32 run = static_cast<u32>(io.end_read - io.next);
        if (run > source_length - i)
            run = source_length - i;
        std::memcpy(s.raw + i, io.next, run);
        io.next += run;
        i += run;
    }
    if (!platform::riff_set_buffer(s.file, &io))
        return 0;
    platform::riff_close(s.file);
    s.file = nullptr;

    // 16-bit PCM of the source's channels and rate.
    WaveFormat target{};
    target.format_tag = WAVE_TAG_PCM;
    target.channels = s.source_format->channels;
    target.samples_per_sec = s.source_format->samples_per_sec;
    target.bits_per_sample = 16;
    target.block_align = static_cast<u16>(target.channels * 16 / 8);
    target.avg_bytes_per_sec = target.block_align * target.samples_per_sec;
    target.extra_size = 0;

    s.converter = platform::convert_open(s.source_format, &target);
    if (s.converter == nullptr)
        return 0;
    u32 converted_size = 0;
    if (!platform::convert_size(s.converter, source_length, &converted_size))
        return 0;

    release_sample_data();
    sample_data = static_cast<u8*>(platform::memory_alloc(converted_size > 0 ? converted_size : 1));   // GCOVR_EXCL_BR_LINE: only a Windows converter sizes 0
    if (sample_data == nullptr)
        return 0;
    s.header = platform::convert_header_create(s.raw, source_length, sample_data, converted_size);
    if (s.header == nullptr)
        return 0;

    if (!platform::convert_prepare(s.converter, s.header))
        return 0;
    s.prepared = true;
    if (!platform::convert_run(s.converter, s.header))
        return 0;

    data_size = platform::convert_target_used(s.header);
    platform::convert_set_source_length(s.header, source_length);
    s.prepared = false;
    if (!platform::convert_unprepare(s.converter, s.header))
        return 0;
    platform::Converter* converter = s.converter;
    s.converter = nullptr;
    if (!platform::convert_close(converter))
        return 0;

    platform::convert_header_free(s.header);
    s.header = nullptr;
    wave_format = target;
    // Shrink to what the conversion wrote; keep the larger block if the
    // system cannot.
    if (void* shrunk = platform::memory_resize(sample_data, data_size > 0 ? data_size : 1))   // GCOVR_EXCL_BR_LINE: only a Windows converter writes 0
        sample_data = static_cast<u8*>(shrunk);
    ok = 1;
    return 1;
}

int SoundBuffer::create_device_buffer() {
    device_buffer = nullptr;
    locked_region[0] = locked_region[1] = nullptr;

    buffer_description = BufferDescription{};
    buffer_description.size = sizeof(BufferDescription);
    buffer_description.flags = CALLOUT_BUFFER_FLAGS;
    buffer_description.buffer_bytes = data_size;
    buffer_description.reserved = 0;
    buffer_description.format = &wave_format;

    // A sound that did not load has nothing to play: no buffer for it.
    if (!loaded || sound_device == nullptr)
        return 1;
    device_buffer = platform::device_create_buffer(sound_device, &buffer_description);
    if (device_buffer == nullptr)
        return 1;
    platform::buffer_label(device_buffer, name);

    if (platform::buffer_lock(device_buffer, 0, data_size, &locked_region[0], &locked_bytes[0], &locked_region[1],
                              &locked_bytes[1], 0)) {
        // The regions never exceed what was asked for; copy no more than the
        // samples hold all the same, and tell the device what was written in
        // each region, not what it handed out.
        u32 written[2] = {0, 0};
        if (locked_region[0] != nullptr)   // GCOVR_EXCL_BR_LINE: a Linux lock always hands out one
            written[0] = locked_bytes[0] < data_size ? locked_bytes[0] : data_size;
        if (locked_region[1] != nullptr)
            written[1] = locked_bytes[1] < data_size - written[0] ? locked_bytes[1] : data_size - written[0];
        if (written[0] > 0)   // GCOVR_EXCL_BR_LINE: buffers hold 4 bytes or more
            std::memcpy(locked_region[0], sample_data, written[0]);
        if (written[1] > 0)
            std::memcpy(locked_region[1], sample_data + written[0], written[1]);
        platform::buffer_unlock(device_buffer, locked_region[0], written[0], locked_region[1], written[1]);   // GCOVR_EXCL_BR_LINE: exception paths only
    }
    return 1;
}

void SoundBuffer::play(s32 volume, int loop) {
    if (!loaded || device_buffer == nullptr) {
        platform::sound_silent(name, volume, loop);
        return;
    }
    platform::buffer_set_volume(device_buffer, volume);
    platform::buffer_play(device_buffer, 0, 0, loop != 0 ? platform::PLAY_LOOPING : 0);
}

void create_sound_device() {
    sound_device = nullptr;
    // All three searches are made; the title wins over either class.
    void* by_title = platform::find_window(nullptr, "Microsoft Flight Simulator 2000");
    void* by_fs98 = platform::find_window("FS98MAIN", nullptr);
    void* by_mscfs = platform::find_window("MSCFSMAIN", nullptr);
    void* window = by_title != nullptr ? by_title : by_fs98 != nullptr ? by_fs98 : by_mscfs;
    if (window == nullptr)
        return;
    sound_device = platform::device_create();
    if (sound_device != nullptr && platform::device_set_cooperative_level(sound_device, window,
                                                                           platform::COOPERATIVE_NORMAL))
        return;
    if (sound_device != nullptr)
        platform::device_release(sound_device);
    sound_device = nullptr;
}

void release_sound_device() {
    if (sound_device != nullptr)
        platform::device_release(sound_device);
    sound_device = nullptr;
}

SoundBuffer* load_sound(const char* path) {
    if (!platform::file_exists(path))
        return nullptr;
    if (sound_device == nullptr)
        return nullptr;
    void* place = platform::memory_alloc(sizeof(SoundBuffer));
    return place != nullptr ? new (place) SoundBuffer(path) : nullptr;   // GCOVR_EXCL_BR_LINE: exception paths only
}

void release_sound(SoundBuffer* sound) {
    if (sound == nullptr)
        return;
    sound->~SoundBuffer();
    platform::memory_free(sound);
}

void sound_startup() {
    create_sound_device();
    for (const Callout& c : callouts)
        *c.global = load_sound(c.path);
}

void sound_shutdown() {
    for (const Callout& c : callouts) {
        if (*c.global != nullptr) {
            release_sound(*c.global);
            *c.global = nullptr;
        }
    }
    release_sound_device();
}
