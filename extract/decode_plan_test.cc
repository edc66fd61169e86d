/*
 * Feeds hand-made directories to PlanJob and the resulting charges to MayTake, and checks which
 * entries land in which job and what each job is charged. The first test plays the workers' side
 * by hand, starting each plan at the last one's `next` and adding up charges until one is refused.
 * The second compares plans field by field with a table, and the last probes the edges of the
 * budget. The archive is present only as a size, so offsets, sizes and names in the items decide
 * every plan.
 */
#include "extract/decode_plan.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace extract {
namespace {

// `count` entries of `size` bytes stored in `packed`, one after another from
// offset 5, as a packer writes them.
pak::TPAKDirectory Consecutive(size_t count, uint32_t size, uint32_t packed) {
  pak::TPAKDirectory items;
  uint32_t offset = 5;
  for (size_t i = 0; i < count; ++i) {
    items.push_back(pak::MakeItem("d/f" + std::to_string(i), offset, size, packed));
    offset += packed;
  }
  return items;
}

// Used as the archive's size, so that no entry is cut short. The sum is made in 64 bits, and
// `items` must not be empty, since back() needs an element.
uint64_t EndOf(const pak::TPAKDirectory& items) {
  return items.back().Offset + uint64_t{items.back().PackedSize};
}

// However tiny the entries, what the workers may take while nothing is
// given back stays within the budget, bookkeeping included: no more than
// budget / kEntryCharge entries are held at once.
TEST(DecodePlanTest, TinyEntriesHeldStayWithinTheBudget) {
  // Enough entries that the budget ends the loop below, not the directory. With the defaults a run
  // is 1024 entries charged 1024 + 1024 * (1024 + 50 + 40) = 1141760, and 14 such runs fit 16 MiB:
  // 14336 entries.
  const pak::TPAKDirectory items = Consecutive(100000, 50, 40);
  DecodeLimits everything_in_one_run;
  everything_in_one_run.run = everything_in_one_run.budget;
  everything_in_one_run.run_entries = items.size();
  DecodeLimits small_budget;
  small_budget.budget = 256 << 10;
  small_budget.run = 64 << 10;
  const struct {
    const char* what;
    DecodeLimits limits;
  } cases[] = {
      {"defaults", {}},
      {"runs as big as the budget", everything_in_one_run},
      {"a small budget", small_budget},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    size_t held = 0;
    size_t entries_held = 0;
    size_t from = 0;
    for (;;) {
      const JobPlan plan = PlanJob(items, EndOf(items), from, c.limits);
      if (plan.entries.empty() || !MayTake(held, plan.charge, c.limits)) break;
      held += plan.charge;
      entries_held += plan.entries.size();
      from = plan.next;
    }
    // Without this a planner that takes nothing would pass both upper bounds.
    EXPECT_GT(entries_held, 0u);
    EXPECT_LE(held, c.limits.budget);
    EXPECT_LE(entries_held, c.limits.budget / kEntryCharge);
  }
}

TEST(DecodePlanTest, TakesRunsOfWholeEntriesAndStreamsBigOnes) {
  // Small limits, so that the cases stay small: runs hold up to 3 entries
  // and 3 entries' charges and 3000 bytes.
  DecodeLimits limits;
  limits.whole_entry = 1000;
  limits.run_entries = 3;
  // The charge can end a run before the entry count does. Two entries of 900 bytes stored in 300
  // are charged 3072 + 2400 = 5472; a third would make it 7696, over the 7096 allowed here.
  limits.run = kJobCharge + 3 * kEntryCharge + 3000;
  const pak::TPAKItem folder = pak::MakeItem("d/", 0, 0, 0);
  const auto item = [](const std::string& name, uint32_t offset, uint32_t size, uint32_t packed) {
    return pak::MakeItem(name, offset, size, packed);
  };
  // `bytes` is the inflated sizes plus the whole span of stored bytes read, including those of
  // skipped entries in between: "a" and "c" below inflate to 20 bytes but read 30, from 5 to 35.
  const auto run_charge = [](size_t entries, size_t bytes) {
    return kJobCharge + entries * kEntryCharge + bytes;
  };
  const struct {
    const char* what;
    pak::TPAKDirectory items;
    uint64_t archive_size;
    size_t from;
    // Its initializers follow JobPlan's field order: entries, streamed, input_start, input_end,
    // output_size, charge, next.
    JobPlan expected;
  } cases[] = {
      {"at most run_entries entries",
       Consecutive(5, 100, 50),
       255,
       0,
       {{0, 1, 2}, false, 5, 155, 300, run_charge(3, 300 + 150), 3}},
      {"from where the last run ended",
       Consecutive(5, 100, 50),
       255,
       3,
       {{3, 4}, false, 155, 255, 200, run_charge(2, 200 + 100), 5}},
      {"no more than the run holds: the next entry would pass it",
       Consecutive(4, 900, 300),
       1205,
       0,
       {{0, 1}, false, 5, 605, 1800, run_charge(2, 1800 + 600), 2}},
      {"folders and unsafe names are left to the writer, inside a run or before it",
       {folder, item("a", 5, 10, 10), item("../b", 15, 10, 10), folder, item("c", 25, 10, 10)},
       35,
       0,
       {{1, 4}, false, 5, 35, 20, run_charge(2, 20 + 30), 5}},
      {"an entry that inflates to more than whole_entry ends the run",
       {item("a", 5, 10, 10), item("big", 15, 1001, 10)},
       25,
       0,
       {{0}, false, 5, 15, 10, run_charge(1, 10 + 10), 1}},
      {"and is streamed alone",
       {item("a", 5, 10, 10), item("big", 15, 1001, 10), item("c", 25, 10, 10)},
       35,
       1,
       {{1}, true, 0, 0, 0, kJobCharge + kEntryCharge, 2}},
      {"so is one whose stored bytes are more than whole_entry",
       {item("big", 5, 10, 1001)},
       1006,
       0,
       {{0}, true, 0, 0, 0, kJobCharge + kEntryCharge, 1}},
      {"but not when the archive ends before",
       {item("cut", 5, 10, 1001)},
       505,
       0,
       {{0}, false, 5, 505, 10, run_charge(1, 10 + 500), 1}},
      {"entries far apart end the run: the bytes between would be read",
       {item("a", 5, 10, 10), item("b", 5000, 10, 10)},
       5010,
       0,
       {{0}, false, 5, 15, 10, run_charge(1, 10 + 10), 1}},
      {"an entry past the end of the archive has no stored bytes",
       {item("gone", 900, 10, 10)},
       100,
       0,
       {{0}, false, 100, 100, 10, run_charge(1, 10), 1}},
      {"nothing left", {item("a", 5, 10, 10), folder}, 15, 1, {{}, false, 0, 0, 0, 0, 2}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const JobPlan plan = PlanJob(c.items, c.archive_size, c.from, limits);
    EXPECT_EQ(plan.entries, c.expected.entries);
    EXPECT_EQ(plan.streamed, c.expected.streamed);
    EXPECT_EQ(plan.input_start, c.expected.input_start);
    EXPECT_EQ(plan.input_end, c.expected.input_end);
    EXPECT_EQ(plan.output_size, c.expected.output_size);
    EXPECT_EQ(plan.charge, c.expected.charge);
    EXPECT_EQ(plan.next, c.expected.next);
  }
}

TEST(DecodePlanTest, TakesAJobWhenItFitsOrNothingIsHeld) {
  DecodeLimits limits;
  limits.budget = 1000;
  EXPECT_TRUE(MayTake(0, 5000, limits));  // alone, whatever its size
  // Exactly filling the budget is allowed; one byte more is not.
  EXPECT_TRUE(MayTake(600, 400, limits));
  EXPECT_FALSE(MayTake(600, 401, limits));
  // `held` has to be compared with the budget before subtracting: 1000 - 1200 would wrap around in
  // size_t and let almost any charge in.
  EXPECT_FALSE(MayTake(1200, 1, limits));  // the writer's entry went over the budget
}

}  // namespace
}  // namespace extract
