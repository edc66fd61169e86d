// The tree that extracting an archive into an empty folder writes, worked
// out without writing it: each entry put where the extractor puts it (the
// name cut at its first 0 byte, its folders made along the way, the later
// of two files of one name winning), and each entry the extractor refuses
// or cannot write left out (an unsafe name, a folder where its file would
// go, a file where one of its folders would go, a name too long for a
// folder's entry). Held compactly, for a million entries: one vector of
// nodes, sorted so that a folder's children lie together in name order,
// and one buffer of names.
#ifndef QUORVANE_CORE_EXTRACTED_TREE_H_
#define QUORVANE_CORE_EXTRACTED_TREE_H_

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "pak/pak_types.h"

namespace core {

class ExtractedTree {
 public:
  using NodeId = uint32_t;
  static constexpr NodeId kRoot = 0;  // the output folder itself
  static constexpr NodeId kNone = UINT32_MAX;
  static constexpr uint32_t kNoEntry = UINT32_MAX;
  // The longest name a folder's entry can have (NAME_MAX on Linux).
  static constexpr size_t kLongestName = 255;

  struct Node {
    NodeId parent = kRoot;
    uint32_t name_start = 0;  // in the names buffer
    uint32_t name_size = 0;
    uint32_t entry = kNoEntry;  // a file's entry in the directory; kNoEntry for a folder
    // The file's entry's fields.
    uint32_t offset = 0;
    uint32_t size = 0;
    uint32_t packed_size = 0;
    // Once finished: the folder's children are nodes [first_child, first_child + children).
    NodeId first_child = 0;
    uint32_t children = 0;

    bool IsFolder() const { return entry == kNoEntry; }
  };

  ExtractedTree();

  // Sizes the tree for a directory of `entries` entries, so that adding
  // them does not grow it step by step (each step a copy beside the old).
  void Reserve(size_t entries);
  // Puts entry `index` of the directory, `item` named as this system names
  // files, where extracting it after the entries added before would put it.
  // False when extracting would not write it (a folder entry counts as
  // written when its folders are).
  bool Add(const pak::TPAKItem& item, uint32_t index);
  // Sorts the nodes; call once, after the last Add. Ids change here.
  void Finish();

  size_t NodeCount() const { return nodes_.size(); }
  const Node& node(NodeId id) const { return nodes_[id]; }
  std::string_view NameOf(NodeId id) const {
    return std::string_view(names_.data() + nodes_[id].name_start, nodes_[id].name_size);
  }
  // Once finished: the child of folder `folder` named `name`, or kNone.
  NodeId Find(NodeId folder, std::string_view name) const;
  // Once finished: the path of `id` below the output folder ("a/b").
  std::string PathOf(NodeId id) const;
  // The bytes it holds.
  size_t MemoryHeld() const;

 private:
  // The child of `parent` named `name`, made (as a folder) when there is
  // none; `made` says which.
  NodeId FindOrAdd(NodeId parent, std::string_view name, bool& made);
  void GrowSlots(size_t slot_count);
  size_t SlotOf(NodeId parent, std::string_view name, uint64_t hash) const;

  std::vector<Node> nodes_;
  std::string names_;
  // While adding: an open-addressing table, by parent and name, of node
  // ids + 1 (0 free) in the low half, the hash's high half above.
  std::vector<uint64_t> slots_;
  // While adding: the folders part of the last path whose folders all
  // stand ("a/b/"), and the node of its last folder.
  std::string last_folders_;
  NodeId last_folder_ = kRoot;
  bool finished_ = false;
};

}  // namespace core

#endif  // QUORVANE_CORE_EXTRACTED_TREE_H_
