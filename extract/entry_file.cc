/*
 * Copies one entry's bytes from the archive to a sink, then settles what becomes of its output
 * file. Each copy function reports how it ended and how many bytes it wrote in a CopyResult.
 * EndEntryFile takes that result once the copying is over, discards or commits the file, and turns
 * the result into the EntryOutcome. A short or broken entry is thus an ordinary result, kept apart
 * from a failed sink and from memory running out.
 */
#include "extract/entry_file.h"

#include <algorithm>

#include "codec/entry_data.h"
#include "codec/inflate_entry.h"
#include "extract/output_file.h"
#include "extract/read_ahead.h"
#include "platform/entry_names.h"

namespace extract {

namespace {

// What follows the path's last separator.
std::string LastComponent(const std::string& path) {
  const size_t separator = platform::FindLastSeparator(path, platform::PathSeparators());
  return separator == std::string::npos ? path : path.substr(separator + 1);
}

}  // namespace

CopyEnd CompleteIf(bool complete) { return complete ? CopyEnd::kComplete : CopyEnd::kIncomplete; }

CopyResult CopyStored(pak::ByteSource& archive, const pak::TPAKItem& item, codec::EntrySink& sink,
                      std::vector<uint8_t>& buffer) {
  // Only the first Size bytes are the file's; a PackedSize smaller than
  // Size leaves the rest unknown, and nothing is made up for it.
  const uint64_t wanted = std::min(item.Size, item.PackedSize);
  codec::EntryData data(archive, item.Offset, wanted);
  CopyResult result{CopyEnd::kIncomplete};
  // Next gives 0 both when all wanted bytes were read and when the data ran short, so only the
  // total counted here tells the two apart.
  while (const size_t n = data.Next(buffer.data(), buffer.size())) {
    if (!sink.Write(buffer.data(), n)) {
      result.end = CopyEnd::kSinkFailed;
      return result;
    }
    result.bytes += n;
  }
  // Measured against Size, not `wanted`: with Size 100 and PackedSize 80, all 80 bytes are copied
  // and the entry still ends as kIncomplete.
  result.end = CompleteIf(result.bytes == item.Size);
  return result;
}

CopyResult CopyStored(ReadAhead& archive, const pak::TPAKItem& item, codec::EntrySink& sink,
                      std::vector<uint8_t>& buffer) {
  const uint64_t wanted = std::min(item.Size, item.PackedSize);
  if (wanted == 0 || !archive.Serves(wanted)) {
    // The cast picks the ByteSource overload; without it this function would call itself without
    // end.
    return CopyStored(static_cast<pak::ByteSource&>(archive), item, sink, buffer);
  }
  const uint8_t* data = nullptr;
  const size_t n = archive.Peek(item.Offset, static_cast<size_t>(wanted), data);
  CopyResult result{CopyEnd::kIncomplete};
  // Peek may give fewer bytes than wanted: those are still written, and the count below marks the
  // entry incomplete.
  if (n != 0 && !sink.Write(data, n)) {
    result.end = CopyEnd::kSinkFailed;
    return result;
  }
  result.bytes = n;
  result.end = CompleteIf(result.bytes == item.Size);
  return result;
}

CopyResult CopyInflated(pak::ByteSource& archive, const pak::TPAKItem& item, codec::EntrySink& sink,
                        codec::ExtractBuffers& buffers) {
  codec::EntryData data(archive, item.Offset, item.PackedSize);
  const codec::InflateOutcome inflated =
      codec::InflateEntry(data, item.Size, sink, buffers.input, buffers.output);
  // A clean end of the stream is not enough: one that ends cleanly after 90 bytes of a Size of 100
  // is incomplete. A failed sink or lack of memory then replaces this end.
  CopyResult result{
      CompleteIf(inflated.Is(codec::InflateEnd::kCleanEnd) && inflated.bytes == item.Size)};
  if (inflated.Is(codec::InflateEnd::kSinkFailed)) result.end = CopyEnd::kSinkFailed;
  if (inflated.Is(codec::InflateEnd::kOutOfMemory)) result.end = CopyEnd::kOutOfMemory;
  result.bytes = inflated.bytes;
  result.fault_address = inflated.fault_address;
  return result;
}

EntryOutcome WriteError(platform::Status reason) {
  return platform::WithReasonOf(EntryEnd::kWriteError, std::move(reason));
}

EntryOutcome OutOfMemory(const CopyResult& copy) {
  EntryOutcome outcome{EntryEnd::kOutOfMemory};
  outcome.fault_address = copy.fault_address;
  return outcome;
}

EntryOutcome CopiedOutcome(const CopyResult& copy) {
  EntryOutcome outcome{copy.Is(CopyEnd::kComplete) ? EntryEnd::kDone : EntryEnd::kDamaged};
  outcome.bytes = copy.bytes;
  return outcome;
}

EntryOutcome EndEntryFile(OutputFile& file, const CopyResult& copy) {
  // These two ends must be dealt with before CopiedOutcome is reached, since it calls whatever is
  // not kComplete damaged.
  if (copy.Is(CopyEnd::kOutOfMemory)) {
    file.Discard();
    return OutOfMemory(copy);
  }
  if (copy.Is(CopyEnd::kSinkFailed)) {
    file.Discard();
    return WriteError(file.error());
  }
  // A damaged entry never replaces what is there, which may be the whole
  // file from a sound copy of the archive; where nothing was, its file
  // holds what could be had.
  if (!copy.Is(CopyEnd::kComplete) && file.SomethingWasThere()) {
    file.Discard();
    EntryOutcome outcome = CopiedOutcome(copy);
    outcome.end = EntryEnd::kDamagedOldKept;
    return outcome;
  }
  const platform::Status committed = file.Commit();
  if (!committed.ok()) return WriteError(committed);
  EntryOutcome outcome = CopiedOutcome(copy);
  // A damaged copy gets this far only where nothing was before, so only a complete one can report
  // a backup.
  if (outcome.Is(EntryEnd::kDone) && !file.backup_path().empty()) {
    outcome.end = EntryEnd::kDoneBackedUp;
    outcome.message = LastComponent(file.backup_path());
  }
  return outcome;
}

}  // namespace extract
