// What the Linux sound device played, on the virtual clock, and the WAV file
// a person can listen to.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace platform::posix {

// One start of a device buffer: its 16-bit samples (shared with the buffer),
// when it started and, once released (or its device released), when it was cut.
struct PlayedSound {
    std::string sound;        // the call-out's file name without extension
    std::shared_ptr<const std::vector<std::int16_t>> samples;
    unsigned channels = 1;
    std::uint32_t rate = 22050;
    std::uint32_t start_ms = 0;
    bool loop = false;
    std::int32_t volume = 0;  // the buffer's volume when it started, -10000..0
    bool cut = false;
    std::uint32_t cut_ms = 0;
};

// Backs the next megabytes of the heap with large pages, once per process:
// loading the call-outs (their bytes, the converted samples, the device's
// copy) then costs a few page faults rather than one every 4 KiB, which on a
// virtual machine was a third of a start. A process-wide choice of the
// program (panelhost makes it at start), never of the module's platform.
void use_large_pages();

// The host window the current sound device was opened on; null when there
// is no device.
void* sound_device_window();

// Everything started since the sound device was last created (a new device
// starts a new recording), in start order.
const std::vector<PlayedSound>& played_sounds();
void clear_played_sounds();
void record_start(PlayedSound sound);
// Cuts every sound still running that shares `samples` (all when null) at `ms`.
void record_cut(const std::vector<std::int16_t>* samples, std::uint32_t ms);

// The format of the recording: 16-bit PCM, 44.1 kHz, stereo. Call-outs of
// other rates are resampled (linear interpolation), mono ones go to both
// sides, and of more channels the first two are kept.
constexpr std::uint32_t AUDIO_RATE = 44100;
constexpr unsigned AUDIO_CHANNELS = 2;

// Mixes output frames [first, last) of the recording that starts at from_ms
// of the virtual clock (frame 0 there) into `out`, interleaved and clipped.
// A piece mixed before a sound was cut holds the same samples as the whole
// recording mixed later: a sound is cut only at or after the clock it was
// mixed up to.
void mix_audio(std::uint32_t from_ms, std::uint64_t first, std::uint64_t last, std::vector<std::int16_t>& out);

// Where a recording goes, a piece at a time: false when a piece could not be
// written (the writer knows its file and why).
using AudioSink = std::function<bool(const void* data, std::size_t bytes)>;

// Mixes everything the sound device played between from_ms and to_ms of the
// virtual clock and hands it to `write` as a 16-bit PCM WAV, a second at a
// time. On failure returns false and says why in *error.
bool write_audio(const AudioSink& write, std::uint32_t from_ms, std::uint32_t to_ms, std::string* error);

}  // namespace platform::posix
