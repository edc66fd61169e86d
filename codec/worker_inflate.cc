/*
 * Runs a fast inflater over an entry and falls back to InflateEntry when the fast one does not
 * finish the job. The fallback begins at the entry's first byte, so nothing from the first try is
 * kept: a held entry is written over the same output buffer, and a streamed one needs its sink
 * restarted before the second pass. Both ways set `fast_gave_up` before the fallback.
 */
#include "codec/worker_inflate.h"

#include "codec/entry_data.h"
#include "codec/extract_buffers.h"
#include "codec/memory_sink.h"

namespace codec {

WorkerInflate InflateHeld(WholeInflater& inflater, const uint8_t* stored, size_t length,
                          uint8_t* out, size_t room) {
  WorkerInflate held;
  size_t produced = 0;
  if (inflater.Inflate(stored, length, out, room, produced)) {
    held.inflated.end = InflateEnd::kCleanEnd;
    held.inflated.bytes = produced;
    return held;
  }
  // Not a clean end: zlib decides what the entry gives.
  held.fast_gave_up = true;
  // The held bytes act as an archive of their own, so the entry starts at offset 0 in it.
  pak::MemoryView view(stored, length);
  EntryData data(view, 0, length);
  MemorySink sink(out);
  ExtractBuffers buffers;
  held.inflated = InflateEntry(data, room, sink, buffers.input, buffers.output);
  return held;
}

WorkerInflate InflateStreamed(StreamInflater& inflater, pak::ByteSource& archive, uint64_t offset,
                              uint64_t packed_size, uint64_t room, RestartableSink& sink,
                              std::vector<uint8_t>& input_buffer,
                              std::vector<uint8_t>& output_buffer) {
  EntryData stored(archive, offset, packed_size);
  WorkerInflate streamed;
  streamed.inflated = inflater.Inflate(stored, room, sink, input_buffer, output_buffer);
  if (!streamed.inflated.Is(InflateEnd::kGaveUp)) return streamed;
  // zlib decides, from the entry's first byte: the bytes handed so far
  // need not be its.
  streamed.fast_gave_up = true;
  // Without a restart the outcome stays kGaveUp, with `fast_gave_up` already set.
  if (!sink.Restart()) return streamed;
  // The first EntryData was handed to the fast inflater, so the second pass gets a new one at the
  // same offset.
  EntryData again(archive, offset, packed_size);
  streamed.inflated = InflateEntry(again, room, sink, input_buffer, output_buffer);
  return streamed;
}

}  // namespace codec
