/*
 * Turns a folder into a sorted map of relative paths by listing it and then calling itself for the
 * folders found there. A failed opendir, lstat or readlink ends the snapshot with an exception
 * that names the path, so no partial tree comes back.
 */
#include "tests/e2e/tree.h"

#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <stdexcept>
#include <vector>

#include "tests/temp_dir.h"

namespace e2e {

namespace {

// Must follow the failed call directly, while errno still holds its reason.
[[noreturn]] void Fail(const std::string& what, const std::string& path) {
  throw std::runtime_error(what + " " + path + ": " + std::strerror(errno));
}

std::string LinkTarget(const std::string& path) {
  std::vector<char> buffer(4096);
  const ssize_t n = ::readlink(path.c_str(), buffer.data(), buffer.size());
  if (n < 0) Fail("readlink", path);
  // readlink writes no terminating zero, so the length comes from its result.
  return std::string(buffer.data(), static_cast<size_t>(n));
}

void Walk(const std::string& root, const std::string& relative, Tree& tree) {
  const std::string folder = relative.empty() ? root : root + "/" + relative;
  DIR* dir = ::opendir(folder.c_str());
  if (dir == nullptr) Fail("opendir", folder);
  // All names are read and the folder closed before the recursion, so one folder is open at a time
  // at whatever depth.
  std::vector<std::string> names;
  while (const dirent* entry = ::readdir(dir)) {
    const std::string name = entry->d_name;
    if (name != "." && name != "..") names.push_back(name);
  }
  ::closedir(dir);

  for (const std::string& name : names) {
    const std::string key = relative.empty() ? name : relative + "/" + name;
    const std::string path = root + "/" + key;
    struct stat info;
    if (::lstat(path.c_str(), &info) != 0) Fail("lstat", path);
    if (S_ISDIR(info.st_mode)) {
      tree[key] = kFolder;
      Walk(root, key, tree);
    } else if (S_ISLNK(info.st_mode)) {
      tree[key] = "<symlink to " + LinkTarget(path) + ">";
    } else if (S_ISREG(info.st_mode)) {
      const std::vector<uint8_t> bytes = testing_support::ReadBytes(path);
      tree[key] = std::string(bytes.begin(), bytes.end());
    } else {
      tree[key] = "<special>";
    }
  }
}

}  // namespace

Tree SnapshotTree(const std::string& root) {
  Tree tree;
  // Without the trimming, "out/" would give paths like "out//a"; a lone "/" stays.
  std::string trimmed = root;
  while (trimmed.size() > 1 && trimmed.back() == '/') trimmed.pop_back();
  Walk(trimmed, "", tree);
  return tree;
}

}  // namespace e2e
