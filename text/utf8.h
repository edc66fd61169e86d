// UTF-8, read and written strictly: the encoding of names on Linux, of the
// JSON listing, and what a Linux terminal reads.
#ifndef QUORVANE_TEXT_UTF8_H_
#define QUORVANE_TEXT_UTF8_H_

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace text {

// Decodes the character at `text[at]` and moves `at` past it; false, with
// `at` unchanged, for anything but a valid shortest-form sequence of a code
// point up to U+10FFFF that is no surrogate.
bool NextUtf8(std::string_view text, size_t& at, uint32_t& code_point);

void AppendUtf8(std::string& out, uint32_t code_point);

bool IsValidUtf8(std::string_view text);

}  // namespace text

#endif  // QUORVANE_TEXT_UTF8_H_
