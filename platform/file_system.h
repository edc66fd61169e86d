// The file and folder operations the program needs, one declaration for
// every system; each system's implementation lives in its own file.
// Paths are byte strings passed to the system unchanged; the system sees a
// path up to its first 0 byte.
#ifndef QUORVANE_PLATFORM_FILE_SYSTEM_H_
#define QUORVANE_PLATFORM_FILE_SYSTEM_H_

#include <cstddef>
#include <cstdint>
#include <string>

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
    kFailed,    // the system refused; `error` says why
  };

  InputFile() = default;
  ~InputFile();
  InputFile(const InputFile&) = delete;
  InputFile& operator=(const InputFile&) = delete;

  OpenStatus Open(const std::string& path, std::string& error);
  uint64_t Size() const { return size_; }
  // Reads up to `count` bytes at `position`; returns how many were read,
  // fewer at the end of the file or when the system fails.
  size_t ReadAt(uint64_t position, void* out, size_t count);
  void Close();

 private:
  NativeHandle handle_ = kNoHandle;
  uint64_t size_ = 0;
};

// True when both paths name the same existing file.
bool SameFile(const std::string& a, const std::string& b);

// Creates one folder. Returns true when something stands at the path
// afterwards: the new folder, or whatever was there before, folder or not.
// A folder that cannot be made is no concern of the caller otherwise: a
// file written inside it later reports the fault.
bool MakeFolder(const std::string& path);

}  // namespace platform

#endif  // QUORVANE_PLATFORM_FILE_SYSTEM_H_
