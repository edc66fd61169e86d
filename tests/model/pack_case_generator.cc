/*
 * Builds one random test case from a seed: a working folder, permissions, a command line, and a
 * text that describes them for a failure report. All choices are drawn from a single Dice, so
 * adding or moving a draw changes what later draws give for the same seed. GeneratePackCase lays
 * out the folder first with MakeFolder, because OldArchive derives its entries from that tree. The
 * odd names, damaged entries and sizes are aimed at the separate branches of the prediction in
 * PackRun.
 */
#include "tests/model/pack_case_generator.h"

#include <algorithm>
#include <vector>

#include "tests/model/case_generator.h"
#include "tests/model/dice.h"
#include "tests/model/model_archive.h"

namespace model {
namespace {

using e2e::kFolder;
using e2e::Tree;

// A regular file of the tree, not a folder, a link or a named pipe.
bool IsRegularFile(const std::string& what) {
  // Has to agree with IsFile in the packer's model, which reads these same tree values.
  return what != kFolder && what != "<special>" && what.compare(0, 12, "<symlink to ") != 0;
}

// Names of files and folders: plain ones, letters code page 1252 holds and
// ones it does not, bytes that are no UTF-8, names Windows would misread,
// names a terminal must be shown escaped, and names like the programs'
// temporary files.
std::string Component(Dice& dice, bool cp1252) {
  // The list is short, so the same path is often drawn twice; MakeFolder skips the repeat.
  if (dice.Chance(45)) {
    return dice.Pick(
        std::vector<std::string>{"a", "b", "data", "Data", "readme.txt", "x.lua", "z"});
  }
  // Some literals are split because a hex escape takes in every hex digit that follows: in
  // "\xBCber" the letters "be" would become part of the escape.
  std::vector<std::string> names = {
      "sp ace",
      "\xC3\xA9t\xC3\xA9.txt",  // fits the code page
      "\xE2\x82\xAC"
      "uro",  // the euro sign: 0x80 in the code page, so sorted first there
      "\xC3\xBC"
      "ber",
      "\xE4\xB8\xAD",      // not in the code page
      "\xF0\x9F\x98\x80",  // above U+FFFF
      "a\xE2\x80\xAE"
      "cod.exe",  // right-to-left override: escaped on a terminal
      "cp\xE9",   // not UTF-8
      "CON",
      "nul.txt",
      "a:b",
      "x.",
      "sp ",
      "a\\b",
      "bell\x07",
      "\x1B[2J",
      "q?",
      "tab\tx",
      ".quorvane-12a-1.tmp",  // only like a temporary file's name
      ".quorvane-1-2.tmp",
  };
  if (cp1252) names.push_back("COM\xC2\xB9");  // a port's name once stored in the code page
  return dice.Pick(names);
}

std::string Content(Dice& dice) {
  // At least one byte, which Changed and the packing in OldArchive rely on; MakeFolder makes empty
  // files by itself.
  const size_t length = 1 + dice.Below(dice.Chance(12) ? 70000 : 2000);
  std::string bytes;
  if (dice.Chance(40)) {
    for (size_t i = 0; i < length; ++i) bytes.push_back(static_cast<char>(dice.Below(256)));
    return bytes;
  }
  // Repeated words compress well, unlike the random bytes above, so zlib entries come out both
  // much smaller than the file and about as large.
  const std::vector<std::string> words = {"gate ", "dawn\r\n", "road\n", "\t", "\xC3\xBC"};
  while (bytes.size() < length) bytes += dice.Pick(words);
  bytes.resize(length);
  return bytes;
}

// Another file's bytes, of the same size or not.
std::string Changed(Dice& dice, std::string bytes) {
  // Needs at least one byte. The XOR value is 1 to 255, never 0, so the byte really changes while
  // the size stays the same, and only a comparison of contents can notice. The other branch
  // changes the size.
  if (dice.Chance(50)) {
    bytes[dice.Below(bytes.size())] ^= static_cast<char>(1 + dice.Below(255));
  } else {
    bytes += "+";
  }
  return bytes;
}

// The name the packer would store for the tree's `path` under `folder`.
std::string StoredName(const std::string& relative, bool cp1252) {
  if (!cp1252) return relative;
  const std::optional<std::string> stored = ToCp1252(relative);
  // A name that does not fit keeps its UTF-8 form, as in Collect, so an old entry can still meet a
  // source that is skipped for its name.
  return stored ? *stored : relative;
}

// An old archive from the tree: files it holds as they are, changed or
// damaged, folders, names the tree does not have, names given twice.
std::string OldArchive(Dice& dice, const Tree& tree, const std::string& folder, bool cp1252,
                       uint8_t method, std::string& description) {
  struct Planned {
    std::string name;
    std::string packed;
    // The unpacked size, which stays that of the original bytes even when `packed` is damaged
    // below.
    uint32_t size;
  };
  std::vector<Planned> planned;
  // Adds one entry, and in 3 of 12 cases damages its packed bytes. `bytes` must not be empty,
  // since the last byte may be flipped.
  const auto pack = [&](const std::string& name, const std::string& bytes) {
    Planned p{name, bytes, static_cast<uint32_t>(bytes.size())};
    // The level varies from 0 to 9, so the old packed bytes need not be those that another level
    // would give.
    if (method == kZlib) p.packed = Deflate(bytes, static_cast<int>(dice.Below(10)));
    std::string word = "as the tree holds it";
    switch (dice.Below(12)) {
      case 0:  // cut short
        // Takes off one or two bytes, but only when more than two are there, so `packed` never
        // becomes empty and is not mistaken for a folder's entry.
        if (p.packed.size() > 2) p.packed.resize(p.packed.size() - 1 - dice.Below(2));
        word = "cut short";
        break;
      case 1:  // a wrong checksum, or a stored byte changed
        p.packed.back() ^= 0x40;
        word = "last byte flipped";
        break;
      case 2:  // more packed bytes than any compressor makes of the size
        // Goes just past the bound in OldHolds: for 800 bytes the limit is 1924, and the result
        // has 1925 to 2024. The max keeps data that is already longer from being cut.
        p.packed.resize(
            std::max(p.packed.size(), size_t{p.size} + p.size / 8 + 1024) + 1 + dice.Below(100),
            'g');
        word = "trailing bytes";
        break;
      default:
        break;
    }
    description += "\n  " + Quoted(name) + " " + word;
    planned.push_back(p);
  };
  const std::string prefix = folder + "/";
  for (const auto& [path, what] : tree) {
    // Paths passed over by the draw are missing from the old archive, which makes them additions
    // in a comparison.
    if (path.compare(0, prefix.size(), prefix) != 0 || dice.Chance(35)) continue;
    const std::string name =
        StoredName(path.substr(prefix.size()) + (what == kFolder ? "/" : ""), cp1252);
    if (what == kFolder) {
      planned.push_back({name, "", 0});
      description += "\n  " + Quoted(name) + " folder entry";
    } else if (what.empty() || !IsRegularFile(what)) {
      // Empty files, links and pipes are not packed now, so an old entry under their name is
      // counted as removed by Diff.
      pack(name, "old bytes");
    } else if (dice.Chance(75)) {
      if (dice.Chance(10)) pack(name, Changed(dice, what));  // an earlier record, shadowed
      pack(name, what);
    } else {
      pack(name, Changed(dice, what));
    }
  }
  // Neither this name nor "old/" can come from Component, so both are always missing from the
  // folder.
  if (dice.Chance(50)) pack("gone.txt", "only in the old archive");
  if (dice.Chance(30)) planned.push_back({"old/", "", 0});
  for (size_t i = planned.size(); i > 1; --i) {
    // Shuffled, but a name's records keep their order: the later one
    // counts.
    const size_t j = dice.Below(i);
    if (planned[j].name != planned[i - 1].name) std::swap(planned[j], planned[i - 1]);
  }
  std::string data;
  std::vector<Record> records;
  for (const Planned& p : planned) {
    Record r;
    r.name = p.name;
    // Packed data starts at byte 5 of the archive, and the offset is taken before this entry's
    // data is appended: after a first entry of 120 bytes at 5, the next one lies at 125. Entries
    // without data get offset 0.
    r.offset = p.packed.empty() ? 0 : static_cast<uint32_t>(5 + data.size());
    r.size = p.size;
    r.packed_size = static_cast<uint32_t>(p.packed.size());
    data += p.packed;
    records.push_back(r);
  }
  return WriteArchive(method, data, records);
}

// Lays out the folder to pack under "src".
void MakeFolder(Dice& dice, PackCase& c, bool cp1252) {
  Tree& tree = c.scene.before;
  tree["src"] = kFolder;
  std::vector<std::string> folders = {"src"};
  // An upper limit of 13, as a path drawn again is skipped and not replaced.
  const size_t count = dice.Below(14);
  for (size_t i = 0; i < count; ++i) {
    const std::string path = dice.Pick(folders) + "/" + Component(dice, cp1252);
    if (tree.count(path) != 0) continue;
    const size_t kind = dice.Below(100);
    // In 100 draws about 50 give files with content, 10 empty files, 20 folders, 10 links and 10
    // named pipes.
    if (kind < 50) {
      tree[path] = Content(dice);
    } else if (kind < 60) {
      tree[path] = "";
    } else if (kind < 80) {
      tree[path] = kFolder;
      // Later items may now land in this folder, which is how deeper levels arise.
      folders.push_back(path);
    } else if (kind < 90) {
      tree[path] =
          "<symlink to " + dice.Pick(std::vector<std::string>{"a", "nowhere", "..", "/"}) + ">";
    } else {
      tree[path] = "<special>";
    }
  }
  // A file of this form is passed over without counting as an entry, while a folder of the same
  // form is packed like any other.
  if (dice.Chance(10)) tree["src/.quorvane-4021-7.tmp"] = "a run's leftover";
  if (dice.Chance(3)) tree["src/.quorvane-4021-8.tmp"] = kFolder;
}

// Puts at `path` a usable archive (68 in 100), one with a cut directory (12), nothing (8), a file
// that is no archive (8) or a folder (4). It returns `path` in each case, so the command line
// names it even when nothing is there.
std::string OldArchiveKind(Dice& dice, PackCase& c, const std::string& path, bool cp1252,
                           uint8_t method, std::string& description) {
  Tree& tree = c.scene.before;
  const size_t kind = dice.Below(100);
  if (kind < 68) {
    description += "\nold archive " + path + (method == kZlib ? " zlib:" : " store:");
    // The right side is evaluated before tree[path] creates its element, so the archive does not
    // find itself in the tree while OldArchive walks it.
    tree[path] = OldArchive(dice, tree, "src", cp1252, method, description);
    if (dice.Chance(8) && c.scene.as_ordinary_user) {
      c.scene.unreadable.insert(path);
      description += "\n  (permissions 000)";
    }
    return path;
  }
  if (kind < 80) {
    // The entries cannot be read once the directory is cut, so their description is thrown away.
    std::string unused;
    std::string file = OldArchive(dice, tree, "src", cp1252, method, unused);
    // Cut inside the directory: its records run past the end.
    const uint32_t directory = static_cast<uint8_t>(file[1]) | static_cast<uint8_t>(file[2]) << 8 |
                               static_cast<uint8_t>(file[3]) << 16 |
                               static_cast<uint32_t>(static_cast<uint8_t>(file[4])) << 24;
    // Bytes 1 to 4 hold the directory's offset, lowest byte first. With the directory at 420 in a
    // file of 500 bytes, 420 to 499 bytes are kept: the packed data stays whole and at least one
    // byte of the directory is lost.
    file.resize(directory + dice.Below(file.size() - directory));
    tree[path] = file;
    description += "\nold archive " + path + ": damaged directory";
    return path;
  }
  if (kind < 88) {
    description += "\nold archive " + path + ": missing";
    return path;
  }
  if (kind < 96) {
    tree[path] = dice.Chance(50) ? std::string("\x07not an archive") : std::string("ab");
    description += "\nold archive " + path + ": not an archive";
    return path;
  }
  tree[path] = kFolder;
  description += "\nold archive " + path + ": a folder";
  return path;
}

}  // namespace

PackCase GeneratePackCase(uint64_t seed) {
  Dice dice(seed);
  PackCase c;
  c.seed = seed;
  Tree& tree = c.scene.before;
  // Lies outside "src", so it shows whether a run touches anything beside the folder and the
  // archive.
  tree["sentinel"] = "sentinel\n";
  c.scene.stdout_terminal = dice.Chance(20);
  c.scene.as_ordinary_user = dice.Chance(25);
  const bool cp1252 = dice.Chance(25);
  MakeFolder(dice, c, cp1252);
  // Done before the old archive exists, which gets its own chance of permissions 000 in
  // OldArchiveKind. Links and pipes are never closed.
  if (c.scene.as_ordinary_user) {
    for (const auto& [path, what] : tree) {
      if (path.compare(0, 4, "src/") == 0 && (what == kFolder || IsRegularFile(what)) &&
          dice.Chance(20)) {
        c.scene.unreadable.insert(path);
      }
    }
    if (dice.Chance(5)) c.scene.unreadable.insert("src");
  }

  std::string description;
  std::vector<std::string> options;
  std::vector<std::string> names;
  const uint8_t method = dice.Chance(55) ? kZlib : kStored;
  // With a different method Pack cannot reuse anything, even from files that are the same.
  const uint8_t old_method = dice.Chance(75) ? method : (method == kZlib ? kStored : kZlib);
  // Inside "src" an old archive file is also one of the folder's files: Collect leaves it out when
  // --diff compares it or a run writes it in place, and otherwise lists it like any other file.
  const std::string old_path = dice.Chance(10) ? "src/old.pak" : "old.pak";
  // The last two spellings must lead to the same result as plain "src".
  std::string folder = dice.Pick(std::vector<std::string>{"src", "src", "src", "src/", "./src"});
  if (dice.Chance(3)) folder = "nosuch";
  if (cp1252) options.push_back("--names=cp1252");

  const size_t mode = dice.Below(100);
  // Below 20 the case is a --diff, from 20 to 34 a dry run, and from 35 on a real packing.
  if (mode < 20) {
    const std::string old = OldArchiveKind(dice, c, old_path, cp1252, old_method, description);
    options.push_back(dice.Chance(50) ? "--diff" : "--diff=" + old);
    if (options.back() == "--diff") options.push_back(old);
    names = {folder};
  } else {
    if (method == kStored) {
      options.push_back("--store");
    } else {
      if (dice.Chance(30)) options.push_back("--zlib");
      if (dice.Chance(35)) {
        const std::string level = std::to_string(dice.Below(10));
        if (dice.Chance(50)) {
          options.push_back("--level");
          options.push_back(level);
        } else {
          options.push_back("--level=" + level);
        }
      }
    }
    std::string archive = dice.Chance(15) ? "src/in.pak" : "out.pak";
    const bool dry_run = mode < 35;
    // A dry run is always given a base, since Diff has to open an old archive to compare with.
    if (dry_run || dice.Chance(50)) {
      const bool in_place = !dry_run && dice.Chance(40);
      // The archive to write is then the base itself, so the run must read the old entries and
      // replace the file that holds them.
      if (in_place) archive = old_path;
      const std::string old = OldArchiveKind(dice, c, old_path, cp1252, old_method, description);
      options.push_back("--base");
      options.push_back(old);
      if (in_place) description += " (in place)";
    }
    if (dry_run) {
      options.push_back("--dry-run");
    } else if (dice.Chance(25)) {
      options.push_back("-q");
    }
    // Not for the old archive's own path, where this would overwrite what OldArchiveKind has just
    // laid down.
    if (archive != old_path && dice.Chance(30)) {
      tree[archive] = "an archive from before";
      description += "\nalready there: " + archive;
    }
    names = {archive, folder};
  }
  std::vector<std::string>& arguments = c.scene.arguments;
  // Sometimes the names come first, as options are accepted after them too. The options move as
  // one block, so "--base" and its value stay together.
  if (dice.Chance(15)) {
    arguments = names;
    arguments.insert(arguments.end(), options.begin(), options.end());
  } else {
    arguments = options;
    arguments.insert(arguments.end(), names.begin(), names.end());
  }

  std::string command = "quorvane-pack";
  for (const std::string& argument : arguments) command += " " + Quoted(argument);
  std::string files;
  for (const auto& [path, what] : tree) {
    // Files are listed by size only, while folders, links and pipes show their tree value.
    files += "\n  " + Quoted(path) + " = " +
             (!IsRegularFile(what) ? what : std::to_string(what.size()) + " bytes") +
             (c.scene.unreadable.count(path) != 0 ? " (000)" : "");
  }
  c.description = "seed " + std::to_string(seed) + ": " + command +
                  (c.scene.stdout_terminal ? " (stdout a terminal)" : "") +
                  (c.scene.as_ordinary_user ? " (as an ordinary user)" : "") + "\ntree:" + files +
                  description;
  return c;
}

}  // namespace model
