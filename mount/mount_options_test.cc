/*
 * Checks size parsing at its limits and the reading of whole command lines, by comparing returned
 * values; no archive is opened and nothing is mounted.
 */
#include "mount/mount_options.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

namespace mount {
namespace {

TEST(MountOptionsTest, SizesAreBytesOrKMOrG) {
  const struct {
    const char* text;
    // nullopt marks a text that must be refused, which differs from a size of 0.
    std::optional<uint64_t> bytes;
  } cases[] = {
      {"0", 0},
      {"4096", 4096},
      {"64M", 64u << 20},
      {"64m", 64u << 20},
      {"2k", 2048},
      {"1G", 1u << 30},
      {"", std::nullopt},
      {"M", std::nullopt},
      {"12MB", std::nullopt},
      {"1.5G", std::nullopt},
      {"-1", std::nullopt},
      {"99999999999999999999", std::nullopt},
      {"17179869184G", std::nullopt},  // 2^64 bytes
  };
  // The text is added to a failure's message because the cases share this one line.
  for (const auto& c : cases) EXPECT_EQ(ParseSize(c.text), c.bytes) << c.text;
}

TEST(MountOptionsTest, ReadsAnArchiveAFolderAndTheOptionsAnywhere) {
  // No file exists under any name, so the result does not depend on the directory the test runs
  // in.
  const auto none = [](const std::string&) { return false; };
  // Covers -o with its value apart and attached, and two flags joined in "-fq".
  const MountOptions o = ParseMountOptions(
      {"-o", "allow_other", "a.pak", "-fq", "--cache=8M", "dir", "-oro,noatime", "--names=cp1252"},
      none);
  EXPECT_EQ(o.action, Action::kMount) << o.error;
  EXPECT_EQ(o.archive, "a.pak");
  EXPECT_EQ(o.folder, "dir");
  EXPECT_EQ(o.fuse_options, (std::vector<std::string>{"allow_other", "ro,noatime"}));
  EXPECT_TRUE(o.foreground);
  EXPECT_TRUE(o.quiet);
  EXPECT_TRUE(o.names_cp1252);
  EXPECT_EQ(o.cache_bytes, 8u << 20);
  EXPECT_EQ(ParseMountOptions({"a.pak"}, none).error, "give an archive and a folder");
  EXPECT_EQ(ParseMountOptions({"a.pak", "b", "c"}, none).error, "give an archive and a folder");
  EXPECT_EQ(ParseMountOptions({"-o"}, none).error, "-o needs mount options");
  // One name would be a usage error when mounting; help must win over that.
  EXPECT_EQ(ParseMountOptions({"--help", "x"}, none).action, Action::kHelp);
}

}  // namespace
}  // namespace mount
