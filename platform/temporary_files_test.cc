#include "platform/temporary_files.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace platform {
namespace {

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
  EXPECT_EQ(Registered(), (std::vector<std::string>{"out/.a.tmp", "out/.b.tmp"}));
  UnregisterTemporary(first);
  EXPECT_EQ(Registered(), std::vector<std::string>{"out/.b.tmp"});
  UnregisterTemporary(second);
  UnregisterTemporary(-1);  // no slot: nothing happens
  EXPECT_TRUE(Registered().empty());
}

TEST(TemporaryFilesTest, WhenEverySlotIsTakenRegisteringSaysSo) {
  std::vector<int> slots;
  int slot;
  while ((slot = RegisterTemporary("x")) >= 0) slots.push_back(slot);
  EXPECT_FALSE(slots.empty());
  for (const int taken : slots) UnregisterTemporary(taken);
  EXPECT_TRUE(Registered().empty());
  const int again = RegisterTemporary("y");  // freed slots serve again
  EXPECT_GE(again, 0);
  UnregisterTemporary(again);
}

}  // namespace
}  // namespace platform
