// The file and folder operations the program needs, one declaration for
// every system; each system's implementation lives in its own file.
// Paths are byte strings passed to the system unchanged; the system sees a
// path up to its first 0 byte.
#ifndef QUORVANE_PLATFORM_FILE_SYSTEM_H_
#define QUORVANE_PLATFORM_FILE_SYSTEM_H_

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>

#include "platform/outcome.h"

namespace platform {

// A system file handle; the meaning of the number is the system's own.
using NativeHandle = intptr_t;
inline constexpr NativeHandle kNoHandle = -1;

// An existing file opened for reading, shared with other readers.
class InputFile {
 public:
  enum class OpenStatus {
    kOpened,
    kNotAFile,  // a folder, device or pipe: nothing an archive can be
    kFailed,    // the system refused; the message says why
  };

  InputFile() = default;
  ~InputFile();
  InputFile(const InputFile&) = delete;
  InputFile& operator=(const InputFile&) = delete;

  Outcome<OpenStatus> Open(const std::string& path);
  uint64_t Size() const { return size_; }
  // Reads up to `count` bytes at `position`; returns how many were read,
  // fewer at the end of the file or when the system fails.
  size_t ReadAt(uint64_t position, void* out, size_t count);
  void Close();

 private:
  NativeHandle handle_ = kNoHandle;
  uint64_t size_ = 0;
};

// Done when `path` names a folder (following links); else failed with the
// system's reason (for something else there, its text for "not a
// directory").
Status IsFolder(const std::string& path);

// True when both paths name the same existing file.
bool SameFile(const std::string& a, const std::string& b);

// What tells one file or folder from every other while it exists: its
// volume and its number there (device and inode on POSIX, volume serial
// number and file index on Windows). Every name of a file, hard links
// included, has the same identity.
struct FileIdentity {
  uint64_t volume = 0;
  uint64_t index = 0;
  bool operator==(const FileIdentity& other) const {
    return volume == other.volume && index == other.index;
  }
  bool operator!=(const FileIdentity& other) const { return !(*this == other); }
};

struct FileIdentityHash {
  size_t operator()(const FileIdentity& identity) const {
    return static_cast<size_t>(identity.index * 0x9E3779B97F4A7C15u ^ identity.volume);
  }
};

// The identity of what `path` names, following symbolic links; none when
// nothing is there.
std::optional<FileIdentity> IdentityOf(const std::string& path);

// What is at `path` itself, a symbolic link there not followed.
struct PlaceInfo {
  FileIdentity identity;
  // A regular file with no other name: no link, pipe, device or folder, and
  // no hard link that another name shares.
  bool plain_file = false;
  // A regular file, whatever names it has, or a symbolic link (to
  // anything, or nothing): what a backup may be made of.
  bool file_or_link = false;
};
std::optional<PlaceInfo> LookAtPlace(const std::string& path);

// The identity of the file `path` names, following symbolic links; none
// when `path` names no file: nothing, a folder, a device or a pipe.
std::optional<FileIdentity> IdentityOfFile(const std::string& path);

enum class FolderMade {
  kMade,    // a new folder
  kFound,   // a folder was there already, or a link to one
  kFailed,  // the message is the system's reason
};
using FolderResult = Outcome<FolderMade>;

// Creates one folder, or finds one already at `path`. Something else there
// (a file, a link to anything but a folder) fails with the system's text
// for "not a directory"; a link that leads nowhere fails with the reason
// following it gives.
FolderResult MakeFolder(const std::string& path);

}  // namespace platform

#endif  // QUORVANE_PLATFORM_FILE_SYSTEM_H_
