// libdeflate inflates whole buffers about twice as fast as zlib.
#include <libdeflate.h>

#include "extract/whole_inflate.h"

namespace extract {

namespace {

libdeflate_decompressor* Decompressor(void* state) {
  return static_cast<libdeflate_decompressor*>(state);
}

}  // namespace

WholeInflater::WholeInflater() : state_(libdeflate_alloc_decompressor()) {}

WholeInflater::~WholeInflater() { libdeflate_free_decompressor(Decompressor(state_)); }

bool WholeInflater::Inflate(const uint8_t* input, size_t input_size, uint8_t* output, size_t room,
                            size_t& produced) {
  if (state_ == nullptr) return false;  // no memory for it: the streaming path decides
  size_t consumed = 0;
  // Asking for the count consumed lets bytes follow the stream, as they may
  // when an entry's packed size is generous.
  return libdeflate_zlib_decompress_ex(Decompressor(state_), input, input_size, output, room,
                                       &consumed, &produced) == LIBDEFLATE_SUCCESS;
}

}  // namespace extract
