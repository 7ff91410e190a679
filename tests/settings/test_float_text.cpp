/*
 * Tests the conversion between long double values and text with a separator chosen by the caller,
 * the 48-bit real type's rounding and range, and the decimal separator taken from the
 * environment's locale. Table-driven cases pin FloatToStr to fifteen significant digits in general
 * format, and pin StrToFloat to accepting a whole number with optional surrounding spaces and
 * raising EConvertError on anything else. The Real48 tests trace rounding at the 40-bit mantissa,
 * flushing below 2^-128 and saturation at the largest value. The separator test runs each locale
 * in a forked child because the value is read only once.
 */
#include "settings/FloatText.h"

#include <clocale>
#include <cmath>
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include "settings/DecimalSeparator.h"
#include "settings/Real48.h"
#include "settings/SettingsErrors.h"

namespace {

// A value and the exact text FloatToStr must give for it with '.' as the separator.
struct ToTextCase
{
    long double value;
    const char *text;
};

class FloatToStrTest : public testing::TestWithParam<ToTextCase>
{
};

TEST_P(FloatToStrTest, GeneralFormatWithFifteenDigits)
{
    EXPECT_EQ(FloatToStr(GetParam().value, '.'), GetParam().text);
}

// Plain notation holds from 0.0001 up to fifteen integer digits. 9999999999999999 rounds at
// fifteen digits to a one followed by zeros, and dropping the trailing zeros leaves "1E16". A
// Real48 round trip of 0.1 shows the error of its 40-bit mantissa in the fifteenth digit.
INSTANTIATE_TEST_SUITE_P(
    Values, FloatToStrTest,
    testing::Values(ToTextCase{0, "0"}, ToTextCase{1500, "1500"}, ToTextCase{0.5L, "0.5"},
                    ToTextCase{-2.25L, "-2.25"}, ToTextCase{8.0L / 1048576, "7.62939453125E-6"},
                    ToTextCase{Real48::FromExtended(0.1L).Value(), "0.100000000000023"},
                    ToTextCase{0.0001L, "0.0001"}, ToTextCase{0.00001L, "1E-5"}, ToTextCase{1e15L, "1E15"},
                    ToTextCase{999999999999999.0L, "999999999999999"},
                    ToTextCase{9999999999999999.0L, "1E16"},
                    ToTextCase{123456789012345678.0L, "1.23456789012346E17"},
                    ToTextCase{1.0L / 3, "0.333333333333333"}, ToTextCase{2.0L / 3, "0.666666666666667"},
                    ToTextCase{12.3456789L, "12.3456789"}, ToTextCase{-1e-20L, "-1E-20"}));

struct FromTextCase
{
    const char *text;
    long double value;
};

class StrToFloatTest : public testing::TestWithParam<FromTextCase>
{
};

TEST_P(StrToFloatTest, Reads)
{
    EXPECT_EQ(StrToFloat(GetParam().text, '.'), GetParam().value);
}

// "1e-99999" underflows and is accepted as 0, while "1e99999" overflows and is refused. A bare
// trailing separator ("5.") and a bare leading one ("+.5") are both accepted.
INSTANTIATE_TEST_SUITE_P(Values, StrToFloatTest,
                         testing::Values(FromTextCase{"0", 0}, FromTextCase{"  2.25  ", 2.25L},
                                         FromTextCase{"-1.5e3", -1500}, FromTextCase{"+.5", 0.5L},
                                         FromTextCase{"5.", 5},
                                         FromTextCase{"7.62939453125E-6", 8.0L / 1048576},
                                         FromTextCase{"1E+2", 100}, FromTextCase{"1e-99999", 0}));

TEST(StrToFloat, RefusesWhatIsNotANumber)
{
    // Spaces are trimmed but a tab is not. The comma is refused because the separator here is '.',
    // and hex, "inf" and "nan" are refused as well.
    for (const char *text : {"2.25MB", "", " ", "1.2.3", "e5", "1e", "1e+", "- 1", ".", "1,5", "\t1", "0x10",
                             "1e99999", "inf", "nan"}) {
        try {
            StrToFloat(text, '.');
            ADD_FAILURE() << "accepted '" << text << "'";
        } catch (const EConvertError &error) {
            // The message quotes the rejected text verbatim, including the empty string.
            EXPECT_EQ(error.what(), "'" + std::string(text) + "' is not a valid floating point value");
        }
    }
    // Only the first 63 characters count.
    EXPECT_EQ(StrToFloat(std::string(63, '1').substr(0, 62) + "5x", '.'),
              StrToFloat(std::string(62, '1') + "5", '.'));
}

TEST(FloatText, CommaSeparatorBothWaysWhateverTheProcessLocale)
{
    const char *previous = std::setlocale(LC_NUMERIC, nullptr);
    const std::string saved = previous ? previous : "C";
    // The expected results are the same whether or not this locale exists, so conversion must
    // depend only on the separator argument and never on LC_NUMERIC.
    std::setlocale(LC_NUMERIC, "de_DE.UTF-8"); // may not be installed; the C locale must give the same
    EXPECT_EQ(FloatToStr(2.25L, ','), "2,25");
    EXPECT_EQ(FloatToStr(8.0L / 1048576, ','), "7,62939453125E-6");
    EXPECT_EQ(StrToFloat(" 2,25 ", ','), 2.25L);
    // Once ',' is the separator, '.' is no longer a separator and the text is refused.
    EXPECT_THROW(StrToFloat("1.5", ','), EConvertError);
    EXPECT_EQ(FloatToStr(2.25L, '.'), "2.25");
    EXPECT_EQ(StrToFloat("2.25", '.'), 2.25L);
    // Restores the saved locale so that later tests run under the locale they started with.
    std::setlocale(LC_NUMERIC, saved.c_str());
}

TEST(Real48, RoundsToFortyBitsHalfAwayFromZero)
{
    // 2^-39 is the gap between 1 and the next value with a 40-bit mantissa. So 1 + gap/2 is an
    // exact midpoint, which rounds up, and 1 + 3/8 gap rounds down to 1.
    const long double ulpAtOne = std::ldexp(1.0L, -39);
    EXPECT_EQ(Real48::FromExtended(1 + ulpAtOne / 2).Value(), 1 + ulpAtOne);   // half rounds away
    EXPECT_EQ(Real48::FromExtended(-1 - ulpAtOne / 2).Value(), -1 - ulpAtOne); // for negatives too
    EXPECT_EQ(Real48::FromExtended(1 + ulpAtOne / 2 - ulpAtOne / 8).Value(), 1);
    EXPECT_EQ(Real48::FromExtended(0.5L).Value(), 0.5L);
    // 0.1 × 2^43 = 879609302220.8, which rounds to 879609302221, so the stored value is that
    // integer over 2^43.
    EXPECT_EQ(Real48::FromExtended(0.1L).Value(), 879609302221.0L / std::ldexp(1.0L, 43));
    // Below the smallest magnitude 2^-128 becomes zero; the smallest itself is kept.
    EXPECT_EQ(Real48::FromExtended(std::ldexp(1.0L, -128)).Value(), std::ldexp(1.0L, -128));
    EXPECT_EQ(Real48::FromExtended(std::ldexp(1.0L, -129)).Value(), 0);
    // Tiny negatives flush to positive zero, with no sign bit kept.
    EXPECT_FALSE(std::signbit(Real48::FromExtended(-std::ldexp(1.0L, -140)).Value()));
    // Beyond the largest value: out of range, and saturating when stored anyway.
    EXPECT_TRUE(Real48::InRange(Real48::MaxValue()));
    EXPECT_FALSE(Real48::InRange(1e39L));
    EXPECT_FALSE(Real48::InRange(INFINITY));
    // Storing an out-of-range value saturates to ±MaxValue with the sign kept, and NaN is stored
    // as 0.
    EXPECT_EQ(Real48::FromExtended(-1e39L).Value(), -Real48::MaxValue());
    EXPECT_EQ(Real48::FromExtended(NAN).Value(), 0);
    EXPECT_NEAR(static_cast<double>(Real48::MaxValue()), 1.7014118346e38, 1e28);
}

// The written text can differ from the input ("0.1" becomes "0.100000000000023"), yet reading it
// back must give an equal Real48.
TEST(Real48, TextRoundTrips)
{
    for (const char *text : {"0.1", "0.5", "1500", "0", "7.62939453125E-6", "12.3456789"}) {
        const Real48 stored = Real48::FromExtended(StrToFloat(text, '.'));
        const std::string written = FloatToStr(stored.Value(), '.');
        EXPECT_EQ(Real48::FromExtended(StrToFloat(written, '.')), stored) << text << " -> " << written;
    }
    EXPECT_EQ(FloatToStr(Real48::FromExtended(StrToFloat("0.1", '.')).Value(), '.'), "0.100000000000023");
    EXPECT_EQ(FloatToStr(Real48::FromExtended(StrToFloat("0.5", '.')).Value(), '.'), "0.5");
}

} // namespace

namespace {

// The separator is read once per process, so each locale is asked in a child of its own.
char separatorInChild(const char *lcAll)
{
    // The child's setenv and its one-time separator read stay out of the parent, so each call sees
    // a fresh process.
    const pid_t child = ::fork();
    if (child == 0) {
        ::setenv("LC_ALL", lcAll, 1);
        ::_exit(static_cast<unsigned char>(SystemDecimalSeparator()));
    }
    // The child sends the separator back as its exit status. Only 8 bits survive, so the byte is
    // passed through unsigned char and WEXITSTATUS returns it.
    int status = 0;
    ::waitpid(child, &status, 0);
    return static_cast<char>(WEXITSTATUS(status));
}

TEST(DecimalSeparator, FromTheEnvironmentsLocale)
{
    EXPECT_EQ(separatorInChild("C"), '.');
    // An unknown locale falls back to '.'.
    EXPECT_EQ(separatorInChild("no_SUCH.locale"), '.');
    const char de = separatorInChild("de_DE.UTF-8");
    // Both separators are accepted because de_DE may not be installed on the machine running the
    // test.
    EXPECT_TRUE(de == ',' || de == '.') << "',' where de_DE is installed";
}

} // namespace
