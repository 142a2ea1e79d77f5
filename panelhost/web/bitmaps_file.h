// The module's bitmaps as one file, for the page's renderer: the server
// writes it from the module it loaded, the page fetches it once (its address
// names its content, so the browser keeps it) and hands it to the light
// WebAssembly renderer, which looks the bitmaps up in it as the module's own
// cockpit_find_bitmap looks them up in the library.
//
// Little-endian: "KVBM", u32 count, then each bitmap: u32 id, u32 size and
// that many bytes of its BMP file; the ids in rising order.
#pragma once

#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

namespace panelhost::web {

inline constexpr char BITMAPS_MAGIC[4] = {'K', 'V', 'B', 'M'};

struct BitmapEntry {
    std::uint32_t id = 0;
    const unsigned char* data = nullptr;
    std::uint32_t size = 0;
};

inline void put_u32(std::string& out, std::uint32_t v) {
    for (int i = 0; i < 4; ++i)
        out += char(v >> (8 * i) & 0xFF);
}

// The file of these bitmaps (ids in rising order).
inline std::string write_bitmaps_file(const std::vector<BitmapEntry>& bitmaps) {
    std::string out(BITMAPS_MAGIC, 4);
    put_u32(out, std::uint32_t(bitmaps.size()));
    for (const BitmapEntry& b : bitmaps) {
        put_u32(out, b.id);
        put_u32(out, b.size);
        out.append(reinterpret_cast<const char*>(b.data), b.size);
    }
    return out;
}

// The bitmaps of a file, pointing into `file`; empty with `why` set when the
// file is not one (cut short, not in rising order, not this format).
inline std::vector<BitmapEntry> read_bitmaps_file(std::string_view file, std::string& why) {
    std::vector<BitmapEntry> out;
    auto u32_at = [&](std::size_t at) {
        std::uint32_t v = 0;
        for (int i = 3; i >= 0; --i)
            v = v << 8 | std::uint8_t(file[at + i]);
        return v;
    };
    if (file.size() < 8 || std::memcmp(file.data(), BITMAPS_MAGIC, 4) != 0) {
        why = "not a bitmaps file (it does not begin with KVBM)";
        return {};
    }
    const std::uint32_t count = u32_at(4);
    std::size_t at = 8;
    for (std::uint32_t n = 0; n < count; ++n) {
        if (file.size() - at < 8) {
            why = "the bitmaps file is cut short in bitmap " + std::to_string(n + 1) + " of " + std::to_string(count);
            return {};
        }
        BitmapEntry b;
        b.id = u32_at(at);
        b.size = u32_at(at + 4);
        at += 8;
        if (file.size() - at < b.size) {
            why = "the bitmaps file is cut short in bitmap " + std::to_string(n + 1) + " of " + std::to_string(count);
            return {};
        }
        if (!out.empty() && b.id <= out.back().id) {
            why = "the bitmaps file's ids are not in rising order at bitmap " + std::to_string(n + 1);
            return {};
        }
        b.data = reinterpret_cast<const unsigned char*>(file.data()) + at;
        at += b.size;
        out.push_back(b);
    }
    if (at != file.size()) {
        why = "the bitmaps file has " + std::to_string(file.size() - at) + " bytes past its last bitmap";
        return {};
    }
    return out;
}

}  // namespace panelhost::web
