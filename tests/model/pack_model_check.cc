/*
 * Lays a scene out on disk before a packer run, and afterwards lists where the run departs from
 * the prediction. Each difference is appended as its own line of text, so an empty string means
 * agreement and one run can report several. The archive is lifted out of the tree and judged by
 * what it holds, then rebuilt from its own packed bytes to test the layout; the rest of the tree
 * must equal the predicted one exactly.
 */
#include "tests/model/pack_model_check.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "tests/model/case_generator.h"
#include "tests/model/differences.h"
#include "tests/model/model_archive.h"
#include "tests/temp_dir.h"

namespace model {

using e2e::kFolder;

std::string LayOutPackScene(const PackScene& scene, const std::string& root) {
  // Reads errno when called, so each call directly follows the system call that failed.
  const auto failed = [](const std::string& what, const std::string& path) {
    return what + " " + Quoted(path) + ": " + std::strerror(errno);
  };
  if (scene.as_ordinary_user && ::chmod(root.c_str(), 0777) != 0) return failed("chmod", root);
  // Parents come before what they hold in the tree's order.
  for (const auto& [path, what] : scene.before) {
    const std::string full = root + path;
    if (what == kFolder) {
      // The umask narrows the mode given to mkdir but not the one given to chmod, so the second
      // call makes 0777 certain.
      if (::mkdir(full.c_str(), 0777) != 0 || ::chmod(full.c_str(), 0777) != 0) {
        return failed("mkdir", path);
      }
    } else if (what.compare(0, 12, "<symlink to ") == 0 && what.back() == '>') {
      // The prefix has 12 characters and the closing ">" one more: "<symlink to a/b>" has 16, so
      // 16 - 13 = 3 are taken, "a/b".
      const std::string target = what.substr(12, what.size() - 13);
      if (::symlink(target.c_str(), full.c_str()) != 0) return failed("symlink", path);
    } else if (what == "<special>") {
      if (::mkfifo(full.c_str(), 0644) != 0) return failed("mkfifo", path);
    } else {
      testing_support::WriteBytes(full, std::vector<uint8_t>(what.begin(), what.end()));
    }
  }
  // Comes last, because a folder of mode 000 could no longer be filled by an ordinary user.
  for (const std::string& path : scene.unreadable) {
    if (::chmod((root + path).c_str(), 0) != 0) return failed("chmod", path);
  }
  return "";
}

std::string ArchiveDifferences(const PackOutcome& expected, const std::string& file) {
  ReadArchive read;
  if (ReadChecked(file, &read) != ArchiveState::kSound) return "\n  archive: not an archive";
  std::string out;
  if (read.method != expected.method) out += "\n  archive: method " + std::to_string(read.method);
  if (read.records.size() != expected.entries.size()) {
    out += "\n  archive: " + std::to_string(read.records.size()) + " entries, model " +
           std::to_string(expected.entries.size());
  }
  // Each entry's data follows the one before from the header on, then the
  // directory: the model writes the same layout around the packed bytes
  // found, and it must be the file byte for byte.
  std::string data;
  std::vector<Record> layout;
  // Stops at the shorter list; a difference in number is already noted above.
  for (size_t i = 0; i < read.records.size() && i < expected.entries.size(); ++i) {
    const Record& r = read.records[i];
    const PackedEntry& e = expected.entries[i];
    const std::string where = "\n  archive entry " + std::to_string(i + 1) + " " + Quoted(r.name);
    if (r.name != e.name) out += where + ": model " + Quoted(e.name);
    Record placed = r;
    // A folder adds nothing to `data`, so the offset of the next file is not moved by it.
    if (e.folder) {
      if (r.size != 0 || r.packed_size != 0 || r.offset != 0) out += where + ": not a folder entry";
      layout.push_back(placed);
      continue;
    }
    if (r.size != e.bytes.size()) {
      out +=
          where + ": size " + std::to_string(r.size) + ", model " + std::to_string(e.bytes.size());
    }
    const EntryData got = ReadEntryData(file, read.method, r);
    if (!got.sound || got.bytes != e.bytes) out += where + ": does not give the file's bytes";
    if (read.method == kStored && r.packed_size != r.size) out += where + ": stored, packed size";
    // An offset past the end gives no bytes here, where substr would throw.
    const std::string packed = r.offset < file.size() ? file.substr(r.offset, r.packed_size) : "";
    if (e.old_packed && packed != *e.old_packed) {
      out += where + ": packed bytes not the old archive's";
    }
    // The data starts at 5: if the first file packs to 10 bytes, the second must start at 15.
    placed.offset = static_cast<uint32_t>(5 + data.size());
    data += packed;
    layout.push_back(placed);
  }
  // Tried only when nothing else differs, since an entry already reported would make the rebuilt
  // archive differ as well.
  if (out.empty() && WriteArchive(read.method, data, layout) != file) {
    out += "\n  archive: its layout is not header, data in entry order, directory";
  }
  return out;
}

std::string PackDifferences(const PackOutcome& expected, const e2e::RunResult& run,
                            const e2e::Tree& after) {
  std::string differences;
  if (run.exit_code != expected.exit_code) {
    differences += "\n  exit code " + std::to_string(run.exit_code) + ", model " +
                   std::to_string(expected.exit_code) +
                   (run.signal != 0 ? " (signal " + std::to_string(run.signal) + ")" : "");
  }
  if (run.out != expected.out)
    differences += "\n  stdout " + FirstDifference(expected.out, run.out);
  if (run.err != expected.err)
    differences += "\n  stderr " + FirstDifference(expected.err, run.err);
  // An archive the model did not expect stays in this copy and shows up as a tree difference.
  e2e::Tree rest = after;
  if (expected.archive_written) {
    const auto archive = rest.find(expected.archive_path);
    if (archive == rest.end()) {
      differences += "\n  no archive at " + Quoted(expected.archive_path);
    } else {
      differences += ArchiveDifferences(expected, archive->second);
      rest.erase(archive);
    }
  }
  if (rest != expected.after) differences += "\n  tree" + TreeDifference(expected.after, rest);
  return differences;
}

}  // namespace model
