#include "console/terminal_text.h"

#include "platform/process.h"

namespace console {

namespace {

void AppendEscaped(std::string& shown, unsigned char byte) {
  static constexpr char kHexDigits[] = "0123456789ABCDEF";
  shown += "\\x";
  shown += kHexDigits[byte >> 4];
  shown += kHexDigits[byte & 0xF];
}

bool IsControlByte(unsigned char byte) { return byte < 0x20 || byte == 0x7F; }

bool InRange(unsigned char byte, unsigned char low, unsigned char high) {
  return byte >= low && byte <= high;
}

// The length of the valid UTF-8 sequence of a printable character at the
// start of `text`, or 0 when there is none.
size_t PrintableSequenceLength(std::string_view text) {
  const auto byte = [&](size_t i) { return static_cast<unsigned char>(text[i]); };
  const unsigned char lead = byte(0);
  if (lead < 0x80) return IsControlByte(lead) ? 0 : 1;
  // The ranges of the second byte that keep a sequence shortest-form, below
  // U+10FFFF and clear of the surrogates.
  size_t length = 0;
  unsigned char second_low = 0x80, second_high = 0xBF;
  if (InRange(lead, 0xC2, 0xDF)) {
    length = 2;
  } else if (InRange(lead, 0xE0, 0xEF)) {
    length = 3;
    if (lead == 0xE0) second_low = 0xA0;
    if (lead == 0xED) second_high = 0x9F;
  } else if (InRange(lead, 0xF0, 0xF4)) {
    length = 4;
    if (lead == 0xF0) second_low = 0x90;
    if (lead == 0xF4) second_high = 0x8F;
  } else {
    return 0;
  }
  if (text.size() < length || !InRange(byte(1), second_low, second_high)) return 0;
  for (size_t i = 2; i < length; ++i) {
    if (!InRange(byte(i), 0x80, 0xBF)) return 0;
  }
  // U+0080 to U+009F: the C1 controls.
  if (lead == 0xC2 && byte(1) <= 0x9F) return 0;
  return length;
}

}  // namespace

std::string EscapeForUtf8Terminal(std::string_view text) {
  std::string shown;
  shown.reserve(text.size());
  while (!text.empty()) {
    const size_t length = PrintableSequenceLength(text);
    if (length == 0) {
      // One byte at a time, so that a valid sequence after a broken one
      // is shown as it is.
      AppendEscaped(shown, static_cast<unsigned char>(text[0]));
      text.remove_prefix(1);
    } else {
      shown.append(text.substr(0, length));
      text.remove_prefix(length);
    }
  }
  return shown;
}

std::string EscapeControlBytes(std::string_view text) {
  std::string shown;
  shown.reserve(text.size());
  for (const char c : text) {
    const unsigned char byte = static_cast<unsigned char>(c);
    if (IsControlByte(byte)) {
      AppendEscaped(shown, byte);
    } else {
      shown += c;
    }
  }
  return shown;
}

std::string ShownOnTerminal(std::string_view text) {
  return platform::TerminalReadsUtf8() ? EscapeForUtf8Terminal(text) : EscapeControlBytes(text);
}

}  // namespace console
