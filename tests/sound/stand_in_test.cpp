// The system under the sound code on Linux holds it to what the real one
// holds it to: the sound device, the file reader and the converter refuse
// what the real ones refuse, so a sound code that asks for the wrong thing
// fails here rather than only on a pilot's machine. Each group is a table of
// requests, the refused ones beside one that is taken.
#include <algorithm>
#include <sys/stat.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <gtest/gtest.h>
#include <string>
#include <vector>

#include "platform/platform.h"
#include "platform/posix/posix_audio.h"
#include "platform/posix/posix_host.h"
#include "platform/posix/wave_decode.h"
#include "sound/sound_platform.h"
#include "tests/sound/temp_dir.h"
#include "tests/sound/wave_bytes.h"

namespace fs = std::filesystem;
namespace posix = platform::posix;
using namespace wavebytes;

namespace {

struct Faults {
    explicit Faults(std::uint32_t which) { posix::set_faults(which); }
    ~Faults() { posix::set_faults(0); }
};

WaveFormat pcm16(u16 channels, u32 rate) {
    WaveFormat f{};
    f.format_tag = WAVE_TAG_PCM;
    f.channels = channels;
    f.samples_per_sec = rate;
    f.bits_per_sample = 16;
    f.block_align = static_cast<u16>(channels * 2);
    f.avg_bytes_per_sec = rate * f.block_align;
    return f;
}

// A device opened on a window, released at the end.
struct Device {
    int window = 0;
    platform::SoundDevice* device = platform::device_create();
    Device() { EXPECT_TRUE(platform::device_set_cooperative_level(device, &window, platform::COOPERATIVE_NORMAL)); }
    ~Device() { platform::device_release(device); }
    platform::DeviceBuffer* buffer(WaveFormat& f, u32 bytes) {
        BufferDescription d{};
        d.size = sizeof d;
        d.flags = platform::BUFFER_STATIC;
        d.buffer_bytes = bytes;
        d.format = &f;
        return platform::device_create_buffer(device, &d);
    }
};


}  // namespace

TEST(StandInDevice, TakesTheHostWindowOnlyAsTheRealDeviceDoes) {
    int window = 0;
    platform::SoundDevice* device = platform::device_create();
    ASSERT_NE(device, nullptr);
    struct Case {
        const char* what;
        platform::SoundDevice* device;
        void* window;
        u32 level;
        bool taken;
    } cases[] = {
        {"no device", nullptr, &window, platform::COOPERATIVE_NORMAL, false},
        {"no window", device, nullptr, platform::COOPERATIVE_NORMAL, false},
        {"level 0", device, &window, 0, false},
        {"level 4", device, &window, 4, false},
        {"the highest level", device, &window, 3, true},
        {"the normal level", device, &window, platform::COOPERATIVE_NORMAL, true},
    };
    for (const auto& c : cases)
        EXPECT_EQ(platform::device_set_cooperative_level(c.device, c.window, c.level), c.taken) << c.what;
    EXPECT_EQ(posix::sound_device_window(), &window);
    platform::device_release(device);
    EXPECT_EQ(posix::sound_device_window(), nullptr);
    platform::device_release(nullptr);   // nothing to release
}

TEST(StandInDevice, MakesBuffersOnlyOfWhatItCanPlay) {
    Device dev;
    WaveFormat good = pcm16(2, 22050);
    struct Case {
        const char* what;
        void (*spoil)(BufferDescription&, WaveFormat&);
        bool made;
    } cases[] = {
        {"16-bit stereo PCM", [](BufferDescription&, WaveFormat&) {}, true},
        {"no format", [](BufferDescription& d, WaveFormat&) { d.format = nullptr; }, false},
        {"a description of another size", [](BufferDescription& d, WaveFormat&) { d.size = 16; }, false},
        {"IMA ADPCM", [](BufferDescription&, WaveFormat& f) { f.format_tag = WAVE_TAG_IMA_ADPCM; }, false},
        {"8-bit PCM", [](BufferDescription&, WaveFormat& f) { f.bits_per_sample = 8; }, false},
        {"0 channels", [](BufferDescription&, WaveFormat& f) { f.channels = 0; }, false},
        {"a rate of 0", [](BufferDescription&, WaveFormat& f) { f.samples_per_sec = 0; }, false},
        {"block align of another frame", [](BufferDescription&, WaveFormat& f) { f.block_align = 2; }, false},
        {"2 bytes, under the smallest buffer", [](BufferDescription& d, WaveFormat&) { d.buffer_bytes = 2; }, false},
        {"half a frame over", [](BufferDescription& d, WaveFormat&) { d.buffer_bytes = 42; }, false},
    };
    for (const auto& c : cases) {
        WaveFormat f = good;
        BufferDescription d{};
        d.size = sizeof d;
        d.buffer_bytes = 40;
        d.format = &f;
        c.spoil(d, f);
        platform::DeviceBuffer* b = platform::device_create_buffer(dev.device, &d);
        EXPECT_EQ(b != nullptr, c.made) << c.what;
        platform::buffer_release(b);
    }
    BufferDescription d{sizeof(BufferDescription), 0, 40, 0, &good};
    EXPECT_EQ(platform::device_create_buffer(nullptr, &d), nullptr) << "no device";
    EXPECT_EQ(platform::device_create_buffer(dev.device, nullptr), nullptr) << "no description";
    {
        Faults refused(posix::FAULT_BUFFER_REFUSED);
        EXPECT_EQ(platform::device_create_buffer(dev.device, &d), nullptr) << "the device refuses";
    }
    platform::buffer_release(nullptr);   // nothing to release
}

// A lock hands out the buffer from `offset`, wrapping round to its start for
// what does not fit; an unlock names exactly what the lock handed out.
TEST(StandInDevice, LocksHandOutOnlyTheBufferAndUnlocksNameWhatTheyGot) {
    Device dev;
    WaveFormat f = pcm16(1, 8000);
    platform::DeviceBuffer* b = dev.buffer(f, 80);
    ASSERT_NE(b, nullptr);
    struct Case {
        const char* what;
        u32 offset, bytes;
        bool second_wanted;   // the caller takes a second region
        u32 faults;
        bool locked;
        u32 first_at, first, second;   // offsets in the buffer and byte counts handed out
    } cases[] = {
        {"the whole buffer", 0, 80, true, 0, true, 0, 80, 0},
        {"from the middle, wrapping round", 60, 40, true, 0, true, 60, 20, 20},
        {"from the middle, one region only", 60, 40, false, 0, true, 60, 20, 0},
        {"from the last byte", 79, 1, true, 0, true, 79, 1, 0},
        {"at the end", 80, 4, true, 0, false, 0, 0, 0},
        {"more than the buffer", 0, 82, true, 0, false, 0, 0, 0},
        {"a device that splits a lock", 0, 80, true, posix::FAULT_LOCK_SPLIT, true, 0, 40, 40},
        {"a split into whole frames", 0, 6, true, posix::FAULT_LOCK_SPLIT, true, 0, 2, 4},
        {"too small to split", 0, 2, true, posix::FAULT_LOCK_SPLIT, true, 0, 2, 0},
        {"a wrapping lock is not split again", 60, 40, true, posix::FAULT_LOCK_SPLIT, true, 60, 20, 20},
        {"a device that refuses", 0, 80, true, posix::FAULT_LOCK_REFUSED, false, 0, 0, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        void* r1 = nullptr;
        void* r2 = nullptr;
        u32 n1 = 0, n2 = 0;
        bool locked = false;
        {
            Faults faults(c.faults);
            locked = platform::buffer_lock(b, c.offset, c.bytes, &r1, &n1, c.second_wanted ? &r2 : nullptr,
                                           c.second_wanted ? &n2 : nullptr, 0);
        }
        ASSERT_EQ(locked, c.locked);
        if (!locked)
            continue;
        // Where the first region starts tells the offset; the second always
        // starts the buffer over, right after the first when split.
        ASSERT_NE(r1, nullptr);
        EXPECT_EQ(n1, c.first);
        EXPECT_EQ(n2, c.second);
        auto* base = static_cast<u8*>(r1) - c.first_at;
        if (c.second > 0) {
            EXPECT_EQ(r2, c.first_at > 0 ? base : base + c.first);
        } else {
            EXPECT_EQ(r2, nullptr);
        }
        // An unlock naming other regions, or more bytes than were handed
        // out, is refused; the lock stays to be unlocked properly.
        u8 elsewhere[4];
        EXPECT_FALSE(platform::buffer_unlock(b, elsewhere, n1, r2, n2));
        EXPECT_FALSE(platform::buffer_unlock(b, r1, n1 + 2, r2, n2));
        EXPECT_FALSE(platform::buffer_unlock(b, r1, n1, r2, n2 + 2));
        EXPECT_TRUE(platform::buffer_unlock(b, r1, n1, r2, n2));
        // Once unlocked, the regions are no longer the device's to hand back.
        if (c.first > 0) {
            EXPECT_FALSE(platform::buffer_unlock(b, r1, n1, r2, n2));
        }
    }
    platform::buffer_release(b);
}

// What was written in each region of a split or wrapped lock reaches the
// sound in order; the bytes not said to be written keep what they held.
TEST(StandInDevice, EveryRegionOfALockReachesTheSound) {
    Device dev;
    WaveFormat f = pcm16(1, 8000);
    platform::DeviceBuffer* b = dev.buffer(f, 16);   // 8 samples
    ASSERT_NE(b, nullptr);
    auto write = [&](u32 offset, u32 bytes, std::int16_t value, u32 told1, u32 told2) {
        void* r[2] = {nullptr, nullptr};
        u32 n[2] = {0, 0};
        ASSERT_TRUE(platform::buffer_lock(b, offset, bytes, &r[0], &n[0], &r[1], &n[1], 0));
        for (int i = 0; i < 2; ++i)
            for (u32 k = 0; k < n[i] / 2; ++k)
                static_cast<std::int16_t*>(r[i])[k] = value;
        ASSERT_TRUE(platform::buffer_unlock(b, r[0], told1, r[1], told2));
    };
    platform::posix::set_time_ms(0);
    {
        Faults split(posix::FAULT_LOCK_SPLIT);
        write(0, 16, 7, 8, 8);   // both halves
    }
    write(12, 8, 9, 4, 2);       // the last two samples and the first two, of which one is said written
    ASSERT_TRUE(platform::buffer_play(b, 0, 0, 0));
    const auto& played = posix::played_sounds();
    ASSERT_FALSE(played.empty());
    EXPECT_EQ(*played.back().samples, (std::vector<std::int16_t>{9, 7, 7, 7, 7, 7, 9, 9}));
    platform::buffer_release(b);
}

// The recording plays a sound as its play asked the device: once, or over
// and over until the buffer is released.
TEST(StandInDevice, APlayAskedToLoopLoopsInTheRecording) {
    Device dev;
    WaveFormat f = pcm16(1, 8000);
    const struct {
        const char* what;
        u32 flags;
        bool loops;
    } cases[] = {{"once", 0, false}, {"looping", platform::PLAY_LOOPING, true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        platform::DeviceBuffer* b = dev.buffer(f, 160);
        ASSERT_NE(b, nullptr);
        posix::set_time_ms(1000);
        ASSERT_TRUE(platform::buffer_play(b, 0, 0, c.flags));
        ASSERT_FALSE(posix::played_sounds().empty());
        EXPECT_EQ(posix::played_sounds().back().loop, c.loops);
        platform::buffer_release(b);
    }
}

// A buffer whose device went away plays nothing and says so; releasing a
// sound that still plays, or its device, cuts it in the recording.
TEST(StandInDevice, BuffersOutlivingTheirDevicePlaySilence) {
    std::vector<std::string> results;
    posix::set_play_listener([&](const posix::PlayReport& r) { results.push_back(r.result); });
    WaveFormat f = pcm16(1, 8000);
    platform::DeviceBuffer* orphan = nullptr;
    {
        Device dev;
        orphan = dev.buffer(f, 16000);   // one second
        ASSERT_NE(orphan, nullptr);
        platform::DeviceBuffer* cut = dev.buffer(f, 16000);
        ASSERT_NE(cut, nullptr);
        posix::set_time_ms(100);
        ASSERT_TRUE(platform::buffer_play(cut, 0, 0, 0));
        posix::set_time_ms(300);
        platform::buffer_release(cut);
        ASSERT_EQ(posix::played_sounds().size(), 1u);
        EXPECT_TRUE(posix::played_sounds()[0].cut);
        EXPECT_EQ(posix::played_sounds()[0].cut_ms, 300u);
        posix::set_time_ms(400);
        ASSERT_TRUE(platform::buffer_play(orphan, 0, 0, platform::PLAY_LOOPING));   // on when the device goes
        posix::set_time_ms(500);
    }
    ASSERT_EQ(posix::played_sounds().size(), 2u);
    EXPECT_TRUE(posix::played_sounds()[1].cut) << "the loop goes on in the recording after its device went";
    EXPECT_EQ(posix::played_sounds()[1].cut_ms, 500u);
    EXPECT_FALSE(platform::buffer_play(orphan, 0, 0, 0));
    platform::buffer_release(orphan);
    posix::set_play_listener(nullptr);
    EXPECT_EQ(results, (std::vector<std::string>{"started", "started", "silent"}));
}

// A folder on Linux may hold two files whose names differ only in letter
// case, as a call-out copied in twice does; the one spelt as the module
// spells it is the one read, whichever the folder lists first.
TEST(StandInFiles, TheFileSpeltExactlyIsReadBeforeItsLetterCaseTwin) {
    TempDir t("sound-case-twins");
    fs::create_directories(t.dir / "gauges" / "KORVANEL");
    const struct {
        const char* spelt;   // on disk and in the module's path
        std::uint8_t byte;   // what the file holds
    } cases[] = {{"Alt.wav", 1}, {"alt.wav", 2}, {"ALT.wav", 3}};
    for (const auto& c : cases)
        t.file(std::string("gauges/KORVANEL/") + c.spelt, Bytes(4, c.byte));
    const std::string before = posix::sim_root();
    posix::set_sim_root(t.dir.string());
    for (const auto& c : cases) {
        SCOPED_TRACE(c.spelt);
        const std::string path = std::string("gauges\\KORVANEL\\") + c.spelt;
        EXPECT_EQ(posix::resolve_path(path.c_str()), (t.dir / "gauges" / "KORVANEL" / c.spelt).string());
        platform::RiffFile* f = platform::riff_open(path.c_str());
        ASSERT_NE(f, nullptr);
        std::uint8_t read[4] = {};
        EXPECT_EQ(platform::riff_read(f, read, sizeof read), 4);
        EXPECT_EQ(read[0], c.byte);
        platform::riff_close(f);
    }
    posix::set_sim_root(before);
}

TEST(StandInReader, OpensOnlyRegularFiles) {
    TempDir t("sound-stand-in");
    const std::string wav = t.file("a.wav", riff({{"fmt ", pcm_fmt(1, 8000, 16)}, {"data", Bytes(4, 0)}}));
    const std::string fifo = (t.dir / "pipe.wav").string();
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    struct Case {
        const char* what;
        std::string path;
        bool opened;
    } cases[] = {
        {"a file", wav, true},
        {"a folder", t.dir.string(), false},
        {"a pipe (opening it must not wait for a writer)", fifo, false},
        {"nothing there", (t.dir / "missing.wav").string(), false},
        {"an empty name", "", false},
    };
    for (const auto& c : cases) {
        platform::RiffFile* f = platform::riff_open(c.path.c_str());
        EXPECT_EQ(f != nullptr, c.opened) << c.what;
        platform::riff_close(f);
    }
}

// Searches inside a parent stop at its end; a search of no kind takes the
// next chunk; a reader asked for a negative count or position refuses; and a
// buffer handed back must point into the reader's own.
TEST(StandInReader, StaysInsideWhatItWasGiven) {
    TempDir t("sound-stand-in");
    // RIFF WAVE { "junk" (5 bytes, padded), "fmt ", "data" }, then a chunk
    // after the RIFF's end.
    Bytes inner = riff({{"junk", Bytes(5, 1)}, {"fmt ", pcm_fmt(1, 8000, 16)}, {"data", Bytes(8, 2)}});
    put(inner, chunk_bytes({"late", Bytes(4, 3)}));
    const std::string path = t.file("a.wav", inner);
    platform::RiffFile* f = platform::riff_open(path.c_str());
    ASSERT_NE(f, nullptr);

    platform::RiffChunk riff{};
    riff.form_type = fourcc('W', 'A', 'V', 'E');
    ASSERT_TRUE(platform::riff_descend(f, &riff, nullptr, platform::RIFF_FIND_RIFF));
    platform::RiffChunk any{};
    ASSERT_TRUE(platform::riff_descend(f, &any, &riff, 0));
    EXPECT_EQ(any.id, fourcc('j', 'u', 'n', 'k'));
    EXPECT_EQ(any.size, 5u);
    ASSERT_TRUE(platform::riff_ascend(f, &any));   // past the pad byte
    ASSERT_TRUE(platform::riff_descend(f, &any, &riff, 0));
    EXPECT_EQ(any.id, fourcc('f', 'm', 't', ' '));
    ASSERT_TRUE(platform::riff_ascend(f, &any));
    // "late" lies past the RIFF's end: not found inside it, found outside.
    platform::RiffChunk late{};
    late.id = fourcc('l', 'a', 't', 'e');
    EXPECT_FALSE(platform::riff_descend(f, &late, &riff, platform::RIFF_FIND_CHUNK));
    EXPECT_EQ(platform::riff_seek(f, 12, 0), 12);
    EXPECT_TRUE(platform::riff_descend(f, &late, nullptr, platform::RIFF_FIND_CHUNK));
    // Not there at all: the file ends first.
    platform::RiffChunk none{};
    none.id = fourcc('n', 'o', 'n', 'e');
    EXPECT_EQ(platform::riff_seek(f, 12, 0), 12);
    EXPECT_FALSE(platform::riff_descend(f, &none, nullptr, platform::RIFF_FIND_CHUNK));

    u8 out[4];
    EXPECT_EQ(platform::riff_read(f, out, -1), -1);
    EXPECT_EQ(platform::riff_seek(f, -1, 0), -1);
    EXPECT_EQ(platform::riff_seek(f, -1000, 2), -1);
    EXPECT_EQ(platform::riff_seek(f, 4, 0), 4);
    EXPECT_EQ(platform::riff_seek(f, 4, 1), 8);
    EXPECT_EQ(platform::riff_read(f, out, 4), 4);
    EXPECT_EQ(std::memcmp(out, "WAVE", 4), 0);

    platform::RiffBuffer io{};
    ASSERT_TRUE(platform::riff_get_buffer(f, &io));
    platform::RiffBuffer stray{out, out + 4};
    EXPECT_FALSE(platform::riff_set_buffer(f, &stray));
    EXPECT_FALSE(platform::riff_refill(f, &stray));
    platform::RiffBuffer past{io.end_read + 1, io.end_read + 1};
    EXPECT_FALSE(platform::riff_set_buffer(f, &past));
    EXPECT_TRUE(platform::riff_set_buffer(f, &io));
    {
        Faults gone(posix::FAULT_READER_BUFFER);
        EXPECT_FALSE(platform::riff_set_buffer(f, &io));
    }
    platform::riff_close(f);
}

// Whatever the reader holds from earlier reads, every read after a seek
// gives the file's own bytes from there: backwards and forwards within what
// it holds, past it, from the end, and across the point where it refills.
TEST(StandInReader, EveryReadAfterASeekGivesTheFilesBytes) {
    TempDir t("sound-stand-in");
    Bytes bytes(200000);
    for (std::size_t i = 0; i < bytes.size(); ++i)
        bytes[i] = static_cast<u8>(i * 7 + i / 251);
    const std::string path = t.file("long.wav", bytes);
    platform::RiffFile* f = platform::riff_open(path.c_str());
    ASSERT_NE(f, nullptr);
    struct Case {
        const char* what;
        long offset;
        int origin;
        long count;
        long at;   // where the read starts
    } cases[] = {
        {"the start", 0, 0, 16, 0},
        {"on, within what was read", 100, 1, 32, 116},
        {"back, within what was read", 10, 0, 8, 10},
        {"far on", 150000, 0, 64, 150000},
        {"back before it", 5, 0, 4, 5},
        {"across the refill", 65530, 0, 20000, 65530},
        {"from the end", -10, 2, 10, 199990},
        {"the end itself", 0, 2, 10, 200000},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_EQ(platform::riff_seek(f, c.offset, c.origin), c.at);
        Bytes out(static_cast<std::size_t>(c.count));
        const long expect = std::min<long>(c.count, 200000 - c.at);
        ASSERT_EQ(platform::riff_read(f, out.data(), c.count), expect);
        EXPECT_TRUE(std::equal(out.begin(), out.begin() + expect, bytes.begin() + c.at));
        EXPECT_EQ(platform::riff_seek(f, 0, 1), c.at + expect);
    }
    platform::riff_close(f);
}

// A RIFF or LIST header cut before its form type is no chunk.
TEST(StandInReader, AFormHeaderCutShortIsNotFound) {
    TempDir t("sound-stand-in");
    for (const char* id : {"RIFF", "LIST"}) {
        Bytes b;
        put(b, id);
        put32(b, 100);
        put(b, "WA");   // two bytes of the four
        const std::string path = t.file("cut.wav", b);
        platform::RiffFile* f = platform::riff_open(path.c_str());
        ASSERT_NE(f, nullptr);
        platform::RiffChunk c{};
        c.form_type = fourcc('W', 'A', 'V', 'E');
        EXPECT_FALSE(platform::riff_descend(f, &c, nullptr, platform::RIFF_FIND_RIFF)) << id;
        platform::riff_close(f);
    }
}

// The converter turns a format only into 16-bit PCM of its own channels and
// rate, and a conversion goes prepare, run, unprepare with the same buffers.
TEST(StandInConverter, ConvertsOnlyToSixteenBitPcmOfTheSameShape) {
    WaveFormat source = pcm16(2, 22050);
    struct Case {
        const char* what;
        void (*change)(WaveFormat&);
        bool opened;
    } cases[] = {
        {"the same shape", [](WaveFormat&) {}, true},
        {"to IEEE float", [](WaveFormat& t) { t.format_tag = WAVE_TAG_FLOAT; }, false},
        {"to 8 bits", [](WaveFormat& t) { t.bits_per_sample = 8; }, false},
        {"to mono", [](WaveFormat& t) { t.channels = 1; }, false},
        {"to another rate", [](WaveFormat& t) { t.samples_per_sec = 44100; }, false},
    };
    for (const auto& c : cases) {
        WaveFormat target = pcm16(2, 22050);
        c.change(target);
        platform::Converter* conv = platform::convert_open(&source, &target);
        EXPECT_EQ(conv != nullptr, c.opened) << c.what;
        if (conv != nullptr) {
            EXPECT_TRUE(platform::convert_close(conv));
        }
    }
    WaveFormat no_channels = pcm16(2, 22050);
    no_channels.channels = 0;
    WaveFormat target0 = pcm16(2, 22050);
    target0.channels = 0;
    EXPECT_EQ(platform::convert_open(&no_channels, &target0), nullptr) << "a source it cannot decode";
}

TEST(StandInConverter, AConversionKeepsToItsOrder) {
    WaveFormat source = pcm16(1, 8000);
    WaveFormat target = pcm16(1, 8000);
    platform::Converter* conv = platform::convert_open(&source, &target);
    ASSERT_NE(conv, nullptr);
    u32 size = 0;
    EXPECT_FALSE(platform::convert_size(conv, 0, &size)) << "nothing to convert";
    EXPECT_FALSE(platform::convert_size(conv, 1, &size)) << "less than one block";
    ASSERT_TRUE(platform::convert_size(conv, 8, &size));
    EXPECT_EQ(size, 8u);

    u8 in[8] = {1, 0, 2, 0, 3, 0, 4, 0};
    u8 out[8] = {};
    u8 small[4] = {};
    u8 other[8] = {};
    platform::ConvertHeader* h = platform::convert_header_create(in, 8, out, 8);
    ASSERT_NE(h, nullptr);
    EXPECT_FALSE(platform::convert_run(conv, h)) << "run before prepare";
    EXPECT_FALSE(platform::convert_unprepare(conv, h)) << "unprepare before prepare";
    ASSERT_TRUE(platform::convert_prepare(conv, h));
    EXPECT_FALSE(platform::convert_prepare(conv, h)) << "prepared twice";
    ASSERT_TRUE(platform::convert_run(conv, h));
    EXPECT_EQ(platform::convert_target_used(h), 8u);
    EXPECT_EQ(std::memcmp(in, out, 8), 0);
    platform::convert_set_source_length(h, 6);
    EXPECT_FALSE(platform::convert_unprepare(conv, h)) << "unprepared with another source length";
    platform::convert_set_source_length(h, 8);
    EXPECT_TRUE(platform::convert_unprepare(conv, h));
    platform::convert_header_free(h);

    // Headers the converter cannot work with.
    struct Case {
        const char* what;
        u8* source;
        u8* target;
        u32 target_length;
        bool prepared, ran;
    } cases[] = {
        {"no source", nullptr, out, 8, false, false},
        {"no target", in, nullptr, 8, false, false},
        {"a target too small", in, small, 4, true, false},
        {"room to spare", in, other, 8, true, true},
    };
    for (const auto& c : cases) {
        platform::ConvertHeader* k = platform::convert_header_create(c.source, 8, c.target, c.target_length);
        ASSERT_NE(k, nullptr);
        EXPECT_EQ(platform::convert_prepare(conv, k), c.prepared) << c.what;
        if (c.prepared) {
            EXPECT_EQ(platform::convert_run(conv, k), c.ran) << c.what;
            EXPECT_TRUE(platform::convert_unprepare(conv, k)) << c.what;
        }
        platform::convert_header_free(k);
    }
    EXPECT_TRUE(platform::convert_close(conv));

    // More 16-bit PCM than a 32-bit size can say: 4 GiB of IMA ADPCM
    // decodes to four times that.
    Bytes fmt = fmt_body(WAVE_TAG_IMA_ADPCM, 1, 8000, 512, 4, ima_adpcm_extra(1017));
    Bytes record(fmt.begin(), fmt.end());
    WaveFormat* ima = reinterpret_cast<WaveFormat*>(record.data());
    WaveFormat ima_target = pcm16(1, 8000);
    platform::Converter* big = platform::convert_open(ima, &ima_target);
    ASSERT_NE(big, nullptr);
    EXPECT_FALSE(platform::convert_size(big, 0xFFFFFE00u, &size));
    ASSERT_TRUE(platform::convert_size(big, 512, &size));
    EXPECT_EQ(size, 1017u * 2);
    EXPECT_TRUE(platform::convert_close(big));
}

// The module names its files the Windows way: backslashes, relative to the
// simulator's folder, any letter case. They are found as Windows finds them,
// and anything else is not found rather than found elsewhere.
TEST(StandInFiles, ModulePathsAreFoundAsWindowsFindsThem) {
    TempDir t("sound-stand-in");
    fs::create_directories(t.dir / "Gauges" / "KORVANEL");
    const std::string alt = t.file("Gauges/KORVANEL/Alt.wav", Bytes(4, 0));
    t.file("notes.txt", Bytes(4, 0));
    const std::string before = posix::sim_root();
    posix::set_sim_root(t.dir.string());
    struct Case {
        const char* what;
        std::string path;
        bool found;   // as Alt.wav
    } cases[] = {
        {"as it is spelt", "Gauges\\KORVANEL\\Alt.wav", true},
        {"another letter case", "gauges\\korvanel\\alt.wav", true},
        {"with '.' and doubled backslashes", ".\\Gauges\\\\.\\KORVANEL\\Alt.wav", true},
        {"through '..'", "Gauges\\KORVANEL\\..\\korvanel\\ALT.WAV", true},
        {"from the root", alt, true},
        {"from the root, another letter case", (t.dir / "gauges" / "korvanel" / "ALT.WAV").string(), true},
        {"a missing file", "gauges\\korvanel\\missing.wav", false},
        {"through a file as if a folder", "notes.txt\\alt.wav", false},
        {"through a missing folder", "sounds\\alt.wav", false},
        {"an empty name", "", false},
    };
    for (const auto& c : cases) {
        const std::string p = posix::resolve_path(c.path.c_str());
        if (c.found) {
            EXPECT_TRUE(!p.empty() && fs::equivalent(p, alt)) << c.what << ": " << p;
        } else {
            EXPECT_EQ(p, "") << c.what;
        }
        EXPECT_EQ(platform::file_exists(c.path.c_str()), c.found) << c.what;
        platform::RiffFile* f = platform::riff_open(c.path.c_str());
        EXPECT_EQ(f != nullptr, c.found) << c.what;
        platform::riff_close(f);
    }
    // No name at all is refused as the real reader and lookup refuse it.
    EXPECT_EQ(posix::resolve_path(nullptr), "");
    EXPECT_EQ(posix::exact_path(nullptr), "");
    EXPECT_EQ(posix::exact_path(""), "");
    EXPECT_FALSE(platform::file_exists(nullptr));
    EXPECT_EQ(platform::riff_open(nullptr), nullptr);
    EXPECT_FALSE(platform::file_exists("gauges\\korvanel")) << "a folder is no file";
    // No folder given: the working folder.
    posix::set_sim_root("");
    EXPECT_EQ(posix::sim_root(), ".");
    posix::set_sim_root(before);
}
