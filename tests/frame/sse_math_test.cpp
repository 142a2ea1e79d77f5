// The module's own pow and fmod, which the 32-bit DLL runs in SSE2 registers
// rather than in the runtime's x87 code: results checked against values
// worked out to 60 digits (ln and exp in Python's decimal module), including
// heights where the C library's pow lands one ulp off.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "module/sse_math.h"

namespace {

constexpr double inf = std::numeric_limits<double>::infinity();
constexpr double nan_ = std::numeric_limits<double>::quiet_NaN();

// 1.015^y, as the true airspeed estimate compounds it above 26000 ft
// (y: thousands of feet).
TEST(SseMath, CompoundingIsCorrectlyRounded) {
    struct Case {
        double y;
        double expected;
    } cases[] = {
        {26.000328, 0x1.7903f69fffb91p+0},            // just above the switch to compounding
        {30.5, 0x1.9323736b70951p+0},                 // 30500 ft: 1.5747596871666085
        {85.3, 0x1.c7c9dbd692fcap+1},
        {133.39396354156281, 0x1.d2595302e4464p+2},   // the C library's pow: ...463
        {253.22063680000002, 0x1.5b139b74bbb38p+5},   // the C library's pow: ...b37
        {383.19992600000006, 0x1.2c75cdd3d282dp+8},   // the C library's pow: ...82e
        {692.73182994540548, 0x1.d708fed2623d6p+14},
        {16192.448618127644, 0x1.c0a14a7fb7db9p+347},
        {-469.04208928000008, 0x1.e6191f2499301p-11},
        {0.0, 1.0},
        {-0.0, 1.0},
        {47700.0, inf},     // past the largest double
        {1e300, inf},
        {inf, inf},
        {-1e300, 0.0},
        {-inf, 0.0},
    };
    for (const auto& c : cases)
        EXPECT_EQ(power_of(LN_1_015, c.y), c.expected) << "1.015^" << c.y;
    EXPECT_TRUE(std::isnan(power_of(LN_1_015, nan_)));
}

// The C library's pow agrees but for its rare last-bit slips (about one
// value in a thousand here): never by more than one ulp.
TEST(SseMath, CompoundingAgreesWithTheCLibraryToAnUlp) {
    int differing = 0;
    for (int feet = 26001; feet < 140000; feet += 7) {
        double y = feet * 3.2804 * 0.001;
        double ours = power_of(LN_1_015, y), theirs = std::pow(1.015, y);
        if (ours != theirs) {
            ++differing;
            EXPECT_EQ(std::nextafter(theirs, ours), ours) << "1.015^" << y;
        }
    }
    EXPECT_LT(differing, 16000 / 100);
}

TEST(SseMath, WholeRemainderIsFmod) {
    const double wholes[] = {0.0, 9.0, 10.0, 19.0, 123456.0, 4294967295.0, 4294967296.0, 9007199254740991.0,
                             9007199254740992.0, 18014398509481990.0, 1e22, 1e300, 1.7976931348623157e308};
    for (double w : wholes)
        for (unsigned d : {3u, 10u, 4096u})
            EXPECT_EQ(whole_remainder(w, d), std::fmod(w, d)) << w << " mod " << d;
    EXPECT_TRUE(std::isnan(whole_remainder(inf, 10)));
    EXPECT_TRUE(std::isnan(whole_remainder(nan_, 10)));
}

}  // namespace
