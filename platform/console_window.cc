/*
 * Waits only for exactly one attached process; 0 means no console.
 */
#include "platform/console_window.h"

namespace platform {

bool ShouldWaitForKey(const ConsoleFacts& facts) {
  return facts.attached_processes == 1 && facts.stdout_is_console && !facts.under_wine;
}

}  // namespace platform
