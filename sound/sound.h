// The call-outs: nine sounds loaded at module start, played by the GPWS, the
// altitude alert and the autopilot disconnect warning.
#pragma once

#include "host/panel.h"

class SoundBuffer {
public:
    explicit SoundBuffer(const char* path);
    virtual ~SoundBuffer();

    // Starts the sound at `volume` (hundredths of a decibel, -10000..0) unless
    // it is still playing; loops when `loop` is non-zero. Does nothing for a
    // sound that did not load.
    void play(s32 volume, int loop);

    int loaded = 0;
};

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

// A play request on a global that holds no sound does nothing.
inline void play_sound(SoundBuffer* sound, s32 volume, int loop) {
    if (sound != nullptr)
        sound->play(volume, loop);
}

// The whole work of module start and end.
void sound_startup();
void sound_shutdown();
