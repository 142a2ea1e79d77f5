// Pixel work: straight copies with the key colour left out, and turned or
// shifted pictures sampled bilinearly. Pixels are premultiplied ARGB.
#include <algorithm>
#include <cmath>

#include "panelhost/render/render.h"

namespace panelhost::render {

namespace {

inline uint32_t scale(uint32_t p, unsigned f) {   // f in 0..256
    uint32_t rb = ((p & 0x00FF00FFu) * f >> 8) & 0x00FF00FFu;
    uint32_t ag = (((p >> 8) & 0x00FF00FFu) * f) & 0xFF00FF00u;
    return rb | ag;
}

inline uint32_t dim_rgb(uint32_t p, unsigned dim) {
    if (dim >= 256)
        return p;
    return (p & 0xFF000000u) | (scale(p, dim) & 0x00FFFFFFu);
}

inline void over(uint32_t& d, uint32_t s) {
    unsigned a = s >> 24;
    if (a == 0)
        return;
    if (a == 255) {
        d = s;
        return;
    }
    d = s + scale(d, 256 - (a + (a >> 7)));
}

std::array<int, 4> limit(const std::array<int, 4>& clip, const Image& dst) {
    return {std::max(clip[0], 0), std::max(clip[1], 0), std::min(clip[2], dst.w), std::min(clip[3], dst.h)};
}

}  // namespace

int pixel_round(double v) {
    if (!(v == v))
        return 0;
    v = std::clamp(v, -1e6, 1e6);
    return int(v < 0 ? -std::floor(-v + 0.5) : std::floor(v + 0.5));
}

Affine Affine::inverse() const {
    double det = a * d - b * c;
    if (det == 0)
        return {0, 0, 0, 0, -1e9, -1e9};
    Affine r;
    r.a = d / det;
    r.b = -b / det;
    r.c = -c / det;
    r.d = a / det;
    r.tx = -(r.a * tx + r.b * ty);
    r.ty = -(r.c * tx + r.d * ty);
    return r;
}

void blit(const Image& src, Image& dst, int x, int y, const std::array<int, 4>& clip_in, unsigned dim) {
    auto clip = limit(clip_in, dst);
    int x0 = std::max(x, clip[0]), y0 = std::max(y, clip[1]);
    int x1 = std::min(x + src.w, clip[2]), y1 = std::min(y + src.h, clip[3]);
    for (int yy = y0; yy < y1; ++yy) {
        const uint32_t* s = &src.px[std::size_t(yy - y) * src.w + (x0 - x)];
        uint32_t* d = &dst.px[std::size_t(yy) * dst.w + x0];
        for (int xx = x0; xx < x1; ++xx, ++s, ++d)
            over(*d, dim_rgb(*s, dim));
    }
}

void blit_affine(const Image& src, Image& dst, const Affine& m, const std::array<int, 4>& clip_in, unsigned dim) {
    auto clip = limit(clip_in, dst);
    // The destination box the picture can cover.
    double xs[4] = {m.x(0, 0), m.x(src.w, 0), m.x(0, src.h), m.x(src.w, src.h)};
    double ys[4] = {m.y(0, 0), m.y(src.w, 0), m.y(0, src.h), m.y(src.w, src.h)};
    int x0 = std::max(clip[0], int(std::floor(*std::min_element(xs, xs + 4))) - 1);
    int x1 = std::min(clip[2], int(std::ceil(*std::max_element(xs, xs + 4))) + 1);
    int y0 = std::max(clip[1], int(std::floor(*std::min_element(ys, ys + 4))) - 1);
    int y1 = std::min(clip[3], int(std::ceil(*std::max_element(ys, ys + 4))) + 1);
    if (x0 >= x1 || y0 >= y1)
        return;
    Affine inv = m.inverse();
    // Fixed point, 16 fractional bits, sampling at pixel centres.
    const int64_t one = 1 << 16;
    int64_t du = int64_t(std::llround(inv.a * one)), dv = int64_t(std::llround(inv.c * one));
    for (int y = y0; y < y1; ++y) {
        double cx = x0 + 0.5, cy = y + 0.5;
        int64_t u = int64_t(std::llround((inv.x(cx, cy) - 0.5) * one));
        int64_t v = int64_t(std::llround((inv.y(cx, cy) - 0.5) * one));
        uint32_t* d = &dst.px[std::size_t(y) * dst.w + x0];
        for (int x = x0; x < x1; ++x, u += du, v += dv, ++d) {
            int64_t iu = u >> 16, iv = v >> 16;
            if (iu < -1 || iv < -1 || iu >= src.w || iv >= src.h)
                continue;
            unsigned fu = unsigned((u >> 8) & 0xFF), fv = unsigned((v >> 8) & 0xFF);
            auto px = [&](int64_t sx, int64_t sy) -> uint32_t {
                if (sx < 0 || sy < 0 || sx >= src.w || sy >= src.h)
                    return 0;
                return src.px[std::size_t(sy) * src.w + std::size_t(sx)];
            };
            uint32_t p00 = px(iu, iv), p10 = px(iu + 1, iv), p01 = px(iu, iv + 1), p11 = px(iu + 1, iv + 1);
            if ((p00 | p10 | p01 | p11) == 0)
                continue;
            uint32_t top = scale(p00, 256 - fu) + scale(p10, fu);
            uint32_t bottom = scale(p01, 256 - fu) + scale(p11, fu);
            uint32_t s = scale(top, 256 - fv) + scale(bottom, fv);
            over(*d, dim_rgb(s, dim));
        }
    }
}

}  // namespace panelhost::render
