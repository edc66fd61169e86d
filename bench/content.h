// What the benchmark corpus's files hold: kinds of game data that compress
// about the way real ones do, from scripts that deflate shrinks severalfold
// to media it cannot shrink at all.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "bench/random.h"

namespace bench {

enum class Content {
  kLua,    // scripts: text, a few dozen names used over and over
  kCsv,    // tables as text
  kXml,    // entity definitions as text
  kMesh,   // vertex grids (floats) and their triangle indices
  kTable,  // fixed-size binary records of small numbers
  kImage,  // pixels: smooth gradients with a little noise, about 2:1
  kMedia,  // compressed sound or video: random bytes
  kMixed,  // each piece one of the kinds above
};

// A word of the game's own vocabulary, for names of files and folders.
const char* PickWord(Random& random);

// The file name extension that goes with `kind`, without the dot.
const char* ExtensionOf(Content kind);

// Appends exactly `size` bytes of the `kind` file seeded with `file_seed`,
// as they stand from byte `offset` on. A file is written as such pieces one
// after another; each piece depends on nothing but these arguments, so a
// file of any size is made in bounded memory, and the same arguments give
// the same bytes everywhere.
void AppendContent(Content kind, uint64_t file_seed, uint64_t offset, size_t size,
                   std::string& out);

}  // namespace bench
