/*
 * Compares a folder with an old archive, prints the result as a transcript and turns it into an
 * exit code. RunDiff guards Diff against memory running out; Diff prints the banner, lets
 * core::CompareFolder do the work, and prints the summary. During the comparison
 * TranscriptListener prints each row in two steps: BeginRow starts the line and Compared ends it.
 */
#include "packer/diff_run.h"

#include <new>
#include <string>

#include "console/pack_words.h"
#include "console/shared_texts.h"
#include "core/folder_diff.h"
#include "packer/pack_transcript.h"

namespace packer {

namespace {

// The comparison's lines.
class TranscriptListener : public core::DiffListener {
 public:
  TranscriptListener(console::Console& console, const std::string& shown_base)
      : console_(console), shown_base_(shown_base) {}

  void BaseOpened(const platform::Outcome<core::BaseArchive::Status>& opened,
                  uint8_t method) override {
    console_.Line(BaseLine(kArchiveStart, shown_base_, opened, method));
  }

  // The row's progress text before the work, on a terminal at once.
  void BeginRow(int64_t number, int64_t count, const std::string& shown) override {
    console_.Write(console::ProgressText(number, count, console_.Shown(shown)));
    // The line has no end yet, so without a flush a terminal could show nothing while a big file
    // is compared.
    console_.FlushIfTerminal();
  }

  core::Next Compared(int64_t, int64_t, const std::string&, const std::string&,
                      const core::ComparedName& compared) override {
    console_.Line(console::ComparedWords(compared));
    return core::Next::kGoOn;
  }

 private:
  console::Console& console_;
  // A reference, not a copy: the string must outlive the listener, as the local in Diff does.
  const std::string& shown_base_;
};

DiffExitCode Diff(const PackOptions& options, console::Console& console,
                  const core::CompressionLimits& limits) {
  console.Line(PackBannerLine());
  const std::string shown_base = console.Shown(options.base);
  TranscriptListener listener(console, shown_base);
  const core::DiffResult result = core::CompareFolder(SettingsOf(options), limits, listener);
  if (!result.outcome.Is(core::DiffEnd::kCompared)) {
    // A refused old archive's line said why.
    if (!result.outcome.Is(core::DiffEnd::kBaseRefused)) {
      console.Line(console::NotComparedLine(
          shown_base, console::NotComparedReason(result.outcome, console.Shown(options.folder))));
    }
    return kDiffNotCompared;
  }
  const core::DiffCounts& counts = result.counts;
  console.Line(DiffSummaryLine(shown_base, console.Shown(options.folder), counts));
  // Tested before the differences, because an unread file leaves the answer open: with three names
  // changed and one unreadable the code is kDiffIncomplete, not kDiffDiffers.
  if (counts.unreadable != 0) return kDiffIncomplete;
  return counts.added + counts.removed + counts.changed != 0 ? kDiffDiffers : kDiffSame;
}

}  // namespace

DiffExitCode RunDiff(const PackOptions& options, console::Console& console,
                     const core::CompressionLimits& limits) {
  try {
    return Diff(options, console, limits);
  } catch (const std::bad_alloc&) {
    // Memory can run out after rows were printed, so this line may follow a partial transcript,
    // and no summary comes after it.
    console.Line(console::NotComparedLine(console.Shown(options.base), console::kOutOfMemory));
    return kDiffNotCompared;
  }
}

}  // namespace packer
