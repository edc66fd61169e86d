#include "console/console.h"

#include <algorithm>
#include <cstring>

#include "console/terminal_text.h"
#include "platform/process.h"

namespace console {

bool StdoutSink::IsTerminal() const { return platform::StdoutIsTerminal(); }

void StdoutSink::Write(const char* data, size_t count) {
  if (!reader_gone_.empty()) return;
  platform::Status written = platform::WriteStdout(data, count);
  if (!written.ok()) reader_gone_ = std::move(written.message);
}

bool StdoutSink::ReaderGone(std::string& reason) const {
  if (reader_gone_.empty()) return false;
  reason = reader_gone_;
  return true;
}

bool StderrSink::IsTerminal() const { return platform::StderrIsTerminal(); }

void StderrSink::Write(const char* data, size_t count) { platform::WriteStderr(data, count); }

Console::Console(ConsoleSink& sink)
    : sink_(sink), terminal_(sink.IsTerminal()), buffer_(kBufferSize) {}

void Console::UseSystemLineEnd() { line_end_ = platform::SystemLineEnd(); }

void Console::SetBufferSize(size_t size) {
  Flush();
  buffer_.resize(size);
}

void Console::Write(std::string_view text) {
  if (reader_gone_) return;
  if (!text.empty()) at_line_start_ = false;
  while (!text.empty()) {
    const size_t n = std::min(text.size(), buffer_.size() - used_);
    std::memcpy(buffer_.data() + used_, text.data(), n);
    used_ += n;
    text.remove_prefix(n);
    if (used_ == buffer_.size()) Flush();
  }
}

std::string Console::Shown(std::string_view name) const {
  return terminal_ ? ShownOnTerminal(name) : std::string(name);
}

void Console::EndLine() {
  Write(line_end_);
  at_line_start_ = true;
  FlushIfTerminal();
}

void Console::FlushIfTerminal() {
  if (terminal_) Flush();
}

void Console::Flush() {
  if (reader_gone_ || used_ == 0) return;
  sink_.Write(buffer_.data(), used_);
  used_ = 0;
  std::string reason;
  if (sink_.ReaderGone(reason)) {
    reader_gone_ = true;
    throw ReaderGoneError{reason};
  }
}

}  // namespace console
