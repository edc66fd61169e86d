#include "extract/decode_plan.h"

#include <algorithm>

#include "platform/entry_names.h"

namespace extract {

namespace {

// How many of the archive's bytes the entry's stream takes, cut at the end
// of the archive.
uint64_t InputSize(const pak::TPAKItem& item, uint64_t archive_size) {
  if (item.Offset >= archive_size) return 0;
  return std::min<uint64_t>(item.PackedSize, archive_size - item.Offset);
}

bool InflatedWhole(const pak::TPAKItem& item, uint64_t archive_size, const DecodeLimits& limits) {
  return item.Size <= limits.whole_entry && InputSize(item, archive_size) <= limits.whole_entry;
}

size_t RunCharge(size_t entries, size_t output, uint64_t input) {
  return kJobCharge + entries * kEntryCharge + output + static_cast<size_t>(input);
}

}  // namespace

bool IsDecodedAhead(const pak::TPAKItem& item, const DecodeLimits& limits) {
  if (item.Size <= limits.left_to_file_makers && item.PackedSize <= limits.left_to_file_makers) {
    return false;
  }
  return !pak::IsFolderEntry(item) && !platform::IsUnsafeEntryName(item.Name);
}

JobPlan PlanJob(const pak::TPAKDirectory& items, uint64_t archive_size, size_t from,
                const DecodeLimits& limits) {
  JobPlan plan;
  size_t first = from;
  while (first < items.size() && !IsDecodedAhead(items[first], limits)) ++first;
  plan.next = first;
  if (first >= items.size()) return plan;

  if (!InflatedWhole(items[first], archive_size, limits)) {
    plan.streamed = true;
    plan.entries.push_back(first);
    plan.charge = kJobCharge + kEntryCharge;
    plan.next = first + 1;
    return plan;
  }
  // A run of whole entries, as many as fit; the others among them are left
  // to the writer. Entries far apart end the run, since the bytes between
  // them would be read too.
  for (size_t i = first; i < items.size() && plan.entries.size() < limits.run_entries; ++i) {
    const pak::TPAKItem& item = items[i];
    if (!IsDecodedAhead(item, limits)) continue;
    if (!InflatedWhole(item, archive_size, limits)) break;
    const uint64_t item_start = std::min<uint64_t>(item.Offset, archive_size);
    const uint64_t item_end = item_start + InputSize(item, archive_size);
    const bool alone = plan.entries.empty();
    const uint64_t start = alone ? item_start : std::min(plan.input_start, item_start);
    const uint64_t end = alone ? item_end : std::max(plan.input_end, item_end);
    if (!alone && RunCharge(plan.entries.size() + 1, plan.output_size + item.Size, end - start) >
                      limits.run) {
      break;
    }
    plan.entries.push_back(i);
    plan.output_size += item.Size;
    plan.input_start = start;
    plan.input_end = end;
  }
  plan.charge = RunCharge(plan.entries.size(), plan.output_size, plan.input_end - plan.input_start);
  plan.next = plan.entries.back() + 1;
  return plan;
}

bool MayTake(size_t held, size_t charge, const DecodeLimits& limits) {
  return held == 0 || (held <= limits.budget && charge <= limits.budget - held);
}

}  // namespace extract
