// A stream zlib refuses gets the same outcome, and the same bytes on disk,
// whether its entry is inflated whole or as a stream: whatever inflater is
// fast, zlib's one-call inflate decides.
#include <gtest/gtest.h>
#include <zlib.h>

#include <string>
#include <vector>

#include "pak/pak_types.h"
#include "tests/e2e/fixtures.h"
#include "tests/e2e/run_quorvane.h"
#include "tests/e2e/tree.h"
#include "tests/temp_dir.h"
#include "tools/archive_builder.h"

namespace e2e {
namespace {

using pak::Bytes;
using testing_support::TempDir;
using testing_support::WriteBytes;

// Deflate's bit order: header fields and extra bits from the lowest bit up,
// Huffman codes from their highest bit.
class BitWriter {
 public:
  void Bits(uint32_t value, int count) {
    for (int i = 0; i < count; ++i) Bit((value >> i) & 1);
  }
  void Code(uint32_t code, int length) {
    for (int i = length - 1; i >= 0; --i) Bit((code >> i) & 1);
  }
  Bytes Finish() { return bytes_; }

 private:
  void Bit(uint32_t bit) {
    if (used_ == 0) bytes_.push_back(0);
    bytes_.back() |= static_cast<uint8_t>(bit << used_);
    used_ = (used_ + 1) % 8;
  }
  Bytes bytes_;
  int used_ = 0;
};

// A fixed-code block: the literal 'A', then the literal/length symbol 286
// (no length in deflate; one fast inflater takes it for 258) with distance
// 1, then the end of the block; and the Adler-32 of the 259 'A's that
// reading 286 as 258 would give.
Bytes StreamWithSymbol286() {
  BitWriter bits;
  bits.Bits(1, 1);                   // the last block
  bits.Bits(1, 2);                   // fixed codes
  bits.Code(0x30 + 'A', 8);          // literal 'A'
  bits.Code(0xC0 + (286 - 280), 8);  // symbol 286
  bits.Code(0, 5);                   // distance code 0: distance 1
  bits.Code(0, 7);                   // end of block
  const Bytes deflate = bits.Finish();
  const std::string as = std::string(259, 'A');
  const uLong adler =
      adler32(adler32(0, nullptr, 0), reinterpret_cast<const Bytef*>(as.data()), 259);
  Bytes stream = {0x78, 0x01};
  stream.insert(stream.end(), deflate.begin(), deflate.end());
  for (int shift = 24; shift >= 0; shift -= 8)
    stream.push_back(static_cast<uint8_t>(adler >> shift));
  return stream;
}

TEST(DecoderAgreementTest, AStreamZlibRefusesIsDamagedWholeOrStreamed) {
  const Bytes stream = StreamWithSymbol286();
  // Whole: the entry and its archive are small. Streamed: 5 MiB follow the
  // stream within its packed size, so it is too big to inflate whole.
  for (const uint32_t padding : {0u, 5u << 20}) {
    SCOPED_TRACE(padding);
    tools::ArchiveBuilder builder(pak::kMethodZlib);
    Bytes data = stream;
    data.resize(stream.size() + padding, 0);
    const uint32_t at = builder.AppendData(data);
    builder.AddItem(pak::MakeItem("a.txt", at, 259, static_cast<uint32_t>(data.size())));
    TempDir dir;
    WriteBytes(dir / "t.pak", builder.Finish());
    EXPECT_RUN(RunQuorvane(dir.path(), {"t.pak"}), 2,
               kBanner +
                   "Archive: t.pak (zlib)\r\n[1/1] a.txt...damaged data. 1 of 259 bytes "
                   "written\r\n");
    EXPECT_EQ(AsText(testing_support::ReadBytes(dir / "t/a.txt")), "A");
  }
}

}  // namespace
}  // namespace e2e
