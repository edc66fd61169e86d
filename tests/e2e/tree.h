// A snapshot of everything under a folder, for comparing whole output trees
// in one assertion: a difference shows up as the paths and bytes that differ.
#ifndef QUORVANE_TESTS_E2E_TREE_H_
#define QUORVANE_TESTS_E2E_TREE_H_

#include <map>
#include <string>

namespace e2e {

// Relative path ("a/b.txt", no leading "./") -> what is there: kFolder, a
// symbolic link as "<symlink to TARGET>", any other non-file as "<special>",
// and a regular file as its bytes.
using Tree = std::map<std::string, std::string>;

inline const std::string kFolder = "<folder>";

// Walks `root` without following symbolic links. `root` itself is not listed.
Tree SnapshotTree(const std::string& root);

}  // namespace e2e

#endif  // QUORVANE_TESTS_E2E_TREE_H_
