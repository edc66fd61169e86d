/*
 * Gathers text in one buffer and hands it to a sink when the buffer fills, when a line ends on a
 * terminal, or on an explicit flush. Sinks keep a failure instead of throwing; Flush asks for it
 * after each write and turns it into OutputFailedError, so Write and EndLine can throw as well.
 */
#include "console/console.h"

#include <algorithm>
#include <cstring>

#include "console/terminal_text.h"
#include "platform/process.h"

namespace console {

bool StdoutSink::IsTerminal() const { return platform::StdoutIsTerminal(); }

void StdoutSink::Write(const char* data, size_t count) {
  if (!failure_.ok()) return;
  failure_ = platform::WriteStdout(data, count);
  // The reason is what OutputFailedError carries, so it is not left blank.
  if (!failure_.ok() && failure_.message.empty()) failure_.message = "unknown error";
}

bool StdoutSink::Failed(platform::Status& failure) const {
  if (failure_.ok()) return false;
  failure = failure_;
  return true;
}

bool StderrSink::IsTerminal() const { return platform::StderrIsTerminal(); }

void StderrSink::Write(const char* data, size_t count) { platform::WriteStderr(data, count); }

Console::Console(ConsoleSink& sink)
    : sink_(sink), terminal_(sink.IsTerminal()), buffer_(kBufferSize) {}

void Console::UseSystemLineEnd() { line_end_ = platform::SystemLineEnd(); }

// The flush comes first because a smaller buffer could not hold the bytes waiting. `size` must be
// above zero, or Write could never take a byte.
void Console::SetBufferSize(size_t size) {
  Flush();
  buffer_.resize(size);
}

void Console::Write(std::string_view text) {
  if (failed_) return;
  if (!text.empty()) at_line_start_ = false;
  while (!text.empty()) {
    const size_t n = std::min(text.size(), buffer_.size() - used_);
    std::memcpy(buffer_.data() + used_, text.data(), n);
    used_ += n;
    text.remove_prefix(n);
    // Flushing as soon as the buffer is full keeps `used_` below its size between calls. For 200
    // bytes and an empty buffer of 128, 128 go out and 72 wait.
    if (used_ == buffer_.size()) Flush();
  }
}

std::string Console::Shown(std::string_view name) const {
  return terminal_ ? ShownOnTerminal(name) : std::string(name);
}

void Console::WriteShown(std::string_view name) {
  if (!terminal_) {
    Write(name);
    return;
  }
  ShowOnTerminalInPieces(name, [this](std::string_view piece) { Write(piece); });
}

void Console::EndLine() {
  Write(line_end_);
  // Set after the write, which clears it.
  at_line_start_ = true;
  FlushIfTerminal();
}

void Console::FlushIfTerminal() {
  if (terminal_) Flush();
}

void Console::Flush() {
  if (failed_ || used_ == 0) return;
  sink_.Write(buffer_.data(), used_);
  used_ = 0;
  platform::Status failure;
  if (sink_.Failed(failure)) {
    // Set before the throw, so that later writes and flushes return quietly.
    failed_ = true;
    throw OutputFailedError{failure.message, failure.error_number};
  }
}

}  // namespace console
