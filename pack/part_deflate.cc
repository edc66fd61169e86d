/*
 * Compresses one part of a file at a time into raw deflate data, and supplies the header, trailer
 * and checksum arithmetic that join such parts into one zlib stream. The constructor sets up a
 * single z_stream that each Deflate call resets, so a part depends on others only through the
 * history bytes passed in. Deflate uses the stream without a null test, so ready() must have
 * returned true first.
 */
#include "pack/part_deflate.h"

#include <zlib.h>

#include <limits>
#include <new>

namespace pack {

namespace {

// Negative window bits make zlib write no header or trailer of its own, which would otherwise land
// in the middle of the joined stream.
constexpr int kRawDeflateWindowBits = -MAX_WBITS;
constexpr int kMemoryLevel = 8;  // zlib's own default
constexpr size_t kMostInOneCall = std::numeric_limits<uInt>::max();

z_stream* Stream(void* state) { return static_cast<z_stream*>(state); }

}  // namespace

PartDeflater::PartDeflater(int level) {
  z_stream* stream = new (std::nothrow) z_stream{};
  if (stream != nullptr && deflateInit2(stream, level, Z_DEFLATED, kRawDeflateWindowBits,
                                        kMemoryLevel, Z_DEFAULT_STRATEGY) != Z_OK) {
    delete stream;
    stream = nullptr;
  }
  stream_ = stream;
}

PartDeflater::~PartDeflater() {
  if (stream_ == nullptr) return;
  deflateEnd(Stream(stream_));
  delete Stream(stream_);
}

bool PartDeflater::Deflate(const uint8_t* history, size_t history_size, const uint8_t* part,
                           size_t part_size, bool last, std::vector<uint8_t>& output,
                           size_t& produced) {
  z_stream* stream = Stream(stream_);
  if (part_size > kMostInOneCall || history_size > kPartHistoryBytes) return false;
  if (deflateReset(stream) != Z_OK) return false;
  // The history must be set after the reset and before any input; it gives matches something to
  // refer to and adds nothing to the output.
  if (history_size != 0 &&
      deflateSetDictionary(stream, history, static_cast<uInt>(history_size)) != Z_OK) {
    return false;
  }
  // The bound for a finished stream, and room for the flush's marker.
  const size_t room = deflateBound(stream, static_cast<uLong>(part_size)) + 16;
  if (output.size() < room) output.resize(room);
  stream->next_in = const_cast<Bytef*>(part);
  stream->avail_in = static_cast<uInt>(part_size);
  produced = 0;
  const int flush = last ? Z_FINISH : Z_SYNC_FLUSH;
  for (;;) {
    // Set again on each pass, since the resize below may move the buffer.
    stream->next_out = output.data() + produced;
    stream->avail_out = static_cast<uInt>(output.size() - produced);
    const int status = deflate(stream, flush);
    produced = output.size() - stream->avail_out;
    if (status == Z_STREAM_ERROR) return false;
    // A sync flush has no end status of its own: it is complete when the input is used up and
    // output room is left over. A full buffer may mean that zlib still holds bytes back.
    const bool finished =
        last ? status == Z_STREAM_END : stream->avail_in == 0 && stream->avail_out != 0;
    if (finished) break;
    output.resize(output.size() * 2);  // not expected within the bound; safe all the same
  }
  return true;
}

std::array<uint8_t, 2> ZlibHeader(int level) {
  // As zlib writes it: deflate with a 32 KiB window, the level's class, and
  // a check making the pair a multiple of 31.
  const unsigned level_class = level < 2 ? 0 : level < 6 ? 1 : level == 6 ? 2 : 3;
  unsigned header = (Z_DEFLATED + ((MAX_WBITS - 8) << 4)) << 8 | level_class << 6;
  // Level 6 gives 0x7800 | 2 << 6 = 30848, which leaves 3 over 31; adding 28 makes 30876, the
  // bytes 0x78 0x9C.
  header += 31 - header % 31;
  return {static_cast<uint8_t>(header >> 8), static_cast<uint8_t>(header)};
}

std::array<uint8_t, 4> ZlibTrailer(uint32_t checksum) {
  return {static_cast<uint8_t>(checksum >> 24), static_cast<uint8_t>(checksum >> 16),
          static_cast<uint8_t>(checksum >> 8), static_cast<uint8_t>(checksum)};
}

uint32_t CombineChecksums(uint32_t first, uint32_t second, size_t second_size) {
  return static_cast<uint32_t>(adler32_combine(first, second, static_cast<z_off_t>(second_size)));
}

}  // namespace pack
