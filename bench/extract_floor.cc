// extract_floor [--threads N] [--read-write] ARCHIVE: the machine's floor
// for unpacking a stored archive. It reads the directory, makes the folders
// (each once, on the main thread) and the files, and copies each file's
// bytes out of the archive with copy_file_range (with --read-write, or
// where the kernel refuses, with pread and write through a buffer of
// 256 KiB), from N threads (1 by default), into a folder of the archive's
// name without its extension in the current folder, as quorvane does. It
// does nothing else: no name rules, no checks of what is there, no
// transcript. bench/run.sh times it beside the extractors, so that every
// run shows how far quorvane is from what the machine can do at all.
//
// The files are handed out to the threads a folder at a time (the entries
// of a run of one folder together): threads making files in the same
// folder wait on its lock, and the floor should not pay for that.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>
#include <unordered_set>
#include <vector>

#include "pak/byte_source.h"
#include "pak/directory_reader.h"
#include "pak/header.h"
#include "pak/pak_types.h"

namespace {

[[noreturn]] void Fail(const std::string& what) {
  std::fprintf(stderr, "extract_floor: %s\n", what.c_str());
  std::exit(1);
}

[[noreturn]] void FailErrno(const std::string& what) { Fail(what + ": " + std::strerror(errno)); }

// The archive through pread, for the directory reader.
class DescriptorSource : public pak::ByteSource {
 public:
  DescriptorSource(int fd, uint64_t size) : fd_(fd), size_(size) {}
  uint64_t Size() const override { return size_; }
  size_t ReadAt(uint64_t position, uint8_t* out, size_t count) override {
    size_t done = 0;
    while (done < count) {
      const ssize_t n = pread(fd_, out + done, count - done, static_cast<off_t>(position + done));
      if (n < 0 && errno == EINTR) continue;
      if (n <= 0) break;
      done += static_cast<size_t>(n);
    }
    return done;
  }

 private:
  int fd_;
  uint64_t size_;
};

struct FileToMake {
  std::string path;
  uint64_t offset;
  uint64_t size;
};

// Makes every folder on the way to `path` (not its last component) that
// was not made before.
void MakeParents(const std::string& path, std::unordered_set<std::string>& made) {
  for (size_t slash = path.find('/'); slash != std::string::npos;
       slash = path.find('/', slash + 1)) {
    std::string folder = path.substr(0, slash);
    if (folder.empty() || !made.insert(folder).second) continue;
    if (mkdir(folder.c_str(), 0755) != 0 && errno != EEXIST) FailErrno("mkdir " + folder);
  }
}

void CopyWithReadWrite(int archive, int out, uint64_t offset, uint64_t size,
                       const std::string& path, std::vector<char>& buffer) {
  while (size != 0) {
    const size_t want = static_cast<size_t>(std::min<uint64_t>(size, buffer.size()));
    const ssize_t got = pread(archive, buffer.data(), want, static_cast<off_t>(offset));
    if (got <= 0) FailErrno("reading the archive for " + path);
    for (ssize_t written = 0; written < got;) {
      const ssize_t n = write(out, buffer.data() + written, static_cast<size_t>(got - written));
      if (n < 0) FailErrno("writing " + path);
      written += n;
    }
    offset += static_cast<uint64_t>(got);
    size -= static_cast<uint64_t>(got);
  }
}

void MakeFile(int archive, const FileToMake& file, bool read_write, std::vector<char>& buffer) {
  const int out = open(file.path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  if (out < 0) FailErrno("open " + file.path);
  uint64_t offset = file.offset;
  uint64_t left = file.size;
  while (!read_write && left != 0) {
    off_t from = static_cast<off_t>(offset);
    const ssize_t n = copy_file_range(archive, &from, out, nullptr, left, 0);
    if (n < 0 && (errno == EXDEV || errno == ENOSYS || errno == EINVAL || errno == EOPNOTSUPP))
      break;  // the kernel cannot here: the plain copy below does it
    if (n <= 0) FailErrno("copy_file_range into " + file.path);
    offset += static_cast<uint64_t>(n);
    left -= static_cast<uint64_t>(n);
  }
  if (left != 0) CopyWithReadWrite(archive, out, offset, left, file.path, buffer);
  if (close(out) != 0) FailErrno("close " + file.path);
}

}  // namespace

int main(int argc, char** argv) {
  unsigned threads = 1;
  bool read_write = false;
  const char* archive_path = nullptr;
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    if (arg == "--threads" && i + 1 < argc) {
      threads = static_cast<unsigned>(std::strtoul(argv[++i], nullptr, 10));
    } else if (arg == "--read-write") {
      read_write = true;
    } else if (archive_path == nullptr && arg[0] != '-') {
      archive_path = argv[i];
    } else {
      archive_path = nullptr;
      break;
    }
  }
  if (archive_path == nullptr || threads == 0)
    Fail("usage: extract_floor [--threads N] [--read-write] ARCHIVE");

  const int archive = open(archive_path, O_RDONLY | O_CLOEXEC);
  if (archive < 0) FailErrno(archive_path);
  struct stat status {};
  if (fstat(archive, &status) != 0) FailErrno(archive_path);
  DescriptorSource source(archive, static_cast<uint64_t>(status.st_size));
  pak::TPAKHeader header;
  if (!pak::CheckHeader(source, header)) Fail(std::string(archive_path) + " is no archive");
  if (header.Method != pak::kMethodStore) Fail("only stored archives have a floor here");
  pak::DirectoryResult directory = pak::ReadDirectory(source, header);
  if (directory.status != pak::DirectoryStatus::kLoaded) Fail("the directory is damaged");

  // Folders first, each once, then the files in runs of one folder.
  std::string prefix = archive_path;
  prefix = prefix.substr(prefix.rfind('/') + 1);
  prefix = prefix.substr(0, prefix.rfind('.')) + "/";
  std::unordered_set<std::string> made;
  std::vector<FileToMake> files;
  std::vector<size_t> run_starts;
  std::string last_folder;
  for (pak::TPAKItem& item : directory.items) {
    item.Name = prefix + item.Name;
    if (pak::IsFolderEntry(item)) {
      MakeParents(item.Name + "/", made);
      continue;
    }
    MakeParents(item.Name, made);
    const size_t slash = item.Name.rfind('/');
    std::string folder = slash == std::string::npos ? std::string() : item.Name.substr(0, slash);
    if (files.empty() || folder != last_folder) run_starts.push_back(files.size());
    last_folder = std::move(folder);
    files.push_back({std::move(item.Name), item.Offset, std::min(item.Size, item.PackedSize)});
  }
  run_starts.push_back(files.size());

  std::atomic<size_t> next_run{0};
  auto work = [&] {
    std::vector<char> buffer(256 * 1024);
    for (size_t run = next_run++; run + 1 < run_starts.size(); run = next_run++) {
      for (size_t i = run_starts[run]; i < run_starts[run + 1]; ++i)
        MakeFile(archive, files[i], read_write, buffer);
    }
  };
  std::vector<std::thread> others;
  for (unsigned i = 1; i < threads; ++i) others.emplace_back(work);
  work();
  for (std::thread& other : others) other.join();
  return 0;
}
