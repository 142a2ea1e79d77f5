// Module start and end as the sound sees them: which window the device opens
// on, which call-outs load, and how a call-out requested every frame sounds.
#include <unistd.h>

#include <filesystem>
#include <gtest/gtest.h>
#include <string>
#include <vector>

#include "platform/posix/posix_audio.h"
#include "platform/posix/posix_host.h"
#include "sound/sound.h"
#include "tests/sound/wave_bytes.h"
#include "tests/testbed/testbed.h"

using testbed::TestBed;
namespace fs = std::filesystem;

namespace {

const testbed::Global<SoundBuffer*> globals[] = {
    MODULE_GLOBAL(snd_pullup),       MODULE_GLOBAL(snd_terrain),  MODULE_GLOBAL(snd_too_low_terrain),
    MODULE_GLOBAL(snd_too_low_gear), MODULE_GLOBAL(snd_too_low_flap), MODULE_GLOBAL(snd_sink_rate),
    MODULE_GLOBAL(snd_glide_slope),  MODULE_GLOBAL(snd_alt),      MODULE_GLOBAL(snd_ap_warn)};
const char* const files[] = {"pullup",   "terrain",     "too_low_terrain", "too_low_gear", "too_low_flap",
                             "sink_rate", "glide_slope", "alt",             "ap_warn"};

// The simulator folder the build makes, beside the module.
fs::path built_sim_root() { return fs::path(COCKPIT_MODULE_PATH).parent_path() / "sim"; }

// A copy of the simulator folder, removed when the test ends, for tests that
// take files away.
struct SimCopy {
    fs::path dir;
    SimCopy() {
        dir = fs::temp_directory_path() / ("sound-sim-" + std::to_string(::getpid()) + "-" + std::to_string(count++));
        fs::remove_all(dir);
        fs::copy(built_sim_root(), dir, fs::copy_options::recursive);
    }
    ~SimCopy() {
        std::error_code ec;
        fs::remove_all(dir, ec);
    }
    fs::path callout(const std::string& name) const { return dir / "gauges" / "KORVANEL" / (name + ".wav"); }
    static inline int count = 0;
};

// The module's own SoundBuffer::play, from the bed's copy of the library
// (the Itanium ABI passes `this` first).
void module_play(TestBed& bed, SoundBuffer* sound, s32 volume, int loop) {
    auto play = reinterpret_cast<void (*)(SoundBuffer*, s32, int)>(bed.symbol("_ZN11SoundBuffer4playEii"));
    play(sound, volume, loop);
}

}  // namespace

TEST(SoundStartup, AllNineCalloutsLoadOnTheHostWindow) {
    TestBed bed({"GPWS"}, "FS98MAIN");
    EXPECT_NE(bed.global(MODULE_GLOBAL(sound_device)), nullptr);
    for (auto g : globals) {
        SoundBuffer* s = bed.global(g);
        ASSERT_NE(s, nullptr) << g.name;
        EXPECT_EQ(s->loaded, 1) << g.name;
        EXPECT_NE(s->device_buffer, nullptr) << g.name;
        EXPECT_EQ(s->wave_format.format_tag, 1) << g.name;
        EXPECT_EQ(s->wave_format.bits_per_sample, 16) << g.name;
        EXPECT_EQ(s->buffer_description.flags, 0x000100E2u) << g.name;
        EXPECT_EQ(s->buffer_description.buffer_bytes, s->data_size) << g.name;
    }
}

TEST(SoundStartup, EachHostWindowOpensTheDeviceAndNoneLeavesEverythingNull) {
    struct Case {
        const char* window;
        bool device;
    } cases[] = {
        {"Microsoft Flight Simulator 2000", true},
        {"FS98MAIN", true},
        {"MSCFSMAIN", true},
        {"none", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.window);
        TestBed bed({"GPWS"}, c.window);
        EXPECT_EQ(bed.global(MODULE_GLOBAL(sound_device)) != nullptr, c.device);
        for (auto g : globals)
            EXPECT_EQ(bed.global(g) != nullptr, c.device) << g.name;
    }
}

TEST(SoundStartup, ATitledWindowIsPreferredOverTheClasses) {
    // Both windows present: the one titled "Microsoft Flight Simulator 2000"
    // gets the device, whichever was opened first.
    platform::posix::clear_windows();
    void* fs98 = platform::posix::add_window("", "FS98MAIN");
    void* mscfs = platform::posix::add_window("", "MSCFSMAIN");
    void* titled = platform::posix::add_window("Microsoft Flight Simulator 2000", "SomeClass");
    platform::posix::set_sim_root(built_sim_root().string());
    std::string copy = fs::temp_directory_path() / ("sound-bed-" + std::to_string(::getpid()) + ".so");
    fs::copy_file(testbed::module_path(), copy, fs::copy_options::overwrite_existing);
    {
        panelhost::Host host(panelhost::load_module(copy));
        host.start();
        EXPECT_EQ(platform::posix::sound_device_window(), titled);
        host.stop();
        EXPECT_EQ(platform::posix::sound_device_window(), nullptr);
    }
    // Without the title, FS98MAIN wins over MSCFSMAIN.
    platform::posix::clear_windows();
    mscfs = platform::posix::add_window("", "MSCFSMAIN");
    fs98 = platform::posix::add_window("", "FS98MAIN");
    {
        panelhost::Host host(panelhost::load_module(copy));
        host.start();
        EXPECT_EQ(platform::posix::sound_device_window(), fs98);
    }
    (void)mscfs;
    fs::remove(copy);
}

TEST(SoundStartup, AMissingFileLeavesOnlyItsGlobalNull) {
    for (std::size_t missing = 0; missing < std::size(files); ++missing) {
        SCOPED_TRACE(files[missing]);
        SimCopy sim;
        fs::remove(sim.callout(files[missing]));
        TestBed bed({"GPWS"}, "FS98MAIN", sim.dir.string());
        for (std::size_t i = 0; i < std::size(globals); ++i)
            EXPECT_EQ(bed.global(globals[i]) == nullptr, i == missing) << globals[i].name;
    }
}

TEST(SoundStartup, FileNamesAreFoundWhateverTheirLetterCase) {
    SimCopy sim;
    fs::rename(sim.callout("pullup"), sim.dir / "gauges" / "KORVANEL" / "PullUp.WAV");
    fs::rename(sim.dir / "gauges" / "KORVANEL", sim.dir / "gauges" / "korvanel");
    TestBed bed({"GPWS"}, "FS98MAIN", sim.dir.string());
    ASSERT_NE(bed.global(MODULE_GLOBAL(snd_pullup)), nullptr);
    EXPECT_EQ(bed.global(MODULE_GLOBAL(snd_pullup))->loaded, 1);
}

TEST(SoundStartup, AFileThatDoesNotLoadStillMakesASilentSound) {
    SimCopy sim;
    // Not a WAV file at all: the sound exists, with loaded 0, and plays nothing.
    { std::FILE* f = std::fopen(sim.callout("sink_rate").c_str(), "wb"); std::fputs("not a wave", f); std::fclose(f); }
    TestBed bed({"GPWS"}, "FS98MAIN", sim.dir.string());
    SoundBuffer* s = bed.global(MODULE_GLOBAL(snd_sink_rate));
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(s->loaded, 0);
    EXPECT_EQ(s->device_buffer, nullptr);
    EXPECT_EQ(s->sample_data, nullptr);
    module_play(bed, s, 85, 0);
    const auto& f = bed.frame(100);
    ASSERT_EQ(f.sounds.size(), 1u);
    EXPECT_EQ(f.sounds[0].sound, "sink_rate");
    EXPECT_EQ(f.sounds[0].result, "silent");
    EXPECT_TRUE(platform::posix::played_sounds().empty());
}

TEST(SoundStartup, ShutdownReleasesEverythingAndAfterANothingStartupDoesNotFail) {
    for (const char* window : {"FS98MAIN", "none"}) {
        SCOPED_TRACE(window);
        TestBed bed({"GPWS"}, window);
        bed.host().stop();
        EXPECT_EQ(bed.global(MODULE_GLOBAL(sound_device)), nullptr);
        for (auto g : globals)
            EXPECT_EQ(bed.global(g), nullptr) << g.name;
    }
}

// A call-out requested every frame while its condition lasts is heard back to
// back: one start per length of the sound, never a second copy on top, never
// cut short.
TEST(SoundPlay, ARequestEveryFrameNeitherStacksNorCutsShort) {
    TestBed bed({"GPWS"});
    SoundBuffer* pullup = bed.global(MODULE_GLOBAL(snd_pullup));
    ASSERT_NE(pullup, nullptr);
    const std::uint32_t length_ms = static_cast<std::uint32_t>(
        std::uint64_t(pullup->data_size / pullup->wave_format.block_align) * 1000 / pullup->wave_format.samples_per_sec);
    ASSERT_GT(length_ms, 200u);

    std::vector<std::uint32_t> started;
    const std::uint32_t step = 55;
    for (std::uint32_t t = 1000; t < 1000 + 3 * length_ms; t += step) {
        platform::posix::set_time_ms(t);
        module_play(bed, pullup, 85, 0);
        const auto& f = bed.frame(t);
        ASSERT_EQ(f.sounds.size(), 1u);
        EXPECT_EQ(f.sounds[0].sound, "pullup");
        EXPECT_EQ(f.sounds[0].volume, 85);
        EXPECT_EQ(f.sounds[0].loop, 0);
        if (f.sounds[0].result == "started")
            started.push_back(t);
        else
            EXPECT_EQ(f.sounds[0].result, "playing") << "at " << t;
    }
    // Each start comes at the first frame after the previous one ended.
    ASSERT_GE(started.size(), 3u);
    EXPECT_EQ(started[0], 1000u);
    for (std::size_t i = 1; i < started.size(); ++i) {
        EXPECT_GE(started[i] - started[i - 1], length_ms);
        EXPECT_LT(started[i] - started[i - 1], length_ms + step);
    }
    // The device refused 85 (above its range): every start is at full volume.
    const auto& played = platform::posix::played_sounds();
    ASSERT_EQ(played.size(), started.size());
    for (const auto& p : played) {
        EXPECT_EQ(p.volume, 0);
        EXPECT_EQ(p.sound, "pullup");
    }
}

TEST(SoundPlay, TheDeviceKeepsAValidVolumeAndRefusesOthers) {
    TestBed bed({"GPWS"});
    SoundBuffer* alt = bed.global(MODULE_GLOBAL(snd_alt));
    ASSERT_NE(alt, nullptr);
    struct Case {
        s32 asked;
        s32 heard;
    } cases[] = {{-600, -600}, {0, 0}, {-10000, -10000}, {-10001, -10000}, {1, -10000}, {100, -10000}};
    std::uint32_t t = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.asked);
        t += 10000;   // well after the last one ended
        platform::posix::set_time_ms(t);
        module_play(bed, alt, c.asked, 0);
        EXPECT_EQ(bed.frame(t).sounds.at(0).result, "started");
        EXPECT_EQ(platform::posix::played_sounds().back().volume, c.heard);
    }
}

TEST(SoundPlay, ALoopPlaysOnForEver) {
    TestBed bed({"GPWS"});
    SoundBuffer* warn = bed.global(MODULE_GLOBAL(snd_ap_warn));
    ASSERT_NE(warn, nullptr);
    platform::posix::set_time_ms(0);
    module_play(bed, warn, 0, 1);
    EXPECT_EQ(bed.frame(0).sounds.at(0).result, "started");
    platform::posix::set_time_ms(600000);
    module_play(bed, warn, 0, 1);
    EXPECT_EQ(bed.frame(600000).sounds.at(0).result, "playing");
}

TEST(SoundPlay, RequestsOnMissingSoundsAreRecordedSilent) {
    TestBed bed({"GPWS"}, "none");
    // The module names each of its nine globals, and nothing else.
    auto name_of = reinterpret_cast<const char* (*)(SoundBuffer* const*)>(
        bed.symbol("_Z17sound_global_namePKP11SoundBuffer"));
    for (std::size_t i = 0; i < std::size(globals); ++i)
        EXPECT_STREQ(name_of(&bed.global(globals[i])), files[i]);
    SoundBuffer* elsewhere = nullptr;
    EXPECT_EQ(name_of(&elsewhere), nullptr);

    // A request on a null global is recorded silent under its name. (No
    // device was opened, so the recording still holds what earlier tests in
    // this program played: start from none.)
    platform::posix::clear_played_sounds();
    play_sound(snd_glide_slope, 85, 0);
    const auto& f = bed.frame(10);
    ASSERT_EQ(f.sounds.size(), 1u);
    EXPECT_EQ(f.sounds[0].sound, "glide_slope");
    EXPECT_EQ(f.sounds[0].result, "silent");
    EXPECT_TRUE(platform::posix::played_sounds().empty());

    // A null that is none of the nine has no name to be recorded under.
    SoundBuffer* other = nullptr;
    play_sound(other, 85, 0);
    EXPECT_TRUE(bed.frame(20).sounds.empty());
}

// The device is told the bytes written into each region: a device that
// rounds its buffers up and hands the whole of one out to the lock plays the
// call-out and then silence, never the noise its memory held past the samples.
TEST(SoundPlay, ABufferPlaysOnlyTheBytesWrittenIntoIt) {
    struct Slack {
        Slack() { platform::posix::set_buffer_slack(64); }
        ~Slack() { platform::posix::set_buffer_slack(0); }
    } slack;
    fs::path wav = fs::temp_directory_path() / ("sound-slack-" + std::to_string(::getpid()) + ".wav");
    std::vector<std::int16_t> samples;
    wavebytes::Bytes data;
    for (int i = 0; i < 100; ++i) {
        samples.push_back(static_cast<std::int16_t>(1000 + i));
        wavebytes::put16(data, static_cast<std::uint16_t>(1000 + i));
    }
    ASSERT_TRUE(
        wavebytes::write_file(wav, wavebytes::riff({{"fmt ", wavebytes::pcm_fmt(1, 8000, 16)}, {"data", data}})));

    platform::posix::clear_windows();
    platform::posix::add_window("", "FS98MAIN");
    create_sound_device();
    ASSERT_NE(sound_device, nullptr);
    SoundBuffer* s = load_sound(wav.c_str());
    ASSERT_NE(s, nullptr);
    ASSERT_EQ(s->loaded, 1);
    EXPECT_EQ(s->locked_bytes[0], 200u + 64u);   // the lock handed out the rounded buffer
    s->play(0, 0);
    const auto& played = platform::posix::played_sounds();
    ASSERT_EQ(played.size(), 1u);
    const std::vector<std::int16_t>& heard = *played.back().samples;
    ASSERT_EQ(heard.size(), 132u);
    EXPECT_EQ(std::vector<std::int16_t>(heard.begin(), heard.begin() + 100), samples);
    // The 64 bytes the samples did not fill stay silent.
    EXPECT_EQ(std::vector<std::int16_t>(heard.begin() + 100, heard.end()), std::vector<std::int16_t>(32, 0))
        << "the device was told the noise past the samples was written";

    release_sound(s);
    release_sound_device();
    platform::posix::clear_windows();
    fs::remove(wav);
}

namespace {

// Writes `value` into the first `write` samples of a lock of `lock` samples
// from the start, and tells the device `told` samples were written.
void write_buffer(platform::DeviceBuffer* b, u32 lock, u32 write, u32 told, std::int16_t value) {
    void* r1 = nullptr;
    void* r2 = nullptr;
    u32 n1 = 0, n2 = 0;
    ASSERT_TRUE(platform::buffer_lock(b, 0, lock * 2, &r1, &n1, &r2, &n2, 0));
    ASSERT_EQ(n1, lock * 2);
    auto* s = static_cast<std::int16_t*>(r1);
    for (u32 i = 0; i < write; ++i)
        s[i] = value;
    ASSERT_TRUE(platform::buffer_unlock(b, r1, told * 2, r2, 0));
}

}  // namespace

// A buffer written again while it plays: the sound already started plays on
// with what it started with; the next start plays the new samples where the
// device was told they were written, and the old ones elsewhere.
TEST(SoundPlay, ABufferWrittenWhilePlayingChangesOnlyLaterStarts) {
    platform::posix::set_time_ms(1000);
    platform::SoundDevice* device = platform::device_create();
    ASSERT_NE(device, nullptr);
    int window = 0;
    ASSERT_TRUE(platform::device_set_cooperative_level(device, &window, platform::COOPERATIVE_NORMAL));
    WaveFormat f{};
    f.format_tag = WAVE_TAG_PCM;
    f.channels = 1;
    f.samples_per_sec = 8000;
    f.bits_per_sample = 16;
    f.block_align = 2;
    f.avg_bytes_per_sec = 16000;
    BufferDescription d{};
    d.size = sizeof d;
    d.buffer_bytes = 80;   // 40 samples, 5 ms
    d.format = &f;
    platform::DeviceBuffer* b = platform::device_create_buffer(device, &d);
    ASSERT_NE(b, nullptr);

    write_buffer(b, 40, 40, 40, 100);
    ASSERT_TRUE(platform::buffer_play(b, 0, 0, 0));
    // Half written again, and only a quarter said to be.
    write_buffer(b, 40, 20, 10, 200);
    platform::posix::set_time_ms(1010);   // the first start has finished
    ASSERT_TRUE(platform::buffer_play(b, 0, 0, 0));

    const auto& played = platform::posix::played_sounds();
    ASSERT_EQ(played.size(), 2u);
    EXPECT_EQ(*played[0].samples, std::vector<std::int16_t>(40, 100));
    std::vector<std::int16_t> second(40, 100);
    std::fill(second.begin(), second.begin() + 10, std::int16_t(200));
    EXPECT_EQ(*played[1].samples, second);

    platform::buffer_release(b);
    platform::device_release(device);
}
