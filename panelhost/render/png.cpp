// PNG pictures: files of drawn frames, and the live page's rectangles.
#include <png.h>

#include <stdexcept>
#include <vector>

#include "panelhost/core/output_file.h"
#include "panelhost/render/render.h"

namespace panelhost::render {

namespace {

void png_append(png_structp png, png_bytep data, png_size_t n) {
    auto* out = static_cast<std::string*>(png_get_io_ptr(png));
    out->append(reinterpret_cast<const char*>(data), n);
}

void png_no_flush(png_structp) {}

}  // namespace

std::string encode_png(const Image& img, int x, int y, int w, int h, int level) {
    std::string out;
    // Made before the jump point: libpng's error jump must not pass over an
    // object made after it (its memory would never be given back).
    std::vector<png_byte> row(std::size_t(w) * 3);
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png ? png_create_info_struct(png) : nullptr;
    if (png == nullptr || info == nullptr || setjmp(png_jmpbuf(png))) {
        png_destroy_write_struct(&png, &info);
        throw std::runtime_error("PNG encoding failed");
    }
    png_set_write_fn(png, &out, png_append, png_no_flush);
    // Rows filtered "Up" (the difference from the row above), not chosen
    // row by row: as small on these flat screens and panels, and three
    // times faster to write.
    png_set_compression_level(png, level);
    png_set_filter(png, PNG_FILTER_TYPE_BASE, PNG_FILTER_UP);
    png_set_IHDR(png, info, png_uint_32(w), png_uint_32(h), 8, PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE,
                 PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    png_write_info(png, info);
    for (int yy = y; yy < y + h; ++yy) {
        const uint32_t* src = &img.px[std::size_t(yy) * img.w + x];
        for (int xx = 0; xx < w; ++xx) {
            row[std::size_t(xx) * 3] = png_byte(src[xx] >> 16);
            row[std::size_t(xx) * 3 + 1] = png_byte(src[xx] >> 8);
            row[std::size_t(xx) * 3 + 2] = png_byte(src[xx]);
        }
        png_write_row(png, row.data());
    }
    png_write_end(png, info);
    png_destroy_write_struct(&png, &info);
    return out;
}

void write_png(const Image& img, const std::string& path) {
    std::string error;
    if (!write_output(path, encode_png(img, 0, 0, img.w, img.h, 3), &error))
        throw std::runtime_error(error);
}

}  // namespace panelhost::render
