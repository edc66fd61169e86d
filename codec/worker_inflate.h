// How the workers inflate an entry, whole or streamed: the fast inflaters
// first, and zlib where they do not vouch for a clean end. Each gives what
// InflateEntry (zlib) gives, so that an entry's outcome never depends on
// which way it went.
#ifndef QUORVANE_CODEC_WORKER_INFLATE_H_
#define QUORVANE_CODEC_WORKER_INFLATE_H_

#include <cstddef>
#include <cstdint>
#include <vector>

#include "codec/entry_sink.h"
#include "codec/fast_inflate.h"
#include "codec/inflate_entry.h"
#include "codec/whole_inflate.h"
#include "pak/byte_source.h"

namespace codec {

struct WorkerInflate {
  // As InflateEntry gives it, counting from the entry's first byte; or,
  // streamed only, kGaveUp: the fast inflater gave up and the sink could
  // not begin again. Nothing more was handed then, and the caller must
  // inflate the entry itself from its first byte (InflateEntry), into a
  // sink made fresh.
  InflateOutcome inflated;
  bool fast_gave_up = false;  // zlib decided, from the entry's first byte
};

// An entry whose stored bytes are held whole in memory (`length` bytes at
// `stored`), inflated into `out`, which has room for `room` bytes: the
// one-call inflater, or, when it reports no clean end, zlib's streaming one.
WorkerInflate InflateHeld(WholeInflater& inflater, const uint8_t* stored, size_t length,
                          uint8_t* out, size_t room);

// Where a streamed entry's bytes go, which can begin again from nothing.
class RestartableSink : public EntrySink {
 public:
  // Drops every byte taken so far, for the entry to be handed again from
  // its first; false when some of them can no longer be taken back.
  virtual bool Restart() = 0;
};

// A streamed entry, whose stored bytes are the `packed_size` bytes of
// `archive` at `offset`, inflated into at most `room` bytes handed to
// `sink`: the fast streaming inflater, and where it gives up, zlib from the
// entry's first byte once the sink has begun again. `input_buffer` and
// `output_buffer` are working space of any non-zero size.
WorkerInflate InflateStreamed(StreamInflater& inflater, pak::ByteSource& archive, uint64_t offset,
                              uint64_t packed_size, uint64_t room, RestartableSink& sink,
                              std::vector<uint8_t>& input_buffer,
                              std::vector<uint8_t>& output_buffer);

}  // namespace codec

#endif  // QUORVANE_CODEC_WORKER_INFLATE_H_
