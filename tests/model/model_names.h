// The model's name rules on Linux: where an entry's name puts its file,
// which names are refused, what -i/-x patterns see, and how text is shown
// on a terminal.
#ifndef QUORVANE_TESTS_MODEL_MODEL_NAMES_H_
#define QUORVANE_TESTS_MODEL_MODEL_NAMES_H_

#include <string>
#include <vector>

namespace model {

struct Place {
  // A ".." component, before or after a 0 byte: nothing is made.
  bool unsafe = false;
  // The components of the name cut at its first 0 byte, without empty and
  // "." ones.
  std::vector<std::string> parts;
  // The cut name ends in "/".
  bool ends_in_separator = false;
  // The cut name names a folder whatever the entry holds: it ends in "/"
  // or its last component is "." (so a file cannot be made there).
  bool names_folder = false;
  // What -i and -x patterns are matched against: the parts joined with
  // "/", and a final "/" when the cut name ends in one.
  std::string pattern_name;
};

Place PlaceOf(const std::string& name);

// `*` matches any run of bytes, `/` included, `?` any one byte; a pattern
// ending in "/" takes that folder and everything below it.
bool PatternMatches(const std::string& pattern, const std::string& name);
bool Taken(const Place& place, const std::vector<std::string>& includes,
           const std::vector<std::string>& excludes);

// The length of the strict UTF-8 sequence at `at` (no overlong forms, no
// surrogates, nothing past U+10FFFF) and its code point, or 0 when the
// bytes there are not valid UTF-8.
size_t Utf8Sequence(const std::string& bytes, size_t at, char32_t* code_point);

// Whether a terminal is sent the code point as it is: not a control,
// format, surrogate, private-use or unassigned character, nor a line or
// paragraph separator.
bool ShownOnTerminal(char32_t code_point);

// A name as a terminal shows it: every byte that is not part of valid
// UTF-8, and every code point that is a control, format, surrogate,
// private-use or unassigned character or a line or paragraph separator, as
// \xNN per byte.
std::string TerminalText(const std::string& bytes);
// Entry bytes written with -p to a terminal: as TerminalText, but LF, TAB
// and CR directly before LF pass as they are.
std::string TerminalData(const std::string& bytes);

// Each byte as the character Windows code page 1252 gives it, in UTF-8;
// the five bytes the code page leaves undefined (0x81, 0x8D, 0x8F, 0x90,
// 0x9D) as U+0081 and so on.
std::string Cp1252ToUtf8(const std::string& bytes);

// The code points the generator puts into names, with whether a terminal
// shows each as it is. Any other code point is not generated, so the
// model need not know it.
struct KnownCodePoint {
  char32_t code_point;
  bool shown;
};
const std::vector<KnownCodePoint>& KnownCodePoints();

}  // namespace model

#endif  // QUORVANE_TESTS_MODEL_MODEL_NAMES_H_
