// `panelhost wave`: what a person checking a WAV file sees.
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>
#include <string>

#include "tests/sound/temp_dir.h"
#include "tests/sound/wave_bytes.h"

namespace fs = std::filesystem;
using namespace wavebytes;

namespace {

struct CommandRun {
    int status;
    std::string out;
};

// Runs panelhost with `args`; standard error goes along with the output.
CommandRun panelhost(const std::string& args) {
    std::string command = std::string(PANELHOST_PATH) + " " + args + " 2>&1";
    CommandRun r{-1, {}};
    std::FILE* p = ::popen(command.c_str(), "r");
    if (p == nullptr)
        return r;
    char buf[4096];
    std::size_t n;
    while ((n = std::fread(buf, 1, sizeof buf, p)) > 0)
        r.out.append(buf, n);
    int st = ::pclose(p);
    r.status = WIFEXITED(st) ? WEXITSTATUS(st) : -1;
    return r;
}


}  // namespace

TEST(WaveCommand, ALoadedFileShowsBothFormatsAndWritesItsSamples) {
    TempDir t("wave-cmd");
    Bytes data;
    for (int i = 0; i < 8000; ++i)
        data.push_back(static_cast<std::uint8_t>(i));   // 8-bit mono, one second at 8 kHz
    write_file(t.dir / "a.wav", riff({{"fmt ", pcm_fmt(1, 8000, 8)}, {"data", data}}));

    CommandRun r = panelhost("wave " + (t.dir / "a.wav").string() + " --json --pcm " + (t.dir / "a.raw").string());
    ASSERT_EQ(r.status, 0) << r.out;
    auto j = nlohmann::json::parse(r.out);
    EXPECT_EQ(j["loaded"], true);
    EXPECT_EQ(j["source"]["bits_per_sample"], 8);
    EXPECT_EQ(j["source"]["encoding"], "PCM");
    EXPECT_EQ(j["target"]["bits_per_sample"], 16);
    EXPECT_EQ(j["target"]["block_align"], 2);
    EXPECT_EQ(j["target"]["avg_bytes_per_sec"], 16000);
    EXPECT_EQ(j["bytes"], 16000);
    EXPECT_DOUBLE_EQ(j["seconds"].get<double>(), 1.0);
    Bytes pcm = read_file(t.dir / "a.raw");
    ASSERT_EQ(pcm.size(), 16000u);
    // 8-bit 0x00 is the most negative sample, 0x80 silence.
    EXPECT_EQ(pcm[0] | pcm[1] << 8, 0x8000);
    EXPECT_EQ(pcm[256] | pcm[257] << 8, 0x0000);

    CommandRun text = panelhost("wave " + (t.dir / "a.wav").string());
    EXPECT_EQ(text.status, 0);
    EXPECT_NE(text.out.find("loaded"), std::string::npos);
    EXPECT_NE(text.out.find("16000 bytes, 1.000 s"), std::string::npos) << text.out;
}

TEST(WaveCommand, AFileThatDoesNotLoadIsExplained) {
    TempDir t("wave-cmd");
    Bytes frames(16, 0);
    struct Case {
        const char* name;
        Bytes file;
        const char* reason;   // words the explanation must hold
    } cases[] = {
        {"text.wav", Bytes{'h', 'e', 'l', 'l', 'o', ' ', 'w', 'o', 'r', 'l', 'd', '!'}, "starts with \"hell\""},
        {"avi.wav", riff({{"fmt ", pcm_fmt(1, 8000, 16)}}, "AVI "), "its RIFF form is \"AVI \""},
        {"nofmt.wav", riff({{"data", frames}}), "no \"fmt \" chunk"},
        {"nodata.wav", riff({{"fmt ", pcm_fmt(1, 8000, 16)}}), "no \"data\" chunk"},
        {"align0.wav", riff({{"fmt ", fmt_body(1, 1, 8000, 0, 16)}, {"data", frames}}), "block align is 0"},
        {"big.wav", riff({{"fmt ", pcm_fmt(1, 8000, 16)}, {"data", frames, 1000000}}), "claims 1000000 bytes"},
        {"gsm.wav", riff({{"fmt ", fmt_body(0x31, 1, 8000, 65, 0, Bytes{0x40, 0x01})}, {"data", Bytes(65, 0)}}),
         "GSM 6.10 is not supported"},
        {"pcm12.wav", riff({{"fmt ", fmt_body(1, 1, 8000, 2, 12)}, {"data", frames}}), "12 bits"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        write_file(t.dir / c.name, c.file);
        fs::path raw = t.dir / "out.raw";
        CommandRun r = panelhost("wave " + (t.dir / c.name).string() + " --pcm " + raw.string());
        EXPECT_EQ(r.status, 1);
        EXPECT_NE(r.out.find("does not load"), std::string::npos) << r.out;
        EXPECT_NE(r.out.find(c.reason), std::string::npos) << r.out;
        EXPECT_FALSE(fs::exists(raw));

        CommandRun j = panelhost("wave " + (t.dir / c.name).string() + " --json");
        EXPECT_EQ(j.status, 1);
        auto doc = nlohmann::json::parse(j.out);
        EXPECT_EQ(doc["loaded"], false);
        EXPECT_NE(doc["reason"].get<std::string>().find(c.reason), std::string::npos);
    }
    CommandRun missing = panelhost("wave " + (t.dir / "missing.wav").string());
    EXPECT_EQ(missing.status, 1);
    EXPECT_NE(missing.out.find("No such file"), std::string::npos) << missing.out;
}

TEST(WaveCommand, CommandLineMistakesAreNamed) {
    struct Case {
        const char* args;
        int status;
        const char* says;
    } cases[] = {
        {"wave --help", 0, "usage: panelhost wave"},
        {"wave", 2, "which file?"},
        {"wave a.wav b.wav", 2, "one file at a time"},
        {"wave a.wav --pcm", 2, "--pcm needs a value (OUT.raw)"},
        {"wave a.wav --loud", 2, "unknown option '--loud'"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.args);
        CommandRun r = panelhost(c.args);
        EXPECT_EQ(r.status, c.status);
        EXPECT_NE(r.out.find(c.says), std::string::npos) << r.out;
    }
}

// Every encoding that loads here loads with exit status 0; those the Windows
// audio converter may refuse or decode otherwise carry a warning that names
// the file, the encoding and the command that re-encodes it as 16-bit PCM.
TEST(WaveCommand, EncodingsRiskyOnWindowsLoadWithAWarning) {
    TempDir t("wave-cmd");
    Bytes ms_block(256, 0);   // predictor 0, silence
    struct Case {
        const char* name;
        Bytes fmt;
        std::size_t data_bytes;
        const char* warning;   // the encoding the warning names; null: no warning
        const char* fix;       // the re-encoding the warning gives
    } cases[] = {
        {"pcm8.wav", pcm_fmt(1, 8000, 8), 100, nullptr, nullptr},
        {"pcm16.wav", pcm_fmt(2, 22050, 16), 400, nullptr, nullptr},
        {"ima.wav", fmt_body(0x11, 1, 8000, 512, 4, ima_adpcm_extra(1017)), 512, nullptr, nullptr},
        {"alaw.wav", fmt_body(6, 1, 8000, 1, 8, Bytes{}), 100, nullptr, nullptr},
        {"mulaw.wav", fmt_body(7, 1, 8000, 1, 8, Bytes{}), 100, nullptr, nullptr},
        {"pcm24.wav", pcm_fmt(1, 8000, 24), 300, "24-bit PCM", "sox %s -b 16 -e signed-integer OUT.wav"},
        {"pcm32.wav", pcm_fmt(2, 8000, 32), 400, "32-bit PCM", "sox %s -b 16 -e signed-integer OUT.wav"},
        {"float.wav", fmt_body(3, 1, 8000, 4, 32, Bytes{}), 400, "IEEE float",
         "sox %s -b 16 -e signed-integer OUT.wav"},
        {"msadpcm.wav", fmt_body(2, 1, 8000, 256, 4, ms_adpcm_extra(500)), 256, "Microsoft ADPCM",
         "sox %s -b 16 -e signed-integer OUT.wav"},
        {"ext24.wav", fmt_body(0xFFFE, 1, 8000, 3, 24, extensible_extra(24, 0x4, 1)), 300,
         "WAVE_FORMAT_EXTENSIBLE (24-bit PCM)", "sox %s -b 16 -e signed-integer OUT.wav"},
        {"ext_float.wav", fmt_body(0xFFFE, 2, 8000, 8, 32, extensible_extra(32, 0x3, 3)), 800,
         "WAVE_FORMAT_EXTENSIBLE (32-bit IEEE float)", "sox %s -b 16 -e signed-integer OUT.wav"},
        // More than two channels: sox writes plain PCM only when told to.
        {"ext16_4ch.wav", fmt_body(0xFFFE, 4, 8000, 8, 16, extensible_extra(16, 0x33, 1)), 800,
         "WAVE_FORMAT_EXTENSIBLE (16-bit PCM)", "sox %s -t wavpcm -b 16 -e signed-integer OUT.wav"},
        // A name the shell would split is quoted in the command.
        {"my call.wav", pcm_fmt(1, 8000, 24), 300, "24-bit PCM", "sox '%s' -b 16 -e signed-integer OUT.wav"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string path = (t.dir / c.name).string();
        ASSERT_TRUE(write_file(path, riff({{"fmt ", c.fmt}, {"data", Bytes(c.data_bytes, 0)}})));
        CommandRun text = panelhost("wave '" + path + "'");
        CommandRun json = panelhost("wave '" + path + "' --json");
        ASSERT_EQ(text.status, 0) << text.out;
        ASSERT_EQ(json.status, 0) << json.out;
        auto j = nlohmann::json::parse(json.out);
        EXPECT_EQ(j["loaded"], true);
        if (c.warning == nullptr) {
            EXPECT_EQ(text.out.find("warning"), std::string::npos) << text.out;
            EXPECT_FALSE(j.contains("warning")) << json.out;
            continue;
        }
        char fix[512];
        std::snprintf(fix, sizeof fix, c.fix, path.c_str());
        for (const std::string& said : {text.out, j.value("warning", std::string())}) {
            EXPECT_NE(said.find(path + " is " + c.warning + ": "), std::string::npos) << said;
            EXPECT_NE(said.find("Re-encode it as 16-bit PCM, e.g. " + std::string(fix)), std::string::npos) << said;
        }
        EXPECT_NE(text.out.find("panelhost wave: warning: "), std::string::npos) << text.out;
    }
}
