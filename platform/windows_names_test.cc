#include "platform/windows_names.h"

#include <gtest/gtest.h>

namespace platform {
namespace {

struct NameCase {
  std::string path;
  bool misdirects;
};

TEST(MisdirectsOnWindowsTest, DrivesStreamsDevicesTrimmedNamesAndForbiddenBytes) {
  const NameCase cases[] = {
      // Plain names, and names that only look close to a rule.
      NameCase{"a.txt", false},
      NameCase{"data/sub\\b.bin", false},
      NameCase{"com0", false},
      NameCase{"LPT0.txt", false},
      NameCase{"console", false},
      NameCase{"cons", false},
      NameCase{"nul_.txt", false},
      NameCase{"COM10", false},
      NameCase{"a/./b", false},
      NameCase{".hidden", false},
      NameCase{"a b/c", false},
      NameCase{"\xe9t\xe9", false},
      // Drives and alternate data streams.
      NameCase{"C:evil.txt", true},
      NameCase{"C:\\x", true},
      NameCase{"a.txt:evil", true},
      NameCase{"a.txt::$DATA", true},
      // Devices, as any component, with extension, trailing spaces, any case.
      NameCase{"CON", true},
      NameCase{"nul.txt", true},
      NameCase{"a/AUX/b", true},
      NameCase{"a\\prn", true},
      NameCase{"conout$", true},
      NameCase{"CONIN$.log", true},
      NameCase{"Com1", true},
      NameCase{"lpt9.dat", true},
      NameCase{"AUX .txt", true},
      NameCase{"COM\xb9", true},
      NameCase{"lpt\xb2.txt", true},
      NameCase{"x/COM\xb3/y", true},
      // Components Windows trims, so that they alias another name.
      NameCase{"LPT1 ", true},
      NameCase{"x/.. /y", true},
      NameCase{"a.", true},
      NameCase{"b ", true},
      NameCase{"dir./f", true},
      NameCase{"dir\\f.", true},
      // Bytes that Windows forbids in names.
      NameCase{"a*b?.txt", true},
      NameCase{"a<b", true},
      NameCase{"a>b", true},
      NameCase{"a|b", true},
      NameCase{"a\"b", true},
      NameCase{"a\tb", true},
      NameCase{"a\x1f", true},
  };
  for (const NameCase& c : cases) {
    EXPECT_EQ(MisdirectsOnWindows(c.path), c.misdirects) << c.path;
  }
}

}  // namespace
}  // namespace platform
