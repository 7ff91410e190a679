/*
 * Formats long double values as text with 15 significant digits and parses such text back, with a
 * decimal separator chosen by the caller. FloatToStr first has toDecimal print 40 significant
 * digits with to_chars and round them to 15 by hand; it then writes either fixed-point or exponent
 * form. StrToFloat checks the grammar by hand and rebuilds the number as "digits.digits e
 * exponent". It then hands that text to from_chars, so neither direction depends on the process
 * locale. On parsing, an underflow reads as zero and an overflow throws EConvertError.
 */
#include "settings/FloatText.h"

#include <charconv>
#include <cmath>
#include <cstdlib>
#include <system_error>

#include "settings/SettingsErrors.h"

namespace {

constexpr int SignificantDigits = 15;
// StrToFloat ignores text beyond this many characters, but its EConvertError still quotes the text
// in full.
constexpr std::size_t MaxTextLength = 63;
// Digits asked of to_chars before our own rounding to 15; enough that a tie at the 16th digit is exact.
constexpr int WorkingDigits = 40;

struct Decimal
{
    std::string digits; // without leading zeros, at most 15, trailing zeros dropped, never empty
    int exponent = 0;   // value = d.ddd * 10^exponent
};

// Rounds |value| (finite, non-zero) to 15 significant digits, half away from zero.
Decimal toDecimal(long double value)
{
    char buffer[128];
    // The precision counts digits after the point, so the text holds 40 significant digits; fabs
    // lets the round-up below also move negative values away from zero.
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, std::fabs(value),
                                      std::chars_format::scientific, WorkingDigits - 1);
    const std::string_view text(buffer, static_cast<std::size_t>(result.ptr - buffer));
    // "d.ddd...e+XX"
    const std::size_t e = text.find('e');
    // all holds the 40 digits without the point; only the digit at index 15 decides whether to
    // round up.
    std::string all;
    for (std::size_t i = 0; i < e; ++i)
        if (text[i] != '.')
            all += text[i];
    Decimal decimal;
    decimal.exponent = std::atoi(std::string(text.substr(e + 1)).c_str());
    std::string digits = all.substr(0, SignificantDigits);
    if (all[SignificantDigits] >= '5') {
        int i = SignificantDigits - 1;
        while (i >= 0 && digits[static_cast<std::size_t>(i)] == '9')
            digits[static_cast<std::size_t>(i--)] = '0';
        // Every kept digit was 9, so the carry runs off the front: "999999999999999" becomes "1"
        // followed by zeros, still 15 digits, and the exponent rises by one.
        if (i < 0) {
            digits.insert(digits.begin(), '1');
            digits.pop_back();
            ++decimal.exponent;
        } else {
            ++digits[static_cast<std::size_t>(i)];
        }
    }
    // Trailing zeros are dropped but one digit stays, so 1000 gives digits "1" with exponent 3.
    while (digits.size() > 1 && digits.back() == '0')
        digits.pop_back();
    decimal.digits = digits;
    return decimal;
}

bool isDigit(char c)
{
    return c >= '0' && c <= '9';
}

} // namespace

std::string FloatToStr(long double value, char decimalSeparator)
{
    if (std::isnan(value))
        return "NAN";
    if (std::isinf(value))
        return value < 0 ? "-INF" : "INF";
    if (value == 0)
        return "0";
    const Decimal decimal = toDecimal(value);
    const std::string &d = decimal.digits;
    const int e = decimal.exponent;
    std::string out = value < 0 ? "-" : "";
    // The choice uses the rounded exponent: 999999999999999.9 rounds to digits "1" with exponent
    // 15 and prints "1E15", while 0.0001 has exponent -4 and stays fixed-point.
    if (e >= SignificantDigits || e < -4) {
        out += d[0];
        if (d.size() > 1) {
            out += decimalSeparator;
            out.append(d, 1);
        }
        out += 'E';
        if (e < 0)
            out += '-';
        out += std::to_string(std::abs(e));
    } else if (e >= 0) {
        const std::size_t integerDigits = static_cast<std::size_t>(e) + 1;
        // All significant digits lie before the point: 1500 has digits "15" and exponent 3, so two
        // zeros are padded and no separator is written.
        if (d.size() <= integerDigits) {
            out += d;
            out.append(integerDigits - d.size(), '0');
        } else {
            // 123.45 has digits "12345" and exponent 2, giving "123", the separator, then "45".
            out.append(d, 0, integerDigits);
            out += decimalSeparator;
            out.append(d, integerDigits);
        }
    } else {
        out += '0';
        out += decimalSeparator;
        // 0.05 has exponent -2, giving one zero between the separator and the digit "5".
        out.append(static_cast<std::size_t>(-e - 1), '0');
        out += d;
    }
    return out;
}

long double StrToFloat(std::string_view text, char decimalSeparator)
{
    // Only spaces are skipped, not tabs, and the 63-character cut happens before trimming.
    std::string_view t = text.substr(0, std::min(text.size(), MaxTextLength));
    while (!t.empty() && t.front() == ' ')
        t.remove_prefix(1);
    while (!t.empty() && t.back() == ' ')
        t.remove_suffix(1);

    std::size_t i = 0;
    bool negative = false;
    if (i < t.size() && (t[i] == '+' || t[i] == '-'))
        negative = t[i++] == '-';
    std::string mantissa; // digits only
    std::size_t pointPosition = std::string::npos;
    // pointPosition counts the digits before the separator; a second separator ends the loop, and
    // the end check below then fails.
    for (; i < t.size(); ++i) {
        if (isDigit(t[i]))
            mantissa += t[i];
        else if (t[i] == decimalSeparator && pointPosition == std::string::npos)
            pointPosition = mantissa.size();
        else
            break;
    }
    // A sign or separator without any digits ("-", ".") is refused.
    if (mantissa.empty())
        throw EConvertError(text);
    if (pointPosition == std::string::npos)
        pointPosition = mantissa.size();
    long exponent = 0;
    if (i < t.size() && (t[i] == 'E' || t[i] == 'e')) {
        ++i;
        bool exponentNegative = false;
        if (i < t.size() && (t[i] == '+' || t[i] == '-'))
            exponentNegative = t[i++] == '-';
        const std::size_t first = i;
        for (; i < t.size() && isDigit(t[i]); ++i)
            exponent = std::min(exponent * 10 + (t[i] - '0'), 100000L);
        if (i == first)
            throw EConvertError(text);
        if (exponentNegative)
            exponent = -exponent;
    }
    if (i != t.size())
        throw EConvertError(text);

    const std::size_t firstNonZero = mantissa.find_first_not_of('0');
    // All digits are zero, whatever the exponent, so the result is plain 0; "-0" also gives
    // positive zero.
    if (firstNonZero == std::string::npos)
        return 0;
    // The same number in the C form that from_chars reads, whatever the separator and process locale.
    std::string normal = mantissa.substr(0, pointPosition) + "." + mantissa.substr(pointPosition) + "e" +
                         std::to_string(exponent);
    // With the separator first (",5" with ','), the rebuilt text would start with '.', so a '0' is
    // prefixed to give "0.5e0".
    if (pointPosition == 0)
        normal.insert(normal.begin(), '0');
    long double value = 0;
    const auto result = std::from_chars(normal.data(), normal.data() + normal.size(), value);
    if (result.ec == std::errc::result_out_of_range) {
        // This is the decimal exponent of the first non-zero digit: "0.001e-5000" gives 1-3-1-5000
        // = -5003 and reads as zero, while "12e5000" gives 5001 and throws.
        const long magnitude =
            static_cast<long>(pointPosition) - static_cast<long>(firstNonZero) - 1 + exponent;
        if (magnitude < 0)
            return 0; // below the smallest long double
        throw EConvertError(text);
    }
    if (result.ec != std::errc() || result.ptr != normal.data() + normal.size())
        throw EConvertError(text);
    return negative ? -value : value;
}
