#include "console/console.h"
#include "packer/pack_run.h"
#include "platform/console_window.h"
#include "platform/process.h"
#include "platform/replacing_file.h"

int main(int argc, char** argv) {
  platform::PrepareProcess();
  // Whole files and parts of every size pass through the compressing
  // threads: measured, the heaps' high-water marks took the packer past
  // 64 MiB otherwise (the extractor, whose buffers are pooled, is faster
  // without it).
  platform::GiveBigBlocksBackWhenFreed();
  platform::RemoveTemporariesOnInterrupt();
  console::StdoutSink stdout_sink;
  console::StderrSink stderr_sink;
  console::Console console(stdout_sink);
  console::Console errors(stderr_sink);
  const int code = packer::RunPacker(platform::CommandLineArguments(argc, argv), console, errors);
  console.Flush();
  errors.Flush();
  platform::WaitForKeyIfWindowIsOurs();
  return code;
}
