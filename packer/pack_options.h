// The packer's command line.
#ifndef QUORVANE_PACKER_PACK_OPTIONS_H_
#define QUORVANE_PACKER_PACK_OPTIONS_H_

#include <cstdint>
#include <string>
#include <vector>

#include "console/option_reader.h"
#include "core/pack_records.h"
#include "pak/pak_types.h"

namespace packer {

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
  // Only the lines of entries left out or not packed, and the last line
  // (-q).
  bool quiet = false;
  std::string error;  // what is wrong, for kUsageError
};

// What core's packing and comparison take of them.
core::PackSettings SettingsOf(const PackOptions& options);

// The packer's options, in the order --help shows them.
const console::OptionTable& PackerOptions();

// `arguments` excludes the program's name. Options may come anywhere, read
// as console::ReadOptions reads them ("-qh" is "-q -h", "--level 9" is
// "--level=9"); an argument starting with "-" that is none of them is a
// name only when `exists` finds it or "--" came before it. With --diff
// OLD, the one name is the folder.
PackOptions ParsePackOptions(const std::vector<std::string>& arguments,
                             const console::NameExists& exists);

// ParsePackOptions looking for names in the working folder.
PackOptions ParsePackOptions(const std::vector<std::string>& arguments);

}  // namespace packer

#endif  // QUORVANE_PACKER_PACK_OPTIONS_H_
