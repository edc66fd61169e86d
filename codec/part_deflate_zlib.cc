// For builds without libdeflate: each part primed with the 32 KiB before
// it, and ended with a sync flush, the way zlib leaves a stream open.
#include <zlib.h>

#include <limits>
#include <new>

#include "codec/part_deflate.h"

namespace codec {

namespace {

constexpr int kRawDeflateWindowBits = -MAX_WBITS;
constexpr int kMemoryLevel = 8;  // zlib's own default
constexpr size_t kMostInOneCall = std::numeric_limits<uInt>::max();

}  // namespace

struct PartDeflater::State {
  z_stream stream{};
};

PartDeflater::PartDeflater(int level) {
  State* state = new (std::nothrow) State;
  if (state != nullptr && deflateInit2(&state->stream, level, Z_DEFLATED, kRawDeflateWindowBits,
                                       kMemoryLevel, Z_DEFAULT_STRATEGY) != Z_OK) {
    delete state;
    state = nullptr;
  }
  state_ = state;
}

PartDeflater::~PartDeflater() {
  if (state_ == nullptr) return;
  deflateEnd(&state_->stream);
  delete state_;
}

bool PartDeflater::Deflate(const uint8_t* history, size_t history_size, const uint8_t* part,
                           size_t part_size, bool last, std::vector<uint8_t>& output,
                           size_t& produced) {
  z_stream* stream = &state_->stream;
  if (part_size > kMostInOneCall || history_size > kPartHistoryBytes) return false;
  if (deflateReset(stream) != Z_OK) return false;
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
    stream->next_out = output.data() + produced;
    stream->avail_out = static_cast<uInt>(output.size() - produced);
    const int status = deflate(stream, flush);
    produced = output.size() - stream->avail_out;
    if (status == Z_STREAM_ERROR) return false;
    const bool finished =
        last ? status == Z_STREAM_END : stream->avail_in == 0 && stream->avail_out != 0;
    if (finished) break;
    output.resize(output.size() * 2);  // not expected within the bound; safe all the same
  }
  return true;
}

}  // namespace codec
