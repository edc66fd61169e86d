// QUORVANE_API marks what the shared library shows: the public classes and
// functions, and nothing of the code behind them. The C header
// (quorvane.h) defines it the same way, so that it stands alone.
#ifndef QUORVANE_EXPORT_H_
#define QUORVANE_EXPORT_H_

#ifndef QUORVANE_API
#if defined(_WIN32)
#if defined(QUORVANE_BUILD_LIBRARY)
#define QUORVANE_API __declspec(dllexport)
#else
#define QUORVANE_API __declspec(dllimport)
#endif
#else
#define QUORVANE_API __attribute__((visibility("default")))
#endif
#endif

#endif  // QUORVANE_EXPORT_H_
