// Scratch folders and small file helpers for tests.
#ifndef QUORVANE_TESTS_TEMP_DIR_H_
#define QUORVANE_TESTS_TEMP_DIR_H_

#include <cstdint>
#include <string>
#include <vector>

namespace testing_support {

// A fresh empty folder under the system's temporary folder, removed with
// everything in it when the object goes.
class TempDir {
 public:
  TempDir();
  ~TempDir();
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;

  // The folder's path, ending with "/".
  const std::string& path() const { return path_; }
  std::string operator/(const std::string& relative) const { return path_ + relative; }

 private:
  std::string path_;
};

void WriteBytes(const std::string& path, const std::vector<uint8_t>& bytes);
std::vector<uint8_t> ReadBytes(const std::string& path);
bool Exists(const std::string& path);

}  // namespace testing_support

#endif  // QUORVANE_TESTS_TEMP_DIR_H_
