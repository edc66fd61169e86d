#include "core/extracted_tree.h"

#include <algorithm>

#include "platform/entry_names.h"
#include "platform/memory_advice.h"

namespace core {

namespace {

// FNV-1a over the parent's id and the name.
uint64_t HashOf(uint32_t parent, std::string_view name) {
  uint64_t hash = 14695981039346656037ull ^ parent;
  for (const char c : name) hash = (hash ^ static_cast<uint8_t>(c)) * 1099511628211ull;
  return hash ^ (hash >> 29);
}

// `count` zeros or ids, on large pages where the system has them: a
// million entries' tables are read all over, a page here and a page there.
template <typename Value>
std::vector<Value> LargeTable(size_t count) {
  std::vector<Value> table;
  table.reserve(count);
  platform::PreferLargePages(table.data(), count * sizeof(Value));
  table.resize(count);
  return table;
}

}  // namespace

ExtractedTree::ExtractedTree() : nodes_(1), slots_(1024, 0) {}

void ExtractedTree::Reserve(size_t entries) {
  if (finished_) return;
  // A folder's node besides its files': a few more nodes than entries.
  const size_t nodes = entries + entries / 16 + 16;
  if (nodes > nodes_.capacity()) {
    nodes_.reserve(nodes);
    platform::PreferLargePages(nodes_.data(), nodes_.capacity() * sizeof(Node));
  }
  // The table doubles at half full: sized for the entries and a few
  // folders, not for the spare nodes, lest a million entries take twice
  // the table they need.
  size_t slot_count = slots_.size();
  while (slot_count < (entries + entries / 64 + 16) * 2) slot_count *= 2;
  if (slot_count != slots_.size()) GrowSlots(slot_count);
}

size_t ExtractedTree::SlotOf(NodeId parent, std::string_view name, uint64_t hash) const {
  const uint64_t tag = hash >> 32 << 32;
  const size_t mask = slots_.size() - 1;
  for (size_t slot = hash & mask;; slot = (slot + 1) & mask) {
    const uint64_t held = slots_[slot];
    if (held == 0) return slot;
    // The hash's high half beside each id: most slots that are not the one
    // are passed over without reading their node.
    if ((held & ~uint64_t{0xffffffff}) != tag) continue;
    const NodeId id = static_cast<NodeId>(held) - 1;
    if (nodes_[id].parent == parent && NameOf(id) == name) return slot;
  }
}

void ExtractedTree::GrowSlots(size_t slot_count) {
  LargeTable<uint64_t>(slot_count).swap(slots_);
  for (NodeId id = 1; id < nodes_.size(); ++id) {
    const uint64_t hash = HashOf(nodes_[id].parent, NameOf(id));
    slots_[SlotOf(nodes_[id].parent, NameOf(id), hash)] = hash >> 32 << 32 | (id + 1);
  }
}

ExtractedTree::NodeId ExtractedTree::FindOrAdd(NodeId parent, std::string_view name, bool& made) {
  // Kept at most half full, so that a look-up probes few slots.
  if ((nodes_.size() + 1) * 2 > slots_.size()) GrowSlots(slots_.size() * 2);
  const uint64_t hash = HashOf(parent, name);
  const size_t slot = SlotOf(parent, name, hash);
  made = slots_[slot] == 0;
  if (!made) return static_cast<NodeId>(slots_[slot]) - 1;
  Node node;
  node.parent = parent;
  node.name_start = static_cast<uint32_t>(names_.size());
  node.name_size = static_cast<uint32_t>(name.size());
  names_.append(name);
  const NodeId id = static_cast<NodeId>(nodes_.size());
  nodes_.push_back(node);
  slots_[slot] = hash >> 32 << 32 | (id + 1);
  return id;
}

bool ExtractedTree::Add(const pak::TPAKItem& item, uint32_t index) {
  if (platform::IsUnsafeEntryName(item.Name)) return false;
  const std::string path = platform::WrittenPath(item.Name);
  // The ids and the names buffer are 32 bits wide.
  if (nodes_.size() >= UINT32_MAX / 2 || names_.size() + path.size() >= UINT32_MAX) return false;
  const std::string_view separators = platform::PathSeparators();
  const size_t last_separator = platform::FindLastSeparator(path, separators);
  const std::string_view folders = std::string_view(path).substr(
      0, last_separator == std::string::npos ? 0 : last_separator + 1);
  // The entries of one folder mostly follow each other: the same folders
  // lead to the same node, since a folder made stays one.
  NodeId folder = kRoot;
  if (folders == last_folders_) {
    folder = last_folder_;
  } else {
    // The folders along the path, made as the extractor makes them: each
    // stays even when a later one cannot be made.
    const bool folders_made =
        platform::ForEachFolderOnPath(folders, separators, [&](size_t start, size_t end) {
          const std::string_view name(path.data() + start, end - start);
          if (name.size() > kLongestName) return false;
          bool made = false;
          const NodeId found = FindOrAdd(folder, name, made);
          if (!nodes_[found].IsFolder()) return false;
          folder = found;
          return true;
        });
    if (!folders_made) return false;
    last_folders_.assign(folders);
    last_folder_ = folder;
  }
  if (pak::IsFolderEntry(item)) return true;
  const std::string_view name = std::string_view(path).substr(folders.size());
  // A name ending in a separator (or none at all) names a folder, which no
  // file can be written as.
  if (name.empty() || name.size() > kLongestName) return false;
  bool made = false;
  const NodeId file = FindOrAdd(folder, name, made);
  if (!made && nodes_[file].IsFolder()) return false;
  Node& node = nodes_[file];
  node.entry = index;
  node.offset = item.Offset;
  node.size = item.Size;
  node.packed_size = item.PackedSize;
  return true;
}

void ExtractedTree::Finish() {
  if (finished_) return;
  finished_ = true;
  std::vector<uint64_t>().swap(slots_);
  std::string().swap(last_folders_);
  // Every node but the root, by its folder and then its name: each
  // folder's children lie together, in name order. Placed by folder in one
  // counting pass, then each folder's children sorted by name (mostly
  // already in order, as archives are written folder by folder).
  std::vector<NodeId> order = LargeTable<NodeId>(nodes_.size() - 1);
  for (NodeId id = 1; id < nodes_.size(); ++id) ++nodes_[nodes_[id].parent].children;
  uint32_t next = 0;
  for (Node& node : nodes_) {
    node.first_child = next;
    next += node.children;
  }
  for (NodeId id = 1; id < nodes_.size(); ++id) order[nodes_[nodes_[id].parent].first_child++] = id;
  const auto by_name = [this](NodeId a, NodeId b) { return NameOf(a) < NameOf(b); };
  for (Node& node : nodes_) {
    const auto children_end = order.begin() + node.first_child;
    const auto children = children_end - node.children;
    if (!std::is_sorted(children, children_end, by_name))
      std::sort(children, children_end, by_name);
    node.first_child = 0;
    node.children = 0;
  }
  std::vector<NodeId> new_id = LargeTable<NodeId>(nodes_.size());
  new_id[kRoot] = kRoot;
  for (size_t i = 0; i < order.size(); ++i) new_id[order[i]] = static_cast<NodeId>(i + 1);
  std::vector<NodeId>().swap(order);
  // Moved in place, cycle by cycle: a copy would double the peak.
  for (Node& node : nodes_) node.parent = new_id[node.parent];
  for (NodeId id = 0; id < nodes_.size(); ++id) {
    while (new_id[id] != id) {
      const NodeId to = new_id[id];
      std::swap(nodes_[id], nodes_[to]);
      std::swap(new_id[id], new_id[to]);
    }
  }
  std::vector<NodeId>().swap(new_id);
  for (NodeId id = 1; id < nodes_.size(); ++id) {
    Node& parent = nodes_[nodes_[id].parent];
    if (parent.children == 0) parent.first_child = id;
    ++parent.children;
  }
  // Given back when much is spare: shrinking copies, beside the old.
  if (nodes_.capacity() - nodes_.size() > nodes_.size() / 8) nodes_.shrink_to_fit();
  if (names_.capacity() - names_.size() > names_.size() / 8) names_.shrink_to_fit();
}

ExtractedTree::NodeId ExtractedTree::Find(NodeId folder, std::string_view name) const {
  const Node& parent = nodes_[folder];
  if (!parent.IsFolder() || parent.children == 0) return kNone;
  NodeId low = parent.first_child, high = parent.first_child + parent.children;
  while (low < high) {
    const NodeId middle = low + (high - low) / 2;
    if (NameOf(middle) < name) {
      low = middle + 1;
    } else {
      high = middle;
    }
  }
  return low < parent.first_child + parent.children && NameOf(low) == name ? low : kNone;
}

std::string ExtractedTree::PathOf(NodeId id) const {
  std::string path;
  for (; id != kRoot; id = nodes_[id].parent) {
    path.insert(0, NameOf(id));
    if (nodes_[id].parent != kRoot) path.insert(0, 1, '/');
  }
  return path;
}

size_t ExtractedTree::MemoryHeld() const {
  return nodes_.capacity() * sizeof(Node) + names_.capacity() +
         slots_.capacity() * sizeof(uint64_t);
}

}  // namespace core
