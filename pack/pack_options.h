// The packer's command line.
#ifndef QUORVANE_PACK_PACK_OPTIONS_H_
#define QUORVANE_PACK_PACK_OPTIONS_H_

#include <cstdint>
#include <string>
#include <vector>

#include "pak/pak_types.h"

namespace pack {

enum class Action {
  kPack,
  kDiff,  // compare the folder with `base`, writing nothing (--diff, or --dry-run with --base)
  kHelp,
  kVersion,
  kUsageError,
};

struct PackOptions {
  Action action = Action::kPack;
  uint8_t method = pak::kMethodZlib;
  int level = 6;  // zlib's own default balance of size and speed
  // The archive to write; for kDiff, the one a run would write: like that,
  // it is not taken for a file of the folder.
  std::string archive;
  std::string folder;
  // The old archive whose entries a file may take unchanged (--base), or
  // that the folder is compared with (kDiff); empty for none.
  std::string base;
  // The names go into the archive in code page 1252 (--names=cp1252).
  bool names_cp1252 = false;
  std::string error;  // what is wrong, for kUsageError
};

// `arguments` excludes the program's name. Options may come anywhere; "--"
// makes every later argument a name, even one that starts with "-". With
// --diff OLD, the one name is the folder.
PackOptions ParsePackOptions(const std::vector<std::string>& arguments);

}  // namespace pack

#endif  // QUORVANE_PACK_PACK_OPTIONS_H_
