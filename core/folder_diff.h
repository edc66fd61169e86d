// A comparison of a folder with an old archive (--diff, or --dry-run with
// --base): for every name of either, in the packer's order, whether
// packing the folder would add it, remove it, change it, or find it as the
// archive holds it. Nothing is written.
#ifndef QUORVANE_CORE_FOLDER_DIFF_H_
#define QUORVANE_CORE_FOLDER_DIFF_H_

#include <cstdint>
#include <string>

#include "core/base_archive.h"
#include "core/compression_queue.h"
#include "core/pack_records.h"

namespace core {

class DiffListener {
 public:
  virtual ~DiffListener() = default;
  // The old archive was opened, or not, and then nothing is compared.
  virtual void BaseOpened(const platform::Outcome<BaseArchive::Status>& opened, uint8_t method) = 0;
  // Name `number` (from 1) of `count`, `shown` as the user knows it, is
  // about to be compared (a big file takes a while).
  virtual void BeginRow(int64_t number, int64_t count, const std::string& shown) = 0;
  // Name `number` (from 1) of `count`: `name` as the archive holds it or
  // would, `shown` as the user knows it. kStop ends the comparison.
  virtual Next Compared(int64_t number, int64_t count, const std::string& name,
                        const std::string& shown, const ComparedName& compared) = 0;
};

// Compares settings.folder with the archive settings.base, telling each
// name to `listener`. Memory running out where the comparison can say so
// ends it kOutOfMemory; a std::bad_alloc from elsewhere passes through.
DiffResult CompareFolder(const PackSettings& settings, const CompressionLimits& limits,
                         DiffListener& listener);

}  // namespace core

#endif  // QUORVANE_CORE_FOLDER_DIFF_H_
