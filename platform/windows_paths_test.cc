#include "platform/windows_paths.h"

#include <gtest/gtest.h>

#include <string>

namespace platform {
namespace {

struct PathCase {
  std::wstring path;
  std::wstring current;  // the process's current folder
  std::wstring extended;
};

// D: has its own current folder; other drives have none.
std::wstring DriveFolder(wchar_t drive) { return drive == L'D' ? L"D:\\games\\dolm" : L""; }

TEST(ExtendedLengthPathTest, ResolvesEveryFormAsWindowsDoes) {
  const PathCase cases[] = {
      // Relative, from the current folder.
      {L"out\\a.txt", L"C:\\work", L"\\\\?\\C:\\work\\out\\a.txt"},
      {L"out/sub/a.txt", L"C:\\work", L"\\\\?\\C:\\work\\out\\sub\\a.txt"},
      {L"a.txt", L"C:\\", L"\\\\?\\C:\\a.txt"},
      {L"x", L"c:\\work\\", L"\\\\?\\C:\\work\\x"},
      // Doubled separators count once; "." and ".." by their text.
      {L"out//a\\\\b", L"C:\\work", L"\\\\?\\C:\\work\\out\\a\\b"},
      {L"./out/./a", L"C:\\work", L"\\\\?\\C:\\work\\out\\a"},
      {L"..\\mods\\a", L"C:\\work\\deep", L"\\\\?\\C:\\work\\mods\\a"},
      {L"out\\..\\..\\..\\..\\a", L"C:\\work", L"\\\\?\\C:\\a"},
      {L".", L"C:\\work", L"\\\\?\\C:\\work"},
      {L"..", L"C:\\work", L"\\\\?\\C:\\"},
      // Absolute with a drive.
      {L"D:\\x\\y", L"C:\\work", L"\\\\?\\D:\\x\\y"},
      {L"d:/x/../y", L"C:\\work", L"\\\\?\\D:\\y"},
      {L"C:\\", L"C:\\work", L"\\\\?\\C:\\"},
      // Drive-relative: the current folder when on that drive, else the
      // drive's own, else its root.
      {L"C:foo", L"C:\\work", L"\\\\?\\C:\\work\\foo"},
      {L"c:foo\\bar", L"C:\\work", L"\\\\?\\C:\\work\\foo\\bar"},
      {L"D:foo", L"C:\\work", L"\\\\?\\D:\\games\\dolm\\foo"},
      {L"D:..\\x", L"C:\\work", L"\\\\?\\D:\\games\\x"},
      {L"E:foo", L"C:\\work", L"\\\\?\\E:\\foo"},
      {L"D:", L"C:\\work", L"\\\\?\\D:\\games\\dolm"},
      // Rooted: the current drive's root, or the current share's.
      {L"\\top\\a", L"C:\\work", L"\\\\?\\C:\\top\\a"},
      {L"/top/a", L"\\\\srv\\share\\work", L"\\\\?\\UNC\\srv\\share\\top\\a"},
      // Network shares; ".." stops at the share.
      {L"\\\\srv\\share\\dir\\a", L"C:\\work", L"\\\\?\\UNC\\srv\\share\\dir\\a"},
      {L"//srv/share/../../a", L"C:\\work", L"\\\\?\\UNC\\srv\\share\\a"},
      {L"\\\\srv\\share", L"C:\\work", L"\\\\?\\UNC\\srv\\share\\"},
      {L"a\\b", L"\\\\srv\\share\\work", L"\\\\?\\UNC\\srv\\share\\work\\a\\b"},
      // A current folder already in the extended form (longer than 260).
      {L"a", L"\\\\?\\C:\\long", L"\\\\?\\C:\\long\\a"},
      {L"..\\a", L"\\\\?\\UNC\\srv\\share\\long\\er", L"\\\\?\\UNC\\srv\\share\\long\\a"},
      // The system's own trimming: one trailing "." of a folder, every
      // trailing "." and " " of the last component.
      {L"name.\\a", L"C:\\work", L"\\\\?\\C:\\work\\name\\a"},
      {L"a.. .", L"C:\\work", L"\\\\?\\C:\\work\\a"},
      {L"dir \\a", L"C:\\work", L"\\\\?\\C:\\work\\dir \\a"},
      // Three dots or more alone are a name inside a path, and trimmed
      // away at its end like any trailing dots.
      {L"out\\a\\...\\b", L"C:\\work", L"\\\\?\\C:\\work\\out\\a\\...\\b"},
      {L"out\\....\\b", L"C:\\work", L"\\\\?\\C:\\work\\out\\....\\b"},
      {L"out\\...\\", L"C:\\work", L"\\\\?\\C:\\work\\out\\...\\"},
      {L"out\\a\\...", L"C:\\work", L"\\\\?\\C:\\work\\out\\a"},
      {L"out\\...\\..\\b", L"C:\\work", L"\\\\?\\C:\\work\\out\\b"},
      // A trailing separator stays.
      {L"out\\", L"C:\\work", L"\\\\?\\C:\\work\\out\\"},
      {L"out/sub/", L"C:\\work", L"\\\\?\\C:\\work\\out\\sub\\"},
      // Masks keep their wildcards.
      {L"game\\*.pak", L"C:\\work", L"\\\\?\\C:\\work\\game\\*.pak"},
      {L"C:*.pak", L"C:\\work", L"\\\\?\\C:\\work\\*.pak"},
      // Names that are not path syntax pass as they are.
      {L"a.txt:stream", L"C:\\work", L"\\\\?\\C:\\work\\a.txt:stream"},
      {L"\xE9t\xE9\\\x65E5\x672C", L"C:\\work", L"\\\\?\\C:\\work\\\xE9t\xE9\\\x65E5\x672C"},
      // Left to the system: nothing, forms it takes as they are, devices.
      {L"", L"C:\\work", L""},
      {L"\\\\?\\C:\\x\\..\\y.", L"C:\\work", L"\\\\?\\C:\\x\\..\\y."},
      {L"\\\\?\\UNC\\srv\\share\\a", L"C:\\work", L"\\\\?\\UNC\\srv\\share\\a"},
      {L"\\??\\C:\\x", L"C:\\work", L"\\??\\C:\\x"},
      {L"\\\\.\\pipe\\p", L"C:\\work", L"\\\\.\\pipe\\p"},
      {L"NUL", L"C:\\work", L"NUL"},
      {L"out\\con.txt", L"C:\\work", L"out\\con.txt"},
      {L"COM\xB9", L"C:\\work", L"COM\xB9"},
      {L"out\\lpt\xB2.txt", L"C:\\work", L"out\\lpt\xB2.txt"},
      {L"COM\x2079", L"C:\\work", L"\\\\?\\C:\\work\\COM\x2079"},
      // The system sees a path up to its first 0.
      {std::wstring(L"a\0b", 3), L"C:\\work", L"\\\\?\\C:\\work\\a"},
  };
  for (const PathCase& c : cases) {
    SCOPED_TRACE(std::string(c.path.begin(), c.path.end()));
    EXPECT_EQ(ExtendedLengthPath(c.path, {c.current, DriveFolder}), c.extended);
  }
}

TEST(ExtendedLengthPathTest, LongPathsStayWhole) {
  std::wstring relative;
  for (int i = 0; i < 120; ++i) relative += std::wstring(250, L'a' + i % 26) + L"\\";
  relative += L"f";
  const std::wstring extended = ExtendedLengthPath(relative, {L"C:\\work", nullptr});
  EXPECT_EQ(extended, L"\\\\?\\C:\\work\\" + relative);
  EXPECT_GT(extended.size(), 30000u);
}

}  // namespace
}  // namespace platform
