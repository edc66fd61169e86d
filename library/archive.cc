// Opening an archive: its header and directory checked as `quorvane -t`
// checks them, and its entries as callers see them.
#include "quorvane/archive.h"

#include <new>
#include <utility>

#include "console/entry_words.h"
#include "core/archive.h"
#include "library/archive_state.h"
#include "library/caller_source.h"
#include "text/code_page_1252.h"

namespace quorvane {

namespace {

// Starts both messages Load gives for a directory it cannot use; only the words after it differ.
const std::string kDamagedDirectoryText = "damaged directory";

// An empty `what`, which is how a caller's source comes here, drops the prefix and its colon. With
// "a.pak" and "damaged directory" the result starts "a.pak: damaged directory", followed by what
// WithReason makes of `reason`.
std::string Described(const std::string& what, const std::string& text, const std::string& reason) {
  return (what.empty() ? "" : what + ": ") + text + console::WithReason(reason);
}

// Under kUtf8 the bytes pass through unchecked, so an entry's `name` may hold bytes that are not
// valid UTF-8.
std::string NameText(const std::string& bytes, NameRule rule) {
  return rule == NameRule::kCodePage1252 ? text::Cp1252ToUtf8(bytes) : bytes;
}

// Says why `archive` was refused, `what` naming it.
[[noreturn]] void ThrowRefused(const core::OpenOutcome& opened, const core::Archive& archive,
                               const std::string& what) {
  // Both callers come here only when the outcome is not kOpened; that case is listed beside
  // kNotArchive, and the two share the code after the switch.
  switch (opened.end) {
    case core::OpenEnd::kCannotOpen:
      throw FileError(Described(what, "cannot open. " + opened.message, ""), opened.error_number);
    case core::OpenEnd::kNotAFile:
      throw NotAnArchive(Described(what, console::kNotArchive, console::kArchiveNotAFile),
                         console::kArchiveNotAFile, false);
    case core::OpenEnd::kNotArchive:
    case core::OpenEnd::kOpened:
      break;
  }
  // The reason is worked out from what the failed opening left in `archive`. Its `bytes` is
  // dereferenced for the size, so it must be set whenever the outcome is kNotArchive.
  const std::string reason =
      console::NotArchiveReason(archive.verdict, archive.header, archive.bytes->Size());
  throw NotAnArchive(Described(what, console::kNotArchive, reason), reason, false);
}

// Reads the directory of `archive`, whose header is sound, `what` naming
// it in what is thrown.
std::shared_ptr<Archive::State> Load(core::Archive archive, const std::string& what,
                                     const OpenOptions& options) {
  // Fills archive.entries. Each status but kLoaded throws, so the code after the switch has the
  // whole list.
  const core::DirectoryOutcome directory = core::ReadEntries(archive);
  switch (directory.end) {
    case pak::DirectoryStatus::kLoaded:
      break;
    case pak::DirectoryStatus::kDamaged: {
      const std::string reason = console::DamagedDirectoryReason(directory.bytes);
      throw NotAnArchive(Described(what, kDamagedDirectoryText, reason), reason, true);
    }
    case pak::DirectoryStatus::kRangeError: {
      // The program stops with a range check error here, giving no
      // reason in brackets: no list can hold what the directory claims.
      throw NotAnArchive(
          Described(what, kDamagedDirectoryText + ": a count or name length no list can have", ""),
          "", true);
    }
    case pak::DirectoryStatus::kOutOfMemory:
      throw OutOfMemory(Described(what, "out of memory reading the directory", ""));
  }
  // The copies of names and the lookup table need memory of their own beyond what ReadEntries
  // took; running out here is reported in the same words as running out there.
  try {
    auto state = std::make_shared<Archive::State>();
    state->bytes = std::move(archive.bytes);
    state->method = archive.header.Method;
    state->names = options.names;
    // `what` doubles as the path: it is the file's path for one Open and empty for the other.
    state->path = what;
    state->items = std::move(archive.entries);
    state->entries.reserve(state->items.size());
    for (size_t i = 0; i < state->items.size(); ++i) {
      const pak::TPAKItem& item = state->items[i];
      Entry entry;
      // The index is the position in both `items` and `entries`, which lets Find go straight from
      // the table to the entry.
      entry.index = i;
      entry.name_bytes = item.Name;
      entry.name = NameText(item.Name, options.names);
      entry.size = item.Size;
      entry.packed_size = item.PackedSize;
      entry.is_folder = pak::IsFolderEntry(item);
      state->entries.push_back(std::move(entry));
    }
    // Runs only once `entries` is complete, because the keys are views of its strings and moving
    // an entry could leave a view dangling. A later entry overwrites an earlier index: with
    // "twice" at 2 and 3, the table gives 3.
    for (const Entry& entry : state->entries) state->last_by_name[entry.name_bytes] = entry.index;
    return state;
  } catch (const std::bad_alloc&) {
    throw OutOfMemory(Described(what, "out of memory reading the directory", ""));
  }
}

}  // namespace

Archive Archive::Open(const std::string& path, const OpenOptions& options) {
  core::Archive archive;
  const core::OpenOutcome opened = core::OpenArchive(path, archive);
  if (!opened.Is(core::OpenEnd::kOpened)) ThrowRefused(opened, archive, path);
  return Archive(Load(std::move(archive), path, options));
}

Archive Archive::Open(std::shared_ptr<RandomAccessSource> source, const OpenOptions& options) {
  // Tested before the source is wrapped, so a null pointer ends as an Error here.
  if (source == nullptr) throw Error("no source to open");
  core::Archive archive;
  const core::OpenOutcome opened =
      core::ExamineArchive(std::make_unique<CallerSource>(std::move(source)), archive);
  if (!opened.Is(core::OpenEnd::kOpened)) ThrowRefused(opened, archive, "");
  return Archive(Load(std::move(archive), "", options));
}

Archive::Archive(std::shared_ptr<const State> state) : state_(std::move(state)) {}
Archive::Archive(Archive&&) noexcept = default;
Archive& Archive::operator=(Archive&&) noexcept = default;
Archive::~Archive() = default;

// The cast relies on Method having the same numbers as the header's method byte.
Method Archive::method() const { return static_cast<Method>(state_->method); }
const std::vector<Entry>& Archive::entries() const { return state_->entries; }

// Compares raw bytes, whatever NameRule was chosen. The pointer is into the shared state and lasts
// as long as that state does.
const Entry* Archive::Find(std::string_view name_bytes) const {
  const auto found = state_->last_by_name.find(name_bytes);
  return found == state_->last_by_name.end() ? nullptr : &state_->entries[found->second];
}

// The throwing form of Find, with the same rule for duplicates and the same lifetime for what it
// returns.
const Entry& Archive::GetEntry(std::string_view name_bytes) const {
  const Entry* entry = Find(name_bytes);
  if (entry == nullptr) throw EntryNotFound("no entry named " + std::string(name_bytes));
  return *entry;
}

}  // namespace quorvane
