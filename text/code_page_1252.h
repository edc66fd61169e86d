// Entry names of archives made on Windows are bytes of the ANSI code page,
// code page 1252 for the game's languages; Linux names are UTF-8. These
// convert between the two, exactly both ways: the five bytes the code page
// leaves undefined (0x81, 0x8D, 0x8F, 0x90, 0x9D) stand for U+0081 etc.,
// as Windows itself maps them.
#ifndef QUORVANE_TEXT_CODE_PAGE_1252_H_
#define QUORVANE_TEXT_CODE_PAGE_1252_H_

#include <string>
#include <string_view>

namespace text {

// Every byte has a character, so this always succeeds; bytes below 0x80
// stay as they are.
std::string Cp1252ToUtf8(std::string_view bytes);

// False when `text` is not valid UTF-8 or holds a character the code page
// does not have; `bytes` is then left as it was.
bool Utf8ToCp1252(std::string_view text, std::string& bytes);

}  // namespace text

#endif  // QUORVANE_TEXT_CODE_PAGE_1252_H_
