// The recording of what the pilot heard: each call-out at the moment it
// started, at its volume, for its length; cut when its sound goes away.
#include <unistd.h>

#include <cmath>
#include <cstring>
#include <filesystem>
#include <gtest/gtest.h>
#include <string>
#include <vector>

#include "platform/posix/posix_audio.h"
#include "platform/posix/posix_host.h"
#include "tests/sound/wave_bytes.h"

namespace fs = std::filesystem;
using namespace platform::posix;

namespace {

struct Recording {
    unsigned channels = 0;
    unsigned rate = 0;
    unsigned bits = 0;
    std::vector<std::int16_t> samples;   // interleaved

    std::size_t frames() const { return channels == 0 ? 0 : samples.size() / channels; }
    // The first frame with sound in it, or frames() when silent.
    std::size_t first_sound() const {
        for (std::size_t i = 0; i < samples.size(); ++i)
            if (samples[i] != 0)
                return i / channels;
        return frames();
    }
    std::size_t last_sound() const {
        for (std::size_t i = samples.size(); i > 0; --i)
            if (samples[i - 1] != 0)
                return (i - 1) / channels;
        return 0;
    }
    int peak() const {
        int p = 0;
        for (auto s : samples)
            p = std::max(p, std::abs(int(s)));
        return p;
    }
};

Recording record(std::uint32_t from, std::uint32_t to) {
    std::vector<std::uint8_t> b;
    std::string error;
    auto keep = [&](const void* data, std::size_t bytes) {
        b.insert(b.end(), static_cast<const std::uint8_t*>(data), static_cast<const std::uint8_t*>(data) + bytes);
        return true;
    };
    EXPECT_TRUE(write_audio(keep, from, to, &error)) << error;
    Recording r;
    if (b.size() < 44)
        return r;
    r.channels = b[22] | b[23] << 8;
    r.rate = b[24] | b[25] << 8 | b[26] << 16 | b[27] << 24;
    r.bits = b[34] | b[35] << 8;
    std::uint32_t data = b[40] | b[41] << 8 | b[42] << 16 | b[43] << 24;
    EXPECT_EQ(data, b.size() - 44);
    r.samples.resize(data / 2);
    std::memcpy(r.samples.data(), b.data() + 44, r.samples.size() * 2);
    return r;
}

// A played sound: `ms` milliseconds of a full-scale square wave at `rate`.
PlayedSound tone(std::uint32_t start, std::uint32_t ms, std::uint32_t rate = 22050, unsigned channels = 1) {
    auto samples = std::make_shared<std::vector<std::int16_t>>();
    std::size_t frames = std::size_t(ms) * rate / 1000;
    for (std::size_t i = 0; i < frames; ++i)
        for (unsigned c = 0; c < channels; ++c)
            samples->push_back((i / 10) % 2 == 0 ? 16000 : -16000);
    PlayedSound s;
    s.sound = "tone";
    s.samples = samples;
    s.channels = channels;
    s.rate = rate;
    s.start_ms = start;
    return s;
}

}  // namespace

TEST(Mixer, EachSoundIsHeardFromItsStartForItsLength) {
    struct Case {
        const char* name;
        std::uint32_t rate;
        unsigned channels;
    } cases[] = {{"22 kHz mono", 22050, 1}, {"44.1 kHz stereo", 44100, 2}, {"8 kHz mono", 8000, 1},
                 {"48 kHz 6 channels", 48000, 6}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        clear_played_sounds();
        record_start(tone(1500, 400, c.rate, c.channels));
        Recording r = record(1000, 3000);
        EXPECT_EQ(r.channels, AUDIO_CHANNELS);
        EXPECT_EQ(r.rate, AUDIO_RATE);
        EXPECT_EQ(r.bits, 16u);
        EXPECT_EQ(r.frames(), 2u * AUDIO_RATE);
        // Half a second of silence, then 400 ms of sound (to within a frame
        // of the source's rate).
        EXPECT_EQ(r.first_sound(), AUDIO_RATE / 2);
        EXPECT_NEAR(double(r.last_sound()), 0.9 * AUDIO_RATE, double(AUDIO_RATE) / c.rate + 2);
        EXPECT_EQ(r.peak(), 16000);
    }
}

TEST(Mixer, VolumeCutsLoopsAndOverlaps) {
    // At -600 (6 dB down) the tone is at half its amplitude.
    clear_played_sounds();
    PlayedSound quiet = tone(0, 200);
    quiet.volume = -600;
    record_start(quiet);
    EXPECT_NEAR(record(0, 1000).peak(), 16000 * std::pow(10.0, -0.3), 2);

    // A loop plays until its buffer is released.
    clear_played_sounds();
    PlayedSound loop = tone(0, 100);
    loop.loop = true;
    record_start(loop);
    record_cut(nullptr, 750);
    Recording r = record(0, 1000);
    EXPECT_NEAR(double(r.last_sound()), 0.75 * AUDIO_RATE, 2);

    // A one-shot released part way through stops there.
    clear_played_sounds();
    record_start(tone(100, 500));
    record_cut(nullptr, 300);
    r = record(0, 1000);
    EXPECT_EQ(r.first_sound(), AUDIO_RATE / 10);
    EXPECT_NEAR(double(r.last_sound()), 0.3 * AUDIO_RATE, 2);

    // Two sounds together add, and clip at full scale.
    clear_played_sounds();
    record_start(tone(0, 200));
    record_start(tone(0, 200));
    record_start(tone(0, 200));
    EXPECT_EQ(record(0, 500).peak(), 32768);

    // A sound that started before the recording is heard from where it is.
    clear_played_sounds();
    record_start(tone(900, 400));
    r = record(1000, 2000);
    EXPECT_EQ(r.first_sound(), 0u);
    EXPECT_NEAR(double(r.last_sound()), 0.3 * AUDIO_RATE, 2);
}

// A recording is handed over a second at a time; a piece that cannot be
// written (a full disk) stops the mixing at once, header or samples alike.
TEST(Mixer, AFailedWriteStopsTheRecording) {
    clear_played_sounds();
    record_start(tone(100, 3000));
    for (std::size_t accepted : {0, 1, 2}) {
        std::size_t pieces = 0;
        auto refuse = [&](const void*, std::size_t) { return pieces++ < accepted; };
        std::string error;
        EXPECT_FALSE(write_audio(refuse, 0, 5000, &error)) << accepted;
        EXPECT_NE(error.find("cannot write"), std::string::npos) << error;
        EXPECT_EQ(pieces, accepted + 1) << "writing went on after a failure";
    }
}

// A long run is mixed in pieces of a second: memory does not grow with the
// length of the recording, and a sound that spans pieces is heard whole.
TEST(Mixer, LongRecordingsAreWrittenInPieces) {
    clear_played_sounds();
    record_start(tone(500, 2200));
    std::size_t pieces = 0, biggest = 0;
    auto count = [&](const void*, std::size_t bytes) {
        ++pieces;
        biggest = std::max(biggest, bytes);
        return true;
    };
    std::string error;
    ASSERT_TRUE(write_audio(count, 0, 600000, &error)) << error;
    EXPECT_EQ(pieces, 1u + 600u);   // the header, then ten minutes a second at a time
    EXPECT_EQ(biggest, std::size_t(AUDIO_RATE) * AUDIO_CHANNELS * 2);
    Recording r = record(0, 5000);
    EXPECT_NEAR(double(r.first_sound()), 0.5 * AUDIO_RATE, 2);
    EXPECT_NEAR(double(r.last_sound()), 2.7 * AUDIO_RATE, 2);
}

// A page is handed the recording a frame at a time, as the sounds start and
// are cut: the pieces put end to end are the samples of the whole recording
// written at the end (the frames' 55 ms are 2425.5 output frames: the pieces
// alternate between 2425 and 2426).
TEST(Mixer, PiecesMixedAsTheFramesRunAreTheWholeRecording) {
    clear_played_sounds();
    const std::uint32_t from = 1000, frame_ms = 55;
    PlayedSound loop = tone(0, 80, 11025, 2);
    loop.loop = true;
    loop.volume = -300;
    struct Event {
        std::uint32_t at;   // the frame's clock
        enum { Start, StartLoop, Cut } what;
    } events[] = {
        {1000 + 3 * frame_ms, Event::Start},       // a call-out heard to its end
        {1000 + 5 * frame_ms, Event::StartLoop},   // a loop over it, at -3 dB, in stereo
        {1000 + 20 * frame_ms, Event::Cut},        // both released
        {1000 + 22 * frame_ms, Event::Start},      // and a call-out still playing at the end
    };
    std::vector<std::int16_t> pieces, piece;
    std::uint64_t mixed = 0;
    const std::uint32_t end = 1000 + 30 * frame_ms;
    for (std::uint32_t t = from; t <= end; t += frame_ms) {
        for (const Event& e : events) {
            if (e.at != t)
                continue;
            if (e.what == Event::Start)
                record_start(tone(t, 400));
            else if (e.what == Event::StartLoop)
                loop.start_ms = t, record_start(loop);
            else
                record_cut(nullptr, t);
        }
        const std::uint64_t until = std::uint64_t(t - from) * AUDIO_RATE / 1000;
        mix_audio(from, mixed, until, piece);
        EXPECT_EQ(piece.size(), (until - mixed) * AUDIO_CHANNELS);
        pieces.insert(pieces.end(), piece.begin(), piece.end());
        mixed = until;
    }
    Recording whole = record(from, end);
    ASSERT_EQ(pieces.size(), whole.samples.size());
    EXPECT_GT(whole.peak(), 0);
    for (std::size_t i = 0; i < pieces.size(); ++i)
        ASSERT_EQ(pieces[i], whole.samples[i]) << "sample " << i << " (output frame " << i / AUDIO_CHANNELS << ")";
}
