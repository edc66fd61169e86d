// The transcript's way to standard output: raw bytes through a 128-byte
// buffer. On a terminal every line end and every explicit flush shows the
// text at once; to a file or pipe the text goes out in 128-byte blocks and
// the rest at the end, and flushes do nothing.
#ifndef QUORVANE_CONSOLE_CONSOLE_H_
#define QUORVANE_CONSOLE_CONSOLE_H_

#include <cstddef>
#include <string>
#include <string_view>

namespace console {

class ConsoleSink {
 public:
  virtual ~ConsoleSink() = default;
  virtual bool IsTerminal() const = 0;
  // Failures are not reported: a lost transcript never changes the run.
  virtual void Write(const char* data, size_t count) = 0;
};

// Standard output of the process.
class StdoutSink : public ConsoleSink {
 public:
  bool IsTerminal() const override;
  void Write(const char* data, size_t count) override;
};

// Standard error, for the transcript when standard output carries data.
class StderrSink : public ConsoleSink {
 public:
  bool IsTerminal() const override;
  void Write(const char* data, size_t count) override;
};

class Console {
 public:
  static constexpr size_t kBufferSize = 128;

  explicit Console(ConsoleSink& sink);

  void Write(std::string_view text);
  // Ends the line with CR LF.
  void EndLine();
  void Line(std::string_view text) {
    Write(text);
    EndLine();
  }
  // Outside text (a name, a mask, an argument) as this console shows it:
  // made safe on a terminal (see ShownOnTerminal), the raw bytes to a file
  // or pipe.
  std::string Shown(std::string_view name) const;
  // Shows an open line at once on a terminal; nothing otherwise.
  void FlushIfTerminal();
  // Writes out everything buffered (end of run, failure report).
  void Flush();

 private:
  ConsoleSink& sink_;
  const bool terminal_;
  char buffer_[kBufferSize] = {};
  size_t used_ = 0;
};

}  // namespace console

#endif  // QUORVANE_CONSOLE_CONSOLE_H_
