/*
 * Pins down the exact decimal arithmetic of `Decimal`: reading text, rounding, the four
 * operations, comparison and the fixed-width forms. Expected values are compared mostly as text,
 * because the text shows the scale as well as the value: 1.50 and 1.5 are equal but print
 * differently. Operands come from the strict parser through one helper, so a break in parsing or
 * printing shows up in nearly all the tests.
 */
#include "engine/decimal.h"

#include <gtest/gtest.h>

#include "engine/error.h"

using engine::Decimal;

namespace {

// A text that does not parse is reported as a failure but does not stop the test, which goes on
// with zero.
Decimal D(const char* s) {
  auto d = Decimal::parse(s);
  EXPECT_TRUE(d.has_value()) << s;
  return d.value_or(Decimal());
}

// Trailing zeros survive as scale, while a plus sign, outer spaces and a bare trailing point are
// dropped. Zero never keeps a minus sign.
TEST(Decimal, ParsesStrictlyAndKeepsScale) {
  struct Case {
    const char* text;
    const char* canonical;  // nullptr: refused
  } cases[] = {
      {"0", "0"},         {"12.50", "12.50"}, {"  -3.25 ", "-3.25"}, {"+7", "7"},      {".5", "0.5"},
      {"5.", "5"},        {"-0.00", "0.00"},  {"", nullptr},         {" ", nullptr},   {"1,000", nullptr},
      {"1.2.3", nullptr}, {"12a", nullptr},   {"-", nullptr},        {"1e5", nullptr},
  };
  for (const auto& c : cases) {
    auto d = Decimal::parse(c.text);
    if (!c.canonical) {
      EXPECT_FALSE(d.has_value()) << c.text;
      continue;
    }
    ASSERT_TRUE(d.has_value()) << c.text;
    EXPECT_EQ(d->to_string(), c.canonical) << c.text;
  }
}

TEST(Decimal, ValReadsTheNumericPrefix) {
  EXPECT_EQ(Decimal::val("12abc").to_string(), "12");
  EXPECT_EQ(Decimal::val("  -4.75xyz").to_string(), "-4.75");
  EXPECT_EQ(Decimal::val("abc").to_string(), "0");
  // The comma ends the number, so what follows it is lost; the strict parser refuses such text
  // altogether.
  EXPECT_EQ(Decimal::val("1,234.5").to_string(), "1");
  EXPECT_EQ(Decimal::val("").to_string(), "0");
  EXPECT_EQ(Decimal::from_field("      ").to_string(), "0");
  EXPECT_EQ(Decimal::from_field("   -12.34").to_string(), "-12.34");
  EXPECT_EQ(Decimal::from_field("  1234").to_string(), "1234");
  // Asterisks, which `str` gives for a number too wide, read back as zero.
  EXPECT_EQ(Decimal::from_field("*****").to_string(), "0");
}

TEST(Decimal, RoundsHalfAwayFromZero) {
  struct Case {
    const char* in;
    int places;
    const char* out;
  } cases[] = {
      {"46.875", 2, "46.88"}, {"-46.875", 2, "-46.88"}, {"46.874", 2, "46.87"},
      {"2.5", 0, "3"},        {"-2.5", 0, "-3"},        {"0.005", 2, "0.01"},
      {"0.0049", 2, "0.00"},  {"1.5", 3, "1.500"},      {"-0.004", 2, "0.00"},
  };
  for (const auto& c : cases) EXPECT_EQ(D(c.in).rounded(c.places).to_string(), c.out) << c.in;
}

// Figures are worked in 64 bits when they fit and in the whole 128-bit mantissa when they do
// not: on either side of the limits, text, rounding and division come out the same.
TEST(Decimal, OnEitherSideOf64BitsFiguresComeOutTheSame) {
  // These sit around the signed and unsigned 64-bit limits, with and without a fraction, and must
  // come back digit for digit.
  for (const char* text :
       {"9223372036854775807", "9223372036854775808", "-9223372036854775808", "-9223372036854775809",
        "18446744073709551615", "18446744073709551616", "-18446744073709551617", "92233720368547758.08",
        "18.446744073709551616", "-0.000000000000000001", "12345678901234567890123456.78901", "0.05"})
    EXPECT_EQ(D(text).to_string(), text);
  // Without its point the first figure is 9223372036854775805, two below the signed 64-bit limit,
  // so adding 5 to round it would already pass that limit.
  struct Case {
    const char* in;
    int places;
    const char* out;
  } cases[] = {
      {"9223372036854775.805", 2, "9223372036854775.81"},    {"-9223372036854775.805", 2, "-9223372036854775.81"},
      {"92233720368547758.085", 2, "92233720368547758.09"},  {"-92233720368547758.085", 2, "-92233720368547758.09"},
      {"1844674407370955161.55", 1, "1844674407370955161.6"}, {"18446744073709551615.4", 0, "18446744073709551615"},
  };
  for (const auto& c : cases) EXPECT_EQ(D(c.in).rounded(c.places).to_string(), c.out) << c.in;
  // The exact quotient ends in 903.5 and the half goes away from zero, giving 904.
  EXPECT_EQ(Decimal::divide(D("9223372036854775807"), D("2"), 0).to_string(), "4611686018427387904");
  EXPECT_EQ(Decimal::divide(D("-9223372036854775807"), D("-2"), 0).to_string(), "4611686018427387904");
  EXPECT_EQ(Decimal::divide(D("-9223372036854775807"), D("2"), 0).to_string(), "-4611686018427387904");
  // The operand fits only unsigned 64 bits, and the rounded result is one more than the signed
  // maximum.
  EXPECT_EQ(Decimal::divide(D("18446744073709551615"), D("2"), 0).to_string(), "9223372036854775808");
  EXPECT_EQ(D("92233720368547758.08").to_field(21, 2).value_or("?"), " 92233720368547758.08");
}

TEST(Decimal, ArithmeticIsExact) {
  // A product carries the scales of both factors, here 2 + 1 = 3 places; nothing is rounded until
  // `rounded` is called.
  EXPECT_EQ((D("10.05") * D("0.5")).to_string(), "5.025");
  EXPECT_EQ((D("10.05") * D("0.5")).rounded(2).to_string(), "5.03");
  EXPECT_EQ((D("0.1") + D("0.2")).to_string(), "0.3");
  EXPECT_TRUE(D("0.1") + D("0.2") == D("0.3"));
  EXPECT_EQ((D("100") - D("0.01")).to_string(), "99.99");
  EXPECT_EQ((D("-1.5") * D("-2")).to_string(), "3.0");
  Decimal sum;
  // A thousand additions must add up without drift, which binary floating point could not promise
  // for 0.01.
  for (int i = 0; i < 1000; ++i) sum += D("0.01");
  EXPECT_EQ(sum.to_string(), "10.00");
}

// The last argument is the number of places kept; 93.75 / 2 = 46.875 becomes 46.88.
TEST(Decimal, DividesWithExplicitRounding) {
  EXPECT_EQ(Decimal::divide(D("10"), D("3"), 2).to_string(), "3.33");
  EXPECT_EQ(Decimal::divide(D("20"), D("3"), 2).to_string(), "6.67");
  EXPECT_EQ(Decimal::divide(D("-20"), D("3"), 2).to_string(), "-6.67");
  EXPECT_EQ(Decimal::divide(D("93.75"), D("2"), 2).to_string(), "46.88");
  EXPECT_EQ(Decimal::divide(D("1"), D("0.3"), 4).to_string(), "3.3333");
  // The error handler's rule for a zero divisor.
  EXPECT_EQ(Decimal::divide(D("5"), D("0"), 2).to_string(), "0.00");
}

TEST(Decimal, ComparesByValue) {
  EXPECT_TRUE(D("1.50") == D("1.5"));
  EXPECT_TRUE(D("-1") < D("0.001"));
  EXPECT_TRUE(D("2.001") > D("2"));
  // Brought to a common 18 places, the left side has 38 digits, so this comparison cannot be done
  // in 64 bits.
  EXPECT_TRUE(D("99999999999999999999") > D("0.000000000000000001"));
}

// Rounding comes before the width check: 999.995 becomes 1000.00, seven characters, and is refused
// at width 6. A zero before the point is given up when room is short, so 0.5 fits width 3 as .50.
TEST(Decimal, FieldTextRefusesWhatDoesNotFit) {
  struct Case {
    const char* value;
    int width, dec;
    const char* text;  // nullptr: too wide
  } cases[] = {
      {"1.5", 10, 2, "      1.50"}, {"-1.5", 6, 2, " -1.50"},   {"46.875", 6, 2, " 46.88"},
      {"0", 4, 0, "   0"},          {"999.99", 6, 2, "999.99"}, {"999.995", 6, 2, nullptr},
      {"12345", 4, 0, nullptr},     {"0.5", 3, 2, ".50"},       {"-0.5", 4, 2, "-.50"},
      {"1234.5", 7, 2, "1234.50"},  {"-1234.5", 7, 2, nullptr},
  };
  for (const auto& c : cases) {
    auto t = D(c.value).to_field(c.width, c.dec);
    if (!c.text) {
      EXPECT_FALSE(t.has_value()) << c.value;
    } else {
      ASSERT_TRUE(t.has_value()) << c.value;
      EXPECT_EQ(*t, c.text) << c.value;
    }
  }
}

// Called without arguments, `str` gives ten characters and no decimals. Where `to_field` returns
// no value, `str` fills the width with asterisks.
TEST(Decimal, StrRoundsAndShowsAsterisksWhenTooWide) {
  EXPECT_EQ(D("5").str(), "         5");
  EXPECT_EQ(D("3.14159").str(6, 2), "  3.14");
  EXPECT_EQ(D("2.5").str(4), "   3");
  EXPECT_EQ(D("-2.5").str(4), "  -3");
  EXPECT_EQ(D("12345").str(4), "****");
  EXPECT_EQ(D("7").str(2, 0), " 7");
  EXPECT_EQ(D("10.005").str(5, 2), "10.01");
}

TEST(Decimal, OverflowIsAnError) {
  Decimal big = D("99999999999999999999");
  // The product is near 10^40, past what 128 bits can hold (about 3.4 x 10^38), and must throw
  // rather than wrap; the sum has only 21 digits.
  EXPECT_THROW(big * big, engine::RtError);
  EXPECT_NO_THROW(big + big);
}

}  // namespace
