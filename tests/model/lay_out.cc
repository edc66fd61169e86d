/*
 * Builds a case's starting tree under root in two passes, first creating what each path's text
 * calls for, then replacing some of the files with hard links to others.
 */
#include "tests/model/lay_out.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/time.h>
#include <unistd.h>

#include <vector>

#include "tests/temp_dir.h"

namespace model {

using e2e::kFolder;

void Materialize(const Case& c, const std::string& root) {
  for (const auto& [path, what] : c.scene.before) {
    const std::string full = root + path;
    if (what == kFolder) {
      // Makes one level at a time, so a folder must come before its contents.
      ASSERT_EQ(::mkdir(full.c_str(), 0755), 0) << path;
    } else if (what.compare(0, 12, "<symlink to ") == 0) {
      // "<symlink to a>" has 14 characters: the 12 of the prefix and the ">" go, leaving 1, "a".
      const std::string target = what.substr(12, what.size() - 13);
      ASSERT_EQ(::symlink(target.c_str(), full.c_str()), 0) << path;
    } else if (what == "<special>") {
      ASSERT_EQ(::mkfifo(full.c_str(), 0644), 0) << path;
    } else {
      testing_support::WriteBytes(full, std::vector<uint8_t>(what.begin(), what.end()));
      const struct timeval old_times[2] = {{1000000000, 0}, {1000000000, 0}};
      ASSERT_EQ(::utimes(full.c_str(), old_times), 0);
      if (c.read_only.count(path) != 0) {
        ASSERT_EQ(::chmod(full.c_str(), 0444), 0);
      }
    }
  }
  // Another name for a file: the file itself, given a second name.
  for (const auto& [path, other] : c.scene.other_names) {
    // link() refuses a name that exists, so the file from the first pass goes first.
    ASSERT_EQ(::unlink((root + other).c_str()), 0) << other;
    ASSERT_EQ(::link((root + path).c_str(), (root + other).c_str()), 0) << other;
  }
}

}  // namespace model
