/*
 * Predicts what a pack, compare or dry run prints, returns and leaves behind, without running the
 * program. PredictPack hands the scene to PackRun, whose Go parses the arguments and then takes
 * one of two paths: Pack, or Diff for both --diff and --dry-run. Both open the old archive with
 * OpenOld before Collect lists the folder, and both judge sources with LeftOutByName and OldHolds.
 * Collect sorts the sources by stored name, and the merge in Diff relies on that order. Results
 * gather in the caller's PackOutcome.
 */
#include "tests/model/model_packer.h"

#include <algorithm>
#include <map>
#include <stdexcept>

#include "tests/model/model_archive.h"
#include "tests/model/model_names.h"

namespace model {
namespace {

using e2e::kFolder;

const char kPackBanner[] = "Dolmrath PAK Archives Packer v1.0 [https://quorvane.example/]";
const char kNoSuchFile[] = "No such file or directory";
const char kPermissionDenied[] = "Permission denied";

// A tree value is either one of the marks tested here or a file's own bytes, so IsFile accepts
// whatever is left once the folder, link and special marks are ruled out. 12 is the length of the
// link prefix; the target follows it.
bool IsLink(const std::string& what) { return what.compare(0, 12, "<symlink to ") == 0; }
bool IsSpecial(const std::string& what) { return what == "<special>"; }
bool IsFile(const std::string& what) {
  return what != kFolder && !IsLink(what) && !IsSpecial(what);
}

std::string MethodText(uint8_t method) { return method == kZlib ? " (zlib)" : " (store)"; }

// The command line as the generator writes it.
struct PackCommand {
  // kDiff and kDryRun both end in PackRun::Diff; they differ in the names they take and in the
  // archive that Collect leaves out.
  enum Mode { kPack, kDiff, kDryRun } mode = kPack;
  uint8_t method = kZlib;
  bool quiet = false;
  bool cp1252 = false;
  std::string base;  // --base, or --diff's OLD
  std::string archive;
  std::string folder;
};

// Reads options and names in any order, a later option overriding an earlier one: `--store --zlib`
// gives kZlib. An unknown option throws instead of being ignored, so no prediction is made from a
// command line only half understood.
PackCommand ParsePack(const std::vector<std::string>& arguments) {
  PackCommand command;
  std::vector<std::string> names;
  bool names_only = false;
  for (size_t i = 0; i < arguments.size(); ++i) {
    const std::string& a = arguments[i];
    // An empty argument counts as a name, and after `--` so does one that starts with a dash.
    if (names_only || a.empty() || a[0] != '-') {
      names.push_back(a);
    } else if (a == "--") {
      names_only = true;
    } else if (a == "--store") {
      command.method = kStored;
    } else if (a == "--zlib") {
      command.method = kZlib;
    } else if (a == "-q" || a == "--quiet") {
      command.quiet = true;
    } else if (a == "--names=cp1252") {
      command.cp1252 = true;
    } else if (a == "--dry-run") {
      command.mode = PackCommand::kDryRun;
    } else if (a == "--level" || a == "--base" || a == "--diff") {
      // These three take the next argument as their value, whatever it looks like; the `++i` below
      // keeps it from being read as a name. A level is stepped over unread, since nothing
      // predicted here depends on it.
      if (i + 1 == arguments.size()) throw std::runtime_error("no value after " + a);
      if (a == "--base") command.base = arguments[i + 1];
      if (a == "--diff") {
        command.base = arguments[i + 1];
        command.mode = PackCommand::kDiff;
      }
      ++i;
    } else if (a.compare(0, 8, "--level=") == 0) {
    } else if (a.compare(0, 7, "--base=") == 0) {
      command.base = a.substr(7);
    } else if (a.compare(0, 7, "--diff=") == 0) {
      command.base = a.substr(7);
      command.mode = PackCommand::kDiff;
    } else {
      throw std::runtime_error("the model does not read " + a);
    }
  }
  // The names are counted only after the loop because the option that decides how many are wanted
  // may follow them.
  if (command.mode == PackCommand::kDiff) {
    if (names.size() != 1) throw std::runtime_error("--diff takes one folder");
    command.archive = command.base;  // as a run would write it: left out
    command.folder = names[0];
  } else {
    if (names.size() != 2) throw std::runtime_error("ARCHIVE FOLDER expected");
    command.archive = names[0];
    command.folder = names[1];
  }
  return command;
}

// A path the generator writes ("src", "./src", "src/", "src/in.pak") as
// the tree's key.
std::string Normal(std::string path) {
  while (path.compare(0, 2, "./") == 0) path.erase(0, 2);
  while (!path.empty() && path.back() == '/') path.pop_back();
  return path;
}

// "a/b/" gives "b". Without a slash find_last_of returns npos, and npos + 1 wraps to 0, so the
// whole name comes back.
std::string LastComponent(const std::string& name) {
  std::string trimmed = name;
  if (!trimmed.empty() && trimmed.back() == '/') trimmed.pop_back();
  return trimmed.substr(trimmed.find_last_of('/') + 1);
}

bool AllDigits(const std::string& text) {
  return !text.empty() &&
         std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; });
}

// ".quorvane-DIGITS-DIGITS.tmp": the programs' own temporary files.
bool TemporaryName(const std::string& name) {
  const std::string prefix = ".quorvane-", suffix = ".tmp";
  if (name.size() < prefix.size() + suffix.size() || name.compare(0, prefix.size(), prefix) != 0 ||
      name.compare(name.size() - suffix.size(), suffix.size(), suffix) != 0) {
    return false;
  }
  const std::string middle =
      name.substr(prefix.size(), name.size() - prefix.size() - suffix.size());
  // Split at the first dash: "12a-1" fails on "12a", and "1-2-3" fails because "2-3" is not all
  // digits. An empty half fails too, as AllDigits refuses empty text.
  const size_t dash = middle.find('-');
  return dash != std::string::npos && AllDigits(middle.substr(0, dash)) &&
         AllDigits(middle.substr(dash + 1));
}

bool IsDevice(const std::string& component) {
  // Only the part before the first dot counts, less its trailing spaces, so "nul.txt" and "CON
  // .log" are both devices.
  std::string stem = component.substr(0, component.find('.'));
  while (!stem.empty() && stem.back() == ' ') stem.pop_back();
  std::string upper = stem;
  for (char& c : upper) {
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 32);
  }
  for (const char* device : {"CON", "PRN", "AUX", "NUL", "CONIN$", "CONOUT$"}) {
    if (upper == device) return true;
  }
  if (upper.size() != 4 || (upper.compare(0, 3, "COM") != 0 && upper.compare(0, 3, "LPT") != 0)) {
    return false;
  }
  const char digit = upper[3];
  // The last three are the superscript digits 1, 2 and 3 as single bytes of code page 1252. In
  // UTF-8 each takes two bytes, which makes `upper` five bytes long and fails the length test
  // above, so the answer depends on the form the name is stored in.
  return (digit >= '1' && digit <= '9') || digit == '\xB9' || digit == '\xB2' || digit == '\xB3';
}

// Whether the name (as stored) unpacks the same everywhere: no `\`, no
// byte Windows refuses, no component Windows would trim or take for a
// device.
bool Portable(const std::string& name) {
  for (char c : name) {
    const uint8_t byte = static_cast<uint8_t>(c);
    // Compared as unsigned: where char is signed, a byte from 0x80 up would be negative and pass
    // for a control character.
    if (byte < 0x20 || std::string(":*?<>|\"\\").find(c) != std::string::npos) return false;
  }
  size_t start = 0;
  // With `<=` the empty component after a folder's closing slash is visited too, and accepted.
  // `start` then moves past the size and the loop ends.
  while (start <= name.size()) {
    size_t end = name.find('/', start);
    if (end == std::string::npos) end = name.size();
    const std::string component = name.substr(start, end - start);
    if (component == "..") return false;
    // "." ends in a dot but is let through here; ".." was refused above.
    if (!component.empty() && component != "." &&
        (component.back() == '.' || component.back() == ' ')) {
      return false;
    }
    if (IsDevice(component)) return false;
    start = end + 1;
  }
  return true;
}

// One item of the folder's listing, made by Collect. Messages show system_name, while the sort,
// the portability test and the lookup in the old archive use name. When `fits` is false, name
// still holds the untranslated system name.
struct Source {
  std::string system_name;  // relative to the folder; a folder's ends in "/"
  std::string name;         // as stored
  bool fits = true;
  std::string what;  // the tree's value
  bool unreadable = false;
  std::string error;  // a folder whose contents cannot be listed
};

// The old archive's entries a file may be taken from: of a name given
// twice, the later record.
struct Old {
  std::string file;
  uint8_t method = 0;
  std::map<std::string, Record> by_name;
};

// Whether the old entry holds exactly `bytes`, as the packer decides it.
bool OldHolds(const Old& old, const Record& r, const std::string& bytes) {
  // A record or a file without bytes never matches, so callers must deal with folders and empty
  // files themselves.
  if (r.size == 0 || r.packed_size == 0 || r.size != bytes.size()) return false;
  // Stored data must be exactly as long as the file. Zlib data must be longer than 6 bytes and
  // within a bound: a file of 800 bytes allows 800 + 100 + 1024 = 1924 packed bytes, and 1925 are
  // refused without trying to inflate them.
  if (old.method == kStored) {
    if (r.packed_size != r.size) return false;
  } else if (r.packed_size <= 6 ||
             uint64_t{r.packed_size} > bytes.size() + bytes.size() / 8 + 1024) {
    return false;
  }
  // Sizes alone prove nothing: a file with one byte altered passes the tests above and is told
  // apart only here.
  const EntryData data = ReadEntryData(old.file, old.method, r);
  return data.sound && data.bytes == bytes;
}

// substr throws when the offset is past the end, hence the test; a length that runs past the end
// is merely clipped.
std::string PackedBytes(const Old& old, const Record& r) {
  return r.offset >= old.file.size() ? std::string() : old.file.substr(r.offset, r.packed_size);
}

// One prediction from start to end. It keeps references to the scene and the outcome, which must
// outlive it. Its state builds up in order: Go fills c_ and eol_, OpenOld fills old_, Collect
// fills sources_. Go may run once per object, as a second call would append to the sources and the
// output of the first.
class PackRun {
 public:
  PackRun(const PackScene& scene, PackOutcome& outcome) : scene_(scene), o_(outcome) {}

  void Go() {
    c_ = ParsePack(scene_.arguments);
    // Only a written archive takes a path out of this copy, so a run that fails or merely compares
    // leaves the tree equal to `before`.
    o_.after = scene_.before;
    o_.archive_path = Normal(c_.archive);
    o_.method = c_.method;
    // Packing ends its lines with CR LF, the comparing modes with LF alone. Line appends eol_, so
    // it must be set before either path starts.
    eol_ = c_.mode == PackCommand::kPack ? "\r\n" : "\n";
    if (c_.mode == PackCommand::kPack) {
      Pack();
    } else {
      Diff();
    }
  }

 private:
  std::string Shown(const std::string& text) const {
    return scene_.stdout_terminal ? TerminalText(text) : text;
  }
  void Line(const std::string& text) { o_.out += text + eol_; }
  bool Stopped(const std::string& path) const {
    return scene_.as_ordinary_user && scene_.unreadable.count(path) != 0;
  }
  // Whether a folder above `path` cannot be gone through.
  bool Unreachable(const std::string& path) const {
    // For "src/a/old.pak" this asks about "src" and then "src/a"; the path itself is left to the
    // caller.
    for (size_t slash = path.find('/'); slash != std::string::npos;
         slash = path.find('/', slash + 1)) {
      if (Stopped(path.substr(0, slash))) return true;
    }
    return false;
  }

  // The old archive: "" when it opened, else the words after its name.
  std::string OpenOld() {
    // The words returned begin with a space because callers put them straight after the archive's
    // name.
    const std::string path = Normal(c_.base);
    const auto at = scene_.before.find(path);
    if (at == scene_.before.end()) return std::string(" cannot open. ") + kNoSuchFile;
    if (Stopped(path) || Unreachable(path)) {
      return std::string(" cannot open. ") + kPermissionDenied;
    }
    if (!IsFile(at->second)) return " not Dolmrath PAK archive";
    ReadArchive read;
    switch (ReadChecked(at->second, &read)) {
      case ArchiveState::kNotArchive:
        return " not Dolmrath PAK archive";
      case ArchiveState::kDamagedDirectory:
        return " damaged directory";
      case ArchiveState::kSound:
        break;
    }
    // Reached only for a sound archive, so after a failure old_ is still empty.
    old_.file = at->second;
    old_.method = read.method;
    // Assignment overwrites, which is what makes the later record win; an insert would keep the
    // first.
    for (const Record& r : read.records) old_.by_name[r.name] = r;
    return "";
  }

  // Lists the folder into sources_: "" or why it cannot be read.
  std::string Collect() {
    const std::string folder = Normal(c_.folder);
    const auto at = scene_.before.find(folder);
    if (at == scene_.before.end()) return kNoSuchFile;
    if (at->second != kFolder) return "Not a directory";
    if (Stopped(folder)) return kPermissionDenied;
    // The slash keeps "src2/x" out when the folder is "src", and leaves out the entry of the
    // folder itself.
    const std::string prefix = folder + "/";
    const std::string archive = Normal(c_.archive);
    for (const auto& [path, what] : scene_.before) {
      if (path.compare(0, prefix.size(), prefix) != 0) continue;
      // Below a folder that cannot be listed nothing is seen.
      bool hidden = false;
      // The search starts behind the prefix, as the folder itself was checked above. With "src/a"
      // closed, "src/a/b" is dropped, while "src/a" stays in the list and carries the error.
      for (size_t slash = path.find('/', prefix.size()); slash != std::string::npos;
           slash = path.find('/', slash + 1)) {
        if (Stopped(path.substr(0, slash))) hidden = true;
      }
      if (hidden) continue;
      // The archive being written is not packed into itself.
      if (path == archive && IsFile(what)) continue;
      Source s;
      s.system_name = path.substr(prefix.size()) + (what == kFolder ? "/" : "");
      s.what = what;
      s.unreadable = Stopped(path);
      if (what == kFolder && s.unreadable) s.error = kPermissionDenied;
      s.name = s.system_name;
      if (c_.cp1252) {
        const std::optional<std::string> stored = ToCp1252(s.system_name);
        if (stored) {
          s.name = *stored;
        } else {
          // The source stays in the list, so that it is still reported and counted as an entry not
          // packed.
          s.fits = false;
        }
      }
      sources_.push_back(s);
    }
    // The order is that of the stored bytes, not of the system names. In UTF-8 "é" (C3 A9) comes
    // before the euro sign (E2 82 AC); in code page 1252 the euro sign (80) comes before "é" (E9).
    std::sort(sources_.begin(), sources_.end(),
              [](const Source& a, const Source& b) { return a.name < b.name; });
    return "";
  }

  // What the packer would say of a source it leaves out by its name or
  // kind; "" for one it reads.
  static std::string LeftOutByName(const Source& s) {
    // The first test that applies gives the words, so the order matters: a link called "CON" is an
    // unsafe name, not a symbolic link. Only a regular file can be a temporary one; a folder with
    // such a name goes on to the other tests.
    if (IsFile(s.what) && TemporaryName(LastComponent(s.name))) return "temporary file. skip";
    if (!s.fits) return "name not in code page 1252. skip";
    if (!Portable(s.name)) return "unsafe name. skip";
    if (IsLink(s.what)) return "symbolic link. skip";
    if (IsSpecial(s.what)) return "not a file. skip";
    return "";
  }

  void Pack() {
    const std::string archive = Shown(c_.archive);
    if (!c_.quiet) {
      Line(kPackBanner);
      Line("Archive: " + archive + MethodText(c_.method));
    }
    bool use_old = false;
    if (!c_.base.empty()) {
      const std::string why = OpenOld();
      if (!why.empty()) {
        Line("Base: " + Shown(c_.base) + why);
        // The reason already stands on the Base line, so the closing line gets none.
        return NotWritten("");
      }
      if (!c_.quiet) Line("Base: " + Shown(c_.base) + MethodText(old_.method));
      // Packed bytes can be carried over only between archives of the same method. Otherwise every
      // file that is packed is "done", and the last line still says "0 unchanged".
      use_old = old_.method == c_.method;
    }
    const std::string unreadable = Collect();
    if (!unreadable.empty()) {
      return NotWritten("cannot read " + Shown(c_.folder) + ". " + unreadable);
    }
    const size_t count = sources_.size();
    uint64_t packed = 0, temporaries = 0, unchanged = 0;
    for (size_t i = 0; i < count; ++i) {
      const Source& s = sources_[i];
      // `text` is both the words printed and the verdict on the source: the tests below compare
      // it, so new wording has to be changed there as well.
      std::string text = LeftOutByName(s);
      if (text == "temporary file. skip") ++temporaries;
      if (text.empty()) {
        PackedEntry entry;
        entry.name = s.name;
        if (s.what == kFolder) {
          if (!s.error.empty()) {
            text = "cannot read. " + s.error;
          } else {
            entry.folder = true;
            text = "done";
          }
        } else if (s.unreadable) {
          text = std::string("cannot read. ") + kPermissionDenied;
        } else if (s.what.empty()) {
          text = "empty file. skip";
        } else {
          entry.bytes = s.what;
          text = "done";
          const auto old = old_.by_name.find(s.name);
          if (use_old && old != old_.by_name.end() && OldHolds(old_, old->second, s.what)) {
            // `bytes` stays set too, so the entry must both inflate to the file and hold these
            // exact packed bytes.
            entry.old_packed = PackedBytes(old_, old->second);
            text = "unchanged";
            ++unchanged;
          }
        }
        if (text == "done" || text == "unchanged") {
          ++packed;
          o_.entries.push_back(entry);
        }
      }
      // Quiet hides sources that were stored and temporary files passed over; any other line is
      // still printed.
      const bool in = text == "done" || text == "unchanged" || text == "temporary file. skip";
      if (!c_.quiet || !in) {
        Line("[" + std::to_string(i + 1) + "/" + std::to_string(count) + "] " +
             Shown(s.system_name) + "..." + text);
      }
    }
    // Temporary files count in the [i/count] numbering but not here. Of 5 sources with one
    // temporary and one empty file, the last line says "3 of 4 entries" and the exit code is 2.
    const uint64_t entries = count - temporaries;
    o_.archive_written = true;
    // The new archive is described by archive_path and entries, so an older file at that path must
    // not stay in the tree.
    o_.after.erase(o_.archive_path);
    Line("Archive: " + archive + " written. " + std::to_string(packed) + " of " +
         std::to_string(entries) + " entries" +
         (c_.base.empty() ? "" : ", " + std::to_string(unchanged) + " unchanged"));
    o_.exit_code = packed == entries ? 0 : 2;
  }

  // Ends a run that writes no archive. Its exit code 1 is kept apart from 2, which Pack gives for
  // an archive written with something left out.
  void NotWritten(const std::string& reason) {
    Line("Archive: " + Shown(c_.archive) + " not written" + (reason.empty() ? "" : ". " + reason));
    o_.exit_code = 1;
    o_.entries.clear();
  }

  // Compares the folder with the base. Files are measured by the method the base was written with,
  // not by --store or --zlib, and quiet is not consulted.
  void Diff() {
    Line(kPackBanner);
    const std::string base = Shown(c_.base);
    const std::string why = OpenOld();
    if (!why.empty()) {
      Line("Archive: " + base + why);
      o_.exit_code = 1;
      return;
    }
    Line("Archive: " + base + MethodText(old_.method));
    const std::string unreadable = Collect();
    if (!unreadable.empty()) {
      Line("Archive: " + base + " not compared. cannot read " + Shown(c_.folder) + ". " +
           unreadable);
      o_.exit_code = 1;
      return;
    }
    // The folder's names and the archive's, merged.
    struct Row {
      // At least one of the two is set. They point into sources_ and old_.by_name, which must not
      // change while the rows are in use.
      const Source* source = nullptr;
      const Record* old = nullptr;
    };
    std::vector<Row> rows;
    auto o = old_.by_name.begin();
    size_t s = 0;
    // Both sides are sorted by stored name, and each round takes the smaller one, or both when
    // equal. Sources a, c and old names b, c give the rows a (source only), b (old only) and c
    // (both).
    while (s < sources_.size() || o != old_.by_name.end()) {
      Row row;
      if (o == old_.by_name.end() || (s < sources_.size() && sources_[s].name <= o->first)) {
        row.source = &sources_[s++];
      }
      if (o != old_.by_name.end() && (row.source == nullptr || row.source->name == o->first)) {
        row.old = &(o++)->second;
      }
      rows.push_back(row);
    }
    uint64_t added = 0, removed = 0, changed = 0, same = 0, unread = 0;
    for (size_t i = 0; i < rows.size(); ++i) {
      const Row& row = rows[i];
      std::string shown, text;
      if (row.source == nullptr) {
        // Old names are stored bytes, so they are turned back into UTF-8 to be shown beside the
        // folder's system names.
        shown = c_.cp1252 ? Cp1252ToUtf8(row.old->name) : row.old->name;
        text = "removed";
        ++removed;
      } else {
        const Source& src = *row.source;
        shown = src.system_name;
        text = LeftOutByName(src);
        if (text.empty() && src.what == kFolder) {
          if (!src.error.empty()) {
            text = "cannot read. " + src.error;
            ++unread;
          } else if (row.old == nullptr) {
            text = "added";
            // A record lacking either size counts as a folder's entry; one with data under a
            // folder's name is a change.
            ++added;
          } else if (row.old->size == 0 || row.old->packed_size == 0) {
            text = "unchanged";
            ++same;
          } else {
            text = "changed";
            ++changed;
          }
        } else if (text.empty()) {
          if (src.unreadable) {
            text = std::string("cannot read. ") + kPermissionDenied;
            ++unread;
          } else if (src.what.empty()) {
            text = "empty file. skip";
          } else if (row.old == nullptr) {
            text = "added";
            ++added;
          } else if (OldHolds(old_, *row.old, src.what)) {
            // OldHolds is false for a damaged entry as well, so such a file counts as changed even
            // if it was never edited.
            text = "unchanged";
            ++same;
          } else {
            text = "changed";
            ++changed;
          }
        }
        // What packing leaves out is removed from the archive, if there.
        if (text.size() > 6 && text.compare(text.size() - 6, 6, ". skip") == 0 &&
            row.old != nullptr) {
          // The row keeps its skip words while the total counts a removal: a file emptied since it
          // was packed prints "empty file. skip" and still makes the archive differ.
          ++removed;
        }
      }
      Line("[" + std::to_string(i + 1) + "/" + std::to_string(rows.size()) + "] " + Shown(shown) +
           "..." + text);
    }
    const std::string differences = std::to_string(added) + " added, " + std::to_string(removed) +
                                    " removed, " + std::to_string(changed) + " changed, " +
                                    std::to_string(same) + " unchanged";
    // Unreadable sources come before differences: with 1 unreadable and 3 added the exit code is
    // 2, not 3, since the comparison is incomplete.
    if (unread != 0) {
      Line("Archive: " + base + " not compared in full. " + differences + ", " +
           std::to_string(unread) + " unreadable");
      o_.exit_code = 2;
    } else if (added + removed + changed != 0) {
      Line("Archive: " + base + " differs. " + differences);
      o_.exit_code = 3;
    } else {
      Line("Archive: " + base + " matches " + Shown(c_.folder) + ". " + std::to_string(same) +
           " unchanged");
      o_.exit_code = 0;
    }
  }

  const PackScene& scene_;
  PackOutcome& o_;
  PackCommand c_;
  std::string eol_;
  Old old_;
  std::vector<Source> sources_;
};

}  // namespace

// Translates one character at a time through a table that is built once, on the first call, by
// inverting Cp1252ToUtf8. ASCII passes unchanged, C3 A9 becomes E9, and an empty name gives an
// empty string, not nullopt.
std::optional<std::string> ToCp1252(const std::string& utf8) {
  static const std::map<char32_t, char> bytes = [] {
    std::map<char32_t, char> table;
    for (int b = 0x80; b <= 0xFF; ++b) {
      const std::string one(1, static_cast<char>(b));
      char32_t code_point = 0;
      const std::string as_utf8 = Cp1252ToUtf8(one);
      // A byte whose translation is not a valid sequence gets no entry, so no character can be
      // stored as it.
      if (Utf8Sequence(as_utf8, 0, &code_point) != 0) table[code_point] = static_cast<char>(b);
    }
    return table;
  }();
  std::string out;
  for (size_t at = 0; at < utf8.size();) {
    char32_t code_point = 0;
    const size_t length = Utf8Sequence(utf8, at, &code_point);
    if (length == 0) return std::nullopt;
    if (code_point < 0x80) {
      out += static_cast<char>(code_point);
    } else {
      const auto found = bytes.find(code_point);
      if (found == bytes.end()) return std::nullopt;
      out += found->second;
    }
    at += length;
  }
  return out;
}

// Exceptions from ParsePack pass through to the caller. For a command line it can read, `err`
// stays empty, as no step writes to it.
PackOutcome PredictPack(const PackScene& scene) {
  PackOutcome outcome;
  PackRun(scene, outcome).Go();
  return outcome;
}

}  // namespace model
