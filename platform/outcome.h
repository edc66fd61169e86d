// How an operation ended: the one way every room of the program says it.
//
// An Outcome holds exactly one end state, from an enum of the operation's
// own (Ended, for the many that either do their job or fail; a room's own
// enum where there are more ways to end), a message where there are words
// to say (the system's reason, or the operation's own words for its
// caller's transcript), a byte count where the operation counts bytes,
// and, for running out of memory, the code address where it happened, for
// the failure report. A caller cannot drop it unread, and nothing is said
// by an exception: running out of memory where the program can carry on
// or report it is an end state too.
//
// Where the system gave the reason, the outcome carries the system's error
// number beside its words, so that a caller can tell one refusal from
// another (a missing file from a folder, a reader gone from a full disk)
// without reading the words, which differ by system and by language. The
// number is an errno value on every system: on Windows the system's code
// is mapped to the C runtime's errno (ErrnoOfWindowsError in
// windows_errors.h), so that the library's callers see the same numbers
// on both.
#ifndef QUORVANE_PLATFORM_OUTCOME_H_
#define QUORVANE_PLATFORM_OUTCOME_H_

#include <cstdint>
#include <string>
#include <utility>

namespace platform {

// The end states of an operation that does its job or fails.
enum class Ended { kDone, kFailed };

template <typename EndState>
struct [[nodiscard]] Outcome {
  Outcome() = default;
  Outcome(EndState state, std::string words = {}) : end(state), message(std::move(words)) {}

  EndState end{};
  std::string message;                  // the system's reason, or the operation's words
  int error_number = 0;                 // the system's errno behind `message`, else 0
  uint64_t bytes = 0;                   // the bytes done, where the operation counts them
  const void* fault_address = nullptr;  // where memory ran short, if it did

  bool Is(EndState state) const { return end == state; }
  // For end states that have a kDone.
  bool ok() const { return end == EndState::kDone; }
};

using Status = Outcome<Ended>;

inline Status Done() { return {Ended::kDone}; }
inline Status Failed(std::string message) { return {Ended::kFailed, std::move(message)}; }

// An outcome that ends in `state` for the reason `cause` ended with: its
// words and its error number, as an operation passes on the failure of a
// step it took.
template <typename EndState, typename CauseState>
Outcome<EndState> WithReasonOf(EndState state, Outcome<CauseState> cause) {
  Outcome<EndState> outcome(state, std::move(cause.message));
  outcome.error_number = cause.error_number;
  return outcome;
}

// For a caller that says only whether it went through and keeps the reason
// apart (a sink of entry bytes, which the inflaters ask write by write):
// true when done, else false with the failure in `reason`.
inline bool KeepReason(Status outcome, Status& reason) {
  const bool done = outcome.ok();
  if (!done) reason = std::move(outcome);
  return done;
}

}  // namespace platform

#endif  // QUORVANE_PLATFORM_OUTCOME_H_
