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
#include "platform/process.h"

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

// `if_output_fails` is set to the exit code a failed write to `console`
// must give from then on: what is on disk.
PackExitCode Pack(const PackOptions& options, console::Console& console,
                  const core::CompressionLimits& limits, int& if_output_fails) {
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
  const PackExitCode code =
      result.counts.packed == result.counts.entries ? kPackSuccess : kPackIncomplete;
  // The archive is in place: a write that fails from here on (with -q the
  // first one) changes nothing on disk, and the exit code says so.
  if_output_fails = code;
  console.Line(
      WrittenLine(shown_archive, result.counts.packed, result.counts.entries,
                  options.base.empty() ? std::nullopt : std::optional(result.counts.unchanged)));
  return code;
}

int RunPackerOrOutputFails(const PackOptions& options, console::Console& console,
                           const core::CompressionLimits& limits, int& if_output_fails) {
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
      // Its rows are what was asked for: no standard output at all fails
      // as a write would.
      if (const platform::Status open = platform::StdoutOpenAtStart(); !open.ok()) {
        throw console::OutputFailedError{open.message, open.error_number};
      }
      return RunDiff(options, console, limits);
    case Action::kPack:
      break;
  }
  try {
    return Pack(options, console, limits, if_output_fails);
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
  int if_output_fails = kPackNotWritten;
  if (options.action == Action::kDiff) if_output_fails = kDiffIncomplete;
  try {
    const int code = RunPackerOrOutputFails(options, console, limits, if_output_fails);
    console.Flush();
    return code;
  } catch (const console::OutputFailedError& failed) {
    // An archive under way was discarded as the run unwound; one already
    // in place stays, and the exit code says which.
    console::ReportStdoutFailed(errors, "quorvane-pack", failed);
    return if_output_fails;
  }
}

int RunPacker(const std::vector<std::string>& arguments, console::Console& console,
              const core::CompressionLimits& limits) {
  int if_output_fails = kPackNotWritten;
  return RunPackerOrOutputFails(ParsePackOptions(arguments), console, limits, if_output_fails);
}

}  // namespace packer
