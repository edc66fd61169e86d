#include "console/terminal_text.h"

#include <algorithm>

#include "console/unshown_code_points.h"
#include "platform/process.h"
#include "text/utf8.h"

namespace console {

namespace {

using Rule = TerminalData::Rule;

void AppendEscaped(std::string& shown, unsigned char byte) {
  static constexpr char kHexDigits[] = "0123456789ABCDEF";
  shown += "\\x";
  shown += kHexDigits[byte >> 4];
  shown += kHexDigits[byte & 0xF];
}

bool IsControlByte(unsigned char byte) { return byte < 0x20 || byte == 0x7F; }

// The length of the character at the start of `text` when it is shown as
// it is, or 0 when its first byte is escaped.
size_t ShownCharacterLength(std::string_view text, Rule rule) {
  if (rule == Rule::kCodePage) return IsControlByte(static_cast<unsigned char>(text[0])) ? 0 : 1;
  size_t length = 0;
  uint32_t code_point;
  if (!text::NextUtf8(text, length, code_point) || IsUnshownCodePoint(code_point)) return 0;
  return length;
}

// True when `text` is the start of a UTF-8 sequence that more bytes could
// complete: a lead byte and fewer continuation bytes than it calls for.
bool IsCutUtf8Sequence(std::string_view text) {
  const unsigned char lead = static_cast<unsigned char>(text[0]);
  const size_t length = lead >= 0xC2 && lead <= 0xDF   ? 2
                        : lead >= 0xE0 && lead <= 0xEF ? 3
                        : lead >= 0xF0 && lead <= 0xF4 ? 4
                                                       : 0;
  if (text.size() >= length) return false;
  for (size_t i = 1; i < text.size(); ++i) {
    if ((static_cast<unsigned char>(text[i]) & 0xC0) != 0x80) return false;
  }
  return true;
}

// What a name's shown form is handed on in, at most: a piece and one
// escape more.
constexpr size_t kPieceSize = 64 * 1024;

void EscapeInPieces(std::string_view text, Rule rule,
                    const std::function<void(std::string_view)>& write) {
  std::string shown;
  shown.reserve(std::min(text.size(), kPieceSize) + 8);
  while (!text.empty()) {
    if (shown.size() >= kPieceSize) {
      write(shown);
      shown.clear();
    }
    const size_t length = ShownCharacterLength(text, rule);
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
  if (!shown.empty()) write(shown);
}

std::string Escaped(std::string_view text, Rule rule) {
  std::string shown;
  shown.reserve(text.size());
  EscapeInPieces(text, rule, [&shown](std::string_view piece) { shown.append(piece); });
  return shown;
}

Rule ThisSystemsRule() { return platform::TerminalReadsUtf8() ? Rule::kUtf8 : Rule::kCodePage; }

}  // namespace

std::string EscapeForUtf8Terminal(std::string_view text) { return Escaped(text, Rule::kUtf8); }

std::string EscapeControlBytes(std::string_view text) { return Escaped(text, Rule::kCodePage); }

std::string ShownOnTerminal(std::string_view text) { return Escaped(text, ThisSystemsRule()); }

void ShowOnTerminalInPieces(std::string_view text,
                            const std::function<void(std::string_view)>& write) {
  EscapeInPieces(text, ThisSystemsRule(), write);
}

TerminalData::TerminalData() : rule_(ThisSystemsRule()) {}

std::string TerminalData::Next(std::string_view piece) {
  if (held_.empty()) return Shown(piece, false);
  held_.append(piece);
  const std::string data = std::move(held_);
  held_.clear();
  return Shown(data, false);
}

std::string TerminalData::End() {
  const std::string data = std::move(held_);
  held_.clear();
  return Shown(data, true);
}

std::string TerminalData::Shown(std::string_view data, bool ended) {
  std::string shown;
  shown.reserve(data.size());
  while (!data.empty()) {
    const char byte = data[0];
    size_t length = 0;
    if (byte == '\n' || byte == '\t') {
      length = 1;
    } else if (byte == '\r') {
      if (data.size() == 1 && !ended) break;  // the next piece decides
      length = data.size() > 1 && data[1] == '\n' ? 1 : 0;
    } else {
      length = ShownCharacterLength(data, rule_);
      if (length == 0 && !ended && rule_ == Rule::kUtf8 && IsCutUtf8Sequence(data)) break;
    }
    if (length == 0) {
      AppendEscaped(shown, static_cast<unsigned char>(byte));
      data.remove_prefix(1);
    } else {
      shown.append(data.substr(0, length));
      data.remove_prefix(length);
    }
  }
  held_.assign(data);
  return shown;
}

}  // namespace console
