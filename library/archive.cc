// Opening an archive: its header and directory checked as `quorvane -t`
// checks them, and its entries as callers see them.
#include "quorvane/archive.h"

#include <new>
#include <utility>

#include "extractor/transcript.h"
#include "library/archive_state.h"
#include "library/caller_source.h"
#include "pak/archive_file.h"
#include "pak/directory_reader.h"
#include "pak/header.h"
#include "text/code_page_1252.h"

namespace quorvane {

namespace {

// "not Dolmrath PAK archive" without the space the transcript puts before it.
const std::string kNotArchiveText = std::string(extractor::kNotArchive).substr(1);
const std::string kDamagedDirectoryText = "damaged directory";

std::string Described(const std::string& what, const std::string& text, const std::string& reason) {
  return (what.empty() ? "" : what + ": ") + text + extractor::WithReason(reason);
}

std::string NameText(const std::string& bytes, NameRule rule) {
  return rule == NameRule::kCodePage1252 ? text::Cp1252ToUtf8(bytes) : bytes;
}

// Reads the header and the directory of `bytes`, `what` naming them in
// what is thrown.
std::shared_ptr<Archive::State> Load(std::unique_ptr<pak::ByteSource> bytes,
                                     const std::string& what, const OpenOptions& options) {
  pak::TPAKHeader header;
  const pak::HeaderVerdict verdict = pak::ExamineHeader(*bytes, header);
  if (verdict != pak::HeaderVerdict::kArchive) {
    const std::string reason = extractor::NotArchiveReason(verdict, header, bytes->Size());
    throw NotAnArchive(Described(what, kNotArchiveText, reason), reason, false);
  }
  pak::DirectoryResult directory = pak::ReadDirectory(*bytes, header);
  switch (directory.status) {
    case pak::DirectoryStatus::kLoaded:
      break;
    case pak::DirectoryStatus::kDamaged: {
      const std::string reason = extractor::DamagedDirectoryReason(directory.missing_bytes);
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
  try {
    auto state = std::make_shared<Archive::State>();
    state->bytes = std::move(bytes);
    state->method = header.Method;
    state->names = options.names;
    state->path = what;
    state->items = std::move(directory.items);
    state->entries.reserve(state->items.size());
    for (size_t i = 0; i < state->items.size(); ++i) {
      const pak::TPAKItem& item = state->items[i];
      Entry entry;
      entry.index = i;
      entry.name_bytes = item.Name;
      entry.name = NameText(item.Name, options.names);
      entry.size = item.Size;
      entry.packed_size = item.PackedSize;
      entry.is_folder = pak::IsFolderEntry(item);
      state->entries.push_back(std::move(entry));
    }
    for (const Entry& entry : state->entries) state->last_by_name[entry.name_bytes] = entry.index;
    return state;
  } catch (const std::bad_alloc&) {
    throw OutOfMemory(Described(what, "out of memory reading the directory", ""));
  }
}

}  // namespace

Archive Archive::Open(const std::string& path, const OpenOptions& options) {
  auto file = std::make_unique<pak::ArchiveFile>();
  const platform::Outcome<platform::InputFile::OpenStatus> opened = file->Open(path);
  switch (opened.end) {
    case platform::InputFile::OpenStatus::kOpened:
      break;
    case platform::InputFile::OpenStatus::kNotAFile:
      throw NotAnArchive(Described(path, kNotArchiveText, "not a file"), "not a file", false);
    case platform::InputFile::OpenStatus::kFailed:
      throw FileError(Described(path, "cannot open. " + opened.message, ""));
  }
  return Archive(Load(std::move(file), path, options));
}

Archive Archive::Open(std::shared_ptr<RandomAccessSource> source, const OpenOptions& options) {
  if (source == nullptr) throw Error("no source to open");
  return Archive(Load(std::make_unique<CallerSource>(std::move(source)), "", options));
}

Archive::Archive(std::shared_ptr<const State> state) : state_(std::move(state)) {}
Archive::Archive(Archive&&) noexcept = default;
Archive& Archive::operator=(Archive&&) noexcept = default;
Archive::~Archive() = default;

Method Archive::method() const { return static_cast<Method>(state_->method); }
const std::vector<Entry>& Archive::entries() const { return state_->entries; }

const Entry* Archive::Find(std::string_view name_bytes) const {
  const auto found = state_->last_by_name.find(name_bytes);
  return found == state_->last_by_name.end() ? nullptr : &state_->entries[found->second];
}

const Entry& Archive::GetEntry(std::string_view name_bytes) const {
  const Entry* entry = Find(name_bytes);
  if (entry == nullptr) throw EntryNotFound("no entry named " + std::string(name_bytes));
  return *entry;
}

}  // namespace quorvane
