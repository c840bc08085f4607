/*
 * Computes the float sine, cosine, tangent, inverse, exponential, logarithm and power functions in
 * double arithmetic with its own tables and polynomials, then builds rotations and a projection
 * matrix on them. An argument is widened to double, reduced to a small remainder plus a quadrant
 * or power of two, run through a short polynomial, and rounded to float by F at the end. Pow joins
 * the logarithm and exponential halves with a multiplication in between. The file keeps no mutable
 * state, so calls need no set-up or order; the internal helpers do rely on their callers having
 * sorted out NaN, zero, infinite or out-of-range input first.
 */
#include "platform/gmath.h"

#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>

namespace pd::gm {

namespace {
// Copying the bytes reads the same bits as another type without the undefined behaviour of a
// pointer cast. To sets how many bytes are copied, so From has to be at least as large; the uses
// here pair float with uint32_t and double with uint64_t.
template <class To, class From>
To BitCast(From v) {  // std::bit_cast is missing from the browser build's library
    To to;
    std::memcpy(&to, &v, sizeof to);
    return to;
}

// Special results are produced as doubles too, and F carries them over to the float infinity and
// NaN.
constexpr double kInf = std::numeric_limits<double>::infinity();
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
// ln 2 is split so that k times the high part is exact in ExpD: k stays below 2^16 there, and 16
// bits more than the constant's own still fit a double's 53. Dividing both parts by 256 changes
// their exponents alone, so that stays exact.
constexpr double kLn2Hi = 6.93147180369123816490e-01;  // top 32 bits of ln 2
constexpr double kLn2Lo = 1.90821492927058770002e-10;
constexpr double kInvLn2 = 1.44269504088896338700;
constexpr double kLn2 = 0.69314718055994530942;
// The 33 bits leave 20 for the multiplier, which is what Reduce needs: below 2^20 the quadrant
// count is at most about 667,544, so each product fits in 53 bits.
constexpr double kPiO2Hi = 1.57079632673412561417e+00;  // pi/2 in three parts of 33 bits
constexpr double kPiO2Mid = 6.07710050650619224932e-11;
constexpr double kPiO2Lo = 2.02226624879595063154e-21;
constexpr double kTwoOPi = 6.36619772367581382433e-01;
constexpr double kPi = 3.14159265358979311600;
constexpr double kPiO2 = 1.57079632679489655800;

// NaN is the one value that differs from itself. A build that lets the compiler assume there are
// no NaNs would fold this to false and break the guards that rely on it.
bool IsNaN(double x) { return x != x; }

// Adding this and taking it away again rounds a double below 2^51 to a whole
// number (ties to even); the sum's low bits are that number, negative ones too.
constexpr double kShift = 0x1.8p52;

// The whole number `s` holds after adding kShift.
std::int64_t ShiftedInt(double s) {
    // Between 2^52 and 2^53 neighbouring doubles are 1 apart, so a step of one in the bit pattern
    // is a step of one in the number. With s = kShift + 3 the patterns differ by 3; with s =
    // kShift - 2 the unsigned difference wraps and the cast reads it as -2. The half in kShift's
    // 1.5 leaves room on both sides for that.
    return static_cast<std::int64_t>(BitCast<std::uint64_t>(s) - BitCast<std::uint64_t>(kShift));
}

// sin and cos of r for |r| <= pi/4: minimax polynomials (the classic fdlibm
// kernels), error below 2^-58. Evaluated in pairs to shorten the chain.
constexpr double kS1 = -1.66666666666666324348e-01, kS2 = 8.33333333332248946124e-03, kS3 = -1.98412698298579493134e-04,
                 kS4 = 2.75573137070700676789e-06, kS5 = -2.50507602534068634195e-08, kS6 = 1.58969099521155010221e-10;
// These sit next to 1/24, -1/720, 1/40320 and so on, the cosine series after 1 - r^2/2; CosPoly
// writes those first two terms out itself.
constexpr double kC1 = 4.16666666666666019037e-02, kC2 = -1.38888888888741095749e-03, kC3 = 2.48015872894767294178e-05,
                 kC4 = -2.75573143513906633035e-07, kC5 = 2.08757232129817482790e-09, kC6 = -1.13596475577881948265e-11;

// The correction r^3 * p is added to r last, so its rounding errors stay small beside r. For r =
// 0.5, p is about -0.16460 and the correction -0.02057, giving 0.47943. A negative zero comes out
// as plain zero, because the correction is then +0; Sin and Tan handle zero before getting here.
double SinPoly(double r) {
    const double z = r * r, w = z * z;
    const double p = (kS1 + z * kS2) + w * ((kS3 + z * kS4) + w * (kS5 + z * kS6));
    return r + (z * r) * p;
}
// For |r| <= pi/4 the result is at least about 0.707, so 1 - z/2 loses nothing to cancellation and
// the small w * p goes on last. For r = 0.5 that is 0.875 + 0.0625 * 0.04132 = 0.87758.
double CosPoly(double r) {
    const double z = r * r, w = z * z;
    const double p = (kC1 + z * kC2) + w * ((kC3 + z * kC4) + w * (kC5 + z * kC6));
    return (1.0 - 0.5 * z) + w * p;
}

// 2/pi in binary, after 8 zero bits (the units bit the last of them): word k
// holds bits 8k to 8k + 31, so any 96 bits from a multiple of 8 are 3 words.
constexpr std::uint32_t kTwoOPiBits[22] = {0x00517cc1, 0x517cc1b7, 0x7cc1b727, 0xc1b72722, 0xb727220a, 0x27220a94,
                                           0x220a94fe, 0x0a94fe13, 0x94fe13ab, 0xfe13abe8, 0x13abe8fa, 0xabe8fa9a,
                                           0xe8fa9a6e, 0xfa9a6ee0, 0x9a6ee06d, 0x6ee06db1, 0xe06db14a, 0x6db14acc,
                                           0xb14acc9e, 0x4acc9e21, 0xcc9e21c8, 0x9e21c820};

// x = r + q * pi/2 with |r| <= pi/4 for a finite float |x| >= 2^20, in
// integers: x's mantissa times the 96 bits of 2/pi that x's exponent brings
// round the units (those before only add multiples of 4, those after less
// than 2^-64), whose low 96 bits are x * 2/pi modulo 4 to 2^-62.
double ReduceLarge(float x, unsigned& q) {
    // The exponent and mantissa are read straight from the bits, so the reduction can be done in
    // integers with no rounding until the final conversion to double.
    const std::uint32_t bits = BitCast<std::uint32_t>(x);
    // The smallest exponent allowed here, that of 2^20, is stored as 147 and gives 4; the largest
    // finite one, 254, gives 111. A float below 2^16 would make this negative and index before the
    // table, which is why Reduce keeps smaller values on its own path.
    const int first = static_cast<int>((bits >> 23) & 255u) - 143;  // the window's first bit, counted in the words
    // first / 8 picks the starting word and the remaining 0 to 7 bits go into m's shift below. At
    // the top, 111 >> 3 is 13, so w[8] is entry 21, the last in the table.
    const std::uint32_t* w = kTwoOPiBits + (first >> 3);
    // The mantissa gets back its implicit leading one. After a shift of at most 7 it is still
    // below 2^31, so each product with a 32-bit word fits in 64 bits.
    const std::uint64_t m = static_cast<std::uint64_t>((bits & 0x007fffffu) | 0x00800000u) << (first & 7);
    // Words four apart are adjacent, since each entry starts 8 bits after the one before, so w[0],
    // w[4] and w[8] form one 96-bit number. Overflow of the shift and the sums is intended: what
    // falls off the top is whole turns. The result is fixed point, two bits of quadrant count
    // above 62 bits of fraction.
    const std::uint64_t top = ((m * w[0]) << 32) + m * w[4] + ((m * w[8]) >> 32);
    // Adding half a quadrant before the shift rounds to the nearest one. At 3.75 quadrants the sum
    // wraps round to 0.25, so n is 0 rather than 4.
    const std::uint64_t n = (top + (1ull << 61)) >> 62;
    // Read as signed, the difference lies within half a quadrant either side of zero. In the 3.75
    // case it is -0.25 quadrants, so r is -pi/8. The factor turns units of 2^-62 quadrant into
    // radians.
    const double r = static_cast<double>(static_cast<std::int64_t>(top - (n << 62))) * (kPiO2 * 0x1p-62);
    const bool neg = (bits >> 31) != 0;
    // The work above used |x|; negating both parts gives the reduction of a negative x. With n =
    // 1, 0 - n has all bits set and the mask leaves 3, which is one quadrant backwards modulo 4.
    q = static_cast<unsigned>(neg ? 0 - n : n) & 3u;
    return neg ? -r : r;
}

// x = r + q * pi/2 with |r| <= pi/4, x a float; q modulo 4. Below 2^20 the
// product of q and each third of pi/2 is exact.
double Reduce(double x, unsigned& q) {
    // The negated comparison also catches NaN, which fails every ordering test. Infinity and NaN
    // end as NaN in r, and q is set beforehand so that callers still have a defined quadrant to
    // branch on. The cast to float loses nothing because x started as one.
    if (!(std::fabs(x) < 0x1p20)) {
        q = 0;
        return std::fabs(x) <= 0x1.fffffep127 ? ReduceLarge(static_cast<float>(x), q) : x - x;  // NaN: inf, NaN
    }
    // Adding kShift rounds the quadrant count to the nearest whole number. For x = 2, 2 * 0.6366 =
    // 1.273 gives k = 1 and r = 2 - 1.5708 = 0.4292.
    const double s = x * kTwoOPi + kShift;
    // kShift's own low bits are zero, so the two lowest bits of the sum are the count modulo 4. A
    // count of -1 ends in binary 11, hence 3, with no special case for negative x.
    q = static_cast<unsigned>(BitCast<std::uint64_t>(s)) & 3u;
    const double k = s - kShift;
    // The largest part comes off first, where x and the product nearly cancel, and the two smaller
    // ones then restore the digits that a single pi/2 would have lost. Regrouping this, or folding
    // the three constants into one, would ruin r near multiples of pi/2.
    return ((x - k * kPiO2Hi) - k * kPiO2Mid) - k * kPiO2Lo;
}

// Quadrants 0 to 3 give sin r, cos r, -sin r and -cos r: the low bit of q picks the polynomial and
// the high bit the sign. For x = 2, q = 1 and r = 0.4292, so the answer is cos 0.4292 = 0.9093.
double SinD(double x) {
    unsigned q;
    const double r = Reduce(x, q);
    const double v = (q & 1) ? CosPoly(r) : SinPoly(r);
    return (q & 2) ? -v : v;
}
// Cosine runs a quarter turn ahead of sine: quadrants 0 to 3 give cos r, -sin r, -cos r and sin r.
// Adding 1 to q before testing its high bit makes quadrants 1 and 2 the negative ones. For x = 2
// that is -sin 0.4292 = -0.4161.
double CosD(double x) {
    unsigned q;
    const double r = Reduce(x, q);
    const double v = (q & 1) ? SinPoly(r) : CosPoly(r);
    return ((q + 1) & 2) ? -v : v;
}

// atan for t >= 0: reduced to |t| < 7/16 around atan(1/2), atan(1),
// atan(3/2) or pi/2 (each in two parts), then an odd polynomial split in two
// halves (the fdlibm scheme), error below 1 ulp of a double.
constexpr double kAtanHi[] = {4.63647609000806093515e-01, 7.85398163397448278999e-01, 9.82793723247329054082e-01,
                              1.57079632679489655800e+00};
// The part of each angle that its double in kAtanHi cannot hold. Both arrays are indexed by
// AtanPos's id, so their order has to match its branches.
constexpr double kAtanLo[] = {2.26987774529616870924e-17, 3.06161699786838301793e-17, 1.39033110312309984516e-17,
                              6.12323399573676603587e-17};
// Coefficients close to 1/3, -1/5, 1/7 and onwards, for the amount subtracted from t. Even entries
// go into s1 and odd ones into s2.
constexpr double kAT[] = {3.33333333333329318027e-01,  -1.99999999998764832476e-01, 1.42857142725034663711e-01,
                          -1.11111104054623557880e-01, 9.09088713343650656196e-02,  -7.69187620504482999495e-02,
                          6.66107313738753120669e-02,  -5.83357013379057348645e-02, 4.97687799461593236017e-02,
                          -3.65315727442169155270e-02, 1.62858201153657823623e-02};

// Expects t >= 0; Atan2D takes the sign off first. The thresholds decide which known angle lies
// nearest, and each branch replaces t by the tangent of what is left. For t = 2, the branch around
// 3/2 leaves 0.5 / 4 = 0.125, and 0.98279 + atan 0.125 = 1.10715.
double AtanPos(double t) {
    int id;
    if (t < 0.4375) {
        // Below 7/16 no reduction is needed, and -1 marks that there is no base angle to look up.
        id = -1;
    } else if (t < 0.6875) {
        id = 0;
        // The tangent of a difference, (t - 1/2) / (1 + t/2), with top and bottom doubled. The
        // next two branches do the same with 1 and 3/2.
        t = (2.0 * t - 1.0) / (2.0 + t);
    } else if (t < 1.1875) {
        id = 1;
        t = (t - 1.0) / (t + 1.0);
    } else if (t < 2.4375) {
        id = 2;
        t = (t - 1.5) / (1.0 + 1.5 * t);
    } else {
        id = 3;
        // Uses atan t = pi/2 + atan(-1/t). From 2.4375 upwards the new t is small and negative,
        // about -0.41 at most in size, and it tends to zero as t grows.
        t = -1.0 / t;
    }
    // Two chains in w = z * z, one for the even and one for the odd coefficients, can be worked
    // out side by side instead of one chain twice as long.
    const double z = t * t, w = z * z;
    const double s1 = z * (kAT[0] + w * (kAT[2] + w * (kAT[4] + w * (kAT[6] + w * (kAT[8] + w * kAT[10])))));
    const double s2 = w * (kAT[1] + w * (kAT[3] + w * (kAT[5] + w * (kAT[7] + w * kAT[9]))));
    // Subtracting a small correction from t keeps full relative accuracy for tiny arguments, and
    // gives exactly 0 for 0.
    if (id < 0) return t - t * (s1 + s2);
    // The small terms are combined first and the large angle comes in last, so kAtanLo still
    // counts. For t = 1 the reduced t is 0 and the result is kAtanHi[1], pi/4.
    return kAtanHi[id] - ((t * (s1 + s2) - kAtanLo[id]) - t);
}

// The angle of the point (x, y) in [-pi, pi]. It is worked out for |y|, giving 0 to pi, and then
// takes the sign of y. The left half plane is a mirror image: y = 1, x = -1 gives pi - atan 1 = 3
// pi / 4.
double Atan2D(double y, double x) {
    if (IsNaN(x) || IsNaN(y)) return kNaN;
    // The sign bit is used rather than y < 0 so that a negative zero counts as below the axis: y =
    // -0, x = -1 gives -pi, and y = +0 gives pi.
    bool neg = std::signbit(y);
    double ay = neg ? -y : y;
    double a;
    // Zeros and infinities are settled before any division, because 0/0 and inf/inf would give
    // NaN. What reaches the last branch is x = 0 with a finite, nonzero y, straight up the axis.
    if (x == 0.0 && ay == 0.0) a = std::signbit(x) ? kPi : 0.0;
    else if (ay == kInf) a = x == kInf ? kPi / 4 : (x == -kInf ? 3 * kPi / 4 : kPiO2);
    else if (x == kInf) a = 0.0;
    else if (x == -kInf) a = kPi;
    else if (x > 0.0) a = AtanPos(ay / x);
    else if (x < 0.0) a = kPi - AtanPos(ay / -x);
    else a = kPiO2;
    return neg ? -a : a;
}

// 2^(j/256), j = 0..255, each the double nearest.
constexpr double kExp2Table[256] = {0x1p+0,
                                    0x1.00b1afa5abcbfp+0,
                                    0x1.0163da9fb3335p+0,
                                    0x1.02168143b0281p+0,
                                    0x1.02c9a3e778061p+0,
                                    0x1.037d42e11bbccp+0,
                                    0x1.04315e86e7f85p+0,
                                    0x1.04e5f72f654b1p+0,
                                    0x1.059b0d3158574p+0,
                                    0x1.0650a0e3c1f89p+0,
                                    0x1.0706b29ddf6dep+0,
                                    0x1.07bd42b72a836p+0,
                                    0x1.0874518759bc8p+0,
                                    0x1.092bdf66607ep+0,
                                    0x1.09e3ecac6f383p+0,
                                    0x1.0a9c79b1f3919p+0,
                                    0x1.0b5586cf9890fp+0,
                                    0x1.0c0f145e46c85p+0,
                                    0x1.0cc922b7247f7p+0,
                                    0x1.0d83b23395decp+0,
                                    0x1.0e3ec32d3d1a2p+0,
                                    0x1.0efa55fdfa9c5p+0,
                                    0x1.0fb66affed31bp+0,
                                    0x1.1073028d7233ep+0,
                                    0x1.11301d0125b51p+0,
                                    0x1.11edbab5e2ab6p+0,
                                    0x1.12abdc06c31ccp+0,
                                    0x1.136a814f204abp+0,
                                    0x1.1429aaea92dep+0,
                                    0x1.14e95934f312ep+0,
                                    0x1.15a98c8a58e51p+0,
                                    0x1.166a45471c3c2p+0,
                                    0x1.172b83c7d517bp+0,
                                    0x1.17ed48695bbcp+0,
                                    0x1.18af9388c8deap+0,
                                    0x1.1972658375d2fp+0,
                                    0x1.1a35beb6fcb75p+0,
                                    0x1.1af99f8138a1cp+0,
                                    0x1.1bbe084045cd4p+0,
                                    0x1.1c82f95281c6bp+0,
                                    0x1.1d4873168b9aap+0,
                                    0x1.1e0e75eb44027p+0,
                                    0x1.1ed5022fcd91dp+0,
                                    0x1.1f9c18438ce4dp+0,
                                    0x1.2063b88628cd6p+0,
                                    0x1.212be3578a819p+0,
                                    0x1.21f49917ddc96p+0,
                                    0x1.22bdda27912d1p+0,
                                    0x1.2387a6e756238p+0,
                                    0x1.2451ffb82140ap+0,
                                    0x1.251ce4fb2a63fp+0,
                                    0x1.25e85711ece75p+0,
                                    0x1.26b4565e27cddp+0,
                                    0x1.2780e341ddf29p+0,
                                    0x1.284dfe1f56381p+0,
                                    0x1.291ba7591bb7p+0,
                                    0x1.29e9df51fdee1p+0,
                                    0x1.2ab8a66d10f13p+0,
                                    0x1.2b87fd0dad99p+0,
                                    0x1.2c57e39771b2fp+0,
                                    0x1.2d285a6e4030bp+0,
                                    0x1.2df961f641589p+0,
                                    0x1.2ecafa93e2f56p+0,
                                    0x1.2f9d24abd886bp+0,
                                    0x1.306fe0a31b715p+0,
                                    0x1.31432edeeb2fdp+0,
                                    0x1.32170fc4cd831p+0,
                                    0x1.32eb83ba8ea32p+0,
                                    0x1.33c08b26416ffp+0,
                                    0x1.3496266e3fa2dp+0,
                                    0x1.356c55f929ff1p+0,
                                    0x1.36431a2de883bp+0,
                                    0x1.371a7373aa9cbp+0,
                                    0x1.37f26231e754ap+0,
                                    0x1.38cae6d05d866p+0,
                                    0x1.39a401b7140efp+0,
                                    0x1.3a7db34e59ff7p+0,
                                    0x1.3b57fbfec6cf4p+0,
                                    0x1.3c32dc313a8e5p+0,
                                    0x1.3d0e544ede173p+0,
                                    0x1.3dea64c123422p+0,
                                    0x1.3ec70df1c5175p+0,
                                    0x1.3fa4504ac801cp+0,
                                    0x1.40822c367a024p+0,
                                    0x1.4160a21f72e2ap+0,
                                    0x1.423fb2709468ap+0,
                                    0x1.431f5d950a897p+0,
                                    0x1.43ffa3f84b9d4p+0,
                                    0x1.44e086061892dp+0,
                                    0x1.45c2042a7d232p+0,
                                    0x1.46a41ed1d0057p+0,
                                    0x1.4786d668b3237p+0,
                                    0x1.486a2b5c13cdp+0,
                                    0x1.494e1e192aed2p+0,
                                    0x1.4a32af0d7d3dep+0,
                                    0x1.4b17dea6db7d7p+0,
                                    0x1.4bfdad5362a27p+0,
                                    0x1.4ce41b817c114p+0,
                                    0x1.4dcb299fddd0dp+0,
                                    0x1.4eb2d81d8abffp+0,
                                    0x1.4f9b2769d2ca7p+0,
                                    0x1.508417f4531eep+0,
                                    0x1.516daa2cf6642p+0,
                                    0x1.5257de83f4eefp+0,
                                    0x1.5342b569d4f82p+0,
                                    0x1.542e2f4f6ad27p+0,
                                    0x1.551a4ca5d920fp+0,
                                    0x1.56070dde910d2p+0,
                                    0x1.56f4736b527dap+0,
                                    0x1.57e27dbe2c4cfp+0,
                                    0x1.58d12d497c7fdp+0,
                                    0x1.59c0827ff07ccp+0,
                                    0x1.5ab07dd485429p+0,
                                    0x1.5ba11fba87a03p+0,
                                    0x1.5c9268a5946b7p+0,
                                    0x1.5d84590998b93p+0,
                                    0x1.5e76f15ad2148p+0,
                                    0x1.5f6a320dceb71p+0,
                                    0x1.605e1b976dc09p+0,
                                    0x1.6152ae6cdf6f4p+0,
                                    0x1.6247eb03a5585p+0,
                                    0x1.633dd1d1929fdp+0,
                                    0x1.6434634ccc32p+0,
                                    0x1.652b9febc8fb7p+0,
                                    0x1.6623882552225p+0,
                                    0x1.671c1c70833f6p+0,
                                    0x1.68155d44ca973p+0,
                                    0x1.690f4b19e9538p+0,
                                    0x1.6a09e667f3bcdp+0,
                                    0x1.6b052fa75173ep+0,
                                    0x1.6c012750bdabfp+0,
                                    0x1.6cfdcddd47645p+0,
                                    0x1.6dfb23c651a2fp+0,
                                    0x1.6ef9298593ae5p+0,
                                    0x1.6ff7df9519484p+0,
                                    0x1.70f7466f42e87p+0,
                                    0x1.71f75e8ec5f74p+0,
                                    0x1.72f8286ead08ap+0,
                                    0x1.73f9a48a58174p+0,
                                    0x1.74fbd35d7cbfdp+0,
                                    0x1.75feb564267c9p+0,
                                    0x1.77024b1ab6e09p+0,
                                    0x1.780694fde5d3fp+0,
                                    0x1.790b938ac1cf6p+0,
                                    0x1.7a11473eb0187p+0,
                                    0x1.7b17b0976cfdbp+0,
                                    0x1.7c1ed0130c132p+0,
                                    0x1.7d26a62ff86fp+0,
                                    0x1.7e2f336cf4e62p+0,
                                    0x1.7f3878491c491p+0,
                                    0x1.80427543e1a12p+0,
                                    0x1.814d2add106d9p+0,
                                    0x1.82589994cce13p+0,
                                    0x1.8364c1eb941f7p+0,
                                    0x1.8471a4623c7adp+0,
                                    0x1.857f4179f5b21p+0,
                                    0x1.868d99b4492edp+0,
                                    0x1.879cad931a436p+0,
                                    0x1.88ac7d98a6699p+0,
                                    0x1.89bd0a478580fp+0,
                                    0x1.8ace5422aa0dbp+0,
                                    0x1.8be05bad61778p+0,
                                    0x1.8cf3216b5448cp+0,
                                    0x1.8e06a5e0866d9p+0,
                                    0x1.8f1ae99157736p+0,
                                    0x1.902fed0282c8ap+0,
                                    0x1.9145b0b91ffc6p+0,
                                    0x1.925c353aa2fe2p+0,
                                    0x1.93737b0cdc5e5p+0,
                                    0x1.948b82b5f98e5p+0,
                                    0x1.95a44cbc8520fp+0,
                                    0x1.96bdd9a7670b3p+0,
                                    0x1.97d829fde4e5p+0,
                                    0x1.98f33e47a22a2p+0,
                                    0x1.9a0f170ca07bap+0,
                                    0x1.9b2bb4d53fe0dp+0,
                                    0x1.9c49182a3f09p+0,
                                    0x1.9d674194bb8d5p+0,
                                    0x1.9e86319e32323p+0,
                                    0x1.9fa5e8d07f29ep+0,
                                    0x1.a0c667b5de565p+0,
                                    0x1.a1e7aed8eb8bbp+0,
                                    0x1.a309bec4a2d33p+0,
                                    0x1.a42c980460ad8p+0,
                                    0x1.a5503b23e255dp+0,
                                    0x1.a674a8af46052p+0,
                                    0x1.a799e1330b358p+0,
                                    0x1.a8bfe53c12e59p+0,
                                    0x1.a9e6b5579fdbfp+0,
                                    0x1.ab0e521356ebap+0,
                                    0x1.ac36bbfd3f37ap+0,
                                    0x1.ad5ff3a3c2774p+0,
                                    0x1.ae89f995ad3adp+0,
                                    0x1.afb4ce622f2ffp+0,
                                    0x1.b0e07298db666p+0,
                                    0x1.b20ce6c9a8952p+0,
                                    0x1.b33a2b84f15fbp+0,
                                    0x1.b468415b749b1p+0,
                                    0x1.b59728de5593ap+0,
                                    0x1.b6c6e29f1c52ap+0,
                                    0x1.b7f76f2fb5e47p+0,
                                    0x1.b928cf22749e4p+0,
                                    0x1.ba5b030a1064ap+0,
                                    0x1.bb8e0b79a6f1fp+0,
                                    0x1.bcc1e904bc1d2p+0,
                                    0x1.bdf69c3f3a207p+0,
                                    0x1.bf2c25bd71e09p+0,
                                    0x1.c06286141b33dp+0,
                                    0x1.c199bdd85529cp+0,
                                    0x1.c2d1cd9fa652cp+0,
                                    0x1.c40ab5fffd07ap+0,
                                    0x1.c544778fafb22p+0,
                                    0x1.c67f12e57d14bp+0,
                                    0x1.c7ba88988c933p+0,
                                    0x1.c8f6d9406e7b5p+0,
                                    0x1.ca3405751c4dbp+0,
                                    0x1.cb720dcef9069p+0,
                                    0x1.ccb0f2e6d1675p+0,
                                    0x1.cdf0b555dc3fap+0,
                                    0x1.cf3155b5bab74p+0,
                                    0x1.d072d4a07897cp+0,
                                    0x1.d1b532b08c968p+0,
                                    0x1.d2f87080d89f2p+0,
                                    0x1.d43c8eacaa1d6p+0,
                                    0x1.d5818dcfba487p+0,
                                    0x1.d6c76e862e6d3p+0,
                                    0x1.d80e316c98398p+0,
                                    0x1.d955d71ff6075p+0,
                                    0x1.da9e603db3285p+0,
                                    0x1.dbe7cd63a8315p+0,
                                    0x1.dd321f301b46p+0,
                                    0x1.de7d5641c0658p+0,
                                    0x1.dfc97337b9b5fp+0,
                                    0x1.e11676b197d17p+0,
                                    0x1.e264614f5a129p+0,
                                    0x1.e3b333b16ee12p+0,
                                    0x1.e502ee78b3ff6p+0,
                                    0x1.e653924676d76p+0,
                                    0x1.e7a51fbc74c83p+0,
                                    0x1.e8f7977cdb74p+0,
                                    0x1.ea4afa2a490dap+0,
                                    0x1.eb9f4867cca6ep+0,
                                    0x1.ecf482d8e67f1p+0,
                                    0x1.ee4aaa218851p+0,
                                    0x1.efa1bee615a27p+0,
                                    0x1.f0f9c1cb6412ap+0,
                                    0x1.f252b376bba97p+0,
                                    0x1.f3ac948dd7274p+0,
                                    0x1.f50765b6e454p+0,
                                    0x1.f6632798844f8p+0,
                                    0x1.f7bfdad9cbe14p+0,
                                    0x1.f91d802243c89p+0,
                                    0x1.fa7c1819e90d8p+0,
                                    0x1.fbdba3692d514p+0,
                                    0x1.fd3c22b8f71f1p+0,
                                    0x1.fe9d96b2a23d9p+0};

// 2^(k/256) exactly, for k whose power of two stays a normal double: the
// whole part of k/256 added straight to the table entry's exponent.
double Exp2Scale(std::int64_t k) {
    // The shift rounds down and the mask gives the matching remainder from 0 to 255, so negative k
    // works as well: -1 splits into -1 and 255, the last entry halved. For k = 384 the parts are 1
    // and 128, giving 1.41421 * 2 = 2^1.5. Adding to the exponent field replaces a multiplication,
    // and a negative whole part works through unsigned wrap-around.
    const std::uint64_t whole = static_cast<std::uint64_t>(k >> 8) << 52;
    return BitCast<double>(BitCast<std::uint64_t>(kExp2Table[k & 255]) + whole);
}

// e^x where the result is wanted as a float (beyond these bounds it is inf
// or 0 in any case): x = k ln2/256 + r, |r| <= ln2/512, then 2^(k/256) times
// the series of e^r to r^4 (error below 2^-54).
double ExpD(double x) {
    // NaN has to leave first: it would pass both range tests and then be turned into a meaningless
    // table index. The upper bound lies just above 88.72, where the result outgrows a float; the
    // lower one is where it falls under half the smallest subnormal float.
    if (IsNaN(x)) return x;
    if (x > 89.0) return kInf;
    if (x < -104.0) return 0.0;
    // For x = 1, x * 256 / ln 2 is 369.33, so k = 369 and r is about 0.000893. k splits into 1 and
    // 113, so the scale is 2 * 2^(113/256) = 2.715855, and times e^r that is 2.71828.
    const double s = x * (256.0 * kInvLn2) + kShift;
    const double k = s - kShift;
    // The product with the high part is exact, so the large cancellation against x adds no error
    // from it; the low part then corrects the remainder. Merging the two subtractions would lose
    // that.
    const double r = (x - k * (kLn2Hi / 256)) - k * (kLn2Lo / 256);
    const double r2 = r * r;
    // The terms 1, r, r^2/2, r^3/6 and r^4/24, grouped in pairs so that fewer operations wait on
    // each other.
    const double p = ((1.0 + r) + r2 * (0.5 + r * (1.0 / 6))) + (r2 * r2) * (1.0 / 24);
    return Exp2Scale(ShiftedInt(s)) * p;
}

// 2^(x/256) for |x| < 126 * 256: x = k + r with k whole and |r| <= 1/2
// (exact), then 2^(k/256) times the series of 2^(r/256) to r^4 (error below 2^-54).
double Exp2Of256thsInRange(double x) {
    // The constants are (ln 2 / 256)^i / i!, the series of e^(r ln 2 / 256), so r can stay in
    // 256ths.
    constexpr double kF1 = 0x1.62e42fefa39efp-9, kF2 = 0x1.ebfbdff82c58fp-19, kF3 = 0x1.c6b08d704a0cp-29,
                     kF4 = 0x1.3b2ab6fba4e77p-39;
    // Unlike ExpD this needs no split ln 2, since the input already counts 256ths of a power of
    // two. For x = 640.25, k = 640 and r = 0.25: the scale is 4 * 1.41421 = 5.65685 and the series
    // 1.000677, together 5.66068. The caller has to exclude NaN and huge values, for which
    // ShiftedInt has no valid answer.
    const double s = x + kShift;
    const double r = x - (s - kShift), r2 = r * r;
    const double p = ((1.0 + r * kF1) + r2 * (kF2 + r * kF3)) + (r2 * r2) * kF4;
    return Exp2Scale(ShiftedInt(s)) * p;
}

// The same for any x, where the result is wanted as a float (beyond these
// bounds it is inf or 0 in any case).
double Exp2Of256ths(double x) {
    // The bounds sit just outside the float range: 2^128 is already too large, and 2^-151 is below
    // half the smallest subnormal, 2^-149. Between them the double stays normal, so Exp2Scale
    // still holds and the step to infinity or a subnormal is left to F.
    if (IsNaN(x)) return x;
    if (x > 129.0 * 256) return kInf;
    if (x < -151.0 * 256) return 0.0;
    return Exp2Of256thsInRange(x);
}

// The float bits from kLogBase up to twice that (z from 0.7 to 1.4) in 256
// equal parts: for each, 1/c to 28 bits for c its middle (so a float times
// it is exact) and -log2 of that. The part holding 1 has c = 1, so that log2
// near 1 never cancels.
constexpr std::uint32_t kLogBase = 0x3f334000u;
// For z in an entry's part, log2 z = logc + log2(z * invc), where the product is close to 1 and
// its logarithm needs just a few terms.
struct LogEntry {
    double invc, logc;
};
// Each entry covers 2^15 consecutive float bit patterns. The pattern of 1.0 is 0x4cc000 above
// kLogBase, in the middle of part 153, which is the entry holding 1 and 0. Changing kLogBase or
// the part size means recomputing the table and the shift in Log2Normal together.
constexpr LogEntry kLog2Table[256] = {{0x1.6d1a626p+0, -0x1.0639d4b1b0b53p-1}, {0x1.6c16c16p+0, -0x1.042bd4a1212dbp-1},
                                      {0x1.6b1490ap+0, -0x1.021f4a232fa19p-1}, {0x1.6a13cd2p+0, -0x1.00143341e04b3p-1},
                                      {0x1.691473ap+0, -0x1.fc151aeeb723dp-2}, {0x1.6816816p+0, -0x1.f804ae6bde397p-2},
                                      {0x1.6719f36p+0, -0x1.f3f71cc159d4ap-2}, {0x1.661ec6ap+0, -0x1.efec619b26afap-2},
                                      {0x1.6524f86p+0, -0x1.ebe47993bea1dp-2}, {0x1.642c85ap+0, -0x1.e7df6024b32f9p-2},
                                      {0x1.63356b8p+0, -0x1.e3dd11323f3e5p-2}, {0x1.623fa78p+0, -0x1.dfdd8a17e40ffp-2},
                                      {0x1.614b368p+0, -0x1.dbe0c57f4106fp-2}, {0x1.605816p+0, -0x1.d7e6c094ae102p-2},
                                      {0x1.5f66434p+0, -0x1.d3ef77627205cp-2}, {0x1.5e75bb8p+0, -0x1.cffae5dada892p-2},
                                      {0x1.5d867c4p+0, -0x1.cc0908e6a8237p-2}, {0x1.5c9882cp+0, -0x1.c819dc4a20978p-2},
                                      {0x1.5babcc6p+0, -0x1.c42d5c394aec2p-2}, {0x1.5ac056cp+0, -0x1.c04385e1fe5cfp-2},
                                      {0x1.59d61f2p+0, -0x1.bc5c54c3ef7e9p-2}, {0x1.58ed23p+0, -0x1.b877c5587b1bep-2},
                                      {0x1.5805602p+0, -0x1.b495d5162deeep-2}, {0x1.571ed3cp+0, -0x1.b0b67f39a28e1p-2},
                                      {0x1.56397bap+0, -0x1.acd9c10f52683p-2}, {0x1.5555556p+0, -0x1.a8ff97463b34bp-2},
                                      {0x1.54725e6p+0, -0x1.a527fd6322aeap-2}, {0x1.5390948p+0, -0x1.a152f1003aeep-2},
                                      {0x1.52aff56p+0, -0x1.9d806e8ecae81p-2}, {0x1.51d07eap+0, -0x1.99b0726b633b4p-2},
                                      {0x1.50f22e2p+0, -0x1.95e2f9f66732dp-2}, {0x1.5015016p+0, -0x1.921800d846542p-2},
                                      {0x1.4f38f62p+0, -0x1.8e4f83bd202e5p-2}, {0x1.4e5e0a8p+0, -0x1.8a8980e5b105ap-2},
                                      {0x1.4d843bep+0, -0x1.86c5f330f60d3p-2}, {0x1.4cab888p+0, -0x1.8304d948a9d8ap-2},
                                      {0x1.4bd3edep+0, -0x1.7f462e71c4598p-2}, {0x1.4afd6ap+0, -0x1.7b89f015dd637p-2},
                                      {0x1.4a27faep+0, -0x1.77d01b8d9366cp-2}, {0x1.49539e4p+0, -0x1.7418ad01630bep-2},
                                      {0x1.4880522p+0, -0x1.7063a1a59efap-2},  {0x1.47ae148p+0, -0x1.6cb0f69d71d6p-2},
                                      {0x1.46dce34p+0, -0x1.6900a86a2dc74p-2}, {0x1.460cbc8p+0, -0x1.6552b49c68d06p-2},
                                      {0x1.453d9e2p+0, -0x1.61a7179221651p-2}, {0x1.446f866p+0, -0x1.5dfdcf4ba41b3p-2},
                                      {0x1.43a273p+0, -0x1.5a56d77263a72p-2},  {0x1.42d6626p+0, -0x1.56b22e779adc3p-2},
                                      {0x1.420b526p+0, -0x1.530fd0741d0acp-2}, {0x1.4141414p+0, -0x1.4f6fbb272707bp-2},
                                      {0x1.40782d2p+0, -0x1.4bd1ebadaa7fcp-2}, {0x1.3fb014p+0, -0x1.48365e8072c0dp-2},
                                      {0x1.3ee8f42p+0, -0x1.449d112effa01p-2}, {0x1.3e22cbcp+0, -0x1.41060139e19cep-2},
                                      {0x1.3d5d992p+0, -0x1.3d712c12accfep-2}, {0x1.3c995a4p+0, -0x1.39de8df148b77p-2},
                                      {0x1.3bd60dap+0, -0x1.364e25525c05cp-2}, {0x1.3b13b14p+0, -0x1.32bfee4e242dfp-2},
                                      {0x1.3a52438p+0, -0x1.2f33e6ae00cf9p-2}, {0x1.3991c2cp+0, -0x1.2baa0c2d87787p-2},
                                      {0x1.38d22d4p+0, -0x1.28225be3582edp-2}, {0x1.3813814p+0, -0x1.249cd2d6bf6adp-2},
                                      {0x1.3755bd2p+0, -0x1.21196e9782334p-2}, {0x1.3698df4p+0, -0x1.1d982ca76bbfcp-2},
                                      {0x1.35dce6p+0, -0x1.1a190a7a41e34p-2},  {0x1.3521cfcp+0, -0x1.169c0575b999ep-2},
                                      {0x1.34679acp+0, -0x1.13211a58226acp-2}, {0x1.33ae45cp+0, -0x1.0fa84836c9c14p-2},
                                      {0x1.32f5ceep+0, -0x1.0c318b1b14cb8p-2}, {0x1.323e34ap+0, -0x1.08bce0cc63ab5p-2},
                                      {0x1.3187758p+0, -0x1.054a47053fc0dp-2}, {0x1.30d1902p+0, -0x1.01d9bc0e67f76p-2},
                                      {0x1.301c82ap+0, -0x1.fcd6776ea6c9bp-3}, {0x1.2f684bep+0, -0x1.f5fd8aca1915cp-3},
                                      {0x1.2eb4ea2p+0, -0x1.ef28aace2acd5p-3}, {0x1.2e025cp+0, -0x1.e857d3a536a7bp-3},
                                      {0x1.2d50a02p+0, -0x1.e18b0162502b3p-3}, {0x1.2c9fb4ep+0, -0x1.dac22d8c2bee2p-3},
                                      {0x1.2bef98ep+0, -0x1.d3fd5402bfa2p-3},  {0x1.2b404aep+0, -0x1.cd3c71ca7206fp-3},
                                      {0x1.2a91c92p+0, -0x1.c67f7ee0476d9p-3}, {0x1.29e412ap+0, -0x1.bfc67a914f425p-3},
                                      {0x1.293725cp+0, -0x1.b9115de4f3782p-3}, {0x1.288b012p+0, -0x1.b2602442b6bd1p-3},
                                      {0x1.27dfa38p+0, -0x1.abb2ca39ca2edp-3}, {0x1.27350b8p+0, -0x1.a5094b040808ap-3},
                                      {0x1.268b37cp+0, -0x1.9e63a1c346456p-3}, {0x1.25e227p+0, -0x1.97c1cac2fd722p-3},
                                      {0x1.2539d7ep+0, -0x1.9123c0f6eff98p-3}, {0x1.2492492p+0, -0x1.8a89807dd1446p-3},
                                      {0x1.23eb798p+0, -0x1.83f30560ed519p-3}, {0x1.2345678p+0, -0x1.7d60490ae1455p-3},
                                      {0x1.22a0122p+0, -0x1.76d149e04b5fcp-3}, {0x1.21fb782p+0, -0x1.704603a9dc4d9p-3},
                                      {0x1.215798p+0, -0x1.69be6f8d10183p-3},  {0x1.20b470cp+0, -0x1.633a8bb1daa0dp-3},
                                      {0x1.2012012p+0, -0x1.5cba539fbd84ap-3}, {0x1.1f7047ep+0, -0x1.563dc2c860081p-3},
                                      {0x1.1ecf43cp+0, -0x1.4fc4d4877f62ep-3}, {0x1.1e2ef3cp+0, -0x1.494f86b7a0531p-3},
                                      {0x1.1d8f568p+0, -0x1.42ddd341b84ep-3},  {0x1.1cf06aep+0, -0x1.3c6fb68d65c07p-3},
                                      {0x1.1c522fcp+0, -0x1.36052cef02937p-3}, {0x1.1bb4a4p+0, -0x1.2f9e32a7954e4p-3},
                                      {0x1.1b17c68p+0, -0x1.293ac3e4c2615p-3}, {0x1.1a7b962p+0, -0x1.22dadcc0bd998p-3},
                                      {0x1.19e011ap+0, -0x1.1c7e77f2ce867p-3}, {0x1.194538p+0, -0x1.162592bc18896p-3},
                                      {0x1.18ab084p+0, -0x1.0fd02a4d06523p-3}, {0x1.1811812p+0, -0x1.097e39220d876p-3},
                                      {0x1.1778a1ap+0, -0x1.032fbc45a9d0ap-3}, {0x1.16e068ap+0, -0x1.f9c95ebcd87ebp-4},
                                      {0x1.1648d5p+0, -0x1.ed3a1bfe27606p-4},  {0x1.15b1e6p+0, -0x1.e0b1af47da109p-4},
                                      {0x1.151b9a4p+0, -0x1.d4300a28077dp-4},  {0x1.1485f0ep+0, -0x1.c7b528a8a1cfbp-4},
                                      {0x1.13f0e8ep+0, -0x1.bb410409d0949p-4}, {0x1.135c812p+0, -0x1.aed392baa07bcp-4},
                                      {0x1.12c8b8ap+0, -0x1.a26ccdb20821p-4},  {0x1.12358e8p+0, -0x1.960cb07605a2ep-4},
                                      {0x1.11a301ap+0, -0x1.89b331099560ep-4}, {0x1.1111112p+0, -0x1.7d604ab0259c4p-4},
                                      {0x1.107fbbep+0, -0x1.7113f3242cb32p-4}, {0x1.0fef01p+0, -0x1.64ce256627e67p-4},
                                      {0x1.0f5edfap+0, -0x1.588edc594c288p-4}, {0x1.0ecf56cp+0, -0x1.4c5610092ae3ap-4},
                                      {0x1.0e40656p+0, -0x1.4023b85e190cep-4}, {0x1.0db20a8p+0, -0x1.33f7cd1d1816cp-4},
                                      {0x1.0d24456p+0, -0x1.27d24b64ee7a2p-4}, {0x1.0c9715p+0, -0x1.1bb32abc5a676p-4},
                                      {0x1.0c0a786p+0, -0x1.0f9a628682cc5p-4}, {0x1.0b7e6ecp+0, -0x1.0387ef88b8893p-4},
                                      {0x1.0af2f72p+0, -0x1.eef791ceb3b84p-5}, {0x1.0a6810ap+0, -0x1.d6ebd0d174c37p-5},
                                      {0x1.09ddba6p+0, -0x1.beec8f6a093eap-5}, {0x1.0953f3ap+0, -0x1.a6f9c63dab85p-5},
                                      {0x1.08cabb4p+0, -0x1.8f135d03abfcfp-5}, {0x1.0842108p+0, -0x1.77394be4eb523p-5},
                                      {0x1.07b9f2ap+0, -0x1.5f6b8ad8db4dep-5}, {0x1.073260ap+0, -0x1.47aa066b7cd44p-5},
                                      {0x1.06ab59cp+0, -0x1.2ff4b61f99ff9p-5}, {0x1.0624dd2p+0, -0x1.184b8ba362f54p-5},
                                      {0x1.059eeap+0, -0x1.00ae7e0d0234bp-5},  {0x1.05197f8p+0, -0x1.d23afd2fe8698p-6},
                                      {0x1.04949ccp+0, -0x1.a330fc839a6d4p-6}, {0x1.041041p+0, -0x1.743ee6f09edf1p-6},
                                      {0x1.038c6b8p+0, -0x1.4564a8ed26288p-6}, {0x1.03091b6p+0, -0x1.16a22321bd9eap-6},
                                      {0x1.02864fcp+0, -0x1.cfee6b73e6e96p-7}, {0x1.0204082p+0, -0x1.72c7c57d7055ep-7},
                                      {0x1.0182436p+0, -0x1.15cfe5440eb77p-7}, {0x1.010101p+0, -0x1.720d9a9553bf9p-8},
                                      {0x1.0080402p+0, -0x1.71b0ea14bb6eep-9}, {0x1p+0, 0x0p+0},
                                      {0x1.fe01fep-1, 0x1.709c4848ff3ddp-8},   {0x1.fc07f02p-1, 0x1.6fe50b57db3dbp-7},
                                      {0x1.fa11caap-1, 0x1.136311805d02ap-6},  {0x1.f81f82p-1, 0x1.6e7966ead8ac5p-6},
                                      {0x1.f6310acp-1, 0x1.c9363d81853p-6},    {0x1.f44659ep-1, 0x1.11cd1dbed8545p-5},
                                      {0x1.f25f644p-1, 0x1.3ed3097a7583p-5},   {0x1.f07c1fp-1, 0x1.6bad38119a13ap-5},
                                      {0x1.ee9c7f8p-1, 0x1.985bfc9c74da9p-5},  {0x1.ecc07b4p-1, 0x1.c4dfaa13cb9bfp-5},
                                      {0x1.eae807ap-1, 0x1.f138994b073bbp-5},  {0x1.e9131acp-1, 0x1.0eb389ee9f56p-4},
                                      {0x1.e741aa6p-1, 0x1.24b5b791dc7e6p-4},  {0x1.e573acap-1, 0x1.3aa2fd112ce64p-4},
                                      {0x1.e3a917ap-1, 0x1.507b8344ca76ap-4},  {0x1.e1e1e1ep-1, 0x1.663f6fc3a678dp-4},
                                      {0x1.e01e01ep-1, 0x1.7beee96cfb7c9p-4},  {0x1.de5d6e4p-1, 0x1.918a16de9de3dp-4},
                                      {0x1.dca01dcp-1, 0x1.a7111e6f5aa9p-4},   {0x1.dae6076p-1, 0x1.bc84249b1fb9ep-4},
                                      {0x1.d92f224p-1, 0x1.d1e34d85b5ed4p-4},  {0x1.d77b654p-1, 0x1.e72ec1a83f596p-4},
                                      {0x1.d5cac8p-1, 0x1.fc66a14d0527ep-4},   {0x1.d41d41ep-1, 0x1.08c58882a2763p-3},
                                      {0x1.d272ca4p-1, 0x1.134e1b471f0e7p-3},  {0x1.d0cb59p-1, 0x1.1dcd193b9d854p-3},
                                      {0x1.cf26e5cp-1, 0x1.284294cbe3a8cp-3},  {0x1.cd8568ap-1, 0x1.32ae9dc28dc95p-3},
                                      {0x1.cbe6d96p-1, 0x1.3d1146da61508p-3},  {0x1.ca4b306p-1, 0x1.476a9f57539cp-3},
                                      {0x1.c8b265ap-1, 0x1.51bab96d5b8b4p-3},  {0x1.c71c71cp-1, 0x1.5c01a3cde7f74p-3},
                                      {0x1.c5894d2p-1, 0x1.663f6f49be17cp-3},  {0x1.c3f8f02p-1, 0x1.70742d36698c1p-3},
                                      {0x1.c26b53ap-1, 0x1.7a9fec272ebc7p-3},  {0x1.c0e0704p-1, 0x1.84c2bccf005a9p-3},
                                      {0x1.bf583eep-1, 0x1.8edcaebaddea8p-3},  {0x1.bdd2b8ap-1, 0x1.98edd04b2dd3ap-3},
                                      {0x1.bc4fd66p-1, 0x1.a2f6320045a4cp-3},  {0x1.bacf914p-1, 0x1.acf5e32c19432p-3},
                                      {0x1.b951e2cp-1, 0x1.b6ecf1155043ap-3},  {0x1.b7d6c3ep-1, 0x1.c0db6ccdb63ddp-3},
                                      {0x1.b65e2e4p-1, 0x1.cac163ac0797cp-3},  {0x1.b4e81b4p-1, 0x1.d49ee52540067p-3},
                                      {0x1.b37484ap-1, 0x1.de73fe96b0f45p-3},  {0x1.b20364p-1, 0x1.e840bea311339p-3},
                                      {0x1.b094b32p-1, 0x1.f205338171a72p-3},  {0x1.af286bcp-1, 0x1.fbc16bd56656dp-3},
                                      {0x1.adbe88p-1, 0x1.02baba0dbb1edp-2},   {0x1.ac5701ap-1, 0x1.0790ade5923c4p-2},
                                      {0x1.aaf1d3p-1, 0x1.0c62973b4ab8ap-2},   {0x1.a98ef6p-1, 0x1.11307dc445fecp-2},
                                      {0x1.a82e652p-1, 0x1.15fa673e9b008p-2},  {0x1.a6d01a6p-1, 0x1.1ac05b5690eb9p-2},
                                      {0x1.a574108p-1, 0x1.1f825f4c5a4a9p-2},  {0x1.a41a41ap-1, 0x1.24407abf4dc03p-2},
                                      {0x1.a2c2a88p-1, 0x1.28fab34e36701p-2},  {0x1.a16d3fap-1, 0x1.2db10fa746678p-2},
                                      {0x1.a01a01ap-1, 0x1.326396370ed87p-2},  {0x1.9ec8e96p-1, 0x1.37124cb4eba9bp-2},
                                      {0x1.9d79f18p-1, 0x1.3bbd39e8ef391p-2},  {0x1.9c2d14ep-1, 0x1.406463e4e77bp-2},
                                      {0x1.9ae24eap-1, 0x1.4507d000f29b6p-2},  {0x1.999999ap-1, 0x1.49a784a5bc715p-2},
                                      {0x1.9852f0ep-1, 0x1.4e4387f4f41b7p-2},  {0x1.970e4f8p-1, 0x1.52dbdfc7ac142p-2},
                                      {0x1.95cbb0cp-1, 0x1.577091acb9909p-2},  {0x1.948b0fcp-1, 0x1.5c01a3d0caa03p-2},
                                      {0x1.934c68p-1, 0x1.608f1b2b7f437p-2},   {0x1.920fb4ap-1, 0x1.6518fe3ba5c0fp-2},
                                      {0x1.90d4f12p-1, 0x1.699f524929a0ap-2},  {0x1.8f9c19p-1, 0x1.6e221cc2bb868p-2},
                                      {0x1.8e6527ap-1, 0x1.72a163b4a3a11p-2},  {0x1.8d3018ep-1, 0x1.771d2b779b264p-2},
                                      {0x1.8bfce8p-1, 0x1.7b957adc2ff3bp-2},   {0x1.8acb91p-1, 0x1.800a560ec1da3p-2},
                                      {0x1.899c0f6p-1, 0x1.847bc33de26ep-2},   {0x1.886e5fp-1, 0x1.88e9c756705f5p-2},
                                      {0x1.87427bcp-1, 0x1.8d546768ce1bbp-2},  {0x1.8618618p-1, 0x1.91bba8a906b7fp-2},
                                      {0x1.84f00c2p-1, 0x1.961f906ef24dep-2},  {0x1.83c977ap-1, 0x1.9a8023bc716e9p-2},
                                      {0x1.82a4a02p-1, 0x1.9edd673bc2c56p-2},  {0x1.8181818p-1, 0x1.a33760adbb56ep-2},
                                      {0x1.806018p-1, 0x1.a78e14869136bp-2},   {0x1.7f405fep-1, 0x1.abe1875aa16efp-2},
                                      {0x1.7e22552p-1, 0x1.b031bed5fd5b7p-2},  {0x1.7d05f42p-1, 0x1.b47ebf53cae7ep-2},
                                      {0x1.7beb392p-1, 0x1.b8c88dcab6b63p-2},  {0x1.7ad2208p-1, 0x1.bd0f2ed54b8cap-2},
                                      {0x1.79baa6cp-1, 0x1.c152a6b0440e9p-2},  {0x1.78a4c82p-1, 0x1.c592fab1671ecp-2},
                                      {0x1.7790812p-1, 0x1.c9d02f53c18a4p-2},  {0x1.767dce4p-1, 0x1.ce0a4930a17ffp-2},
                                      {0x1.756cac2p-1, 0x1.d2414c811b7cfp-2},  {0x1.745d174p-1, 0x1.d6753e1a43e85p-2},
                                      {0x1.734f0c6p-1, 0x1.daa621f1256d7p-2},  {0x1.724288p-1, 0x1.ded3fd15f8d6p-2},
                                      {0x1.713786ep-1, 0x1.e2fed3b7b4389p-2},  {0x1.702e05cp-1, 0x1.e726aa2157f61p-2},
                                      {0x1.6f26016p-1, 0x1.eb4b84ba09ed7p-2},  {0x1.6e1f76cp-1, 0x1.ef6d6702f23ecp-2}};

// log2 x - down for a normal float x > 0 given as its bits: x = 2^k z, z
// within 1/512 of c, then the series of log2(1 + r) for r = z/c - 1 to r^6,
// relative error below 2^-52 (x near 1 too). No division.
double Log2Normal(std::uint32_t bits, int down) {
    // (-1)^(i+1) / (i ln 2)
    constexpr double kL1 = 0x1.71547652b82fep+0, kL2 = -0x1.71547652b82fep-1, kL3 = 0x1.ec709dc3a03fdp-2,
                     kL4 = -0x1.71547652b82fep-2, kL5 = 0x1.2776c50ef9bfep-2, kL6 = -0x1.ec709dc3a03fdp-3;
    // Measuring from kLogBase makes the exponent step at about 0.7 instead of at 1, so values on
    // both sides of 1 share k = 0. For x below the base the subtraction wraps, and the signed
    // shift for k below turns that into a negative power.
    const std::uint32_t t = bits - kLogBase;
    // The top 8 of the 23 bits under the exponent choose the part. For x = 10, t is 0x1ecc000,
    // which gives k = 3 and entry 217, whose c is 1.25.
    const LogEntry& c = kLog2Table[(t >> 15) & 255];
    const std::int32_t k = static_cast<std::int32_t>(t) >> 23;
    // Taking the whole powers of two out of the exponent field leaves z: 10 becomes 1.25, and 0.5,
    // with k = -1, becomes 1.
    const double z = BitCast<float>(bits - (t & 0xff800000u));
    // down undoes a scaling by the caller, as a whole number before the table value is added. For
    // x = 10 this is 3 + 0.32193, already nearly log2 10 since r is almost 0.
    const double hi = static_cast<double>(k - down) + c.logc;
    // A 24-bit float times a 28-bit constant needs at most 52 bits, so neither the product nor the
    // subtraction rounds. Giving invc more digits would spoil this.
    const double r = z * c.invc - 1.0;  // exact
    const double r2 = r * r, r4 = r2 * r2;
    // Six terms in pairs by powers of r. For x a power of two, z is 1 and r is 0, so the result is
    // the exact whole number k - down.
    const double p = (r * kL1 + r2 * (kL2 + r * kL3)) + r4 * ((kL4 + r * kL5) + r2 * kL6);
    return hi + p;
}

// The same for any float x > 0, finite.
double Log2Float(float x) {
    // The caller must have ruled out zero, negatives, infinity and NaN, whose bits would be read
    // as an ordinary exponent and mantissa.
    const std::uint32_t bits = BitCast<std::uint32_t>(x);
    // 0x00800000 is the bit pattern of the smallest normal float. Below it the exponent field is
    // zero and there is no implicit leading one, so the split in Log2Normal would be wrong.
    if (bits >= 0x00800000u) return Log2Normal(bits, 0);
    // Multiplying by 2^23 is exact and makes even the smallest subnormal normal: 2^-149 becomes
    // 2^-126, and -126 - 23 gives -149 again.
    return Log2Normal(BitCast<std::uint32_t>(x * 0x1p23f), 23);  // subnormal: scaled up first
}

// From 2^52 on a double has no fraction bits. Below that, adding 2^52 pushes the fraction out and
// subtracting it shows whether anything was lost: 2.5 comes back as 2 and so is not whole. NaN
// gives false.
bool IsWhole(double y) {
    const double a = y < 0 ? -y : y;
    return a >= 0x1p52 || (a + 0x1p52) - 0x1p52 == a;
}
// A whole number is odd when its half is not whole: 3 gives 1.5, 4 gives 2. Above 2^53 a double is
// always even, and this agrees.
bool IsOdd(double y) {
    double h = y * 0.5;
    return IsWhole(y) && !IsWhole(h);
}

// x^y for float arguments.
double PowD(double x, double y) {
    // These two cases come before the NaN test on purpose: anything to the power 0, and 1 to any
    // power, is 1 even when the other argument is NaN.
    if (y == 0.0 || x == 1.0) return 1.0;
    double ay = y < 0 ? -y : y;
    if (IsNaN(x) || IsNaN(y)) return kNaN;
    // For infinite y what matters is whether |x| is above 1 and which way y points. With x = 0.5
    // and y = -inf both tests are false, so they are equal and the result is infinity. -1 is given
    // 1.
    if (ay == kInf) {
        double ax = x < 0 ? -x : x;
        if (ax == 1.0) return 1.0;
        return (ax > 1.0) == (y > 0) ? kInf : 0.0;
    }
    // Small whole powers by multiplication: a few double roundings, far below a float's.
    if (ay <= 8.0 && IsWhole(y)) {
        // The repeated product also takes care of the sign, zero and infinity of x with no extra
        // cases. A negative y divides once at the end: 3^-2 is 1/9, and (-0)^-3 is 1 / -0, minus
        // infinity.
        double r = 1.0;
        for (int i = 0; i < static_cast<int>(ay); ++i) r *= x;
        return y < 0 ? 1.0 / r : r;
    }
    // The logarithm has no value at zero. Small whole powers have already returned, so y is a
    // fraction or larger than 8 in size here. An odd power keeps the sign of a negative zero:
    // (-0)^9 is x itself, while (-0)^10 is plain 0.
    if (x == 0.0) {
        bool odd = IsOdd(y);
        if (y < 0) return odd && std::signbit(x) ? -kInf : kInf;
        return odd ? x : 0.0;
    }
    double sign = 1.0;
    // For whole y the sign depends on y being odd, and the rest is the power of |x|: (-2)^9 is
    // -(2^9). From here on x is positive, as Log2Float requires.
    if (x < 0.0) {
        if (!IsWhole(y)) return kNaN;
        if (IsOdd(y)) sign = -1.0;
        x = -x;
    }
    // Infinity is settled here because Log2Float accepts finite values alone.
    if (x == kInf) return sign * (y > 0 ? kInf : 0.0);
    // x^y = 2^(y log2 x). Scaling y by 256 is exact and puts the product in the units Exp2Of256ths
    // expects: for 2^0.5 it is 128, table entry 1.41421. That function's bounds turn results too
    // large or too small for a float into infinity or 0.
    return sign * Exp2Of256ths((y * 256.0) * Log2Float(static_cast<float>(x)));
}

// The rounding to float happens here, once per result. A double with error far below a float's
// last place therefore gives the nearest float in nearly every case.
float F(double v) { return static_cast<float>(v); }
}  // namespace

// Zero is returned as it came so that -0 stays -0; SinPoly would turn it into +0. An infinite x
// gives NaN through Reduce.
float Sin(float x) { return x == 0.f ? x : F(SinD(x)); }
// Needs no test for zero, since both zeros give 1.
float Cos(float x) { return F(CosD(x)); }
// One reduction serves both polynomials. Tangent repeats every half turn, so the low bit of q is
// enough: an odd quadrant gives -cos r / sin r. For x = 2, r = 0.4292 and the result is -0.9093 /
// 0.4161 = -2.185. No nonzero float is an exact multiple of pi/2, as pi is irrational.
float Tan(float x) {
    if (x == 0.f) return x;
    unsigned q;
    double r = Reduce(x, q);
    double s = SinPoly(r), c = CosPoly(r);
    return F((q & 1) ? -c / s : s / c);
}
// With 1 as the second argument the point lies in the right half plane, so the result stays within
// -pi/2 to pi/2; Atan2D also covers the sign and infinite x.
float Atan(float x) { return x == 0.f ? x : F(Atan2D(x, 1.0)); }
float Atan2(float y, float x) { return F(Atan2D(y, x)); }
// The angle whose opposite side is d and whose adjacent side is sqrt(1 - d^2). For 0.5 the sides
// are 0.5 and 0.8660, giving 0.5236. Written as (1 - d)(1 + d), the term is exactly 0 at both ends
// and not negative in between, so the root is real. NaN passes the range test and comes back as
// NaN from Atan2D.
float Asin(float x) {
    if (x == 0.f) return x;
    double d = x;
    if (d > 1.0 || d < -1.0) return F(kNaN);
    return F(Atan2D(d, __builtin_sqrt((1.0 - d) * (1.0 + d))));
}
// Asin's two sides swapped, which gives 0 to pi because the root, as y, is not negative. At d = -1
// the root is 0 and Atan2D(0, -1) is pi; at d = 1 the result is 0.
float Acos(float x) {
    double d = x;
    if (d > 1.0 || d < -1.0) return F(kNaN);
    return F(Atan2D(__builtin_sqrt((1.0 - d) * (1.0 + d)), d));
}
float Exp(float x) { return F(ExpD(x)); }
// Multiplying by 256 in double is exact, so 0.5 becomes 128 and hits a table entry with no
// remainder.
float Exp2(float x) { return IsNaN(x) ? x : F(Exp2Of256ths(x * 256.0)); }
// Filters out what Log2Float cannot take: either zero gives minus infinity, plus infinity gives
// itself, and negatives and NaN give NaN. The condition is written as not greater than 0 so that
// NaN is caught. The conversion from base 2 is done in double, before the rounding to float.
float Log(float x) {
    if (!(x > 0.f) || x == std::numeric_limits<float>::infinity()) return F(x == 0.f ? -kInf : (x > 0.f ? x : kNaN));
    return F(Log2Float(x) * kLn2);
}
// Takes the same filter as Log. Powers of two come out exact: for 8 the table entry and remainder
// are both 0, leaving k = 3.
float Log2(float x) {
    if (!(x > 0.f) || x == std::numeric_limits<float>::infinity()) return F(x == 0.f ? -kInf : (x > 0.f ? x : kNaN));
    return F(Log2Float(x));
}
float Pow(float x, float y) {
    // The usual case straight from the bits: x positive, normal and finite, y
    // not a small whole power (those multiply, as PowD does), the result
    // normal. Anything else, a NaN or infinite y and results out of the normal
    // range included, goes the long way.
    const std::uint32_t xb = BitCast<std::uint32_t>(x);
    // Used with the test below to send small whole powers to PowD. The conversion to int there
    // runs after ay <= 8 has held, so NaN and values too large for an int do not reach it.
    const float ay = std::fabs(y);
    // One unsigned comparison checks that x is positive, normal and finite. Zero and subnormals
    // wrap to huge values, negatives have the top bit set and land at 0x7f800000 or above, and
    // infinity gives exactly 0x7f000000, just outside.
    if (xb - 0x00800000u < 0x7f000000u && !(ay <= 8.f && ay == float(int(ay)))) {
        // The same formula as at the end of PowD, so both routes agree where they overlap.
        const double u = (static_cast<double>(y) * 256.0) * Log2Normal(xb, 0);
        // Inside this range Exp2Of256thsInRange can skip the bounds checks. A NaN product, such as
        // log2 1 = 0 times an infinite y, fails the comparison and goes to PowD, which returns 1
        // for it.
        if (std::fabs(u) < 126.0 * 256) return F(Exp2Of256thsInRange(u));
    }
    return F(PowD(x, y));
}

// A rotation quaternion holds the cosine of half the angle in w and the axis times its sine in x,
// y, z. A quarter turn about y gives w = 0.7071 and y = 0.7071. The axis must have length 1, since
// it is not normalised here and another length would give a quaternion that is not a pure
// rotation.
glm::quat AngleAxis(float radians, const glm::vec3& unitAxis) {
    float h = radians * 0.5f;
    float s = Sin(h);
    return glm::quat(Cos(h), unitAxis.x * s, unitAxis.y * s, unitAxis.z * s);
}

// Turns from a to b at a constant rate as t goes from 0 to 1. Both have to be unit quaternions,
// because their dot product is taken as the cosine of the angle between them. t is not clamped.
glm::quat Slerp(const glm::quat& a, const glm::quat& b, float t) {
    glm::quat z = b;
    float c = glm::dot(a, b);
    // q and -q are the same rotation, so flipping b when the dot product is negative keeps the
    // angle at a quarter turn or less in quaternion space. At t = 1 the result may therefore be
    // -b.
    if (c < 0.f) {  // the shorter way round
        z = -b;
        c = -c;
    }
    // For nearly equal rotations sin(angle) tends to 0 and the division below would break down.
    // This test also catches a dot product that rounding has pushed above 1, for which Acos would
    // return NaN. The straight blend differs negligibly from the arc at such small angles.
    if (c > 1.f - std::numeric_limits<float>::epsilon()) {
        return glm::quat(a.w + t * (z.w - a.w), a.x + t * (z.x - a.x), a.y + t * (z.y - a.y), a.z + t * (z.z - a.z));
    }
    float angle = Acos(c);
    // The weights are sin((1 - t) angle) and sin(t angle) over sin(angle), which keep the result
    // at unit length. At t = 0 they are 1 and 0; halfway through a 60 degree angle each is 0.5 /
    // 0.866 = 0.577.
    return (Sin((1.f - t) * angle) * a + Sin(t * angle) * z) / Sin(angle);
}

// A projection that looks along +z and maps depth to -1 at zNear and 1 at zFar. With zNear = 1 and
// zFar = 3, the depth terms are 2 and -3: z = 1 gives (2 - 3) / 1 = -1 and z = 3 gives (6 - 3) / 3
// = 1. The planes must differ, and aspect and the tangent must not be 0, since all of them end up
// in divisors.
glm::mat4 PerspectiveLH(float fovyRadians, float aspect, float zNear, float zFar) {
    float th = Tan(fovyRadians * 0.5f);
    glm::mat4 m(0.f);
    // The field of view is the vertical one, and aspect, width over height, narrows x to match. At
    // 90 degrees th is 1, so y is scaled by 1 and, for 16:9, x by 0.5625.
    m[0][0] = 1.f / (aspect * th);
    m[1][1] = 1.f / th;
    m[2][2] = (zFar + zNear) / (zFar - zNear);
    // glm indexes by column and then row, so this puts the view-space z into w, and the later
    // division by w makes distant things smaller. The positive sign is what makes +z the forward
    // direction.
    m[2][3] = 1.f;
    m[3][2] = -(2.f * zFar * zNear) / (zFar - zNear);
    return m;
}

}  // namespace pd::gm
