// The model's prediction of a whole run of quorvane-pack on Linux, written
// apart from the packer's code: from the working folder (the folder to
// pack, old archives), the command line, whether standard output is a
// terminal and whether the run is a user's that permission bits stop, what
// the archive holds afterwards, every line, the exit code, and the rest of
// the working folder.
#ifndef QUORVANE_TESTS_MODEL_MODEL_PACKER_H_
#define QUORVANE_TESTS_MODEL_MODEL_PACKER_H_

#include <cstdint>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "tests/e2e/tree.h"

namespace model {

struct PackScene {
  // The working folder as e2e::SnapshotTree shows it: files, folders,
  // symbolic links, and named pipes as "<special>".
  e2e::Tree before;
  // Files and folders of `before` whose permission bits are 000; they stop
  // the program only when it runs as an ordinary user.
  std::set<std::string> unreadable;
  std::vector<std::string> arguments;
  bool stdout_terminal = false;
  bool as_ordinary_user = false;
};

// One entry of the archive the run writes.
struct PackedEntry {
  std::string name;  // as stored
  bool folder = false;
  std::string bytes;  // what the entry inflates to
  // For an entry taken from the old archive: its packed bytes there,
  // which the new archive must hold exactly.
  std::optional<std::string> old_packed;
};

struct PackOutcome {
  int exit_code = 0;
  std::string out;
  std::string err;
  // The working folder afterwards, but for the archive written (when
  // one is).
  e2e::Tree after;
  // The archive written, at `archive_path`, and what it holds in order.
  bool archive_written = false;
  std::string archive_path;
  uint8_t method = 1;
  std::vector<PackedEntry> entries;
};

PackOutcome PredictPack(const PackScene& scene);

// A name as this model stores it with --names=cp1252: each character the
// code page holds as its byte; nothing when one is missing (or the bytes
// are not UTF-8).
std::optional<std::string> ToCp1252(const std::string& utf8);

}  // namespace model

#endif  // QUORVANE_TESTS_MODEL_MODEL_PACKER_H_
