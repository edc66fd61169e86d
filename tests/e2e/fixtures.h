// Shared pieces of the end-to-end tests: byte helpers for building archives
// by hand, small file-system setup helpers and the check of a whole run.
#ifndef QUORVANE_TESTS_E2E_FIXTURES_H_
#define QUORVANE_TESTS_E2E_FIXTURES_H_

#include <gtest/gtest.h>

#include <cstdint>
#include <initializer_list>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "pak/pak_types.h"
#include "tests/e2e/run_quorvane.h"
#include "tools/archive_builder.h"

namespace e2e {

// The first line of every run.
inline const std::string kBanner =
    "Dolmrath PAK Archives Extractor v1.0 by Tarnquill [https://quorvane.example/]\r\n";

std::string AsText(const pak::Bytes& bytes);
pak::Bytes AsBytes(std::string_view text);

pak::Bytes Le32(uint32_t value);
pak::Bytes Join(std::initializer_list<pak::Bytes> parts);
// The 5-byte archive header.
pak::Bytes Header(uint8_t method, uint32_t dir_offset);
// The first `count` bytes.
pak::Bytes FirstBytes(const pak::Bytes& bytes, size_t count);
// A stored archive holding one file.
pak::Bytes OneFileArchive(const std::string& name, const std::string& content);
// A zlib stream holding `data` in one stored (uncompressed) deflate block,
// so that a stream cut after k bytes of data inflates to exactly k bytes.
// `data` must be shorter than 64 KiB.
pak::Bytes StoredZlibStream(const pak::Bytes& data);
// Reproducible bytes that look random (and compress badly).
pak::Bytes NoiseBytes(size_t count, uint32_t seed);

void WriteText(const std::string& path, const std::string& text);
// Writes a tree under `root`: a path ending in "/" is an empty folder, any
// other path a file with the given bytes. Parent folders are made as needed.
void MakeTree(const std::string& root,
              const std::vector<std::pair<std::string, pak::Bytes>>& files);
// Temporary files the packer or extractor left in `folder`.
std::vector<std::string> LeftoverTemporaries(const std::string& folder);
void MakeFolder(const std::string& path);
void MakeSymlink(const std::string& target, const std::string& path);
void MakeFifo(const std::string& path);

// An error text as the program under test reports it: the Linux text, or
// the Windows one as wine's system messages word it.
std::string SystemText(const std::string& linux_text, const std::string& windows_text);

// `text` with its lines ended as the program under test ends the lines of
// its outputs for pipelines (listings, -t, -p's transcript, comparisons):
// every CR LF made LF, unless it is the Windows build.
std::string SystemLines(const std::string& text);

// The failure report names a code address: 8 or more upper-case hex digits.
// They are replaced with "<address>" so that the rest can be compared byte
// for byte; anything else is left as it is and shows in the comparison.
std::string WithoutAddress(std::string text);

// Checks that the program exited by itself with `exit_code`, wrote exactly
// `transcript` to stdout and nothing to stderr.
void ExpectRunResult(const RunResult& run, int exit_code, const std::string& transcript);

}  // namespace e2e

// Reports failures at the caller's line as well as in the helper.
#define EXPECT_RUN(run, exit_code, transcript)          \
  do {                                                  \
    SCOPED_TRACE("run checked here");                   \
    ::e2e::ExpectRunResult(run, exit_code, transcript); \
  } while (false)

// Skips a case that needs this system's own features (named pipes, links,
// terminals, resource limits) when the Windows build is under test.
#define SKIP_UNDER_WINE(reason)                                                   \
  do {                                                                            \
    if (::e2e::TestingWindowsBuild()) GTEST_SKIP() << "Linux only: " << (reason); \
  } while (false)

#endif  // QUORVANE_TESTS_E2E_FIXTURES_H_
