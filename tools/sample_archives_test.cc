#include "tools/sample_archives.h"

#include <gtest/gtest.h>

#include "pak/pak_types.h"
#include "tests/temp_dir.h"

namespace tools {
namespace {

// The shipped samples are what the writer makes today; run make_samples to
// refresh them after changing the sample tree or the writer.
TEST(SampleArchivesTest, ShippedSamplesAreUpToDate) {
  const std::string folder = QUORVANE_SAMPLES_DIR;
  EXPECT_EQ(testing_support::ReadBytes(folder + "/sample-store.pak"),
            SampleArchive(pak::kMethodStore));
  EXPECT_EQ(testing_support::ReadBytes(folder + "/sample-zlib.pak"),
            SampleArchive(pak::kMethodZlib));
}

}  // namespace
}  // namespace tools
