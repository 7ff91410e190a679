#include "settings/Real48.h"

#include <cmath>

namespace {

constexpr int SignificandBits = 40;
// Exponent byte 1..255 with bias 129: magnitudes 2^-128 up to (2 - 2^-39) * 2^126.
constexpr int MinExponent = -128; // of 1.xxx
constexpr int MaxExponent = 126;

// value rounded to 40 significant bits, half away from zero, in long double (64-bit significand).
long double roundToSignificand(long double value)
{
    if (value == 0 || !std::isfinite(value))
        return value;
    int exponent = 0;
    const long double mantissa = std::frexp(value, &exponent); // |mantissa| in [0.5, 1)
    const long double scaled = std::round(std::ldexp(mantissa, SignificandBits));
    return std::ldexp(scaled, exponent - SignificandBits);
}

} // namespace

long double Real48::MaxValue()
{
    return std::ldexp(2.0L - std::ldexp(1.0L, -(SignificandBits - 1)), MaxExponent);
}

bool Real48::InRange(long double value)
{
    if (!std::isfinite(value))
        return false;
    return std::fabs(roundToSignificand(value)) <= MaxValue();
}

Real48 Real48::FromExtended(long double value)
{
    Real48 result;
    if (std::isnan(value))
        return result;
    long double rounded = roundToSignificand(value);
    if (std::fabs(rounded) > MaxValue())
        rounded = std::signbit(rounded) ? -MaxValue() : MaxValue();
    else if (std::fabs(rounded) < std::ldexp(1.0L, MinExponent))
        rounded = 0;
    result.value_ = rounded == 0 ? 0 : rounded; // no negative zero
    return result;
}
