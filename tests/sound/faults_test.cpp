// The sound code against a system that fails: every call of the seam it
// makes may fail (the platform stand-in fails on demand, as a real system
// may), and each failure must end in a sound that is either whole or
// silent, never a crash, a leak, a half-filled buffer or a device left
// behind. The sanitizer build runs these too.
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <gtest/gtest.h>
#include <string>
#include <vector>

#include "platform/posix/posix_audio.h"
#include "platform/posix/posix_host.h"
#include "sound/sound.h"
#include "tests/sound/wave_bytes.h"

namespace fs = std::filesystem;
namespace posix = platform::posix;

namespace {

struct Faults {
    explicit Faults(std::uint32_t which) { posix::set_faults(which); }
    ~Faults() { posix::set_faults(0); }
};

// A mono 16-bit call-out of `n` samples counting up from 1000.
fs::path callout(const std::string& name, int n, std::vector<std::int16_t>* samples) {
    wavebytes::Bytes data;
    for (int i = 0; i < n; ++i) {
        samples->push_back(static_cast<std::int16_t>(1000 + i));
        wavebytes::put16(data, static_cast<std::uint16_t>(1000 + i));
    }
    fs::path dir = fs::temp_directory_path() / ("sound-faults-" + std::to_string(::getpid()));
    fs::create_directories(dir);
    fs::path p = dir / name;
    EXPECT_TRUE(wavebytes::write_file(p, wavebytes::riff({{"fmt ", wavebytes::pcm_fmt(1, 8000, 16)}, {"data", data}})));
    return p;
}

// Every failure of the seam, and what the pilot hears after it.
TEST(SoundFaults, EveryFailureEndsInAWholeSoundOrSilence) {
    enum Outcome { NO_DEVICE, NOT_LOADED, NO_BUFFER, SILENT_BUFFER, PLAYS_WHOLE };
    struct Case {
        const char* what;
        std::uint32_t faults;
        Outcome outcome;
    } cases[] = {
        {"no device", posix::FAULT_DEVICE, NO_DEVICE},
        {"the device refuses the window", posix::FAULT_WINDOW_REFUSED, NO_DEVICE},
        {"reads fail", posix::FAULT_READ, NOT_LOADED},
        {"seeks fail", posix::FAULT_SEEK, NOT_LOADED},
        {"the reader's buffer cannot be had", posix::FAULT_READER_BUFFER, NOT_LOADED},
        {"the reader cannot refill", posix::FAULT_REFILL, NOT_LOADED},
        {"the reader will not take its buffer back", posix::FAULT_READER_BUFFER_BACK, NOT_LOADED},
        {"the file is cut while it is read", posix::FAULT_FILE_CUT, NOT_LOADED},
        {"the converter refuses the formats", posix::FAULT_CONVERTER_OPEN, NOT_LOADED},
        {"the converter cannot size", posix::FAULT_CONVERTER_SIZE, NOT_LOADED},
        {"no memory for a conversion header", posix::FAULT_CONVERTER_HEADER, NOT_LOADED},
        {"the header cannot be prepared", posix::FAULT_CONVERTER_PREPARE, NOT_LOADED},
        {"the header cannot be unprepared", posix::FAULT_CONVERTER_UNPREPARE, NOT_LOADED},
        {"the converter cannot close", posix::FAULT_CONVERTER_CLOSE, NOT_LOADED},
        {"the conversion gives up", posix::FAULT_CONVERTER_RUN, NOT_LOADED},
        {"no device buffer", posix::FAULT_BUFFER_REFUSED, NO_BUFFER},
        {"the lock fails", posix::FAULT_LOCK_REFUSED, SILENT_BUFFER},
        {"the lock comes in two regions", posix::FAULT_LOCK_SPLIT, PLAYS_WHOLE},
        {"nothing fails", 0, PLAYS_WHOLE},
    };
    // Each case fails only what it names: every fault a bit of its own, or a
    // case would pass on another fault's failure.
    std::uint32_t named = 0;
    for (const auto& c : cases) {
        EXPECT_EQ(c.faults & (c.faults - 1), 0u) << c.what;
        EXPECT_EQ(named & c.faults, 0u) << c.what << ": the bit of another fault";
        named |= c.faults;
    }
    // Long enough that the reader refills its buffer on the way.
    std::vector<std::int16_t> samples;
    fs::path wav = callout("pullup.wav", 40000, &samples);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        posix::clear_windows();
        posix::add_window("", "FS98MAIN");
        SoundBuffer* s = nullptr;
        {
            Faults faults(c.faults);
            create_sound_device();
            s = sound_device != nullptr ? new SoundBuffer(wav.c_str()) : nullptr;
        }
        std::vector<std::string> silent;
        posix::set_play_listener([&](const posix::PlayReport& r) {
            if (r.result == "silent")
                silent.push_back(r.sound);
        });
        if (c.outcome == NO_DEVICE) {
            EXPECT_EQ(sound_device, nullptr);
        } else {
            ASSERT_NE(s, nullptr);
            EXPECT_EQ(s->loaded, c.outcome == NOT_LOADED ? 0 : 1);
            EXPECT_EQ(s->device_buffer != nullptr, c.outcome == SILENT_BUFFER || c.outcome == PLAYS_WHOLE);
            if (c.outcome == NOT_LOADED) {
                EXPECT_EQ(s->sample_data, nullptr);
                EXPECT_EQ(s->data_size, 0u);
            }
            if (c.faults == posix::FAULT_LOCK_SPLIT) {
                EXPECT_GT(s->locked_bytes[1], 0u) << "the second region was not handed out";
            }
            s->play(0, 0);
            if (c.outcome == NOT_LOADED || c.outcome == NO_BUFFER) {
                EXPECT_EQ(silent, std::vector<std::string>{"pullup"});
            } else {
                ASSERT_FALSE(posix::played_sounds().empty());
                const std::vector<std::int16_t>& heard = *posix::played_sounds().back().samples;
                if (c.outcome == PLAYS_WHOLE)
                    EXPECT_EQ(heard, samples);
                else
                    EXPECT_EQ(heard, std::vector<std::int16_t>(samples.size(), 0)) << "an unwritten buffer is silent";
            }
            delete s;
            if (c.outcome == PLAYS_WHOLE || c.outcome == SILENT_BUFFER) {
                EXPECT_TRUE(posix::played_sounds().back().cut) << "the call-out plays on after its sound went";
            }
        }
        posix::set_play_listener(nullptr);
        release_sound_device();
        posix::clear_windows();
    }
    fs::remove_all(wav.parent_path());
}

// A system short of memory may refuse any one allocation on the way from
// the host's window to a playing call-out: the device, the sound, the file
// reader, the format, the raw and the converted samples, the converter and
// its conversion, the device buffer, the shrink of the samples to their
// size. Each is refused in turn; whichever it is, the pilot hears the whole
// call-out or silence, nothing is left open, and the sound is released
// cleanly (the sanitizer build runs this too).
TEST(SoundFaults, AnyOneAllocationRefusedEndsInAWholeSoundOrSilence) {
    enum Outcome { NO_DEVICE, NO_SOUND, NOT_LOADED, NO_BUFFER, PLAYS_WHOLE };
    const char* names[] = {"no device", "no sound", "not loaded", "no device buffer", "plays whole"};
    std::vector<std::int16_t> samples;
    // Long enough that the reader refills its buffer on the way.
    fs::path wav = callout("pullup.wav", 40000, &samples);
    std::vector<int> seen(5, 0);
    bool whole_without_failure = false;
    for (std::uint32_t n = 1; n < 100 && !whole_without_failure; ++n) {
        SCOPED_TRACE("allocation " + std::to_string(n) + " refused");
        posix::clear_windows();
        posix::add_window("", "FS98MAIN");
        posix::fail_allocation(n);
        create_sound_device();
        SoundBuffer* s = load_sound(wav.c_str());
        const bool refused = !posix::allocation_failure_pending();
        posix::fail_allocation(0);
        std::vector<std::string> silent;
        posix::set_play_listener([&](const posix::PlayReport& r) {
            if (r.result == "silent")
                silent.push_back(r.sound);
        });
        Outcome outcome = PLAYS_WHOLE;
        if (sound_device == nullptr) {
            outcome = NO_DEVICE;
            EXPECT_EQ(s, nullptr);
        } else if (s == nullptr) {
            outcome = NO_SOUND;
        } else {
            if (s->loaded == 0) {
                outcome = NOT_LOADED;
                EXPECT_EQ(s->sample_data, nullptr);
                EXPECT_EQ(s->data_size, 0u);
            } else if (s->device_buffer == nullptr) {
                outcome = NO_BUFFER;
            }
            if (s->loaded != 0) {
                // Said to be loaded (as `panelhost wave` reports it, with its
                // length): every sample is there, whether a buffer came or not.
                EXPECT_NE(s->sample_data, nullptr);
                EXPECT_EQ(s->data_size, samples.size() * 2);
            }
            s->play(0, 0);
            if (outcome == PLAYS_WHOLE) {
                ASSERT_FALSE(posix::played_sounds().empty());
                EXPECT_EQ(*posix::played_sounds().back().samples, samples);
                EXPECT_EQ(s->data_size, samples.size() * 2);
            } else {
                EXPECT_EQ(silent, std::vector<std::string>{"pullup"});
            }
        }
        ++seen[outcome];
        whole_without_failure = !refused;
        if (!refused) {
            EXPECT_EQ(outcome, PLAYS_WHOLE) << "nothing was refused, yet: " << names[outcome];
        }
        posix::set_play_listener(nullptr);
        release_sound(s);
        release_sound_device();
        posix::clear_windows();
    }
    EXPECT_TRUE(whole_without_failure) << "the allocations never ran out";
    // Every way the pilot can be left without the call-out was reached.
    for (Outcome o : {NO_DEVICE, NO_SOUND, NOT_LOADED, NO_BUFFER})
        EXPECT_GT(seen[o], 0) << names[o];
    fs::remove_all(wav.parent_path());
}

// The loader measures the file with three seeks (where it is, the end, and
// back); a reader may fail any one of them. Whichever fails, the sound does
// not load and keeps nothing; once none fails it loads whole.
TEST(SoundFaults, AnyOneSeekRefusedLeavesTheSoundUnloaded) {
    std::vector<std::int16_t> samples;
    fs::path wav = callout("alt.wav", 100, &samples);
    int refused = 0;
    bool loaded = false;
    for (std::uint32_t n = 1; n < 10 && !loaded; ++n) {
        SCOPED_TRACE("seek " + std::to_string(n) + " refused");
        posix::fail_seek(n);
        SoundBuffer s(wav.c_str());
        posix::fail_seek(0);
        loaded = s.loaded == 1;
        if (loaded) {
            ASSERT_EQ(s.data_size, samples.size() * 2);
            EXPECT_EQ(std::memcmp(s.sample_data, samples.data(), s.data_size), 0);
        } else {
            EXPECT_EQ(s.sample_data, nullptr);
            EXPECT_EQ(s.data_size, 0u);
            ++refused;
        }
    }
    EXPECT_TRUE(loaded) << "the seeks never ran out";
    EXPECT_GT(refused, 0) << "no refused seek reached the loader";
    fs::remove_all(wav.parent_path());
}

// The name a sound is recorded under: its file name without extension, cut
// to fit, whatever the path looks like.
TEST(SoundFaults, NamesWithoutExtensionOrTooLongAreCut) {
    struct Case {
        std::string file;
        std::string name;
    } cases[] = {
        {"noextension", "noextension"},
        {"two.dots.wav", "two.dots"},
        {std::string(60, 'n') + ".wav", std::string(31, 'n')},
        {".wav", ""},
    };
    for (const auto& c : cases) {
        std::vector<std::int16_t> samples;
        fs::path wav = callout(c.file, 10, &samples);
        SoundBuffer s(wav.c_str());
        EXPECT_EQ(std::string(s.name), c.name) << c.file;
        EXPECT_EQ(s.loaded, 1) << c.file;
        fs::remove_all(wav.parent_path());
    }
    // The name comes from the path alone, whether or not a file is there:
    // Windows paths with a drive, a folder with a dot, no extension.
    struct PathCase {
        const char* path;
        const char* name;
    } paths[] = {
        {"C:\\FS2000\\Gauges\\KORVANEL\\sink_rate.wav", "sink_rate"},
        {"D:alt.wav", "alt"},
        {"gauges\\KORVANEL.v2\\ap_warn", "ap_warn"},
        {"sounds/terrain.wav", "terrain"},
    };
    for (const auto& c : paths) {
        SoundBuffer s(c.path);
        EXPECT_STREQ(s.name, c.name) << c.path;
        EXPECT_EQ(s.loaded, 0) << c.path;
    }
}

}  // namespace
