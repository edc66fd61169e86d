#include "platform/temporary_files.h"

#include <atomic>
#include <cstring>

#include "platform/entry_names.h"

namespace platform {

namespace {

// Plain C strings, changed only while interrupts are held; atomics all the
// same, so that no read can ever see half a pointer.
constexpr int kSlots = 64;
std::atomic<char*> g_temporaries[kSlots];

// A temporary file's name: the prefix, the process id, a dash, the count,
// the suffix.
constexpr std::string_view kPrefix = ".quorvane-";
constexpr std::string_view kSuffix = ".tmp";

// Takes one or more ASCII digits from the front of `text`.
bool ConsumeDigits(std::string_view& text) {
  size_t digits = 0;
  while (digits < text.size() && text[digits] >= '0' && text[digits] <= '9') ++digits;
  text.remove_prefix(digits);
  return digits != 0;
}

}  // namespace

std::string TemporaryPathBeside(const std::string& final_path, unsigned long process_id) {
  static std::atomic<unsigned> counter{0};
  const size_t separator = FindLastSeparator(final_path, PathSeparators());
  const std::string folder =
      separator == std::string::npos ? "" : final_path.substr(0, separator + 1);
  return folder + std::string(kPrefix) + std::to_string(process_id) + "-" +
         std::to_string(counter++) + std::string(kSuffix);
}

bool IsTemporaryFileName(std::string_view name) {
  if (name.size() < kPrefix.size() + kSuffix.size() || name.substr(0, kPrefix.size()) != kPrefix ||
      name.substr(name.size() - kSuffix.size()) != kSuffix) {
    return false;
  }
  std::string_view middle =
      name.substr(kPrefix.size(), name.size() - kPrefix.size() - kSuffix.size());
  if (!ConsumeDigits(middle) || middle.empty() || middle.front() != '-') return false;
  middle.remove_prefix(1);
  return ConsumeDigits(middle) && middle.empty();
}

int RegisterTemporary(const std::string& path) {
  char* copy = new char[path.size() + 1];
  std::memcpy(copy, path.c_str(), path.size() + 1);
  for (int slot = 0; slot < kSlots; ++slot) {
    char* expected = nullptr;
    if (g_temporaries[slot].compare_exchange_strong(expected, copy)) return slot;
  }
  delete[] copy;
  return -1;
}

void UnregisterTemporary(int slot) {
  if (slot >= 0) delete[] g_temporaries[slot].exchange(nullptr);
}

void ForEachTemporary(void (*remove)(const char* path)) {
  for (auto& slot : g_temporaries) {
    if (const char* path = slot.load()) remove(path);
  }
}

}  // namespace platform
