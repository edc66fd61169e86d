// The transcript's way to standard output: raw bytes through a buffer of
// 128 bytes (or another size, for long listings). On a terminal every line
// end and every explicit flush shows the text at once; to a file or pipe
// the text goes out in blocks of the buffer's size and the rest at the
// end, and flushes do nothing.
#ifndef QUORVANE_CONSOLE_CONSOLE_H_
#define QUORVANE_CONSOLE_CONSOLE_H_

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "platform/outcome.h"

namespace console {

class ConsoleSink {
 public:
  virtual ~ConsoleSink() = default;
  virtual bool IsTerminal() const = 0;
  // Failures are not reported here but by Failed.
  virtual void Write(const char* data, size_t count) = 0;
  // True once a write to the sink has failed (a pipe closed by its reader,
  // a full disk, a file-size limit...), with the system's reason and error
  // number in `failure`.
  virtual bool Failed(platform::Status& /*failure*/) const { return false; }
};

// Standard output of the process. After a write fails, the next ones are
// dropped.
class StdoutSink : public ConsoleSink {
 public:
  bool IsTerminal() const override;
  void Write(const char* data, size_t count) override;
  bool Failed(platform::Status& failure) const override;

 private:
  platform::Status failure_;  // the system's reason, once a write failed
};

// Thrown by Console when a write to its sink failed: the run stops at once,
// and nothing more is written to that console.
struct OutputFailedError {
  std::string reason;    // the system's, e.g. "Broken pipe", "No space left on device"
  int error_number = 0;  // its errno (EPIPE, ENOSPC...): what tells the failures apart
};

// Standard error, for the transcript when standard output carries data.
// Its failures are not reported: nothing is left to report them on.
class StderrSink : public ConsoleSink {
 public:
  bool IsTerminal() const override;
  void Write(const char* data, size_t count) override;
};

class Console {
 public:
  static constexpr size_t kBufferSize = 128;

  explicit Console(ConsoleSink& sink);

  // Every line ends with CR LF, the transcript's own; a console for the
  // outputs meant for scripts and pipelines (listings, comparisons, a test)
  // ends its lines as this system's text files do.
  void UseSystemLineEnd();

  bool IsTerminal() const { return terminal_; }
  // Writes out what is buffered, then buffers `size` bytes from now on.
  void SetBufferSize(size_t size);

  void Write(std::string_view text);
  // Ends the line with CR LF, or the system's line end (UseSystemLineEnd).
  void EndLine();
  const std::string& LineEnd() const { return line_end_; }
  // Whether the last text written ended a line (or nothing was written).
  bool AtLineStart() const { return at_line_start_; }
  void Line(std::string_view text) {
    Write(text);
    EndLine();
  }
  // Outside text (a name, a mask, an argument) as this console shows it:
  // made safe on a terminal (see ShownOnTerminal), the raw bytes to a file
  // or pipe.
  std::string Shown(std::string_view name) const;
  // Writes `name` as Shown gives it, a piece at a time, so that a long name
  // costs no copy of its own size.
  void WriteShown(std::string_view name);
  // Shows an open line at once on a terminal; nothing otherwise.
  void FlushIfTerminal();
  // Writes out everything buffered (end of run, failure report). Throws
  // OutputFailedError when the sink's write failed; from then on the
  // console drops whatever it is given.
  void Flush();

 private:
  ConsoleSink& sink_;
  const bool terminal_;
  std::vector<char> buffer_;
  size_t used_ = 0;
  std::string line_end_ = "\r\n";
  bool at_line_start_ = true;
  bool failed_ = false;
};

}  // namespace console

#endif  // QUORVANE_CONSOLE_CONSOLE_H_
