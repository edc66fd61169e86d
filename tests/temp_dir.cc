/*
 * Gives each TempDir a randomly named folder of its own, which the destructor deletes, and moves
 * whole files between disk and byte vectors. The constructor, WriteBytes and ReadBytes report
 * failure by throwing, while the destructor and Exists pass an error_code and ignore it.
 */
#include "tests/temp_dir.h"

#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <stdexcept>

namespace testing_support {

TempDir::TempDir() {
  const std::filesystem::path base = std::filesystem::temp_directory_path();
  std::random_device seed;
  std::mt19937 generator(seed());
  // A folder that is already there costs one try, but an error such as a missing permission makes
  // create_directory throw and ends the loop at once.
  for (int attempt = 0; attempt < 100; ++attempt) {
    const std::filesystem::path candidate =
        base / ("quorvane-test-" + std::to_string(generator() % 100000000));
    // Fails when the folder exists, so no other test gets the same one.
    if (std::filesystem::create_directory(candidate)) {
      path_ = candidate.generic_string() + "/";
      return;
    }
  }
  throw std::runtime_error("cannot make a temporary folder");
}

TempDir::~TempDir() {
  // With an error_code, remove_all does not throw filesystem_error, which would end the program if
  // it left a destructor.
  std::error_code ignored;
  std::filesystem::remove_all(path_, ignored);
}

void WriteBytes(const std::string& path, const std::vector<uint8_t>& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(bytes.data()),
            static_cast<std::streamsize>(bytes.size()));
  if (!out) throw std::runtime_error("cannot write " + path);
}

std::vector<uint8_t> ReadBytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) throw std::runtime_error("cannot read " + path);
  return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), {});
}

bool Exists(const std::string& path) {
  std::error_code ignored;
  // symlink_status does not follow links, so a symlink whose target is gone still counts as
  // existing.
  return std::filesystem::exists(std::filesystem::symlink_status(path, ignored));
}

}  // namespace testing_support
