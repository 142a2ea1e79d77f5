// Small WAV files built byte by byte, for tests that need a file exactly so.
#pragma once

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace wavebytes {

using Bytes = std::vector<std::uint8_t>;

inline void put16(Bytes& b, std::uint16_t v) {
    b.push_back(static_cast<std::uint8_t>(v));
    b.push_back(static_cast<std::uint8_t>(v >> 8));
}
inline void put32(Bytes& b, std::uint32_t v) {
    put16(b, static_cast<std::uint16_t>(v));
    put16(b, static_cast<std::uint16_t>(v >> 16));
}
inline void put(Bytes& b, const std::string& s) { b.insert(b.end(), s.begin(), s.end()); }
inline void put(Bytes& b, const Bytes& more) { b.insert(b.end(), more.begin(), more.end()); }

// A chunk: id, body and, when the file is to lie about it, a size other
// than the body's. Odd bodies get their pad byte.
struct Chunk {
    std::string id;
    Bytes body;
    std::optional<std::uint32_t> size{};
};

inline Bytes chunk_bytes(const Chunk& c) {
    Bytes b;
    put(b, c.id);
    put32(b, c.size.value_or(static_cast<std::uint32_t>(c.body.size())));
    put(b, c.body);
    if (c.body.size() % 2 != 0)
        b.push_back(0);
    return b;
}

// "RIFF" <size> <form> followed by the chunks.
inline Bytes riff(const std::vector<Chunk>& chunks, const std::string& form = "WAVE", const std::string& id = "RIFF") {
    Bytes inner;
    put(inner, form);
    for (const auto& c : chunks)
        put(inner, chunk_bytes(c));
    Bytes b;
    put(b, id);
    put32(b, static_cast<std::uint32_t>(inner.size()));
    put(b, inner);
    return b;
}

// A "fmt " body: the 16 bytes from format tag to bits per sample, then, when
// `extra` is given, its size and bytes.
inline Bytes fmt_body(std::uint16_t tag, std::uint16_t channels, std::uint32_t rate, std::uint16_t block_align,
                      std::uint16_t bits, std::optional<Bytes> extra = std::nullopt) {
    Bytes b;
    put16(b, tag);
    put16(b, channels);
    put32(b, rate);
    put32(b, rate * block_align);
    put16(b, block_align);
    put16(b, bits);
    if (extra) {
        put16(b, static_cast<std::uint16_t>(extra->size()));
        put(b, *extra);
    }
    return b;
}

inline Bytes pcm_fmt(std::uint16_t channels, std::uint32_t rate, std::uint16_t bits) {
    return fmt_body(1, channels, rate, static_cast<std::uint16_t>(channels * bits / 8), bits);
}

// The format-specific data of IMA ADPCM: its samples per block.
inline Bytes ima_adpcm_extra(std::uint16_t samples_per_block) {
    Bytes b;
    put16(b, samples_per_block);
    return b;
}

// The format-specific data of Microsoft ADPCM: samples per block and the
// seven standard predictor coefficient pairs.
inline Bytes ms_adpcm_extra(std::uint16_t samples_per_block) {
    Bytes b;
    put16(b, samples_per_block);
    put16(b, 7);
    for (int v : {256, 0, 512, -256, 0, 0, 192, 64, 240, 0, 460, -208, 392, -232})
        put16(b, static_cast<std::uint16_t>(v));
    return b;
}

// The format-specific data of WAVE_FORMAT_EXTENSIBLE: valid bits, channel
// mask and the sub-format GUID of format tag `sub_format`.
inline Bytes extensible_extra(std::uint16_t valid_bits, std::uint32_t channel_mask, std::uint16_t sub_format) {
    Bytes b;
    put16(b, valid_bits);
    put32(b, channel_mask);
    put16(b, sub_format);
    put16(b, 0);
    for (std::uint8_t v : {0x00, 0x00, 0x10, 0x00, 0x80, 0x00, 0x00, 0xAA, 0x00, 0x38, 0x9B, 0x71})
        b.push_back(v);
    return b;
}

inline bool write_file(const std::filesystem::path& path, const Bytes& b) {
    std::FILE* f = std::fopen(path.string().c_str(), "wb");
    if (f == nullptr)
        return false;
    bool ok = b.empty() || std::fwrite(b.data(), 1, b.size(), f) == b.size();
    return std::fclose(f) == 0 && ok;
}

inline Bytes read_file(const std::filesystem::path& path) {
    Bytes b;
    if (std::FILE* f = std::fopen(path.string().c_str(), "rb")) {
        std::uint8_t buf[65536];
        std::size_t n;
        while ((n = std::fread(buf, 1, sizeof buf, f)) > 0)
            b.insert(b.end(), buf, buf + n);
        std::fclose(f);
    }
    return b;
}

}  // namespace wavebytes
