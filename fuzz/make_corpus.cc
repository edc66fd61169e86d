// make_fuzz_corpus FOLDER: writes the fuzzers' seed archives into FOLDER.
// The seeds are made here, deterministically, by the project's own writer:
// the shipped samples, every kind of entry and damage the tests know, and
// names that are hostile on Windows or Linux, in both methods.
#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

#include "pak/pak_types.h"
#include "tools/archive_builder.h"
#include "tools/sample_archives.h"

namespace {

using namespace std::string_literals;
using pak::Bytes;

Bytes Text(const std::string& text) { return Bytes(text.begin(), text.end()); }

// The s suffix keeps names with NUL bytes whole: "a/..\0x"s has 6 characters, where a plain
// literal would stop at "a/..". A name's position becomes part of its seed's file name, so add new
// names at the end to keep the others stable.
const std::vector<std::string> kHostileNames = {
    "..\\evil",
    "a\\..\\..\\evil",
    "C:evil.txt",
    "C:\\x",
    "a.txt:evil",
    "a.txt::$DATA",
    "CON",
    "nul.txt",
    "a/AUX/b",
    "LPT1 ",
    "conout$",
    "x/.. /y",
    "a.",
    "b ",
    "a*b?.txt",
    "com0",
    "../x",
    "/abs",
    "a/../../x",
    "..",
    "a/..\0x"s,
    "a\0/../x"s,
    "\0"s,
    "x\0y/z"s,
    "\x1b]0;title\x07",
    "\x1b[2J\x1b[Hclear",
    "line\r\nbreak",
    "del\x7f",
    "//double//slash",
    "./dot",
};

struct Seed {
  std::string name;
  Bytes bytes;
};

std::vector<Seed> Seeds() {
  std::vector<Seed> seeds;
  for (const uint8_t method : {pak::kMethodStore, pak::kMethodZlib}) {
    const std::string tag = method == pak::kMethodStore ? "store" : "zlib";
    seeds.push_back({"sample-" + tag, tools::SampleArchive(method)});

    // Collects the hostile names of this method in one archive, where they can also collide with
    // each other.
    tools::ArchiveBuilder all(method);
    for (size_t i = 0; i < kHostileNames.size(); ++i) {
      const std::string& name = kHostileNames[i];
      all.AddFile(name, Text("data of " + std::to_string(i)));
      // The same name alone, as a file and then as a folder, followed by an ordinary entry that
      // shows whether the run carries on.
      tools::ArchiveBuilder one(method);
      one.AddFile(name, Text("evil"));
      one.AddFolder(name + "/");
      one.AddFile("ok", Text("fine"));
      seeds.push_back({"name-" + tag + "-" + std::to_string(i), one.Finish()});
    }
    seeds.push_back({"names-" + tag, all.Finish()});

    // Entries whose fields disagree with the data.
    tools::ArchiveBuilder damaged(method);
    const Bytes content = Text("The north gate opens at dawn; the road lies open.");
    const Bytes stream = tools::CompressZlib(content, 9);
    const Bytes& data = method == pak::kMethodStore ? content : stream;
    // The entries below, apart from "past/end" and "folder/", point at this one block of data, so
    // what varies is their claims about it.
    const uint32_t offset = damaged.AppendData(data);
    const uint32_t size = static_cast<uint32_t>(content.size());
    const uint32_t packed = static_cast<uint32_t>(data.size());
    damaged.AddItem(pak::MakeItem("whole", offset, size, packed));
    // With the stored method the 49 bytes of content give size 49 and packed 49: "short" offers 24
    // packed bytes for 49, "long" claims 98 from 49, and "small" claims 24.
    damaged.AddItem(pak::MakeItem("short", offset, size, packed / 2));
    damaged.AddItem(pak::MakeItem("long", offset, size * 2, packed));
    damaged.AddItem(pak::MakeItem("small", offset, size / 2, packed));
    // 256 bytes below the 32-bit limit: far past the archive's end, yet offset plus packed size
    // does not wrap around.
    damaged.AddItem(pak::MakeItem("past/end", 0xFFFFFF00u, size, packed));
    // 0x80000000 is one more than the largest int32_t, so it turns negative if it is ever held as
    // signed.
    damaged.AddItem(pak::MakeItem("huge", offset, 0x80000000u, 0x80000000u));
    damaged.AddItem(pak::MakeItem("folder/", 0, 0, 0));
    damaged.AddItem(pak::MakeItem("same", offset, size, packed));
    damaged.AddItem(pak::MakeItem("same", offset, size, packed));
    // Needs a folder called "same" where the two entries before it put a file.
    damaged.AddItem(pak::MakeItem("same/below", offset, size, packed));
    seeds.push_back({"fields-" + tag, damaged.Finish()});

    // Directories that run out or claim impossible sizes.
    tools::ArchiveBuilder two(method);
    two.AddFile("one", Text("1"));
    two.AddFile("two", Text("2"));
    Bytes cut = two.Finish();
    // The builder puts the directory last, so losing three bytes leaves its final entry
    // incomplete.
    cut.resize(cut.size() - 3);
    seeds.push_back({"cut-directory-" + tag, cut});
    // The method byte, then the directory's offset as a little-endian 5, directly behind the
    // header; the seeds below append their directory bytes to it.
    Bytes header = {method, 5, 0, 0, 0};
    Bytes negative = header;
    // Four 0xFF bytes read as a signed 32-bit count give -1.
    for (const uint8_t b : {0xFF, 0xFF, 0xFF, 0xFF}) negative.push_back(b);
    seeds.push_back({"negative-count-" + tag, negative});
    Bytes long_name = header;
    // A count of 1, then 0xFF throughout the first entry's name length, with no name behind it.
    for (const uint8_t b : {1, 0, 0, 0, 0xFF, 0xFF, 0xFF, 0xFF}) long_name.push_back(b);
    seeds.push_back({"long-name-" + tag, long_name});
  }
  seeds.push_back({"empty", {}});
  // The offset 5 is also the file's length, so there is not even a count to read.
  seeds.push_back({"header-only", {0, 5, 0, 0, 0}});
  seeds.push_back({"method-2", {2, 5, 0, 0, 0, 0, 0, 0, 0}});
  return seeds;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: make_fuzz_corpus FOLDER\n");
    return 2;
  }
  for (const Seed& seed : Seeds()) {
    const std::string path = std::string(argv[1]) + "/" + seed.name + ".pak";
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(seed.bytes.data()),
              static_cast<std::streamsize>(seed.bytes.size()));
    // The folder must already exist, as ofstream creates no folders; a failed open is caught here
    // too, and the first failure ends the run.
    if (!out) {
      std::fprintf(stderr, "cannot write %s\n", path.c_str());
      return 1;
    }
  }
  return 0;
}
