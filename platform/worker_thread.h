// Threads that do work for the main thread and leave interrupts to it. An
// interrupt handler removes temporary files (see replacing_file.h); on the
// main thread, which is the one that creates them, it cannot run while a
// new one is being made.
#ifndef QUORVANE_PLATFORM_WORKER_THREAD_H_
#define QUORVANE_PLATFORM_WORKER_THREAD_H_

#include <functional>
#include <thread>

namespace platform {

// Starts `body` on a new thread; throws as std::thread does when the system
// cannot start one.
std::thread StartWorkerThread(std::function<void()> body);

// How many worker threads to start: one per processor, at least one.
unsigned WorkerThreadCount();

}  // namespace platform

#endif  // QUORVANE_PLATFORM_WORKER_THREAD_H_
