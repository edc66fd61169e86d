/*
 * Reads and writes UTF-8 one character at a time, and validates a string by decoding it to the
 * end. The decoder checks everything, but AppendUtf8 checks nothing: its caller must pass a code
 * point up to 0x10FFFF that is no surrogate.
 */
#include "text/utf8.h"

namespace text {

bool NextUtf8(std::string_view text, size_t& at, uint32_t& code_point) {
  const auto byte = [&](size_t i) { return static_cast<unsigned char>(text[i]); };
  if (at >= text.size()) return false;
  const unsigned char lead = byte(at);
  size_t length;
  uint32_t minimum;
  uint32_t value;
  // The lead byte's top bits give the length, the smallest value allowed at that length and the
  // first payload bits. A stray continuation byte or 0xF8 and above fits no case.
  if (lead < 0x80) {
    length = 1, minimum = 0, value = lead;
  } else if ((lead & 0xE0) == 0xC0) {
    length = 2, minimum = 0x80, value = lead & 0x1F;
  } else if ((lead & 0xF0) == 0xE0) {
    length = 3, minimum = 0x800, value = lead & 0x0F;
  } else if ((lead & 0xF8) == 0xF0) {
    length = 4, minimum = 0x10000, value = lead & 0x07;
  } else {
    return false;
  }
  if (text.size() - at < length) return false;
  for (size_t i = 1; i < length; ++i) {
    if ((byte(at + i) & 0xC0) != 0x80) return false;
    // For E2 82 AC the value goes from 0x02 to 0x82 to 0x20AC.
    value = value << 6 | (byte(at + i) & 0x3F);
  }
  // C0 AF yields 0x2F, below the two-byte minimum of 0x80, so it is refused as overlong. Four
  // bytes can carry up to 0x1FFFFF, hence the upper limit.
  if (value < minimum || value > 0x10FFFF || (value >= 0xD800 && value <= 0xDFFF)) return false;
  code_point = value;
  at += length;
  return true;
}

void AppendUtf8(std::string& out, uint32_t code_point) {
  if (code_point < 0x80) {
    out += static_cast<char>(code_point);
  } else if (code_point < 0x800) {
    // U+00E9 becomes 0xC0 | 0x03 = 0xC3, then 0x80 | 0x29 = 0xA9.
    out += static_cast<char>(0xC0 | code_point >> 6);
    out += static_cast<char>(0x80 | (code_point & 0x3F));
  } else if (code_point < 0x10000) {
    out += static_cast<char>(0xE0 | code_point >> 12);
    out += static_cast<char>(0x80 | (code_point >> 6 & 0x3F));
    out += static_cast<char>(0x80 | (code_point & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | code_point >> 18);
    out += static_cast<char>(0x80 | (code_point >> 12 & 0x3F));
    out += static_cast<char>(0x80 | (code_point >> 6 & 0x3F));
    out += static_cast<char>(0x80 | (code_point & 0x3F));
  }
}

bool IsValidUtf8(std::string_view text) {
  size_t at = 0;
  uint32_t code_point;
  while (at < text.size()) {
    // Each success moves at forward by at least one byte, so the loop ends; an empty text is
    // valid.
    if (!NextUtf8(text, at, code_point)) return false;
  }
  return true;
}

}  // namespace text
