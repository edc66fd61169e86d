/*
 * Cuts a raw command line into arguments in one pass, with a flag that tells whether a gap byte is
 * inside quotes.
 */
#include "platform/command_line.h"

#include "platform/seen_by_system.h"

namespace platform {

namespace {

bool IsGap(char byte) {
  const unsigned char value = static_cast<unsigned char>(byte);
  return value >= 1 && value <= 32;
}

}  // namespace

std::vector<std::string> SplitCommandLine(std::string_view line) {
  line = SeenBySystem(line);
  std::vector<std::string> items;
  size_t i = 0;
  while (true) {
    while (i < line.size() && IsGap(line[i])) ++i;
    if (i == line.size()) break;
    std::string item;
    bool quoted = false;
    // An item starts at any non-gap byte, a quote included, so "" yields an empty argument.
    for (; i < line.size() && (quoted || !IsGap(line[i])); ++i) {
      if (line[i] == '"') {
        quoted = !quoted;
      } else {
        item += line[i];
      }
    }
    items.push_back(std::move(item));
  }
  // erase needs an element, and a blank line yields none.
  if (!items.empty()) items.erase(items.begin());
  return items;
}

}  // namespace platform
