#include "console/console.h"

#include <algorithm>
#include <cstring>

#include "console/terminal_text.h"
#include "platform/process.h"

namespace console {

bool StdoutSink::IsTerminal() const { return platform::StdoutIsTerminal(); }

void StdoutSink::Write(const char* data, size_t count) { platform::WriteStdout(data, count); }

bool StderrSink::IsTerminal() const { return platform::StderrIsTerminal(); }

void StderrSink::Write(const char* data, size_t count) { platform::WriteStderr(data, count); }

Console::Console(ConsoleSink& sink)
    : sink_(sink), terminal_(sink.IsTerminal()), buffer_(kBufferSize) {}

void Console::SetBufferSize(size_t size) {
  Flush();
  buffer_.resize(size);
}

void Console::Write(std::string_view text) {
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
  Write("\r\n");
  FlushIfTerminal();
}

void Console::FlushIfTerminal() {
  if (terminal_) Flush();
}

void Console::Flush() {
  if (used_ != 0) sink_.Write(buffer_.data(), used_);
  used_ = 0;
}

}  // namespace console
