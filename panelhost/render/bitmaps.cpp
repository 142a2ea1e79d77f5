// The module's bitmaps, read from the loaded library (never from loose
// files): the module exports cockpit_find_bitmap, its stand-in for the
// resource section a Windows DLL has.
#include <algorithm>
#include <cstring>
#include <stdexcept>

#include "panelhost/core/system.h"
#include "panelhost/render/render.h"

namespace panelhost::render {

namespace {

uint32_t le16(const unsigned char* p) { return uint32_t(p[0]) | uint32_t(p[1]) << 8; }
uint32_t le32(const unsigned char* p) { return le16(p) | le16(p + 2) << 16; }

using FindBitmap = const unsigned char* (*)(u32, u32*);
using BitmapIds = const u32* (*)(u32*);

}  // namespace

Bitmap decode_bmp(u32 id, const unsigned char* data, std::size_t size) {
    auto bad = [&](const std::string& why) {
        char hex[16];
        std::snprintf(hex, sizeof hex, "0x%x", id);
        return std::runtime_error(std::string("bitmap ") + hex + ": " + why);
    };
    if (size < 54 || data[0] != 'B' || data[1] != 'M')
        throw bad("not a BMP file");
    uint32_t offset = le32(data + 10), header = le32(data + 14);
    if (header < 40)
        throw bad("unsupported BMP header");
    int32_t w = int32_t(le32(data + 18)), h = int32_t(le32(data + 22));
    uint32_t bits = le16(data + 28), compression = le32(data + 30), used = le32(data + 46);
    if (bits != 8 || compression != 0)
        throw bad("expected 8 bits per pixel, uncompressed (found " + std::to_string(bits) + " bits, compression " +
                  std::to_string(compression) + ")");
    bool bottom_up = h > 0;
    if (h < 0)
        h = -h;
    if (w <= 0 || h <= 0 || w > 16384 || h > 16384)
        throw bad("implausible size " + std::to_string(w) + " x " + std::to_string(h));
    if (used == 0 || used > 256)
        used = 256;
    std::size_t pal_at = 14 + header;
    std::size_t row = (std::size_t(w) + 3) & ~std::size_t(3);
    if (pal_at + used * 4 > size || offset + row * std::size_t(h) > size || offset < pal_at)
        throw bad("file is cut short");
    Bitmap b;
    b.id = id;
    b.w = w;
    b.h = h;
    for (uint32_t i = 0; i < used; ++i) {
        const unsigned char* p = data + pal_at + i * 4;
        b.palette[i] = 0xFF000000u | uint32_t(p[2]) << 16 | uint32_t(p[1]) << 8 | p[0];
    }
    b.index.resize(std::size_t(w) * h);
    for (int y = 0; y < h; ++y) {
        const unsigned char* src = data + offset + row * std::size_t(bottom_up ? h - 1 - y : y);
        std::memcpy(&b.index[std::size_t(y) * w], src, std::size_t(w));
    }
    return b;
}

const Image& Bitmap::argb(bool keyed) const {
    auto& slot = keyed ? keyed_ : opaque_;
    if (!slot) {
        slot = std::make_unique<Image>(w, h, 0);
        for (std::size_t i = 0; i < index.size(); ++i)
            slot->px[i] = (keyed && index[i] == 0) ? 0u : palette[index[i]];
    }
    return *slot;
}

Bitmaps::Bitmaps(const Module& module) {
    // A module linked in (no library) is found in this program.
    auto find = reinterpret_cast<FindBitmap>(sys::library_symbol(module.library, "cockpit_find_bitmap"));
    auto list = reinterpret_cast<BitmapIds>(sys::library_symbol(module.library, "cockpit_bitmap_ids"));
    if (find == nullptr || list == nullptr)
        throw LoadError(module.path + ": the module carries no bitmaps (it exports no cockpit_find_bitmap); "
                                      "rebuild it with its artwork");
    u32 count = 0;
    const u32* ids = list(&count);
    for (u32 i = 0; i < count; ++i) {
        u32 size = 0;
        const unsigned char* data = find(ids[i], &size);
        if (data == nullptr)
            throw LoadError(module.path + ": bitmap listed but not found: " + std::to_string(ids[i]));
        try {
            bitmaps_.emplace(ids[i], decode_bmp(ids[i], data, size));
        } catch (const std::runtime_error& e) {
            throw LoadError(module.path + ": " + e.what());
        }
    }
}

const Bitmap* Bitmaps::find(u32 id) const {
    auto it = bitmaps_.find(id);
    return it == bitmaps_.end() ? nullptr : &it->second;
}

std::vector<u32> Bitmaps::ids() const {
    std::vector<u32> v;
    for (auto& [id, b] : bitmaps_)
        v.push_back(id);
    std::sort(v.begin(), v.end());
    return v;
}

}  // namespace panelhost::render
