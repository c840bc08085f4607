#include "platform/gmath.h"

#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>

namespace pd::gm {

namespace {
template <class To, class From>
To BitCast(From v) {  // std::bit_cast is missing from the browser build's library
    To to;
    std::memcpy(&to, &v, sizeof to);
    return to;
}

constexpr double kInf = std::numeric_limits<double>::infinity();
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kLn2 = 0.69314718055994530942;
constexpr double kLn2Hi = 6.93147180369123816490e-01;  // top 32 bits of ln 2
constexpr double kLn2Lo = 1.90821492927058770002e-10;
constexpr double kInvLn2 = 1.44269504088896338700;
constexpr double kPiO2Hi = 1.57079632673412561417e+00;  // pi/2 in three parts of 33 bits
constexpr double kPiO2Mid = 6.07710050650619224932e-11;
constexpr double kPiO2Lo = 2.02226624879595063154e-21;
constexpr double kTwoOPi = 6.36619772367581382433e-01;
constexpr double kPi = 3.14159265358979311600;
constexpr double kPiO2 = 1.57079632679489655800;

bool IsNaN(double x) { return x != x; }

// Round to nearest integer, ties away from zero, without the C library.
double RoundNear(double x) {
    constexpr double kBig = 4503599627370496.0;  // 2^52: above it every double is whole
    double a = x < 0 ? -x : x;
    if (a >= kBig) return x;
    double r = (a + 0.5 + kBig) - kBig;  // rounds half to even on the way...
    if (r - a > 0.5) r -= 1.0;           // ...then halves go up, whole numbers stay
    if (a - r >= 0.5) r += 1.0;
    return x < 0 ? -r : r;
}

double Pow2(int k) {  // 2^k for -1022 <= k <= 1023
    return BitCast<double>(static_cast<std::uint64_t>(k + 1023) << 52);
}

double ScaleB(double v, int k) {  // v * 2^k without leaving range in one step
    while (k > 1000) {
        v *= Pow2(1000);
        k -= 1000;
    }
    while (k < -1000) {
        v *= Pow2(-1000);
        k += 1000;
    }
    return v * Pow2(k);
}

// sin and cos of r for |r| <= pi/4 (Taylor to the 17th/16th power: error < 1e-17).
double SinPoly(double r) {
    double z = r * r;
    return r * (1.0 + z * (-1.0 / 6 +
                           z * (1.0 / 120 +
                                z * (-1.0 / 5040 + z * (1.0 / 362880 +
                                                        z * (-1.0 / 39916800 + z * (1.0 / 6227020800.0 +
                                                                                    z * (-1.0 / 1307674368000.0))))))));
}
double CosPoly(double r) {
    double z = r * r;
    return 1.0 +
           z * (-0.5 + z * (1.0 / 24 +
                            z * (-1.0 / 720 +
                                 z * (1.0 / 40320 + z * (-1.0 / 3628800 + z * (1.0 / 479001600 +
                                                                               z * (-1.0 / 87178291200.0 +
                                                                                    z * (1.0 / 20922789888000.0))))))));
}

// x = r + q * pi/2 with |r| <= pi/4; q modulo 4.
double Reduce(double x, int& q) {
    double k = RoundNear(x * kTwoOPi);
    double r = ((x - k * kPiO2Hi) - k * kPiO2Mid) - k * kPiO2Lo;
    double m = k - 4.0 * static_cast<double>(static_cast<std::int64_t>(k / 4.0));
    q = static_cast<int>(m < 0 ? m + 4.0 : m);
    return r;
}

double SinD(double x) {
    int q;
    double r = Reduce(x, q);
    switch (q) {
        case 0: return SinPoly(r);
        case 1: return CosPoly(r);
        case 2: return -SinPoly(r);
        default: return -CosPoly(r);
    }
}
double CosD(double x) {
    int q;
    double r = Reduce(x, q);
    switch (q) {
        case 0: return CosPoly(r);
        case 1: return -SinPoly(r);
        case 2: return -CosPoly(r);
        default: return SinPoly(r);
    }
}

// atan for t >= 0: two half-angle steps bring t under tan(pi/16), then the series.
double AtanPos(double t) {
    bool inv = t > 1.0;
    if (inv) t = 1.0 / t;
    t = t / (1.0 + __builtin_sqrt(1.0 + t * t));
    t = t / (1.0 + __builtin_sqrt(1.0 + t * t));
    double z = t * t;  // t < 0.2: the series to t^19 is exact to 1e-16
    double sum =
        z *
        (1.0 / 3 -
         z * (1.0 / 5 -
              z * (1.0 / 7 - z * (1.0 / 9 - z * (1.0 / 11 -
                                                 z * (1.0 / 13 - z * (1.0 / 15 - z * (1.0 / 17 - z * (1.0 / 19)))))))));
    double a = 4.0 * (t - t * sum);
    return inv ? kPiO2 - a : a;
}

double Atan2D(double y, double x) {
    if (IsNaN(x) || IsNaN(y)) return kNaN;
    bool neg = std::signbit(y);
    double ay = neg ? -y : y;
    double a;
    if (x == 0.0 && ay == 0.0) a = std::signbit(x) ? kPi : 0.0;
    else if (ay == kInf) a = x == kInf ? kPi / 4 : (x == -kInf ? 3 * kPi / 4 : kPiO2);
    else if (x == kInf) a = 0.0;
    else if (x == -kInf) a = kPi;
    else if (x > 0.0) a = AtanPos(ay / x);
    else if (x < 0.0) a = kPi - AtanPos(ay / -x);
    else a = kPiO2;
    return neg ? -a : a;
}

double ExpD(double x) {
    if (IsNaN(x)) return x;
    if (x > 710.0) return kInf;
    if (x < -746.0) return 0.0;
    double k = RoundNear(x * kInvLn2);
    double r = (x - k * kLn2Hi) - k * kLn2Lo;  // |r| <= 0.35
    double p =
        1.0 +
        r * (1.0 + r * (1.0 / 2 +
                        r * (1.0 / 6 +
                             r * (1.0 / 24 +
                                  r * (1.0 / 120 +
                                       r * (1.0 / 720 +
                                            r * (1.0 / 5040 +
                                                 r * (1.0 / 40320 +
                                                      r * (1.0 / 362880 +
                                                           r * (1.0 / 3628800 + r * (1.0 / 39916800 +
                                                                                     r * (1.0 / 479001600.0))))))))))));
    return ScaleB(p, static_cast<int>(k));
}

double LogD(double x) {
    if (IsNaN(x) || x < 0.0) return kNaN;
    if (x == 0.0) return -kInf;
    if (x == kInf) return x;
    int e = 0;
    if (x < 2.2250738585072014e-308) {
        x *= Pow2(54);
        e = -54;
    }
    std::uint64_t bits = BitCast<std::uint64_t>(x);
    e += static_cast<int>((bits >> 52) & 0x7ff) - 1023;
    double m = BitCast<double>((bits & 0x000fffffffffffffULL) | 0x3ff0000000000000ULL);  // [1, 2)
    if (m > 1.4142135623730951) {
        m *= 0.5;
        ++e;
    }
    double s = (m - 1.0) / (m + 1.0);  // |s| <= 0.172
    double z = s * s;
    double sum =
        z * (1.0 / 3 +
             z * (1.0 / 5 +
                  z * (1.0 / 7 +
                       z * (1.0 / 9 + z * (1.0 / 11 +
                                           z * (1.0 / 13 +
                                                z * (1.0 / 15 + z * (1.0 / 17 + z * (1.0 / 19 + z * (1.0 / 21))))))))));
    double lm = 2.0 * (s + s * sum);
    return e * kLn2Hi + (lm + e * kLn2Lo);
}

bool IsWhole(double y) { return RoundNear(y) == y; }
bool IsOdd(double y) {
    double h = y * 0.5;
    return IsWhole(y) && !IsWhole(h);
}

double PowD(double x, double y) {
    if (y == 0.0 || x == 1.0) return 1.0;
    if (IsNaN(x) || IsNaN(y)) return kNaN;
    double ay = y < 0 ? -y : y;
    if (ay == kInf) {
        double ax = x < 0 ? -x : x;
        if (ax == 1.0) return 1.0;
        return (ax > 1.0) == (y > 0) ? kInf : 0.0;
    }
    // Small whole powers by multiplication: exact in double for float inputs.
    if (IsWhole(y) && ay <= 8.0) {
        double r = 1.0;
        for (int i = 0; i < static_cast<int>(ay); ++i) r *= x;
        return y < 0 ? 1.0 / r : r;
    }
    if (x == 0.0) {
        bool odd = IsOdd(y);
        if (y < 0) return odd && std::signbit(x) ? -kInf : kInf;
        return odd ? x : 0.0;
    }
    double sign = 1.0;
    if (x < 0.0) {
        if (!IsWhole(y)) return kNaN;
        if (IsOdd(y)) sign = -1.0;
        x = -x;
    }
    if (x == kInf) return sign * (y > 0 ? kInf : 0.0);
    return sign * ExpD(y * LogD(x));
}

float F(double v) { return static_cast<float>(v); }
}  // namespace

float Sin(float x) { return x == 0.f ? x : F(SinD(x)); }
float Cos(float x) { return F(CosD(x)); }
float Tan(float x) {
    if (x == 0.f) return x;
    int q;
    double r = Reduce(x, q);
    double s = SinPoly(r), c = CosPoly(r);
    return F((q & 1) ? -c / s : s / c);
}
float Atan(float x) { return x == 0.f ? x : F(Atan2D(x, 1.0)); }
float Atan2(float y, float x) { return F(Atan2D(y, x)); }
float Asin(float x) {
    if (x == 0.f) return x;
    double d = x;
    if (d > 1.0 || d < -1.0) return F(kNaN);
    return F(Atan2D(d, __builtin_sqrt((1.0 - d) * (1.0 + d))));
}
float Acos(float x) {
    double d = x;
    if (d > 1.0 || d < -1.0) return F(kNaN);
    return F(Atan2D(__builtin_sqrt((1.0 - d) * (1.0 + d)), d));
}
float Exp(float x) { return F(ExpD(x)); }
float Exp2(float x) {
    double d = x;
    if (IsNaN(d)) return x;
    if (d > 1100.0) return F(kInf);
    if (d < -1100.0) return 0.f;
    double k = RoundNear(d);
    return F(ScaleB(ExpD((d - k) * kLn2), static_cast<int>(k)));
}
float Log(float x) { return F(LogD(x)); }
float Log2(float x) {
    double d = x;
    if (!(d > 0.0) || d == kInf) return F(LogD(d));
    std::uint64_t bits = BitCast<std::uint64_t>(d);
    if ((bits & 0x000fffffffffffffULL) == 0) return F(static_cast<double>(static_cast<int>(bits >> 52) - 1023));
    return F(LogD(d) * kInvLn2);
}
float Pow(float x, float y) { return F(PowD(x, y)); }

glm::quat AngleAxis(float radians, const glm::vec3& unitAxis) {
    float h = radians * 0.5f;
    float s = Sin(h);
    return glm::quat(Cos(h), unitAxis.x * s, unitAxis.y * s, unitAxis.z * s);
}

glm::quat Slerp(const glm::quat& a, const glm::quat& b, float t) {
    glm::quat z = b;
    float c = glm::dot(a, b);
    if (c < 0.f) {  // the shorter way round
        z = -b;
        c = -c;
    }
    if (c > 1.f - std::numeric_limits<float>::epsilon()) {
        return glm::quat(a.w + t * (z.w - a.w), a.x + t * (z.x - a.x), a.y + t * (z.y - a.y), a.z + t * (z.z - a.z));
    }
    float angle = Acos(c);
    return (Sin((1.f - t) * angle) * a + Sin(t * angle) * z) / Sin(angle);
}

glm::mat4 PerspectiveLH(float fovyRadians, float aspect, float zNear, float zFar) {
    float th = Tan(fovyRadians * 0.5f);
    glm::mat4 m(0.f);
    m[0][0] = 1.f / (aspect * th);
    m[1][1] = 1.f / th;
    m[2][2] = (zFar + zNear) / (zFar - zNear);
    m[2][3] = 1.f;
    m[3][2] = -(2.f * zFar * zNear) / (zFar - zNear);
    return m;
}

}  // namespace pd::gm
