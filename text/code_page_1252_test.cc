/*
 * Holds the two conversions to each other with a round trip over all 256 byte values, to fixed
 * expected pairs in both directions, and to refusing what has no counterpart.
 */
#include "text/code_page_1252.h"

#include <gtest/gtest.h>

#include <string>

namespace text {
namespace {

using namespace std::string_literals;

// Two swapped table entries would still pass here, because both directions share the table;
// KnownCharacters pins actual values.
TEST(CodePage1252Test, EveryByteGoesThereAndBackExactly) {
  std::string every_byte;
  for (int b = 0; b < 256; ++b) every_byte += static_cast<char>(b);
  const std::string text = Cp1252ToUtf8(every_byte);
  std::string back;
  ASSERT_TRUE(Utf8ToCp1252(text, back));
  EXPECT_EQ(back, every_byte);
}

// The case with a null byte needs the s suffix, since a plain literal would be cut at the null on
// becoming a std::string.
TEST(CodePage1252Test, KnownCharacters) {
  const struct {
    std::string bytes;
    std::string text;
  } cases[] = {
      {"plain/name.txt", "plain/name.txt"},
      {"caf\xE9", "caf\xC3\xA9"},                                            // é
      {"\x80", "\xE2\x82\xAC"},                                              // €
      {"\x9F\xFF", "\xC5\xB8\xC3\xBF"},                                      // Ÿÿ
      {"\x81\x8D\x8F\x90\x9D", "\xC2\x81\xC2\x8D\xC2\x8F\xC2\x90\xC2\x9D"},  // undefined
      {"a\0b"s, "a\0b"s},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(Cp1252ToUtf8(c.bytes), c.text);
    std::string bytes;
    EXPECT_TRUE(Utf8ToCp1252(c.text, bytes));
    EXPECT_EQ(bytes, c.bytes);
  }
}

// The first four texts fail in decoding, the other three decode but have no byte. In the fifth,
// the dash already converts to 0x97 before the next character fails, so it also shows that no
// partial result gets out.
TEST(CodePage1252Test, TextTheCodePageCannotHoldIsRefused) {
  for (const std::string& text : {
           "\xE2\x82"s,                  // cut off
           "\xC3\x28"s,                  // not a continuation
           "\xC0\xAF"s,                  // overlong "/"
           "\xED\xA0\x80"s,              // surrogate
           "\xE2\x80\x94\xE4\xB8\xAD"s,  // — is there, 中 is not
           "\xC2\x80"s,                  // U+0080 is no byte of the code page
           "\xF0\x9F\x98\x80"s,          // emoji
       }) {
    std::string bytes = "unchanged";
    EXPECT_FALSE(Utf8ToCp1252(text, bytes)) << text;
    EXPECT_EQ(bytes, "unchanged");
  }
}

}  // namespace
}  // namespace text
