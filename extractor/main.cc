#include "console/console.h"
#include "extractor/run.h"
#include "platform/console_window.h"
#include "platform/process.h"
#include "platform/replacing_file.h"

int main(int argc, char** argv) {
  platform::PrepareProcess();
  platform::RemoveTemporariesOnInterrupt();
  console::StdoutSink stdout_sink;
  console::StderrSink stderr_sink;
  console::Console output(stdout_sink);
  console::Console errors(stderr_sink);
  const extractor::ExitCode code =
      extractor::Run(platform::CommandLineArguments(argc, argv), output, errors);
  output.Flush();
  errors.Flush();
  platform::WaitForKeyIfWindowIsOurs();
  return code;
}
