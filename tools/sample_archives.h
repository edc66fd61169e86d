// The sample archives shipped in samples/, built by the project's own
// archive writer so that they always match what the reader expects.
#ifndef QUORVANE_TOOLS_SAMPLE_ARCHIVES_H_
#define QUORVANE_TOOLS_SAMPLE_ARCHIVES_H_

#include <cstdint>

#include "pak/pak_types.h"

namespace tools {

// A small game-like tree: folders, text, scripts and binary data.
pak::Bytes SampleArchive(uint8_t method);

}  // namespace tools

#endif  // QUORVANE_TOOLS_SAMPLE_ARCHIVES_H_
