/*
 * Turns core's packing and comparison records into transcript words, picking one constant per
 * enumerator and adding the system's message where the record carries one. ComparedWords falls
 * back on EntryWords, so an entry that packing would leave out reads the same in both transcripts.
 * The two Reason functions feed the two Line functions, and an empty reason stands for a failure
 * already told on an earlier line.
 */
#include "console/pack_words.h"

namespace console {

using core::EntryEnd;

std::string EntryWords(const core::EntryOutcome& outcome) {
  switch (outcome.end) {
    case EntryEnd::kPacked:
    case EntryEnd::kFolder:
      return kEntryDone;
    case EntryEnd::kUnchanged:
      return kEntryUnchanged;
    case EntryEnd::kEmpty:
      return kEmptyFile;
    case EntryEnd::kTooLarge:
      return kTooLarge;
    case EntryEnd::kSymbolicLink:
      return kSymbolicLink;
    case EntryEnd::kNotAFile:
      return kNotAFile;
    case EntryEnd::kUnsafeName:
      return kUnsafeName;
    case EntryEnd::kNotInCodePage:
      return kNotInCodePage;
    case EntryEnd::kCannotRead:
      return kCannotRead + outcome.message;
    case EntryEnd::kChangedWhileRead:
      // Both constants are char arrays, so one has to become a std::string before + can join them.
      return std::string(kCannotRead) + kFileChanged;
    case EntryEnd::kTemporaryFile:
      return kTemporaryFile;
    case EntryEnd::kWriteFailed:
      return kWriteError + outcome.message;
    case EntryEnd::kArchiveTooLarge:
      return std::string(kWriteError) + kArchiveTooLarge;
    // Leaves the switch for the return below it, which also answers for a value outside the
    // enumeration.
    case EntryEnd::kOutOfMemory:
      break;
  }
  return kOutOfMemory;
}

std::string ComparedWords(const core::ComparedName& compared) {
  switch (compared.change) {
    case core::NameChange::kSame:
      return kEntryUnchanged;
    case core::NameChange::kAdded:
      return kEntryAdded;
    case core::NameChange::kChanged:
      return kEntryChanged;
    case core::NameChange::kRemoved:
      // Packing would leave the folder's entry out: the reason says it.
      if (core::IsLeftOut(compared.packing.end)) return EntryWords(compared.packing);
      return kEntryRemoved;
    // Neither has words of its own; the packing record tells why, as in "cannot read. Is a
    // directory".
    case core::NameChange::kUnreadable:
    case core::NameChange::kLeftOut:
      break;
  }
  return EntryWords(compared.packing);
}

// The texts start with a space because they are appended straight to the archive's name.
std::string BaseRefusalWords(const platform::Outcome<core::BaseArchive::Status>& opened) {
  using Status = core::BaseArchive::Status;
  switch (opened.end) {
    case Status::kOpened:
      break;
    case Status::kCannotOpen:
      return " cannot open. " + opened.message;
    case Status::kNotAnArchive:
      return " not Dolmrath PAK archive";
    case Status::kDamagedDirectory:
      return " damaged directory";
    case Status::kOutOfMemory:
      return std::string(" ") + kOutOfMemory;
  }
  return "";
}

namespace {

std::string FolderUnreadable(const std::string& folder, const std::string& reason) {
  return "cannot read " + folder + ". " + reason;
}

}  // namespace

std::string NotWrittenReason(const core::PackOutcome& outcome, const std::string& folder) {
  switch (outcome.end) {
    case core::PackEnd::kFolderUnreadable:
      return FolderUnreadable(folder, outcome.message);
    case core::PackEnd::kArchiveTooLarge:
      return kArchiveTooLarge;
    // The bare message, without the "write error. " that EntryWords puts before it, since the line
    // already says "not written".
    case core::PackEnd::kWriteFailed:
      return outcome.message;
    case core::PackEnd::kOutOfMemory:
      return kOutOfMemory;
    case core::PackEnd::kStopped:
      return kStopped;
    // The empty reason makes NotWrittenLine stop after "not written".
    case core::PackEnd::kWritten:
    case core::PackEnd::kBaseRefused:
    case core::PackEnd::kEntryFailed:
      break;
  }
  return "";
}

std::string NotComparedReason(const core::DiffOutcome& outcome, const std::string& folder) {
  switch (outcome.end) {
    case core::DiffEnd::kFolderUnreadable:
      return FolderUnreadable(folder, outcome.message);
    case core::DiffEnd::kOutOfMemory:
      return kOutOfMemory;
    case core::DiffEnd::kStopped:
      return kStopped;
    case core::DiffEnd::kCompared:
    case core::DiffEnd::kBaseRefused:
      break;
  }
  return "";
}

// The ". " goes in only with a reason: "Archive: out.pak not written. out of memory", but plain
// "Archive: out.pak not written" for an empty one.
std::string NotWrittenLine(const std::string& archive, const std::string& reason) {
  return "Archive: " + archive + " not written" + (reason.empty() ? "" : ". " + reason);
}

// Expects a reason that is not empty, as the ". " before it is written in every case.
std::string NotComparedLine(const std::string& base, const std::string& reason) {
  return "Archive: " + base + " not compared. " + reason;
}

}  // namespace console
