#include <string>
#include <vector>

#include "console/program.h"
#include "packer/pack_run.h"
#include "platform/process.h"

int main(int argc, char** argv) {
  // Whole files and parts of every size pass through the compressing
  // threads: measured, the heaps' high-water marks took the packer past
  // 64 MiB otherwise (the extractor, whose buffers are pooled, is faster
  // without it).
  platform::GiveBigBlocksBackWhenFreed();
  return console::RunProgram(
      argc, argv,
      [](const std::vector<std::string>& arguments, console::Console& output,
         console::Console& errors) { return packer::RunPacker(arguments, output, errors); });
}
