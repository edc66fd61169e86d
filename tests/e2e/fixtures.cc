/*
 * Turns literal values into archive bytes, puts them on disk, and adjusts expected or actual
 * output so that whole transcripts can be compared. The byte helpers return new vectors and build
 * on one another, so a test can nest them to describe a damaged archive inline. The folder, link
 * and pipe helpers throw when the system refuses, which stops a test whose setup failed. The text
 * helpers ask TestingWindowsBuild which form to give.
 */
#include "tests/e2e/fixtures.h"

#include <sys/stat.h>
#include <unistd.h>
#include <zlib.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <stdexcept>

#include "tests/support/test_data.h"
#include "tests/temp_dir.h"

namespace e2e {

namespace {

void Check(int result, const std::string& what) {
  if (result != 0) throw std::runtime_error(what + ": " + std::strerror(errno));
}

}  // namespace

std::string AsText(const pak::Bytes& bytes) { return std::string(bytes.begin(), bytes.end()); }

pak::Bytes AsBytes(std::string_view text) { return pak::Bytes(text.begin(), text.end()); }

// Shifts put the low byte first whatever the host's byte order: 0x12345678 gives 78 56 34 12.
pak::Bytes Le32(uint32_t value) {
  return {static_cast<uint8_t>(value), static_cast<uint8_t>(value >> 8),
          static_cast<uint8_t>(value >> 16), static_cast<uint8_t>(value >> 24)};
}

pak::Bytes Join(std::initializer_list<pak::Bytes> parts) {
  pak::Bytes out;
  for (const pak::Bytes& part : parts) out.insert(out.end(), part.begin(), part.end());
  return out;
}

pak::Bytes Header(uint8_t method, uint32_t dir_offset) {
  return Join({{method}, Le32(dir_offset)});
}

// `count` must not exceed the size of `bytes`, as the end iterator is not clamped.
pak::Bytes FirstBytes(const pak::Bytes& bytes, size_t count) {
  return pak::Bytes(bytes.begin(), bytes.begin() + static_cast<std::ptrdiff_t>(count));
}

pak::Bytes OneFileArchive(const std::string& name, const std::string& content) {
  tools::ArchiveBuilder builder(pak::kMethodStore);
  builder.AddFile(name, AsBytes(content));
  return builder.Finish();
}

pak::Bytes StoredZlibStream(const pak::Bytes& data) {
  // A stored block keeps its length in 16 bits, so 65,535 bytes is the most it can hold.
  if (data.size() >= 0x10000) throw std::invalid_argument("too long for one stored block");
  const uint16_t length = static_cast<uint16_t>(data.size());
  // The format repeats the length with its bits inverted: 3 bytes of data give 03 00 FC FF.
  const uint16_t complement = static_cast<uint16_t>(~length);
  const pak::Bytes head = {0x78,
                           0x01,  // deflate, 32 KiB window, no dictionary
                           0x01,  // final block, stored
                           static_cast<uint8_t>(length),
                           static_cast<uint8_t>(length >> 8),
                           static_cast<uint8_t>(complement),
                           static_cast<uint8_t>(complement >> 8)};
  pak::Bytes out = Join({head, data});
  const uLong checksum =
      adler32(adler32(0, nullptr, 0), data.data(), static_cast<uInt>(data.size()));
  // Unlike the block length, the zlib checksum goes out with its high byte first.
  for (int shift = 24; shift >= 0; shift -= 8)
    out.push_back(static_cast<uint8_t>(checksum >> shift));
  return out;
}

pak::Bytes NoiseBytes(size_t count, uint32_t seed) { return testing_support::Noise(count, seed); }

void WriteText(const std::string& path, const std::string& text) {
  testing_support::WriteBytes(path, AsBytes(text));
}

void MakeTree(const std::string& root,
              const std::vector<std::pair<std::string, pak::Bytes>>& files) {
  for (const auto& [path, bytes] : files) {
    // For "a/b/" the parent path is "a/b", so this step alone makes an empty folder. `root` is
    // joined as it is and must bring its own trailing slash.
    std::filesystem::create_directories(std::filesystem::path(root + path).parent_path());
    if (path.back() != '/') testing_support::WriteBytes(root + path, bytes);
  }
}

std::vector<std::string> LeftoverTemporaries(const std::string& folder) {
  std::vector<std::string> found;
  for (const auto& entry : std::filesystem::directory_iterator(folder)) {
    const std::string name = entry.path().filename().string();
    if (name.rfind(".quorvane-", 0) == 0) found.push_back(name);
  }
  return found;
}

// A folder that already exists counts as a failure and throws, unlike in MakeTree.
void MakeFolder(const std::string& path) { Check(::mkdir(path.c_str(), 0777), "mkdir " + path); }

void MakeSymlink(const std::string& target, const std::string& path) {
  Check(::symlink(target.c_str(), path.c_str()), "symlink " + path);
}

void MakeFifo(const std::string& path) { Check(::mkfifo(path.c_str(), 0666), "mkfifo " + path); }

std::string SystemText(const std::string& linux_text, const std::string& windows_text) {
  return TestingWindowsBuild() ? windows_text : linux_text;
}

std::string SystemLines(const std::string& text) {
  if (TestingWindowsBuild()) return text;
  std::string lines;
  for (size_t i = 0; i < text.size(); ++i) {
    // Only a CR right before an LF is dropped; a lone CR, even at the very end, stays.
    if (text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n') continue;
    lines += text[i];
  }
  return lines;
}

std::string WithoutAddress(std::string text) {
  const std::string marker = " in module " + ModuleName() + " at ";
  const size_t at = text.find(marker);
  if (at == std::string::npos) return text;
  const size_t start = at + marker.size();
  size_t end = start;
  while (end < text.size() &&
         std::string("0123456789ABCDEF").find(text[end]) != std::string::npos) {
    ++end;
  }
  // The first non-digit ends the address, so "0040A1B2." becomes "<address>.".
  if (end - start >= 8) text.replace(start, end - start, "<address>");
  return text;
}

void ExpectRunResult(const RunResult& run, int exit_code, const std::string& transcript) {
  // These checks don't stop at the first mismatch, so one failure shows signal, exit code and both
  // streams together.
  EXPECT_EQ(run.signal, 0) << "the program was killed by a signal";
  EXPECT_EQ(run.exit_code, exit_code);
  EXPECT_EQ(run.out, transcript);
  EXPECT_EQ(run.err, "");
}

}  // namespace e2e
