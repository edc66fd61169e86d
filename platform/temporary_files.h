// The temporary files of uncommitted ReplacingFiles, kept where the
// interrupt handler can reach them: a signal handler on the main thread on
// POSIX (worker threads leave interrupts to it), the console control
// handler's own thread on Windows. Apart from IsTemporaryFileName, used
// only by the implementations in this folder.
#ifndef QUORVANE_PLATFORM_TEMPORARY_FILES_H_
#define QUORVANE_PLATFORM_TEMPORARY_FILES_H_

#include <string>
#include <string_view>

namespace platform {

// A new name for a temporary file in the folder of `final_path` (which
// must not end in a separator): ".quorvane-PROCESS-N.tmp", N counting up
// within the process.
std::string TemporaryPathBeside(const std::string& final_path, unsigned long process_id);

// Whether `name` (a file's name, without its folder) has the form of those
// names, ".quorvane-DIGITS-DIGITS.tmp": a file either program may have left
// behind when it was killed.
bool IsTemporaryFileName(std::string_view name);

// While one lives, the interrupt handler keeps off the registry: on POSIX
// an interrupt that comes meanwhile is handled when the last one goes; on
// Windows the handler's thread waits for it. They may nest. Registering,
// unregistering, and whatever must happen together with them (creating the
// file, renaming or removing it), happen under one.
class InterruptsHeld {
 public:
  InterruptsHeld();
  ~InterruptsHeld();
  InterruptsHeld(const InterruptsHeld&) = delete;
  InterruptsHeld& operator=(const InterruptsHeld&) = delete;
};

// Records `path`; returns its slot, or -1 when every slot is taken (the file
// is then still removed by its owner, only not on an interrupt).
int RegisterTemporary(const std::string& path);
// Forgets the path in `slot`; -1 is no slot and is ignored.
void UnregisterTemporary(int slot);
// Calls `remove` with every recorded path. For the interrupt handler: it
// only reads, and allocates nothing.
void ForEachTemporary(void (*remove)(const char* path));

}  // namespace platform

#endif  // QUORVANE_PLATFORM_TEMPORARY_FILES_H_
