#include "console/terminal_text.h"

#include "pak/utf8.h"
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

// The length of the valid UTF-8 sequence of a printable character at the
// start of `text`, or 0 when there is none.
size_t PrintableSequenceLength(std::string_view text) {
  size_t length = 0;
  uint32_t code_point;
  if (!pak::NextUtf8(text, length, code_point)) return 0;
  // Below 0x20, 0x7F, and U+0080 to U+009F: the C0 and C1 controls.
  if (code_point < 0x20 || (code_point >= 0x7F && code_point <= 0x9F)) return 0;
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
