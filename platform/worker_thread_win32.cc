#include <algorithm>

#include "platform/worker_thread.h"

namespace platform {

// Console control events come on a thread of their own whatever this
// program does; its handler is made for that.
std::thread StartWorkerThread(std::function<void()> body) { return std::thread(std::move(body)); }

unsigned WorkerThreadCount() { return std::max(1u, std::thread::hardware_concurrency()); }

}  // namespace platform
