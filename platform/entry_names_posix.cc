/*
 * On POSIX only "/" separates, no path is misdirected, and names match byte for byte.
 */
#include "platform/entry_names.h"

namespace platform {

std::string_view PathSeparators() { return "/"; }

bool MisdirectsWrite(std::string_view) { return false; }

std::string MatchingForm(std::string_view text) { return std::string(text); }

}  // namespace platform
