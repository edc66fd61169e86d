// The process around the program: its arguments, standard output and the
// identity of its executable.
#ifndef QUORVANE_PLATFORM_PROCESS_H_
#define QUORVANE_PLATFORM_PROCESS_H_

#include <cerrno>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "platform/outcome.h"

namespace platform {

// Called once at start: a closed pipe or a file-size limit must fail the
// one write concerned, not end the process. A standard output not open at
// all is replaced by one that takes everything and keeps nothing (/dev/null,
// NUL), and StdoutOpenAtStart says so.
void PrepareProcess();
// Whether standard output was open when the process started, before
// PrepareProcess; if not, fails with the system's reason ("Bad file
// descriptor").
Status StdoutOpenAtStart();
// Has memory blocks of 256 KiB and more taken from the system for each
// use and given back when freed, rather than kept in the heap of the
// thread that freed them, where a freed block cannot always serve a bigger
// one and the heaps grow past what the program's budgets count.
void GiveBigBlocksBackWhenFreed();
// Has every thread take its memory from one heap, rather than each new
// thread from a heap of its own, where blocks freed by the others stay
// unused and the process grows past what its budgets count.
void OneHeapForAllThreads();

// The command-line arguments after the program's own name, as bytes.
std::vector<std::string> CommandLineArguments(int argc, char** argv);

bool StdoutIsTerminal();
bool StderrIsTerminal();
// Whether a terminal here reads its bytes as UTF-8 (POSIX terminals), rather
// than as the characters of the ANSI code page (the Windows console).
bool TerminalReadsUtf8();
// Whether this system's file names are UTF-8 (POSIX, by custom), rather than
// bytes of the ANSI code page (Windows' ...A functions).
bool FileNamesAreUtf8();
// The line end of this system's own text files: LF, or CR LF on Windows.
const char* SystemLineEnd();
// Writes the transcript to standard output, or fails with the system's
// reason (a pipe closed by its reader, a full disk, a file-size limit...);
// to standard error, where failures are ignored.
Status WriteStdout(const char* data, size_t count);
void WriteStderr(const char* data, size_t count);
// Writes data (an entry's bytes) to standard output as they are, with no
// text-mode translation; fails with the system's reason.
Status WriteStdoutData(const void* data, size_t count);
// Whether `error_number`, of a write to standard output that failed, says
// that nothing reads it any more (a pipe closed by its reader): EPIPE, on
// Windows too (see windows_errors.h). SIGPIPE is ignored (see
// PrepareProcess), so such a write fails instead of ending the process.
inline bool IsReaderGone(int error_number) { return error_number == EPIPE; }

// The running executable's file name without its folder.
std::string ModuleFileName();
// `address` as an offset from the running executable's load address.
uintptr_t ModuleRelativeAddress(const void* address);

}  // namespace platform

#endif  // QUORVANE_PLATFORM_PROCESS_H_
