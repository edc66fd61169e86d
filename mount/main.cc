#include <string>
#include <vector>

#include "console/console.h"
#include "mount/mount_run.h"
#include "platform/process.h"

// Not console::RunProgram: its interrupt handler would end the process
// with the folder still mounted; FUSE's own handlers unmount first.
int main(int argc, char** argv) {
  platform::PrepareProcess();
  // FUSE's threads come and go; the pieces one inflates another frees.
  platform::OneHeapForAllThreads();
  console::StdoutSink stdout_sink;
  console::StderrSink stderr_sink;
  console::Console output(stdout_sink);
  console::Console errors(stderr_sink);
  // Its words on standard error end as FUSE's and the daemon's do.
  errors.UseSystemLineEnd();
  const int code = mount::RunMount(platform::CommandLineArguments(argc, argv), output, errors);
  output.Flush();
  errors.Flush();
  return code;
}
