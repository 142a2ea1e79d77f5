// PNG files of drawn frames.
#include <png.h>

#include <cstdio>
#include <memory>
#include <stdexcept>
#include <vector>

#include "panelhost/core/output_file.h"
#include "panelhost/render/render.h"

namespace panelhost::render {

void write_png(const Image& img, const std::string& path) {
    OutputFile out;
    std::string error;
    if (!out.open(path, &error))
        throw std::runtime_error(error);
    // Made before the jump point: libpng's error jump must not pass over an
    // object made after it (its memory would never be given back).
    std::vector<png_byte> row(std::size_t(img.w) * 3);
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png ? png_create_info_struct(png) : nullptr;
    if (png == nullptr || info == nullptr || setjmp(png_jmpbuf(png))) {
        png_destroy_write_struct(&png, &info);
        out.abandon();
        throw std::runtime_error(path + ": cannot write: PNG encoding failed");
    }
    png_init_io(png, out.stream());
    // Rows filtered "Up" (the difference from the row above), not chosen
    // row by row: as small on these flat screens and panels, and three
    // times faster to write.
    png_set_compression_level(png, 3);
    png_set_filter(png, PNG_FILTER_TYPE_BASE, PNG_FILTER_UP);
    png_set_IHDR(png, info, png_uint_32(img.w), png_uint_32(img.h), 8, PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE,
                 PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    png_write_info(png, info);
    for (int y = 0; y < img.h; ++y) {
        for (int x = 0; x < img.w; ++x) {
            uint32_t p = img.at(x, y);
            row[std::size_t(x) * 3] = png_byte(p >> 16);
            row[std::size_t(x) * 3 + 1] = png_byte(p >> 8);
            row[std::size_t(x) * 3 + 2] = png_byte(p);
        }
        png_write_row(png, row.data());
    }
    png_write_end(png, info);
    png_destroy_write_struct(&png, &info);
    if (!out.commit(&error))
        throw std::runtime_error(error);
}

}  // namespace panelhost::render
