/*
 * Takes an entry's bytes in one of two modes: writing, where they go to the new file, and
 * comparing, where they are only checked against the old one. Open picks the mode, Write leaves
 * comparing at the first difference, and Commit or Discard ends the work. While comparing,
 * `compared_` is both the position in the old file and the length of the prefix to copy from it
 * once writing starts.
 */
#include "extract/output_file.h"

#include <algorithm>
#include <cstring>
#include <optional>

#include "extract/run_archives.h"

namespace extract {

// Clears the mode and flags an earlier opening left, so that Restart can come through here again.
// On kTaken `something_there_` is still false: Open sets it.
platform::Outcome<OutputFile::Opened> OutputFile::OpenWhereNothingIs(const std::string& path) {
  path_ = path;
  mode_ = Mode::kWriting;
  something_there_ = false;
  backup_due_ = false;
  platform::Outcome<platform::ReplacingFile::InPlace> in_place = file_.CreateInPlace(path);
  switch (in_place.end) {
    case platform::ReplacingFile::InPlace::kCreated:
      return {Opened::kOpened};
    case platform::ReplacingFile::InPlace::kFailed:
      return platform::WithReasonOf(Opened::kFailed, std::move(in_place));
    case platform::ReplacingFile::InPlace::kTaken:
      break;
  }
  return {Opened::kTaken};
}

platform::Outcome<OutputFile::Opened> OutputFile::Open(const std::string& path, bool keep_existing,
                                                       const RunArchives* archives) {
  platform::Outcome<Opened> nothing_there = OpenWhereNothingIs(path);
  if (!nothing_there.Is(Opened::kTaken)) return nothing_there;
  something_there_ = true;
  if (keep_existing) return {Opened::kKept};
  const std::optional<platform::PlaceInfo> there = platform::LookAtPlace(path);
  if (there && archives != nullptr && archives->Holds(there->identity)) return {Opened::kArchive};
  // Only a file or a link is backed up; anything else there is replaced,
  // or refuses to be, as without backups.
  backup_due_ = back_up_old_ && there && there->file_or_link;
  if (there && there->plain_file && old_.Open(path).Is(platform::InputFile::OpenStatus::kOpened)) {
    mode_ = Mode::kComparing;
    old_size_ = old_.Size();
    compared_ = 0;
    return {Opened::kOpened};
  }
  platform::Status created = file_.Create(path);
  if (!created.ok()) return platform::WithReasonOf(Opened::kFailed, std::move(created));
  return {Opened::kOpened};
}

// With a 4-byte buffer, an old file "abcdef" and the piece "abcdXf", the first round matches and
// `compared_` becomes 4; the second differs and leaves it at 4. An empty buffer would make `n` 0
// and the loop endless.
bool OutputFile::SameAsOld(const uint8_t* data, size_t count) {
  while (count != 0) {
    if (compared_ >= old_size_) return false;
    const size_t n = static_cast<size_t>(
        std::min<uint64_t>({count, compare_buffer_.size(), old_size_ - compared_}));
    if (old_.ReadAt(compared_, compare_buffer_.data(), n) != n ||
        std::memcmp(compare_buffer_.data(), data, n) != 0) {
      return false;
    }
    compared_ += n;
    data += n;
    count -= n;
  }
  return true;
}

bool OutputFile::StartReplacing() {
  mode_ = Mode::kWriting;
  if (!platform::KeepReason(file_.Create(path_), error_)) return false;
  for (uint64_t at = 0; at < compared_;) {
    const size_t n =
        static_cast<size_t>(std::min<uint64_t>(compare_buffer_.size(), compared_ - at));
    if (old_.ReadAt(at, compare_buffer_.data(), n) != n) {
      error_ = platform::Failed("the file there changed while it was read");
      return false;
    }
    if (!platform::KeepReason(file_.Write(compare_buffer_.data(), n), error_)) return false;
    at += n;
  }
  old_.Close();
  return true;
}

bool OutputFile::Write(const uint8_t* data, size_t count) {
  if (mode_ == Mode::kComparing) {
    // Bytes already found the same stay compared even when a later part of
    // this piece differs: SameAsOld stops at the piece it reads.
    const uint64_t before = compared_;
    if (SameAsOld(data, count)) return true;
    // With a 10-byte buffer, 100 bytes matched earlier and a difference at offset 34 of a 50-byte
    // piece, `same` is 30: StartReplacing copies 130 bytes from the old file, and the last 20 of
    // the piece are written below.
    const size_t same = static_cast<size_t>(compared_ - before);
    if (!StartReplacing()) return false;
    data += same;
    count -= same;
  }
  return platform::KeepReason(file_.Write(data, count), error_);
}

bool OutputFile::Restart() {
  if (mode_ == Mode::kComparing) {
    compared_ = 0;
    return true;
  }
  // A file made in place is made again; one written beside the old starts
  // afresh beside it.
  file_.Discard();
  // Whether to keep what is there, and whether it is an archive, was settled at the first opening.
  platform::Outcome<Opened> opened = Open(path_, false, nullptr);
  if (!opened.Is(Opened::kOpened)) {
    error_ = platform::WithReasonOf(platform::Ended::kFailed, opened);
  }
  return opened.Is(Opened::kOpened);
}

platform::Status OutputFile::Commit() {
  if (mode_ == Mode::kComparing) {
    // Fewer bytes compared than the old file has means the entry is only its beginning, say 5
    // bytes of 8: those 5 are copied to a new file, which then replaces the old.
    if (compared_ == old_size_) {
      old_.Close();
      return platform::Done();  // the file there holds exactly the entry's bytes
    }
    if (!StartReplacing()) {
      file_.Discard();
      return error_;
    }
  }
  if (backup_due_) return file_.CommitWithBackup(backup_path_);
  return file_.Commit();
}

void OutputFile::Discard() {
  old_.Close();
  file_.Discard();
}

}  // namespace extract
