#include "platform/windows_names.h"

#include <algorithm>
#include <array>

namespace platform {

namespace {

char Upper(char byte) { return byte >= 'a' && byte <= 'z' ? static_cast<char>(byte - 32) : byte; }

bool EqualsIgnoringCase(std::string_view text, std::string_view upper) {
  if (text.size() != upper.size()) return false;
  for (size_t i = 0; i < text.size(); ++i) {
    if (Upper(text[i]) != upper[i]) return false;
  }
  return true;
}

bool IsPortDigit(char byte) {
  return (byte >= '1' && byte <= '9') || byte == '\xB9' || byte == '\xB2' || byte == '\xB3';
}

bool IsForbiddenByte(char byte) {
  const unsigned char value = static_cast<unsigned char>(byte);
  if (value < 0x20) return true;
  return std::string_view(":*?<>|\"").find(byte) != std::string_view::npos;
}

}  // namespace

bool IsWindowsDeviceName(std::string_view component) {
  // The device is named by what stands before the first "." with the
  // spaces before that dot (or at the end) trimmed off.
  std::string_view stem = component.substr(0, component.find('.'));
  while (!stem.empty() && stem.back() == ' ') stem.remove_suffix(1);
  static constexpr std::array<std::string_view, 6> kDevices = {"CON", "PRN",    "AUX",
                                                               "NUL", "CONIN$", "CONOUT$"};
  for (const std::string_view device : kDevices) {
    if (EqualsIgnoringCase(stem, device)) return true;
  }
  return stem.size() == 4 &&
         (EqualsIgnoringCase(stem.substr(0, 3), "COM") ||
          EqualsIgnoringCase(stem.substr(0, 3), "LPT")) &&
         IsPortDigit(stem[3]);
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
