// Writing that fails part way, made by a file-size limit that stops root
// too: in a child process, whose limit the test's own files do not share.
// The library throws FileError with the system's number (EFBIG), the C
// interface says FILE_ERROR with it, and neither the archive nor a
// temporary file is left.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "quorvane.h"
#include "quorvane/pack.h"
#include "tests/support/test_data.h"
#include "tests/temp_dir.h"

namespace quorvane {
namespace {

using testing_support::TempDir;

constexpr rlim_t kFileSizeLimit = 64 * 1024;

enum ChildExit {
  kFileErrorThrown = 0,
  kNothingThrown = 1,
  kOtherThrown = 2,
  kWriteRefusedThrown = 3,
  kFileErrorOfAnotherNumber = 4,  // FileError, but not with EFBIG
};

// Runs `write` in a child under the limit; how it ended.
int UnderFileSizeLimit(const std::function<void()>& write) {
  const pid_t child = fork();
  if (child == 0) {
    signal(SIGXFSZ, SIG_IGN);  // a write past the limit fails, rather than ending the process
    const rlimit limit{kFileSizeLimit, kFileSizeLimit};
    setrlimit(RLIMIT_FSIZE, &limit);
    try {
      write();
    } catch (const FileError& error) {
      _exit(error.system_error() == EFBIG ? kFileErrorThrown : kFileErrorOfAnotherNumber);
    } catch (const WriteRefused&) {
      _exit(kWriteRefusedThrown);
    } catch (...) {
      _exit(kOtherThrown);
    }
    _exit(kNothingThrown);
  }
  int status = 0;
  waitpid(child, &status, 0);
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

std::vector<std::string> FilesIn(const std::string& folder) {
  std::vector<std::string> names;
  for (const auto& item : std::filesystem::directory_iterator(folder)) {
    names.push_back(item.path().filename().string());
  }
  std::sort(names.begin(), names.end());
  return names;
}

TEST(WriteLimitTest, AnArchivePastTheFileSizeLimitThrowsAndLeavesNothing) {
  TempDir dir;
  std::filesystem::create_directories(dir / "tree");
  testing_support::WriteBytes(dir / "tree/noise", testing_support::Noise(4 * kFileSizeLimit, 1));
  std::filesystem::create_directories(dir / "out");
  const std::string archive = dir / "out/new.pak";
  const struct {
    const char* name;
    std::function<void()> write;
    ChildExit exit = kFileErrorThrown;
  } cases[] = {
      {"Pack", [&] { Pack(archive, dir / "tree"); }},
      {"quorvane_pack",
       [&] {
         const quorvane_status status = quorvane_pack(archive.c_str(), (dir / "tree").c_str(),
                                                      nullptr, nullptr, nullptr, nullptr);
         if (status == QUORVANE_FILE_ERROR) {
           throw FileError(quorvane_last_message(), quorvane_last_system_error());
         }
       }},
      {"ArchiveWriter::Add after a write failed",
       [&] {
         ArchiveWriter writer(archive);
         try {
           writer.Add("noise", testing_support::Noise(4 * kFileSizeLimit, 2));
         } catch (const FileError&) {
         }
         writer.Add("small", {'s'});
       },
       kWriteRefusedThrown},
      {"ArchiveWriter::Add",
       [&] {
         ArchiveWriter writer(archive);
         writer.Add("noise", testing_support::Noise(4 * kFileSizeLimit, 2));
         writer.Finish();
       }},
      {"ArchiveWriter::AddStream, stored",
       [&] {
         PackOptions options;
         options.method = Method::kStore;
         ArchiveWriter writer(archive, options);
         const std::vector<uint8_t> noise = testing_support::Noise(4 * kFileSizeLimit, 3);
         size_t position = 0;
         writer.AddStream("noise", [&](void* out, size_t capacity) {
           const size_t count = std::min(capacity, noise.size() - position);
           std::copy(noise.begin() + static_cast<ptrdiff_t>(position),
                     noise.begin() + static_cast<ptrdiff_t>(position + count),
                     static_cast<uint8_t*>(out));
           position += count;
           return count;
         });
         writer.Finish();
       }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(UnderFileSizeLimit(c.write), c.exit);
    EXPECT_EQ(FilesIn(dir / "out"), std::vector<std::string>{});
  }
}

}  // namespace
}  // namespace quorvane
