// libdeflate compresses each part on its own, faster and smaller than
// zlib's primed parts; its finished stream is then left open for the next.
#include <libdeflate.h>

#include <new>

#include "codec/part_deflate.h"
#include "codec/stream_opener.h"

namespace codec {

struct PartDeflater::State {
  explicit State(int level) : compressor(libdeflate_alloc_compressor(level)) {}
  ~State() { libdeflate_free_compressor(compressor); }
  libdeflate_compressor* compressor;
  StreamOpener opener;
};

PartDeflater::PartDeflater(int level) {
  State* state = new (std::nothrow) State(level);
  if (state != nullptr && (state->compressor == nullptr || !state->opener.ready())) {
    delete state;
    state = nullptr;
  }
  state_ = state;
}

PartDeflater::~PartDeflater() { delete state_; }

bool PartDeflater::Deflate(const uint8_t*, size_t, const uint8_t* part, size_t part_size, bool last,
                           std::vector<uint8_t>& output, size_t& produced) {
  // Room for the stored block that leaves it open, too.
  const size_t room = libdeflate_deflate_compress_bound(state_->compressor, part_size) + 8;
  if (output.size() < room) output.resize(room);
  produced = libdeflate_deflate_compress(state_->compressor, part, part_size, output.data(),
                                         output.size());
  if (produced == 0) return false;
  return last || state_->opener.LeaveOpen(output, produced);
}

}  // namespace codec
