// inflate_agreement [--scale PERCENT] [--seed N]: runs damaged zlib
// streams, a million at 100 %, through the extractor's two ways of
// inflating an entry ahead on its workers, and compares each with zlib's
// one-call inflate (inflateInit, one inflate(Z_FINISH) over all the input
// into a buffer of the entry's size):
//   whole:    InflateHeld: WholeInflater, then zlib's InflateEntry when it
//             reports no clean end (how a run of small entries is inflated);
//   streamed: InflateStreamed: StreamInflater, and where it gives up, zlib
//             again from the entry's first byte (how a big entry is
//             streamed), in pieces of several sizes. Where more than a
//             piece had gone out before it gave up, the entry is inflated
//             again by InflateEntry into a fresh sink, as the writer does.
// Each must give the same bytes and the same clean or not-clean end. It
// prints, per kind of damage, how many streams were tried, how many zlib
// found clean, how many the fast inflaters vouched for, how many clean ones
// they left to zlib, how many streamed ones began again, and every
// disagreement; the exit code is 1 when there was one.
#include <libdeflate.h>
#include <zlib.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "bench/content.h"
#include "bench/random.h"
#include "codec/entry_data.h"
#include "codec/fast_inflate.h"
#include "codec/inflate_entry.h"
#include "codec/whole_inflate.h"
#include "codec/worker_inflate.h"
#include "pak/byte_source.h"
#include "tests/support/collecting_sink.h"
#include "tests/support/zlib_stream.h"

namespace {

using Bytes = std::vector<uint8_t>;
using testing_support::ZlibDeflate;

// ---------------------------------------------------------------------------
// The streams damaged: game-like contents made by zlib at every level and
// strategy, with flushes, and by libdeflate.

struct Base {
  std::string what;
  Bytes content;
  Bytes stream;
};

Bytes MakeContent(bench::Content kind, uint64_t seed, size_t size) {
  std::string text;
  bench::AppendContent(kind, seed, 0, size, text);
  return Bytes(text.begin(), text.end());
}

Bytes LibdeflateDeflate(const Bytes& content, int level) {
  libdeflate_compressor* compressor = libdeflate_alloc_compressor(level);
  Bytes out(libdeflate_zlib_compress_bound(compressor, content.size()));
  out.resize(
      libdeflate_zlib_compress(compressor, content.data(), content.size(), out.data(), out.size()));
  libdeflate_free_compressor(compressor);
  return out;
}

struct Compressor {
  std::string what;
  int level;
  int strategy = Z_DEFAULT_STRATEGY;
  int window_bits = 15;
  size_t flush_every = 0;
  int flush = Z_NO_FLUSH;
  bool libdeflate = false;
};

std::vector<Compressor> Compressors() {
  std::vector<Compressor> all;
  for (int level = 1; level <= 9; ++level) all.push_back({"zlib " + std::to_string(level), level});
  all.push_back({"zlib 6 fixed codes", 6, Z_FIXED});
  all.push_back({"zlib 6 Huffman only", 6, Z_HUFFMAN_ONLY});
  all.push_back({"zlib 6 run-length", 6, Z_RLE});
  all.push_back({"zlib 6 filtered", 6, Z_FILTERED});
  all.push_back({"zlib 9 512-byte window", 9, Z_DEFAULT_STRATEGY, 9});
  all.push_back({"zlib 6 sync flushes", 6, Z_DEFAULT_STRATEGY, 15, 1000, Z_SYNC_FLUSH});
  all.push_back({"zlib 6 full flushes", 6, Z_DEFAULT_STRATEGY, 15, 1000, Z_FULL_FLUSH});
  all.push_back({"zlib 6 partial flushes", 6, Z_DEFAULT_STRATEGY, 15, 200, Z_PARTIAL_FLUSH});
  for (const int level : {1, 3, 6, 9, 12}) {
    all.push_back({"libdeflate " + std::to_string(level), level, 0, 15, 0, 0, true});
  }
  return all;
}

Bytes Compress(const Compressor& compressor, const Bytes& content) {
  return compressor.libdeflate
             ? LibdeflateDeflate(content, compressor.level)
             : ZlibDeflate(content, compressor.level, compressor.strategy, compressor.window_bits,
                           compressor.flush_every, compressor.flush);
}

const bench::Content kKinds[] = {
    bench::Content::kLua,   bench::Content::kCsv,   bench::Content::kXml,   bench::Content::kMesh,
    bench::Content::kTable, bench::Content::kImage, bench::Content::kMedia, bench::Content::kMixed};
const char* const kKindNames[] = {"lua", "csv", "xml", "mesh", "table", "image", "random", "mixed"};

// ---------------------------------------------------------------------------
// The reference and the two paths, with buffers kept from stream to stream.

struct Inflated {
  Bytes bytes;
  bool clean = false;
};

struct Chunks {
  size_t input;
  size_t output;
};

struct PathVerdict {
  bool fast_clean = false;  // the fast inflater vouched for a clean end
  bool agrees = false;      // same bytes and ending as zlib's one call
  bool restarted = false;   // streamed: begun again from the first byte
};

class Paths {
 public:
  void OneCall(const Bytes& stream, size_t room) {
    z_stream z{};
    if (inflateInit(&z) != Z_OK) std::abort();
    reference_.bytes.resize(room + 1);
    z.next_in = const_cast<Bytef*>(stream.data());
    z.avail_in = static_cast<uInt>(stream.size());
    z.next_out = reference_.bytes.data();
    z.avail_out = static_cast<uInt>(room);
    reference_.clean = inflate(&z, Z_FINISH) == Z_STREAM_END;
    reference_.bytes.resize(room - z.avail_out);
    inflateEnd(&z);
  }
  const Inflated& reference() const { return reference_; }

  PathVerdict Whole(const Bytes& stream, size_t room) {
    PathVerdict verdict;
    whole_out_.resize(room + 1);
    const codec::WorkerInflate held =
        codec::InflateHeld(whole_, stream.data(), stream.size(), whole_out_.data(), room);
    verdict.fast_clean = !held.fast_gave_up;
    verdict.agrees = Same(whole_out_.data(), static_cast<size_t>(held.inflated.bytes),
                          held.inflated.Is(codec::InflateEnd::kCleanEnd));
    return verdict;
  }

  PathVerdict Streamed(const Bytes& stream, size_t room, Chunks chunks) {
    PathVerdict verdict;
    pak::MemoryByteSource source(stream);
    sink_.bytes.clear();
    std::vector<uint8_t>& input = chunks.input == input_.size() ? input_ : small_input_;
    std::vector<uint8_t>& output = chunks.output == output_.size() ? output_ : small_output_;
    input.resize(chunks.input);
    output.resize(chunks.output);
    codec::WorkerInflate streamed =
        codec::InflateStreamed(streamed_, source, 0, stream.size(), room, sink_, input, output);
    if (streamed.inflated.Is(codec::InflateEnd::kGaveUp)) {
      // As the writer does: the entry again from its first byte, by zlib.
      sink_.bytes.clear();
      codec::EntryData again(source, 0, stream.size());
      streamed.inflated = codec::InflateEntry(again, room, sink_, input, output);
    }
    verdict.restarted = streamed.fast_gave_up;
    const bool clean = streamed.inflated.Is(codec::InflateEnd::kCleanEnd);
    verdict.fast_clean = !streamed.fast_gave_up && clean;
    verdict.agrees = streamed.inflated.bytes == sink_.bytes.size() &&
                     Same(sink_.bytes.data(), sink_.bytes.size(), clean);
    return verdict;
  }

 private:
  bool Same(const uint8_t* bytes, size_t size, bool clean) const {
    return clean == reference_.clean && size == reference_.bytes.size() &&
           (size == 0 || std::memcmp(bytes, reference_.bytes.data(), size) == 0);
  }

  Inflated reference_;
  codec::WholeInflater whole_;
  codec::StreamInflater streamed_;
  // Takes the bytes as the workers' sink does: it can begin again only
  // while less than a piece has gone out.
  static constexpr size_t kPiece = 16 * 1024;
  testing_support::CollectingSink sink_{kPiece};
  Bytes whole_out_;
  std::vector<uint8_t> input_ = std::vector<uint8_t>(64 * 1024);
  std::vector<uint8_t> output_ = std::vector<uint8_t>(256 * 1024);
  std::vector<uint8_t> small_input_;
  std::vector<uint8_t> small_output_;
};

// ---------------------------------------------------------------------------
// Counting.

struct Tally {
  const char* what;
  uint64_t streams = 0;
  uint64_t zlib_clean = 0;
  uint64_t whole_fast = 0;
  uint64_t streamed_fast = 0;
  uint64_t whole_missed = 0;  // zlib clean, left to zlib anyway
  uint64_t streamed_missed = 0;
  uint64_t whole_disagree = 0;
  uint64_t streamed_disagree = 0;
  uint64_t restarted = 0;  // streamed, begun again from the first byte
  double seconds = 0;
};

struct Run {
  Paths paths;
  bench::Random random{0};
  std::vector<Base> bases;
  std::vector<size_t> small_bases;  // content of at most 4000 bytes
  uint64_t shown = 0;

  void Try(Tally& tally, const Base& base, const Bytes& stream, const std::string& damage,
           bool other_rooms = true) {
    // Mostly the entry's own size; now and then a room too small or large.
    const uint64_t pick = other_rooms ? random.Below(20) : 2;
    const size_t size = base.content.size();
    const size_t room = pick == 0 ? size / 2 : pick == 1 ? size + 100 : size;
    Chunks chunks{64 * 1024, 256 * 1024};
    if (size <= 4000) {
      const uint64_t chunk_pick = random.Below(10);
      if (chunk_pick == 0) chunks = {1024, 13};
      if (chunk_pick == 1) chunks = {4096, 1000};
    }
    paths.OneCall(stream, room);
    const PathVerdict whole = paths.Whole(stream, room);
    const PathVerdict streamed = paths.Streamed(stream, room, chunks);
    const bool clean = paths.reference().clean;
    ++tally.streams;
    tally.zlib_clean += clean;
    tally.whole_fast += whole.fast_clean;
    tally.streamed_fast += streamed.fast_clean;
    tally.whole_missed += clean && !whole.fast_clean;
    tally.streamed_missed += clean && !streamed.fast_clean;
    tally.whole_disagree += !whole.agrees;
    tally.streamed_disagree += !streamed.agrees;
    tally.restarted += streamed.restarted;
    if ((!whole.agrees || !streamed.agrees) && shown++ < 20) {
      std::printf("DISAGREEMENT: %s, %s, room %zu, chunks %zu/%zu: whole %s, streamed %s\n",
                  base.what.c_str(), damage.c_str(), room, chunks.input, chunks.output,
                  whole.agrees ? "agrees" : "differs", streamed.agrees ? "agrees" : "differs");
    }
  }

  static void Flip(Bytes& stream, uint64_t bit) {
    stream[bit / 8] = static_cast<uint8_t>(stream[bit / 8] ^ (1u << (bit % 8)));
  }
  const Base& AnyBase() {
    // One stream in twenty has a large content, so that damage meets long
    // streams and many blocks too.
    if (random.Below(20) != 0) return bases[small_bases[random.Below(small_bases.size())]];
    return bases[random.Below(bases.size())];
  }
};

double Seconds(std::chrono::steady_clock::time_point since) {
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - since).count();
}

}  // namespace

int main(int argc, char** argv) {
  uint64_t scale = 100;
  uint64_t seed = 20250611;
  for (int i = 1; i + 1 < argc; i += 2) {
    if (std::strcmp(argv[i], "--scale") == 0) scale = std::strtoull(argv[i + 1], nullptr, 10);
    if (std::strcmp(argv[i], "--seed") == 0) seed = std::strtoull(argv[i + 1], nullptr, 10);
  }
  if (scale == 0) scale = 1;

  Run run;
  run.random = bench::Random(seed);
  const std::vector<Compressor> compressors = Compressors();
  const size_t sizes[] = {300, 1500, 4000, 64 * 1024, 256 * 1024};
  for (size_t k = 0; k < std::size(kKinds); ++k) {
    for (const size_t size : sizes) {
      const Bytes content = MakeContent(kKinds[k], seed + k * 31 + size, size);
      for (const Compressor& compressor : compressors) {
        if (size <= 4000) run.small_bases.push_back(run.bases.size());
        run.bases.push_back(
            {std::string(kKindNames[k]) + " " + std::to_string(size) + " B, " + compressor.what,
             content, Compress(compressor, content)});
      }
    }
  }
  std::printf(
      "inflate agreement: %zu base streams (%zu compressors x %zu contents: lua, csv, xml,"
      " mesh, table, image, random, mixed; 300 B to 256 KiB), seed %llu\n",
      run.bases.size(), compressors.size(), run.bases.size() / compressors.size(),
      static_cast<unsigned long long>(seed));

  // Every bit flipped in turn, in one stream per compressor and round: that
  // compressor's stream of a 1500-byte content, of a kind that changes with
  // the compressor and the round.
  Tally every{"one bit flipped, every position"};
  Tally single{"one bit flipped, at random"};
  Tally pair{"two bits flipped, at random"};
  Tally near{"two bits flipped, within 16 bits"};
  Tally cut{"cut short at random"};
  Tally intact{"undamaged"};

  auto started = std::chrono::steady_clock::now();
  for (const Base& base : run.bases) run.Try(intact, base, base.stream, "undamaged", false);
  intact.seconds = Seconds(started);

  started = std::chrono::steady_clock::now();
  const uint64_t every_rounds = std::max<uint64_t>(1, 2 * scale / 100);
  for (uint64_t round = 0; round < every_rounds; ++round) {
    for (size_t c = 0; c < compressors.size(); ++c) {
      const size_t kind = (c + round) % std::size(kKinds);
      const Base& base = run.bases[(kind * std::size(sizes) + 1) * compressors.size() + c];
      Bytes damaged = base.stream;
      for (uint64_t bit = 0; bit < damaged.size() * 8; ++bit) {
        Run::Flip(damaged, bit);
        run.Try(every, base, damaged, "bit " + std::to_string(bit));
        Run::Flip(damaged, bit);
      }
    }
  }
  every.seconds = Seconds(started);

  const auto repeat = [&](Tally& tally, uint64_t count, auto damage) {
    const auto start = std::chrono::steady_clock::now();
    for (uint64_t i = 0; i < count * scale / 100; ++i) {
      const Base& base = run.AnyBase();
      Bytes damaged = base.stream;
      const std::string what = damage(damaged);
      run.Try(tally, base, damaged, what);
    }
    tally.seconds = Seconds(start);
  };
  repeat(single, 300000, [&](Bytes& stream) {
    const uint64_t bit = run.random.Below(stream.size() * 8);
    Run::Flip(stream, bit);
    return "bit " + std::to_string(bit);
  });
  repeat(pair, 250000, [&](Bytes& stream) {
    const uint64_t first = run.random.Below(stream.size() * 8);
    uint64_t second = run.random.Below(stream.size() * 8);
    if (second == first) second = (first + 1) % (stream.size() * 8);
    Run::Flip(stream, first);
    Run::Flip(stream, second);
    return "bits " + std::to_string(first) + ", " + std::to_string(second);
  });
  repeat(near, 250000, [&](Bytes& stream) {
    const uint64_t bits = stream.size() * 8;
    const uint64_t first = run.random.Below(bits);
    const uint64_t second = (first + 1 + run.random.Below(16)) % bits;
    Run::Flip(stream, first);
    if (second != first) Run::Flip(stream, second);
    return "bits " + std::to_string(first) + ", " + std::to_string(second);
  });
  repeat(cut, 60000, [&](Bytes& stream) {
    const size_t length = static_cast<size_t>(run.random.Below(stream.size()));
    stream.resize(length);
    return "cut at " + std::to_string(length);
  });

  const Tally* tallies[] = {&intact, &every, &single, &pair, &near, &cut};
  Tally total{"all"};
  std::printf("\n%-34s %9s %9s %9s %9s %7s %7s %9s %9s %8s %8s\n", "damage", "streams", "zlib",
              "whole", "streamed", "whole", "stream", "whole", "streamed", "streamed", "time");
  std::printf("%-34s %9s %9s %9s %9s %7s %7s %9s %9s %8s %8s\n", "", "", "clean", "fast", "fast",
              "missed", "missed", "differ", "differ", "restart", "s");
  for (const Tally* tally : tallies) {
    std::printf("%-34s %9llu %9llu %9llu %9llu %7llu %7llu %9llu %9llu %8llu %8.1f\n", tally->what,
                static_cast<unsigned long long>(tally->streams),
                static_cast<unsigned long long>(tally->zlib_clean),
                static_cast<unsigned long long>(tally->whole_fast),
                static_cast<unsigned long long>(tally->streamed_fast),
                static_cast<unsigned long long>(tally->whole_missed),
                static_cast<unsigned long long>(tally->streamed_missed),
                static_cast<unsigned long long>(tally->whole_disagree),
                static_cast<unsigned long long>(tally->streamed_disagree),
                static_cast<unsigned long long>(tally->restarted), tally->seconds);
    total.streams += tally->streams;
    total.zlib_clean += tally->zlib_clean;
    total.whole_fast += tally->whole_fast;
    total.streamed_fast += tally->streamed_fast;
    total.whole_missed += tally->whole_missed;
    total.streamed_missed += tally->streamed_missed;
    total.whole_disagree += tally->whole_disagree;
    total.streamed_disagree += tally->streamed_disagree;
    total.restarted += tally->restarted;
    total.seconds += tally->seconds;
  }
  std::printf("%-34s %9llu %9llu %9llu %9llu %7llu %7llu %9llu %9llu %8llu %8.1f\n", total.what,
              static_cast<unsigned long long>(total.streams),
              static_cast<unsigned long long>(total.zlib_clean),
              static_cast<unsigned long long>(total.whole_fast),
              static_cast<unsigned long long>(total.streamed_fast),
              static_cast<unsigned long long>(total.whole_missed),
              static_cast<unsigned long long>(total.streamed_missed),
              static_cast<unsigned long long>(total.whole_disagree),
              static_cast<unsigned long long>(total.streamed_disagree),
              static_cast<unsigned long long>(total.restarted), total.seconds);
  const uint64_t faults = total.whole_disagree + total.streamed_disagree;
  std::printf("\n%s\n", faults == 0 ? "no disagreement" : "DISAGREEMENTS FOUND");
  return faults == 0 ? 0 : 1;
}
