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

Console::Console(ConsoleSink& sink) : sink_(sink), terminal_(sink.IsTerminal()) {}

void Console::Write(std::string_view text) {
  while (!text.empty()) {
    const size_t n = std::min(text.size(), kBufferSize - used_);
    std::memcpy(buffer_ + used_, text.data(), n);
    used_ += n;
    text.remove_prefix(n);
    if (used_ == kBufferSize) Flush();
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
  if (used_ != 0) sink_.Write(buffer_, used_);
  used_ = 0;
}

}  // namespace console
