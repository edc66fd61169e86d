#include "platform/console_window.h"

namespace platform {

// A terminal outlives the programs run in it.
void WaitForKeyIfWindowIsOurs() {}

}  // namespace platform
