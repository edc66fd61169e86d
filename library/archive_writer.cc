// Writing an archive entry by entry, with the packer's own compression, so
// that the same bytes give the same archive as `quorvane-pack` makes of
// them: core's EntryWriter, its records made into exceptions.
#include <memory>
#include <string>

#include "console/pack_words.h"
#include "core/entry_writer.h"
#include "library/hidden_state.h"
#include "library/packer_settings.h"
#include "library/written_names.h"
#include "platform/seen_by_system.h"
#include "quorvane/pack.h"

namespace quorvane {

struct QUORVANE_HIDDEN_STATE ArchiveWriter::State {
  State(const std::string& archive_path, const PackOptions& pack_options)
      : path(archive_path),
        entries(MethodByte(pack_options.method), PackerOptions(pack_options).level) {}

  // Throws for an archive that can take no more entries.
  void CheckOpen() const {
    if (finished) throw WriteRefused(path + ": the archive is written already");
    if (failed) throw WriteRefused(path + ": writing failed before, and the archive is given up");
  }

  // Throws WriteRefused for a name the packer never makes (see
  // WrittenNames).
  void CheckName(const std::string& name, bool folder) const {
    const std::string refusal = names.Refusal(name, folder);
    // The exception's text ends at a 0 byte: the name is given up to it.
    if (!refusal.empty()) {
      throw WriteRefused(std::string(platform::SeenBySystem(name)) + ": " + refusal);
    }
  }

  // Throws for an entry not added: it cannot be, writing the archive
  // failed, or it would pass 4 GiB.
  void Check(const std::string& name, const core::EntryOutcome& outcome) {
    switch (outcome.end) {
      case core::EntryEnd::kPacked:
      case core::EntryEnd::kUnchanged:
      case core::EntryEnd::kFolder:
        return;
      case core::EntryEnd::kOutOfMemory:
        throw OutOfMemory(name + ": " + console::kOutOfMemory);
      case core::EntryEnd::kWriteFailed:
        failed = true;
        throw FileError(path + ": " + outcome.message, outcome.error_number);
      case core::EntryEnd::kArchiveTooLarge:
        throw WriteRefused(name + ": " + console::kArchiveTooLarge);
      // The entry cannot be.
      case core::EntryEnd::kEmpty:
      case core::EntryEnd::kTooLarge:
      // Never from bytes the caller gives, or names it checked:
      case core::EntryEnd::kSymbolicLink:
      case core::EntryEnd::kNotAFile:
      case core::EntryEnd::kUnsafeName:
      case core::EntryEnd::kNotInCodePage:
      case core::EntryEnd::kCannotRead:
      case core::EntryEnd::kChangedWhileRead:
      case core::EntryEnd::kTemporaryFile:
        break;
    }
    throw WriteRefused(name + ": " + console::EntryWords(outcome));
  }

  const std::string path;
  core::EntryWriter entries;
  WrittenNames names;
  bool finished = false;
  bool failed = false;
};

ArchiveWriter::ArchiveWriter(const std::string& path, const PackOptions& options)
    : state_(std::make_unique<State>(path, options)) {
  if (!options.base.empty()) {
    OldArchiveOpening opening;
    opening.Heard(state_->entries.UseBase(options.base));
    opening.ThrowIfRefused(options.base);
  }
  const platform::Status begun = state_->entries.Begin(path);
  if (!begun.ok()) throw FileError(path + ": " + begun.message, begun.error_number);
}

ArchiveWriter::ArchiveWriter(ArchiveWriter&&) noexcept = default;
ArchiveWriter& ArchiveWriter::operator=(ArchiveWriter&&) noexcept = default;
ArchiveWriter::~ArchiveWriter() = default;

void ArchiveWriter::Add(std::string_view name, const void* data, size_t size) {
  state_->CheckOpen();
  const std::string entry_name(name);
  state_->CheckName(entry_name, false);
  state_->Check(entry_name,
                state_->entries.Add(entry_name, static_cast<const uint8_t*>(data), size));
  state_->names.Add(entry_name, false);
}

void ArchiveWriter::AddStream(std::string_view name,
                              const std::function<size_t(void* out, size_t capacity)>& read) {
  state_->CheckOpen();
  const std::string entry_name(name);
  state_->CheckName(entry_name, false);
  state_->Check(entry_name, state_->entries.AddStream(entry_name, read));
  state_->names.Add(entry_name, false);
}

void ArchiveWriter::AddFolder(std::string_view name) {
  state_->CheckOpen();
  std::string entry_name(name);
  if (!entry_name.empty() && entry_name.back() != '/') entry_name += '/';
  state_->CheckName(entry_name, true);
  state_->Check(entry_name, state_->entries.AddFolder(entry_name));
  state_->names.Add(entry_name, true);
}

void ArchiveWriter::Finish() {
  state_->CheckOpen();
  const pak::WriteOutcome done = state_->entries.Finish();
  if (!done.ok()) {
    state_->failed = true;
    if (done.Is(pak::WriteEnd::kTooLarge)) {
      throw WriteRefused(state_->path + ": " + console::kArchiveTooLarge);
    }
    throw FileError(state_->path + ": " + done.message, done.error_number);
  }
  state_->finished = true;
}

}  // namespace quorvane
