/*
 * Makes one random test case from a seed: a tree to start from, the arguments to run with, and a
 * text that describes both. MakeArchive writes archives whose entries may be damaged and keeps
 * their records, from which GenerateCase later draws patterns and the files that already sit in an
 * entry's place. The kind of run is drawn first, because it limits what entries may contain, and
 * the options must agree with it. The random choices come from one Dice in a fixed order, so
 * adding, removing or moving a draw changes what a given seed stands for.
 */
#include "tests/model/case_generator.h"

#include <cstdio>
#include <random>
#include <vector>

#include "tests/model/dice.h"
#include "tests/model/model_archive.h"
#include "tests/model/model_names.h"

namespace model {
namespace {

using e2e::kFolder;
using e2e::Tree;

// Some literals are split after a hex escape, which would otherwise take in the next letter: in
// "\xAE" "cod.exe" the c is a hex digit.
const std::vector<std::string>& Components() {
  static const std::vector<std::string> parts = {
      "a",
      "b",
      "data",
      "Data",
      "DATA",
      "s.txt",
      "x.lua",
      "sp ace",
      "a\\b",
      "c\\..\\d",
      std::string(300, 'L'),    // longer than a name may be
      "\xC3\xA9t\xC3\xA9.txt",  // UTF-8 letters
      "a\xE2\x80\xAE"
      "cod.exe",                                // right-to-left override
      "\xE2\x81\xA6x\xE2\x81\xA9",              // isolates
      "\xE2\x80\x8Bz\xE2\x80\x8E\xE2\x80\x8F",  // zero width space, marks
      "l\xE2\x80\xA8p\xE2\x80\xA9",             // line and paragraph separators
      "\xEF\xBB\xBF"
      "bom",  // byte order mark
      "soft\xC2\xADhy",
      "pu\xEE\x80\x80",
      "pu15\xF3\xB0\x80\x80",  // private use above U+FFFF
      "tag\xF3\xA0\x80\x81",   // a language tag: a format character above U+FFFF
      "un\xCD\xB8",
      "non\xEF\xBF\xBE",
      "\xE4\xB8\xAD\xE2\x82\xAC\xF0\x9F\x98\x80",
      "\x1B[2J",
      "bell\x07",
      "f\x7F",
      "c1\xC2\x85",
      "c1raw\x9B",
      "cp\xE9",
      "sur\xED\xA0\x80",
      "over\xC0\xAF",
      "tab\tnl\ncr\r"};
  return parts;
}

std::string NamePart(Dice& dice) {
  if (dice.Chance(4)) return "..";
  if (dice.Chance(4)) return ".";
  if (dice.Chance(50)) return dice.Pick(std::vector<std::string>{"a", "b", "data", "s.txt"});
  return dice.Pick(Components());
}

std::string NewName(Dice& dice, bool folder) {
  // The parts then make a name such as "./" + "a" + "//" + "data" + "/", which is "./a//data/".
  // Some folders go without the last slash, so a folder's record can carry a file's name.
  std::string name = dice.Pick(std::vector<std::string>{"", "", "", "/", "./", "//", "/./"});
  const size_t depth = 1 + dice.Below(3);
  for (size_t i = 0; i < depth; ++i) {
    if (i > 0) name += dice.Chance(10) ? "//" : "/";
    name += NamePart(dice);
  }
  if (folder && !dice.Chance(15)) name += "/";
  if (dice.Chance(8)) {
    // The lengths are given because a string made from the bare literal would end at its first
    // zero byte.
    name += dice.Pick(std::vector<std::string>{std::string("\0.txt", 5), std::string("\0", 1),
                                               std::string("\0/../x", 6), std::string("\0/", 2)});
  }
  return name;
}

// Another spelling of `name`: its case changed, or a "./" or "/" before it.
std::string Variant(Dice& dice, std::string name) {
  switch (dice.Below(4)) {
    case 0:
      for (char& c : name) {
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
      }
      return name;
    case 1:
      return "./" + name;
    case 2:
      return "/" + name;
    default:
      return name;
  }
}

// An entry's bytes. Bytes at random may hold any character, so where they
// would reach a terminal (-p) only the generator's own words are used, the
// characters of which the model knows.
std::string Content(Dice& dice, bool known_characters) {
  // At least one byte: MakeArchive draws positions and sizes below these lengths, so they must be
  // above zero.
  const size_t length = 1 + dice.Below(dice.Chance(20) ? 40000 : 1500);
  std::string bytes;
  if (!known_characters && dice.Chance(30)) {
    for (size_t i = 0; i < length; ++i) bytes.push_back(static_cast<char>(dice.Below(256)));
    return bytes;
  }
  const std::vector<std::string> words = {
      "gate ",   "dawn\r\n", "road\n",       "\t",       "\x1B]0;owned\x07",
      "\x1B[2J", "cr\r",     "\xE2\x80\xAE", "\xC3\xBC", "\xE9"};
  while (bytes.size() < length) bytes += dice.Pick(words);
  // This can cut the last word inside a character: length 1 with the word "\xE2\x80\xAE" leaves
  // the single byte E2.
  bytes.resize(length);
  return bytes;
}

struct Planned {
  Record record;
  std::string damage;  // "" when sound
};

// An archive of 1 to `most` entries, with their records as written and a
// word on each.
std::string MakeArchive(Dice& dice, size_t most, bool known_characters,
                        std::vector<Planned>& planned) {
  // One method serves the whole archive. `planned` has to come in empty, since every record in it
  // is written at the end.
  const uint8_t method = dice.Chance(50) ? kZlib : kStored;
  std::string data;
  const size_t count = 1 + dice.Below(most);
  for (size_t i = 0; i < count; ++i) {
    Planned p;
    const bool folder = dice.Chance(20);
    // Each round adds one to `planned`, so from the second on there is an earlier name to vary.
    // Whether the entry is a folder was drawn apart from that name, so "data/" can come back as an
    // entry with content.
    if (i > 0 && dice.Chance(20)) {
      p.record.name = Variant(dice, planned[dice.Below(planned.size())].record.name);
    } else {
      for (;;) {
        p.record.name = NewName(dice, folder);
        const Place place = PlaceOf(p.record.name);
        if (place.unsafe || !place.parts.empty()) break;
      }
    }
    if (folder) {
      switch (dice.Below(3)) {
        case 0:
          break;
        case 1:
          p.record.size = 0, p.record.packed_size = 4, p.record.offset = 5;
          break;
        default:
          p.record.size = 7, p.record.packed_size = 0;
          break;
      }
      planned.push_back(p);
      continue;
    }
    const std::string content = Content(dice, known_characters);
    std::string stored =
        method == kZlib ? Deflate(content, static_cast<int>(dice.Below(10))) : content;
    p.record.size = static_cast<uint32_t>(content.size());
    p.record.packed_size = static_cast<uint32_t>(stored.size());
    // Damage changes the record's numbers or flips bits in place and leaves the length of `stored`
    // alone, so the offsets of later entries stay right.
    if (dice.Chance(25)) {
      // Stored entries have kinds 0 to 2, deflated ones 0 to 4. With known characters a deflated
      // kind 2 becomes a wrong checksum.
      const size_t kind = dice.Below(method == kZlib ? 5 : 3);
      const uint32_t more = 1 + static_cast<uint32_t>(dice.Below(50));
      if (kind == 0) {
        p.damage = "offset past the end";
      } else if (method == kStored && kind == 1) {
        p.damage = "Size larger than PackedSize";
        p.record.size += more;
      } else if (method == kStored) {
        p.damage = "Size smaller than PackedSize";
        p.record.size = 1 + static_cast<uint32_t>(dice.Below(p.record.size));
      } else if (kind == 1) {
        p.damage = "stream cut";
        p.record.packed_size = static_cast<uint32_t>(dice.Below(stored.size()));
        if (p.record.packed_size == 0) p.record.packed_size = 1;
      } else if (kind == 2 && !known_characters) {
        p.damage = "bit flipped";
        stored[dice.Below(stored.size())] ^= static_cast<char>(1 << dice.Below(8));
      } else if (kind <= 3) {
        // (A flipped bit inflates to bytes at random: not where they would
        // reach a terminal, see Content.)
        p.damage = "wrong checksum";
        // A zlib stream ends in a four-byte checksum of the inflated data. A bit flipped there
        // leaves the content as it was and makes only the check fail.
        stored[stored.size() - 1 - dice.Below(4)] ^= 0x10;
      } else {
        p.damage = "Size lies";
        // Subtracts only when something is left: with `more` 40, size 100 becomes 140 or 60, while
        // size 30 can only become 70 and does not wrap below zero.
        p.record.size =
            dice.Chance(50) || p.record.size <= more ? p.record.size + more : p.record.size - more;
      }
    }
    // Offsets count from the start of the file, past its 5-byte header: after 120 packed bytes at
    // 5, the next entry begins at 125.
    p.record.offset =
        p.damage == "offset past the end" ? 0xFFFFFF00u : static_cast<uint32_t>(5 + data.size());
    data += stored;
    planned.push_back(p);
  }
  std::vector<Record> records;
  for (const Planned& p : planned) records.push_back(p.record);
  return WriteArchive(method, data, records);
}

std::string JoinPath(const std::string& folder, const std::string& name) {
  return folder.empty() ? name : folder + "/" + name;
}

// Adds `path` holding `what` with the folders above it, unless something
// else is in the way; true when added.
bool AddToTree(Tree& tree, const std::string& path, const std::string& what) {
  // Anything at `path` itself refuses, a folder too. The folders above are checked in a first pass
  // and written in a second, so a refusal leaves the tree as it was. For "a/b/c" both passes visit
  // "a" and "a/b".
  if (tree.count(path) != 0) return false;
  for (size_t slash = path.find('/'); slash != std::string::npos;
       slash = path.find('/', slash + 1)) {
    const auto at = tree.find(path.substr(0, slash));
    if (at != tree.end() && at->second != kFolder) return false;
  }
  for (size_t slash = path.find('/'); slash != std::string::npos;
       slash = path.find('/', slash + 1)) {
    tree[path.substr(0, slash)] = kFolder;
  }
  tree[path] = what;
  return true;
}

// The target is relative to the link's own folder, so each slash in the path is one step up: a
// link at "out/a/b" gets "../../sentinel".
std::string LinkToSentinel(const std::string& path) {
  std::string up;
  for (char c : path) {
    if (c == '/') up += "../";
  }
  return "<symlink to " + up + "sentinel>";
}

}  // namespace

std::string Quoted(const std::string& bytes) {
  std::string out = "\"";
  for (char c : bytes) {
    const uint8_t b = static_cast<uint8_t>(c);
    if (c == '"' || c == '\\') {
      out += '\\';
      out += c;
    } else if (b < 0x20 || b >= 0x7F) {
      char hex[8];
      // The two quotes end the literal and start another, so that a hex digit after the escape is
      // not taken into it: bytes 1B 32 give \x1B""2. Six characters and the terminating zero fit
      // in `hex`.
      std::snprintf(hex, sizeof hex, "\\x%02X\"\"", b);
      out += hex;
    } else {
      out += c;
    }
  }
  return out + "\"";
}

Case GenerateCase(uint64_t seed) {
  Dice dice(seed);
  Case c;
  c.seed = seed;
  Tree& tree = c.scene.before;
  // The links put in entries' places point at this file, so a program that writes through one
  // changes these bytes.
  tree["sentinel"] = "sentinel\n";

  // 0 to 54 extracts, 55 to 69 tests, 70 to 81 prints entries, 82 to 91 lists and 92 to 99 lists
  // as JSON. The range in known_characters has to match the one that adds -p below.
  const size_t mode = dice.Below(100);
  const bool terminal = dice.Chance(mode < 92 ? 15 : 20);
  const bool known_characters = terminal && mode >= 70 && mode < 82;
  std::string description;
  // The method is read from the archive's first byte in the tree, so the archive must be there
  // before this is called.
  const auto describe = [&](const std::string& archive, const std::vector<Planned>& planned) {
    description += "\n" + archive + " " + (tree[archive][0] == kZlib ? "zlib" : "store") + ":";
    for (const Planned& p : planned) {
      description += "\n  " + Quoted(p.record.name) + " offset " + std::to_string(p.record.offset) +
                     " size " + std::to_string(p.record.size) + " packed " +
                     std::to_string(p.record.packed_size) +
                     (p.damage.empty() ? "" : ", " + p.damage);
    }
  };
  std::vector<Planned> first;
  tree["a.pak"] = MakeArchive(dice, 6, known_characters, first);
  describe("a.pak", first);
  if (dice.Chance(6)) {
    // Cut inside its directory: a count or a record runs past the end.
    std::string& file = tree["a.pak"];
    // The header holds the directory's offset in bytes 1 to 4, lowest first: 10 01 00 00 is 272.
    // The casts to uint8_t keep bytes from 80 up from turning negative.
    const size_t directory = static_cast<uint8_t>(file[1]) | static_cast<uint8_t>(file[2]) << 8 |
                             static_cast<uint8_t>(file[3]) << 16 |
                             static_cast<size_t>(static_cast<uint8_t>(file[4])) << 24;
    // Keeps the data before the directory whole and loses at least the directory's last byte.
    // `first` still lists every record.
    file.resize(directory + dice.Below(file.size() - directory));
    description += "\n  (cut to " + std::to_string(file.size()) + " bytes, inside its directory)";
  }
  std::vector<std::string> names = {"a.pak"};
  if (dice.Chance(25)) {
    const std::string second = dice.Chance(50) ? "b.pak" : "-b.pak";
    std::vector<Planned> planned;
    tree[second] = MakeArchive(dice, 3, known_characters, planned);
    describe(second, planned);
    names.push_back(second);
    if (dice.Chance(30) && second == "b.pak") names = {"*.pak"};
  }
  if (dice.Chance(8)) names.push_back("missing.pak");
  if (dice.Chance(5)) {
    tree["notes.txt"] = "not an archive";
    names.push_back("notes.txt");
  }
  if (dice.Chance(5)) {
    // A file or folder the header test rejects for another reason.
    const size_t which = dice.Below(3);
    const std::string name = which == 0 ? "short.pak" : which == 1 ? "far.pak" : "folder.pak";
    if (which == 0) tree[name] = "ab";
    // Bytes 1 to 4 become FF 01 00 00, a directory offset of 511, beyond the end of this small
    // file. The count is needed because the literal holds zero bytes.
    if (which == 1) tree[name] = WriteArchive(kStored, "data", {}).replace(1, 4, "\xFF\x01\0\0", 4);
    if (which == 2) tree[name] = kFolder;
    names.push_back(name);
  }

  // The options.
  std::vector<std::vector<std::string>> options;  // each as its spellings
  bool extracting = false, json = false;
  if (mode < 55) {
    extracting = true;
  } else if (mode < 70) {
    options.push_back({"-t", "--test"});
  } else if (mode < 82) {
    options.push_back({"-p", "--stdout"});
  } else if (mode < 92) {
    options.push_back({"-l", "--list"});
    if (dice.Chance(35)) options.push_back({"-0", "--null"});
  } else {
    options.push_back({"-l", "--list"});
    options.push_back({"--json"});
    json = true;
  }
  std::string output_folder;
  if (extracting && dice.Chance(25)) options.push_back({"-n", "--keep"});
  if (extracting && dice.Chance(30)) options.push_back({"--backup"});
  if (extracting && dice.Chance(20)) {
    output_folder = "out";
    // Mostly a folder; else missing, or a file.
    const size_t what = dice.Below(100);
    if (what < 80) tree["out"] = kFolder;
    if (what >= 92) tree["out"] = "a file where -C's folder goes";
    if (what >= 80) description += what < 92 ? "\nno folder out" : "\nout is a file";
    options.push_back({"-C"});
  }
  if (!json && dice.Chance(25)) options.push_back({"-q", "--quiet"});
  if (dice.Chance(12)) options.push_back({"--names=cp1252"});
  std::vector<std::pair<char, std::string>> patterns;
  if (dice.Chance(35)) {
    const size_t count = 1 + dice.Below(2);
    for (size_t i = 0; i < count; ++i) {
      // Patterns are drawn from a.pak's own names, so that they tend to match something.
      const Place place = PlaceOf(first[dice.Below(first.size())].record.name);
      std::string pattern;
      switch (dice.Below(5)) {
        case 0:
          pattern = place.pattern_name;
          break;
        case 1:
          pattern = place.parts.empty() ? "*" : place.parts[0] + "/";
          break;
        case 2:
          pattern = "*.txt";
          break;
        case 3:
          pattern = "/" + place.pattern_name;
          break;
        default:
          // The second half of the name behind a star: "data/s.txt" gives "*s.txt".
          pattern = "*" + place.pattern_name.substr(place.pattern_name.size() / 2);
          break;
      }
      // A pattern may become an argument of its own, where a leading dash would look like an
      // option.
      if (pattern.empty() || pattern[0] == '-') pattern = "*";
      patterns.push_back({dice.Chance(60) ? 'x' : 'i', pattern});
    }
  }
  c.scene.stdout_terminal = terminal;

  // The command line: options apart, long, or bundled.
  // Each group is one option with its value; the names go between two.
  std::vector<std::vector<std::string>> groups;
  // Two-character options may be gathered here, so that -l, -0 and -q become "-l0q". -C is handled
  // apart because its value has to stay with it.
  std::string bundle = "-";
  for (const auto& spellings : options) {
    if (spellings[0] == "-C") {
      groups.push_back(dice.Chance(50) ? std::vector<std::string>{"-C", "out"}
                                       : std::vector<std::string>{"-Cout"});
    } else if (spellings[0].size() == 2 && dice.Chance(40)) {
      bundle += spellings[0][1];
    } else {
      groups.push_back({dice.Pick(spellings)});
    }
  }
  if (bundle.size() > 1) groups.push_back({bundle});
  for (const auto& [letter, pattern] : patterns) {
    const std::string word = letter == 'i' ? "include" : "exclude";
    switch (dice.Below(3)) {
      case 0:
        groups.push_back({std::string("-") + letter + pattern});
        break;
      case 1:
        groups.push_back({"--" + word + "=" + pattern});
        break;
      default:
        groups.push_back({std::string("-") + letter, pattern});
    }
  }
  if (dice.Chance(3)) groups.push_back({dice.Pick(std::vector<std::string>{"-z", "-tz", "-old"})});
  // The names go in as one group, before, between or after the others, so they stay together and
  // in order.
  groups.insert(groups.begin() + static_cast<std::ptrdiff_t>(dice.Below(groups.size() + 1)), names);
  std::vector<std::string> arguments;
  for (const auto& group : groups) arguments.insert(arguments.end(), group.begin(), group.end());
  c.scene.arguments = arguments;

  // The tree already there, at the places of a.pak's entries.
  const std::string output = JoinPath(output_folder, "a");
  const auto root = tree.find(output_folder);
  if (!output_folder.empty() && (root == tree.end() || root->second != kFolder)) {
    // Nothing goes below a -C folder that is not there.
  } else if (dice.Chance(3)) {
    tree[output] = "a file where the output folder goes";
    description += "\nalready there: a file at " + output;
  } else if (dice.Chance(55)) {
    const std::string file = tree["a.pak"];
    const uint8_t method = static_cast<uint8_t>(file[0]);
    for (const Planned& p : first) {
      const Place place = PlaceOf(p.record.name);
      if (place.unsafe || place.parts.empty() || !dice.Chance(50)) continue;
      std::string path = output;
      for (const std::string& part : place.parts) path = JoinPath(path, part);
      if (path.size() > 2000) continue;
      // Common file systems take names of at most 255 bytes, so an entry with the 300-byte
      // component gets nothing put in its place.
      bool long_part = false;
      for (const std::string& part : place.parts) long_part |= part.size() > 255;
      if (long_part) continue;
      // The bytes are read through the record, damage included, so "the same bytes" means what the
      // model gets from this entry, not the content first drawn.
      const EntryData data = ReadEntryData(file, method, p.record);
      const std::vector<std::string> kinds = {"the same bytes",
                                              "other bytes",
                                              "shorter",
                                              "longer",
                                              "a symbolic link",
                                              "a folder",
                                              "a file above",
                                              "the same bytes, read-only",
                                              "other bytes, read-only",
                                              "a named pipe",
                                              "a hard link",
                                              "a hard link, the same bytes",
                                              "a link above"};
      const std::string kind = dice.Pick(kinds);
      // Stays false when AddToTree refuses, and for the two "above" kinds when the name has a
      // single part.
      bool added = false;
      if (kind == "a file above" && place.parts.size() > 1) {
        path = path.substr(0, path.rfind('/'));
        added = AddToTree(tree, path, "in the way");
      } else if (kind == "a folder") {
        added = AddToTree(tree, path + "/keep", "kept");
      } else if (kind == "a symbolic link") {
        added = AddToTree(tree, path, LinkToSentinel(path));
      } else if (kind == "a link above" && place.parts.size() > 1) {
        // The entry's first folder is a link to a folder elsewhere.
        path = JoinPath(output, place.parts[0]);
        // "linked" lies at the top of the tree, so "out/a/data" links to "../../linked". It is
        // added once, so a case has at most one such link.
        std::string up;
        for (char ch : path) {
          if (ch == '/') up += "../";
        }
        added = tree.count("linked") == 0 && AddToTree(tree, path, "<symlink to " + up + "linked>");
        if (added) tree["linked"] = kFolder;
      } else if (kind == "a named pipe") {
        // SnapshotTree gives a pipe this same text, so the two trees can be compared.
        added = AddToTree(tree, path, "<special>");
      } else if (kind.compare(0, 11, "a hard link") == 0) {
        // One file with two names: the tree lists the bytes under both, and other_names tells
        // which paths belong together. The map's size numbers them, from other-name-0.
        const std::string bytes = kind == "a hard link" ? "the user's own bytes" : data.bytes;
        const std::string other = "other-name-" + std::to_string(c.scene.other_names.size());
        added = tree.count(other) == 0 && AddToTree(tree, path, bytes);
        if (added) {
          tree[other] = bytes;
          c.scene.other_names[path] = other;
        }
      } else if (kind.compare(0, 14, "the same bytes") == 0) {
        added = AddToTree(tree, path, data.bytes);
      } else if (kind == "shorter") {
        added = AddToTree(tree, path, data.bytes.substr(0, data.bytes.size() / 2));
      } else if (kind == "longer") {
        added = AddToTree(tree, path, data.bytes + "and more");
      } else if (kind.compare(0, 11, "other bytes") == 0) {
        added = AddToTree(tree, path, "the user's own bytes");
      }
      if (!added) continue;
      // Marked only once added, as the path may otherwise belong to something placed earlier.
      if (kind.find("read-only") != std::string::npos) c.read_only.insert(path);
      description += "\nalready there: " + kind + " at " + Quoted(path);
    }
  }
  std::string command = "quorvane";
  for (const std::string& argument : arguments) command += " " + Quoted(argument);
  c.description = "seed " + std::to_string(seed) + ": " + command +
                  (c.scene.stdout_terminal ? " (stdout a terminal)" : "") + description;
  return c;
}

}  // namespace model
