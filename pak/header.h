// The archive test. The format has no magic number: a file is taken for an
// archive when its method byte is known and its directory offset lies
// within the file.
#ifndef QUORVANE_PAK_HEADER_H_
#define QUORVANE_PAK_HEADER_H_

#include "pak/byte_source.h"
#include "pak/pak_types.h"

namespace pak {

// Reads the 5-byte header into `header` and says whether the file is an
// archive. A file shorter than the header is not one.
bool CheckHeader(ByteSource& archive, TPAKHeader& header);

}  // namespace pak

#endif  // QUORVANE_PAK_HEADER_H_
