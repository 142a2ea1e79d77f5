// The recording of the Linux sound device: every buffer start on the virtual
// clock, mixed into one 16-bit 44.1 kHz stereo WAV on request.
#include "platform/posix/posix_audio.h"

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <vector>

namespace platform::posix {

namespace {

std::vector<PlayedSound> history;

// Milliseconds from `from` to `t` on a clock that wraps, as a signed count
// (a start shortly before `from` is negative).
std::int64_t since(std::uint32_t from, std::uint32_t t) {
    return static_cast<std::int32_t>(t - from);
}

void put16(std::vector<std::uint8_t>& out, std::uint16_t v) {
    out.push_back(static_cast<std::uint8_t>(v));
    out.push_back(static_cast<std::uint8_t>(v >> 8));
}
void put32(std::vector<std::uint8_t>& out, std::uint32_t v) {
    put16(out, static_cast<std::uint16_t>(v));
    put16(out, static_cast<std::uint16_t>(v >> 16));
}

}  // namespace

const std::vector<PlayedSound>& played_sounds() { return history; }
void clear_played_sounds() { history.clear(); }
void record_start(PlayedSound sound) { history.push_back(std::move(sound)); }

void record_cut(const std::vector<std::int16_t>* samples, std::uint32_t ms) {
    for (PlayedSound& s : history) {
        if (s.cut || (samples != nullptr && s.samples.get() != samples))
            continue;
        s.cut = true;
        s.cut_ms = ms;
    }
}

void mix_audio(std::uint32_t from_ms, std::uint64_t first, std::uint64_t last, std::vector<std::int16_t>& out) {
    const std::int64_t b0 = static_cast<std::int64_t>(first), b1 = static_cast<std::int64_t>(last);
    std::vector<std::int32_t> mix(static_cast<std::size_t>(std::max<std::int64_t>(b1 - b0, 0)) * AUDIO_CHANNELS, 0);
    for (const PlayedSound& s : history) {
        if (!s.samples || s.channels == 0 || s.rate == 0)
            continue;
        const std::uint64_t length = s.samples->size() / s.channels;
        if (length == 0)
            continue;
        // The sound's span in output frames (from from_ms): from its start to
        // its cut, its own end, or (a loop still playing) the piece asked for.
        const std::int64_t start = since(from_ms, s.start_ms) * std::int64_t(AUDIO_RATE) / 1000;
        std::int64_t end = b1;
        if (s.cut)
            end = std::min<std::int64_t>(end, since(from_ms, s.cut_ms) * std::int64_t(AUDIO_RATE) / 1000);
        if (!s.loop)
            end = std::min<std::int64_t>(end, start + static_cast<std::int64_t>(length * AUDIO_RATE / s.rate));
        if (end <= std::max<std::int64_t>(start, 0) || end <= b0 || start >= b1)
            continue;
        // 0 dB at full volume; the device's volume is attenuation in
        // hundredths of a decibel.
        const double gain = std::pow(10.0, s.volume / 2000.0);
        const double step = static_cast<double>(s.rate) / AUDIO_RATE;
        for (std::int64_t o = std::max(start, b0); o < end; ++o) {
            const double pos = static_cast<double>(o - start) * step;
            std::uint64_t i0 = static_cast<std::uint64_t>(pos);
            const double frac = pos - static_cast<double>(i0);
            if (s.loop)
                i0 %= length;
            else if (i0 >= length)
                break;
            std::uint64_t i1 = i0 + 1;
            if (i1 >= length)
                i1 = s.loop ? 0 : i0;
            for (unsigned c = 0; c < AUDIO_CHANNELS; ++c) {
                unsigned from_c = s.channels == 1 ? 0 : c < s.channels ? c : s.channels - 1;
                double a = (*s.samples)[i0 * s.channels + from_c];
                double b = (*s.samples)[i1 * s.channels + from_c];
                mix[static_cast<std::size_t>(o - b0) * AUDIO_CHANNELS + c] +=
                    static_cast<std::int32_t>(std::lround((a + (b - a) * frac) * gain));
            }
        }
    }
    out.resize(mix.size());
    for (std::size_t i = 0; i < mix.size(); ++i)
        // Call-outs that overlap are clipped, as a real output stage would.
        out[i] = static_cast<std::int16_t>(std::clamp(mix[i], -32768, 32767));
}

bool write_audio(const AudioSink& write, std::uint32_t from_ms, std::uint32_t to_ms, std::string* error) {
    auto failed = [&](const std::string& why) {
        if (error != nullptr)
            *error = why;
        return false;
    };
    const std::uint64_t span_ms = static_cast<std::uint32_t>(to_ms - from_ms);
    const std::uint64_t frames = span_ms * AUDIO_RATE / 1000;
    // A 4 GiB data chunk is the most a WAV file can say.
    if (frames * AUDIO_CHANNELS * 2 > 0xFFFFFFFFull - 36)
        return failed("the recording is too long for a WAV file (" + std::to_string(span_ms / 1000) + " s)");

    const std::uint32_t data = static_cast<std::uint32_t>(frames * AUDIO_CHANNELS * 2);
    std::vector<std::uint8_t> out;
    out.insert(out.end(), {'R', 'I', 'F', 'F'});
    put32(out, 36 + data);
    out.insert(out.end(), {'W', 'A', 'V', 'E', 'f', 'm', 't', ' '});
    put32(out, 16);
    put16(out, 1);
    put16(out, AUDIO_CHANNELS);
    put32(out, AUDIO_RATE);
    put32(out, AUDIO_RATE * AUDIO_CHANNELS * 2);
    put16(out, AUDIO_CHANNELS * 2);
    put16(out, 16);
    out.insert(out.end(), {'d', 'a', 't', 'a'});
    put32(out, data);
    if (!write(out.data(), out.size()))
        return failed("cannot write the audio");

    // Mixed a second at a time and written as it goes, so a run of many
    // hours needs no more memory than a short one.
    std::vector<std::int16_t> mix;
    for (std::uint64_t b0 = 0; b0 < frames; b0 += AUDIO_RATE) {
        const std::uint64_t b1 = std::min<std::uint64_t>(b0 + AUDIO_RATE, frames);
        mix_audio(from_ms, b0, b1, mix);
        out.clear();
        for (std::int16_t v : mix)
            put16(out, static_cast<std::uint16_t>(v));
        if (!write(out.data(), out.size()))
            return failed("cannot write the audio");
    }
    return true;
}

}  // namespace platform::posix
