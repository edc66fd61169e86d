/*
 * Takes the separators, the misdirected-write rule and the matching form from the Windows rules in
 * windows_names.h.
 */
#include "platform/entry_names.h"
#include "platform/windows_names.h"

namespace platform {

std::string_view PathSeparators() { return kWindowsSeparators; }

bool MisdirectsWrite(std::string_view path) { return MisdirectsOnWindows(path); }

std::string MatchingForm(std::string_view text) { return WindowsMatchingForm(text); }

}  // namespace platform
