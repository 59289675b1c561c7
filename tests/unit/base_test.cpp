#include "calc/base.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <limits>
#include <random>
#include <string>
#include <string_view>
#include <vector>

#include "calc/cp437.h"

namespace kalderun {
namespace {

// For a text that must fail, value holds the 0 expected in the output, so one comparison covers
// both outcomes.
struct RealCase {
  const char* text;
  bool ok;
  Real value;
};

TEST(NumberRules, RealTable) {
  // Leading spaces are accepted, but trailing spaces and tabs are not. A lone point counts as 0,
  // while an exponent needs digits after it and a mantissa before it. The exponent is limited to
  // 63 either way as written: 2e64 is refused although the type could hold it.
  const RealCase cases[] = {
      {"45.5", true, 45.5}, {"45", true, 45},    {"45.", true, 45},      {".", true, 0},
      {".5", true, 0.5},    {"", false, 0},      {"  12", true, 12},     {"12 ", false, 0},
      {"12,", false, 0},    {"\t12", false, 0},  {"-3.25", true, -3.25}, {"+7", true, 7},
      {"-", false, 0},      {"1.2.3", false, 0}, {"1e3", true, 1000},    {"1E-2", true, 0.01},
      {"2e63", true, 2e63}, {"2e64", false, 0},  {"1e-63", true, 1e-63}, {"1e-64", false, 0},
      {"1e", false, 0},     {"e5", false, 0},    {".e1", true, 0},       {"0.0", true, 0},
      {"abc", false, 0},    {"$10", false, 0},
  };
  for (const auto& c : cases) {
    // Starts at a value that no row expects, so a parser that returns false without writing the
    // output is noticed.
    Real value = -1;
    EXPECT_EQ(ParseReal(c.text, value), c.ok) << '"' << c.text << '"';
    EXPECT_DOUBLE_EQ(value, c.value) << '"' << c.text << '"';
    // TextToReal has no success flag: a bad text and a true zero both give 0.
    EXPECT_DOUBLE_EQ(TextToReal(c.text), c.value) << '"' << c.text << '"';
  }
}

// Used by IntegerTable further down; as with RealCase, a failing text expects 0.
struct IntegerCase {
  const char* text;
  bool ok;
  std::int32_t value;
};

// More digits than the real type can hold (found by fuzzing): a value too
// large for it does not convert and reads as 0, like any other field that
// is no number; one too small for it is 0.
TEST(NumberRules, RealBeyondTheRealType) {
  // The largest finite value is about 1.8e308, so 2 followed by 245 zeros and e63, which is 2e308,
  // fails while 1e308 passes. Hundreds of leading zeros must not count as size: those rows convert
  // and merely underflow to 0.
  const struct {
    std::string text;
    bool ok;
  } cases[] = {
      {std::string(481, '9'), false},
      {std::string(300, '1') + "e10", false},
      {"2" + std::string(245, '0') + "e63", false},
      {"1" + std::string(245, '0') + "e63", true},  // 1e308 is still finite
      {"-" + std::string(400, '9'), false},
      {std::string(400, '9') + ".5", false},  // a point after the digits
      {"00" + std::string(400, '0') + ".0" + std::string(400, '0') + "1e-5", true},
      {"0." + std::string(400, '0') + "1", true},
      {std::string(255, '9'), true},  // a full entry field is still finite
  };
  for (const auto& c : cases) {
    Real value = -1;
    EXPECT_EQ(ParseReal(c.text, value), c.ok) << c.text.size() << " characters";
    EXPECT_TRUE(std::isfinite(value)) << c.text.size() << " characters";
    EXPECT_TRUE(std::isfinite(TextToReal(c.text))) << c.text.size() << " characters";
    // Converted rows are only required to be finite; the exact value is checked for failed ones
    // alone.
    if (!c.ok) {
      EXPECT_EQ(value, 0);
    }
  }
}

// The value is the correctly rounded one, as strtod gives it, on both sides
// of the short-mantissa shortcut (15 digits, powers of ten to 22).
TEST(NumberRules, RealIsCorrectlyRounded) {
  // 9007199254740993 is 2^53 + 1, which a double can't hold, so the tie must go to the even
  // neighbour ending in 992. 1e22 is the last power of ten that is exact in a double and 1e23 the
  // first that is not.
  std::vector<std::string> texts = {
      "123456789012345",
      "1234567890123456",
      "9007199254740993",
      "0.1",
      "41.9786",
      "87.90138",
      "1e22",
      "1e23",
      "123456789012345e8",
      "3.14159265358979",
      "0.000000000000000000001234",
      "2.2250738585072011e-30",
      "  -0.3",
      "+17.",
      "99999999999999999999",
  };
  std::mt19937_64 random(7);
  for (int i = 0; i < 20000; ++i) {
    // Up to 17 digits, so the numbers fall on both sides of the 15-digit limit.
    std::string t = std::to_string(random() % 100000000000000000ULL);
    // The position may equal the length, which leaves the number without a point: for "123", 0
    // gives ".123" and 3 leaves "123".
    const std::size_t point = random() % (t.size() + 1);
    if (point < t.size()) t.insert(point, ".");
    // About a third of the texts get an exponent, from -30 to 29, well inside the accepted 63.
    if (random() % 3 == 0) t += "e" + std::to_string(static_cast<int>(random() % 60) - 30);
    texts.push_back(t);
  }
  for (const std::string& t : texts) {
    Real value = 0;
    ASSERT_TRUE(ParseReal(t, value)) << t;
    // Compared exactly, without a tolerance, because an error in the last bit is what this test
    // looks for.
    EXPECT_EQ(value, std::strtod(t.c_str(), nullptr)) << t;
  }
}

TEST(NumberRules, IntegerTable) {
  // A dollar sign marks hexadecimal, so $19 is 1 x 16 + 9 = 25, and a minus goes before it.
  // Decimal text reaches down to -2147483648, but $80000000 is refused and doesn't wrap to a
  // negative number.
  const IntegerCase cases[] = {
      {"25", true, 25},
      {"  25", true, 25},
      {"-5", true, -5},
      {"+5", true, 5},
      {"$19", true, 25},
      {"$ff", true, 255},
      {"-$10", true, -16},
      {"$", false, 0},
      {"25.5", false, 0},
      {"25 ", false, 0},
      {"", false, 0},
      {"-", false, 0},
      {"2147483647", true, 2147483647},
      {"2147483648", false, 0},
      {"-2147483648", true, -2147483647 - 1},
      {"-2147483649", false, 0},
      {"$7FFFFFFF", true, 2147483647},
      {"$80000000", false, 0},
      {"99999999999999999999", false, 0},
      {"1e3", false, 0},
      {"P+", false, 0},
  };
  for (const auto& c : cases) {
    std::int32_t value = -1;
    EXPECT_EQ(ParseInteger(c.text, value), c.ok) << '"' << c.text << '"';
    EXPECT_EQ(value, c.value) << '"' << c.text << '"';
  }
}

TEST(Rounding, HalfAwayFromZeroAndTruncation) {
  // Halves go away from zero, not to the even neighbour: 2.5 gives 3 and -2.5 gives -3.
  const std::pair<Real, std::int64_t> rounds[] = {
      {0.5, 1},    {1.5, 2},      {2.5, 3}, {-0.5, -1},   {-2.5, -3},
      {2.4999, 2}, {-2.4999, -2}, {0, 0},   {359.5, 360}, {24.6, 25}};
  for (auto [x, want] : rounds) EXPECT_EQ(Round(x), want) << x;
  // Values no 64-bit integer holds: defined results, not undefined behaviour.
  constexpr std::int64_t kMax = std::numeric_limits<std::int64_t>::max();
  constexpr std::int64_t kMin = std::numeric_limits<std::int64_t>::min();
  // 2^63 is one more than the largest 64-bit integer and must clamp to it, while -2^63 is exactly
  // the smallest. Converting such values with a plain cast would be undefined.
  const std::pair<Real, std::int64_t> edges[] = {
      {std::numeric_limits<Real>::quiet_NaN(), 0},
      {std::numeric_limits<Real>::infinity(), kMax},
      {-std::numeric_limits<Real>::infinity(), kMin},
      {1e300, kMax},
      {-1e300, kMin},
      {0x1p63, kMax},
      {-0x1p63, kMin},
      {0x1p62, std::int64_t{1} << 62},
  };
  for (auto [x, want] : edges) EXPECT_EQ(Round(x), want) << x;
  EXPECT_EQ(Int(2.7), 2);
  // Int drops the fraction towards zero; a floor would give -3 here.
  EXPECT_EQ(Int(-2.7), -2);
  EXPECT_EQ(Int(80.0), 80);
}

// The width is a minimum: short numbers are padded on the left and long ones are kept whole, so
// 124 in width 2 stays "124".
TEST(Formatting, WidthsGrowAndFixedDecimals) {
  EXPECT_EQ(FormatInt(7, 2), " 7");
  EXPECT_EQ(FormatInt(124, 2), "124");
  EXPECT_EQ(FormatInt(45, 3), " 45");
  EXPECT_EQ(FormatInt(-5, 0), "-5");
  EXPECT_EQ(FormatFixed(45, 5, 2), "45.00");
  EXPECT_EQ(FormatFixed(7.5, 5, 2), " 7.50");
  EXPECT_EQ(FormatFixed(0, 5, 2), " 0.00");
  EXPECT_EQ(FormatFixed(100, 5, 2), "100.00");
}

TEST(Text, UpperStrAndBounds) {
  EXPECT_EQ(UpperStr("p+ k n"), "P+ K N");
  EXPECT_EQ(UpperStr("09.,;!~"), "09.,;!~");
  EXPECT_EQ(UpperStr("\x81\xE1\x7F"), "\x81\xE1\x7F");  // above 127 unchanged
  // The text has 17 characters, so a bound of 16 drops just the final H.
  EXPECT_EQ(Bounded("DALLAS - FT WORTH", 16), "DALLAS - FT WORT");
  EXPECT_EQ(Bounded("ABC", 16), "ABC");
}

// Controls (C0, DEL, C1), the bidirectional embeddings, overrides and
// isolates, and bytes that are not UTF-8 are written as \xNN; printable
// ASCII and other UTF-8 stay as they are, in runs or between escapes.
TEST(Text, EscapeControlsTable) {
  const struct {
    std::string_view in, out;
  } cases[] = {
      {"", ""},
      {"41.5N 87.5W", "41.5N 87.5W"},
      {"a\tb\x7F~", "a\\x09b\\x7f~"},
      {"\x1B[2J", "\\x1b[2J"},
      {"ok\xC2\x85"
       "end",
       "ok\\xc2\\x85end"},                                     // U+0085, a C1 control
      {"45\xC2\xB0N caf\xC3\xA9", "45\xC2\xB0N caf\xC3\xA9"},  // degree sign, e acute
      {"x\xE2\x80\xAEy", "x\\xe2\\x80\\xaey"},                 // right-to-left override
      {"\xE2\x81\xA6z", "\\xe2\\x81\\xa6z"},                   // left-to-right isolate
      {"\xE2\x80\x94", "\xE2\x80\x94"},                        // an em dash
      {"bad\xFF", "bad\\xff"},                                 // not UTF-8
      {"cut\xC3", "cut\\xc3"},                                 // a sequence cut short
  };
  for (const auto& c : cases) {
    EXPECT_EQ(EscapeControls(c.in), c.out) << c.in;
    EXPECT_EQ(HasControls(c.in), c.in != c.out) << c.in;
  }
}

TEST(Cp437, GlyphsAndRoundTrip) {
  EXPECT_EQ(Cp437ToUtf8("\xC9\xCD\xD1\xBB"), "╔═╤╗");
  EXPECT_EQ(Cp437ToUtf8("a\n\f"), "a\n\f");  // control codes pass through
  // Code 1 has a glyph of its own when asked for singly, although the text conversion above lets
  // control codes through unchanged.
  EXPECT_EQ(Cp437Glyph(1), U'☺');
  // Each code of the upper half must come back as itself, which also proves that no two of them
  // share a glyph.
  for (int code = 128; code < 256; ++code) {
    auto back = UnicodeToCp437(Cp437Glyph(static_cast<unsigned char>(code)));
    ASSERT_TRUE(back.has_value()) << code;
    EXPECT_EQ(*back, code);
  }
  EXPECT_FALSE(UnicodeToCp437(U'€').has_value());
}

}  // namespace
}  // namespace kalderun
