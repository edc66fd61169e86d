#include "pak/byte_source.h"

#include <gtest/gtest.h>

#include <type_traits>

namespace pak {
namespace {

// A MemoryByteSource reads through a view of its own buffer: a copy would
// go on reading the original's after it is gone.
TEST(MemoryByteSourceTest, CanBeNeitherCopiedNorMoved) {
  static_assert(!std::is_copy_constructible<MemoryByteSource>::value, "copy");
  static_assert(!std::is_copy_assignable<MemoryByteSource>::value, "copy assignment");
  static_assert(!std::is_move_constructible<MemoryByteSource>::value, "move");
  static_assert(!std::is_move_assignable<MemoryByteSource>::value, "move assignment");
}

}  // namespace
}  // namespace pak
