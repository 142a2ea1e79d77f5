// Placeholder until the sound device lands: every sound stays unloaded, so
// every play request is silent.
#include "sound/sound.h"

SoundBuffer* snd_pullup = nullptr;
SoundBuffer* snd_terrain = nullptr;
SoundBuffer* snd_too_low_terrain = nullptr;
SoundBuffer* snd_too_low_gear = nullptr;
SoundBuffer* snd_too_low_flap = nullptr;
SoundBuffer* snd_sink_rate = nullptr;
SoundBuffer* snd_glide_slope = nullptr;
SoundBuffer* snd_alt = nullptr;
SoundBuffer* snd_ap_warn = nullptr;

SoundBuffer::SoundBuffer(const char*) {}
SoundBuffer::~SoundBuffer() = default;
void SoundBuffer::play(s32, int) {}

void sound_startup() {}
void sound_shutdown() {}
