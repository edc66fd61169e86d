#include "bench/corpus_plan.h"

#include <algorithm>
#include <map>
#include <set>

#include "bench/random.h"

namespace bench {
namespace {

constexpr uint64_t kKiB = 1024;
constexpr uint64_t kMiB = 1024 * kKiB;
constexpr uint64_t kSmallestFile = 200;

// How many subfolders a folder gets at each level below it.
struct Fanout {
  uint64_t low;
  uint64_t high;
};

// Adds subfolders of `parent`, named after words, as `fanouts` says for
// each level down, and returns them all (parents first).
void AddSubfolders(Random& random, const std::string& parent, const std::vector<Fanout>& fanouts,
                   size_t level, std::vector<std::string>& folders) {
  if (level == fanouts.size()) return;
  std::set<std::string> used;
  const uint64_t count = random.Between(fanouts[level].low, fanouts[level].high);
  for (uint64_t i = 0; i < count; ++i) {
    std::string name = PickWord(random);
    if (!used.insert(name).second) name += "_" + std::to_string(i);
    used.insert(name);
    const std::string folder = parent + "/" + name;
    folders.push_back(folder);
    AddSubfolders(random, folder, fanouts, level + 1, folders);
  }
}

// Top folders, each with its own tree below; returns each top folder's tree.
std::map<std::string, std::vector<std::string>> AddTrees(Random& random,
                                                         const std::vector<std::string>& tops,
                                                         const std::vector<Fanout>& fanouts,
                                                         CorpusPlan& plan) {
  std::map<std::string, std::vector<std::string>> trees;
  for (const std::string& top : tops) {
    std::vector<std::string>& tree = trees[top];
    tree.push_back(top);
    AddSubfolders(random, top, fanouts, 0, tree);
    plan.folders.insert(plan.folders.end(), tree.begin(), tree.end());
  }
  return trees;
}

// A size between `smallest` and twice `largest`, with every doubling about
// as likely as the next smaller one half the time: many small files, few
// large ones, as in a game's data.
uint64_t SkewedSize(Random& random, uint64_t smallest, uint64_t largest) {
  uint64_t doublings = 0;
  while ((smallest << (doublings + 1)) <= largest) ++doublings;
  const uint64_t doubling = std::min(random.Below(doublings + 1), random.Below(doublings + 1));
  const uint64_t low = smallest << doubling;
  return low + random.Below(low);
}

std::string FileName(Random& random, uint64_t index, Content kind) {
  std::string name = PickWord(random);
  name += '_';
  name += PickWord(random);
  std::string number = std::to_string(index);
  name += '_' + std::string(number.size() < 5 ? 5 - number.size() : 0, '0') + number;
  return name + "." + ExtensionOf(kind);
}

// One kind of file in the game corpus: how many, how many bytes in all, the
// size range they are drawn from before scaling to that total, and the top
// folders they go in.
struct KindShare {
  Content kind;
  uint64_t files;
  uint64_t megabytes;
  uint64_t smallest;
  uint64_t largest;
  std::vector<std::string> tops;
};

struct BigFile {
  std::string path;
  Content kind;
  uint64_t megabytes;
};

void AddKindShare(Random& random, const KindShare& share, uint64_t percent,
                  std::map<std::string, std::vector<std::string>>& trees, CorpusPlan& plan) {
  const uint64_t files = std::max<uint64_t>(1, share.files * percent / 100);
  const uint64_t total = share.megabytes * 1000 * 1000 * percent / 100;
  std::vector<uint64_t> sizes;
  uint64_t drawn = 0;
  for (uint64_t i = 0; i < files; ++i) {
    sizes.push_back(SkewedSize(random, share.smallest, share.largest));
    drawn += sizes.back();
  }
  for (uint64_t size : sizes) {
    const std::string& top = share.tops[random.Below(share.tops.size())];
    const std::vector<std::string>& tree = trees.at(top);
    const std::string& folder = tree[random.Below(tree.size())];
    const uint64_t index = plan.files.size();
    plan.files.push_back({folder + "/" + FileName(random, index, share.kind), share.kind,
                          std::max(kSmallestFile, size * total / drawn), 0});
  }
}

// The kinds of the game corpus: text, meshes, records, pictures and media.
std::vector<KindShare> GameShares() {
  return {
      {Content::kLua, 1100, 60, 300, 400 * kKiB, {"scripts", "ui"}},
      {Content::kCsv, 300, 30, 500, 2 * kMiB, {"data", "localization"}},
      {Content::kXml, 800, 70, 400, 1 * kMiB, {"data", "localization", "maps", "ui"}},
      {Content::kMesh, 700, 75, 2 * kKiB, 3 * kMiB, {"models", "maps"}},
      {Content::kTable, 500, 45, 1 * kKiB, 2 * kMiB, {"data", "maps"}},
      {Content::kImage, 1500, 110, 4 * kKiB, 4 * kMiB, {"textures", "ui"}},
      {Content::kMedia, 1095, 50, 8 * kKiB, 4 * kMiB, {"music", "sounds"}},
  };
}

std::map<std::string, std::vector<std::string>> AddGameTrees(Random& random, CorpusPlan& plan) {
  return AddTrees(
      random,
      {"data", "localization", "maps", "models", "music", "scripts", "sounds", "textures", "ui"},
      {{3, 7}, {0, 4}, {0, 3}}, plan);
}

void AddBigFiles(const std::vector<BigFile>& big_files, uint64_t percent, CorpusPlan& plan) {
  for (const BigFile& big : big_files) {
    plan.files.push_back({big.path, big.kind, big.megabytes * 1000 * 1000 * percent / 100, 0});
  }
}

void PlanGame(Random& random, uint64_t percent, CorpusPlan& plan) {
  auto trees = AddGameTrees(random, plan);
  for (const KindShare& share : GameShares()) AddKindShare(random, share, percent, trees, plan);
  plan.folders.push_back("movies");
  plan.folders.push_back("maps/world");
  AddBigFiles({{"movies/intro.bik", Content::kMedia, 40},
               {"maps/world/terrain.mesh", Content::kMesh, 40},
               {"textures/world_atlas.tex", Content::kImage, 32},
               {"localization/strings.xml", Content::kXml, 24},
               {"data/items.csv", Content::kCsv, 18}},
              percent, plan);
}

// The game corpus's kinds in 5,972 files of 275 MB, and 28 files over
// 4 MiB holding 334 MB more, over half of all the bytes: videos, textures
// and sounds at high resolution, as many games ship them.
void PlanMedia(Random& random, uint64_t percent, CorpusPlan& plan) {
  auto trees = AddGameTrees(random, plan);
  for (KindShare share : GameShares()) {
    share.files = share.files * 5972 / 5995;
    share.megabytes = share.megabytes * 5 / 8;
    AddKindShare(random, share, percent, trees, plan);
  }
  for (const char* folder : {"movies", "textures/hd", "sounds/hd", "models/hd"}) {
    plan.folders.push_back(folder);
  }
  // Name stems and sizes in MB: videos and sounds are random bytes, as
  // compressed media are; textures are pictures.
  const struct {
    const char* folder;
    const char* extension;
    Content kind;
    std::vector<uint64_t> megabytes;
  } groups[] = {
      {"movies", "bik", Content::kMedia, {24, 22, 20, 18, 16, 14, 12, 10}},
      {"textures/hd", "tex", Content::kImage, {16, 15, 14, 13, 12, 11, 10, 9, 8, 7}},
      {"sounds/hd", "ogg", Content::kMedia, {10, 9, 8, 7, 6, 6, 5, 5}},
      {"models/hd", "mesh", Content::kMesh, {14, 13}},
  };
  std::vector<BigFile> big_files;
  for (const auto& group : groups) {
    for (size_t i = 0; i < group.megabytes.size(); ++i) {
      big_files.push_back({std::string(group.folder) + "/" + PickWord(random) + "_" +
                               std::to_string(i) + "." + group.extension,
                           group.kind, group.megabytes[i]});
    }
  }
  AddBigFiles(big_files, percent, plan);
}

// Small files, mostly text, from 200 B to 8 KiB: half of them evenly spread
// over that range, half leaning to the small end.
void PlanSmall(Random& random, uint64_t percent, CorpusPlan& plan) {
  std::vector<std::string> tops;
  for (int i = 0; i < 12; ++i) tops.push_back(PickWord(random) + std::to_string(i));
  const auto trees = AddTrees(random, tops, {{4, 10}, {0, 5}}, plan);
  static const Content kKinds[] = {
      Content::kLua, Content::kLua, Content::kLua, Content::kXml, Content::kCsv,   Content::kTable,
      Content::kLua, Content::kXml, Content::kCsv, Content::kLua, Content::kTable, Content::kImage};
  const uint64_t files = std::max<uint64_t>(1, 50000 * percent / 100);
  constexpr uint64_t kSpread = 8 * kKiB - kSmallestFile + 1;
  for (uint64_t index = 0; index < files; ++index) {
    const Content kind = kKinds[random.Below(sizeof(kKinds) / sizeof(kKinds[0]))];
    const uint64_t extra = random.Percent(50)
                               ? random.Below(kSpread)
                               : std::min(random.Below(kSpread), random.Below(kSpread));
    const std::vector<std::string>& tree = trees.at(tops[random.Below(tops.size())]);
    const std::string& folder = tree[random.Below(tree.size())];
    plan.files.push_back(
        {folder + "/" + FileName(random, index, kind), kind, kSmallestFile + extra, 0});
  }
}

// One file of 1 GiB, its pieces of every kind.
void PlanHuge(uint64_t percent, CorpusPlan& plan) {
  plan.files.push_back({"world.bin", Content::kMixed, 1024 * kMiB * percent / 100, 0});
}

// FNV-1a: each corpus has a seed of its own, fixed by its name.
uint64_t SeedOf(const std::string& name) {
  uint64_t hash = 0xCBF29CE484222325ull;
  for (unsigned char byte : name) hash = (hash ^ byte) * 0x100000001B3ull;
  return hash;
}

}  // namespace

const std::vector<std::string>& CorpusNames() {
  static const std::vector<std::string> kNames = {"game", "small", "huge", "media"};
  return kNames;
}

bool PlanCorpus(const std::string& name, uint64_t percent, CorpusPlan& plan) {
  const uint64_t corpus_seed = SeedOf(name);
  Random random(corpus_seed);
  if (name == "game") {
    PlanGame(random, percent, plan);
  } else if (name == "small") {
    PlanSmall(random, percent, plan);
  } else if (name == "huge") {
    PlanHuge(percent, plan);
  } else if (name == "media") {
    PlanMedia(random, percent, plan);
  } else {
    return false;
  }
  for (uint64_t i = 0; i < plan.files.size(); ++i) plan.files[i].seed = DeriveSeed(corpus_seed, i);
  return true;
}

}  // namespace bench
