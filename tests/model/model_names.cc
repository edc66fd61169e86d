/*
 * Splits an entry's name into folder parts and a pattern name, matches that against include and
 * exclude patterns, and renders bytes for a terminal. PlaceOf builds the pattern_name that Taken
 * matches, excludes before includes. Terminal text goes sequence by sequence through Utf8Sequence
 * and then ShownOnTerminal, which throws for a code point the model has no answer for.
 * Cp1252ToUtf8 turns code page bytes into UTF-8 that this path can read.
 */
#include "tests/model/model_names.h"

#include <cstdint>
#include <cstdio>
#include <stdexcept>

namespace model {
namespace {

// Bytes 0x80 to 0x9F in code page 1252; the undefined ones stand for
// themselves.
constexpr char32_t kCp1252High[32] = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0x008D, 0x017D, 0x008F, 0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178};

// Keeps empty parts: "a//b/" gives "a", "", "b", "". Even an empty name gives one part, so back()
// on the result is valid.
std::vector<std::string> SplitAtSlash(const std::string& name) {
  std::vector<std::string> parts;
  std::string part;
  for (char c : name) {
    if (c == '/') {
      parts.push_back(part);
      part.clear();
    } else {
      part.push_back(c);
    }
  }
  parts.push_back(part);
  return parts;
}

bool HasDotDot(const std::string& name) {
  for (const std::string& part : SplitAtSlash(name)) {
    if (part == "..") return true;
  }
  return false;
}

// A '*' tries each remaining tail of the text, the empty one included, and crosses '/' like other
// bytes. A '?' takes one byte, so a two-byte UTF-8 character needs two.
bool GlobMatches(const char* pattern, const char* pattern_end, const char* text,
                 const char* text_end) {
  while (pattern != pattern_end) {
    if (*pattern == '*') {
      for (const char* from = text;; ++from) {
        if (GlobMatches(pattern + 1, pattern_end, from, text_end)) return true;
        if (from == text_end) return false;
      }
    }
    if (text == text_end) return false;
    if (*pattern != '?' && *pattern != *text) return false;
    ++pattern;
    ++text;
  }
  return text == text_end;
}

}  // namespace

// Gives the sequence's length, or 0 with *code_point untouched when the bytes are not valid UTF-8.
// `at` must lie inside s. For E2 82 AC the value starts at 2, becomes 0x82, then 0x20AC.
size_t Utf8Sequence(const std::string& s, size_t at, char32_t* code_point) {
  const auto byte = [&](size_t i) { return static_cast<uint8_t>(s[i]); };
  const uint8_t lead = byte(at);
  size_t length;
  char32_t value;
  if (lead < 0x80) {
    *code_point = lead;
    return 1;
  } else if (lead >= 0xC2 && lead <= 0xDF) {
    // Leads C0 and C1 are left out, as they could spell only values below 0x80, which one byte
    // already covers.
    length = 2;
    value = lead & 0x1F;
  } else if (lead >= 0xE0 && lead <= 0xEF) {
    length = 3;
    value = lead & 0x0F;
  } else if (lead >= 0xF0 && lead <= 0xF4) {
    length = 4;
    value = lead & 0x07;
  } else {
    return 0;
  }
  if (at + length > s.size()) return 0;
  for (size_t i = 1; i < length; ++i) {
    if ((byte(at + i) & 0xC0) != 0x80) return 0;
    value = (value << 6) | (byte(at + i) & 0x3F);
  }
  // Rejects values that a shorter sequence could hold, such as E0 80 80, and those past the last
  // code point, such as F4 90 80 80 (0x110000).
  if ((length == 3 && value < 0x800) || (length == 4 && (value < 0x10000 || value > 0x10FFFF))) {
    return 0;
  }
  // Surrogates are no characters in UTF-8, so their bytes are not valid.
  if (value >= 0xD800 && value <= 0xDFFF) return 0;
  *code_point = value;
  return length;
}

bool ShownOnTerminal(char32_t code_point) {
  if (code_point < 0x20 || (code_point >= 0x7F && code_point <= 0x9F)) return false;
  if (code_point < 0x7F) return true;
  // This table comes before the wider ranges, so that U+00AD is refused though it lies within 0xA0
  // to 0xFF.
  for (const KnownCodePoint& known : KnownCodePoints()) {
    if (known.code_point == code_point) return known.shown;
  }
  // The characters of code page 1252 (--names=cp1252): letters,
  // punctuation and symbols, and no-break space; the soft hyphen is a
  // format character, known above.
  if (code_point >= 0xA0 && code_point <= 0xFF) return true;
  for (const char32_t high : kCp1252High) {
    if (high == code_point) return true;
  }
  throw std::logic_error("the model does not know this code point");
}

std::string Cp1252ToUtf8(const std::string& bytes) {
  std::string out;
  for (const char c : bytes) {
    const uint8_t byte = static_cast<uint8_t>(c);
    // 0x80 becomes U+20AC and so E2 82 AC; 0xE9 keeps its value and becomes C3 A9. The table stays
    // below 0x10000, so three bytes are enough.
    const char32_t code_point = byte >= 0x80 && byte <= 0x9F ? kCp1252High[byte - 0x80] : byte;
    if (code_point < 0x80) {
      out += static_cast<char>(code_point);
    } else if (code_point < 0x800) {
      out += static_cast<char>(0xC0 | (code_point >> 6));
      out += static_cast<char>(0x80 | (code_point & 0x3F));
    } else {
      out += static_cast<char>(0xE0 | (code_point >> 12));
      out += static_cast<char>(0x80 | ((code_point >> 6) & 0x3F));
      out += static_cast<char>(0x80 | (code_point & 0x3F));
    }
  }
  return out;
}

namespace {

std::string Escaped(const std::string& bytes, size_t at, size_t length) {
  std::string out;
  for (size_t i = at; i < at + length; ++i) {
    char hex[8];
    std::snprintf(hex, sizeof hex, "\\x%02X", static_cast<uint8_t>(bytes[i]));
    out += hex;
  }
  return out;
}

std::string ForTerminal(const std::string& bytes, bool data) {
  std::string out;
  for (size_t at = 0; at < bytes.size();) {
    char32_t code_point = 0;
    const size_t length = Utf8Sequence(bytes, at, &code_point);
    if (length == 0) {
      // Escapes one byte and tries again at the next, so E2 82 followed by "A" gives \xE2\x82A.
      out += Escaped(bytes, at, 1);
      ++at;
      continue;
    }
    // A '\r' passes just as part of "\r\n"; alone it would move the cursor back over text already
    // shown.
    const bool passes =
        data && (code_point == '\n' || code_point == '\t' ||
                 (code_point == '\r' && at + 1 < bytes.size() && bytes[at + 1] == '\n'));
    out += passes || ShownOnTerminal(code_point) ? bytes.substr(at, length)
                                                 : Escaped(bytes, at, length);
    at += length;
  }
  return out;
}

}  // namespace

Place PlaceOf(const std::string& name) {
  Place place;
  const std::string cut = name.substr(0, name.find('\0'));
  // Both forms are needed: "..\0x" has a ".." part just once cut at the 0 byte, "a\0/../b" just
  // when whole.
  place.unsafe = HasDotDot(cut) || HasDotDot(name);
  for (const std::string& part : SplitAtSlash(cut)) {
    // Reduces "/a/./b//" to "a" and "b"; a ".." stays in parts.
    if (part.empty() || part == ".") continue;
    place.parts.push_back(part);
  }
  place.ends_in_separator = !cut.empty() && cut.back() == '/';
  const std::vector<std::string> raw_parts = SplitAtSlash(cut);
  // "a/." names a folder but gets the pattern name "a" with no slash; a lone "." has one part and
  // names none.
  place.names_folder = place.ends_in_separator || (raw_parts.size() > 1 && raw_parts.back() == ".");
  for (const std::string& part : place.parts) {
    if (!place.pattern_name.empty()) place.pattern_name += '/';
    place.pattern_name += part;
  }
  if (place.ends_in_separator) place.pattern_name += '/';
  return place;
}

bool PatternMatches(const std::string& pattern, const std::string& name) {
  const std::string whole = !pattern.empty() && pattern.back() == '/' ? pattern + "*" : pattern;
  return GlobMatches(whole.data(), whole.data() + whole.size(), name.data(),
                     name.data() + name.size());
}

bool Taken(const Place& place, const std::vector<std::string>& includes,
           const std::vector<std::string>& excludes) {
  for (const std::string& pattern : excludes) {
    if (PatternMatches(pattern, place.pattern_name)) return false;
  }
  // With no includes, whatever was not excluded is taken.
  if (includes.empty()) return true;
  for (const std::string& pattern : includes) {
    if (PatternMatches(pattern, place.pattern_name)) return true;
  }
  return false;
}

std::string TerminalText(const std::string& bytes) { return ForTerminal(bytes, false); }
std::string TerminalData(const std::string& bytes) { return ForTerminal(bytes, true); }

const std::vector<KnownCodePoint>& KnownCodePoints() {
  // A code point above 0xFF that is not in code page 1252 needs a row here before ShownOnTerminal
  // meets it, or that throws.
  static const std::vector<KnownCodePoint> known = {
      {U'\u00E9', true},      {U'\u00FC', true},
      {U'\u4E2D', true},      {U'\u20AC', true},
      {U'\U0001F600', true},  {U'\u00AD', false},  // soft hyphen: a format character
      {U'\u200B', false},     {U'\u200E', false},
      {U'\u200F', false},     {U'\u202E', false},
      {U'\u2066', false},     {U'\u2069', false},
      {U'\uFEFF', false},     {U'\u2028', false},  // line separator
      {U'\u2029', false},                          // paragraph separator
      {U'\uE000', false},                          // private use
      {U'\U000F0000', false},                      // private use, plane 15
      {U'\U000E0001', false},                      // language tag: a format character
      {U'\u0378', false},                          // unassigned
      {U'\uFFFE', false},                          // a noncharacter: unassigned
  };
  return known;
}

}  // namespace model
