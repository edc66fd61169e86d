#include "extractor/listing.h"

#include <cinttypes>
#include <cstdio>

#include "console/unshown_code_points.h"
#include "text/utf8.h"

namespace extractor {

namespace {

std::string Padded(const std::string& text, size_t width) {
  return text.size() >= width ? text : std::string(width - text.size(), ' ') + text;
}

// The share compressing saved, as unzip shows it: 100 % less the packed
// size's share of the size, rounded; negative when the data grew.
std::string Saved(uint64_t size, uint64_t packed) {
  if (size == 0) return "-";
  const double saved = 100.0 - 100.0 * static_cast<double>(packed) / static_cast<double>(size);
  char text[32];
  std::snprintf(text, sizeof text, "%.0f%%", saved);
  return text;
}

std::string Row(const std::string& size, const std::string& packed, const std::string& ratio,
                const std::string& name) {
  return Padded(size, 10) + "  " + Padded(packed, 10) + "  " + Padded(ratio, 5) + "  " + name;
}

// \uXXXX for one UTF-16 code unit.
void AppendJsonUnicodeEscape(std::string& out, uint32_t unit) {
  static constexpr char kHexDigits[] = "0123456789ABCDEF";
  out += "\\u";
  for (int shift = 12; shift >= 0; shift -= 4) out += kHexDigits[(unit >> shift) & 0xF];
}

void AppendJsonEscaped(std::string& out, uint32_t code_point) {
  switch (code_point) {
    case '"':
      out += "\\\"";
      return;
    case '\\':
      out += "\\\\";
      return;
  }
  // Every code point a terminal is not shown as it is (controls, format
  // characters such as U+202E, private use, unassigned ones), so that the
  // document is safe on a terminal too; it decodes to the same name.
  if (console::IsUnshownCodePoint(code_point)) {
    if (code_point > 0xFFFF) {
      const uint32_t above = code_point - 0x10000;
      AppendJsonUnicodeEscape(out, 0xD800 + (above >> 10));
      AppendJsonUnicodeEscape(out, 0xDC00 + (above & 0x3FF));
    } else {
      AppendJsonUnicodeEscape(out, code_point);
    }
    return;
  }
  text::AppendUtf8(out, code_point);
}

}  // namespace

std::string ListingHead() { return Row("Size", "Packed", "Saved", "Name"); }

std::string ListingRule() { return Row("----------", "----------", "-----", "----"); }

std::string ListingLine(const pak::TPAKItem& item, const std::string& shown_name) {
  const bool folder = pak::IsFolderEntry(item);
  return Row(std::to_string(item.Size), std::to_string(item.PackedSize),
             folder ? "dir" : Saved(item.Size, item.PackedSize), shown_name);
}

std::string ListingTotal(uint64_t size, uint64_t packed, uint64_t entries) {
  return Row(std::to_string(size), std::to_string(packed), Saved(size, packed),
             std::to_string(entries) + (entries == 1 ? " entry" : " entries"));
}

std::string JsonString(std::string_view bytes) {
  std::string out = "\"";
  size_t at = 0;
  while (at < bytes.size()) {
    uint32_t code_point;
    if (!text::NextUtf8(bytes, at, code_point)) {
      code_point = 0xFFFD;
      ++at;
    }
    AppendJsonEscaped(out, code_point);
  }
  return out + "\"";
}

std::string JsonBytesFields(const std::string& key, std::string_view bytes) {
  std::string fields = "\"" + key + "\":" + JsonString(bytes);
  if (text::IsValidUtf8(bytes)) return fields;
  static constexpr char kHexDigits[] = "0123456789abcdef";
  std::string hex;
  for (const char c : bytes) {
    const unsigned char byte = static_cast<unsigned char>(c);
    hex += kHexDigits[byte >> 4];
    hex += kHexDigits[byte & 0xF];
  }
  return fields + ",\"" + key + "_hex\":\"" + hex + "\"";
}

std::string JsonEntry(const pak::TPAKItem& item, std::string_view name) {
  return "{" + JsonNameFields(name) + ",\"size\":" + std::to_string(item.Size) +
         ",\"packed_size\":" + std::to_string(item.PackedSize) +
         ",\"offset\":" + std::to_string(item.Offset) +
         ",\"folder\":" + (pak::IsFolderEntry(item) ? "true" : "false") + "}";
}

}  // namespace extractor
