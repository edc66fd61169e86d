// Every cut and every single-bit flip of small valid archives, extracted
// in a scratch folder: no crash, no hang, nothing written outside the
// archive's output folder, and a complete transcript line for every entry
// (ExtractInScratch says what each run must satisfy).
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "console/shared_texts.h"
#include "fuzz/extract_in_scratch.h"
#include "pak/archive_writer.h"
#include "pak/pak_types.h"
#include "tools/archive_builder.h"

namespace fuzz {
namespace {

using pak::Bytes;

Bytes Text(const std::string& text) { return Bytes(text.begin(), text.end()); }

Bytes Prose(size_t count) {
  std::string text;
  while (text.size() < count) text += "The road to Dolmrath lies open at dawn. ";
  text.resize(count);
  return Text(text);
}

// The directory right after the header and the entries' data behind it,
// so that cutting the archive cuts entry data, not only the directory.
Bytes DirectoryFirst(uint8_t method, const std::vector<std::pair<std::string, Bytes>>& files) {
  std::vector<Bytes> stored;
  std::vector<pak::TPAKItem> items;
  for (const auto& [name, content] : files) {
    stored.push_back(method == pak::kMethodZlib ? tools::CompressZlib(content, 9) : content);
    items.push_back(pak::MakeItem(name, 0, static_cast<uint32_t>(content.size()),
                                  static_cast<uint32_t>(stored.back().size())));
  }
  uint32_t offset = static_cast<uint32_t>(pak::kHeaderSize + pak::EncodeDirectory(items).size());
  for (size_t i = 0; i < items.size(); ++i) {
    if (pak::IsFolderEntry(items[i])) continue;
    items[i].Offset = offset;
    offset += static_cast<uint32_t>(stored[i].size());
  }
  Bytes archive = {method, 5, 0, 0, 0};
  const Bytes directory = pak::EncodeDirectory(items);
  archive.insert(archive.end(), directory.begin(), directory.end());
  for (const Bytes& data : stored) archive.insert(archive.end(), data.begin(), data.end());
  return archive;
}

Bytes SmallTree(uint8_t method) {
  return DirectoryFirst(method, {{"d/", {}},
                                 {"d/prose.txt", Prose(300)},
                                 {"bytes.bin", {0, 1, 2, 0xFF, 0x80, 0x7F, 0x1B, 10, 13}},
                                 {"d/e/one", Text("1")}});
}

Bytes DirectoryLast(uint8_t method) {
  tools::ArchiveBuilder builder(method);
  builder.AddFolder("f/");
  builder.AddFile("f/a.txt", Prose(120));
  builder.AddFile("b", Text("bee"));
  return builder.Finish();
}

// A name given twice, the later entry's data last: cut, it is damaged
// with the earlier entry's file at its place.
Bytes NameTwice(uint8_t method) {
  return DirectoryFirst(method, {{"a", Prose(60)}, {"a", Prose(40)}});
}

void ExpectHarmless(const Bytes& archive, const std::string& label) {
  const std::string problem = ExtractInScratch(archive.data(), archive.size());
  EXPECT_EQ(problem, "") << label;
}

TEST(ExtractionSweepTest, EveryPrefixOfValidArchives) {
  for (const uint8_t method : {pak::kMethodStore, pak::kMethodZlib}) {
    for (const Bytes& archive : {SmallTree(method), DirectoryLast(method), NameTwice(method)}) {
      for (size_t length = 0; length <= archive.size(); ++length) {
        ExpectHarmless(Bytes(archive.begin(), archive.begin() + length),
                       std::string(console::MethodName(method)) + " archive cut at " +
                           std::to_string(length) + " of " + std::to_string(archive.size()));
      }
    }
  }
}

TEST(ExtractionSweepTest, EverySingleBitFlipOfASmallArchive) {
  const Bytes archive =
      DirectoryFirst(pak::kMethodZlib, {{"d/", {}}, {"d/a.txt", Prose(60)}, {"b", Text("bee")}});
  for (size_t bit = 0; bit < archive.size() * 8; ++bit) {
    Bytes flipped = archive;
    flipped[bit / 8] ^= static_cast<uint8_t>(1u << (bit % 8));
    ExpectHarmless(flipped, "bit " + std::to_string(bit) + " flipped");
  }
}

}  // namespace
}  // namespace fuzz
