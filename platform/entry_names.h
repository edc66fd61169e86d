// What this system makes of a path written below an output folder.
#ifndef QUORVANE_PLATFORM_ENTRY_NAMES_H_
#define QUORVANE_PLATFORM_ENTRY_NAMES_H_

#include <string_view>

namespace platform {

// The bytes that separate path components: "/" on POSIX, "/" and "\" on
// Windows.
std::string_view PathSeparators();

// True when this system would send a write to the relative path `path`
// somewhere other than the file it spells (a device, another drive, a data
// stream, a name it trims). Never on POSIX, where every byte but "/" and 0
// is part of a name.
bool MisdirectsWrite(std::string_view path);

}  // namespace platform

#endif  // QUORVANE_PLATFORM_ENTRY_NAMES_H_
