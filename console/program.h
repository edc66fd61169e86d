// What both programs do around their run: the process made ready, the
// transcript's two consoles, flushed at the end, and the wait for a key
// when the program's console window is its own.
#ifndef QUORVANE_CONSOLE_PROGRAM_H_
#define QUORVANE_CONSOLE_PROGRAM_H_

#include <functional>
#include <string>
#include <vector>

#include "console/console.h"

namespace console {

// A program's run over its arguments, writing its transcript to `output`
// and its failures to `errors`; returns the exit code.
using ProgramRun =
    std::function<int(const std::vector<std::string>& arguments, Console& output, Console& errors)>;

// The body of main(): a closed pipe or a file-size limit fails the one
// write concerned rather than ending the process, an interrupt first
// removes the run's temporary files, and `run` gets the command line.
int RunProgram(int argc, char** argv, const ProgramRun& run);

}  // namespace console

#endif  // QUORVANE_CONSOLE_PROGRAM_H_
