// entry_reads FOLDER [MiB [SPAN_KIB]]: times random access into one big compressed
// entry through core's entry reader, as a mounted archive reads it. Writes
// FOLDER/big-entry.pak (once: a game-like entry of 1 GiB by default,
// compressed in parts as quorvane-pack compresses a big file, at level 6),
// then prints, with the default limits (4 MiB between checkpoints unless
// SPAN_KIB says otherwise, a 64 MiB cache): the time of a first read of 4 KiB at 900 MiB on a fresh
// reader, the time of one pass over the whole entry, and the median and
// slowest of 1,000 random 4 KiB reads after that pass; each as the time on
// the clock and the time the reading thread ran, which other processes on
// a busy machine do not stretch. Figures only; nothing is judged.
#include <sys/stat.h>
#include <time.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <random>
#include <string>
#include <vector>

#include "bench/content.h"
#include "codec/adler32.h"
#include "codec/part_deflate.h"
#include "core/compressed_file.h"
#include "core/entry_reader.h"
#include "pak/archive_file.h"

namespace {

constexpr size_t kPartBytes = 1 << 20;
constexpr int kLevel = 6;

using Clock = std::chrono::steady_clock;

double MillisecondsSince(Clock::time_point start) {
  return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

double ThreadMilliseconds() {
  timespec now{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
  return now.tv_sec * 1e3 + now.tv_nsec / 1e6;
}

// A stretch of work timed on the clock and on the thread's own time.
struct Timer {
  Clock::time_point wall = Clock::now();
  double cpu = ThreadMilliseconds();
  double WallMs() const { return MillisecondsSince(wall); }
  double CpuMs() const { return ThreadMilliseconds() - cpu; }
};

bool Write(FILE* file, const void* data, size_t size) {
  return std::fwrite(data, 1, size, file) == size;
}

// The archive's header (its directory is never read here), then the
// entry's zlib stream; returns the stream's size, or 0 on failure.
uint64_t MakeEntry(const std::string& path, uint64_t size) {
  FILE* file = std::fopen(path.c_str(), "wb");
  if (file == nullptr) return 0;
  const uint8_t header[pak::kHeaderSize] = {pak::kMethodZlib, 0, 0, 0, 0};
  const auto zlib_header = codec::ZlibHeader(kLevel);
  bool ok = Write(file, header, sizeof header) && Write(file, zlib_header.data(), 2);
  uint64_t stream = 2;
  uint32_t checksum = codec::kAdler32Start;
  core::CompressorState state(kLevel);
  std::string previous, content;
  for (uint64_t at = 0; ok && at < size; at += kPartBytes) {
    const size_t part = static_cast<size_t>(std::min<uint64_t>(kPartBytes, size - at));
    const size_t history = std::min(previous.size(), codec::kPartHistoryBytes);
    content.assign(previous.end() - history, previous.end());
    bench::AppendContent(bench::Content::kMixed, 42, at, part, content);
    const auto* bytes = reinterpret_cast<const uint8_t*>(content.data());
    const core::CompressedFile compressed =
        core::CompressPartBytes(bytes, history, part, at + part == size, state);
    ok = compressed.outcome.Is(core::FileOutcomeKind::kPacked) &&
         Write(file, compressed.stream.data(), compressed.stream.size());
    stream += compressed.stream.size();
    checksum = codec::Adler32(checksum, bytes + history, part);
    previous.assign(content.begin() + history, content.end());
  }
  const auto trailer = codec::ZlibTrailer(checksum);
  ok = ok && Write(file, trailer.data(), trailer.size());
  ok = std::fclose(file) == 0 && ok;
  return ok ? stream + trailer.size() : 0;
}

double Median(std::vector<double> times) {
  std::sort(times.begin(), times.end());
  return times[times.size() / 2];
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) {
    std::fprintf(stderr, "usage: entry_reads FOLDER [MiB]\n");
    return 2;
  }
  const uint64_t size = (argc > 2 ? std::strtoull(argv[2], nullptr, 10) : 1024) << 20;
  core::ReaderLimits limits;
  if (argc > 3) limits.checkpoint_span = std::strtoull(argv[3], nullptr, 10) << 10;
  const std::string path =
      std::string(argv[1]) + "/big-entry-" + std::to_string(size >> 20) + ".pak";
  struct stat info;
  if (::stat(path.c_str(), &info) != 0) {
    const Clock::time_point start = Clock::now();
    if (MakeEntry(path, size) == 0) {
      std::fprintf(stderr, "entry_reads: cannot write %s\n", path.c_str());
      return 1;
    }
    std::printf("made %s in %.1f s\n", path.c_str(), MillisecondsSince(start) / 1000);
  }
  pak::ArchiveFile archive;
  if (!archive.Open(path).Is(platform::InputFile::OpenStatus::kOpened)) return 1;
  const pak::TPAKItem item =
      pak::MakeItem("big", pak::kHeaderSize, static_cast<uint32_t>(size),
                    static_cast<uint32_t>(archive.Size() - pak::kHeaderSize));
  std::printf("entry: %llu MiB, %llu MiB compressed\n", static_cast<unsigned long long>(size >> 20),
              static_cast<unsigned long long>(item.PackedSize >> 20));
  std::vector<uint8_t> out(128 * 1024);
  const uint64_t far = std::min<uint64_t>(900ull << 20, size - 4096);
  std::printf("checkpoints every %llu KiB, cache %llu MiB\n",
              static_cast<unsigned long long>(limits.checkpoint_span >> 10),
              static_cast<unsigned long long>(limits.cache_bytes >> 20));
  {
    core::EntryReaders fresh(archive, limits);
    const Timer first;
    const core::ReadOutcome read = fresh.ReadAt(0, item, pak::kMethodZlib, far, out.data(), 4096);
    std::printf("first read of 4 KiB at %llu MiB, fresh: %.0f ms (thread %.0f ms) (%s)\n",
                static_cast<unsigned long long>(far >> 20), first.WallMs(), first.CpuMs(),
                read.ok() ? "done" : "failed");
    const Timer again;
    (void)fresh.ReadAt(0, item, pak::kMethodZlib, far / 2, out.data(), 4096);
    std::printf("then a read of 4 KiB at %llu MiB: %.1f ms (thread %.1f ms)\n",
                static_cast<unsigned long long>((far / 2) >> 20), again.WallMs(), again.CpuMs());
  }
  core::EntryReaders readers(archive, limits);
  const Timer pass;
  for (uint64_t at = 0; at < size; at += out.size()) {
    if (!readers.ReadAt(0, item, pak::kMethodZlib, at, out.data(), out.size()).ok()) {
      std::fprintf(stderr, "entry_reads: the pass failed at %llu\n",
                   static_cast<unsigned long long>(at));
      return 1;
    }
  }
  std::printf("one pass in 128 KiB reads: %.1f s (thread %.1f s, %.0f MB/s)\n",
              pass.WallMs() / 1000, pass.CpuMs() / 1000, size / 1e3 / pass.CpuMs());
  std::mt19937_64 random(1000);
  std::vector<double> wall, cpu;
  for (int i = 0; i < 1000; ++i) {
    const uint64_t offset = random() % (size - 4096);
    const Timer read;
    if (!readers.ReadAt(0, item, pak::kMethodZlib, offset, out.data(), 4096).ok()) return 1;
    wall.push_back(read.WallMs());
    cpu.push_back(read.CpuMs());
  }
  std::printf(
      "1,000 random 4 KiB reads after the pass: median %.2f ms (thread %.2f ms), slowest %.2f ms\n",
      Median(wall), Median(cpu), *std::max_element(wall.begin(), wall.end()));
  std::printf("memory held by the reader: %.1f MiB\n", readers.MemoryHeld() / 1048576.0);
  return 0;
}
