#include "extract/buffer_pool.h"

#include <gtest/gtest.h>

#include <utility>

namespace extract {
namespace {

TEST(BufferPoolTest, GivesTheSmallestSpareThatFitsAndKeepsWithinItsLimit) {
  BufferPool pool(100);
  Buffer a(40), b(20), c(30);
  const uint8_t* b_bytes = b.data();
  const uint8_t* c_bytes = c.data();
  pool.Give(std::move(a));
  pool.Give(std::move(b));
  pool.Give(std::move(c));
  EXPECT_EQ(a.capacity(), 0u);  // moved from: empty, never given twice
  EXPECT_EQ(pool.Take(25).data(), c_bytes);
  EXPECT_EQ(pool.Take(20).data(), b_bytes);
  EXPECT_EQ(pool.Take(50).capacity(), 50u);  // nothing spare fits: a new one

  // Over the limit the biggest spare buffers go first.
  BufferPool small(50);
  Buffer big(45), little(10);
  const uint8_t* little_bytes = little.data();
  small.Give(std::move(big));
  small.Give(std::move(little));
  EXPECT_EQ(small.Take(5).data(), little_bytes);
  EXPECT_EQ(small.Take(5).capacity(), 5u);
}

}  // namespace
}  // namespace extract
