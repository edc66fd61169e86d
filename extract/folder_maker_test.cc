/*
 * Checks which folders FolderMaker asks the system for, in what order, and what it reports for
 * each path. Most of the checks run against a fake system that logs each request and can refuse
 * chosen folders, so that remembered folders show up as requests that are absent from the log. The
 * last two tests use real folders in a temporary directory, where symbolic links matter. What a
 * FolderMaker remembers lasts from path to path, so the order of the paths in a test is part of
 * what it expects.
 */
#include "extract/folder_maker.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "tests/temp_dir.h"

namespace extract {
namespace {

using platform::FolderResult;
using testing_support::Exists;
using testing_support::TempDir;

FolderResult Failed(const std::string& reason) {
  return FolderResult{platform::FolderMade::kFailed, reason};
}

// Stands in for the system: records every folder asked for, and makes it
// unless told another answer for it.
struct System {
  std::vector<std::string> asked;
  std::map<std::string, FolderResult> answers;

  // The function returned points back at this System, which must therefore outlive the FolderMaker
  // and stay where it is. Answers are looked up at each call, so they may be set after the
  // FolderMaker is built.
  FolderMaker::MakeOneFolder Maker() {
    return [this](const std::string& path) {
      asked.push_back(path);
      // Matched by the exact text asked for: an answer for "o/a" does not apply to "o//a".
      const auto answer = answers.find(path);
      if (answer != answers.end()) return answer->second;
      FolderResult made{platform::FolderMade::kMade};
      return made;
    };
  }
};

struct Outcome {
  bool standing;
  std::string error;
  bool operator==(const Outcome& other) const {
    return standing == other.standing && error == other.error;
  }
};

// Lets a failed comparison print outcomes in words.
std::ostream& operator<<(std::ostream& out, const Outcome& outcome) {
  return out << (outcome.standing ? "standing" : "not standing: " + outcome.error);
}

TEST(FolderMakerTest, AsksForEachFolderOnceOutermostFirst) {
  const struct {
    const char* what;
    std::vector<std::string> paths;
    std::map<std::string, FolderResult> answers;
    // Spelled as in the path that first needed the folder. Memory goes by parent and name, so
    // after "o//a" is asked for, "o/a" is already known.
    std::vector<std::string> asked;
    // A path can stand though its last name is refused: for "o/a" only "o" is asked for.
    std::vector<Outcome> outcomes;  // one per path
  } cases[] = {
      {"folders shared by paths, in any order",
       {"o/a/b/f", "o/c/g", "o/a/h", "o/a/b/i", "o/c/", "o/d/"},
       {},
       {"o", "o/a", "o/a/b", "o/c", "o/d"},
       {{true, ""}, {true, ""}, {true, ""}, {true, ""}, {true, ""}, {true, ""}}},
      {"nothing before the last separator, or no separator",
       {"f", "/f", "//f", "./f"},
       {},
       {},
       {{true, ""}, {true, ""}, {true, ""}, {true, ""}}},
      {"runs of separators and . are the folder before them",
       {"o//a/./b///f", "o/a/b/g", "./o/./a/f", "o/a/b/./c/"},
       {},
       {"o", "o//a", "o//a/./b", "o/a/b/./c"},
       {{true, ""}, {true, ""}, {true, ""}, {true, ""}}},
      {"a long run of separators",
       {"o/" + std::string(100000, '/') + "x"},
       {},
       {"o"},
       {{true, ""}}},
      {"stops at the first refusal and remembers it with its reason",
       {"o/a/b/f", "o/a/c/g", "o/a/", "o/d/h", "o/a"},
       {{"o/a", Failed("Not a directory")}},
       {"o", "o/a", "o/d"},
       {{false, "Not a directory"},
        {false, "Not a directory"},
        {false, "Not a directory"},
        {true, ""},
        {true, ""}}},
      {"a refusal deeper down leaves the folders above it",
       {"o/a/b/c/f", "o/a/g"},
       {{"o/a/b", Failed("File name too long")}},
       {"o", "o/a", "o/a/b"},
       {{false, "File name too long"}, {true, ""}}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    System system;
    system.answers = c.answers;
    // Built anew for each case, or folders remembered from one would be missing from the next
    // one's requests.
    FolderMaker folders(system.Maker());
    std::vector<Outcome> outcomes;
    for (const std::string& path : c.paths) {
      const FolderMaker::PathFolders made = folders.MakePathDirs(path);
      outcomes.push_back({made.standing, made.error});
    }
    EXPECT_EQ(system.asked, c.asked);
    EXPECT_EQ(outcomes, c.outcomes);
  }
}

// What is remembered is bounded: when it fills the memory given, it is
// forgotten and asked for again, with the same outcomes.
TEST(FolderMakerTest, ForgetsWhenItsMemoryIsFull) {
  const std::vector<std::string> paths = {"o/a/f", "o/b/f", "o/a/g", "o/a/", "o/c/h"};
  System roomy;
  FolderMaker remembering(roomy.Maker());
  System cramped;
  cramped.answers = roomy.answers = {{"o/b", Failed("Not a directory")}};
  // With a limit of 1 byte, "o" is still remembered, as memory is 0 when it is asked for. That
  // takes memory past the limit, so the folder inside it is not kept, and the next path starts by
  // forgetting "o".
  FolderMaker forgetting(cramped.Maker(), 1);
  for (const std::string& path : paths) {
    SCOPED_TRACE(path);
    const FolderMaker::PathFolders expected = remembering.MakePathDirs(path);
    const FolderMaker::PathFolders got = forgetting.MakePathDirs(path);
    EXPECT_EQ(got.standing, expected.standing);
    EXPECT_EQ(got.error, expected.error);
  }
  EXPECT_EQ(roomy.asked, (std::vector<std::string>{"o", "o/a", "o/b", "o/c"}));
  // A path with more folders than fit asks for each once all the same.
  System deep;
  FolderMaker small(deep.Maker(), 1);
  // Only "o" is remembered here; a, b and c are each used once and dropped, yet the ids still
  // chain and the path is finished.
  EXPECT_TRUE(small.MakePathDirs("o/a/b/c/f").standing);
  EXPECT_EQ(deep.asked, (std::vector<std::string>{"o", "o/a", "o/a/b", "o/a/b/c"}));
  EXPECT_EQ(cramped.asked,
            (std::vector<std::string>{"o", "o/a", "o", "o/b", "o", "o/a", "o", "o/a", "o", "o/c"}));
}

// On the real file system.
TEST(FolderMakerTest, MakesEveryFolderUpToTheLastSlash) {
  TempDir dir;
  FolderMaker folders;
  folders.MakePathDirs(dir / "out/a/b/file");
  folders.MakePathDirs(dir / "out/c/");
  // Answered from memory, without asking the system again.
  folders.MakePathDirs(dir / "out/a/b/file");  // again: existing folders are fine
  EXPECT_TRUE(std::filesystem::is_directory(dir / "out/a/b"));
  EXPECT_FALSE(Exists(dir / "out/a/b/file"));
  EXPECT_TRUE(std::filesystem::is_directory(dir / "out/c"));
}

// A symbolic link to a folder found past the prefix stops the path before
// it, so that nothing is made through it until asked again without the
// prefix; one in the prefix does not.
TEST(FolderMakerTest, ALinkToAFolderBelowThePrefixStopsThePath) {
  TempDir dir;
  std::filesystem::create_directories(dir / "out");
  std::filesystem::create_directories(dir / "elsewhere");
  std::error_code no_link;
  std::filesystem::create_directory_symlink(dir / "elsewhere", dir / "out/link", no_link);
  std::filesystem::create_directory_symlink(dir / "out", dir / "linked-out", no_link);
  if (no_link) GTEST_SKIP() << "no symbolic links here: " << no_link.message();
  FolderMaker folders;
  const std::string prefix = dir / "out/";
  // The folder "out" ends one character before the prefix does, so it is not looked at; "link"
  // ends past it and is.
  FolderMaker::PathFolders stopped = folders.MakePathDirs(prefix + "link/sub/f", prefix.size());
  // Stopping at a link is no failure: standing stays true, and only link_ahead tells that "sub"
  // was not made.
  EXPECT_TRUE(stopped.standing);
  EXPECT_TRUE(stopped.link_ahead);
  EXPECT_FALSE(Exists(dir / "elsewhere/sub"));
  EXPECT_TRUE(folders.MakePathDirs(prefix + "plain/f", prefix.size()).standing);
  EXPECT_FALSE(folders.MakePathDirs(prefix + "plain/f", prefix.size()).link_ahead);  // found
  // The same FolderMaker already remembers "link" as a link, but without a position to look from
  // it goes through and makes "sub".
  const FolderMaker::PathFolders through = folders.MakePathDirs(prefix + "link/sub/f");
  EXPECT_TRUE(through.standing);
  EXPECT_FALSE(through.link_ahead);
  EXPECT_TRUE(std::filesystem::is_directory(dir / "elsewhere/sub"));
  const std::string linked_prefix = dir / "linked-out/";
  // A new FolderMaker has to ask again, so it finds "plain", made above through "out", and looks
  // at it: a plain folder. The link "linked-out" lies within the prefix and is passed over.
  EXPECT_FALSE(
      FolderMaker().MakePathDirs(linked_prefix + "plain/g", linked_prefix.size()).link_ahead);
}

}  // namespace
}  // namespace extract
