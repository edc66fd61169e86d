/*
 * Runs the extractor on one input in a private folder and judges the result from two sides, the
 * files on disk and the transcript. RunInFolder makes the run with the working folder and the
 * file-size limit changed for its duration; CheckSurroundings and CheckTranscript then look at
 * what it left. The checks return "" or a sentence naming the first problem found. The transcript
 * check parses the input again with the pak reader and consumes the text from front to back. Runs
 * in one process share the sandbox, so each must leave the scratch folder empty for the next.
 */
#include "fuzz/extract_in_scratch.h"

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <set>
#include <vector>

#include "console/console.h"
#include "console/shared_texts.h"
#include "extractor/run.h"
#include "extractor/transcript.h"
#include "pak/byte_source.h"
#include "pak/directory_reader.h"
#include "pak/header.h"
#include "platform/entry_names.h"
#include "platform/process.h"
#include "tests/support/recording_sink.h"

namespace fuzz {

namespace {

namespace fs = std::filesystem;

constexpr char kArchiveName[] = "a.pak";
// The archive's name without its extension, which is where the extractor unpacks it; change both
// names together.
constexpr char kOutputFolder[] = "a";
constexpr char kSentinelText[] = "must never change\n";

// A file that cannot be opened reads as "", so a lost sentinel shows up as a changed one.
std::string ReadFile(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

void WriteFile(const fs::path& path, const std::string& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

// Names directly inside `folder`, not below it. A set, because directory iteration has no fixed
// order.
std::set<std::string> Names(const fs::path& folder) {
  std::set<std::string> names;
  for (const auto& entry : fs::directory_iterator(folder)) {
    names.insert(entry.path().filename().string());
  }
  return names;
}

// The sandbox, made once per process and removed at its end:
//   base/sentinel.txt, base/sentinel/inside.txt, base/work/ (the scratch).
struct Sandbox {
  Sandbox() {
    const char* tmp = std::getenv("TMPDIR");
    // An empty TMPDIR counts as unset.
    std::string pattern = std::string(tmp && *tmp ? tmp : "/tmp") + "/quorvane-scratch-XXXXXX";
    // mkdtemp replaces the X's in place, so `pattern` holds the real folder name afterwards.
    if (::mkdtemp(pattern.data()) == nullptr) std::abort();
    base = pattern;
    work = base / "work";
    fs::create_directory(work);
    fs::create_directory(base / "sentinel");
    WriteFile(base / "sentinel.txt", kSentinelText);
    WriteFile(base / "sentinel" / "inside.txt", kSentinelText);
    // What the program itself does at start: a file-size limit must fail
    // the one write, not end the process.
    platform::PrepareProcess();
  }
  ~Sandbox() {
    // With an error code remove_all reports a failure instead of throwing, which in a destructor
    // would end the process.
    std::error_code ignored;
    fs::remove_all(base, ignored);
  }
  fs::path base;
  fs::path work;
};

Sandbox& TheSandbox() {
  static Sandbox sandbox;
  return sandbox;
}

std::string RunInFolder(const fs::path& folder) {
  // A descriptor for the current folder, so that fchdir can come back to it without relying on its
  // path.
  const int previous = ::open(".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (previous < 0 || ::chdir(folder.c_str()) != 0) std::abort();
  struct rlimit saved;
  ::getrlimit(RLIMIT_FSIZE, &saved);
  // Just the soft limit is lowered: the hard limit stays, so the saved value can be restored
  // without privileges. A soft limit already below kOutputFileLimit is kept.
  struct rlimit capped = saved;
  if (capped.rlim_cur == RLIM_INFINITY || capped.rlim_cur > kOutputFileLimit) {
    capped.rlim_cur = kOutputFileLimit;
  }
  ::setrlimit(RLIMIT_FSIZE, &capped);

  testing_support::RecordingSink sink;
  {
    console::Console console(sink);
    // One console takes both the transcript and the errors, so a failure report lands in the text
    // at the point where the run ended.
    extractor::Run({kArchiveName}, console, console);
    console.Flush();
  }

  ::setrlimit(RLIMIT_FSIZE, &saved);
  // The caller deletes the scratch folder next, so the process must not still be standing in it.
  if (::fchdir(previous) != 0) std::abort();
  ::close(previous);
  return sink.Text();
}

// Everything under `root`, which must be folders and regular files only.
std::string CheckOutputTree(const fs::path& root) {
  // symlink_status does not follow links, so a link in the folder's place is judged as a link,
  // even a dangling one. A missing folder is fine: a rejected archive, for one, has nothing to
  // unpack.
  if (!fs::exists(fs::symlink_status(root))) return "";
  if (!fs::is_directory(fs::symlink_status(root))) return "the output folder is not a folder";
  for (const auto& entry : fs::recursive_directory_iterator(root)) {
    const fs::file_status status = entry.symlink_status();
    if (!fs::is_directory(status) && !fs::is_regular_file(status)) {
      return "unexpected kind of file in the output: " + entry.path().string();
    }
    // rfind with position 0 tests for a prefix without searching the rest of the name.
    if (entry.path().filename().string().rfind(".quorvane-", 0) == 0) {
      return "temporary file left behind: " + entry.path().string();
    }
  }
  return "";
}

// Moves `text` past `expected`, or leaves it untouched on a mismatch, so alternatives can be tried
// one after another. In a chain of && the parts already matched stay consumed.
bool Consume(std::string_view& text, std::string_view expected) {
  if (text.substr(0, expected.size()) != expected) return false;
  text.remove_prefix(expected.size());
  return true;
}

// Skips a run of digits and fails if there is none; the value itself is not looked at.
bool ConsumeNumber(std::string_view& text) {
  size_t digits = 0;
  while (digits < text.size() && text[digits] >= '0' && text[digits] <= '9') ++digits;
  text.remove_prefix(digits);
  return digits != 0;
}

// One entry's outcome, up to and including its line end.
std::string CheckOutcome(std::string_view& text, const pak::TPAKItem& item) {
  const bool unsafe = platform::IsUnsafeEntryName(item.Name);
  if (Consume(text, "unsafe path. skip\r\n")) {
    return unsafe ? "" : "a safe name reported unsafe";
  }
  // Tested before the folder and data outcomes, because an unsafe name must be skipped whatever
  // kind of entry it belongs to.
  if (unsafe) return "an unsafe name was not skipped";
  if (Consume(text, "directory. skip\r\n")) {
    return pak::IsFolderEntry(item) ? "" : "a file entry reported as a folder";
  }
  // A folder entry whose folder could not be made gets a write error.
  if (pak::IsFolderEntry(item) && text.rfind("write error. ", 0) != 0) {
    return "a folder entry reported as neither a folder nor a write error";
  }
  if (Consume(text, "done\r\n")) return "";
  // The total must equal the entry's declared Size; the count before it may be any number, since
  // it depends on where the data broke off.
  if (Consume(text, "damaged data. ")) {
    // An earlier entry of the same place (a name given twice, or a folder
    // entry) stands there, and a damaged one keeps it.
    if (ConsumeNumber(text) && Consume(text, " of " + std::to_string(item.Size) + " bytes") &&
        (Consume(text, " written\r\n") || Consume(text, ". old file kept\r\n"))) {
      return "";
    }
    return "malformed damaged-data line";
  }
  if (Consume(text, "write error. ")) {
    // The reason's wording is not compared; it just has to be non-empty and end with CR LF, which
    // the +2 below steps over.
    const size_t end = text.find("\r\n");
    if (end == std::string_view::npos || end == 0) return "write error without a reason";
    text.remove_prefix(end + 2);
    return "";
  }
  return "entry line without an outcome";
}

std::string CheckTranscript(const std::string& input, const std::string& transcript) {
  std::string_view text = transcript;
  // No line end after the name: the method, or the words for a non-archive, follow on the same
  // line.
  if (!Consume(text, extractor::BannerLine() + "\r\n") ||
      !Consume(text, std::string(extractor::kArchiveStart) + kArchiveName)) {
    return "transcript does not start with the banner and the archive's name";
  }
  pak::MemoryByteSource archive(std::vector<uint8_t>(input.begin(), input.end()));
  pak::TPAKHeader header;
  if (!pak::CheckHeader(archive, header)) {
    return Consume(text, std::string(extractor::kNotArchive) + "\r\n") && text.empty()
               ? ""
               : "rejected archive with a wrong line";
  }
  if (!Consume(text, console::MethodText(header.Method) + "\r\n")) return "wrong method line";
  const pak::DirectoryResult directory = pak::ReadDirectory(archive, header);
  if (directory.status == pak::DirectoryStatus::kRangeError ||
      directory.status == pak::DirectoryStatus::kOutOfMemory) {
    // Just the start of the report is compared; what follows it is not checked.
    return Consume(text, "Exception ") ? "" : "fatal directory without a failure report";
  }
  if (directory.status == pak::DirectoryStatus::kDamaged) {
    return Consume(text, std::string(extractor::kDamagedDirectory) + "\r\n") && text.empty()
               ? ""
               : "damaged directory with a wrong line";
  }
  const int64_t count = static_cast<int64_t>(directory.items.size());
  for (int64_t j = 0; j < count; ++j) {
    const pak::TPAKItem& item = directory.items[static_cast<size_t>(j)];
    // Entries are numbered from 1 in the transcript, so item 0 of 4 is expected as entry 1 of 4.
    if (!Consume(text, console::ProgressText(j + 1, count, item.Name))) {
      return "missing progress text of entry " + std::to_string(j + 1);
    }
    // Running out of memory inside an entry ends the run with a report.
    if (Consume(text, "Exception ")) return "";
    const std::string problem = CheckOutcome(text, item);
    if (!problem.empty()) return problem + " (entry " + std::to_string(j + 1) + ")";
  }
  return text.empty() ? "" : "text after the last entry";
}

std::string CheckSurroundings(const Sandbox& sandbox, const std::string& input) {
  // Comparing whole sets catches a file that vanished as well as one that appeared.
  if (Names(sandbox.base) != std::set<std::string>{"sentinel.txt", "sentinel", "work"}) {
    return "something appeared or vanished beside the scratch folder";
  }
  if (ReadFile(sandbox.base / "sentinel.txt") != kSentinelText ||
      Names(sandbox.base / "sentinel") != std::set<std::string>{"inside.txt"} ||
      ReadFile(sandbox.base / "sentinel" / "inside.txt") != kSentinelText) {
    return "a sentinel changed";
  }
  std::set<std::string> work = Names(sandbox.work);
  // The output folder is optional, so it is taken out before the comparison; its contents are
  // checked last.
  work.erase(kOutputFolder);
  if (work != std::set<std::string>{kArchiveName}) {
    return "something appeared in the scratch folder outside the output folder";
  }
  if (ReadFile(sandbox.work / kArchiveName) != input) return "the archive was changed";
  return CheckOutputTree(sandbox.work / kOutputFolder);
}

}  // namespace

std::string ExtractInScratch(const uint8_t* data, size_t size) {
  Sandbox& sandbox = TheSandbox();
  const std::string input(reinterpret_cast<const char*>(data), size);
  // Written before the file-size limit is lowered, so an input above 64 KiB still arrives whole.
  WriteFile(sandbox.work / kArchiveName, input);

  const std::string transcript = RunInFolder(sandbox.work);

  std::string problem = CheckSurroundings(sandbox, input);
  // Harm on disk is reported first; the transcript is examined only if the files are in order.
  if (problem.empty()) problem = CheckTranscript(input, transcript);
  std::error_code ignored;
  fs::remove_all(sandbox.work, ignored);
  fs::create_directory(sandbox.work);
  return problem;
}

}  // namespace fuzz
