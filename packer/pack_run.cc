#include "packer/pack_run.h"

#include <new>
#include <optional>
#include <string>

#include "console/pack_words.h"
#include "console/shared_texts.h"
#include "core/base_archive.h"
#include "core/compression_queue.h"
#include "core/folder_packer.h"
#include "core/source_tree.h"
#include "packer/diff_run.h"
#include "packer/pack_options.h"
#include "packer/pack_transcript.h"

namespace packer {

namespace {

// The transcript of a packing run: an entry's line shows its progress
// text before the work (on a terminal at once); when quiet, only an entry
// that did not go in gets its line, whole, after the work.
class TranscriptListener : public core::PackListener {
 public:
  TranscriptListener(const PackOptions& options, console::Console& console)
      : options_(options), console_(console) {}

  void BaseOpened(const platform::Outcome<core::BaseArchive::Status>& opened,
                  uint8_t method) override {
    if (!options_.quiet || !opened.Is(core::BaseArchive::Status::kOpened)) {
      console_.Line(BaseLine(kBaseStart, console_.Shown(options_.base), opened, method));
    }
  }

  void BeginEntry(int64_t number, int64_t count, const core::PackSource& source) override {
    const std::string progress =
        console::ProgressText(number, count, console_.Shown(core::ShownName(source)));
    if (options_.quiet) {
      progress_ = progress;
      return;
    }
    console_.Write(progress);
    console_.FlushIfTerminal();
  }

  core::Next EndEntry(const core::PackSource&, const core::EntryOutcome& outcome) override {
    if (!options_.quiet) {
      console_.Line(console::EntryWords(outcome));
    } else if (!core::WentIn(outcome.end) && !outcome.Is(core::EntryEnd::kTemporaryFile)) {
      // A leftover of ours left out is no failure: quiet leaves it unsaid.
      console_.Line(progress_ + console::EntryWords(outcome));
    }
    return core::Next::kGoOn;
  }

 private:
  const PackOptions& options_;
  console::Console& console_;
  std::string progress_;  // when quiet: the entry's progress text
};

PackExitCode Pack(const PackOptions& options, console::Console& console,
                  const core::CompressionLimits& limits) {
  const std::string shown_archive = console.Shown(options.archive);
  if (!options.quiet) {
    console.Line(PackBannerLine());
    console.Line(PackArchiveLine(shown_archive, options.method));
  }
  TranscriptListener listener(options, console);
  const core::PackResult result = core::PackFolder(SettingsOf(options), limits, listener);
  if (!result.outcome.Is(core::PackEnd::kWritten)) {
    console.Line(console::NotWrittenLine(
        shown_archive, console::NotWrittenReason(result.outcome, console.Shown(options.folder))));
    return kPackNotWritten;
  }
  const core::PackCounts& counts = result.counts;
  console.Line(WrittenLine(shown_archive, counts.packed, counts.entries,
                           options.base.empty() ? std::nullopt : std::optional(counts.unchanged)));
  return counts.packed == counts.entries ? kPackSuccess : kPackIncomplete;
}

int RunPackerOrReaderGone(const PackOptions& options, console::Console& console,
                          const core::CompressionLimits& limits) {
  switch (options.action) {
    case Action::kHelp:
      console.Write(HelpText());
      return kPackSuccess;
    case Action::kVersion:
      console.Line(VersionLine());
      return kPackSuccess;
    case Action::kUsageError:
      console.Line(UsageErrorLine(console.Shown(options.error)));
      console.Write(HelpText());
      return kPackNotWritten;
    case Action::kDiff:
      // A comparison's lines are for pipelines: this system's line end.
      console.UseSystemLineEnd();
      return RunDiff(options, console, limits);
    case Action::kPack:
      break;
  }
  try {
    return Pack(options, console, limits);
  } catch (const std::bad_alloc&) {
    console.Line(console::NotWrittenLine(console.Shown(options.archive), console::kOutOfMemory));
    return kPackNotWritten;
  }
}

}  // namespace

int RunPacker(const std::vector<std::string>& arguments, console::Console& console,
              console::Console& errors, const core::CompressionLimits& limits) {
  const PackOptions options = ParsePackOptions(arguments);
  errors.UseSystemLineEnd();
  try {
    const int code = RunPackerOrReaderGone(options, console, limits);
    console.Flush();
    return code;
  } catch (const console::ReaderGoneError& gone) {
    // The archive under way, if any, was discarded as the run unwound.
    console::ReportReaderGone(errors, "quorvane-pack", gone.reason);
    if (options.action == Action::kDiff) return kDiffIncomplete;
    return kPackNotWritten;
  }
}

int RunPacker(const std::vector<std::string>& arguments, console::Console& console,
              const core::CompressionLimits& limits) {
  return RunPackerOrReaderGone(ParsePackOptions(arguments), console, limits);
}

}  // namespace packer
