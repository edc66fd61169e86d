// timed -o FILE COMMAND [ARG...]: runs COMMAND, and writes to FILE what
// `/usr/bin/time -f '%e %U %S %M'` would, but with the wall time to the
// millisecond: "WALL USER SYSTEM MAX_RSS_KIB". Runs of a fifth of a second
// differ by a few milliseconds, which time's hundredths round away. Exits
// as COMMAND did (127 when it could not be run, 128 + N when signal N
// ended it).
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <ctime>

namespace {

double Seconds(const timespec& t) { return static_cast<double>(t.tv_sec) + t.tv_nsec / 1e9; }

double Seconds(const timeval& t) { return static_cast<double>(t.tv_sec) + t.tv_usec / 1e6; }

}  // namespace

int main(int argc, char** argv) {
  if (argc < 4 || std::strcmp(argv[1], "-o") != 0) {
    std::fprintf(stderr, "usage: timed -o FILE COMMAND [ARG...]\n");
    return 2;
  }
  timespec started{};
  clock_gettime(CLOCK_MONOTONIC, &started);
  const pid_t child = fork();
  if (child < 0) {
    std::perror("timed: fork");
    return 127;
  }
  if (child == 0) {
    execvp(argv[3], argv + 3);
    std::fprintf(stderr, "timed: %s: %s\n", argv[3], std::strerror(errno));
    _exit(127);
  }
  int status = 0;
  rusage usage{};
  while (wait4(child, &status, 0, &usage) < 0) {
    if (errno != EINTR) {
      std::perror("timed: wait4");
      return 127;
    }
  }
  timespec ended{};
  clock_gettime(CLOCK_MONOTONIC, &ended);
  std::FILE* out = std::fopen(argv[2], "w");
  if (out == nullptr) {
    std::perror(argv[2]);
    return 127;
  }
  std::fprintf(out, "%.3f %.3f %.3f %ld\n", Seconds(ended) - Seconds(started),
               Seconds(usage.ru_utime), Seconds(usage.ru_stime), usage.ru_maxrss);
  if (std::fclose(out) != 0) {
    std::perror(argv[2]);
    return 127;
  }
  if (WIFSIGNALED(status)) return 128 + WTERMSIG(status);
  return WEXITSTATUS(status);
}
