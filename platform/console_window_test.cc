/*
 * Checks the waiting decision against a table of made-up console facts, so no real console is
 * needed.
 */
#include "platform/console_window.h"

#include <gtest/gtest.h>

namespace platform {
namespace {

TEST(ShouldWaitForKeyTest, OnlyAConsoleOfItsOwnThatShowsTheTranscript) {
  struct Case {
    const char* started;
    ConsoleFacts facts;
    bool waits;
  };
  // Facts left out of the braces keep their defaults: {1, true} is not under wine. The rows with 0
  // and 2 processes pin the count from both sides of 1.
  const Case cases[] = {
      {"double-clicked, or archives dropped onto it", {1, true}, true},
      {"under wine, from the terminal it runs in", {1, true, true}, false},
      {"from cmd.exe or PowerShell", {2, true}, false},
      {"from a batch file run by cmd.exe in its window", {3, true}, false},
      {"from a console, output redirected", {2, false}, false},
      {"in a console of its own, output redirected", {1, false}, false},
      {"with no console (detached, or a service)", {0, false}, false},
      {"with no console, whatever else is said", {0, true}, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.started);
    EXPECT_EQ(ShouldWaitForKey(c.facts), c.waits);
  }
}

}  // namespace
}  // namespace platform
