/*
 * Pumps an entry through an EntryInflater one output buffer at a time, offering each non-empty
 * piece to the sink before asking for the next, until the inflater finishes or a write fails.
 */
#include "codec/inflate_entry.h"

#include "codec/entry_inflater.h"

namespace codec {

InflateOutcome InflateEntry(EntryData& input, uint64_t room, EntrySink& sink,
                            std::vector<uint8_t>& input_buffer,
                            std::vector<uint8_t>& output_buffer) {
  EntryInflater inflater(input, room, input_buffer);
  while (!inflater.finished()) {
    const size_t made = inflater.Next(output_buffer.data(), output_buffer.size());
    if (made != 0 && !sink.Write(output_buffer.data(), made)) {
      InflateOutcome outcome{InflateEnd::kSinkFailed};
      // The inflater's count already includes the refused piece.
      outcome.bytes = inflater.outcome().bytes - made;  // what the sink took
      return outcome;
    }
  }
  return inflater.outcome();
}

}  // namespace codec
