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

  bool IsTerminal() const { return terminal_; }
  // Writes out what is buffered, then buffers `size` bytes from now on.
  void SetBufferSize(size_t size);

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
  std::vector<char> buffer_;
  size_t used_ = 0;
};

}  // namespace console

#endif  // QUORVANE_CONSOLE_CONSOLE_H_
