/*
 * Formats archive entries as table rows or as JSON. The table functions all go through Row, which
 * keeps the head, rule, entries and total aligned. The JSON text is produced by the Write
 * functions, which hand pieces to a callback; the functions that return a string run the same
 * writers and join the pieces, so both forms give the same text.
 */
#include "extractor/listing.h"

#include <cinttypes>
#include <cstdio>

#include "console/unshown_code_points.h"
#include "text/utf8.h"

namespace extractor {

namespace {

std::string Padded(const std::string& text, size_t width) {
  // Text wider than its column is kept whole: a long number pushes the row to the right rather
  // than losing digits.
  return text.size() >= width ? text : std::string(width - text.size(), ' ') + text;
}

// The share compressing saved, as unzip shows it: 100 % less the packed
// size's share of the size, rounded; negative when the data grew.
std::string Saved(uint64_t size, uint64_t packed) {
  // Avoids dividing by zero; there is no share to show.
  if (size == 0) return "-";
  // Size 13 packed to 21 gives 100 - 161.5 = -61.5, shown as -62%.
  const double saved = 100.0 - 100.0 * static_cast<double>(packed) / static_cast<double>(size);
  char text[32];
  std::snprintf(text, sizeof text, "%.0f%%", saved);
  return text;
}

std::string Row(const std::string& size, const std::string& packed, const std::string& ratio,
                const std::string& name) {
  // The name comes last and is not padded, so its length cannot disturb the columns.
  return Padded(size, 10) + "  " + Padded(packed, 10) + "  " + Padded(ratio, 5) + "  " + name;
}

// The JSON form of a name goes out in pieces of about this size.
constexpr size_t kPieceSize = 64 * 1024;

// \uXXXX for one UTF-16 code unit.
void AppendJsonUnicodeEscape(std::string& out, uint32_t unit) {
  static constexpr char kHexDigits[] = "0123456789ABCDEF";
  out += "\\u";
  // Highest digit first: 0x202E gives 2, 0, 2, E.
  for (int shift = 12; shift >= 0; shift -= 4) out += kHexDigits[(unit >> shift) & 0xF];
}

void AppendJsonEscaped(std::string& out, uint32_t code_point) {
  // These two can be shown on a terminal, but JSON needs them escaped inside a string.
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
  return ListingColumns(item) + shown_name;
}

std::string ListingColumns(const pak::TPAKItem& item) {
  const bool folder = pak::IsFolderEntry(item);
  // The empty name leaves the row ending in its two separating spaces, so a name written next
  // starts in its column.
  return Row(std::to_string(item.Size), std::to_string(item.PackedSize),
             folder ? "dir" : Saved(item.Size, item.PackedSize), "");
}

std::string ListingTotal(uint64_t size, uint64_t packed, uint64_t entries) {
  return Row(std::to_string(size), std::to_string(packed), Saved(size, packed),
             std::to_string(entries) + (entries == 1 ? " entry" : " entries"));
}

std::string JsonString(std::string_view bytes) {
  std::string text;
  WriteJsonString(bytes, [&text](std::string_view piece) { text.append(piece); });
  return text;
}

std::string JsonBytesFields(const std::string& key, std::string_view bytes) {
  std::string fields;
  WriteJsonBytesFields(key, bytes, [&fields](std::string_view piece) { fields.append(piece); });
  return fields;
}

std::string JsonEntry(const pak::TPAKItem& item, std::string_view name) {
  std::string entry;
  WriteJsonEntry(item, name, [&entry](std::string_view piece) { entry.append(piece); });
  return entry;
}

void WriteJsonString(std::string_view bytes, const TextOut& out) {
  std::string piece = "\"";
  size_t at = 0;
  while (at < bytes.size()) {
    // Checked before a code point is added, never within one, so no escape or UTF-8 sequence is
    // split. A piece exceeds the limit by a few bytes at most, since one code point adds no more
    // than 12.
    if (piece.size() >= kPieceSize) {
      out(piece);
      piece.clear();
    }
    uint32_t code_point;
    if (!text::NextUtf8(bytes, at, code_point)) {
      // Only one byte is passed over, so a valid sequence right after a stray byte is still read.
      code_point = 0xFFFD;
      ++at;
    }
    AppendJsonEscaped(piece, code_point);
  }
  out(piece + "\"");
}

void WriteJsonBytesFields(const std::string& key, std::string_view bytes, const TextOut& out) {
  // The key is written unescaped, so it must hold nothing that JSON would escape.
  out("\"" + key + "\":");
  WriteJsonString(bytes, out);
  // Valid bytes can be recovered from the string itself; U+FFFD loses the original byte, so only
  // then does the hex form follow.
  if (text::IsValidUtf8(bytes)) return;
  static constexpr char kHexDigits[] = "0123456789abcdef";
  std::string piece = ",\"" + key + "_hex\":\"";
  for (const char c : bytes) {
    if (piece.size() >= kPieceSize) {
      out(piece);
      piece.clear();
    }
    // Where char is signed, 0xE9 would be negative and index outside the digits.
    const unsigned char byte = static_cast<unsigned char>(c);
    piece += kHexDigits[byte >> 4];
    piece += kHexDigits[byte & 0xF];
  }
  out(piece + "\"");
}

void WriteJsonEntry(const pak::TPAKItem& item, std::string_view name, const TextOut& out) {
  out("{");
  // The name is taken from the argument; item.Name is not read here.
  WriteJsonBytesFields("name", name, out);
  out(",\"size\":" + std::to_string(item.Size) + ",\"packed_size\":" +
      std::to_string(item.PackedSize) + ",\"offset\":" + std::to_string(item.Offset) +
      ",\"folder\":" + (pak::IsFolderEntry(item) ? "true" : "false") + "}");
}

}  // namespace extractor
