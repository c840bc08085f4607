/*
 * Turns numbers and vectors into display text and upper-cases strings, with no state kept between
 * calls. The double overload of FormatN0 deals with non-finite input, then rounds and leaves the
 * digit grouping to the integer overload.
 */
#include "platform/text_format.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>

namespace pd {

std::string FormatN0(long long value) {
    bool neg = value < 0;
    // Negated as unsigned, because the most negative long long has no positive counterpart and
    // negating it signed would overflow.
    unsigned long long v = neg ? 0ULL - static_cast<unsigned long long>(value) : static_cast<unsigned long long>(value);
    std::string digits = std::to_string(v);
    std::string out;
    int n = static_cast<int>(digits.size());
    for (int i = 0; i < n; ++i) {
        out += digits[i];
        int left = n - 1 - i;
        // A comma follows when a multiple of three digits remains: 1234567 gets one with 6 left
        // and one with 3 left, giving 1,234,567.
        if (left > 0 && left % 3 == 0) out += ',';
    }
    return neg && v != 0 ? "-" + out : out;
}

std::string FormatN0(double value) {
    if (!std::isfinite(value)) return value != value ? "NaN" : (value > 0 ? "Infinity" : "-Infinity");
    return FormatN0(static_cast<long long>(std::llround(value)));
}

std::string ShortestFloat(float value) {
    if (std::isnan(value)) return "NaN";
    if (std::isinf(value)) return value > 0 ? "Infinity" : "-Infinity";
    char buf[32];
    // Nine significant digits identify any float, so the loop ends with text that reads back
    // equal; 0.1f already stops at one digit.
    for (int precision = 1; precision <= 9; ++precision) {
        std::snprintf(buf, sizeof buf, "%.*g", precision, static_cast<double>(value));
        if (std::strtof(buf, nullptr) == value) break;
    }
    std::string s = buf;
    // Exponent forms become plain digits for ordinary magnitudes, as a player expects.
    if (s.find('e') != std::string::npos && std::fabs(value) >= 1e-5f && std::fabs(value) < 1e15f) {
        // 100 arrives here as 1e+02, becomes 100.000000000 and is trimmed to 100; the point stops
        // the trimming before the integer's own zeros.
        std::snprintf(buf, sizeof buf, "%.9f", static_cast<double>(value));
        s = buf;
        while (!s.empty() && s.back() == '0') s.pop_back();
        if (!s.empty() && s.back() == '.') s.pop_back();
    }
    return s == "-0" ? "0" : s;
}

std::string FormatVector(const glm::vec3& v) {
    char buf[96];
    std::snprintf(buf, sizeof buf, "(%.2f, %.2f, %.2f)", static_cast<double>(v.x), static_cast<double>(v.y),
                  static_cast<double>(v.z));
    return buf;
}

std::string ToUpper(std::string s) {
    // Only ASCII letters change, so the bytes of multi-byte UTF-8 characters pass through
    // untouched.
    for (auto& c : s)
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    return s;
}

}  // namespace pd
