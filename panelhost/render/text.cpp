// String elements: the faces the gauges name, drawn with FreeType from
// their metric twins: "Courier New" with Liberation Mono, "Arial" with
// Liberation Sans, "quartz" with a seven-segment face.
#include <ft2build.h>
#include FT_FREETYPE_H

#include <algorithm>
#include <cmath>
#include <cstring>
#include <map>
#include <stdexcept>
#include <tuple>

#include "panelhost/render/render.h"

namespace panelhost::render {

struct Text::Impl {
    FT_Library lib = nullptr;
    std::map<std::string, FT_Face> faces;
    struct Mask {
        int w = 0, h = 0, left = 0, top = 0;   // top: pixels above the baseline
        int advance = 0;                       // the text's width, for centring
        std::vector<uint8_t> a;
    };
    std::map<std::tuple<std::string, long, std::string>, Mask> masks;

    Impl() = default;
    Impl(const Impl&) = delete;
    Impl& operator=(const Impl&) = delete;
    ~Impl() {
        if (lib != nullptr)
            FT_Done_FreeType(lib);   // and every face opened with it
    }

    FT_Face face(const std::string& file) {
        auto it = faces.find(file);
        if (it != faces.end())
            return it->second;
        FT_Face f = nullptr;
        if (FT_New_Face(lib, file.c_str(), 0, &f) != 0)
            throw std::runtime_error("cannot open the font " + file + " (install fonts-liberation and fonts-dseg)");
        faces[file] = f;
        return f;
    }

    const Mask& mask(const std::string& file, long size26, const std::string& text) {
        auto key = std::make_tuple(file, size26, text);
        auto it = masks.find(key);
        if (it != masks.end())
            return it->second;
        if (masks.size() > 4000)
            masks.clear();
        FT_Face f = face(file);
        FT_Set_Char_Size(f, 0, size26, 72, 72);
        // Lay the glyphs out on a baseline, then gather their coverage.
        struct G {
            int x, top, w, h, pitch;
            std::vector<uint8_t> bits;
        };
        std::vector<G> gs;
        long pen = 0;
        int min_x = 1 << 30, max_x = -(1 << 30), max_top = -(1 << 30), min_bottom = 1 << 30;
        for (unsigned char ch : text) {
            if (FT_Load_Char(f, ch, FT_LOAD_RENDER | FT_LOAD_NO_HINTING) != 0)
                continue;
            FT_GlyphSlot g = f->glyph;
            G out{int((pen >> 6) + g->bitmap_left), g->bitmap_top, int(g->bitmap.width), int(g->bitmap.rows),
                  g->bitmap.pitch, {}};
            out.bits.assign(g->bitmap.buffer, g->bitmap.buffer + std::size_t(std::abs(out.pitch)) * out.h);
            pen += g->advance.x;
            if (out.w > 0 && out.h > 0) {
                min_x = std::min(min_x, out.x);
                max_x = std::max(max_x, out.x + out.w);
                max_top = std::max(max_top, out.top);
                min_bottom = std::min(min_bottom, out.top - out.h);
            }
            gs.push_back(std::move(out));
        }
        Mask m;
        if (max_x > min_x) {
            m.top = max_top;
            m.w = max_x - min_x;
            m.h = max_top - min_bottom;
            m.a.assign(std::size_t(m.w) * m.h, 0);
            for (auto& g : gs)
                for (int y = 0; y < g.h; ++y)
                    for (int x = 0; x < g.w; ++x) {
                        uint8_t v = g.bits[std::size_t(y) * std::abs(g.pitch) + x];
                        uint8_t& d = m.a[std::size_t(max_top - g.top + y) * m.w + (g.x - min_x + x)];
                        d = std::max(d, v);
                    }
        }
        auto& slot = masks[key] = std::move(m);
        slot.left = min_x == (1 << 30) ? 0 : min_x;
        slot.advance = int(pen >> 6);
        return slot;
    }
    // A face's line height and digit width, in ems.
    struct Metrics {
        double line = 0, digit = 0;
    };
    std::map<std::string, Metrics> metrics;

    const Metrics& measure(const std::string& file) {
        auto it = metrics.find(file);
        if (it != metrics.end())
            return it->second;
        FT_Face f = face(file);
        double units = f->units_per_EM;
        Metrics m;
        m.line = (f->ascender - f->descender) / units;
        FT_UInt zero = FT_Get_Char_Index(f, '0');
        m.digit = 0.6;
        if (zero != 0 && FT_Load_Glyph(f, zero, FT_LOAD_NO_SCALE) == 0)
            m.digit = f->glyph->metrics.horiAdvance / units;
        return metrics[file] = m;
    }
};

Text& Text::instance() {
    static Text t;
    return t;
}

Text::Text() : impl_(std::make_unique<Impl>()) {
    if (FT_Init_FreeType(&impl_->lib) != 0)
        throw std::runtime_error("cannot start FreeType");
}

namespace {

std::string font_file(const std::string& face, u32 weight) {
    bool bold = weight >= 600;
    if (face == "quartz")
        return RENDER_FONT_SEG;
    if (face == "Arial")
        return bold ? RENDER_FONT_SANS_BOLD : RENDER_FONT_SANS;
    return bold ? RENDER_FONT_MONO_BOLD : RENDER_FONT_MONO;
}

}  // namespace

void Text::draw(Image& dst, int x, int y, int w, int h, const std::string& face_name, u32 weight, u32 chars,
                const std::string& text, u32 colour, const std::array<int, 4>& clip_in, unsigned dim) {
    if (text.empty() || w <= 0 || h <= 0)
        return;
    std::string file = font_file(face_name, weight);
    // The em size that fits a line of the element's character count in the
    // box: as tall as the box allows, as wide as its count of digits.
    const Impl::Metrics& fits = impl_->measure(file);
    double em = std::min(h / fits.line, w / (std::max<u32>(chars, 1) * fits.digit));
    long size26 = std::max(64L, long(std::lround(em * 64)));
    const auto& m = impl_->mask(file, size26, text);
    const int advance = m.advance;
    // Centre of the capitals (the digits' height) on the box's middle.
    double cap = (face_name == "quartz" ? 0.8 : 0.72) * size26 / 64.0;
    int baseline = y + int(std::lround(h / 2.0 + cap / 2.0));
    int x0 = x + int(std::lround((w - advance) / 2.0)) + m.left;
    int y0 = baseline - m.top;
    uint32_t r = colour & 0xFF, g = (colour >> 8) & 0xFF, b = (colour >> 16) & 0xFF;
    if (dim < 256) {
        r = r * dim >> 8;
        g = g * dim >> 8;
        b = b * dim >> 8;
    }
    std::array<int, 4> clip = {std::max({clip_in[0], x, 0}), std::max({clip_in[1], y, 0}),
                               std::min({clip_in[2], x + w, dst.w}), std::min({clip_in[3], y + h, dst.h})};
    const uint32_t solid = 0xFF000000u | r << 16 | g << 8 | b;
    // The mask's columns inside the clip.
    const int from = std::max(0, clip[0] - x0), to = std::min(m.w, clip[2] - x0);
    for (int yy = 0; yy < m.h; ++yy) {
        int dy = y0 + yy;
        if (dy < clip[1] || dy >= clip[3])
            continue;
        const uint8_t* cover = m.a.data() + std::size_t(yy) * m.w;
        uint32_t* row = dst.px.data() + std::size_t(dy) * dst.w;   // column x0 + xx of the mask's xx
        for (int xx = from; xx < to; ++xx) {
            unsigned a = cover[xx];
            if (a == 0)
                continue;
            uint32_t& d = row[x0 + xx];
            if (a == 255) {   // the mix below gives the colour itself
                d = solid;
                continue;
            }
            unsigned dr = (d >> 16) & 0xFF, dg = (d >> 8) & 0xFF, db = d & 0xFF;
            dr = (r * a + dr * (255 - a)) / 255;
            dg = (g * a + dg * (255 - a)) / 255;
            db = (b * a + db * (255 - a)) / 255;
            d = 0xFF000000u | dr << 16 | dg << 8 | db;
        }
    }
}

}  // namespace panelhost::render
