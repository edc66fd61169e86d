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
      NameCase{"COM\xb9x", false},
      NameCase{"COM\xc2\xb9x", false},
      NameCase{"COM\xc2", false},          // a lead byte alone
      NameCase{"COM\xe2\x81\xb9", false},  // superscript nine: no port
      NameCase{"COM\xc2\xbd", false},      // one half
      NameCase{"COM\xb9\xb9", false},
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
      // Ports numbered with a superscript, read in code page 1252 and in
      // UTF-8, whichever is the ANSI code page.
      NameCase{"COM\xb9", true},
      NameCase{"lpt\xb2.txt", true},
      NameCase{"x/COM\xb3/y", true},
      NameCase{"COM\xc2\xb9", true},
      NameCase{"lpt\xc2\xb2.txt", true},
      NameCase{"x/Com\xc2\xb3 .log/y", true},
      NameCase{"LPT\xc2\xb9", true},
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

// The one rule, on the text the system sees.
TEST(WindowsNamesTest, DeviceNamesOnWideText) {
  const struct {
    std::wstring component;
    bool device;
  } cases[] = {
      {L"CON", true},        {L"nul.txt", true},    {L"Aux  .dat", true},  {L"conout$", true},
      {L"COM1", true},       {L"lpt9.x.y", true},   {L"COM\u00B9", true},  {L"lpt\u00B2.txt", true},
      {L"LPT\u00B3 ", true}, {L"COM0", false},      {L"LPT0", false},      {L"COM10", false},
      {L"COM\u2079", false}, {L"COM\u00BD", false}, {L"C\u00D3M1", false}, {L"CONSOLE", false},
      {L"", false},          {L".CON", false},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(IsWindowsDeviceName(c.component), c.device)
        << std::string(c.component.begin(), c.component.end());
  }
}

TEST(WindowsNamesTest, MatchingFormIsHowWindowsComparesNames) {
  const struct {
    const char* text;
    const char* form;
  } cases[] = {
      {"Scripts\\Intro.LUA", "scripts/intro.lua"},
      {"*.EXE", "*.exe"},
      {"AZ[@]`az{", "az[@]`az{"},                // only letters: the bytes beside A-Z stay
      {"\xC0\xC9\xDE", "\xE0\xE9\xFE"},          // accented capitals of code page 1252
      {"\xD7\xDF\xF7\xFF", "\xD7\xDF\xF7\xFF"},  // multiplication sign, sharp s, division sign
      {"\x8A\x8C\x8E\x9F", "\x9A\x9C\x9E\xFF"},  // S, OE, Z with caron, Y diaeresis
      {"\x9A\x9C\x9E\x8D\x8F", "\x9A\x9C\x9E\x8D\x8F"},
      {"", ""},
  };
  for (const auto& c : cases) EXPECT_EQ(WindowsMatchingForm(c.text), c.form) << c.text;
}

}  // namespace
}  // namespace platform
