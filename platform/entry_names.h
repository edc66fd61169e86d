// What this system makes of an entry's name written below an output folder,
// and the rules both programs apply to entry names because of it.
#ifndef QUORVANE_PLATFORM_ENTRY_NAMES_H_
#define QUORVANE_PLATFORM_ENTRY_NAMES_H_

#include <functional>
#include <string>
#include <string_view>

namespace platform {

// The bytes that separate path components: "/" on POSIX, "/" and "\" on
// Windows.
std::string_view PathSeparators();

// Where the first of `separators` is in `path` from `start`, and where the
// last is: npos where there is none. As find_first_of and find_last_of,
// but one search where there is one separator (as on POSIX), rather than a
// search of the separators for every byte.
size_t FindSeparator(std::string_view path, std::string_view separators, size_t start = 0);
size_t FindLastSeparator(std::string_view path, std::string_view separators);

// The place below the output folder that an entry named `name` is written
// to, as --include and --exclude patterns see it: the name cut at its first
// 0 byte (all the system sees of a path), split at `separators`, empty and
// "." components dropped, joined with "/", and a "/" at the end when the cut
// name ends in a separator (a folder entry). A pure function, so that
// every system's rules can be tested on any.
std::string PlaceOfEntry(std::string_view name, std::string_view separators);

// PlaceOfEntry with this system's separators.
std::string PlaceOfEntry(std::string_view name);

// The path below the output folder that an entry named `name` is written
// to: the name cut at its first 0 byte (all the system sees of a path), so
// that its folders, its file and whether it names a folder all come from
// the same bytes; and a last component "." left out, keeping the separator
// before it, because such a name names that folder ("e/." is "e/", "." is
// "", the output folder): a file entry can be written there no more than
// at "e/". A pure function, so that every system's rules can be tested on
// any.
std::string WrittenPath(std::string_view name, std::string_view separators);

// WrittenPath with this system's separators.
std::string WrittenPath(std::string_view name);

// The folders that writing to `path` goes through, outermost first: for
// each separator of `separators` that follows a name, `folder` is called
// with that name's start and end in `path`. Text after the last separator
// names no folder; an empty name (a run of separators) and "." name the
// folder before them again, so they are passed over. Stops at the first
// call that returns false, and returns false then.
bool ForEachFolderOnPath(std::string_view path, std::string_view separators,
                         const std::function<bool(size_t start, size_t end)>& folder);

// What a pattern or an entry's place is compared as, so that a pattern
// matches the names this system takes for the same file: the text itself
// on POSIX; on Windows with "\" as "/" and case folded.
std::string MatchingForm(std::string_view text);

// True when this system would send a write to the relative path `path`
// somewhere other than the file it spells (a device, another drive, a data
// stream, a name it trims). Never on POSIX, where every byte but "/" and 0
// is part of a name.
bool MisdirectsWrite(std::string_view path);

// True when an entry named `name` must not be extracted: a component of it
// is "..", either in the whole name or in the part before its first 0 byte,
// which is all the system sees of a path, so it could reach outside the
// output folder; or this system would misdirect the write (see
// MisdirectsWrite). Components are separated by PathSeparators().
bool IsUnsafeEntryName(std::string_view name);

// Why an entry may not be packed under `name` (a folder's name ends in
// "/", a file's does not), or kNone. The packer's names come from folder
// listings and have none of the first faults; a name given to the library's
// writer may. Archives travel between systems and the game runs on
// Windows, so the rule is the same everywhere.
enum class NameFault {
  kNone,
  kEmpty,            // ""
  kZeroByte,         // the system would see only the name's start
  kBackslash,        // a separator on Windows, an ordinary byte elsewhere
  kAbsolute,         // "/a": begins at the root
  kEmptyComponent,   // "a//b", "//"
  kDotComponent,     // "./a", "a/./b", "a/."
  kDotDotComponent,  // "../a": could reach outside the output folder
  kWindowsMisreads,  // a device, a drive, a stream, a trimmed name (windows_names.h)
};
NameFault PackedNameFault(std::string_view name);

// True when a file or folder may be packed under `name`: PackedNameFault
// finds nothing.
bool IsPortableEntryName(std::string_view name);

}  // namespace platform

#endif  // QUORVANE_PLATFORM_ENTRY_NAMES_H_
