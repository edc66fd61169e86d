/*
 * Prepares the process, hands the command line to the packer with a console on standard output,
 * and flushes that console before returning the run's code.
 */
#include "console/console.h"
#include "pack/pack_run.h"
#include "platform/process.h"
#include "platform/replacing_file.h"

int main(int argc, char** argv) {
  platform::PrepareProcess();
  platform::RemoveTemporariesOnInterrupt();
  console::StdoutSink stdout_sink;
  console::Console console(stdout_sink);
  const int code = pack::RunPacker(platform::CommandLineArguments(argc, argv), console);
  console.Flush();
  return code;
}
