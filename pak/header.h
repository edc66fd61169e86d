// The archive test. The format has no magic number: a file is taken for an
// archive when its method byte is known and its directory offset lies
// within the file.
#ifndef QUORVANE_PAK_HEADER_H_
#define QUORVANE_PAK_HEADER_H_

#include "pak/byte_source.h"
#include "pak/pak_types.h"

namespace pak {

// What the header test found. A verdict, not an operation's Outcome: it has
// no words, bytes or code address of its own; core::OpenArchive keeps it
// beside its OpenEnd::kNotArchive, and the fronts' words say it.
enum class HeaderVerdict {
  kArchive,
  kShorterThanHeader,  // the file has fewer bytes than a header
  kUnknownMethod,      // the method byte is neither store nor zlib
  kDirectoryPastEnd,   // the directory offset lies past the end of the file
};

// Reads the 5-byte header into `header` and says whether the file is an
// archive, and if not, why.
HeaderVerdict ExamineHeader(ByteSource& archive, TPAKHeader& header);

// Whether ExamineHeader takes the file for an archive.
inline bool CheckHeader(ByteSource& archive, TPAKHeader& header) {
  return ExamineHeader(archive, header) == HeaderVerdict::kArchive;
}

}  // namespace pak

#endif  // QUORVANE_PAK_HEADER_H_
