// A PNG file or patch as the tests read it back: its size and each pixel as
// 0xRRGGBB (through libpng's simplified reader; the test links libpng).
#pragma once

#include <png.h>

#include <cstdint>
#include <string>
#include <vector>

namespace testpng {

struct Picture {
    int w = 0, h = 0;
    std::vector<std::uint8_t> rgb;   // row by row, three bytes a pixel
    std::string error;               // why it could not be read; empty when read

    std::uint32_t at(int x, int y) const {
        const std::uint8_t* p = rgb.data() + (std::size_t(y) * std::size_t(w) + std::size_t(x)) * 3;
        return std::uint32_t(p[0]) << 16 | std::uint32_t(p[1]) << 8 | p[2];
    }
};

namespace detail {
inline Picture finish(png_image& img, bool begun) {
    Picture out;
    if (!begun) {
        out.error = img.message;
        return out;
    }
    img.format = PNG_FORMAT_RGB;
    out.rgb.resize(PNG_IMAGE_SIZE(img));
    if (!png_image_finish_read(&img, nullptr, out.rgb.data(), 0, nullptr)) {
        out.error = img.message;
        out.rgb.clear();
        return out;
    }
    out.w = int(img.width);
    out.h = int(img.height);
    return out;
}
}  // namespace detail

inline Picture read_file(const std::string& path) {
    png_image img{};
    img.version = PNG_IMAGE_VERSION;
    Picture p = detail::finish(img, png_image_begin_read_from_file(&img, path.c_str()) != 0);
    if (!p.error.empty())
        p.error = path + ": " + p.error;
    return p;
}

inline Picture read_memory(const void* data, std::size_t bytes) {
    png_image img{};
    img.version = PNG_IMAGE_VERSION;
    return detail::finish(img, png_image_begin_read_from_memory(&img, data, bytes) != 0);
}

}  // namespace testpng
