/*
 * Measures each float function against the C library's double version of it, either by counting
 * representable floats between the two or as a fraction of the float spacing. The sweeps keep only
 * the worst error and its argument and assert once per function or region, so a failure names one
 * input to reproduce. Edge cases are compared exactly, and the quaternion helpers are compared
 * with glm within small tolerances. The last test hashes raw result bits, so it notices a change
 * that the error limits would let through.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <algorithm>
#include <cstring>
#include <limits>

#include "platform/gmath.h"

namespace gm = pd::gm;

namespace {
// The bytes are copied instead of the value converted, so -0 and +0 stay distinct: 1.f gives
// 0x3f800000, not 1.
std::uint32_t Bits(float f) {
    std::uint32_t u;
    std::memcpy(&u, &f, sizeof u);
    return u;
}

// Inverse of Bits. Raising the pattern of a positive finite float by 1 gives the next float up,
// which lets the sweeps below step through floats by counting integers.
float FromBits(std::uint32_t u) {
    float f;
    std::memcpy(&f, &u, sizeof f);
    return f;
}

// Distance in representable floats between a and b (0 when equal).
std::int64_t UlpDistance(float a, float b) {
    // Float patterns are sign and magnitude, so negative ones count the wrong way as integers.
    // Subtracting them from INT32_MIN puts all floats on one rising line: -0 maps to 0 like +0,
    // and the smallest negative subnormal maps to -1. Hence the smallest subnormals on either side
    // of zero are 2 apart.
    auto key = [](float f) {
        std::int32_t i = static_cast<std::int32_t>(Bits(f));
        return i < 0 ? static_cast<std::int64_t>(INT32_MIN) - i : static_cast<std::int64_t>(i);
    };
    // The keys are 64 bits wide because the distance between a large negative and a large positive
    // float does not fit in 32.
    std::int64_t d = key(a) - key(b);
    return d < 0 ? -d : d;
}

// How far `got` is from `ref` (a double close to the true value), in units of
// the float spacing there: 0.5 at most when `got` is the nearest float.
double UlpError(float got, double ref) {
    // A reference that overflows float has no spacing to measure by, so the result must be that
    // same infinity. Anything else scores 1e9, far above the limit used below.
    if (std::isinf(static_cast<float>(ref))) return got == static_cast<float>(ref) ? 0.0 : 1e9;
    int e;
    std::frexp(ref, &e);
    // frexp returns e with |ref| in [2^(e-1), 2^e), and a float has 24 significant bits, so
    // neighbours there lie 2^(e-24) apart. For ref = 1.5, e is 1 and the spacing is 2^-23.
    // Subnormals share the fixed spacing 2^-149, hence the floor.
    const double spacing = std::ldexp(1.0, std::max(e - 24, -149));
    return std::fabs(static_cast<double>(got) - ref) / spacing;
}

// One sweep: the float function, its double reference and the interval to sample, both ends
// included.
struct Unary {
    const char* name;
    float (*ours)(float);
    double (*ref)(double);
    float lo, hi;
};

// The lambdas pick the double overloads and, having no captures, convert to plain function
// pointers. Exp and Exp2 stop just inside the float range: e^88 is about 1.7e38, below the largest
// float, and 2^-149 is the smallest subnormal.
const Unary kUnary[] = {
    {"Sin", gm::Sin, [](double x) { return std::sin(x); }, -1000.f, 1000.f},
    {"Sin small", gm::Sin, [](double x) { return std::sin(x); }, -1e-3f, 1e-3f},
    {"Cos", gm::Cos, [](double x) { return std::cos(x); }, -1000.f, 1000.f},
    {"Tan", gm::Tan, [](double x) { return std::tan(x); }, -20.f, 20.f},
    {"Asin", gm::Asin, [](double x) { return std::asin(x); }, -1.f, 1.f},
    {"Acos", gm::Acos, [](double x) { return std::acos(x); }, -1.f, 1.f},
    {"Atan", gm::Atan, [](double x) { return std::atan(x); }, -100.f, 100.f},
    {"Exp", gm::Exp, [](double x) { return std::exp(x); }, -103.f, 88.f},
    {"Exp2", gm::Exp2, [](double x) { return std::exp2(x); }, -149.f, 127.9f},
    {"Log", gm::Log, [](double x) { return std::log(x); }, 1e-38f, 1e6f},
    {"Log subnormal", gm::Log, [](double x) { return std::log(x); }, 1e-45f, 1.2e-38f},
    {"Log just below 1", gm::Log, [](double x) { return std::log(x); }, 0.999f, 1.f},
    {"Log near 1", gm::Log, [](double x) { return std::log(x); }, 0.99f, 1.01f},
    {"Log2", gm::Log2, [](double x) { return std::log2(x); }, 1e-30f, 1e30f},
};
}  // namespace

TEST(GameMaths, WithinOneUlpOfTheTrueValue) {
    for (const Unary& f : kUnary) {
        // The odd count gives 200000 equal steps, so a symmetric interval has a sample at its
        // middle: for Sin, i = 100000 gives x = 0.
        const int n = 200001;
        std::int64_t worst = 0;
        float worstAt = 0.f;
        for (int i = 0; i < n; ++i) {
            // For Asin and Acos the product divided by n - 1 never exceeds 2, so x stays within -1
            // to 1 and the last sample is exactly 1.
            float x = f.lo + (f.hi - f.lo) * static_cast<float>(i) / static_cast<float>(n - 1);
            // The reference is computed in double and then rounded to float, so a distance of 1
            // means a direct neighbour of the rounded value.
            std::int64_t d = UlpDistance(f.ours(x), static_cast<float>(f.ref(x)));
            if (d > worst) worst = d, worstAt = x;
        }
        EXPECT_LE(worst, 1) << f.name << " at " << worstAt;
    }
}

// Past 2^20 the argument is reduced with 2/pi's bits in integers: every
// binade up to the largest float, either sign.
TEST(GameMaths, SinCosTanOfLargeArgumentsWithinOneUlp) {
    const struct {
        const char* name;
        float (*ours)(float);
        double (*ref)(double);
    } fs[] = {{"Sin", gm::Sin, [](double x) { return std::sin(x); }},
              {"Cos", gm::Cos, [](double x) { return std::cos(x); }},
              {"Tan", gm::Tan, [](double x) { return std::tan(x); }}};
    for (const auto& f : fs) {
        std::int64_t worst = 0;
        float worstAt = 0.f;
        // The sweep starts at the pattern of 2^20 and ends at the largest finite float. The odd
        // step keeps changing the low mantissa bits and takes about 2046 samples from each binade
        // of 2^23 patterns.
        for (std::uint32_t b = 0x49800000u; b <= 0x7f7fffffu; b += 4099u)
            for (float x : {FromBits(b), -FromBits(b)}) {
                const std::int64_t d = UlpDistance(f.ours(x), static_cast<float>(f.ref(x)));
                if (d > worst) worst = d, worstAt = x;
            }
        EXPECT_LE(worst, 1) << f.name << " at " << worstAt;
    }
}

TEST(GameMaths, Atan2AndPowWithinOneUlp) {
    std::int64_t worst = 0;
    for (int i = -300; i <= 300; ++i)
        for (int j = -300; j <= 300; ++j) {
            // The grid takes in all four quadrants, both axes and the origin, with y up to about
            // 111 and x up to 87 in size.
            float y = static_cast<float>(i) * 0.37f, x = static_cast<float>(j) * 0.29f;
            worst = std::max(worst, UlpDistance(gm::Atan2(y, x), static_cast<float>(std::atan2(double(y), double(x)))));
        }
    EXPECT_LE(worst, 1) << "Atan2";
    worst = 0;
    for (int i = 1; i <= 400; ++i)
        for (int j = -200; j <= 200; ++j) {
            // Bases run from 0.05 to 20 and powers from -20 to 20. The extremes, near 1e26 and
            // 1e-26, stay well inside the normal float range; the ends of the range are left to
            // the next test.
            float x = static_cast<float>(i) * 0.05f, y = static_cast<float>(j) * 0.1f;
            worst = std::max(worst, UlpDistance(gm::Pow(x, y), static_cast<float>(std::pow(double(x), double(y)))));
        }
    EXPECT_LE(worst, 1) << "Pow";
}

// Pow is the nearest float but for results a hair from halfway between two
// (its chain of a logarithm and an exponential carries about 45 bits), where
// it is most easily wrong too: x near 1 (the logarithm must keep its relative
// precision, for huge powers), either side of where the logarithm's table
// wraps round (0.7 and 1.4), very small and very large x, and results at the
// ends of the float range (subnormal or overflowing).
TEST(GameMaths, PowRoundsAsTheTrueValueOverItsRange) {
    struct Region {
        const char* name;
        float xlo, xhi, ylo, yhi;
    } regions[] = {
        {"everyday arguments", 0.01f, 20.f, -20.f, 20.f},
        {"x near 1, large powers", 0.998f, 1.002f, -40000.f, 40000.f},
        {"x a few floats from 1, huge powers", 0.9999996f, 1.0000004f, -1.5e9f, 1.5e9f},
        {"x round 0.7", 0.69f, 0.71f, -200.f, 200.f},
        {"x round 1.4", 1.39f, 1.41f, -200.f, 200.f},
        {"small x", 1e-37f, 1e-3f, -3.3f, 3.3f},
        {"large x", 1e3f, 3e38f, -3.3f, 3.3f},
        {"results at the float range's ends", 1.9f, 2.1f, -160.f, 135.f},
    };
    for (const Region& r : regions) {
        double worst = 0.0;
        float worstX = 0.f, worstY = 0.f;
        for (int i = 0; i <= 400; ++i) {
            // x grows by a constant ratio, so every decade gets the same share of samples. Between
            // 1e-37 and 1e-3 that is about 12 per decade, where equal steps would leave the small
            // values almost untested. It needs xlo above zero and is worked out in double.
            const float x = static_cast<float>(double(r.xlo) * std::pow(double(r.xhi) / r.xlo, i / 400.0));
            for (int j = 0; j <= 200; ++j) {
                const float y = r.ylo + (r.yhi - r.ylo) * static_cast<float>(j) / 200.f;
                // The reference stays in double here: rounding it to float first would hide how
                // near the true value lies to halfway.
                const double e = UlpError(gm::Pow(x, y), std::pow(double(x), double(y)));
                if (e > worst) worst = e, worstX = x, worstY = y;
            }
        }
        // Choosing the wrong neighbour gives an error of 1 minus the right one's, so it passes
        // only if the true value lies within 0.0001 of a spacing from halfway.
        EXPECT_LE(worst, 0.5 + 1e-4) << r.name << ": pow(" << worstX << ", " << worstY << ")";
    }
}

TEST(GameMaths, EdgeCasesFollowTheCLibrary) {
    const float inf = std::numeric_limits<float>::infinity();
    const float pi = 3.14159265358979f;
    struct Case {
        const char* what;
        float got, want;
    } cases[] = {
        {"sin 0", gm::Sin(0.f), 0.f},
        {"cos 0", gm::Cos(0.f), 1.f},
        {"exp 0", gm::Exp(0.f), 1.f},
        {"exp overflow", gm::Exp(100.f), inf},
        {"exp underflow", gm::Exp(-200.f), 0.f},
        {"exp2 whole", gm::Exp2(-10.f), 1.f / 1024.f},
        {"log 1", gm::Log(1.f), 0.f},
        {"log 0", gm::Log(0.f), -inf},
        {"log2 power of two", gm::Log2(0.125f), -3.f},
        {"pow x^0", gm::Pow(-3.f, 0.f), 1.f},
        {"pow square", gm::Pow(-1.5f, 2.f), 2.25f},
        {"pow odd cube", gm::Pow(-2.f, 3.f), -8.f},
        {"pow 0^-1", gm::Pow(0.f, -1.f), inf},
        {"pow 0^2", gm::Pow(0.f, 2.f), 0.f},
        {"pow 2^-10", gm::Pow(2.f, -10.f), 1.f / 1024.f},
        {"pow 2^20", gm::Pow(2.f, 20.f), 1048576.f},
        {"atan2 -x axis", gm::Atan2(0.f, -1.f), pi},
        {"atan2 +y axis", gm::Atan2(1.f, 0.f), pi / 2},
        {"atan2 origin", gm::Atan2(0.f, 0.f), 0.f},
        {"asin 1", gm::Asin(1.f), pi / 2},
        {"acos -1", gm::Acos(-1.f), pi},
        {"acos 1", gm::Acos(1.f), 0.f},
        {"log -0", gm::Log(-0.f), -inf},
        {"log2 inf", gm::Log2(inf), inf},
        {"log2 smallest subnormal", gm::Log2(1e-45f), -149.f},
        {"pow 1^nan", gm::Pow(1.f, std::numeric_limits<float>::quiet_NaN()), 1.f},
        {"pow nan^0", gm::Pow(std::numeric_limits<float>::quiet_NaN(), 0.f), 1.f},
        {"pow 0.5^inf", gm::Pow(0.5f, inf), 0.f},
        {"pow 2^-inf", gm::Pow(2.f, -inf), 0.f},
        {"pow 2^inf", gm::Pow(2.f, inf), inf},
        {"pow 2^-140 (subnormal)", gm::Pow(2.f, -140.f), 0x1p-140f},
        {"pow 2^0.5", gm::Pow(2.f, 0.5f), 1.41421356f},
        {"pow overflow", gm::Pow(10.f, 39.5f), inf},
        {"pow -2^-9", gm::Pow(-2.f, -9.f), -1.f / 512.f},
    };
    // This is float equality, so a zero of either sign matches 0.f.
    for (const Case& c : cases) EXPECT_EQ(c.got, c.want) << c.what;
    // NaN equals nothing, itself included, so these results cannot be rows in the table above.
    EXPECT_TRUE(std::isnan(gm::Log(-1.f)));
    EXPECT_TRUE(std::isnan(gm::Pow(-2.f, 0.5f)));
    EXPECT_TRUE(std::isnan(gm::Pow(2.f, std::numeric_limits<float>::quiet_NaN())));
    EXPECT_TRUE(std::isnan(gm::Asin(1.5f)));
    EXPECT_TRUE(std::isnan(gm::Sin(std::numeric_limits<float>::quiet_NaN())));
    EXPECT_TRUE(std::isnan(gm::Sin(inf)));
    EXPECT_TRUE(std::isnan(gm::Cos(-inf)));
    EXPECT_TRUE(std::isnan(gm::Tan(inf)));
}

TEST(GameMaths, QuaternionHelpersMatchGlm) {
    // Both functions take a unit axis; a longer one would scale the vector part and the result
    // would no longer be a rotation.
    const glm::vec3 axis = glm::normalize(glm::vec3(0.3f, 1.f, -0.2f));
    for (float a : {-3.f, -0.5f, 0.f, 0.25f, 1.f, 2.5f, 6.f}) {
        glm::quat ours = gm::AngleAxis(a, axis), ref = glm::angleAxis(a, axis);
        // Components are compared one by one, so the sign has to agree too, although q and -q are
        // the same rotation.
        for (int i = 0; i < 4; ++i) EXPECT_NEAR(ours[i], ref[i], 1e-6f) << "angle " << a;
    }
    // The dot product of this pair is about 0.22, so the two rotations are well apart, unlike the
    // equal pair tested below.
    const glm::quat p = gm::AngleAxis(0.3f, axis), q = gm::AngleAxis(-2.6f, glm::vec3(1.f, 0.f, 0.f));
    for (float t : {0.f, 0.3f, 0.5f, 1.f}) {
        glm::quat ours = gm::Slerp(p, q, t), ref = glm::slerp(p, q, t);
        for (int i = 0; i < 4; ++i) EXPECT_NEAR(ours[i], ref[i], 1e-5f) << "t " << t;
    }
    // Nearly equal rotations blend linearly instead of dividing by a vanishing sine.
    glm::quat same = gm::Slerp(p, p, 0.5f);
    for (int i = 0; i < 4; ++i) EXPECT_FLOAT_EQ(same[i], p[i]);
}

// The same bits on every build: this fingerprint is checked natively and in the browser build.
TEST(GameMaths, SameBitsOnEveryBuild) {
    // Each result's 32 bits are XORed in and the hash is multiplied by an odd constant. Both steps
    // are reversible, so one differing result cannot cancel out. The hash depends on order, so the
    // calls to mix must keep theirs; the comma operator guarantees left to right.
    std::uint64_t h = 1469598103934665603ULL;
    auto mix = [&h](float v) {
        h ^= Bits(v);
        h *= 1099511628211ULL;
    };
    for (int i = 0; i < 20000; ++i) {
        // x runs from about -137 to 137 and is scaled to suit each function: x * 0.05 stays within
        // about 7, x / 137 spans about -1 to 1, and 1e-3 keeps the logarithms' arguments above
        // zero.
        float x = static_cast<float>(i - 10000) * 0.0137f;
        mix(gm::Sin(x)), mix(gm::Cos(x)), mix(gm::Tan(x)), mix(gm::Atan2(x, 0.7f - x));
        mix(gm::Exp(x * 0.05f)), mix(gm::Exp2(x * 0.07f)), mix(gm::Log(std::fabs(x) + 1e-3f));
        mix(gm::Log2(std::fabs(x) + 1e-3f)), mix(gm::Pow(std::fabs(x), 0.37f * x)), mix(gm::Asin(x / 137.f));
        mix(gm::Acos(x / 137.f));
    }
    // Any changed bit alters this number, even when the new result is more accurate, and so does
    // any change to the arguments or their order.
    EXPECT_EQ(h, 8153360456742558063ULL);
    // The hash starts afresh so that a mismatch in the large arguments is reported apart from one
    // in the ordinary range.
    h = 1469598103934665603ULL;
    for (std::uint32_t b = 0x49800000u; b <= 0x7f7fffffu; b += 65521u) {
        const float x = FromBits(b);
        mix(gm::Sin(x)), mix(gm::Cos(-x)), mix(gm::Tan(x));
    }
    EXPECT_EQ(h, 7446244277385835818ULL) << "large arguments";
}
