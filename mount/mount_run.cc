/*
 * Carries out one run, from arguments to exit code. RunMount answers help, version and usage
 * errors itself; otherwise Mount opens the archive and hands it to Serve, which returns when
 * serving ends or could not begin. Each outcome is turned into a line of text and an exit code
 * here.
 */
#include "mount/mount_run.h"

#include "console/entry_words.h"
#include "mount/damage_report.h"
#include "mount/fuse_server.h"
#include "mount/mount_options.h"
#include "mount/served_archive.h"
#include "platform/file_system.h"

namespace mount {

namespace {

constexpr char kProgram[] = "quorvane-mount: ";

// Why the archive cannot be served, in the words of the extractor's test.
std::string RefusalWords(const ServeOutcome& opened) {
  switch (opened.end) {
    case ServeEnd::kCannotOpen:
      return "cannot open" + console::WithReason(opened.message);
    case ServeEnd::kNotArchive:
      return console::kNotArchive + console::WithReason(opened.message);
    case ServeEnd::kDamagedDirectory:
      return "damaged directory" + console::WithReason(opened.message);
    case ServeEnd::kOutOfMemory:
      return "out of memory";
    case ServeEnd::kReady:
      break;
  }
  return std::string();
}

int Mount(const MountOptions& options, console::Console& errors) {
  // Lives in this frame for the whole time of serving, since Serve and its handlers only refer to
  // it.
  ServedArchive served;
  core::ReaderLimits limits;
  limits.cache_bytes = options.cache_bytes;
  const ServeOutcome opened =
      OpenServedArchive(options.archive, options.names_cp1252, limits, served);
  // The archive is opened before anything is mounted, so a refused one leaves the folder
  // untouched.
  if (!opened.Is(ServeEnd::kReady)) {
    errors.Line(kProgram + errors.Shown(options.archive) + ": " + RefusalWords(opened));
    return kMountRefused;
  }
  DamageReport report(options.archive, options.quiet);
  // Serve may fork, and the parent then exits inside it: text still buffered could be lost there
  // or written later by the child.
  errors.Flush();
  const platform::Outcome<ServedEnd> served_end = Serve(served, options, report);
  // Without -f it is the daemon that reaches this after serving; the process the caller waited for
  // has already exited with 0.
  switch (served_end.end) {
    case ServedEnd::kUnmounted:
      return kMountSuccess;
    case ServedEnd::kBadOptions:
      errors.Line(kProgram + std::string("the mount options were refused"));
      return kMountFailed;
    case ServedEnd::kCannotMount:
      errors.Line(kProgram + std::string("cannot mount at ") + errors.Shown(options.folder));
      return kMountFailed;
  }
  return kMountFailed;
}

}  // namespace

std::string MountHelpText() {
  return "Usage: quorvane-mount [options] ARCHIVE FOLDER - serve ARCHIVE at FOLDER, read-only, "
         "as extracting it would write it\r\n"
         "       fusermount3 -u FOLDER - end it\r\n" +
         console::OptionsHelp(MountOptionTable(), 16, 0);
}

int RunMount(const std::vector<std::string>& arguments, console::Console& output,
             console::Console& errors) {
  const MountOptions options = ParseMountOptions(
      arguments, [](const std::string& name) { return platform::LookAtPlace(name).has_value(); });
  switch (options.action) {
    case Action::kHelp:
      output.Write(MountHelpText());
      return kMountSuccess;
    case Action::kVersion:
      output.Line(std::string("quorvane-mount ") + kMountVersion);
      return kMountSuccess;
    case Action::kUsageError:
      // A usage error goes to the same output as the help text that follows it, which keeps the
      // two in order.
      output.Line("Error: " + output.Shown(options.error));
      output.Write(MountHelpText());
      return kMountFailed;
    case Action::kMount:
      break;
  }
  // Emptied for the same reason as errors in Mount, which does not receive this console.
  output.Flush();
  return Mount(options, errors);
}

}  // namespace mount
