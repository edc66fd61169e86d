// libdeflate compresses whole buffers faster than zlib, and smaller at the
// same level.
#include <libdeflate.h>

#include "codec/whole_deflate.h"

namespace codec {

namespace {

libdeflate_compressor* Compressor(void* state) {
  return static_cast<libdeflate_compressor*>(state);
}

}  // namespace

WholeDeflater::WholeDeflater(int level) : state_(libdeflate_alloc_compressor(level)) {}

WholeDeflater::~WholeDeflater() { libdeflate_free_compressor(Compressor(state_)); }

size_t WholeDeflater::Bound(size_t input_size) const {
  return libdeflate_zlib_compress_bound(Compressor(state_), input_size);
}

size_t WholeDeflater::Deflate(const uint8_t* input, size_t input_size, uint8_t* output,
                              size_t room) {
  return libdeflate_zlib_compress(Compressor(state_), input, input_size, output, room);
}

}  // namespace codec
