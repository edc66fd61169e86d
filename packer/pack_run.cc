#include "packer/pack_run.h"

#include <new>
#include <optional>
#include <string>

#include "console/shared_texts.h"
#include "packer/base_archive.h"
#include "packer/compression_queue.h"
#include "packer/diff_run.h"
#include "packer/folder_packer.h"
#include "packer/pack_options.h"
#include "packer/pack_transcript.h"
#include "packer/source_tree.h"
#include "platform/process.h"

namespace packer {

namespace {

// The transcript of a packing run: an entry's line shows its progress
// text before the work (on a terminal at once); when quiet, only an entry
// that did not go in gets its line, whole, after the work.
class TranscriptListener : public PackListener {
 public:
  TranscriptListener(const PackOptions& options, console::Console& console)
      : options_(options), console_(console) {}

  void BaseOpened(const platform::Outcome<BaseArchive::Status>& opened, uint8_t method) override {
    if (!options_.quiet || !opened.Is(BaseArchive::Status::kOpened)) {
      console_.Line(BaseLine(kBaseStart, console_.Shown(options_.base), opened, method));
    }
  }

  void BeginEntry(int64_t number, int64_t count, const PackSource& source) override {
    const std::string progress =
        console::ProgressText(number, count, console_.Shown(ShownName(source)));
    if (options_.quiet) {
      progress_ = progress;
      return;
    }
    console_.Write(progress);
    console_.FlushIfTerminal();
  }

  void EndEntry(const PackSource&, const EntryResult& result) override {
    if (!options_.quiet) {
      console_.Line(result.text);
    } else if (result.kind != EntryResult::kPacked && result.kind != EntryResult::kUnchanged &&
               result.kind != EntryResult::kTemporary) {
      // A leftover of ours left out is no failure: quiet leaves it unsaid.
      console_.Line(progress_ + result.text);
    }
  }

 private:
  const PackOptions& options_;
  console::Console& console_;
  std::string progress_;  // when quiet: the entry's progress text
};

// `if_output_fails` is set to the exit code a failed write to `console`
// must give from then on: what is on disk.
PackExitCode Pack(const PackOptions& options, console::Console& console,
                  const CompressionLimits& limits, int& if_output_fails) {
  const std::string shown_archive = console.Shown(options.archive);
  if (!options.quiet) {
    console.Line(PackBannerLine());
    console.Line(PackArchiveLine(shown_archive, options.method));
  }
  TranscriptListener listener(options, console);
  const PackResult result = PackFolder(options, limits, listener);
  if (!result.written) {
    const std::string reason =
        result.folder_unreadable
            ? "cannot read " + console.Shown(options.folder) + ". " + result.reason
            : result.reason;
    console.Line(NotWrittenLine(shown_archive, reason));
    return kPackNotWritten;
  }
  const PackExitCode code = result.packed == result.entries ? kPackSuccess : kPackIncomplete;
  // The archive is in place: a write that fails from here on (with -q the
  // first one) changes nothing on disk, and the exit code says so.
  if_output_fails = code;
  console.Line(WrittenLine(shown_archive, result.packed, result.entries,
                           options.base.empty() ? std::nullopt : std::optional(result.unchanged)));
  return code;
}

int RunPackerOrOutputFails(const PackOptions& options, console::Console& console,
                           const CompressionLimits& limits, int& if_output_fails) {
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
        throw console::OutputFailedError{open.message};
      }
      return RunDiff(options, console, limits);
    case Action::kPack:
      break;
  }
  try {
    return Pack(options, console, limits, if_output_fails);
  } catch (const std::bad_alloc&) {
    console.Line(NotWrittenLine(console.Shown(options.archive), kOutOfMemory));
    return kPackNotWritten;
  }
}

}  // namespace

int RunPacker(const std::vector<std::string>& arguments, console::Console& console,
              console::Console& errors, const CompressionLimits& limits) {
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
    console::ReportStdoutFailed(errors, "quorvane-pack", failed.reason);
    return if_output_fails;
  }
}

int RunPacker(const std::vector<std::string>& arguments, console::Console& console,
              const CompressionLimits& limits) {
  int if_output_fails = kPackNotWritten;
  return RunPackerOrOutputFails(ParsePackOptions(arguments), console, limits, if_output_fails);
}

}  // namespace packer
