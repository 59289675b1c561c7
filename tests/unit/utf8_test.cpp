/*
 * Checks the UTF-8 helpers against each other and against fixed byte strings. The first test
 * encodes each code point and expects the length and decode functions to agree with the encoder.
 * The other two feed in broken input: decoding must consume one byte per U+FFFD, and whole-string
 * repair must follow the same rule while leaving valid characters as they are.
 */
#include "calc/utf8.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <string_view>

namespace kalderun {
namespace {

TEST(Utf8, EveryScalarValueRoundTrips) {
  for (char32_t cp = 0; cp <= 0x10FFFF; ++cp) {
    // Surrogates have no valid UTF-8 form, so they cannot round-trip; the next test expects ED A0
    // 80 to be refused.
    if (cp >= 0xD800 && cp <= 0xDFFF) continue;
    std::string bytes;
    AppendUtf8(bytes, cp);
    ASSERT_EQ(Utf8Length(bytes), bytes.size()) << static_cast<std::uint32_t>(cp);
    ASSERT_EQ(static_cast<std::size_t>(Utf8SequenceLength(static_cast<unsigned char>(bytes[0]))),
              bytes.size());
    std::size_t pos = 0;
    ASSERT_EQ(static_cast<std::uint32_t>(DecodeUtf8(bytes, pos)), static_cast<std::uint32_t>(cp));
    ASSERT_EQ(pos, bytes.size());
  }
}

TEST(Utf8, MalformedSequencesGiveOneReplacementPerByte) {
  const std::string_view cases[] = {
      "\x80",              // a continuation byte alone
      "\xC0\x80",          // overlong NUL
      "\xC1\xBF",          // overlong
      "\xE0\x9F\xBF",      // overlong three-byte form
      "\xED\xA0\x80",      // a surrogate
      "\xF4\x90\x80\x80",  // past U+10FFFF
      "\xF5\x80\x80\x80",  // a lead byte that never leads
      "\xE2\x82",          // cut short
      "\xFF",
  };
  for (const std::string_view bytes : cases) {
    EXPECT_EQ(Utf8Length(bytes), 0u) << testing::PrintToString(bytes);
    std::size_t pos = 0;
    EXPECT_EQ(static_cast<std::uint32_t>(DecodeUtf8(bytes, pos)), 0xFFFDu);
    // Moving on by exactly one byte lets a caller's loop go forward and find a valid character
    // right after the bad byte.
    EXPECT_EQ(pos, 1u);
  }
  EXPECT_EQ(Utf8Length(""), 0u);
  EXPECT_EQ(Utf8Length("\xE2\x82\xAC rest"), 3u);  // only the first character counts
}

TEST(Utf8, ValidUtf8ReplacesEachStrayByteAndKeepsTheRest) {
  // EF BF BD is U+FFFD in UTF-8. The cut-short E2 82 before x gives two of them, one per byte, and
  // x survives. The literals ending in b are split because \xFFb would be read as one hex escape.
  const std::pair<std::string_view, std::string_view> cases[] = {
      {"", ""},
      {"Caf\xC3\xA9 \xE2\x82\xAC", "Caf\xC3\xA9 \xE2\x82\xAC"},  // already valid
      {"Cal\xE9", "Cal\xEF\xBF\xBD"},                            // Latin-1
      {"\xE2\x82x", "\xEF\xBF\xBD\xEF\xBF\xBDx"},                // cut short
      {"\xED\xA0\x80", "\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD"},  // a surrogate
      {"a\x80\xFF"
       "b",
       "a\xEF\xBF\xBD\xEF\xBF\xBD"
       "b"},
  };
  for (const auto& [in, out] : cases) {
    EXPECT_EQ(ValidUtf8(in), out) << testing::PrintToString(in);
  }
}

}  // namespace
}  // namespace kalderun
