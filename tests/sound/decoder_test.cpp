// The converter's decoder on its own: formats it cannot decode are refused
// with the reason a person fixing the file needs, and damaged blocks of the
// formats it can decode give bounded samples, never a read past its tables
// or an arithmetic overflow (the sanitizer build runs these too).
#include <cstring>
#include <gtest/gtest.h>
#include <string>
#include <vector>

#include "platform/posix/wave_decode.h"
#include "tests/sound/wave_bytes.h"

using namespace wavebytes;
namespace posix = platform::posix;

namespace {

// A format record as the loader hands it over: the "fmt " fields, the size
// of the format data and the data itself.
struct Format {
    Bytes bytes;
    explicit Format(Bytes fmt) : bytes(std::move(fmt)) {
        if (bytes.size() == 16)
            put16(bytes, 0);   // plain PCM: no format data
    }
    const WaveFormat* get() const { return reinterpret_cast<const WaveFormat*>(bytes.data()); }
};

// Microsoft ADPCM format data with `pairs` coefficient pairs said and
// `given` of them present.
Bytes ms_extra(std::uint16_t samples_per_block, std::uint16_t pairs, std::uint16_t given) {
    Bytes b;
    put16(b, samples_per_block);
    put16(b, pairs);
    for (unsigned i = 0; i < given; ++i) {
        put16(b, 256);
        put16(b, 0);
    }
    return b;
}

std::vector<std::int16_t> decode(const Format& f, const Bytes& data) {
    posix::DecodePlan plan;
    std::string why;
    EXPECT_TRUE(posix::plan_decode(f.get(), &plan, &why)) << why;
    std::vector<std::int16_t> out(posix::decoded_bytes(plan, static_cast<std::uint32_t>(data.size())) / 2);
    EXPECT_TRUE(posix::decode(plan, data.data(), static_cast<std::uint32_t>(data.size()), out.data()));
    return out;
}

}  // namespace

TEST(Decoder, FormatsItCannotDecodeAreRefusedWithTheReason) {
    Bytes odd_guid = extensible_extra(16, 0x4, 1);
    odd_guid.back() ^= 0xFF;
    struct Case {
        const char* what;
        Bytes fmt;
        const char* reason;   // null: decoded
    } cases[] = {
        {"16-bit PCM", pcm_fmt(2, 8000, 16), nullptr},
        {"IMA ADPCM, three channels", fmt_body(0x11, 3, 8000, 24, 4, ima_adpcm_extra(9)), nullptr},
        {"Microsoft ADPCM, one pair", fmt_body(2, 1, 8000, 256, 4, ms_extra(500, 1, 1)), nullptr},
        {"a rate of 0", fmt_body(1, 1, 0, 2, 16), "sample rate of 0"},
        {"0 channels", fmt_body(1, 0, 8000, 2, 16), "0 channels"},
        {"block align 0", fmt_body(1, 1, 8000, 0, 16), "block align of 0"},
        {"extensible without its data", fmt_body(0xFFFE, 1, 8000, 2, 16, Bytes(10, 0)),
         "needs 22 bytes of format data, this one has 10"},
        {"extensible of an unknown family", fmt_body(0xFFFE, 1, 8000, 2, 16, odd_guid), "not a standard wave encoding"},
        {"extensible mu-law", fmt_body(0xFFFE, 1, 8000, 1, 8, extensible_extra(8, 0x4, 7)),
         "extensible mu-law is not supported (only PCM and IEEE float)"},
        {"16-bit float", fmt_body(3, 1, 8000, 2, 16, Bytes{}), "IEEE float with 16 bits per sample"},
        {"float of another frame", fmt_body(3, 1, 8000, 2, 32, Bytes{}), "block align 2 does not match 1 channels of 32 bits"},
        {"16-bit A-law", fmt_body(6, 1, 8000, 2, 16, Bytes{}), "A-law needs 8 bits per sample, not 16"},
        {"4-bit mu-law", fmt_body(7, 1, 8000, 1, 4, Bytes{}), "mu-law needs 8 bits per sample, not 4"},
        {"3-bit IMA ADPCM", fmt_body(0x11, 1, 8000, 512, 3, ima_adpcm_extra(1017)), "IMA ADPCM needs 4 bits per sample, not 3"},
        {"IMA ADPCM without format data", fmt_body(0x11, 1, 8000, 512, 4, Bytes{}), "needs the samples per block"},
        {"IMA ADPCM with half its samples per block", fmt_body(0x11, 1, 8000, 512, 4, Bytes{0xF9}),
         "needs the samples per block"},
        {"IMA ADPCM block under its header", fmt_body(0x11, 2, 8000, 4, 4, ima_adpcm_extra(1)),
         "block align 4 is not a header plus whole 4-byte words for 2 channels"},
        {"IMA ADPCM block of part words", fmt_body(0x11, 1, 8000, 514, 4, ima_adpcm_extra(1021)),
         "block align 514 is not a header plus whole 4-byte words"},
        // Three channels: the headers take 12 bytes, then words of 12. Each of these blocks
        // says samples per block that its (wrong) size would give if taken at its word.
        {"IMA ADPCM, three channels, a block under its headers", fmt_body(0x11, 3, 8000, 8, 4, ima_adpcm_extra(1)),
         "block align 8 is not a header plus whole 4-byte words for 3 channels"},
        {"IMA ADPCM, three channels, a byte past the headers", fmt_body(0x11, 3, 8000, 13, 4, ima_adpcm_extra(1)),
         "block align 13 is not a header plus whole 4-byte words for 3 channels"},
        {"IMA ADPCM, three channels, part of a word", fmt_body(0x11, 3, 8000, 14, 4, ima_adpcm_extra(2)),
         "block align 14 is not a header plus whole 4-byte words for 3 channels"},
        {"8-bit Microsoft ADPCM", fmt_body(2, 1, 8000, 256, 8, ms_extra(500, 1, 1)), "Microsoft ADPCM needs 4 bits per sample, not 8"},
        {"Microsoft ADPCM, 17 channels", fmt_body(2, 17, 8000, 256, 4, ms_extra(500, 1, 1)), "more than 16 channels"},
        {"Microsoft ADPCM without coefficients", fmt_body(2, 1, 8000, 256, 4, Bytes{0xF4, 0x01}),
         "needs samples per block and coefficients"},
        {"Microsoft ADPCM, no pairs", fmt_body(2, 1, 8000, 256, 4, ms_extra(500, 0, 0)), "table of 0 pairs does not fit"},
        {"Microsoft ADPCM, 257 pairs", fmt_body(2, 1, 8000, 256, 4, ms_extra(500, 257, 257)), "table of 257 pairs"},
        {"Microsoft ADPCM, pairs missing", fmt_body(2, 1, 8000, 256, 4, ms_extra(500, 7, 3)), "table of 7 pairs does not fit"},
        {"Microsoft ADPCM block under its header", fmt_body(2, 2, 8000, 13, 4, ms_extra(2, 1, 1)),
         "block align 13 is smaller than the block header"},
        {"Microsoft ADPCM block not shared evenly", fmt_body(2, 3, 8000, 22, 4, ms_extra(2, 1, 1)),
         "block align 22 does not split evenly between 3 channels"},
        {"Microsoft ADPCM with the wrong samples per block", fmt_body(2, 1, 8000, 256, 4, ms_extra(400, 1, 1)),
         "blocks of 256 bytes hold 500 samples, the format says 400"},
        {"MPEG layer 3", fmt_body(0x55, 1, 8000, 1, 0, Bytes(12, 0)), "MPEG layer 3 is not supported"},
        {"an unknown tag", fmt_body(0x1234, 1, 8000, 2, 16, Bytes{}), "format 0x1234 is not supported"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        Format f(c.fmt);
        posix::DecodePlan plan;
        std::string why;
        const bool planned = posix::plan_decode(f.get(), &plan, &why);
        EXPECT_EQ(planned, c.reason == nullptr) << why;
        if (c.reason != nullptr) {
            EXPECT_NE(why.find(c.reason), std::string::npos) << why;
        }
        // The caller need not ask why.
        EXPECT_EQ(posix::plan_decode(f.get(), &plan, nullptr), planned);
    }
}

// An IMA ADPCM block header names its step by an index into the step table;
// a damaged one beyond the table decodes as its last step (whatever the
// channel, in pairs or alone), with every sample held at full scale.
TEST(Decoder, AnImaStepIndexBeyondTheTableIsHeldAtItsLast) {
    // Three channels: the first two decoded as a pair, the third alone.
    Format f(fmt_body(0x11, 3, 8000, 24, 4, ima_adpcm_extra(9)));
    auto block = [](std::uint8_t index) {
        Bytes b;
        for (int c = 0; c < 3; ++c) {
            put16(b, static_cast<std::uint16_t>(c == 1 ? -1000 : 1000));   // first sample
            b.push_back(index);
            b.push_back(0);
        }
        for (std::uint8_t code : {0x77, 0xFF, 0x70})   // up, down, and a mix, per channel
            for (int k = 0; k < 4; ++k)
                b.push_back(code);
        return b;
    };
    for (std::uint8_t damaged : {89, 200, 255}) {
        SCOPED_TRACE(int(damaged));
        const std::vector<std::int16_t> out = decode(f, block(damaged));
        EXPECT_EQ(out, decode(f, block(88)));
        ASSERT_EQ(out.size(), 27u);
        EXPECT_EQ(out[0], 1000);
        EXPECT_EQ(out[1], -1000);
        EXPECT_EQ(out[3], 32767) << "the first channel goes up a whole step";
        EXPECT_EQ(out[4], -32768) << "the second goes down a whole step";
    }
}

// A Microsoft ADPCM block whose step runs away (a damaged step and codes
// that keep growing it) holds the step where the next scaling still fits:
// the samples stay at full scale rather than wrapping round to silence.
TEST(Decoder, ARunawayMicrosoftAdpcmStepHoldsFullScale) {
    Format f(fmt_body(2, 1, 8000, 256, 4, ms_extra(500, 1, 1)));
    Bytes block;
    block.push_back(0);        // predictor 0: the previous sample
    put16(block, 0x7FFF);      // step
    put16(block, 0);           // latest sample
    put16(block, 0);           // the one before
    block.resize(256, 0x88);   // code -8 grows the step threefold each time
    const std::vector<std::int16_t> out = decode(f, block);
    ASSERT_EQ(out.size(), 500u);
    for (std::size_t i = 2; i < out.size(); ++i)
        ASSERT_EQ(out[i], -32768) << "sample " << i;
}

// Wide samples are narrowed to 16 bits with rounding, and a value that would
// round past the top is held there.
TEST(Decoder, WideSamplesRoundAndClipAtTheTop) {
    struct Case {
        const char* what;
        std::uint16_t tag, bits;
        Bytes sample;
        std::int16_t expected;
    } cases[] = {
        {"32-bit top", 1, 32, {0xFF, 0xFF, 0xFF, 0x7F}, 32767},
        {"32-bit just under the rounding", 1, 32, {0xFF, 0x7F, 0xFF, 0x7F}, 32767},
        {"32-bit bottom", 1, 32, {0x00, 0x00, 0x00, 0x80}, -32768},
        {"32-bit half a step", 1, 32, {0x00, 0x80, 0x00, 0x00}, 1},
        {"24-bit top", 1, 24, {0xFF, 0xFF, 0x7F}, 32767},
        {"24-bit bottom", 1, 24, {0x00, 0x00, 0x80}, -32768},
        {"64-bit float beyond full scale", 3, 64, {0, 0, 0, 0, 0, 0, 0x00, 0x40}, 32767},      // 2.0
        {"64-bit float below full scale", 3, 64, {0, 0, 0, 0, 0, 0, 0x00, 0xC0}, -32768},     // -2.0
        {"64-bit float half", 3, 64, {0, 0, 0, 0, 0, 0, 0xE0, 0x3F}, 16384},                  // 0.5
        {"64-bit NaN", 3, 64, {0, 0, 0, 0, 0, 0, 0xF8, 0x7F}, 0},
    };
    for (const auto& c : cases) {
        Format f(fmt_body(c.tag, 1, 8000, static_cast<std::uint16_t>(c.bits / 8), c.bits,
                          c.tag == 1 ? std::nullopt : std::optional<Bytes>(Bytes{})));
        EXPECT_EQ(decode(f, c.sample), std::vector<std::int16_t>{c.expected}) << c.what;
    }
}
