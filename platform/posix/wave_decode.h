// The Linux converter from a WAV file's encoding to 16-bit PCM: the stand-in
// for the Audio Compression Manager, giving the same samples as `sox -D`
// (no dither) decoding the same file.
#pragma once

#include <cstdint>
#include <string>

#include "sound/sound_platform.h"

namespace platform::posix {

enum class Encoding { Pcm, Float, ALaw, MuLaw, ImaAdpcm, MsAdpcm };

// How one source format decodes.
struct DecodePlan {
    Encoding encoding = Encoding::Pcm;
    unsigned channels = 0;
    unsigned bits = 0;                 // container bits of PCM and float samples
    unsigned block_align = 0;
    unsigned samples_per_block = 1;    // per channel
    // Microsoft ADPCM predictor coefficients (pairs), from the format.
    unsigned coefficient_count = 0;
    std::int16_t coefficients[2 * 256] = {};
};

// Works out how `source` (with its extra data after it in memory) decodes to
// 16-bit PCM of the same channels and rate. False, with the reason in plain
// words in *why (when not null), for encodings or formats it cannot decode.
bool plan_decode(const WaveFormat* source, DecodePlan* plan, std::string* why);

// The bytes of 16-bit PCM that `source_bytes` (whole blocks) decode to.
std::uint64_t decoded_bytes(const DecodePlan& plan, std::uint32_t source_bytes);

// Decodes whole blocks of `source` into `out` (decoded_bytes() long). False
// when a block is damaged in a way that cannot be decoded (a Microsoft ADPCM
// predictor beyond the format's table).
bool decode(const DecodePlan& plan, const std::uint8_t* source, std::uint32_t source_bytes, std::int16_t* out);

// A short name of a format tag, e.g. "IMA ADPCM", "format 0x0055".
std::string encoding_name(std::uint16_t format_tag);

}  // namespace platform::posix
