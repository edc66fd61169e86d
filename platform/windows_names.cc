#include "platform/windows_names.h"

#include <algorithm>
#include <array>

namespace platform {

namespace {

wchar_t Upper(wchar_t c) { return c >= L'a' && c <= L'z' ? static_cast<wchar_t>(c - 32) : c; }

bool EqualsIgnoringCase(std::wstring_view text, std::wstring_view upper) {
  if (text.size() != upper.size()) return false;
  for (size_t i = 0; i < text.size(); ++i) {
    if (Upper(text[i]) != upper[i]) return false;
  }
  return true;
}

bool IsPortDigit(wchar_t c) {
  return (c >= L'1' && c <= L'9') || c == L'\u00B9' || c == L'\u00B2' || c == L'\u00B3';
}

bool IsForbiddenByte(char byte) {
  const unsigned char value = static_cast<unsigned char>(byte);
  if (value < 0x20) return true;
  return std::string_view(":*?<>|\"").find(byte) != std::string_view::npos;
}

// No device name holds a character outside Latin-1: those the readings
// below do not spell out become this one.
constexpr wchar_t kOther = L'\uFFFD';

// `bytes` read in code page 1252, which agrees with Latin-1 but for bytes
// 0x80-0x9F (letters and signs no device name holds).
std::wstring ReadAsCodePage1252(std::string_view bytes) {
  std::wstring text;
  for (const char byte : bytes) {
    const unsigned char value = static_cast<unsigned char>(byte);
    text += value >= 0x80 && value < 0xA0 ? kOther : static_cast<wchar_t>(value);
  }
  return text;
}

// `bytes` read as UTF-8: the two-byte sequences (U+0080-U+07FF, the
// superscripts among them) decoded, every other byte above 0x7F one
// character outside Latin-1, as Windows reads what it cannot decode.
std::wstring ReadAsUtf8(std::string_view bytes) {
  std::wstring text;
  for (size_t i = 0; i < bytes.size(); ++i) {
    const unsigned char lead = static_cast<unsigned char>(bytes[i]);
    if (lead < 0x80) {
      text += static_cast<wchar_t>(lead);
      continue;
    }
    const unsigned char next = i + 1 < bytes.size() ? static_cast<unsigned char>(bytes[i + 1]) : 0;
    if (lead >= 0xC2 && lead <= 0xDF && (next & 0xC0) == 0x80) {
      text += static_cast<wchar_t>(((lead & 0x1F) << 6) | (next & 0x3F));
      ++i;
    } else {
      text += kOther;
    }
  }
  return text;
}

}  // namespace

bool IsWindowsDeviceName(std::wstring_view component) {
  // The device is named by what stands before the first "." with the
  // spaces before that dot (or at the end) trimmed off.
  std::wstring_view stem = component.substr(0, component.find(L'.'));
  while (!stem.empty() && stem.back() == L' ') stem.remove_suffix(1);
  static constexpr std::array<std::wstring_view, 6> kDevices = {L"CON", L"PRN",    L"AUX",
                                                                L"NUL", L"CONIN$", L"CONOUT$"};
  for (const std::wstring_view device : kDevices) {
    if (EqualsIgnoringCase(stem, device)) return true;
  }
  return stem.size() == 4 &&
         (EqualsIgnoringCase(stem.substr(0, 3), L"COM") ||
          EqualsIgnoringCase(stem.substr(0, 3), L"LPT")) &&
         IsPortDigit(stem[3]);
}

bool IsWindowsDeviceName(std::string_view component) {
  return IsWindowsDeviceName(ReadAsCodePage1252(component)) ||
         IsWindowsDeviceName(ReadAsUtf8(component));
}

bool MisdirectsOnWindows(std::string_view path) {
  for (const char byte : path) {
    if (IsForbiddenByte(byte)) return true;
  }
  size_t start = 0;
  while (start <= path.size()) {
    const size_t end = std::min(path.find_first_of(kWindowsSeparators, start), path.size());
    const std::string_view component = path.substr(start, end - start);
    if (component != "." && !component.empty() &&
        (component.back() == '.' || component.back() == ' ')) {
      return true;
    }
    if (IsWindowsDeviceName(component)) return true;
    start = end + 1;
  }
  return false;
}

std::string WindowsMatchingForm(std::string_view text) {
  std::string form(text);
  for (char& byte : form) {
    const unsigned char value = static_cast<unsigned char>(byte);
    if (byte == '\\') {
      byte = '/';
    } else if ((value >= 'A' && value <= 'Z') ||
               (value >= 0xC0 && value <= 0xDE && value != 0xD7)) {
      byte = static_cast<char>(value + 0x20);
    } else if (value == 0x8A || value == 0x8C || value == 0x8E) {
      byte = static_cast<char>(value + 0x10);  // Š Œ Ž to š œ ž
    } else if (value == 0x9F) {
      byte = '\xFF';  // Ÿ to ÿ
    }
  }
  return form;
}

}  // namespace platform
