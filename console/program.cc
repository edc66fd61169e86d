/*
 * Prepares the process before anything is written, then lends two consoles to the run and passes
 * its exit code through.
 */
#include "console/program.h"

#include "platform/console_window.h"
#include "platform/process.h"
#include "platform/replacing_file.h"

namespace console {

int RunProgram(int argc, char** argv, const ProgramRun& run) {
  platform::PrepareProcess();
  platform::RemoveTemporariesOnInterrupt();
  StdoutSink stdout_sink;
  StderrSink stderr_sink;
  Console output(stdout_sink);
  Console errors(stderr_sink);
  const int code = run(platform::CommandLineArguments(argc, argv), output, errors);
  // Both are flushed before the wait, so the transcript is complete while the window stays open.
  output.Flush();
  errors.Flush();
  platform::WaitForKeyIfWindowIsOurs();
  return code;
}

}  // namespace console
