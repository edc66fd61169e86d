// The tree worked out from the names held to what extracting the same
// archive into an empty folder writes, on hostile directories.
#include "core/extracted_tree.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "core/archive.h"
#include "core/extract_entries.h"
#include "tests/host_system.h"
#include "tests/support/test_data.h"
#include "tests/temp_dir.h"
#include "tools/archive_builder.h"

namespace core {
namespace {

using namespace std::string_literals;
using testing_support::TempDir;

// Path -> "<folder>" or the file's bytes.
using Listing = std::map<std::string, std::string>;

class Quiet : public ExtractListener {
 public:
  void BeginEntry(const pak::TPAKItem&, size_t, size_t) override {}
  bool EndEntry(const EntryRecord&) override { return true; }
};

Listing Extracted(const pak::Bytes& bytes) {
  Archive archive;
  EXPECT_EQ(ExamineArchive(std::make_unique<pak::MemoryByteSource>(bytes), archive).end,
            OpenEnd::kOpened);
  EXPECT_EQ(ReadEntries(archive).end, pak::DirectoryStatus::kLoaded);
  TempDir dir;
  ExtractSettings settings;
  settings.prefix = dir / "out/";
  std::filesystem::create_directory(dir / "out");
  EntrySelection selection(Selection{});
  Quiet quiet;
  (void)ExtractEntries(*archive.bytes, archive.header.Method, archive.entries, selection, settings,
                       quiet);
  Listing listing;
  const std::filesystem::path root = dir / "out";
  for (const auto& item : std::filesystem::recursive_directory_iterator(root)) {
    const std::string path = item.path().lexically_relative(root).string();
    listing[path] = item.is_directory() ? "<folder>" : [&] {
      const pak::Bytes content = testing_support::ReadBytes(item.path().string());
      return std::string(content.begin(), content.end());
    }();
  }
  return listing;
}

Listing Worked(const pak::Bytes& bytes, const std::vector<pak::Bytes>& contents) {
  Archive archive;
  EXPECT_EQ(ExamineArchive(std::make_unique<pak::MemoryByteSource>(bytes), archive).end,
            OpenEnd::kOpened);
  EXPECT_EQ(ReadEntries(archive).end, pak::DirectoryStatus::kLoaded);
  ExtractedTree tree;
  for (uint32_t index = 0; index < archive.entries.size(); ++index) {
    (void)tree.Add(archive.entries[index], index);
  }
  tree.Finish();
  Listing listing;
  for (ExtractedTree::NodeId id = 1; id < tree.NodeCount(); ++id) {
    const ExtractedTree::Node& node = tree.node(id);
    const pak::Bytes& content = node.IsFolder() ? pak::Bytes() : contents.at(node.entry);
    listing[tree.PathOf(id)] =
        node.IsFolder() ? "<folder>" : std::string(content.begin(), content.end());
    EXPECT_EQ(tree.Find(node.parent, tree.NameOf(id)), id) << tree.PathOf(id);
  }
  return listing;
}

struct Entry {
  std::string name;
  std::string content;  // "" for a folder entry
};

TEST(ExtractedTreeTest, IsWhatExtractingIntoAnEmptyFolderWrites) {
  if (testing_support::RunningOnWindows())
    GTEST_SKIP() << "the tree is the one a mount shows, and mounting is Linux's";
  const std::string long_name(256, 'n');
  const std::vector<std::vector<Entry>> archives = {
      {{"a/b/c.txt", "c"}, {"a/", ""}, {"d/", ""}, {"e.txt", "e"}},
      {{"../x", "x"}, {"a/../../y", "y"}, {"ok", "ok"}},
      {{"/abs/f", "1"}, {"./g", "2"}, {"h//i/./j", "3"}, {"k/.", ""}},
      {{"same", "first"}, {"same", "second"}},
      {{"d", "file"}, {"d/", ""}, {"d/inner", "no"}},
      {{"d/inner", "yes"}, {"d", "no"}},
      {{"cut\0/../x"s, "cut"}, {"z\0tail"s, "z"}, {"w/\0x"s, ""}},
      {{"trail/", "a file named as a folder"}, {"", "empty"}, {".", "dot"}},
      {{"empty-file-entry", ""}, {"q/r", ""}},
      {{long_name, "long"}, {long_name + "/f", "long folder"}, {"fine", "f"}},
      {{"b/c", "1"}, {"a", "2"}, {"b/a", "3"}, {"a0", "4"}, {"b/", ""}},
  };
  for (const uint8_t method : {pak::kMethodStore, pak::kMethodZlib}) {
    for (const auto& entries : archives) {
      tools::ArchiveBuilder builder(method);
      std::vector<pak::Bytes> contents;
      std::string shown;
      for (const Entry& entry : entries) {
        const pak::Bytes content(entry.content.begin(), entry.content.end());
        if (entry.content.empty()) {
          builder.AddFolder(entry.name);
        } else {
          builder.AddFile(entry.name, content);
        }
        contents.push_back(content);
        shown += " [" + entry.name + "]";
      }
      const pak::Bytes bytes = builder.Finish();
      EXPECT_EQ(Worked(bytes, contents), Extracted(bytes)) << shown;
    }
  }
}

TEST(ExtractedTreeTest, FindsEveryChildOfAFolderOfManyAndNothingElse) {
  ExtractedTree tree;
  for (uint32_t i = 0; i < 5000; ++i) {
    ASSERT_TRUE(tree.Add(pak::MakeItem("f/" + std::to_string(i * 7919 % 5000), 5, 1, 1), i));
  }
  tree.Finish();
  const ExtractedTree::NodeId folder = tree.Find(ExtractedTree::kRoot, "f");
  ASSERT_NE(folder, ExtractedTree::kNone);
  EXPECT_EQ(tree.node(folder).children, 5000u);
  for (uint32_t i = 0; i < 5000; ++i) {
    const ExtractedTree::NodeId found = tree.Find(folder, std::to_string(i));
    ASSERT_NE(found, ExtractedTree::kNone) << i;
    EXPECT_EQ(tree.NameOf(found), std::to_string(i));
  }
  EXPECT_EQ(tree.Find(folder, "5000"), ExtractedTree::kNone);
  EXPECT_EQ(tree.Find(folder, ""), ExtractedTree::kNone);
  EXPECT_EQ(tree.Find(ExtractedTree::kRoot, "g"), ExtractedTree::kNone);
}

// Every folder's children, by path, as the finished tree lists them.
std::map<std::string, std::vector<std::string>> ChildrenOf(const ExtractedTree& tree) {
  std::map<std::string, std::vector<std::string>> children;
  for (ExtractedTree::NodeId id = 0; id < tree.NodeCount(); ++id) {
    const ExtractedTree::Node& node = tree.node(id);
    if (!node.IsFolder()) continue;
    std::vector<std::string>& names = children[tree.PathOf(id)];
    for (ExtractedTree::NodeId child = node.first_child; child < node.first_child + node.children;
         ++child) {
      EXPECT_EQ(tree.node(child).parent, id) << tree.PathOf(child);
      names.emplace_back(tree.NameOf(child));
    }
  }
  return children;
}

TEST(ExtractedTreeTest, ListsEachFolderInByteOrderWhateverOrderTheEntriesCameIn) {
  using Children = std::map<std::string, std::vector<std::string>>;
  struct Case {
    const char* what;
    std::vector<std::string> names;
    Children expected;
  };
  const Case cases[] = {
      {"folders interleaved",
       {"b/2", "a/1", "b/1", "a/3", "c", "a/2"},
       {{"", {"a", "b", "c"}}, {"a", {"1", "2", "3"}}, {"b", {"1", "2"}}}},
      {"a folder's children before the folder's own entry",
       {"z/y/x", "z/a", "z/y/", "a"},
       {{"", {"a", "z"}}, {"z", {"a", "y"}}, {"z/y", {"x"}}}},
      {"bytes past 0x7f after the letters",
       {"d/\xe9t\xe9", "d/Z", "d/ete", "d/a"},
       {{"", {"d"}}, {"d", {"Z", "a", "ete", "\xe9t\xe9"}}}},
      {"names sharing a start", {"ab", "a", "abc", "a0"}, {{"", {"a", "a0", "ab", "abc"}}}},
  };
  for (const Case& c : cases) {
    for (const bool reserved : {false, true}) {
      ExtractedTree tree;
      if (reserved) tree.Reserve(c.names.size());
      for (uint32_t i = 0; i < c.names.size(); ++i) {
        const std::string& name = c.names[i];
        (void)tree.Add(pak::MakeItem(name, i, name.back() == '/' ? 0 : 1, 1), i);
      }
      tree.Finish();
      EXPECT_EQ(ChildrenOf(tree), c.expected) << c.what << (reserved ? ", reserved" : "");
    }
  }
}

TEST(ExtractedTreeTest, ATreeReservedForItsEntriesTakesThemWithoutGrowing) {
  ExtractedTree tree;
  tree.Reserve(20000);
  const size_t reserved = tree.MemoryHeld();
  // 20 folders of 1000 files: the folders' nodes come on top of the entries.
  for (uint32_t i = 0; i < 20000; ++i) {
    ASSERT_TRUE(tree.Add(
        pak::MakeItem("f" + std::to_string(i % 20) + "/" + std::to_string(i), 5, 1, 1), i));
  }
  // The names are held apart, growing as they come.
  EXPECT_LE(tree.MemoryHeld(), reserved + 20000 * 8) << "grown from " << reserved;
  tree.Finish();
  EXPECT_EQ(tree.NodeCount(), 20021u);
}

}  // namespace
}  // namespace core
