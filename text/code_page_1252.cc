/*
 * Converts one character at a time by way of its code point: CodePointOf and AppendUtf8 lead to
 * UTF-8, NextUtf8 and ByteOf lead back. Both directions read the same table, so a change to an
 * entry changes both alike.
 */
#include "text/code_page_1252.h"

#include <cstdint>

#include "text/utf8.h"

namespace text {

namespace {

// The characters of the bytes 0x80-0x9F; from 0xA0 on, a byte is the code
// point of the same value.
constexpr uint16_t kHighControls[32] = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,  //
    0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0x008D, 0x017D, 0x008F,  //
    0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,  //
    0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178,
};

uint32_t CodePointOf(unsigned char byte) {
  return byte >= 0x80 && byte < 0xA0 ? kHighControls[byte - 0x80] : byte;
}

bool ByteOf(uint32_t code_point, char& byte) {
  // Code points 0x80-0x9F must not pass here: U+0081 has its own table entry, but U+0080 has none
  // and is refused, since byte 0x80 means U+20AC.
  if (code_point < 0x80 || (code_point >= 0xA0 && code_point <= 0xFF)) {
    byte = static_cast<char>(code_point);
    return true;
  }
  for (int i = 0; i < 32; ++i) {
    if (kHighControls[i] == code_point) {
      byte = static_cast<char>(0x80 + i);
      return true;
    }
  }
  return false;
}

}  // namespace

std::string Cp1252ToUtf8(std::string_view bytes) {
  std::string text;
  text.reserve(bytes.size());
  for (const char c : bytes) AppendUtf8(text, CodePointOf(static_cast<unsigned char>(c)));
  return text;
}

bool Utf8ToCp1252(std::string_view text, std::string& bytes) {
  // Built aside and moved out only after the last character, so a failure midway cannot leave half
  // a result in bytes.
  std::string converted;
  converted.reserve(text.size());
  size_t at = 0;
  while (at < text.size()) {
    uint32_t code_point;
    char byte;
    // NextUtf8 has to run first, as it sets the code_point that ByteOf reads.
    if (!NextUtf8(text, at, code_point) || !ByteOf(code_point, byte)) return false;
    converted += byte;
  }
  bytes = std::move(converted);
  return true;
}

}  // namespace text
