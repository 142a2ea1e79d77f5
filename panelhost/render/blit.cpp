// Pixel work: straight copies with the key colour left out, and turned or
// shifted pictures sampled bilinearly. Pixels are premultiplied ARGB. The
// fast loops skip and copy what they can, but every pixel they write is the
// one the plain loops (namespace reference) write.
#include <algorithm>
#include <cmath>
#include <cstring>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif
#if defined(__x86_64__) && defined(__GNUC__)
#include <immintrin.h>
#define RENDER_EIGHT_LANES 1
#endif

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

// The least k at which u + k du reaches t (du > 0), from an estimate made
// exact: one step either way at most for any position a picture has.
inline int64_t least_reaching(int64_t u, int64_t du, int64_t t, double per_du) {
    const double estimate = double(t - u) * per_du;
    if (!(std::fabs(estimate) < 0x1p52)) {   // far beyond any row: by division
        const int64_t q = (t - u) / du;
        return (t - u) % du > 0 ? q + 1 : q;
    }
    int64_t k = int64_t(estimate);
    int64_t at = u + k * du;
    for (; at < t; at += du)
        ++k;
    for (; at - du >= t; at -= du)
        --k;
    return k;
}

// Narrows the steps [k0, k1) of a row to those at which the whole-pixel
// part of u + k du (16 fractional bits) lies within lo..hi. `per_du` is
// 1 / |du|.
void steps_within(int64_t u, int64_t du, double per_du, int64_t lo, int64_t hi, int& k0, int& k1) {
    const int64_t from = lo * 65536, to = (hi + 1) * 65536;   // from <= u + k du < to
    int64_t a = 0, b = 0;
    if (du == 0) {
        if (u >= from && u < to)
            return;
        a = b = 0;
    } else if (du > 0) {
        a = least_reaching(u, du, from, per_du);
        b = least_reaching(u, du, to, per_du);
    } else {
        // u + k du < t, as -u + k (-du) >= 1 - t.
        a = least_reaching(-u, -du, 1 - to, per_du);
        b = least_reaching(-u, -du, 1 - from, per_du);
    }
    k0 = int(std::clamp<int64_t>(a, k0, k1));
    k1 = int(std::clamp<int64_t>(b, k0, k1));
}

// llround(x): halves away from zero.
inline int64_t round_half_away(double x) {
    if (!(std::fabs(x) < 0x1p62))
        return std::llround(x);
    int64_t t = int64_t(x);   // toward zero; x - t is exact
    double f = x - double(t);
    return f >= 0.5 ? t + 1 : f <= -0.5 ? t - 1 : t;
}

// How many steps from u (16 fractional bits, from <= u < to) keep it
// within [from, to): never more than there are, at least the one it is on.
inline int64_t steps_inside(int64_t u, int64_t du, double per_du, int64_t from, int64_t to) {
    if (du == 0)
        return INT64_MAX;
    // The estimate from the reciprocal is at most one step too many.
    int64_t k = int64_t(double(du > 0 ? to - 1 - u : u - from) * per_du);
    const int64_t at = u + k * du;
    if (at < from || at >= to)
        --k;
    return k + 1;
}

// A turned picture's blocks of taps known to be clear, and one row's steps
// across them.
struct ClearBlocks {
    const uint8_t* blocks;   // null: none known
    std::size_t cols;
    int shift;               // a block's side, 16 fractional bits included
    int64_t du, dv;
    double per_du, per_dv;   // 1 / |du| and 1 / |dv|

    // The number of the block of (u, v), where blocks are known.
    unsigned of(int64_t u, int64_t v) const { return blocks[std::size_t(v >> shift) * cols + std::size_t(u >> shift)]; }

    // How many steps from (u, v) are clear, their top-left taps all in clear
    // blocks; 0 when the block of (u, v) is not clear. A block's number is
    // its distance in blocks to the nearest one that is not clear: every
    // block less than that from it is clear, so the taps may go as far as
    // the edges of that square of blocks.
    int64_t steps(int64_t u, int64_t v) const {
        const unsigned far = blocks != nullptr ? of(u, v) : 0;
        if (far == 0)
            return 0;
        const int64_t bu = u >> shift, bv = v >> shift;
        const int64_t reach = int64_t(far) - 1, block = int64_t(1) << shift;
        return std::min(steps_inside(u, du, per_du, (bu - reach) * block, (bu + reach + 1) * block),
                        steps_inside(v, dv, per_dv, (bv - reach) * block, (bv + reach + 1) * block));
    }

    // Moves step i (before `end`) at (u, v) past the clear steps there;
    // false, moving nothing, when there are none.
    bool pass(int& i, int end, int64_t& u, int64_t& v) const {
        const int64_t skip = steps(u, v);
        if (skip == 0)
            return false;
        i += int(std::min<int64_t>(skip, end - i));
        u += skip * du;
        v += skip * dv;
        return true;
    }
};

// One destination pixel from the four taps around (u, v), as the plain
// loop mixes them.
inline void mix(uint32_t& d, uint32_t p00, uint32_t p10, uint32_t p01, uint32_t p11, int64_t u, int64_t v,
                unsigned dim) {
    unsigned fu = unsigned((u >> 8) & 0xFF), fv = unsigned((v >> 8) & 0xFF);
    uint32_t top = scale(p00, 256 - fu) + scale(p10, fu);
    uint32_t bottom = scale(p01, 256 - fu) + scale(p11, fu);
    uint32_t s = scale(top, 256 - fv) + scale(bottom, fv);
    over(d, dim_rgb(s, dim));
}

#if defined(__SSE2__)
// The same mix for taps (p[0], p[1]) above (q[0], q[1]), a channel to each
// 16-bit lane: scale() keeps each channel's (c f) >> 8 and no sum carries
// out of its byte, so lane by lane the arithmetic is the same.
inline void mix_lanes(uint32_t& d, const uint32_t* p, const uint32_t* q, int64_t u, int64_t v, unsigned dim) {
    const __m128i zero = _mm_setzero_si128();
    short fu = short((u >> 8) & 0xFF), fv = short((v >> 8) & 0xFF), gu = short(256 - fu), gv = short(256 - fv);
    __m128i wu = _mm_set_epi16(fu, fu, fu, fu, gu, gu, gu, gu);
    __m128i top = _mm_unpacklo_epi8(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(p)), zero);
    __m128i bottom = _mm_unpacklo_epi8(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(q)), zero);
    top = _mm_srli_epi16(_mm_mullo_epi16(top, wu), 8);
    bottom = _mm_srli_epi16(_mm_mullo_epi16(bottom, wu), 8);
    top = _mm_add_epi16(top, _mm_srli_si128(top, 8));
    bottom = _mm_add_epi16(bottom, _mm_srli_si128(bottom, 8));
    __m128i both = _mm_unpacklo_epi64(top, bottom);
    both = _mm_srli_epi16(_mm_mullo_epi16(both, _mm_set_epi16(fv, fv, fv, fv, gv, gv, gv, gv)), 8);
    __m128i s = _mm_add_epi16(both, _mm_srli_si128(both, 8));
    if (dim < 256) {
        short k = short(dim);
        s = _mm_srli_epi16(_mm_mullo_epi16(s, _mm_set_epi16(0, 0, 0, 0, 256, k, k, k)), 8);
    }
    over(d, uint32_t(_mm_cvtsi128_si32(_mm_packus_epi16(s, zero))));
}

// Two neighbouring destination pixels at once, the same arithmetic lane by
// lane: `a` and `b` are each pixel's top-left tap, `w` the picture's row.
inline void mix_pair(uint32_t* d, const uint32_t* a, const uint32_t* b, int w, int64_t ua, int64_t va, int64_t ub,
                     int64_t vb, unsigned dim) {
    const __m128i zero = _mm_setzero_si128();
    auto two = [](const uint32_t* p) { return _mm_loadl_epi64(reinterpret_cast<const __m128i*>(p)); };
    __m128i top = _mm_unpacklo_epi32(two(a), two(b));           // a00 b00 a10 b10
    __m128i bottom = _mm_unpacklo_epi32(two(a + w), two(b + w));  // a01 b01 a11 b11
    short fua = short((ua >> 8) & 0xFF), fub = short((ub >> 8) & 0xFF);
    short fva = short((va >> 8) & 0xFF), fvb = short((vb >> 8) & 0xFF);
    const __m128i full = _mm_set1_epi16(256);
    __m128i fu = _mm_set_epi16(fub, fub, fub, fub, fua, fua, fua, fua), gu = _mm_sub_epi16(full, fu);
    __m128i fv = _mm_set_epi16(fvb, fvb, fvb, fvb, fva, fva, fva, fva), gv = _mm_sub_epi16(full, fv);
    auto weigh = [](__m128i c, __m128i f) { return _mm_srli_epi16(_mm_mullo_epi16(c, f), 8); };
    __m128i t = _mm_add_epi16(weigh(_mm_unpacklo_epi8(top, zero), gu), weigh(_mm_unpackhi_epi8(top, zero), fu));
    __m128i u = _mm_add_epi16(weigh(_mm_unpacklo_epi8(bottom, zero), gu), weigh(_mm_unpackhi_epi8(bottom, zero), fu));
    __m128i s = _mm_add_epi16(weigh(t, gv), weigh(u, fv));
    if (dim < 256) {
        short k = short(dim);
        s = weigh(s, _mm_set_epi16(256, k, k, k, 256, k, k, k));
    }
    // Over what lies beneath, both at once: as over() for a picture whose
    // channels never exceed its alpha (premultiplied, as every picture
    // drawn is), where no sum leaves its byte. Clear keeps the pixel beneath
    // (its weight 256), opaque replaces it (weight 0).
    __m128i alpha = _mm_shufflehi_epi16(_mm_shufflelo_epi16(s, 0xFF), 0xFF);
    __m128i keep = _mm_sub_epi16(full, _mm_add_epi16(alpha, _mm_srli_epi16(alpha, 7)));
    s = _mm_andnot_si128(_mm_cmpeq_epi16(alpha, zero), s);
    __m128i beneath = _mm_unpacklo_epi8(two(d), zero);
    __m128i out = _mm_add_epi16(s, weigh(beneath, keep));
    _mm_storel_epi64(reinterpret_cast<__m128i*>(d), _mm_packus_epi16(out, zero));
}
#endif

#if RENDER_EIGHT_LANES
#define AVX2 __attribute__((target("avx2")))

// mix_pair's arithmetic for four pixels, two to each 128-bit half: `top`
// holds the upper taps of pixels (a, b | c, d) as a00 b00 a10 b10 | c00 d00
// c10 d10, `bottom` the lower ones alike; `fu`, `fv` each pixel's fractions
// in the same order, one to each of its channels' 16-bit lanes; `beneath`
// the four destination pixels, a channel to the upper byte of each lane.
// The result has a channel to the lower byte of each lane.
//
// scale()'s (c f) >> 8 is the upper half of (c << 8) f, one multiplication:
// a byte unpacked into the upper half of its lane is c << 8 already. A mix
// whose alpha is 0 has every channel 0 (no channel exceeds its alpha), so
// it adds nothing to what lies beneath and keeps all of it (weight 256).
template <bool dimmed>
AVX2 inline __m256i mix_four(__m256i top, __m256i bottom, __m256i fu, __m256i fv, __m256i beneath, __m256i dim) {
    const __m256i zero = _mm256_setzero_si256(), full = _mm256_set1_epi16(256);
    const __m256i gu = _mm256_sub_epi16(full, fu), gv = _mm256_sub_epi16(full, fv);
#define weigh(c8, f) _mm256_mulhi_epu16((c8), (f))
    __m256i t = _mm256_add_epi16(weigh(_mm256_unpacklo_epi8(zero, top), gu), weigh(_mm256_unpackhi_epi8(zero, top), fu));
    __m256i b =
        _mm256_add_epi16(weigh(_mm256_unpacklo_epi8(zero, bottom), gu), weigh(_mm256_unpackhi_epi8(zero, bottom), fu));
    __m256i s = _mm256_add_epi16(weigh(_mm256_slli_epi16(t, 8), gv), weigh(_mm256_slli_epi16(b, 8), fv));
    if (dimmed)
        s = weigh(_mm256_slli_epi16(s, 8), dim);
    // Over what lies beneath, as over(): opaque replaces it.
    const __m256i alphas = _mm256_setr_epi8(6, 7, 6, 7, 6, 7, 6, 7, 14, 15, 14, 15, 14, 15, 14, 15,   //
                                            6, 7, 6, 7, 6, 7, 6, 7, 14, 15, 14, 15, 14, 15, 14, 15);
    __m256i alpha = _mm256_shuffle_epi8(s, alphas);
    __m256i keep = _mm256_sub_epi16(full, _mm256_add_epi16(alpha, _mm256_srli_epi16(alpha, 7)));
    return _mm256_add_epi16(s, weigh(beneath, keep));
#undef weigh
}

// The tap pairs at a and b as a0 b0 a1 b1.
AVX2 inline __m128i two_pairs(const uint32_t* a, const uint32_t* b) {
    return _mm_unpacklo_epi32(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(a)),
                              _mm_loadl_epi64(reinterpret_cast<const __m128i*>(b)));
}
// The tap pairs at offsets a, b, c, d of p as a0 b0 a1 b1 | c0 d0 c1 d1.
AVX2 inline __m256i four_pairs(const uint32_t* p, int32_t a, int32_t b, int32_t c, int32_t d) {
    return _mm256_inserti128_si256(_mm256_castsi128_si256(two_pairs(p + a, p + b)), two_pairs(p + c, p + d), 1);
}

// Eight steps of a row, all of whose taps lie inside the picture: `uu`, `vv`
// their positions, in 32 bits as every tap inside a picture under 16384
// pixels a side is. A step whose four taps are clear leaves its pixel as it
// was, so clear steps need not be told apart. `used` marks the steps drawn.
template <bool dimmed, bool all>
AVX2 inline void mix_eight(uint32_t* d, const uint32_t* pic, int w, __m256i uu, __m256i vv, __m256i used,
                           __m256i dim) {
    __m256i at = _mm256_add_epi32(_mm256_mullo_epi32(_mm256_srai_epi32(vv, 16), _mm256_set1_epi32(w)),
                                  _mm256_srai_epi32(uu, 16));
    // Each step's top-left and top-right taps as one 64-bit pair, and the
    // pair below, for steps 0 1 | 4 5 as a0 b0 a1 b1 | c0 d0 c1 d1; and
    // for steps 2 3 | 6 7.
    alignas(32) int32_t o[8];
    _mm256_store_si256(reinterpret_cast<__m256i*>(o), at);
    __m256i t_lo = four_pairs(pic, o[0], o[1], o[4], o[5]), t_hi = four_pairs(pic, o[2], o[3], o[6], o[7]);
    __m256i b_lo = four_pairs(pic + w, o[0], o[1], o[4], o[5]), b_hi = four_pairs(pic + w, o[2], o[3], o[6], o[7]);
    // The fractions (bits 8 to 15 of each position), each to the four
    // lanes of its pixel's channels: steps 0 1 | 4 5, and 2 3 | 6 7.
    const __m256i lo_steps = _mm256_setr_epi8(1, -1, 1, -1, 1, -1, 1, -1, 5, -1, 5, -1, 5, -1, 5, -1,   //
                                              1, -1, 1, -1, 1, -1, 1, -1, 5, -1, 5, -1, 5, -1, 5, -1);
    const __m256i hi_steps = _mm256_setr_epi8(9, -1, 9, -1, 9, -1, 9, -1, 13, -1, 13, -1, 13, -1, 13, -1,   //
                                              9, -1, 9, -1, 9, -1, 9, -1, 13, -1, 13, -1, 13, -1, 13, -1);
    __m256i under = all ? _mm256_loadu_si256(reinterpret_cast<const __m256i*>(d))
                        : _mm256_maskload_epi32(reinterpret_cast<const int*>(d), used);
    const __m256i zero = _mm256_setzero_si256();
    __m256i lo = mix_four<dimmed>(t_lo, b_lo, _mm256_shuffle_epi8(uu, lo_steps), _mm256_shuffle_epi8(vv, lo_steps),
                                  _mm256_unpacklo_epi8(zero, under), dim);
    __m256i hi = mix_four<dimmed>(t_hi, b_hi, _mm256_shuffle_epi8(uu, hi_steps), _mm256_shuffle_epi8(vv, hi_steps),
                                  _mm256_unpackhi_epi8(zero, under), dim);
    __m256i out = _mm256_packus_epi16(lo, hi);
    if (all)
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(d), out);
    else
        _mm256_maskstore_epi32(reinterpret_cast<int*>(d), used, out);
}

// The interior [i0, i1) of a row eight steps at a time from (uk, vk), blocks
// known clear passed over as the two-lane loop passes them.
template <bool dimmed>
AVX2 void interior_eight(uint32_t* d, const uint32_t* pic, int w, int64_t uk, int64_t vk, int64_t du, int64_t dv,
                         int i0, int i1, const ClearBlocks& clear, unsigned dim) {
    const short k = short(std::min(dim, 256u));
    const __m256i dims = _mm256_set_epi16(256, k, k, k, 256, k, k, k, 256, k, k, k, 256, k, k, k);
    const __m256i step = _mm256_setr_epi32(0, 1, 2, 3, 4, 5, 6, 7);
    const __m256i su = _mm256_mullo_epi32(step, _mm256_set1_epi32(int32_t(du)));
    const __m256i sv = _mm256_mullo_epi32(step, _mm256_set1_epi32(int32_t(dv)));
    const __m256i every = _mm256_set1_epi32(-1);
    int i = i0;
    while (i < i1) {
        if (clear.pass(i, i1, uk, vk))
            continue;
        if (i + 8 > i1)
            break;
        mix_eight<dimmed, true>(d + i, pic, w, _mm256_add_epi32(_mm256_set1_epi32(int32_t(uk)), su),
                                _mm256_add_epi32(_mm256_set1_epi32(int32_t(vk)), sv), every, dims);
        i += 8;
        uk += 8 * du;
        vk += 8 * dv;
    }
    if (i < i1) {
        // The last few steps; those past the row repeat the first one's taps.
        const __m256i used = _mm256_cmpgt_epi32(_mm256_set1_epi32(i1 - i), step);
        mix_eight<dimmed, false>(d + i, pic, w, _mm256_add_epi32(_mm256_set1_epi32(int32_t(uk)), _mm256_and_si256(su, used)),
                                 _mm256_add_epi32(_mm256_set1_epi32(int32_t(vk)), _mm256_and_si256(sv, used)), used,
                                 dims);
    }
}
#undef AVX2

#define AVX512 __attribute__((target("avx2,avx512f,avx512bw,avx512vl")))
// GCC 12's own AVX-512 functions start many results from a vector they
// leave uninitialised on purpose, and then warn of it where they inline.
#pragma GCC diagnostic push
#if !defined(__clang__)
#pragma GCC diagnostic ignored "-Wuninitialized"
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"
#endif

// mix_four's arithmetic for eight pixels, two to each 128-bit quarter, laid
// out as mix_four lays out four: (a, b | c, d | e, f | g, h).
template <bool dimmed>
AVX512 inline __m512i mix_eight_wide(__m512i top, __m512i bottom, __m512i fu, __m512i fv, __m512i beneath,
                                     __m512i dim) {
    const __m512i zero = _mm512_setzero_si512(), full = _mm512_set1_epi16(256);
    const __m512i gu = _mm512_sub_epi16(full, fu), gv = _mm512_sub_epi16(full, fv);
#define weigh(c8, f) _mm512_mulhi_epu16((c8), (f))
    __m512i t = _mm512_add_epi16(weigh(_mm512_unpacklo_epi8(zero, top), gu), weigh(_mm512_unpackhi_epi8(zero, top), fu));
    __m512i b =
        _mm512_add_epi16(weigh(_mm512_unpacklo_epi8(zero, bottom), gu), weigh(_mm512_unpackhi_epi8(zero, bottom), fu));
    __m512i s = _mm512_add_epi16(weigh(_mm512_slli_epi16(t, 8), gv), weigh(_mm512_slli_epi16(b, 8), fv));
    if (dimmed)
        s = weigh(_mm512_slli_epi16(s, 8), dim);
    const __m512i alphas = _mm512_broadcast_i32x4(_mm_setr_epi8(6, 7, 6, 7, 6, 7, 6, 7, 14, 15, 14, 15, 14, 15, 14, 15));
    __m512i alpha = _mm512_shuffle_epi8(s, alphas);
    __m512i keep = _mm512_sub_epi16(full, _mm512_add_epi16(alpha, _mm512_srli_epi16(alpha, 7)));
    return _mm512_add_epi16(s, weigh(beneath, keep));
#undef weigh
}

// The tap pairs of eight steps at offsets o[i] of p, in mix_eight_wide's
// order: steps i, i+1 | i+4, i+5 | i+8, i+9 | i+12, i+13 for i = 0 or 2.
AVX512 inline __m512i eight_pairs(const uint32_t* p, const int32_t* o) {
    __m256i lo = _mm256_inserti128_si256(_mm256_castsi128_si256(two_pairs(p + o[0], p + o[1])),
                                         two_pairs(p + o[4], p + o[5]), 1);
    __m256i hi = _mm256_inserti128_si256(_mm256_castsi128_si256(two_pairs(p + o[8], p + o[9])),
                                         two_pairs(p + o[12], p + o[13]), 1);
    return _mm512_inserti64x4(_mm512_castsi256_si512(lo), hi, 1);
}

// mix_eight for sixteen steps; `used` marks the steps drawn.
template <bool dimmed, bool all>
AVX512 inline void mix_sixteen(uint32_t* d, const uint32_t* pic, int w, __m512i uu, __m512i vv, __mmask16 used,
                               __m512i dim) {
    __m512i at = _mm512_add_epi32(_mm512_mullo_epi32(_mm512_srai_epi32(vv, 16), _mm512_set1_epi32(w)),
                                  _mm512_srai_epi32(uu, 16));
    alignas(64) int32_t o[16];
    _mm512_store_si512(o, at);
    __m512i t_lo = eight_pairs(pic, o), t_hi = eight_pairs(pic, o + 2);
    __m512i b_lo = eight_pairs(pic + w, o), b_hi = eight_pairs(pic + w, o + 2);
    const __m512i lo_steps = _mm512_broadcast_i32x4(_mm_setr_epi8(1, -1, 1, -1, 1, -1, 1, -1, 5, -1, 5, -1, 5, -1, 5, -1));
    const __m512i hi_steps =
        _mm512_broadcast_i32x4(_mm_setr_epi8(9, -1, 9, -1, 9, -1, 9, -1, 13, -1, 13, -1, 13, -1, 13, -1));
    __m512i under = all ? _mm512_loadu_si512(d) : _mm512_maskz_loadu_epi32(used, d);
    const __m512i zero = _mm512_setzero_si512();
    __m512i lo = mix_eight_wide<dimmed>(t_lo, b_lo, _mm512_shuffle_epi8(uu, lo_steps), _mm512_shuffle_epi8(vv, lo_steps),
                                        _mm512_unpacklo_epi8(zero, under), dim);
    __m512i hi = mix_eight_wide<dimmed>(t_hi, b_hi, _mm512_shuffle_epi8(uu, hi_steps), _mm512_shuffle_epi8(vv, hi_steps),
                                        _mm512_unpackhi_epi8(zero, under), dim);
    __m512i out = _mm512_packus_epi16(lo, hi);
    if (all)
        _mm512_storeu_si512(d, out);
    else
        _mm512_mask_storeu_epi32(d, used, out);
}

// interior_eight sixteen steps at a time.
template <bool dimmed>
AVX512 void interior_sixteen(uint32_t* d, const uint32_t* pic, int w, int64_t uk, int64_t vk, int64_t du, int64_t dv,
                             int i0, int i1, const ClearBlocks& clear, unsigned dim) {
    const short k = short(std::min(dim, 256u));
    const __m512i dims = _mm512_broadcast_i32x4(_mm_set_epi16(256, k, k, k, 256, k, k, k));
    const __m512i step = _mm512_setr_epi32(0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15);
    const __m512i su = _mm512_mullo_epi32(step, _mm512_set1_epi32(int32_t(du)));
    const __m512i sv = _mm512_mullo_epi32(step, _mm512_set1_epi32(int32_t(dv)));
    int i = i0;
    while (i < i1) {
        if (clear.pass(i, i1, uk, vk))
            continue;
        if (i + 16 > i1)
            break;
        mix_sixteen<dimmed, true>(d + i, pic, w, _mm512_add_epi32(_mm512_set1_epi32(int32_t(uk)), su),
                                  _mm512_add_epi32(_mm512_set1_epi32(int32_t(vk)), sv), 0xFFFF, dims);
        i += 16;
        uk += 16 * du;
        vk += 16 * dv;
    }
    if (i < i1) {
        // The last few steps; those past the row repeat the first one's taps.
        const __mmask16 used = __mmask16((1u << (i1 - i)) - 1);
        mix_sixteen<dimmed, false>(d + i, pic, w, _mm512_add_epi32(_mm512_set1_epi32(int32_t(uk)), _mm512_maskz_mov_epi32(used, su)),
                                   _mm512_add_epi32(_mm512_set1_epi32(int32_t(vk)), _mm512_maskz_mov_epi32(used, sv)),
                                   used, dims);
    }
}
#pragma GCC diagnostic pop
#undef AVX512

Lanes widest_lanes() {
    if (__builtin_cpu_supports("avx512f") && __builtin_cpu_supports("avx512bw") && __builtin_cpu_supports("avx512vl"))
        return Lanes::sixteen;
    return __builtin_cpu_supports("avx2") ? Lanes::eight : Lanes::two;
}
Lanes lanes_in_use = widest_lanes();
#else
Lanes lanes_in_use = Lanes::two;
#endif

}  // namespace

Lanes turned_lanes() {
    return lanes_in_use;
}

bool use_turned_lanes(Lanes lanes) {
#if RENDER_EIGHT_LANES
    if (int(lanes) > int(widest_lanes()))
        return false;
#else
    if (lanes != Lanes::two)
        return false;
#endif
    lanes_in_use = lanes;
    return true;
}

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

// The plain loops, pixel by pixel: what the fast ones below must match.
namespace reference {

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

}  // namespace reference

std::array<int, 4> opaque_bounds(const Image& img) {
    int x0 = img.w, y0 = img.h, x1 = 0, y1 = 0;
    for (int y = 0; y < img.h; ++y) {
        const uint32_t* row = &img.px[std::size_t(y) * img.w];
        int l = 0, r = img.w;
        while (l < r && row[l] == 0)
            ++l;
        if (l == r)
            continue;
        while (row[r - 1] == 0)
            --r;
        x0 = std::min(x0, l);
        x1 = std::max(x1, r);
        y0 = std::min(y0, y);
        y1 = y + 1;
    }
    if (x0 >= x1)
        return {0, 0, 0, 0};
    return {x0, y0, x1, y1};
}

Coverage coverage(const Image& img) {
    Coverage c;
    c.bounds = opaque_bounds(img);
    const int B = Coverage::BLOCK;
    c.cols = (img.w + B - 1) / B;
    int rows = (img.h + B - 1) / B;
    const uint8_t FAR = 255;
    c.blocks.assign(std::size_t(c.cols) * rows, FAR);
    for (int y = 0; y < img.h; ++y)
        for (int x = 0; x < img.w; ++x)
            if (img.px[std::size_t(y) * img.w + x] != 0)
                // Its own block, and the blocks left of and above it whose
                // taps reach one pixel beyond them.
                for (int by = (y - 1) / B; by <= y / B; ++by)
                    for (int bx = (x - 1) / B; bx <= x / B; ++bx)
                        if (bx >= 0 && by >= 0)
                            c.blocks[std::size_t(by) * c.cols + bx] = 0;
    // How far each clear block is from the nearest drawn one, counted in
    // steps to any of the eight neighbours: one pass down and one back up.
    auto at = [&](int bx, int by) -> uint8_t& { return c.blocks[std::size_t(by) * c.cols + bx]; };
    auto near = [&](int bx, int by, int dx, int dy) -> int {
        int x = bx + dx, y = by + dy;
        return x < 0 || y < 0 || x >= c.cols || y >= rows ? FAR : at(x, y);
    };
    for (int by = 0; by < rows; ++by)
        for (int bx = 0; bx < c.cols; ++bx) {
            int d = at(bx, by);
            for (int dx = -1; dx <= 1; ++dx)
                d = std::min(d, near(bx, by, dx, -1) + 1);
            d = std::min(d, near(bx, by, -1, 0) + 1);
            at(bx, by) = uint8_t(std::min<int>(d, FAR));
        }
    for (int by = rows; by-- > 0;)
        for (int bx = c.cols; bx-- > 0;) {
            int d = at(bx, by);
            for (int dx = -1; dx <= 1; ++dx)
                d = std::min(d, near(bx, by, dx, 1) + 1);
            d = std::min(d, near(bx, by, 1, 0) + 1);
            at(bx, by) = uint8_t(std::min<int>(d, FAR));
        }
    return c;
}

namespace {

// Where a run of pixels of alpha `alpha` (0 or 255) that starts at i ends,
// looking at four pixels at once where it can.
inline int run_end(const uint32_t* s, int i, int n, uint32_t alpha) {
    const uint32_t want = alpha << 24;
#if defined(__SSE2__)
    const __m128i mask = _mm_set1_epi32(int(0xFF000000u)), match = _mm_set1_epi32(int(want));
    for (; i + 4 <= n; i += 4) {
        __m128i four = _mm_and_si128(_mm_loadu_si128(reinterpret_cast<const __m128i*>(s + i)), mask);
        unsigned same = unsigned(_mm_movemask_epi8(_mm_cmpeq_epi32(four, match)));
        if (same != 0xFFFFu)
            return i + __builtin_ctz(~same) / 4;
    }
#endif
    while (i < n && (s[i] & 0xFF000000u) == want)
        ++i;
    return i;
}

}  // namespace

Runs runs(const Image& img) {
    Runs r;
    r.rows.reserve(std::size_t(img.h) + 1);
    for (int y = 0; y < img.h; ++y) {
        r.rows.push_back(uint32_t(r.spans.size()));
        const uint32_t* s = &img.px[std::size_t(y) * img.w];
        for (int i = 0; i < img.w;) {
            unsigned a = s[i] >> 24;
            int j = i + 1;
            if (a == 0) {
                j = run_end(s, j, img.w, 0);
            } else if (a == 255) {
                j = run_end(s, j, img.w, 255);
                r.spans.push_back({i, j, true});
            } else {
                while (j < img.w && (s[j] >> 24) != 0 && (s[j] >> 24) != 255)
                    ++j;
                r.spans.push_back({i, j, false});
            }
            i = j;
        }
    }
    r.rows.push_back(uint32_t(r.spans.size()));
    return r;
}

// Runs of opaque pixels are copied whole and runs of clear ones passed
// over; only the edges between them are blended.
void blit(const Image& src, Image& dst, int x, int y, const std::array<int, 4>& clip_in, unsigned dim,
          const Runs* spans) {
    const bool spans_fit = spans != nullptr && spans->rows.size() == std::size_t(src.h) + 1;
    if (dim < 256 && !spans_fit) {
        reference::blit(src, dst, x, y, clip_in, dim);
        return;
    }
    auto clip = limit(clip_in, dst);
    int x0 = std::max(x, clip[0]), y0 = std::max(y, clip[1]);
    int x1 = std::min(x + src.w, clip[2]), y1 = std::min(y + src.h, clip[3]);
    const int n = x1 - x0;
    if (spans_fit) {
        // The picture's own columns that are drawn.
        const int c0 = x0 - x, c1 = x1 - x;
        for (int yy = y0; n > 0 && yy < y1; ++yy) {
            const uint32_t* s = &src.px[std::size_t(yy - y) * src.w];
            uint32_t* d = dst.px.data() + std::size_t(yy) * dst.w;   // column x + i of the picture's i
            const Runs::Span* span = spans->spans.data() + spans->rows[std::size_t(yy - y)];
            const Runs::Span* last = spans->spans.data() + spans->rows[std::size_t(yy - y) + 1];
            for (; span != last; ++span) {
                int a = std::max(span->x0, c0), b = std::min(span->x1, c1);
                if (a >= b)
                    continue;
                if (dim < 256)
                    for (int i = a; i < b; ++i)
                        over(d[x + i], dim_rgb(s[i], dim));
                else if (span->opaque)
                    std::memcpy(d + (x + a), s + a, std::size_t(b - a) * sizeof(uint32_t));
                else
                    for (int i = a; i < b; ++i)
                        over(d[x + i], s[i]);
            }
        }
        return;
    }
    for (int yy = y0; yy < y1; ++yy) {
        const uint32_t* s = &src.px[std::size_t(yy - y) * src.w + (x0 - x)];
        uint32_t* d = &dst.px[std::size_t(yy) * dst.w + x0];
        int i = 0;
        while (i < n) {
            unsigned a = s[i] >> 24;
            int j = i + 1;
            if (a == 255) {
                j = run_end(s, j, n, 255);
                std::memcpy(d + i, s + i, std::size_t(j - i) * sizeof(uint32_t));
            } else if (a == 0) {
                j = run_end(s, j, n, 0);
            } else {
                over(d[i], s[i]);
            }
            i = j;
        }
    }
}

void blit_affine(const Image& src, Image& dst, const Affine& m, const std::array<int, 4>& clip_in, unsigned dim,
                 const Coverage* cover, const Overdrawn& later) {
    auto clip = limit(clip_in, dst);
    double xs[4] = {m.x(0, 0), m.x(src.w, 0), m.x(0, src.h), m.x(src.w, src.h)};
    double ys[4] = {m.y(0, 0), m.y(src.w, 0), m.y(0, src.h), m.y(src.w, src.h)};
    int x0 = std::max(clip[0], int(std::floor(*std::min_element(xs, xs + 4))) - 1);
    int x1 = std::min(clip[2], int(std::ceil(*std::max_element(xs, xs + 4))) + 1);
    int y0 = std::max(clip[1], int(std::floor(*std::min_element(ys, ys + 4))) - 1);
    int y1 = std::min(clip[3], int(std::ceil(*std::max_element(ys, ys + 4))) + 1);
    if (x0 >= x1 || y0 >= y1)
        return;
    // The opaque spans of the picture drawn next, row by row, when they fit.
    const Runs* hidden = later.runs != nullptr && !later.runs->rows.empty() ? later.runs : nullptr;
    // Only taps touching the picture's drawn pixels can colour a pixel.
    std::array<int, 4> box = cover != nullptr ? cover->bounds : std::array<int, 4>{0, 0, src.w, src.h};
    if (box[0] >= box[2] || box[1] >= box[3])
        return;
    {
        // No row outside where those pixels land (two pixels around them
        // for the taps' reach and the steps' rounding) can draw: rows are
        // found each on its own, so leaving those out changes no other.
        const double bx0 = box[0] - 2, by0 = box[1] - 2, bx1 = box[2] + 2, by1 = box[3] + 2;
        double landed[4] = {m.y(bx0, by0), m.y(bx1, by0), m.y(bx0, by1), m.y(bx1, by1)};
        const double top = *std::min_element(landed, landed + 4), bottom = *std::max_element(landed, landed + 4);
        if (top > -1e6 && bottom < 1e6) {
            y0 = std::max(y0, int(std::floor(top)) - 1);
            y1 = std::min(y1, int(std::ceil(bottom)) + 1);
        }
        if (y0 >= y1)
            return;
    }
    Affine inv = m.inverse();
    const int64_t one = 1 << 16;
    int64_t du = int64_t(round_half_away(inv.a * one)), dv = int64_t(round_half_away(inv.c * one));
    // Drawn pixels a clear pixel away from every edge: every step reaching
    // them has all four taps inside.
    const bool margin = box[0] >= 1 && box[1] >= 1 && box[2] <= src.w - 1 && box[3] <= src.h - 1;
    const double per_du = du != 0 ? 1.0 / double(std::abs(du)) : 0, per_dv = dv != 0 ? 1.0 / double(std::abs(dv)) : 0;
    const int w = src.w, h = src.h;
    const uint32_t* pic = src.px.data();
    // Blocks of taps known to be clear, looked up by the whole-pixel part of
    // u and v shifted down by the block's bits.
    static_assert(Coverage::BLOCK == 8);
    const int shift = 16 + 3;
    const bool blocks_fit = cover != nullptr && cover->cols == (w + 7) / 8 &&
                            cover->blocks.size() == std::size_t(cover->cols) * std::size_t((h + 7) / 8);
    const ClearBlocks clear{blocks_fit ? cover->blocks.data() : nullptr, blocks_fit ? std::size_t(cover->cols) : 0,
                            shift, du, dv, per_du, per_dv};
#if RENDER_EIGHT_LANES
    // Eight or sixteen at a time where the taps' positions fit in 32 bits.
    const int64_t step_limit = int64_t(1) << 26;
    const bool eight = lanes_in_use != Lanes::two && w < 16384 && h < 16384 && std::abs(du) < step_limit &&
                       std::abs(dv) < step_limit;
#endif
    auto tap = [&](int64_t sx, int64_t sy) -> uint32_t {
        if (sx < 0 || sy < 0 || sx >= w || sy >= h)
            return 0;
        return pic[std::size_t(sy) * w + std::size_t(sx)];
    };
    // Where each row starts and which of its steps draw, found for all rows
    // first: no row waits on the one before.
    struct Row {
        int64_t u, v;
        int k0, k1, i0, i1;
    };
    thread_local std::vector<Row> rows;
    rows.resize(std::size_t(y1 - y0));
    for (int y = y0; y < y1; ++y) {
        Row& r = rows[std::size_t(y - y0)];
        double cx = x0 + 0.5, cy = y + 0.5;
        r.u = int64_t(round_half_away((inv.x(cx, cy) - 0.5) * one));
        r.v = int64_t(round_half_away((inv.y(cx, cy) - 0.5) * one));
        // The steps whose taps reach the drawn pixels, and among them those
        // whose four taps all lie inside the picture.
        r.k0 = 0, r.k1 = x1 - x0;
        steps_within(r.u, du, per_du, box[0] - 1, box[2] - 1, r.k0, r.k1);
        steps_within(r.v, dv, per_dv, box[1] - 1, box[3] - 1, r.k0, r.k1);
        r.i0 = r.k0, r.i1 = r.k1;
        if (r.k0 < r.k1 && !margin) {
            steps_within(r.u, du, per_du, 0, w - 2, r.i0, r.i1);
            steps_within(r.v, dv, per_dv, 0, h - 2, r.i0, r.i1);
        }
        if (r.i0 >= r.i1)
            r.i0 = r.i1 = r.k1;
    }
    for (int y = y0; y < y1; ++y) {
        const Row& r = rows[std::size_t(y - y0)];
        const int k0 = r.k0, k1 = r.k1, i0 = r.i0, i1 = r.i1;
        if (k0 >= k1)
            continue;
        const int64_t u = r.u, v = r.v;
        uint32_t* d = &dst.px[std::size_t(y) * dst.w + x0];
        auto edge = [&](int from, int to) {
            for (int k = from; k < to; ++k) {
                int64_t uk = u + k * du, vk = v + k * dv;
                int64_t iu = uk >> 16, iv = vk >> 16;
                uint32_t p00 = tap(iu, iv), p10 = tap(iu + 1, iv), p01 = tap(iu, iv + 1), p11 = tap(iu + 1, iv + 1);
                if ((p00 | p10 | p01 | p11) != 0)
                    mix(d[k], p00, p10, p01, p11, uk, vk, dim);
            }
        };
        // The top-left tap of step k when its taps can colour the pixel,
        // else null.
        auto drawn = [&](int64_t su, int64_t sv) -> const uint32_t* {
            const uint32_t* p = pic + std::size_t(sv >> 16) * w + std::size_t(su >> 16);
            return (p[0] | p[1] | p[w] | p[w + 1]) == 0 ? nullptr : p;
        };
        [[maybe_unused]] auto taps = [&](int64_t su, int64_t sv) -> const uint32_t* {
            if (clear.blocks != nullptr && clear.of(su, sv) != 0)
                return nullptr;
            return drawn(su, sv);
        };
        // The steps [from, to) of the interior.
        auto inner = [&](int from, int to) {
            if (from >= to)
                return;
            int64_t uk = u + from * du, vk = v + from * dv;
#if RENDER_EIGHT_LANES
            if (eight) {
                auto wide = lanes_in_use == Lanes::sixteen ? (dim < 256 ? interior_sixteen<true> : interior_sixteen<false>)
                                                           : (dim < 256 ? interior_eight<true> : interior_eight<false>);
                wide(d, pic, w, uk, vk, du, dv, from, to, clear, dim);
                return;
            }
#endif
            for (int k = from; k < to; ++k, uk += du, vk += dv) {
                if (const int64_t clear_ahead = clear.steps(uk, vk)) {
                    // The loop's own step takes the last of them.
                    const int64_t skip = clear_ahead - 1;
                    k += int(std::min<int64_t>(skip, to - k));
                    uk += skip * du;
                    vk += skip * dv;
                    continue;
                }
                // Its block, where blocks are known, holds a drawn pixel.
                const uint32_t* p = drawn(uk, vk);
                if (p == nullptr)
                    continue;
#if defined(__SSE2__)
                // Its neighbour with it, when that one is drawn too; either
                // way the neighbour has been looked at.
                const uint32_t* q = k + 1 < to ? taps(uk + du, vk + dv) : nullptr;
                if (q != nullptr)
                    mix_pair(d + k, p, q, w, uk, vk, uk + du, vk + dv, dim);
                else
                    mix_lanes(d[k], p, p + w, uk, vk, dim);
                ++k, uk += du, vk += dv;
#else
                mix(d[k], p[0], p[1], p[w], p[w + 1], uk, vk, dim);
#endif
            }
        };
        auto part = [&](int from, int to) {
            edge(std::max(k0, from), std::min(i0, to));
            inner(std::max(i0, from), std::min(i1, to));
            edge(std::max(i1, from), std::min(k1, to));
        };
        // The steps between the pixels painted over next.
        int from = k0;
        if (hidden != nullptr && y >= later.y && y - later.y < int(hidden->rows.size()) - 1) {
            const Runs::Span* span = hidden->spans.data() + hidden->rows[std::size_t(y - later.y)];
            const Runs::Span* last = hidden->spans.data() + hidden->rows[std::size_t(y - later.y) + 1];
            for (; span != last && from < k1; ++span) {
                if (!span->opaque)
                    continue;
                const int a = later.x + span->x0 - x0, b = later.x + span->x1 - x0;
                if (b <= from)
                    continue;
                part(from, std::min(a, k1));
                from = std::max(from, b);
            }
        }
        part(from, k1);
    }
}

}  // namespace panelhost::render
