#include "tests/model/model_outcome.h"

#include <cstdio>
#include <optional>

#include "tests/model/model_archive.h"
#include "tests/model/model_command_line.h"
#include "tests/model/model_names.h"

namespace model {
namespace {

using e2e::kFolder;
using e2e::Tree;

const char kBanner[] =
    "Dolmrath PAK Archives Extractor v1.0 by Tarnquill [https://quorvane.example/]";
const char kNotArchive[] = "not Dolmrath PAK archive";

const char kDamagedDirectory[] = "damaged directory. skip";

bool IsLink(const std::string& what) { return what.compare(0, 12, "<symlink to ") == 0; }
bool IsFile(const std::string& what) {
  return what != kFolder && !IsLink(what) && what != "<special>";
}

std::string MethodText(uint8_t method) { return method == kZlib ? " (zlib)" : " (store)"; }

// Why a damaged directory is, as -t, -l and --json say it.
std::string CutShort(const std::string& file) {
  const uint64_t missing = MissingDirectoryBytes(file);
  if (missing == 0) return "";
  return " (cut short: the directory ends at least " + std::to_string(missing) +
         " bytes past the end of the file)";
}

std::string Join(const std::string& folder, const std::string& name) {
  return folder.empty() ? name : folder + "/" + name;
}

// The entry's outcomes that count as gone through.
bool WentThrough(const std::string& ending) {
  return ending == "done" || ending.compare(0, 6, "done. ") == 0 || ending == "directory. skip" ||
         ending == "ok" || ending == "exists. skip";
}

// A \uXXXX escape of one UTF-16 code unit.
std::string JsonEscape(char32_t unit) {
  char escape[16];
  std::snprintf(escape, sizeof escape, "\\u%04X", static_cast<unsigned>(unit));
  return escape;
}

// JSON text: every valid UTF-8 character as it is but for `"`, `\` and the
// code points a terminal is not shown as they are (controls, format
// characters, private use, unassigned ones...), which are escaped, those
// above U+FFFF as a surrogate pair; a byte that is not part of valid UTF-8
// becomes U+FFFD.
std::string Json(const std::string& bytes) {
  std::string out;
  for (size_t at = 0; at < bytes.size();) {
    char32_t code_point = 0;
    const size_t length = Utf8Sequence(bytes, at, &code_point);
    if (length == 0) {
      out += "\xEF\xBF\xBD";
      ++at;
      continue;
    }
    if (code_point == '"') {
      out += "\\\"";
    } else if (code_point == '\\') {
      out += "\\\\";
    } else if (!ShownOnTerminal(code_point)) {
      if (code_point > 0xFFFF) {
        out += JsonEscape(0xD800 + ((code_point - 0x10000) >> 10));
        out += JsonEscape(0xDC00 + ((code_point - 0x10000) & 0x3FF));
      } else {
        out += JsonEscape(code_point);
      }
    } else {
      out += bytes.substr(at, length);
    }
    at += length;
  }
  return out;
}

bool ValidUtf8(const std::string& bytes) {
  char32_t code_point = 0;
  for (size_t at = 0; at < bytes.size();) {
    const size_t length = Utf8Sequence(bytes, at, &code_point);
    if (length == 0) return false;
    at += length;
  }
  return true;
}

std::string Hex(const std::string& bytes) {
  std::string out;
  for (char c : bytes) {
    char hex[4];
    std::snprintf(hex, sizeof hex, "%02x", static_cast<uint8_t>(c));
    out += hex;
  }
  return out;
}

std::string JsonField(const std::string& field, const std::string& bytes) {
  std::string out = "\"" + field + "\":\"" + Json(bytes) + "\"";
  if (!ValidUtf8(bytes)) out += ",\"" + field + "_hex\":\"" + Hex(bytes) + "\"";
  return out;
}

class Run {
 public:
  Run(const Scene& scene, Outcome& outcome) : scene_(scene), o_(outcome) {}

  void Go() {
    o_.after = scene_.before;
    options_ = ParseCommandLine(
        scene_.arguments, [&](const std::string& name) { return scene_.before.count(name) != 0; });
    if (options_.bundle) o_.decisions.insert("D3");
    if (!options_.error.empty()) {
      if (options_.error.find("to name a file") != std::string::npos) o_.decisions.insert("D3");
      o_.usage_error = true;
      o_.exit_code = 1;
      o_.out = options_.error + "\r\n";
      FinishLeftAlone();
      return;
    }
    // With -p standard output carries the entries' bytes, with -0 their
    // names: the transcript goes to standard error then.
    transcript_ = options_.to_stdout || options_.null ? &o_.err : &o_.out;
    // The outputs meant for pipelines end their lines as the system does;
    // the transcript of an extraction to files keeps CR LF.
    eol_ = options_.list || options_.json || options_.test || options_.to_stdout ? "\n" : "\r\n";
    escape_names_ = scene_.stdout_terminal && !options_.to_stdout && !options_.null;
    if (options_.json) {
      PrintJson();
      FinishLeftAlone();
      return;
    }
    if (!options_.quiet && !options_.null) *transcript_ += kBanner + eol_;
    // -C names a folder that must be there.
    if (!options_.folder.empty()) {
      const auto folder = scene_.before.find(options_.folder);
      const std::string why = folder == scene_.before.end() ? "No such file or directory"
                              : folder->second != kFolder   ? "Not a directory"
                                                            : "";
      if (!why.empty()) {
        *transcript_ +=
            "Error: cannot use the folder " + Shown(options_.folder) + ". " + why + eol_;
        o_.exit_code = 1;
        FinishLeftAlone();
        return;
      }
    }
    for (const std::string& name : options_.names) {
      bool any_archive = false;
      const std::vector<std::string> matches = Matches(name);
      for (const std::string& match : matches) {
        std::string head = "Archive: " + Shown(match);
        const std::string& file = scene_.before.at(match);
        ReadArchive checked;
        if (IsFile(file) && ReadChecked(file, &checked) == ArchiveState::kDamagedDirectory) {
          // Nothing of it is read; its line shows the archive's, even
          // where that is not shown otherwise (-q, -0).
          any_archive = true;
          failed_ = true;
          *transcript_ += head + MethodText(checked.method) + eol_ + kDamagedDirectory +
                          (options_.list || options_.test ? CutShort(file) : "") + eol_;
          continue;
        }
        const std::optional<ReadArchive> archive = ArchiveAt(match);
        if (!archive) {
          // Only -t and -l say why; an extraction keeps its old line.
          const std::string why =
              options_.list || options_.test ? " (" + WhyNotRead(match) + ")" : "";
          Print(head + " " + kNotArchive + why + eol_, false);
          continue;
        }
        any_archive = true;
        head += std::string(" (") + (archive->method == kZlib ? "zlib" : "store") + ")" + eol_;
        if (options_.list) {
          List(head, *archive);
        } else {
          Entries(head, match, *archive);
        }
      }
      // A name that matched only files that are no archives has its
      // lines already; one that matched nothing says so.
      if (matches.empty()) Print("0 files found (" + Shown(name) + ")" + eol_, false);
      if (!any_archive) not_found_ = true;
    }
    for (const std::string& pattern : UnmatchedPatterns()) {
      *transcript_ += "Pattern '" + Shown(pattern) + "' matched no entry" + eol_;
    }
    o_.exit_code = failed_ ? 2 : not_found_ || !UnmatchedPatterns().empty() ? 3 : 0;
    FinishLeftAlone();
  }

 private:
  std::string Shown(const std::string& text) {
    if (!escape_names_) return text;
    for (char c : text) {
      if (static_cast<uint8_t>(c) >= 0x80) o_.decisions.insert("D4");
    }
    return TerminalText(text);
  }

  // Whether the entry is taken; notes where the name in the archive would
  // be judged otherwise than its place.
  bool TakenHere(const Record& r) {
    const Place place = PlaceOf(r.name);
    // An include pattern is matched by an entry's place even where an
    // exclude pattern then leaves the entry out.
    for (const std::string& pattern : options_.includes) {
      if (PatternMatches(pattern, place.pattern_name)) matched_includes_.insert(pattern);
    }
    const bool taken = Taken(place, options_.includes, options_.excludes);
    Place raw;
    raw.pattern_name = r.name;
    if (Taken(raw, options_.includes, options_.excludes) != taken) o_.decisions.insert("D1");
    return taken;
  }

  // Under --quiet (and -0) only what did not go through is printed.
  void Print(const std::string& text, bool went_through) {
    if (!(options_.quiet || options_.null) || !went_through) *transcript_ += text;
  }

  std::vector<std::string> Matches(const std::string& name) const {
    if (name.find_first_of("*?") == std::string::npos) {
      if (scene_.before.count(name) != 0) return {name};
      return {};
    }
    std::vector<std::string> matches;
    for (const auto& [path, what] : scene_.before) {
      if (path.find('/') == std::string::npos && Masked(name, path)) matches.push_back(path);
    }
    return matches;
  }

  static bool Masked(const std::string& mask, const std::string& name) {
    // Masks in the generator match at the top of the working folder only,
    // and the model takes `*` and `?` there as the patterns of -i do.
    return PatternMatches(mask, name);
  }

  // The -i patterns that matched no entry of any archive read, in the
  // order given.
  std::vector<std::string> UnmatchedPatterns() const {
    std::vector<std::string> unmatched;
    for (const std::string& pattern : options_.includes) {
      if (matched_includes_.count(pattern) == 0) unmatched.push_back(pattern);
    }
    return unmatched;
  }

  // Why the file at `path` is no archive that can be read.
  std::string WhyNotRead(const std::string& path) const {
    const std::string& what = scene_.before.at(path);
    if (what == kFolder) return "not a file";
    return WhyNotArchive(what);
  }

  std::optional<ReadArchive> ArchiveAt(const std::string& path) const {
    const std::string& what = scene_.before.at(path);
    if (what == kFolder || IsLink(what)) return std::nullopt;
    std::optional<ReadArchive> archive = Read(what);
    // The names are converted before anything looks at them.
    if (archive && options_.cp1252) {
      for (Record& r : archive->records) r.name = Cp1252ToUtf8(r.name);
    }
    return archive;
  }

  std::string OutputFolder(const std::string& archive_name) const {
    const size_t dot = archive_name.rfind('.');
    const std::string stem = archive_name.substr(0, dot);
    return Join(options_.folder, stem);
  }

  // Makes the folders `parts` below the root, from the outermost: the
  // reason of the first that cannot be, or "".
  // `real` is where they are, a link to a folder followed.
  std::string MakeFolders(const std::vector<std::string>& parts, std::string& real) {
    std::string path;
    for (const std::string& part : parts) {
      path = Join(path, part);
      if (part.size() > 255) return "File name too long";
      auto at = o_.after.find(path);
      if (at != o_.after.end() && IsLink(at->second)) {
        // A folder already there is used as it is, a link to one too.
        const std::string target = Resolved(path, at->second.substr(12, at->second.size() - 13));
        const auto folder = o_.after.find(target);
        if (folder == o_.after.end() || folder->second != kFolder) return "Not a directory";
        path = target;
        continue;
      }
      if (at == o_.after.end()) {
        o_.after[path] = kFolder;
      } else if (at->second != kFolder) {
        return "Not a directory";
      }
    }
    real = path;
    return "";
  }

  // Where the link at `path` to `target` leads, in the tree's terms (the
  // generator's links to folders are relative and go up, then down).
  static std::string Resolved(const std::string& path, std::string target) {
    std::string folder = path.substr(0, path.rfind('/') == std::string::npos ? 0 : path.rfind('/'));
    while (target.compare(0, 3, "../") == 0) {
      target.erase(0, 3);
      const size_t slash = folder.rfind('/');
      folder = slash == std::string::npos ? "" : folder.substr(0, slash);
    }
    return Join(folder, target);
  }

  void Entries(const std::string& head, const std::string& archive_path,
               const ReadArchive& archive) {
    bool head_printed = false;
    const auto print_head = [&](bool went_through) {
      if (head_printed) return;
      if (options_.quiet && went_through) return;
      *transcript_ += head;
      head_printed = true;
    };
    print_head(true);
    std::vector<const Record*> taken;
    for (const Record& r : archive.records) {
      if (TakenHere(r)) taken.push_back(&r);
    }
    const std::string& file = scene_.before.at(archive_path);
    const std::string output = OutputFolder(archive_path);
    std::vector<std::string> output_parts;
    for (size_t from = 0;;) {
      const size_t slash = output.find('/', from);
      output_parts.push_back(output.substr(from, slash - from));
      if (slash == std::string::npos) break;
      from = slash + 1;
    }
    for (size_t k = 0; k < taken.size(); ++k) {
      const Record& r = *taken[k];
      const std::string ending = Entry(r, file, archive.method, output_parts);
      const bool through = WentThrough(ending);
      if (!through) failed_ = true;
      print_head(through);
      Print("[" + std::to_string(k + 1) + "/" + std::to_string(taken.size()) + "] " +
                Shown(r.name) + "..." + ending + eol_,
            through);
    }
  }

  std::string Damaged(const EntryData& data, const Record& r, const char* tail) const {
    return "damaged data. " + std::to_string(data.bytes.size()) + " of " + std::to_string(r.size) +
           " bytes" + tail;
  }

  std::string Entry(const Record& r, const std::string& file, uint8_t method,
                    std::vector<std::string> folders) {
    const Place place = PlaceOf(r.name);
    if (place.unsafe) return "unsafe path. skip";
    const EntryData data = ReadEntryData(file, method, r);
    if (options_.test) {
      if (data.folder || data.sound) return "ok";
      return Damaged(data, r, "");
    }
    if (options_.to_stdout) {
      if (data.folder) return "directory. skip";
      if (scene_.stdout_terminal) o_.decisions.insert("D5");
      o_.out += scene_.stdout_terminal ? TerminalData(data.bytes) : data.bytes;
      return data.sound ? "done" : Damaged(data, r, " written");
    }
    std::vector<std::string> parts = place.parts;
    std::string last;
    if (!place.names_folder && !parts.empty()) {
      last = parts.back();
      parts.pop_back();
    }
    folders.insert(folders.end(), parts.begin(), parts.end());
    std::string real;
    const std::string reason = MakeFolders(folders, real);
    if (!reason.empty()) return "write error. " + reason;
    if (data.folder) return "directory. skip";
    // A file entry whose name names a folder: its folder is made like any
    // other on the way, and no file can be.
    if (place.names_folder) return "write error. Is a directory";
    const std::string path = Join(real, last);
    const auto there = o_.after.find(path);
    if (there != o_.after.end()) {
      if (options_.keep) return "exists. skip";
      if (!data.sound) {
        o_.decisions.insert("D2");
        return Damaged(data, r, ". old file kept");
      }
      if (there->second == kFolder) return "write error. Is a directory";
      // Only a plain file (no link, no other name) holding the entry's
      // bytes is left as it is.
      if (there->second == data.bytes && !IsLink(there->second) &&
          scene_.other_names.count(path) == 0) {
        return "done";
      }
      std::string backed_up;
      // Only a file or a link is renamed: a named pipe has nothing to keep.
      if (options_.backup && there->second != "<special>") {
        const std::string backup = FreeBackupName(path);
        const std::string backup_name = backup.substr(backup.rfind('/') + 1);
        if (backup_name.size() > 255) return "write error. File name too long";
        o_.after[backup] = there->second;
        backed_up = ". old file renamed to " + Shown(backup_name);
      }
      there->second = data.bytes;
      replaced_.insert(path);
      return "done" + backed_up;
    }
    if (last.size() > 255) return "write error. File name too long";
    o_.after[path] = data.bytes;
    replaced_.insert(path);
    return data.sound ? "done" : Damaged(data, r, " written");
  }

  // The first of path~, path~2~, path~3~, ... that nothing is at, or the
  // first that is too long a name to be there.
  std::string FreeBackupName(const std::string& path) const {
    for (unsigned number = 1;; ++number) {
      const std::string name = number == 1 ? path + "~" : path + "~" + std::to_string(number) + "~";
      if (o_.after.count(name) == 0 || name.size() - (name.rfind('/') + 1) > 255) return name;
    }
  }

  // -0: each name taken, up to its first 0 byte, and a 0 byte after it.
  void ListNames(const ReadArchive& archive) {
    for (const Record& r : archive.records) {
      if (!TakenHere(r)) continue;
      const std::string name = r.name.substr(0, r.name.find('\0'));
      o_.out += (scene_.stdout_terminal ? TerminalText(name) : name) + std::string(1, '\0');
    }
  }

  void List(const std::string& head, const ReadArchive& archive) {
    if (options_.null) return ListNames(archive);
    // A listing always goes through; quietly only its table is printed.
    Print(head, true);
    std::string table = "      Size      Packed  Saved  Name" + eol_;
    const std::string rule = "----------  ----------  -----  ----" + eol_;
    table += rule;
    unsigned long long size = 0, packed = 0, count = 0;
    for (const Record& r : archive.records) {
      if (!TakenHere(r)) continue;
      char line[64];
      if (r.size == 0 || r.packed_size == 0) {
        std::snprintf(line, sizeof line, "%10u  %10u  %5s  ", r.size, r.packed_size, "dir");
      } else {
        std::snprintf(line, sizeof line, "%10u  %10u  %4.0f%%  ", r.size, r.packed_size,
                      100.0 - 100.0 * r.packed_size / r.size);
      }
      table += line + Shown(r.name) + eol_;
      size += r.size;
      packed += r.packed_size;
      ++count;
    }
    table += rule;
    char total[96];
    if (size == 0) {
      std::snprintf(total, sizeof total, "%10llu  %10llu  %5s  ", size, packed, "-");
    } else {
      std::snprintf(total, sizeof total, "%10llu  %10llu  %4.0f%%  ", size, packed,
                    100.0 - 100.0 * static_cast<double>(packed) / static_cast<double>(size));
    }
    table += total + std::to_string(count) + (count == 1 ? " entry" : " entries") + eol_;
    *transcript_ += table;
  }

  void PrintJson() {
    std::string records;
    std::string missing;
    for (const std::string& name : options_.names) {
      bool any_archive = false;
      for (const std::string& match : Matches(name)) {
        const size_t slash = match.rfind('/');
        std::string record = "{" + JsonField("archive", match.substr(slash + 1)) + "," +
                             JsonField("path", match) + ",";
        const std::string& file = scene_.before.at(match);
        ReadArchive checked;
        if (IsFile(file) && ReadChecked(file, &checked) == ArchiveState::kDamagedDirectory) {
          any_archive = true;
          failed_ = true;
          const std::string cut = CutShort(file);
          record += std::string("\"method\":\"") + (checked.method == kZlib ? "zlib" : "store") +
                    "\",\"error\":\"" + kDamagedDirectory + "\"" +
                    (cut.empty() ? "" : ",\"reason\":\"" + cut.substr(2, cut.size() - 3) + "\"") +
                    "}";
          records += (records.empty() ? "" : ",") + record + "\n";
          continue;
        }
        const std::optional<ReadArchive> archive = ArchiveAt(match);
        if (!archive) {
          record += std::string("\"error\":\"") + kNotArchive + "\",\"reason\":\"" +
                    Json(WhyNotRead(match)) + "\"}";
        } else {
          any_archive = true;
          record += std::string("\"method\":\"") + (archive->method == kZlib ? "zlib" : "store") +
                    "\",\"entries\":[";
          bool first = true;
          for (const Record& r : archive->records) {
            if (!TakenHere(r)) continue;
            record += first ? "\n" : ",\n";
            first = false;
            const bool folder = r.size == 0 || r.packed_size == 0;
            record += "{" + JsonField("name", r.name) + ",\"size\":" + std::to_string(r.size) +
                      ",\"packed_size\":" + std::to_string(r.packed_size) +
                      ",\"offset\":" + std::to_string(r.offset) +
                      ",\"folder\":" + (folder ? "true" : "false") + "}";
          }
          record += "]}";
        }
        records += (records.empty() ? "" : ",") + record + "\n";
      }
      if (!any_archive) {
        missing += (missing.empty() ? "\"" : ",\"") + Json(name) + "\"";
        not_found_ = true;
      }
    }
    std::string unmatched;
    for (const std::string& pattern : UnmatchedPatterns()) {
      unmatched += (unmatched.empty() ? "\"" : ",\"") + Json(pattern) + "\"";
    }
    o_.out = "{\"archives\":[\n" + records + "],\"not_found\":[" + missing + "]" +
             (options_.includes.empty() ? "" : ",\"unmatched_patterns\":[" + unmatched + "]") +
             "}\n";
    o_.exit_code = failed_ ? 2 : not_found_ || !UnmatchedPatterns().empty() ? 3 : 0;
  }

  void FinishLeftAlone() {
    for (const auto& [path, what] : scene_.before) {
      if (what == kFolder || IsLink(what)) continue;
      if (replaced_.count(path) == 0) o_.left_alone.insert(path);
    }
  }

  const Scene& scene_;
  Outcome& o_;
  Options options_;
  std::string* transcript_ = nullptr;
  std::string eol_;  // the line end of this run's transcript
  std::set<std::string> matched_includes_;
  bool escape_names_ = false;
  bool failed_ = false;
  bool not_found_ = false;
  std::set<std::string> replaced_;
};

}  // namespace

Outcome Predict(const Scene& scene) {
  Outcome outcome;
  Run(scene, outcome).Go();
  return outcome;
}

}  // namespace model
