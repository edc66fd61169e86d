/*
 * Fills a directory record from its parts, with NameLen counting the name's bytes, embedded 0
 * bytes included.
 */
#include "pak/pak_types.h"

namespace pak {

TPAKItem MakeItem(const std::string& name, uint32_t offset, uint32_t size, uint32_t packed_size) {
  TPAKItem item;
  item.NameLen = static_cast<uint32_t>(name.size());
  item.Name = name;
  item.Offset = offset;
  item.Size = size;
  item.PackedSize = packed_size;
  return item;
}

}  // namespace pak
