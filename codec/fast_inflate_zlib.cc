// For builds without ISA-L: zlib itself, which never needs to give up.
#include "codec/fast_inflate.h"

namespace codec {

struct StreamInflater::State {};

StreamInflater::StreamInflater() : state_(nullptr) {}

StreamInflater::~StreamInflater() = default;

FastInflateOutcome StreamInflater::Inflate(EntryData& input, uint64_t room, EntrySink& sink,
                                           std::vector<uint8_t>& input_buffer,
                                           std::vector<uint8_t>& output_buffer) {
  FastInflateOutcome outcome;
  outcome.inflated = InflateEntry(input, room, sink, input_buffer, output_buffer);
  return outcome;
}

}  // namespace codec
