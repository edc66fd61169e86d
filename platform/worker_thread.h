// Threads that do work for the main thread and leave interrupts to it. On
// POSIX the interrupt handler, which removes temporary files (see
// replacing_file.h), thus runs on the main thread, the one that makes them,
// which holds it off while it registers one (see temporary_files.h).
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
