// quorvane-mount's command line.
#ifndef QUORVANE_MOUNT_MOUNT_OPTIONS_H_
#define QUORVANE_MOUNT_MOUNT_OPTIONS_H_

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "console/option_reader.h"

namespace mount {

enum class Action { kMount, kHelp, kVersion, kUsageError };

struct MountOptions {
  Action action = Action::kMount;
  std::string archive;
  std::string folder;
  // What -o gave, in order, each "OPT[,OPT]" as given: for FUSE.
  std::vector<std::string> fuse_options;
  bool foreground = false;    // -f: serve from this process, not a daemon
  bool names_cp1252 = false;  // --names=cp1252
  bool quiet = false;         // -q: say nothing of damaged entries
  uint64_t cache_bytes = 64u << 20;
  std::string error;  // what is wrong, for kUsageError
};

// The options, in the order --help shows them.
const console::OptionTable& MountOptionTable();

// A size as --cache takes it: a count of bytes, or of K, M or G (KiB, MiB,
// GiB; lower case too). nullopt for anything else.
std::optional<uint64_t> ParseSize(const std::string& text);

// `arguments` excludes the program's name; read as console::ReadOptions
// reads them. `exists` says whether a file of a name is there (for a name
// that starts with "-").
MountOptions ParseMountOptions(const std::vector<std::string>& arguments,
                               const console::NameExists& exists);

}  // namespace mount

#endif  // QUORVANE_MOUNT_MOUNT_OPTIONS_H_
