// libdeflate's Adler-32 uses the processor's vector instructions: several
// times as fast as zlib's.
#include <libdeflate.h>

#include "codec/adler32.h"

namespace codec {

uint32_t Adler32(uint32_t running, const uint8_t* data, size_t size) {
  return libdeflate_adler32(running, data, size);
}

}  // namespace codec
