// Files too big to hold whole are compressed in parts, several at once,
// into one zlib stream. Each part is raw deflate data primed with the
// 32 KiB of the file before it, so it loses almost nothing to the cut, and
// each but the last ends on a byte boundary (an empty stored block); put
// end to end between the zlib header and the Adler-32 of the whole file,
// the parts read as one stream. Always zlib: libdeflate can only finish a
// stream, not leave it open for the next part.
#ifndef QUORVANE_PACK_PART_DEFLATE_H_
#define QUORVANE_PACK_PART_DEFLATE_H_

#include <array>
#include <cstddef>
#include <cstdint>
#include <vector>

namespace pack {

// The most file bytes before a part that a deflate stream can refer to.
inline constexpr size_t kPartHistoryBytes = 32 * 1024;

class PartDeflater {
 public:
  // `level`: 0 (stored blocks) to 9 (smallest).
  explicit PartDeflater(int level);
  ~PartDeflater();
  PartDeflater(const PartDeflater&) = delete;
  PartDeflater& operator=(const PartDeflater&) = delete;

  // False when zlib could not get the memory it needs.
  bool ready() const { return stream_ != nullptr; }
  // Puts the deflate data of `part`, primed with `history`, the at most
  // kPartHistoryBytes bytes just before it, at the start of `output`,
  // which grows as needed; `produced` is their count. False only when
  // memory runs short.
  bool Deflate(const uint8_t* history, size_t history_size, const uint8_t* part, size_t part_size,
               bool last, std::vector<uint8_t>& output, size_t& produced);

 private:
  void* stream_ = nullptr;  // zlib's z_stream
};

// The two bytes that begin a zlib stream made at `level`.
std::array<uint8_t, 2> ZlibHeader(int level);

// The four bytes that end a zlib stream of data with this Adler-32.
std::array<uint8_t, 4> ZlibTrailer(uint32_t checksum);

// Adler-32 of two runs of bytes put together (the second at most a part,
// below 2 GiB).
uint32_t CombineChecksums(uint32_t first, uint32_t second, size_t second_size);

}  // namespace pack

#endif  // QUORVANE_PACK_PART_DEFLATE_H_
