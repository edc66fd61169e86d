#include "platform/entry_names.h"

#include <gtest/gtest.h>

#include <string>

#include "tests/host_system.h"

namespace platform {
namespace {

using namespace std::string_literals;

TEST(EntryNamesTest, UnsafeNamesHaveADotDotComponentBeforeOrAfterAZeroByte) {
  for (const std::string& name :
       {".."s, "../x"s, "a/../../x"s, "a/.."s, "../"s, "a/..\0x"s, "..\0/x"s, "x\0/../y"s}) {
    EXPECT_TRUE(IsUnsafeEntryName(name)) << name;
  }
  for (const char* name : {"..a", ".", "a/./b", "", "/abs"}) {
    EXPECT_FALSE(IsUnsafeEntryName(name)) << name;
  }
  // Ordinary names on POSIX. Windows trims the trailing dots (so "..."
  // would be ".."), and "\" separates there.
  for (const char* name : {"...", "a..", "..\\x"}) {
    EXPECT_EQ(IsUnsafeEntryName(name), testing_support::RunningOnWindows()) << name;
  }
}

TEST(EntryNamesTest, PortableNamesAreSafeEverywhere) {
  for (const char* name : {"a/b.txt", "data/", "x y/\xE9t\xE9.lua", "..a"}) {
    EXPECT_TRUE(IsPortableEntryName(name)) << name;
  }
  // Unsafe here, misread by Windows, or "\", a separator there.
  for (const char* name : {"../x", "a/..", "CON", "a/nul.txt", "c:x", "a.", "b ", "a\\b", "q?"}) {
    EXPECT_FALSE(IsPortableEntryName(name)) << name;
  }
}

}  // namespace
}  // namespace platform
