// The packer's command line.
#ifndef QUORVANE_PACK_PACK_OPTIONS_H_
#define QUORVANE_PACK_PACK_OPTIONS_H_

#include <cstdint>
#include <string>
#include <vector>

#include "pak/pak_types.h"

namespace pack {

enum class Action { kPack, kHelp, kVersion, kUsageError };

struct PackOptions {
  Action action = Action::kPack;
  uint8_t method = pak::kMethodZlib;
  int level = 6;  // zlib's own default balance of size and speed
  std::string archive;
  std::string folder;
  std::string error;  // what is wrong, for kUsageError
};

// `arguments` excludes the program's name. Options may come anywhere; "--"
// makes every later argument a name, even one that starts with "-".
PackOptions ParsePackOptions(const std::vector<std::string>& arguments);

}  // namespace pack

#endif  // QUORVANE_PACK_PACK_OPTIONS_H_
