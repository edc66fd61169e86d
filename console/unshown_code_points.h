// Code points a terminal is not sent as they are, whatever their encoding
// is valid: controls, format characters (U+202E turns the rest of a line
// around, U+200B is not seen at all), surrogates, private use, unassigned
// code points and the line and paragraph separators. Each of them could
// make a name look like another one.
#ifndef QUORVANE_CONSOLE_UNSHOWN_CODE_POINTS_H_
#define QUORVANE_CONSOLE_UNSHOWN_CODE_POINTS_H_

#include <cstdint>

namespace console {

// True for the general categories Cc, Cf, Cs, Co, Cn, Zl and Zp. The table
// behind it is written by scripts/make_unicode_table.py.
bool IsUnshownCodePoint(uint32_t code_point);

}  // namespace console

#endif  // QUORVANE_CONSOLE_UNSHOWN_CODE_POINTS_H_
