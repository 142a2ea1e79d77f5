#include "platform/posix/wave_decode.h"

#include <array>
#include <bit>
#include <cmath>
#include <cstdio>
#include <cstring>

namespace platform::posix {

namespace {

std::uint16_t rd16(const std::uint8_t* p) { return static_cast<std::uint16_t>(p[0] | p[1] << 8); }
std::int16_t rds16(const std::uint8_t* p) { return static_cast<std::int16_t>(rd16(p)); }
std::uint32_t rd32(const std::uint8_t* p) {
    return std::uint32_t(p[0]) | std::uint32_t(p[1]) << 8 | std::uint32_t(p[2]) << 16 | std::uint32_t(p[3]) << 24;
}

bool fail(std::string* why, const std::string& text) {
    if (why != nullptr)
        *why = text;
    return false;
}

// The tail that every WAVE_FORMAT_EXTENSIBLE sub-format GUID shares after its
// 32-bit format tag.
const std::uint8_t guid_tail[12] = {0x00, 0x00, 0x10, 0x00, 0x80, 0x00, 0x00, 0xAA, 0x00, 0x38, 0x9B, 0x71};

// A 32-bit sample to 16 bits, rounding half up and clipping at the top, the
// way sox narrows its samples.
std::int16_t narrow32(std::int32_t v) {
    if (v > 0x7FFF7FFF)
        return 32767;
    return static_cast<std::int16_t>((static_cast<std::int64_t>(v) + 0x8000) >> 16);
}

// A float sample (full scale 1.0) to 16 bits: first to a 32-bit sample,
// rounded and clipped, then narrowed, as sox does. NaN is silence.
std::int16_t from_float(double d) {
    if (std::isnan(d))
        return 0;
    double s = d * 2147483648.0;
    std::int32_t v;
    if (s < 0)
        v = s <= -2147483648.5 ? INT32_MIN : static_cast<std::int32_t>(s - 0.5);
    else
        v = s >= 2147483647.5 ? INT32_MAX : static_cast<std::int32_t>(s + 0.5);
    return narrow32(v);
}

std::int16_t from_mulaw(std::uint8_t byte) {
    int u = ~byte & 0xFF;
    int t = ((u & 0x0F) << 3) + 0x84;
    t <<= (u & 0x70) >> 4;
    return static_cast<std::int16_t>((u & 0x80) != 0 ? 0x84 - t : t - 0x84);
}

std::int16_t from_alaw(std::uint8_t byte) {
    int a = byte ^ 0x55;
    int t = (a & 0x0F) << 4;
    int segment = (a & 0x70) >> 4;
    if (segment == 0)
        t += 8;
    else if (segment == 1)
        t += 0x108;
    else
        t = (t + 0x108) << (segment - 1);
    return static_cast<std::int16_t>((a & 0x80) != 0 ? t : -t);
}

constexpr bool is_little_endian() {
    return std::endian::native == std::endian::little;
}

std::int16_t clamp16(int v) { return static_cast<std::int16_t>(v < -32768 ? -32768 : v > 32767 ? 32767 : v); }

// IMA ADPCM: quantizer step sizes and how each code moves the step.
constexpr int ima_steps[89] = {
    7,     8,     9,     10,    11,    12,    13,    14,    16,    17,    19,    21,    23,    25,    28,
    31,    34,    37,    41,    45,    50,    55,    60,    66,    73,    80,    88,    97,    107,   118,
    130,   143,   157,   173,   190,   209,   230,   253,   279,   307,   337,   371,   408,   449,   494,
    544,   598,   658,   724,   796,   876,   963,   1060,  1166,  1282,  1411,  1552,  1707,  1878,  2066,
    2272,  2499,  2749,  3024,  3327,  3660,  4026,  4428,  4871,  5358,  5894,  6484,  7132,  7845,  8630,
    9493,  10442, 11487, 12635, 13899, 15289, 16818, 18500, 20350, 22385, 24623, 27086, 29794, 32767};
constexpr int ima_index_moves[8] = {-1, -1, -1, -1, 2, 4, 6, 8};

// Every (step index, code) pair worked out once: the signed difference the
// code adds to the predictor and the row of the step index that follows.
// The difference sums the step's fractions 1/8, 1/4 (code bit 0), 1/2 (bit
// 1) and 1 (bit 2), each shifted down from the step, so the table gives the
// very same samples as working it out per code.
struct ImaMove {
    std::int32_t diff;
    std::int32_t next_row;   // next step index times 16
};

constexpr auto ima_moves = [] {
    std::array<ImaMove, 89 * 16> t{};
    for (int index = 0; index < 89; ++index) {
        for (int code = 0; code < 16; ++code) {
            const int step = ima_steps[index];
            int diff = step >> 3;
            if (code & 4)
                diff += step;
            if (code & 2)
                diff += step >> 1;
            if (code & 1)
                diff += step >> 2;
            int next = index + ima_index_moves[code & 7];
            next = next < 0 ? 0 : next > 88 ? 88 : next;
            t[index * 16 + code] = {(code & 8) != 0 ? -diff : diff, next * 16};
        }
    }
    return t;
}();

// N channels of one IMA ADPCM block from `first` on, decoded side by side
// word by word in the order the words lie in the block: while one channel's
// next sample waits on its last, the other's goes ahead. Each channel's
// predictor and step row stay in registers.
template <unsigned N>
void decode_ima_channels(const std::uint8_t* block, unsigned ch, unsigned first, unsigned words, std::int16_t* out) {
    int predictor[N], row[N];
#pragma GCC unroll 2
    for (unsigned g = 0; g < N; ++g) {
        const std::uint8_t* h = block + 4 * (first + g);
        predictor[g] = rds16(h);
        row[g] = (h[2] > 88 ? 88 : h[2]) * 16;   // step index times 16
        out[first + g] = static_cast<std::int16_t>(predictor[g]);
    }
    const std::uint8_t* data = block + 4 * ch;
    for (unsigned w = 0; w < words; ++w) {
        std::int16_t* o = out + (1 + 8 * std::size_t(w)) * ch + first;
        std::uint32_t codes[N];
#pragma GCC unroll 2
        for (unsigned g = 0; g < N; ++g)
            codes[g] = rd32(data + (std::size_t(w) * ch + first + g) * 4);
#pragma GCC unroll 8
        for (unsigned k = 0; k < 8; ++k) {
#pragma GCC unroll 2
            for (unsigned g = 0; g < N; ++g) {
                const ImaMove& m = ima_moves[static_cast<unsigned>(row[g]) + ((codes[g] >> (4 * k)) & 0x0F)];
                predictor[g] = clamp16(predictor[g] + m.diff);
                row[g] = m.next_row;
                o[k * ch + g] = static_cast<std::int16_t>(predictor[g]);
            }
        }
    }
}

// One IMA ADPCM block: per channel a 4-byte header (first sample, step
// index, a reserved byte), then 4-byte words of eight 4-bit codes, low
// nibble first, the channels' words taking turns. Channels in pairs.
void decode_ima_block(const DecodePlan& plan, const std::uint8_t* block, std::int16_t* out) {
    const unsigned ch = plan.channels;
    const unsigned words = (plan.samples_per_block - 1) / 8;   // per channel
    unsigned c = 0;
    for (; c + 2 <= ch; c += 2)
        decode_ima_channels<2>(block, ch, c, words, out);
    if (c < ch)
        decode_ima_channels<1>(block, ch, c, words, out);
}

// Microsoft ADPCM: how each code scales the step.
const int ms_adapt[16] = {230, 230, 230, 230, 307, 409, 512, 614, 768, 614, 512, 409, 307, 230, 230, 230};
constexpr int max_ms_delta = 0x7FFFFFFF / 768;

// One Microsoft ADPCM block: per channel a predictor number, then per channel
// the step, the latest sample and the one before it (16 bits each); the
// block's first two samples are those two, oldest first; then 4-bit codes,
// high nibble first, channels taking turns.
bool decode_ms_block(const DecodePlan& plan, const std::uint8_t* block, std::int16_t* out) {
    const unsigned ch = plan.channels;
    const unsigned spb = plan.samples_per_block;
    int c1[16], c2[16], delta[16], s1[16], s2[16];
    for (unsigned c = 0; c < ch; ++c) {
        unsigned predictor = block[c];
        if (predictor >= plan.coefficient_count)
            return false;
        c1[c] = plan.coefficients[2 * predictor];
        c2[c] = plan.coefficients[2 * predictor + 1];
        delta[c] = rds16(block + ch + 2 * c);
        s1[c] = rds16(block + 3 * ch + 2 * c);
        s2[c] = rds16(block + 5 * ch + 2 * c);
        out[c] = static_cast<std::int16_t>(s2[c]);
        out[ch + c] = static_cast<std::int16_t>(s1[c]);
    }
    const std::uint8_t* data = block + 7 * ch;
    for (unsigned n = 0; n < (spb - 2) * ch; ++n) {
        unsigned c = n % ch;
        int code = (n & 1) == 0 ? data[n / 2] >> 4 : data[n / 2] & 0x0F;
        int signed_code = code >= 8 ? code - 16 : code;
        // The prediction and the step scale by 1/256 rounding down (an
        // arithmetic shift), as the reference decoder does.
        int predicted = static_cast<int>((std::int64_t(s1[c]) * c1[c] + std::int64_t(s2[c]) * c2[c]) >> 8);
        int sample = clamp16(static_cast<int>(std::int64_t(predicted) + std::int64_t(signed_code) * delta[c]));
        s2[c] = s1[c];
        s1[c] = sample;
        delta[c] = (ms_adapt[code] * delta[c]) >> 8;
        // A step below 16 stops adapting; one above what the next scaling
        // can hold only comes from a damaged block and is held there.
        if (delta[c] < 16)
            delta[c] = 16;
        else if (delta[c] > max_ms_delta)
            delta[c] = max_ms_delta;
        out[2 * ch + n] = static_cast<std::int16_t>(sample);
    }
    return true;
}

}  // namespace

std::string encoding_name(std::uint16_t tag) {
    switch (tag) {
    case WAVE_TAG_PCM: return "PCM";
    case WAVE_TAG_MS_ADPCM: return "Microsoft ADPCM";
    case WAVE_TAG_FLOAT: return "IEEE float";
    case WAVE_TAG_ALAW: return "A-law";
    case WAVE_TAG_MULAW: return "mu-law";
    case WAVE_TAG_IMA_ADPCM: return "IMA ADPCM";
    case 0x0031: return "GSM 6.10";
    case 0x0055: return "MPEG layer 3";
    case WAVE_TAG_EXTENSIBLE: return "extensible";
    default: {
        char text[32];
        std::snprintf(text, sizeof text, "format 0x%04X", tag);
        return text;
    }
    }
}

bool plan_decode(const WaveFormat* f, DecodePlan* plan, std::string* why) {
    *plan = DecodePlan{};
    const auto* extra = reinterpret_cast<const std::uint8_t*>(f + 1);
    std::uint16_t tag = f->format_tag;
    unsigned bits = f->bits_per_sample;
    if (f->channels == 0)
        return fail(why, "the format has 0 channels");
    if (f->samples_per_sec == 0)
        return fail(why, "the format has a sample rate of 0");
    if (f->block_align == 0)
        return fail(why, "the format has a block align of 0");
    plan->channels = f->channels;
    plan->block_align = f->block_align;

    if (tag == WAVE_TAG_EXTENSIBLE) {
        if (f->extra_size < 22)
            return fail(why, "an extensible format needs 22 bytes of format data, this one has " +
                                 std::to_string(f->extra_size));
        if (std::memcmp(extra + 10, guid_tail, sizeof guid_tail) != 0)
            return fail(why, "the extensible format's sub-format is not a standard wave encoding");
        std::uint32_t sub = rd32(extra + 6);
        if (sub != WAVE_TAG_PCM && sub != WAVE_TAG_FLOAT)
            return fail(why, "extensible " + encoding_name(static_cast<std::uint16_t>(sub)) +
                                 " is not supported (only PCM and IEEE float)");
        tag = static_cast<std::uint16_t>(sub);
    }

    auto whole_frames = [&](unsigned bytes_per_sample) {
        if (f->block_align != f->channels * bytes_per_sample)
            return fail(why, "block align " + std::to_string(f->block_align) + " does not match " +
                                 std::to_string(f->channels) + " channels of " + std::to_string(bits) + " bits");
        return true;
    };

    switch (tag) {
    case WAVE_TAG_PCM:
        if (bits != 8 && bits != 16 && bits != 24 && bits != 32)
            return fail(why, "PCM with " + std::to_string(bits) + " bits per sample is not supported (8, 16, 24, 32)");
        plan->encoding = Encoding::Pcm;
        plan->bits = bits;
        return whole_frames(bits / 8);
    case WAVE_TAG_FLOAT:
        if (bits != 32 && bits != 64)
            return fail(why, "IEEE float with " + std::to_string(bits) + " bits per sample is not supported (32, 64)");
        plan->encoding = Encoding::Float;
        plan->bits = bits;
        return whole_frames(bits / 8);
    case WAVE_TAG_ALAW:
    case WAVE_TAG_MULAW:
        if (bits != 8)
            return fail(why, encoding_name(tag) + " needs 8 bits per sample, not " + std::to_string(bits));
        plan->encoding = tag == WAVE_TAG_ALAW ? Encoding::ALaw : Encoding::MuLaw;
        plan->bits = 8;
        return whole_frames(1);
    case WAVE_TAG_IMA_ADPCM: {
        if (bits != 4)
            return fail(why, "IMA ADPCM needs 4 bits per sample, not " + std::to_string(bits));
        if (f->extra_size < 2)
            return fail(why, "IMA ADPCM needs the samples per block in its format data");
        const unsigned ch = f->channels;
        if (f->block_align < 4 * ch || (f->block_align - 4 * ch) % (4 * ch) != 0)
            return fail(why, "IMA ADPCM block align " + std::to_string(f->block_align) +
                                 " is not a header plus whole 4-byte words for " + std::to_string(ch) + " channels");
        unsigned spb = (f->block_align - 4 * ch) * 2 / ch + 1;
        if (rd16(extra) != spb)
            return fail(why, "IMA ADPCM blocks of " + std::to_string(f->block_align) + " bytes hold " +
                                 std::to_string(spb) + " samples, the format says " + std::to_string(rd16(extra)));
        plan->encoding = Encoding::ImaAdpcm;
        plan->samples_per_block = spb;
        return true;
    }
    case WAVE_TAG_MS_ADPCM: {
        if (bits != 4)
            return fail(why, "Microsoft ADPCM needs 4 bits per sample, not " + std::to_string(bits));
        const unsigned ch = f->channels;
        if (ch > 16)
            return fail(why, "Microsoft ADPCM with more than 16 channels is not supported");
        if (f->extra_size < 4)
            return fail(why, "Microsoft ADPCM needs samples per block and coefficients in its format data");
        unsigned count = rd16(extra + 2);
        if (count == 0 || count > 256 || f->extra_size < 4 + 4 * count)
            return fail(why, "Microsoft ADPCM coefficient table of " + std::to_string(count) +
                                 " pairs does not fit its format data");
        if (f->block_align < 7 * ch)
            return fail(why, "Microsoft ADPCM block align " + std::to_string(f->block_align) +
                                 " is smaller than the block header");
        if ((f->block_align - 7 * ch) * 2 % ch != 0)
            return fail(why, "Microsoft ADPCM block align " + std::to_string(f->block_align) +
                                 " does not split evenly between " + std::to_string(ch) + " channels");
        unsigned spb = (f->block_align - 7 * ch) * 2 / ch + 2;
        if (rd16(extra) != spb)
            return fail(why, "Microsoft ADPCM blocks of " + std::to_string(f->block_align) + " bytes hold " +
                                 std::to_string(spb) + " samples, the format says " + std::to_string(rd16(extra)));
        plan->encoding = Encoding::MsAdpcm;
        plan->samples_per_block = spb;
        plan->coefficient_count = count;
        for (unsigned i = 0; i < 2 * count; ++i)
            plan->coefficients[i] = rds16(extra + 4 + 2 * i);
        return true;
    }
    default:
        return fail(why, encoding_name(tag) + " is not supported");
    }
}

std::uint64_t decoded_bytes(const DecodePlan& plan, std::uint32_t source_bytes) {
    std::uint64_t blocks = plan.block_align == 0 ? 0 : source_bytes / plan.block_align;
    return blocks * plan.samples_per_block * plan.channels * 2;
}

bool decode(const DecodePlan& plan, const std::uint8_t* src, std::uint32_t source_bytes, std::int16_t* out) {
    const std::uint32_t blocks = source_bytes / plan.block_align;
    const std::uint64_t samples = std::uint64_t(blocks) * plan.samples_per_block * plan.channels;
    switch (plan.encoding) {
    case Encoding::Pcm:
        // 16-bit samples are already what the mixer takes: on a little-endian
        // machine the bytes are copied as they stand.
        if (plan.bits == 16 && is_little_endian()) {
            std::memcpy(out, src, samples * 2);
            return true;
        }
        for (std::uint64_t i = 0; i < samples; ++i) {
            const std::uint8_t* p = src + i * (plan.bits / 8);
            switch (plan.bits) {
            case 8: out[i] = static_cast<std::int16_t>((p[0] - 128) * 256); break;
            case 16: out[i] = rds16(p); break;
            case 24:
                out[i] = narrow32(static_cast<std::int32_t>(std::uint32_t(p[0]) << 8 | std::uint32_t(p[1]) << 16 |
                                                            std::uint32_t(p[2]) << 24));
                break;
            default: out[i] = narrow32(static_cast<std::int32_t>(rd32(p))); break;
            }
        }
        return true;
    case Encoding::Float:
        for (std::uint64_t i = 0; i < samples; ++i) {
            if (plan.bits == 32) {
                float v;
                std::memcpy(&v, src + 4 * i, 4);
                out[i] = from_float(v);
            } else {
                double v;
                std::memcpy(&v, src + 8 * i, 8);
                out[i] = from_float(v);
            }
        }
        return true;
    case Encoding::ALaw:
        for (std::uint64_t i = 0; i < samples; ++i)
            out[i] = from_alaw(src[i]);
        return true;
    case Encoding::MuLaw:
        for (std::uint64_t i = 0; i < samples; ++i)
            out[i] = from_mulaw(src[i]);
        return true;
    case Encoding::ImaAdpcm:
        for (std::uint32_t b = 0; b < blocks; ++b)
            decode_ima_block(plan, src + std::uint64_t(b) * plan.block_align,
                             out + std::uint64_t(b) * plan.samples_per_block * plan.channels);
        return true;
    case Encoding::MsAdpcm:
        for (std::uint32_t b = 0; b < blocks; ++b)
            if (!decode_ms_block(plan, src + std::uint64_t(b) * plan.block_align,
                                 out + std::uint64_t(b) * plan.samples_per_block * plan.channels))
                return false;
        return true;
    }
    return false;
}

}  // namespace platform::posix
