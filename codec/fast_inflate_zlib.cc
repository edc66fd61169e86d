// For builds without ISA-L: zlib itself, which never needs to give up.
#include "codec/fast_inflate.h"

namespace codec {

struct StreamInflater::State {};

StreamInflater::StreamInflater() : state_(nullptr) {}

StreamInflater::~StreamInflater() = default;

InflateOutcome StreamInflater::Inflate(EntryData& input, uint64_t room, EntrySink& sink,
                                       std::vector<uint8_t>& input_buffer,
                                       std::vector<uint8_t>& output_buffer) {
  return InflateEntry(input, room, sink, input_buffer, output_buffer);
}

}  // namespace codec
