/*
 * Prepares the process, runs the extractor on its arguments and flushes the console before handing
 * back the run's exit code.
 */
#include "console/console.h"
#include "driver/run.h"
#include "platform/process.h"
#include "platform/replacing_file.h"

int main(int argc, char** argv) {
  platform::PrepareProcess();
  platform::RemoveTemporariesOnInterrupt();
  console::StdoutSink stdout_sink;
  console::Console console(stdout_sink);
  const driver::ExitCode code = driver::Run(platform::CommandLineArguments(argc, argv), console);
  console.Flush();
  return code;
}
