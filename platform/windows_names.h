// The file names that Windows does not take as the plain path they spell.
// Plain functions, so that the rules can be tested on every system.
#ifndef QUORVANE_PLATFORM_WINDOWS_NAMES_H_
#define QUORVANE_PLATFORM_WINDOWS_NAMES_H_

#include <string>
#include <string_view>

namespace platform {

// "/" and "\" both separate path components on Windows.
inline constexpr std::string_view kWindowsSeparators = "/\\";

// True when `component` (one path component, no separator in it) names a
// device on Windows: CON, PRN, AUX, NUL, COM1-9, LPT1-9, CONIN$ or CONOUT$,
// in any case, with or without an extension or trailing spaces before it.
// The digits include the superscripts 1, 2 and 3 (U+00B9, U+00B2, U+00B3),
// which Windows also takes for COM and LPT ports. COM0 and LPT0 are
// ordinary names to the system (its documentation lists them as reserved,
// but no version maps them to a device). The one rule, on the text the
// system sees, for the path layer (windows_paths.h) and for names as bytes.
bool IsWindowsDeviceName(std::wstring_view component);

// The same for `component` as bytes of the ANSI code page, whichever that
// is where the name is used: a device when it is one read in code page
// 1252 (the game's: superscript 1 is byte 0xB9) or in UTF-8 (which Windows
// 10 and later can have as the ANSI code page: bytes C2 B9).
bool IsWindowsDeviceName(std::string_view component);

// True when Windows would send a write to `path` (a relative path whose
// components are separated by "/" or "\") somewhere other than the file it
// spells: a ":" (drive or alternate data stream), a byte below 0x20 or one
// of * ? < > | " anywhere, a device name as a component, or a component
// ending in "." or " ", which Windows trims so that it aliases another
// name. A component that is "." alone is harmless and allowed.
bool MisdirectsOnWindows(std::string_view path);

// `text` (a name or a pattern in the ANSI code page, as Windows programs
// get them) as Windows compares file names: "\" as "/", and every letter
// of code page 1252, the game's, in lower case (A-Z, the accented letters
// 0xC0-0xDE but 0xD7, and S, Z, OE with caron or ligature, Y diaeresis).
std::string WindowsMatchingForm(std::string_view text);

}  // namespace platform

#endif  // QUORVANE_PLATFORM_WINDOWS_NAMES_H_
