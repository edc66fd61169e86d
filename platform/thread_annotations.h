// Marks that let clang check, at compile time, that a field is touched only
// with its mutex held and that a function is called with the locks it
// needs (-Wthread-safety). They describe the code and change nothing in
// it; other compilers see nothing.
#ifndef QUORVANE_PLATFORM_THREAD_ANNOTATIONS_H_
#define QUORVANE_PLATFORM_THREAD_ANNOTATIONS_H_

#if defined(__clang__)
#define QUORVANE_THREAD_ANNOTATION(x) __attribute__((x))
#else
#define QUORVANE_THREAD_ANNOTATION(x)
#endif

// A type that is a lock (Mutex), or that holds one for its lifetime
// (MutexLock).
#define CAPABILITY(name) QUORVANE_THREAD_ANNOTATION(capability(name))
#define SCOPED_CAPABILITY QUORVANE_THREAD_ANNOTATION(scoped_lockable)
// A field read or written only with `mutex` held.
#define GUARDED_BY(mutex) QUORVANE_THREAD_ANNOTATION(guarded_by(mutex))
// A function called only with `...` held, or only without it (it takes it
// itself).
#define REQUIRES(...) QUORVANE_THREAD_ANNOTATION(requires_capability(__VA_ARGS__))
#define EXCLUDES(...) QUORVANE_THREAD_ANNOTATION(locks_excluded(__VA_ARGS__))
// A function that takes or lets go of a lock, and keeps it so past its end.
#define ACQUIRE(...) QUORVANE_THREAD_ANNOTATION(acquire_capability(__VA_ARGS__))
#define RELEASE(...) QUORVANE_THREAD_ANNOTATION(release_capability(__VA_ARGS__))
// A function after whose call `...` counts as held: how a lock reached by
// another name (a reference to the same mutex) is made known to be held.
#define ASSERT_CAPABILITY(...) QUORVANE_THREAD_ANNOTATION(assert_capability(__VA_ARGS__))

#endif  // QUORVANE_PLATFORM_THREAD_ANNOTATIONS_H_
