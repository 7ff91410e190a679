#pragma once

// The 6-byte real: a sign, an 8-bit exponent and a 40-bit significand (leading bit implicit). Finite
// magnitudes from 2^-128 (about 2.9E-39) to (2 - 2^-39) * 2^126 (about 1.7E38), and zero.
// Arithmetic is done in long double by the callers; a value is rounded only when stored here.
class Real48
{
  public:
    Real48() = default;

    // Rounds to 40 significant bits, a half or more of the last place away from zero. A magnitude below
    // the smallest value becomes zero. A magnitude beyond the largest value (and infinity) saturates at
    // +/-MaxValue(); NaN becomes zero. Use InRange() first where an out-of-range value must be refused.
    static Real48 FromExtended(long double value);
    // True when value is finite and does not round beyond the largest 6-byte real.
    static bool InRange(long double value);
    static long double MaxValue();

    // The exact stored value.
    long double Value() const { return value_; }

    friend bool operator==(const Real48 &a, const Real48 &b) { return a.value_ == b.value_; }

  private:
    long double value_ = 0;
};
