#include "module/sse_math.h"

#include <cstdint>
#include <cstring>
#include <limits>

namespace {

// A number as the unevaluated sum hi + lo, |lo| at most half an ulp of hi:
// about 106 bits. Sums and products are the error-free transformations of
// Knuth and Dekker, which need round-to-nearest doubles and no fused
// multiply-add: what SSE2 arithmetic is (the C++20 build contracts nothing).
struct Double2 {
    f64 hi;
    f64 lo;
};

Double2 quick_sum(f64 a, f64 b) {   // |a| >= |b|
    f64 s = a + b;
    return {s, b - (s - a)};
}

Double2 exact_sum(f64 a, f64 b) {
    f64 s = a + b;
    f64 v = s - a;
    return {s, (a - (s - v)) + (b - v)};
}

Double2 exact_product(f64 a, f64 b) {
    constexpr f64 SPLIT = 134217729.0;   // 2^27 + 1: halves of 26 and 27 bits
    f64 p = a * b;
    f64 ta = SPLIT * a, tb = SPLIT * b;
    f64 ah = ta - (ta - a), bh = tb - (tb - b);
    f64 al = a - ah, bl = b - bh;
    return {p, ((ah * bh - p) + ah * bl + al * bh) + al * bl};
}

Double2 operator+(Double2 a, Double2 b) {
    Double2 s = exact_sum(a.hi, b.hi);
    Double2 t = exact_sum(a.lo, b.lo);
    s = quick_sum(s.hi, s.lo + t.hi);
    return quick_sum(s.hi, s.lo + t.lo);
}

Double2 operator*(Double2 a, Double2 b) {
    Double2 p = exact_product(a.hi, b.hi);
    return quick_sum(p.hi, p.lo + (a.hi * b.lo + a.lo * b.hi));
}

Double2 operator*(Double2 a, f64 b) {
    Double2 p = exact_product(a.hi, b);
    return quick_sum(p.hi, p.lo + a.lo * b);
}

// a / n for a small whole n, to the full width: 1/n itself is not a double.
Double2 divided(Double2 a, int n) {
    f64 q = a.hi / n;
    Double2 back = exact_product(q, n);
    return quick_sum(q, ((a.hi - back.hi) - back.lo + a.lo) / n);
}

// 2^k as a double, for k from -1022 to 1023.
f64 power_of_two(int k) {
    std::uint64_t bits = static_cast<std::uint64_t>(k + 1023) << 52;
    f64 v;
    std::memcpy(&v, &bits, sizeof v);
    return v;
}

constexpr Double2 LN_2 = {0x1.62e42fefa39efp-1, 0x1.abc9e3b39803fp-56};
constexpr f64 ONE_OVER_LN_2 = 0x1.71547652b82fep+0;

// e^x for |x| up to about 0.35, to about 100 bits: the Taylor series of
// e^(x/256) to the 12th power (its next term is below 2^-120), squared
// eight times.
Double2 exp_small(Double2 x) {
    Double2 s = x * (1.0 / 256);   // exact: a power of two
    // 1 + s (1 + s/2 (1 + s/3 (...))), from the innermost.
    Double2 sum = {1.0, 0.0};
    for (int n = 12; n >= 1; --n)
        sum = Double2{1.0, 0.0} + divided(s * sum, n);
    for (int i = 0; i < 8; ++i)
        sum = sum * sum;
    return sum;
}

}  // namespace

f64 power_of(NaturalLog ln_base, f64 y) {
    if (y != y)
        return y;
    if (ln_base.hi == 0)
        return 1.0;
    // Past the largest double (e^709.78, infinity included) or below the
    // smallest denormal: decided before the exact product, which would
    // overflow on its way.
    f64 rough = ln_base.hi * y;
    if (rough >= 710.0)
        return std::numeric_limits<f64>::infinity();
    if (rough <= -746.0)
        return 0.0;
    // ln(base^y) = y ln(base), kept to about 106 bits.
    Double2 t = Double2{ln_base.hi, ln_base.lo} * y;
    // base^y = 2^k e^r with |r| <= ln(2)/2.
    f64 scaled = t.hi * ONE_OVER_LN_2;
    int k = static_cast<int>(scaled + (scaled >= 0 ? 0.5 : -0.5));
    Double2 r = t + LN_2 * static_cast<f64>(-k);
    Double2 e = exp_small(r);
    f64 m = e.hi + e.lo;
    // The scaling in two steps: 2^k alone may not be a double.
    int k1 = k / 2, k2 = k - k / 2;
    return m * power_of_two(k1) * power_of_two(k2);
}

f64 whole_remainder(f64 whole, u32 divisor) {
    if (!(whole - whole == 0))   // infinity or NaN
        return std::numeric_limits<f64>::quiet_NaN();
    // whole = m 2^s with m a whole number below 2^53: m mod d times 2^s mod d.
    // Read from the bits: a conversion to a 64-bit integer would be x87
    // code on 32-bit x86.
    std::uint64_t bits;
    std::memcpy(&bits, &whole, sizeof bits);
    int exponent = static_cast<int>((bits >> 52) & 0x7FF);
    if (exponent < 1023)   // below 1: 0
        return 0.0;
    std::uint64_t m = (bits & ((std::uint64_t{1} << 52) - 1)) | (std::uint64_t{1} << 52);
    int shift = exponent - 1023 - 52;
    if (shift <= 0)
        return static_cast<f64>(static_cast<u32>((m >> -shift) % divisor));
    std::uint64_t r = m % divisor;
    for (; shift > 0; --shift)
        r = (r * 2) % divisor;
    return static_cast<f64>(static_cast<u32>(r));
}
