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

    // Each sound's span in output frames, the sounds in order of start: the
    // recording is mixed a second at a time and written as it goes, so a run
    // of many hours needs no more memory than a short one.
    struct Span {
        const PlayedSound* s;
        std::int64_t start, end;
        std::uint64_t length;
        double gain, step;
    };
    std::vector<Span> spans;
    for (const PlayedSound& s : history) {
        if (!s.samples || s.channels == 0 || s.rate == 0)
            continue;
        const std::uint64_t length = s.samples->size() / s.channels;
        if (length == 0)
            continue;
        const std::int64_t start = since(from_ms, s.start_ms) * std::int64_t(AUDIO_RATE) / 1000;
        std::int64_t end = static_cast<std::int64_t>(frames);
        if (s.cut)
            end = std::min<std::int64_t>(end, since(from_ms, s.cut_ms) * std::int64_t(AUDIO_RATE) / 1000);
        if (!s.loop)
            end = std::min<std::int64_t>(end, start + static_cast<std::int64_t>(length * AUDIO_RATE / s.rate));
        if (end <= std::max<std::int64_t>(start, 0))
            continue;
        // 0 dB at full volume; the device's volume is attenuation in
        // hundredths of a decibel.
        spans.push_back({&s, start, end, length, std::pow(10.0, s.volume / 2000.0),
                         static_cast<double>(s.rate) / AUDIO_RATE});
    }
    std::stable_sort(spans.begin(), spans.end(), [](const Span& a, const Span& b) { return a.start < b.start; });

    constexpr std::int64_t BLOCK = AUDIO_RATE;
    std::vector<std::int32_t> mix;
    std::vector<const Span*> active;
    std::size_t next = 0;
    for (std::int64_t b0 = 0; b0 < static_cast<std::int64_t>(frames); b0 += BLOCK) {
        const std::int64_t b1 = std::min<std::int64_t>(b0 + BLOCK, static_cast<std::int64_t>(frames));
        mix.assign(static_cast<std::size_t>(b1 - b0) * AUDIO_CHANNELS, 0);
        while (next < spans.size() && spans[next].start < b1)
            active.push_back(&spans[next++]);
        std::erase_if(active, [&](const Span* sp) { return sp->end <= b0; });
        for (const Span* sp : active) {
            const PlayedSound& s = *sp->s;
            const std::int64_t last = std::min(sp->end, b1);
            for (std::int64_t o = std::max(sp->start, b0); o < last; ++o) {
                const double pos = static_cast<double>(o - sp->start) * sp->step;
                std::uint64_t i0 = static_cast<std::uint64_t>(pos);
                const double frac = pos - static_cast<double>(i0);
                if (s.loop)
                    i0 %= sp->length;
                else if (i0 >= sp->length)
                    break;
                std::uint64_t i1 = i0 + 1;
                if (i1 >= sp->length)
                    i1 = s.loop ? 0 : i0;
                for (unsigned c = 0; c < AUDIO_CHANNELS; ++c) {
                    unsigned from_c = s.channels == 1 ? 0 : c < s.channels ? c : s.channels - 1;
                    double a = (*s.samples)[i0 * s.channels + from_c];
                    double b = (*s.samples)[i1 * s.channels + from_c];
                    mix[static_cast<std::size_t>(o - b0) * AUDIO_CHANNELS + c] +=
                        static_cast<std::int32_t>(std::lround((a + (b - a) * frac) * sp->gain));
                }
            }
        }
        out.clear();
        for (std::int32_t v : mix) {
            // Call-outs that overlap are clipped, as a real output stage would.
            v = v < -32768 ? -32768 : v > 32767 ? 32767 : v;
            put16(out, static_cast<std::uint16_t>(static_cast<std::int16_t>(v)));
        }
        if (!write(out.data(), out.size()))
            return failed("cannot write the audio");
    }
    return true;
}

}  // namespace platform::posix
