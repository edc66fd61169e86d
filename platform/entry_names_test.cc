/*
 * Pins down the rules for entry names: which are unsafe, which are portable, what fault a packed
 * name has, and which place or path a name leads to. Tables of names run through the function
 * under test, and a failure prints the name. Functions that take separators are tried with "/" and
 * with the Windows set on every system, then without the argument, where RunningOnWindows picks
 * the expected column. Names holding a zero byte are built with an explicit length or the s
 * suffix, since a plain literal would end at that byte.
 */
#include "platform/entry_names.h"

#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <vector>

#include "platform/windows_names.h"
#include "tests/host_system.h"

namespace platform {
namespace {

using namespace std::string_literals;
using namespace std::string_view_literals;

// A zero byte has to end a component just as a separator does: "a/..\0x" is unsafe, although its
// last component up to the end is "..\0x". "x\0/../y" is unsafe too, although the system would see
// only "x".
TEST(EntryNamesTest, UnsafeNamesHaveADotDotComponentBeforeOrAfterAZeroByte) {
  for (const std::string& name :
       {".."s, "../x"s, "a/../../x"s, "a/.."s, "../"s, "a/..\0x"s, "..\0/x"s, "x\0/../y"s}) {
    EXPECT_TRUE(IsUnsafeEntryName(name)) << name;
  }
  // Only a component that is exactly ".." counts, so "..a" passes. Empty and absolute names pass
  // as well; PackedNameFault is what reports those.
  for (const char* name : {"..a", ".", "a/./b", "", "/abs"}) {
    EXPECT_FALSE(IsUnsafeEntryName(name)) << name;
  }
  // Ordinary names on POSIX. Windows trims the trailing dots (so "..."
  // would be ".."), and "\" separates there.
  for (const char* name : {"...", "a..", "..\\x"}) {
    EXPECT_EQ(IsUnsafeEntryName(name), testing_support::RunningOnWindows()) << name;
  }
}

TEST(EntryNamesTest, SeparatorsAreFoundAsFindFirstOfAndFindLastOfFindThem) {
  for (const std::string_view separators : {"/"sv, "/\\"sv}) {
    for (const std::string_view path :
         {""sv, "/"sv, "a"sv, "a/b"sv, "a\\b/c"sv, "a\\b"sv, "//x//"sv, "a/b\0/c"sv}) {
      // Runs one past the end, where find_first_of gives npos, so a start beyond the path must
      // give npos too.
      for (size_t start = 0; start <= path.size() + 1; ++start) {
        EXPECT_EQ(FindSeparator(path, separators, start), path.find_first_of(separators, start))
            << path << " " << separators << " " << start;
      }
      EXPECT_EQ(FindLastSeparator(path, separators), path.find_last_of(separators))
          << path << " " << separators;
    }
  }
}

TEST(EntryNamesTest, PortableNamesAreSafeEverywhere) {
  // Spaces inside a name, bytes above 0x7F and one "/" at the end do not make a name unportable.
  for (const char* name : {"a/b.txt", "data/", "x y/\xE9t\xE9.lua", "..a"}) {
    EXPECT_TRUE(IsPortableEntryName(name)) << name;
  }
  // Unsafe here, misread by Windows, or "\", a separator there.
  for (const char* name : {"../x", "a/..", "CON", "a/nul.txt", "c:x", "a.", "b ", "a\\b", "q?"}) {
    EXPECT_FALSE(IsPortableEntryName(name)) << name;
  }
}

// Where a name has several faults, the table fixes which one is told: "../\0" gives kZeroByte, not
// kDotDotComponent, and "/" gives kAbsolute, not kEmptyComponent. One "/" at the end is no fault,
// but "a//" has an empty component.
TEST(EntryNamesTest, PackedNameFaultSaysWhatIsWrongWithAName) {
  const struct {
    std::string name;
    NameFault fault;
  } cases[] = {
      {"a", NameFault::kNone},
      {"a/b.txt", NameFault::kNone},
      {"d/", NameFault::kNone},
      {"d/e/", NameFault::kNone},
      {"...a/..b", NameFault::kNone},
      {"", NameFault::kEmpty},
      {std::string("a\0b", 3), NameFault::kZeroByte},
      {std::string("../\0", 4), NameFault::kZeroByte},
      {"a\\b", NameFault::kBackslash},
      {"/abs", NameFault::kAbsolute},
      {"/", NameFault::kAbsolute},
      {"a//b", NameFault::kEmptyComponent},
      {"a//", NameFault::kEmptyComponent},
      {"./a", NameFault::kDotComponent},
      {"a/./b", NameFault::kDotComponent},
      {"a/.", NameFault::kDotComponent},
      {"./", NameFault::kDotComponent},
      {"..", NameFault::kDotDotComponent},
      {"a/../b", NameFault::kDotDotComponent},
      {"a/../", NameFault::kDotDotComponent},
      {"CON", NameFault::kWindowsMisreads},
      {"a/b.", NameFault::kWindowsMisreads},
      {"a:b", NameFault::kWindowsMisreads},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(PackedNameFault(c.name), c.fault) << c.name;
    // Ties the two functions together: a name is portable exactly when it has no fault.
    EXPECT_EQ(IsPortableEntryName(c.name), c.fault == NameFault::kNone) << c.name;
  }
}

// The name is cut at its first zero byte, then "." components and surplus separators go, and those
// left become "/". A separator at the very end survives as one "/": "data/./" gives "data/", but
// "a/." gives "a".
TEST(EntryNamesTest, PlaceOfAnEntryIsWhereItIsWritten) {
  const struct {
    std::string name;
    const char* posix;    // separated by "/" only
    const char* windows;  // "\" separates too
  } cases[] = {
      {"a/b.txt", "a/b.txt", "a/b.txt"},
      {"evil.exe\0.txt"s, "evil.exe", "evil.exe"},  // the system sees no further
      {"a\0/../b"s, "a", "a"},
      {"\0x"s, "", ""},
      {"/scripts/a.lua", "scripts/a.lua", "scripts/a.lua"},
      {"./scripts/b.lua", "scripts/b.lua", "scripts/b.lua"},
      {"//a//b", "a/b", "a/b"},
      {"a/./b", "a/b", "a/b"},
      {"a/.", "a", "a"},
      {".", "", ""},
      {"data/", "data/", "data/"},  // a folder entry keeps its "/"
      {"data//", "data/", "data/"},
      {"data/./", "data/", "data/"},
      {"data/\0x"s, "data/", "data/"},
      {"/", "/", "/"},
      {"", "", ""},
      {"..a/.b", "..a/.b", "..a/.b"},
      {"a\\b", "a\\b", "a/b"},
      {"\\scripts\\a.lua", "\\scripts\\a.lua", "scripts/a.lua"},
      {".\\b.lua", ".\\b.lua", "b.lua"},
      {"data\\", "data\\", "data/"},
      {"A/B.TXT", "A/B.TXT", "A/B.TXT"},  // case is MatchingForm's business
  };
  for (const auto& c : cases) {
    EXPECT_EQ(PlaceOfEntry(c.name, "/"), c.posix) << c.name;
    EXPECT_EQ(PlaceOfEntry(c.name, kWindowsSeparators), c.windows) << c.name;
    // Without the argument, the separators must be those of the running system.
    EXPECT_EQ(PlaceOfEntry(c.name), testing_support::RunningOnWindows() ? c.windows : c.posix)
        << c.name;
  }
}

// WrittenPath tidies far less than PlaceOfEntry: it cuts at the zero byte, then drops one final
// "." component and keeps the separator before it. So "e/.\0x" gives "e/", "a/./." gives "a/./",
// and "a." stays, its dot being part of a longer component.
TEST(EntryNamesTest, WrittenPathIsTheNameTheSystemSeesWithAFolderNamedAsOne) {
  const struct {
    std::string name;
    const char* posix;    // separated by "/" only
    const char* windows;  // "\" separates too
  } cases[] = {
      {"a/b.txt", "a/b.txt", "a/b.txt"},
      {"b\0/"s, "b", "b"},  // no folder from a "/" the system never sees
      {"data/a\0/"s, "data/a", "data/a"},
      {"evil.exe\0.txt"s, "evil.exe", "evil.exe"},
      {"data/\0x"s, "data/", "data/"},
      {"e/.", "e/", "e/"},  // names the folder e, as "e/" does
      {".", "", ""},
      {"a/./.", "a/./", "a/./"},
      {"e/.\0x"s, "e/", "e/"},
      {"a/.b", "a/.b", "a/.b"},
      {"a/..b", "a/..b", "a/..b"},
      {"a.", "a.", "a."},
      {"e\\.", "e\\.", "e\\"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(WrittenPath(c.name, "/"), c.posix) << c.name;
    EXPECT_EQ(WrittenPath(c.name, kWindowsSeparators), c.windows) << c.name;
    EXPECT_EQ(WrittenPath(c.name), testing_support::RunningOnWindows() ? c.windows : c.posix)
        << c.name;
  }
}

// The last component counts only if a separator follows it: "a/b/file" and "a/b/" both give a and
// b.
TEST(EntryNamesTest, FoldersOnAPathAreTheNamesBeforeEachSeparatorButEmptyAndDot) {
  const struct {
    const char* path;
    std::vector<std::string> folders;
  } cases[] = {
      {"file", {}}, {"a/b/file", {"a", "b"}}, {"a/b/", {"a", "b"}}, {"/a//./b/c", {"a", "b"}},
      {"./", {}},   {"a/../b", {"a", ".."}},  // ".." is the unsafe-name rule's, not this one's
      {"", {}},
  };
  for (const auto& c : cases) {
    std::vector<std::string> folders;
    // The callback gets offsets into the path, the end exclusive, and returns whether to go on.
    EXPECT_TRUE(ForEachFolderOnPath(c.path, "/", [&](size_t start, size_t end) {
      folders.emplace_back(c.path + start, c.path + end);
      return true;
    }));
    EXPECT_EQ(folders, c.folders) << c.path;
  }
  // The callback returns true for "a" and false for "b", so "c" is not visited and the walk itself
  // returns false.
  size_t calls = 0;
  EXPECT_FALSE(ForEachFolderOnPath("a/b/c/d", "/", [&](size_t, size_t) { return ++calls < 2; }));
  EXPECT_EQ(calls, 2u);
}

TEST(EntryNamesTest, MatchingFormFoldsOnlyOnWindows) {
  // Tries three changes at once: "\" to "/", ASCII capitals to small letters, and byte 0xC9 to
  // 0xE9.
  const std::string text = "Data\\\xC9T\xC9.LUA";
  EXPECT_EQ(MatchingForm(text), testing_support::RunningOnWindows() ? "data/\xE9t\xE9.lua" : text);
}

}  // namespace
}  // namespace platform
