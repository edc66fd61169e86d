// Files too big to hold whole are compressed in parts, several at once,
// into one zlib stream. Each part is raw deflate data, and each but the
// last ends on a byte boundary with an empty stored block; put end to end
// between the zlib header and the Adler-32 of the whole file, the parts
// read as one stream. Where the build has libdeflate (the Linux build),
// each part is compressed by it on its own, not primed with the bytes
// before it (libdeflate takes none): at parts of 1 MiB that loses far less
// than libdeflate gains over zlib, in size as in time. Its stream, which
// libdeflate always finishes, is then left open (stream_opener.h). With
// zlib, each part is primed with the 32 KiB of the file before it and ends
// with a sync flush.
#ifndef QUORVANE_CODEC_PART_DEFLATE_H_
#define QUORVANE_CODEC_PART_DEFLATE_H_

#include <array>
#include <cstddef>
#include <cstdint>
#include <vector>

namespace codec {

// The most file bytes before a part that a deflate stream can refer to.
inline constexpr size_t kPartHistoryBytes = 32 * 1024;

class PartDeflater {
 public:
  // `level`: 0 (stored blocks) to 9 (smallest).
  explicit PartDeflater(int level);
  ~PartDeflater();
  PartDeflater(const PartDeflater&) = delete;
  PartDeflater& operator=(const PartDeflater&) = delete;

  // False when the library could not get the memory it needs.
  bool ready() const { return state_ != nullptr; }
  // Puts the deflate data of `part` at the start of `output`, which grows
  // as needed; `produced` is their count. `history` is the at most
  // kPartHistoryBytes bytes just before the part, which the data may refer
  // to. False only when memory runs short.
  bool Deflate(const uint8_t* history, size_t history_size, const uint8_t* part, size_t part_size,
               bool last, std::vector<uint8_t>& output, size_t& produced);

 private:
  struct State;  // each library's own
  State* state_ = nullptr;
};

// The two bytes that begin a zlib stream made at `level`.
std::array<uint8_t, 2> ZlibHeader(int level);

// The four bytes that end a zlib stream of data with this Adler-32.
std::array<uint8_t, 4> ZlibTrailer(uint32_t checksum);

// Adler-32 of two runs of bytes put together (the second at most a part,
// below 2 GiB).
uint32_t CombineChecksums(uint32_t first, uint32_t second, size_t second_size);

}  // namespace codec

#endif  // QUORVANE_CODEC_PART_DEFLATE_H_
