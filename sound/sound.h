// The call-outs: nine sounds loaded at module start, played by the GPWS, the
// altitude alert and the autopilot disconnect warning.
#pragma once

#include "host/panel.h"
#include "sound/sound_platform.h"

class SoundBuffer {
public:
    // Loads the WAV file at `path` (relative to the simulator's folder) and
    // copies its samples into a device buffer. A sound that fails to load
    // still exists, with `loaded` 0, and plays nothing.
    explicit SoundBuffer(const char* path);
    virtual ~SoundBuffer();
    SoundBuffer(const SoundBuffer&) = delete;
    SoundBuffer& operator=(const SoundBuffer&) = delete;

    // Reads the WAV file at `path` and converts its samples to 16-bit PCM of
    // the same channels and rate into sample_data. 1 when loaded, else 0.
    int load_wave(const char* path);

    // Makes the device buffer and fills it with the samples. Answers 1.
    int create_device_buffer();

    // Starts the sound at `volume` (hundredths of a decibel, -10000..0) unless
    // it is still playing; loops when `loop` is non-zero. Does nothing for a
    // sound that did not load.
    void play(s32 volume, int loop);

    int loaded = 0;
    u8* sample_data = nullptr;                       // converted 16-bit PCM, owned
    platform::DeviceBuffer* device_buffer = nullptr;   // owned
    u32 data_size = 0;                               // bytes of sample_data
    WaveFormat wave_format{};                        // the format of sample_data
    BufferDescription buffer_description{};
    void* locked_region[2]{};                        // the last lock, while filling
    u32 locked_bytes[2]{};
    char name[32]{};   // the file name without extension, for the host's record

private:
    void release_sample_data();
};

// The sound device, null when none was opened.
extern platform::SoundDevice* sound_device;

// Null until loaded at module start.
extern SoundBuffer* snd_pullup;
extern SoundBuffer* snd_terrain;
extern SoundBuffer* snd_too_low_terrain;
extern SoundBuffer* snd_too_low_gear;
extern SoundBuffer* snd_too_low_flap;
extern SoundBuffer* snd_sink_rate;
extern SoundBuffer* snd_glide_slope;
extern SoundBuffer* snd_alt;
extern SoundBuffer* snd_ap_warn;

// The call-out name of one of the nine globals, given its address ("pullup"
// for &snd_pullup); null for any other address.
const char* sound_global_name(SoundBuffer* const* global);

// A play request on a global that holds no sound does nothing (panelhost
// records it as silent when it can tell which global it was).
inline void play_sound(SoundBuffer* const& sound, s32 volume, int loop) {
    if (sound != nullptr) {
        sound->play(volume, loop);
    } else if (const char* name = sound_global_name(&sound)) {
        platform::sound_silent(name, volume, loop);
    }
}

// Opens the sound device on the host's main window; leaves sound_device null
// when there is no window or no device.
void create_sound_device();
void release_sound_device();

// A new sound for the WAV file at `path`, or null when the file does not exist,
// there is no sound device or no memory for the sound.
SoundBuffer* load_sound(const char* path);
void release_sound(SoundBuffer* sound);

// The whole work of module start and end.
void sound_startup();
void sound_shutdown();
