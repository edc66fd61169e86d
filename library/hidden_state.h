// The public classes keep what they hold in a nested State, defined in the
// library's own code. A nested class shows what its enclosing class shows;
// QUORVANE_HIDDEN_STATE keeps each State, and everything of it, inside the
// shared library.
#ifndef QUORVANE_LIBRARY_HIDDEN_STATE_H_
#define QUORVANE_LIBRARY_HIDDEN_STATE_H_

#if defined(_WIN32)
#define QUORVANE_HIDDEN_STATE
#else
#define QUORVANE_HIDDEN_STATE __attribute__((visibility("hidden")))
#endif

#endif  // QUORVANE_LIBRARY_HIDDEN_STATE_H_
