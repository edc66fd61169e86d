// Texts both programs print: the project's web address, and the parts of
// an entry's line and an archive's line that read the same in both
// transcripts.
#ifndef QUORVANE_CONSOLE_SHARED_TEXTS_H_
#define QUORVANE_CONSOLE_SHARED_TEXTS_H_

#include <cstdint>
#include <string>

#include "console/console.h"

namespace console {

inline constexpr char kWebAddress[] = "https://quorvane.example/";

// "store" or "zlib", the method's name in the transcripts.
const char* MethodName(uint8_t method);
// " (store)" or " (zlib)", closing an archive's line.
std::string MethodText(uint8_t method);
// "[number/count] name...", the name's bytes as they are, 0 bytes included.
std::string ProgressText(int64_t number, int64_t count, const std::string& name);
// On standard error when a write to standard output failed, with the
// system's reason: "PROGRAM: standard output closed (Broken pipe)" when its
// reader has gone (its error number says so, never its words), else
// "PROGRAM: cannot write to standard output (REASON)". The run stops there.
std::string StdoutFailedLine(const std::string& program, const OutputFailedError& failed);
// Writes it to `errors` on a line of its own, as the run's last words; a
// line left open there (an entry's progress text) is ended first.
void ReportStdoutFailed(Console& errors, const std::string& program,
                        const OutputFailedError& failed);

}  // namespace console

#endif  // QUORVANE_CONSOLE_SHARED_TEXTS_H_
