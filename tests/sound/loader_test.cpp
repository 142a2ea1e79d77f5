// The WAV loader: every encoding a user may drop in converts to the same
// 16-bit samples as sox decodes; damaged files fail cleanly and leave nothing
// behind.
#include <dirent.h>
#include <unistd.h>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <gtest/gtest.h>
#include <limits>
#include <string>
#include <vector>

#include "platform/posix/posix_host.h"
#include "sound/sound.h"
#include "tests/sound/wave_bytes.h"

namespace fs = std::filesystem;
using namespace wavebytes;

namespace {

// A folder of its own for each test, removed at its end.
class Loader : public ::testing::Test {
protected:
    fs::path dir;
    void SetUp() override {
        dir = fs::temp_directory_path() /
              ("sound-loader-" + std::to_string(::getpid()) + "-" +
               ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(dir);
        fs::create_directories(dir);
    }
    void TearDown() override {
        std::error_code ec;
        fs::remove_all(dir, ec);
    }
    fs::path file(const std::string& name, const Bytes& bytes) {
        fs::path p = dir / name;
        EXPECT_TRUE(write_file(p, bytes));
        return p;
    }
    // Runs a shell command in the test's folder; fails the test if it fails.
    void sh(const std::string& command) {
        std::string full = "cd '" + dir.string() + "' && " + command + " 2>/dev/null";
        ASSERT_EQ(std::system(full.c_str()), 0) << command;
    }
};

std::vector<std::int16_t> samples_of(const SoundBuffer& s) {
    std::vector<std::int16_t> v(s.data_size / 2);
    if (!v.empty())
        std::memcpy(v.data(), s.sample_data, v.size() * 2);
    return v;
}

std::vector<std::int16_t> raw16(const fs::path& p) {
    Bytes b = read_file(p);
    std::vector<std::int16_t> v(b.size() / 2);
    if (!v.empty())
        std::memcpy(v.data(), b.data(), v.size() * 2);
    return v;
}

int open_files() {
    int n = 0;
    if (DIR* d = ::opendir("/proc/self/fd")) {
        while (::readdir(d) != nullptr)
            ++n;
        ::closedir(d);
    }
    return n;
}

}  // namespace

// Every encoding, written by sox from the same signal, loads and matches
// sox's own decoding (without dither) sample for sample. The signal is loud
// enough to clip, with noise to reach every code.
TEST_F(Loader, EveryEncodingMatchesSoxSampleForSample) {
    sh("sox -R -n -r 22050 -c 2 -b 32 -e floating-point source.wav synth 1.5 sine 300:5000 whitenoise vol 1.05");
    sh("sox -R -n -r 8000 -c 1 -b 32 -e floating-point mono.wav synth 1.5 square 120 pinknoise vol 0.8");
    struct Case {
        const char* name;
        const char* source;
        const char* sox_options;   // the encoding as sox writes it
        std::uint16_t format_tag;  // as the file says
    } cases[] = {
        {"pcm8", "source.wav", "-b 8 -e unsigned-integer", 1},
        {"pcm16", "source.wav", "-b 16 -e signed-integer", 1},
        {"pcm24", "source.wav", "-t wavpcm -b 24 -e signed-integer", 1},
        {"pcm32", "source.wav", "-t wavpcm -b 32 -e signed-integer", 1},
        {"float32", "source.wav", "-b 32 -e floating-point", 3},
        {"float64", "source.wav", "-b 64 -e floating-point", 3},
        {"alaw", "source.wav", "-e a-law", 6},
        {"mulaw", "source.wav", "-e u-law", 7},
        {"ima", "source.wav", "-e ima-adpcm", 0x11},
        {"ima_mono", "mono.wav", "-e ima-adpcm", 0x11},
        {"msadpcm", "source.wav", "-e ms-adpcm", 2},
        {"msadpcm_mono", "mono.wav", "-e ms-adpcm", 2},
        {"msadpcm_3ch", "source.wav", "-c 3 -e ms-adpcm", 2},
        {"ext_pcm24", "source.wav", "-b 24 -e signed-integer", 0xFFFE},
        {"ext_pcm32", "source.wav", "-b 32 -e signed-integer", 0xFFFE},
        {"ext_pcm16_4ch", "source.wav", "-c 4 -b 16", 0xFFFE},
        {"pcm8_mono_11k", "mono.wav", "-r 11025 -b 8 -e unsigned-integer", 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::string wav = std::string(c.name) + ".wav";
        sh(std::string("sox -R -D ") + c.source + " " + c.sox_options + " " + wav);
        sh("sox -D " + wav + " -t raw -e signed-integer -b 16 " + c.name + ".raw");
        Bytes bytes = read_file(dir / wav);
        ASSERT_GT(bytes.size(), 22u);
        ASSERT_EQ(bytes[20] | bytes[21] << 8, c.format_tag) << "sox wrote another format than the case expects";

        SoundBuffer s((dir / wav).c_str());
        ASSERT_EQ(s.loaded, 1);
        auto ours = samples_of(s);
        auto reference = raw16(dir / (std::string(c.name) + ".raw"));
        ASSERT_FALSE(reference.empty());
        // ADPCM files end in a whole block: sox stops at the length the file
        // states in its "fact" chunk, which the loader (like the Windows
        // converter) does not read. Every sample sox gives must agree.
        if (c.format_tag == 2 || c.format_tag == 0x11)
            ASSERT_GE(ours.size(), reference.size());
        else
            ASSERT_EQ(ours.size(), reference.size());
        std::size_t first_difference = reference.size();
        for (std::size_t i = 0; i < reference.size(); ++i) {
            if (ours[i] != reference[i]) {
                first_difference = i;
                break;
            }
        }
        EXPECT_EQ(first_difference, reference.size())
            << "sample " << first_difference << ": ours " << ours[first_difference] << ", sox "
            << reference[first_difference];
    }

    // sox writes float as plain IEEE float whatever the channels; the same
    // samples wrapped in an extensible format (4 channels, float sub-format).
    sh("sox -R -D source.wav -c 4 -t raw -e floating-point -b 32 float4.raw");
    // Front left, right, back left, right.
    Bytes ext = extensible_extra(32, 0x33, 3);
    auto wav = file("ext_float.wav",
                    riff({{"fmt ", fmt_body(0xFFFE, 4, 22050, 16, 32, ext)}, {"data", read_file(dir / "float4.raw")}}));
    sh("sox -D ext_float.wav -t raw -e signed-integer -b 16 ext_float.raw");
    SoundBuffer s(wav.c_str());
    ASSERT_EQ(s.loaded, 1);
    EXPECT_EQ(samples_of(s), raw16(dir / "ext_float.raw"));
}

// The target format keeps the source's channels and rate: 16 bits, block
// align channels x 2, bytes per second block align x rate, no extra data.
TEST_F(Loader, TheTargetFormatKeepsChannelsAndRate) {
    struct Case {
        const char* name;
        std::uint16_t channels;
        std::uint32_t rate;
        std::uint16_t bits;
    } cases[] = {
        {"8-bit mono", 1, 11025, 8},
        {"8-bit stereo", 2, 22050, 8},
        {"16-bit mono", 1, 44100, 16},
        {"24-bit 6 channels", 6, 48000, 24},
        {"32-bit mono odd rate", 1, 7777, 32},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::uint32_t frames = 100;
        Bytes data(frames * c.channels * c.bits / 8, 0x80);
        auto p = file("f.wav", riff({{"fmt ", pcm_fmt(c.channels, c.rate, c.bits)}, {"data", data}}));
        SoundBuffer s(p.c_str());
        ASSERT_EQ(s.loaded, 1);
        EXPECT_EQ(s.wave_format.format_tag, 1);
        EXPECT_EQ(s.wave_format.channels, c.channels);
        EXPECT_EQ(s.wave_format.samples_per_sec, c.rate);
        EXPECT_EQ(s.wave_format.bits_per_sample, 16);
        EXPECT_EQ(s.wave_format.block_align, c.channels * 2);
        EXPECT_EQ(s.wave_format.avg_bytes_per_sec, c.channels * 2 * c.rate);
        EXPECT_EQ(s.wave_format.extra_size, 0);
        EXPECT_EQ(s.data_size, frames * c.channels * 2);
    }
}

TEST_F(Loader, SixteenBitPcmComesOutUnchanged) {
    Bytes data;
    for (int i = 0; i < 1000; ++i)
        put16(data, static_cast<std::uint16_t>(i * 977 - 32768));
    auto p = file("f.wav", riff({{"fmt ", pcm_fmt(2, 22050, 16)}, {"data", data}}));
    SoundBuffer s(p.c_str());
    ASSERT_EQ(s.loaded, 1);
    ASSERT_EQ(s.data_size, data.size());
    EXPECT_EQ(std::memcmp(s.sample_data, data.data(), data.size()), 0);
}

TEST_F(Loader, ATrailingPartialBlockIsDropped) {
    // 16-bit stereo: 4-byte blocks; 10 blocks and 3 bytes more.
    Bytes data(43, 0x11);
    auto p = file("f.wav", riff({{"fmt ", pcm_fmt(2, 8000, 16)}, {"data", data}}));
    SoundBuffer s(p.c_str());
    ASSERT_EQ(s.loaded, 1);
    EXPECT_EQ(s.data_size, 40u);
}

// The reader finds chunks where they are, skips what it does not need
// (chunks before "fmt ", odd-sized chunks and their pad byte, a "fmt " chunk
// longer than its fields) and is not bounded by a chunk when it reads.
TEST_F(Loader, ChunksAreFoundWhereverTheyAre) {
    Bytes one_frame = {0x34, 0x12};
    Bytes fmt_long = pcm_fmt(1, 8000, 16);
    put32(fmt_long, 0xDEADBEEF);   // 4 bytes the loader does not read
    struct Case {
        const char* name;
        Bytes file;
    } cases[] = {
        {"list chunk first", riff({{"LIST", {'I', 'N', 'F', 'O'}}, {"fmt ", pcm_fmt(1, 8000, 16)}, {"data", one_frame}})},
        {"odd chunk with its pad byte",
         riff({{"fmt ", pcm_fmt(1, 8000, 16)}, {"junk", {1, 2, 3, 4, 5}}, {"data", one_frame}})},
        {"long fmt chunk", riff({{"fmt ", fmt_long}, {"data", one_frame}})},
        {"fact chunk between", riff({{"fmt ", pcm_fmt(1, 8000, 16)}, {"fact", {1, 0, 0, 0}}, {"data", one_frame}})},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto p = file("f.wav", c.file);
        SoundBuffer s(p.c_str());
        ASSERT_EQ(s.loaded, 1);
        ASSERT_EQ(s.data_size, 2u);
        EXPECT_EQ(samples_of(s)[0], 0x1234);
    }
}

// A non-PCM format's extra-size field is the two bytes after the first 16 of
// "fmt ", wherever they lie: with a 16-byte chunk, the start of the next
// chunk's id.
TEST_F(Loader, TheExtraSizeIsReadPastAShortFormatChunk) {
    Bytes one_float(4, 0);
    // IEEE float with a 16-byte "fmt " chunk.
    Bytes fmt16 = fmt_body(3, 1, 8000, 4, 32);
    // Followed by a chunk whose id starts with two zero bytes: the extra size
    // reads 0 and the file loads.
    auto zero = file("zero.wav", riff({{"fmt ", fmt16}, {std::string("\0\0zz", 4), {}}, {"data", one_float}}));
    SoundBuffer loads(zero.c_str());
    EXPECT_EQ(loads.loaded, 1);
    // Followed by "data": the extra size reads "da" (24932 bytes), more than
    // the file holds: the load fails.
    auto da = file("da.wav", riff({{"fmt ", fmt16}, {"data", one_float}}));
    SoundBuffer fails(da.c_str());
    EXPECT_EQ(fails.loaded, 0);
}

// Files that must not load, and load nothing: no samples kept, no file left
// open.
TEST_F(Loader, DamagedAndUnsupportedFilesFailCleanly) {
    Bytes frames(16, 0);
    Bytes ima_extra = ima_adpcm_extra(1017);   // a 512-byte mono block holds 1017 samples
    Bytes ima_wrong_extra = ima_adpcm_extra(1000);
    Bytes ms_extra = ms_adpcm_extra(500);
    Bytes ms_block(256, 0);
    ms_block[0] = 7;          // predictor 7 of a 7-entry table
    Bytes ext_alaw = extensible_extra(8, 0, 6);   // A-law sub-format

    // IMA ADPCM format data said to be 20 bytes, of which the file holds 4.
    Bytes format_data_cut;
    put(format_data_cut, "RIFF");
    put32(format_data_cut, 4 + 8 + 22);
    put(format_data_cut, "WAVE");
    put(format_data_cut, "fmt ");
    put32(format_data_cut, 38);
    put(format_data_cut, fmt_body(0x11, 1, 8000, 512, 4));
    put16(format_data_cut, 20);
    put(format_data_cut, Bytes(4, 0));

    // The file ends 4 bytes into a 16-byte data chunk.
    Bytes truncated = riff({{"fmt ", pcm_fmt(1, 8000, 16)}, {"data", Bytes(4, 0), 16}});

    struct Case {
        const char* name;
        Bytes file;
    } cases[] = {
        {"empty file", {}},
        {"not RIFF", riff({{"fmt ", pcm_fmt(1, 8000, 16)}, {"data", frames}}, "WAVE", "RIFX")},
        {"RIFF of another form", riff({{"fmt ", pcm_fmt(1, 8000, 16)}, {"data", frames}}, "AVI ")},
        {"no fmt chunk", riff({{"data", frames}})},
        {"no data chunk", riff({{"fmt ", pcm_fmt(1, 8000, 16)}})},
        {"data before fmt", riff({{"data", frames}, {"fmt ", pcm_fmt(1, 8000, 16)}})},
        {"fmt cut short by the end of the file", riff({{"fmt ", {1, 0, 1, 0, 0x40}}})},
        {"float format ending with the file before its data size", riff({{"fmt ", fmt_body(3, 1, 8000, 4, 32)}})},
        {"format data cut by the end of the file", format_data_cut},
        {"block align 0", riff({{"fmt ", fmt_body(1, 1, 8000, 0, 16)}, {"data", frames}})},
        {"data claims more than the file holds", riff({{"fmt ", pcm_fmt(1, 8000, 16)}, {"data", frames, 0x7FFFFFF0}})},
        {"data size 0xFFFFFFFF", riff({{"fmt ", pcm_fmt(1, 8000, 16)}, {"data", frames, 0xFFFFFFFF}})},
        {"file cut inside data", truncated},
        {"empty data", riff({{"fmt ", pcm_fmt(1, 8000, 16)}, {"data", {}}})},
        {"less than one block", riff({{"fmt ", pcm_fmt(2, 8000, 16)}, {"data", {1, 2, 3}}})},
        {"12-bit PCM", riff({{"fmt ", fmt_body(1, 1, 8000, 2, 12)}, {"data", frames}})},
        {"0 channels", riff({{"fmt ", fmt_body(1, 0, 8000, 2, 16)}, {"data", frames}})},
        {"PCM block align not channels x bytes", riff({{"fmt ", fmt_body(1, 2, 8000, 2, 16)}, {"data", frames}})},
        {"GSM 6.10", riff({{"fmt ", fmt_body(0x31, 1, 8000, 65, 0, Bytes{0x40, 0x01})}, {"data", Bytes(65, 0)}})},
        {"MPEG layer 3", riff({{"fmt ", fmt_body(0x55, 1, 8000, 1, 0, Bytes(12, 0))}, {"data", frames}})},
        {"extensible A-law", riff({{"fmt ", fmt_body(0xFFFE, 1, 8000, 1, 8, ext_alaw)}, {"data", frames}})},
        {"IMA ADPCM with the wrong samples per block",
         riff({{"fmt ", fmt_body(0x11, 1, 8000, 512, 4, ima_wrong_extra)}, {"data", Bytes(512, 0)}})},
        {"IMA ADPCM without samples per block", riff({{"fmt ", fmt_body(0x11, 1, 8000, 512, 4, Bytes{})},
                                                      {"data", Bytes(512, 0)}})},
        {"MS ADPCM block naming a predictor beyond the table",
         riff({{"fmt ", fmt_body(2, 1, 8000, 256, 4, ms_extra)}, {"data", ms_block}})},
    };
    // The IMA case with the right samples per block loads: the cases above
    // fail for the reason they name.
    {
        auto ok = file("ima_ok.wav", riff({{"fmt ", fmt_body(0x11, 1, 8000, 512, 4, ima_extra)}, {"data", Bytes(512, 0)}}));
        SoundBuffer s(ok.c_str());
        ASSERT_EQ(s.loaded, 1);
        EXPECT_EQ(s.data_size, 1017u * 2);
        Bytes good_ms_block(256, 0);
        auto ms_ok = file("ms_ok.wav", riff({{"fmt ", fmt_body(2, 1, 8000, 256, 4, ms_extra)}, {"data", good_ms_block}}));
        SoundBuffer m(ms_ok.c_str());
        ASSERT_EQ(m.loaded, 1);
        EXPECT_EQ(m.data_size, 500u * 2);
    }
    const int files_before = open_files();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto p = file("bad.wav", c.file);
        SoundBuffer s(p.c_str());
        EXPECT_EQ(s.loaded, 0);
        EXPECT_EQ(s.sample_data, nullptr);
        EXPECT_EQ(s.data_size, 0u);
        EXPECT_EQ(s.device_buffer, nullptr);
        EXPECT_EQ(open_files(), files_before);
    }
    SoundBuffer missing((dir / "missing.wav").c_str());
    EXPECT_EQ(missing.loaded, 0);
}

// A converter that gives up on the file after its header is prepared: the
// load fails and keeps nothing, and the header is unprepared while the
// buffers it names still exist (the stand-in reads them as it unprepares, so
// the sanitizer build reports a loader that frees them first).
TEST_F(Loader, AConversionThatFailsIsUnpreparedBeforeItsBuffersAreFreed) {
    Bytes ima_extra = ima_adpcm_extra(1017);
    struct Case {
        const char* name;
        Bytes file;
    } cases[] = {
        {"16-bit PCM", riff({{"fmt ", pcm_fmt(2, 22050, 16)}, {"data", Bytes(4000, 0x21)}})},
        {"IMA ADPCM", riff({{"fmt ", fmt_body(0x11, 1, 8000, 512, 4, ima_extra)}, {"data", Bytes(1024, 0x37)}})},
    };
    struct Refusing {
        Refusing() { platform::posix::set_faults(platform::posix::FAULT_CONVERTER_RUN); }
        ~Refusing() { platform::posix::set_faults(0); }
    };
    const int files_before = open_files();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto p = file("f.wav", c.file);
        {
            Refusing refusing;
            SoundBuffer s(p.c_str());
            EXPECT_EQ(s.loaded, 0);
            EXPECT_EQ(s.sample_data, nullptr);
            EXPECT_EQ(s.data_size, 0u);
            EXPECT_EQ(s.device_buffer, nullptr);
            EXPECT_EQ(open_files(), files_before);
        }
        // The same file loads once the converter takes it again.
        SoundBuffer again(p.c_str());
        EXPECT_EQ(again.loaded, 1);
    }
}

// Float samples beyond full scale clip; NaN is silence; the rounding is
// sox's, checked against it.
TEST_F(Loader, FloatEdgesClipAndRoundAsSox) {
    const float values[] = {0.0f,         1.0f,        -1.0f,        1.5f,        -1.5f,       0.5f,
                            -0.5f,        1.0f / 65536, -1.0f / 65536, 3.0f / 65536, 0.99999f,   -0.99999f,
                            1e-30f,       -1e-30f,     0.123456f,    -0.654321f,  32767.5f / 32768, -32768.5f / 32768};
    Bytes data;
    for (float v : values) {
        std::uint32_t bits;
        std::memcpy(&bits, &v, 4);
        put32(data, bits);
    }
    auto p = file("edges.wav", riff({{"fmt ", fmt_body(3, 1, 8000, 4, 32, Bytes{})}, {"data", data}}));
    sh("sox -D edges.wav -t raw -e signed-integer -b 16 edges.raw");
    SoundBuffer s(p.c_str());
    ASSERT_EQ(s.loaded, 1);
    EXPECT_EQ(samples_of(s), raw16(dir / "edges.raw"));

    Bytes nan_data;
    float nan = std::numeric_limits<float>::quiet_NaN();
    std::uint32_t nan_bits;
    std::memcpy(&nan_bits, &nan, 4);
    put32(nan_data, nan_bits);
    auto q = file("nan.wav", riff({{"fmt ", fmt_body(3, 1, 8000, 4, 32, Bytes{})}, {"data", nan_data}}));
    SoundBuffer n(q.c_str());
    ASSERT_EQ(n.loaded, 1);
    EXPECT_EQ(samples_of(n), std::vector<std::int16_t>{0});
}
