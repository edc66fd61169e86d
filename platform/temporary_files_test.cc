/*
 * Checks the table of temporary paths that an interrupt would walk, and the form of the names
 * given to temporary files. The table is shared by the whole process, so the tests that register
 * paths also free their slots; a path left behind would show up in the next exact or empty
 * comparison. Registered() takes a fresh snapshot at each call.
 */
#include "platform/temporary_files.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace platform {
namespace {

// ForEachTemporary takes a plain function pointer, so the callback cannot capture a local vector
// and collects here instead.
std::vector<std::string> g_seen;

std::vector<std::string> Registered() {
  g_seen.clear();
  ForEachTemporary([](const char* path) { g_seen.emplace_back(path); });
  return g_seen;
}

TEST(TemporaryFilesTest, AnInterruptSeesExactlyTheRegisteredPaths) {
  const int first = RegisterTemporary("out/.a.tmp");
  const int second = RegisterTemporary("out/.b.tmp");
  ASSERT_GE(first, 0);
  ASSERT_GE(second, 0);
  // Slots are taken and walked from the lowest up, so the order of registration is the order seen
  // while no earlier slot has been freed.
  EXPECT_EQ(Registered(), (std::vector<std::string>{"out/.a.tmp", "out/.b.tmp"}));
  UnregisterTemporary(first);
  EXPECT_EQ(Registered(), std::vector<std::string>{"out/.b.tmp"});
  UnregisterTemporary(second);
  UnregisterTemporary(-1);  // no slot: nothing happens
  EXPECT_TRUE(Registered().empty());
}

TEST(TemporaryFilesTest, TheNamesOfTemporaryFilesAreKnownByTheirForm) {
  // The last value is the largest that fits an unsigned long of 32 bits, its width on Windows.
  for (const unsigned long process : {0ul, 7ul, 4294967295ul}) {
    const std::string path = TemporaryPathBeside("out/sub/f.txt", process);
    ASSERT_EQ(path.rfind("out/sub/", 0), 0u) << path;
    // Dropping the 8 bytes of "out/sub/" leaves the bare name, which is what the check expects.
    EXPECT_TRUE(IsTemporaryFileName(path.substr(8))) << path;
  }
  const struct {
    const char* name;
    bool temporary;
  } cases[] = {
      {".quorvane-1234-1.tmp", true},   {".quorvane-0-0.tmp", true},
      {".quorvane-12a-1.tmp", false},   {"quorvane-1-1.tmp", false},
      {".quorvane-1-1.tmp.txt", false}, {".quorvane-1-1.TMP", false},
      {".quorvane--1.tmp", false},      {".quorvane-1-.tmp", false},
      {".quorvane-1.tmp", false},       {".quorvane-1-2-3.tmp", false},
      {".quorvane-.tmp", false},        {".quorvane-", false},
      {"x.quorvane-1-1.tmp", false},    {"", false},
  };
  for (const auto& c : cases) EXPECT_EQ(IsTemporaryFileName(c.name), c.temporary) << c.name;
}

TEST(TemporaryFilesTest, WhenEverySlotIsTakenRegisteringSaysSo) {
  std::vector<int> slots;
  int slot;
  while ((slot = RegisterTemporary("x")) >= 0) slots.push_back(slot);
  // Guards the test itself: had the very first registration failed, the loop would have proved
  // nothing about a full table.
  EXPECT_FALSE(slots.empty());
  for (const int taken : slots) UnregisterTemporary(taken);
  EXPECT_TRUE(Registered().empty());
  const int again = RegisterTemporary("y");  // freed slots serve again
  EXPECT_GE(again, 0);
  UnregisterTemporary(again);
}

}  // namespace
}  // namespace platform
