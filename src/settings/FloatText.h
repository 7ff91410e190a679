#pragma once

#include <string>
#include <string_view>

// The general number format with 15 significant digits, rounded half away from zero: fixed-point when the
// value is zero or its rounded magnitude lies in [0.0001, 1E15), with the separator only before a fraction
// and trailing zeros dropped ("0", "1500", "0.5", "0.100000000000023"); otherwise one digit, the
// separator and further digits when there are any, "E", "-" for a negative exponent and the exponent's
// digits ("7.62939453125E-6", "1E15"). Independent of the process locale.
std::string FloatToStr(long double value, char decimalSeparator);

// Reads at most the first 63 characters of text: spaces before and after are skipped; then an optional
// sign, digits with at most one decimal separator (at least one digit), and an optional exponent of "E" or
// "e", an optional sign and digits. Anything else throws EConvertError with the whole text. A value too
// large for long double throws EConvertError too; one too small becomes zero. Independent of the process
// locale.
long double StrToFloat(std::string_view text, char decimalSeparator);
