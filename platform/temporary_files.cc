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

}  // namespace

std::string TemporaryPathBeside(const std::string& final_path, unsigned long process_id) {
  static std::atomic<unsigned> counter{0};
  const size_t separator = final_path.find_last_of(PathSeparators());
  const std::string folder =
      separator == std::string::npos ? "" : final_path.substr(0, separator + 1);
  return folder + ".quorvane-" + std::to_string(process_id) + "-" + std::to_string(counter++) +
         ".tmp";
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
