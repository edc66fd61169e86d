// inflate_speed [--seconds S] [--sizes KIB,...]: how fast each inflater
// turns game-like zlib streams (zlib level 6) back into their bytes, in MB/s
// of output, for entries of 4 KiB to 32 MiB (or the sizes given, in KiB):
//   whole:    the extractor's WholeInflater (ISA-L, checked block by block
//             against zlib's rules), ISA-L alone in one call, libdeflate,
//             and zlib's one call;
//   streamed: the extractor's StreamInflater and zlib's InflateEntry, with
//             the extractor's working buffers (64 KiB in, 256 KiB out),
//             reading from memory and handing the bytes to a sink that
//             drops them.
// The inflaters take turns in five rounds of S/5 seconds each (S is 0.5 by
// default), and each figure is the inflater's best round.
#include <isa-l/igzip_lib.h>
#include <libdeflate.h>
#include <zlib.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "bench/content.h"
#include "codec/entry_data.h"
#include "codec/extract_buffers.h"
#include "codec/fast_inflate.h"
#include "codec/inflate_entry.h"
#include "codec/whole_inflate.h"
#include "pak/byte_source.h"

namespace {

using Bytes = std::vector<uint8_t>;

class DroppingSink : public codec::EntrySink {
 public:
  bool Write(const uint8_t*, size_t) override { return true; }
};

// Times `inflate`, which inflates `size` bytes once and says whether they
// came out whole, for at least `seconds`; returns output MB/s.
double Speed(size_t size, double seconds, const std::function<bool()>& inflate) {
  const auto start = std::chrono::steady_clock::now();
  uint64_t runs = 0;
  double spent = 0;
  do {
    if (!inflate()) {
      std::fprintf(stderr, "an inflater failed\n");
      std::exit(1);
    }
    ++runs;
    spent = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  } while (spent < seconds);
  return static_cast<double>(size) * static_cast<double>(runs) / spent / 1e6;
}

}  // namespace

int main(int argc, char** argv) {
  double seconds = 0.5;
  std::vector<size_t> sizes = {4 << 10, 64 << 10, 1 << 20, 32 << 20};
  for (int i = 1; i + 1 < argc; i += 2) {
    if (std::strcmp(argv[i], "--seconds") == 0) seconds = std::atof(argv[i + 1]);
    if (std::strcmp(argv[i], "--sizes") == 0) {
      sizes.clear();
      for (const char* at = argv[i + 1]; *at != '\0';) {
        char* end = nullptr;
        sizes.push_back(static_cast<size_t>(std::strtod(at, &end) * 1024));
        at = *end == ',' ? end + 1 : end;
        if (end == at && *at != '\0') return 2;
      }
    }
  }

  const struct {
    const char* name;
    bench::Content kind;
  } kinds[] = {{"lua text", bench::Content::kLua}, {"xml text", bench::Content::kXml},
               {"mesh", bench::Content::kMesh},    {"table", bench::Content::kTable},
               {"image", bench::Content::kImage},  {"random", bench::Content::kMedia},
               {"mixed", bench::Content::kMixed}};

  codec::WholeInflater whole;
  codec::StreamInflater streamed;
  codec::ExtractBuffers buffers;
  libdeflate_decompressor* libdeflate = libdeflate_alloc_decompressor();
  static inflate_state isal;
  DroppingSink sink;

  const char* const columns[] = {"ISA-L whole", "ISA-L alone",  "libdeflate",
                                 "zlib 1 call", "ISA-L stream", "zlib stream"};
  constexpr size_t kColumns = std::size(columns);
  constexpr int kRounds = 5;
  std::printf("MB/s of output, zlib level 6 streams\n%-24s %6s", "entry", "ratio");
  for (const char* column : columns) std::printf(" %12s", column);
  std::printf("\n");
  double totals[kColumns] = {};  // seconds for one pass over every entry
  double total_bytes = 0;

  for (const auto& kind : kinds) {
    for (const size_t size : sizes) {
      std::string text;
      bench::AppendContent(kind.kind, 7 + size, 0, size, text);
      const Bytes content(text.begin(), text.end());
      uLongf packed_size = compressBound(static_cast<uLong>(size));
      Bytes packed(packed_size);
      compress2(packed.data(), &packed_size, content.data(), static_cast<uLong>(size), 6);
      packed.resize(packed_size);
      Bytes out(size);

      const std::function<bool()> inflaters[kColumns] = {
          [&] {
            size_t produced = 0;
            return whole.Inflate(packed.data(), packed.size(), out.data(), size, produced) &&
                   produced == size;
          },
          [&] {
            isal_inflate_init(&isal);
            isal.crc_flag = ISAL_ZLIB;
            isal.next_in = packed.data();
            isal.avail_in = static_cast<uint32_t>(packed.size());
            isal.next_out = out.data();
            isal.avail_out = static_cast<uint32_t>(size);
            return isal_inflate(&isal) == ISAL_DECOMP_OK && isal.block_state == ISAL_BLOCK_FINISH &&
                   isal.avail_out == 0;
          },
          [&] {
            size_t produced = 0;
            return libdeflate_zlib_decompress(libdeflate, packed.data(), packed.size(), out.data(),
                                              size, &produced) == LIBDEFLATE_SUCCESS &&
                   produced == size;
          },
          [&] {
            z_stream z{};
            inflateInit(&z);
            z.next_in = packed.data();
            z.avail_in = static_cast<uInt>(packed.size());
            z.next_out = out.data();
            z.avail_out = static_cast<uInt>(size);
            const bool clean = inflate(&z, Z_FINISH) == Z_STREAM_END && z.avail_out == 0;
            inflateEnd(&z);
            return clean;
          },
          [&] {
            pak::MemoryByteSource source(packed);
            codec::EntryData data(source, 0, packed.size());
            const codec::InflateOutcome outcome =
                streamed.Inflate(data, size, sink, buffers.input, buffers.output);
            return outcome.Is(codec::InflateEnd::kCleanEnd) && outcome.bytes == size;
          },
          [&] {
            pak::MemoryByteSource source(packed);
            codec::EntryData data(source, 0, packed.size());
            const codec::InflateOutcome outcome =
                codec::InflateEntry(data, size, sink, buffers.input, buffers.output);
            return outcome.Is(codec::InflateEnd::kCleanEnd) && outcome.bytes == size;
          },
      };
      std::printf("%-10s %8.1f KiB %5.1f%%", kind.name, static_cast<double>(size) / 1024,
                  100.0 * static_cast<double>(packed.size()) / static_cast<double>(size));
      // The inflaters take turns, round after round, and each keeps its best
      // round: on a machine shared with other work, all meet its quiet
      // moments alike.
      double best[kColumns] = {};
      for (int round = 0; round < kRounds; ++round) {
        for (size_t column = 0; column < kColumns; ++column) {
          best[column] = std::max(best[column], Speed(size, seconds / kRounds, inflaters[column]));
          if (round == 0 && column < 4 && out != content) {
            std::fprintf(stderr, "%s gave other bytes\n", columns[column]);
            return 1;
          }
          std::fill(out.begin(), out.end(), 0);
        }
      }
      for (size_t column = 0; column < kColumns; ++column) {
        totals[column] += static_cast<double>(size) / 1e6 / best[column];
        std::printf(" %12.0f", best[column]);
      }
      total_bytes += static_cast<double>(size);
      std::printf("\n");
    }
  }
  std::printf("%-24s %6s", "all of them, once each", "");
  for (const double spent : totals) std::printf(" %12.0f", total_bytes / 1e6 / spent);
  std::printf("\n");
  libdeflate_free_decompressor(libdeflate);
  return 0;
}
