/*
 * Builds one small archive from contents held entirely in the code, so the same method gives the
 * same input to the builder each time. The order of the calls fixes the data offsets and the order
 * of the records, so moving one changes the archive's bytes.
 */
#include "tools/sample_archives.h"

#include <string>

#include "tools/archive_builder.h"

namespace tools {

namespace {

pak::Bytes Text(const std::string& text) { return pak::Bytes(text.begin(), text.end()); }

pak::Bytes Texture() {
  pak::Bytes pixels;
  for (int y = 0; y < 32; ++y) {
    // The cast keeps the low 8 bits: x = 31 and y = 31 give 217 ^ 403 = 330, stored as 74.
    for (int x = 0; x < 32; ++x) pixels.push_back(static_cast<uint8_t>((x * 7) ^ (y * 13)));
  }
  return pixels;
}

}  // namespace

pak::Bytes SampleArchive(uint8_t method) {
  tools::ArchiveBuilder builder(method, 9);
  builder.AddFile("readme.txt", Text("Sample archive of quorvane.\r\n"));
  builder.AddFolder("data/");
  builder.AddFile("data/items.csv",
                  Text("id,name,weight\n1,iron sword,12\n2,oak shield,20\n3,healing draught,1\n"));
  builder.AddFile("scripts/intro.lua",
                  Text("-- opening scene\nlocal gate = world.find(\"north gate\")\n"
                       "gate:open()\nplayer:say(\"The road to Dolmrath lies open.\")\n"));
  builder.AddFile("textures/stone.raw", Texture());
  builder.AddFolder("sounds/ambient/");
  return builder.Finish();
}

}  // namespace tools
