/*
 * Makes the bytes of synthetic game files, repeatable from a seed. AppendContent seeds a Random
 * from the file seed and the piece's offset, then hands it to the generator for the wanted kind.
 * The generator appends whole units (a function, a row, a submesh) until the string reaches a
 * target length, and AppendContent cuts off what runs over. Some generators also take the offset,
 * to write a file header only at byte 0 or, for images, to find the pixel to resume at. Everything
 * in a piece draws from that one Random in sequence, so adding, dropping or reordering a draw
 * changes the bytes that follow.
 */
#include "bench/content.h"

#include <cstring>

namespace bench {
namespace {

// Words are drawn by index, so adding, removing or reordering entries changes the names and text
// that existing seeds give.
const char* const kWords[] = {
    "actor",  "ammo",    "anchor",  "archer",  "armor",  "arrow",  "ash",    "aura",   "axe",
    "badge",  "banner",  "barrel",  "bastion", "beast",  "bell",   "blade",  "blight", "bloom",
    "bolt",   "bone",    "boots",   "boss",    "bow",    "brace",  "bridge", "brute",  "cage",
    "camp",   "candle",  "cannon",  "cape",    "castle", "cave",   "chain",  "chest",  "cinder",
    "claw",   "cliff",   "cloak",   "coin",    "copper", "core",   "crest",  "crow",   "crown",
    "crypt",  "crystal", "cursor",  "dagger",  "damage", "dawn",   "delay",  "depth",  "dialog",
    "door",   "dragon",  "drake",   "dune",    "dust",   "ember",  "enemy",  "effect", "elixir",
    "event",  "fang",    "feather", "fern",    "field",  "flame",  "flask",  "fog",    "forge",
    "fort",   "frost",   "gate",    "gem",     "ghost",  "giant",  "glade",  "glyph",  "goblin",
    "gold",   "grave",   "guard",   "guild",   "hall",   "hammer", "harbor", "hawk",   "health",
    "helm",   "herb",    "hero",    "hide",    "hill",   "horn",   "hound",  "hunter", "ice",
    "idol",   "inn",     "iron",    "ivy",     "jade",   "jewel",  "keep",   "key",    "king",
    "knight", "lake",    "lance",   "lantern", "leaf",   "level",  "light",  "lock",   "lord",
    "loot",   "mage",    "mana",    "map",     "marsh",  "mask",   "mead",   "mine",   "mist",
    "moon",   "moss",    "mound",   "name",    "night",  "node",   "oak",    "oath",   "orb",
    "ore",    "owl",     "pact",    "path",    "peak",   "pike",   "pine",   "plate",  "player",
    "portal", "potion",  "quest",   "quiver",  "rage",   "raven",  "reef",   "relic",  "ring",
    "river",  "road",    "robe",    "rock",    "rogue",  "root",   "rune",   "sage",   "salt",
    "scale",  "scroll",  "seal",    "shade",   "shard",  "shield", "shore",  "shrine", "sigil",
    "silver", "skill",   "skull",   "slot",    "smoke",  "snake",  "spear",  "spell",  "spider",
    "spire",  "staff",   "stone",   "storm",   "sword",  "tavern", "thorn",  "throne", "tide",
    "timer",  "token",   "tomb",    "torch",   "totem",  "tower",  "trap",   "tree",   "troll",
    "valley", "vault",   "veil",    "venom",   "vine",   "void",   "wall",   "wand",   "ward",
    "water",  "wave",    "well",    "wheel",   "wind",   "wing",   "wisp",   "witch",  "wolf",
    "wood",   "worm",    "wraith",  "wyrm",    "yard",   "yew",    "zone",   "zeal",
};
constexpr size_t kWordCount = sizeof(kWords) / sizeof(kWords[0]);

// The names one piece of text uses. Scripts and data files repeat a few
// dozen names over and over, which is much of why they deflate so well.
class Vocabulary {
 public:
  // Picks with replacement, so a word can fill several of the 40 slots. Construction already draws
  // from the shared Random, which has to outlive this object because only a reference is kept.
  explicit Vocabulary(Random& random) : random_(random) {
    for (const char*& word : words_) word = kWords[random.Below(kWordCount)];
  }

  const char* Word() { return words_[random_.Below(kSize)]; }

  // Gives one word or, 60 times in 100, two joined by an underscore; both come from the same 40,
  // so "gate_gate" is possible.
  void AppendName(std::string& out) {
    out += Word();
    if (random_.Percent(60)) {
      out += '_';
      out += Word();
    }
  }

  // The count is drawn once, before the first word, and spaces go only between words.
  void AppendWords(std::string& out, uint64_t low, uint64_t high) {
    for (uint64_t i = 0, count = random_.Between(low, high); i < count; ++i) {
      if (i != 0) out += ' ';
      out += Word();
    }
  }

 private:
  static constexpr size_t kSize = 40;
  Random& random_;
  const char* words_[kSize];
};

void AppendNumber(std::string& out, uint64_t number) { out += std::to_string(number); }

void AppendDecimal(Random& random, std::string& out) {
  AppendNumber(out, random.Below(1000));
  const uint64_t hundredths = random.Below(100);
  // Pads to two digits: 7 must come out as ".07", since ".7" would be a different number, while 42
  // comes out as ".42".
  out += hundredths < 10 ? ".0" : ".";
  AppendNumber(out, hundredths);
}

// Writes a line template out: "{n}" is a name, "{s}" a number below 100,
// "{i}" one below 1000, "{d}" a decimal and "{w}" a few words; everything
// else stands as it is.
void AppendTemplate(Random& random, Vocabulary& names, const char* text, std::string& out) {
  for (; *text != '\0'; ++text) {
    // The tests run left to right, so text[2] is read only once text[1] is known not to be the
    // terminator. A brace that opens no placeholder is copied as it is, like the first one in "{
    // {n} = {s}", which is followed by a space.
    if (text[0] != '{' || text[1] == '\0' || text[2] != '}') {
      out += *text;
      continue;
    }
    switch (text[1]) {
      case 'n':
        names.AppendName(out);
        break;
      case 's':
        AppendNumber(out, random.Below(100));
        break;
      case 'i':
        AppendNumber(out, random.Below(1000));
        break;
      case 'd':
        AppendDecimal(random, out);
        break;
      case 'w':
        names.AppendWords(out, 1, 5);
        break;
      // An unknown letter keeps its braces: all three characters are copied, and nothing is drawn.
      default:
        out.append(text, 3);
        break;
    }
    // Together with the loop's own step this moves past the three characters of the placeholder.
    text += 2;
  }
}

const char* const kLuaStatements[] = {
    "  local {n} = {n}.{n} or {s}\n",
    "  if {n} > {i} then\n    {n}.{n}({n}, \"{w}\")\n  end\n",
    "  for i = 1, #{n} do\n    {n}[i] = {n}[i] * {d}\n  end\n",
    "  {n}:{n}(\"{n}\", {s})\n",
    "  self.{n} = { {n} = {s}, {n} = \"{n}\" }\n",
    "  {n} = {n} + {s}\n",
};

// `end` is a length of `out` as a whole, not a number of bytes to add. It is tested only between
// functions, so the last one usually runs past it and the caller trims it. Each call builds its
// own vocabulary.
void AppendLua(Random& random, std::string& out, size_t end) {
  Vocabulary names(random);
  while (out.size() < end) {
    out += "-- ";
    names.AppendWords(out, 3, 9);
    out += random.Percent(70) ? "\nlocal function " : "\nfunction ";
    names.AppendName(out);
    out += '(';
    // Zero to three parameters, with commas only between them.
    for (uint64_t i = 0, count = random.Below(4); i < count; ++i) {
      if (i != 0) out += ", ";
      out += names.Word();
    }
    out += ")\n";
    for (uint64_t i = 0, count = random.Between(2, 10); i < count; ++i) {
      AppendTemplate(
          random, names,
          kLuaStatements[random.Below(sizeof(kLuaStatements) / sizeof(kLuaStatements[0]))], out);
    }
    out += "end\n\n";
  }
}

void AppendCsv(Random& random, std::string& out, size_t end) {
  Vocabulary names(random);
  const uint64_t columns = random.Between(4, 9);
  out += "id";
  for (uint64_t column = 1; column < columns; ++column) {
    out += ',';
    out += names.Word();
  }
  out += '\n';
  // Ids start at a random number and rise by one per row, so neighbouring rows share most of their
  // leading digits.
  for (uint64_t id = random.Below(100000); out.size() < end; ++id) {
    AppendNumber(out, id);
    for (uint64_t column = 1; column < columns; ++column) {
      out += ',';
      // The type hangs on the column number alone, so a column keeps it in all rows: columns 1 and
      // 5 hold integers, 2 and 6 decimals, 3 and 7 booleans, 4 and 8 names.
      switch (column % 4) {
        case 0:
          names.AppendName(out);
          break;
        case 1:
          AppendNumber(out, random.Below(1000));
          break;
        case 2:
          AppendDecimal(random, out);
          break;
        default:
          out += random.Percent(50) ? "true" : "false";
          break;
      }
    }
    out += '\n';
  }
}

void AppendXml(Random& random, uint64_t offset, std::string& out, size_t end) {
  Vocabulary names(random);
  // Only the piece at byte 0 opens the document; later pieces go straight on with entities.
  if (offset == 0) out += "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<entities>\n";
  for (uint64_t id = random.Below(100000); out.size() < end; ++id) {
    out += "<entity id=\"";
    AppendNumber(out, id);
    AppendTemplate(random, names, "\" class=\"{n}\">\n", out);
    for (uint64_t i = 0, count = random.Between(1, 5); i < count; ++i) {
      AppendTemplate(random, names, "  <property name=\"{n}\" value=\"{i}\"/>\n", out);
    }
    // The choice of template is an argument, so its draw comes before the draw for the name inside
    // it.
    AppendTemplate(random, names,
                   random.Percent(80) ? "  <component type=\"{n}\" enabled=\"true\"/>\n"
                                      : "  <component type=\"{n}\" enabled=\"false\"/>\n",
                   out);
    AppendTemplate(random, names, "  <position x=\"{d}\" y=\"{d}\" z=\"{d}\"/>\n</entity>\n", out);
  }
}

// Shifting puts the low byte first whatever the host's byte order: 0x1234 becomes 34 12. Bits
// above the lowest 16 are dropped.
void AppendLe16(std::string& out, uint32_t value) {
  const char bytes[2] = {static_cast<char>(value), static_cast<char>(value >> 8)};
  out.append(bytes, 2);
}

void AppendLe32(std::string& out, uint32_t value) {
  AppendLe16(out, value & 0xFFFF);
  AppendLe16(out, value >> 16);
}

// Floats go out as their IEEE bits; only exact operations make them, so they
// are the same everywhere.
void AppendFloat(std::string& out, float value) {
  // Copying the bytes reads the float's representation without breaking the aliasing rules, as a
  // pointer cast would. 1.0f is 0x3F800000 and goes out as 00 00 80 3F.
  uint32_t bits;
  std::memcpy(&bits, &value, sizeof bits);
  AppendLe32(out, bits);
}

// One grid of vertices (position, normal, texture coordinates) over a
// rolling height field, then its triangles as 16-bit indices.
void AppendSubmesh(Random& random, std::string& out) {
  // At most 40 a side means at most 1,600 vertices, so every index fits the 16 bits AppendLe16
  // keeps. The lower bound keeps side - 1, a divisor below, above zero.
  const uint32_t side = static_cast<uint32_t>(random.Between(8, 40));
  const uint32_t slope_i = static_cast<uint32_t>(random.Between(1, 7));
  const uint32_t slope_j = static_cast<uint32_t>(random.Between(1, 7));
  const float step = 0.25f * static_cast<float>(random.Between(1, 8));
  const float uv_step = 1.0f / static_cast<float>(side - 1);
  out += "SMSH";
  AppendLe32(out, side * side);
  // Two triangles of three indices for each grid cell: a side of 8 gives 64 vertices and 7 * 7 * 6
  // = 294 indices. The loops below must write just as many as these counts say.
  AppendLe32(out, (side - 1) * (side - 1) * 6);
  AppendLe32(out, static_cast<uint32_t>(random.Below(64)));
  for (uint32_t i = 0; i < side; ++i) {
    for (uint32_t j = 0; j < side; ++j) {
      // Runs from -32 to 31, then wraps. With slopes 3 and 5, i = 1 and j = 2 give 13 - 32 = -19,
      // a height of -0.59375 before the jitter. The cast comes before the subtraction because
      // unsigned arithmetic would wrap instead of going negative.
      const int height = static_cast<int>((i * slope_i + j * slope_j) % 64) - 32;
      AppendFloat(out, static_cast<float>(i) * step);
      AppendFloat(out, static_cast<float>(height) * 0.03125f +
                           static_cast<float>(random.Below(16)) * (1.0f / 1024));
      AppendFloat(out, static_cast<float>(j) * step);
      // One of -0.25, -0.125, 0, 0.125 and 0.25, all exact in binary.
      AppendFloat(out, static_cast<float>(static_cast<int>(random.Below(5)) - 2) * 0.125f);
      AppendFloat(out, 1.0f);
      AppendFloat(out, static_cast<float>(static_cast<int>(random.Below(5)) - 2) * 0.125f);
      AppendFloat(out, static_cast<float>(i) * uv_step);
      AppendFloat(out, static_cast<float>(j) * uv_step);
    }
  }
  for (uint32_t i = 0; i + 1 < side; ++i) {
    for (uint32_t j = 0; j + 1 < side; ++j) {
      // The cell's two triangles share the edge between corner + 1 and corner + side: with a side
      // of 8, corner 0 gives 0, 8, 1 and 1, 8, 9.
      const uint32_t corner = i * side + j;
      for (uint32_t index :
           {corner, corner + side, corner + 1, corner + 1, corner + side, corner + side + 1}) {
        AppendLe16(out, index);
      }
    }
  }
}

void AppendMesh(Random& random, uint64_t offset, std::string& out, size_t end) {
  if (offset == 0) out += "MESH";
  while (out.size() < end) AppendSubmesh(random, out);
}

// Records of 32 bytes: an id counting up, a type, flags, small numbers and
// quarter steps as floats, sometimes a reference to a recent record, and a
// name hash that does not compress.
void AppendTable(Random& random, uint64_t offset, std::string& out, size_t end) {
  static const uint32_t kFlags[] = {0, 1, 4, 5, 0x100};
  if (offset == 0) {
    out += "TBL1";
    AppendLe32(out, 32);
  }
  // Starting at 100 or more keeps the back reference below from wrapping: it reaches back 50 at
  // most, so it is never under 50, and 0 can stand for no reference.
  for (uint32_t id = static_cast<uint32_t>(random.Below(100000)) + 100; out.size() < end; ++id) {
    AppendLe32(out, id);
    AppendLe16(out, static_cast<uint32_t>(random.Below(12)));
    // The bound has to match the number of entries in kFlags.
    AppendLe16(out, kFlags[random.Below(5)]);
    AppendLe32(out, static_cast<uint32_t>(random.Below(1000)));
    AppendFloat(out, static_cast<float>(random.Below(40)) * 0.25f);
    AppendFloat(out, static_cast<float>(random.Below(500)) * 0.5f);
    AppendLe32(out, random.Percent(30) ? id - static_cast<uint32_t>(random.Between(1, 50)) : 0);
    AppendLe32(out, 0);
    AppendLe32(out, static_cast<uint32_t>(random.Next()));
  }
}

// The size and look of one picture, the same for all its pieces.
struct ImageShape {
  uint64_t width;
  uint64_t channels;  // 3 (RGB) or 4 (RGBA, alpha always opaque)
  // The mask keeps one or two low bits of noise, adding 0 to 1 or 0 to 3 to a colour value.
  uint64_t noise_mask;
  // Slopes and start are in 64ths of a level, since AppendImage shifts their sum right by 6. A
  // slope of 24 thus climbs 3 levels in 8 pixels.
  int64_t slope_x[3];
  int64_t slope_y[3];
  int64_t start[3];
};

ImageShape ShapeOf(uint64_t file_seed) {
  // Seeded from the file seed and a number that no real piece offset reaches, so all pieces of a
  // picture agree on its shape, whatever their own Random has drawn.
  Random random(DeriveSeed(file_seed, ~uint64_t{0}));
  ImageShape shape;
  shape.width = uint64_t{1} << random.Between(6, 11);
  shape.channels = random.Percent(50) ? 3 : 4;
  shape.noise_mask = random.Percent(50) ? 1 : 3;
  for (int channel = 0; channel < 3; ++channel) {
    shape.slope_x[channel] = static_cast<int64_t>(random.Below(49)) - 24;
    shape.slope_y[channel] = static_cast<int64_t>(random.Below(49)) - 24;
    shape.start[channel] = static_cast<int64_t>(random.Below(1 << 16));
  }
  return shape;
}

// Each colour channel is a triangle wave over a sloped plane, so neighbours
// differ by a level or so, plus a few bits of noise that no match can take.
void AppendImage(Random& random, uint64_t file_seed, uint64_t offset, std::string& out,
                 size_t end) {
  const ImageShape shape = ShapeOf(file_seed);
  // Finds where the piece starts, which may be in the middle of a pixel. With 3 channels and a
  // width of 64, offset 1000 is channel 1 of pixel 333, at x = 13, y = 5.
  const uint64_t pixel = offset / shape.channels;
  uint64_t channel = offset % shape.channels;
  uint64_t x = pixel % shape.width;
  uint64_t y = pixel / shape.width;
  uint64_t noise = 0;
  int noise_bits = 0;
  while (out.size() < end) {
    // Stands for the alpha channel, which skips the block below and uses up no noise.
    int value = 255;
    if (channel < 3) {
      const int64_t level =
          (static_cast<int64_t>(x) * shape.slope_x[channel] +
           static_cast<int64_t>(y) * shape.slope_y[channel] + shape.start[channel]) >>
          6;
      const int wave = static_cast<int>(level & 255);
      // One 64-bit draw serves 16 colour values, four bits each, though the mask uses two of them
      // at most.
      if (noise_bits < 4) {
        noise = random.Next();
        noise_bits = 64;
      }
      // Odd blocks of 256 levels run backwards, which joins the ends: 255 and 256 both give 255,
      // and -1 and 0 both give 0.
      value = ((level >> 8) & 1) ? 255 - wave : wave;
      // Scaling first leaves room for the noise: 255 becomes 239, and 3 more makes 242, so the
      // value cannot overflow a byte.
      value = value * 15 / 16 + static_cast<int>(noise & shape.noise_mask);
      noise >>= 4;
      noise_bits -= 4;
    }
    out += static_cast<char>(value);
    if (++channel == shape.channels) {
      channel = 0;
      if (++x == shape.width) {
        x = 0;
        ++y;
      }
    }
  }
}

void AppendMedia(Random& random, uint64_t offset, std::string& out, size_t end) {
  // The length is given because the text holds zero bytes, at which a plain C string would end.
  if (offset == 0) out.append("OggS\0\2\0\0", 8);
  // Grows eight bytes at a time, so it can pass `end` by up to seven, which the caller cuts off.
  while (out.size() < end) {
    const uint64_t word = random.Next();
    char bytes[8];
    std::memcpy(bytes, &word, sizeof bytes);
    out.append(bytes, sizeof bytes);
  }
}

// Repeats in the list are weights: images come up 3 times in 14, CSV once, the other kinds twice
// each. kMixed must stay out of it, as that keeps AppendContent's call to itself one level deep.
Content PickMixedKind(Random& random) {
  static const Content kKinds[] = {
      Content::kLua,   Content::kLua,   Content::kCsv,   Content::kXml,   Content::kXml,
      Content::kMesh,  Content::kMesh,  Content::kTable, Content::kTable, Content::kImage,
      Content::kImage, Content::kImage, Content::kMedia, Content::kMedia};
  return kKinds[random.Below(sizeof(kKinds) / sizeof(kKinds[0]))];
}

}  // namespace

const char* PickWord(Random& random) { return kWords[random.Below(kWordCount)]; }

const char* ExtensionOf(Content kind) {
  switch (kind) {
    case Content::kLua:
      return "lua";
    case Content::kCsv:
      return "csv";
    case Content::kXml:
      return "xml";
    case Content::kMesh:
      return "mesh";
    case Content::kTable:
      return "tbl";
    case Content::kImage:
      return "tex";
    case Content::kMedia:
      return "ogg";
    // Leaves the switch for the "bin" below, which also serves a value outside the enum.
    case Content::kMixed:
      break;
  }
  return "bin";
}

void AppendContent(Content kind, uint64_t file_seed, uint64_t offset, size_t size,
                   std::string& out) {
  // The offset is part of the seed, so the bytes depend on where a file is cut: writing it in
  // pieces of 1 MiB gives other content than pieces of 2 MiB. Keep the piece size fixed to get the
  // same file again.
  const uint64_t piece_seed = DeriveSeed(file_seed, offset);
  Random random(piece_seed);
  // Counted from what `out` already holds, which stays untouched, so a caller can put earlier
  // bytes in front.
  const size_t end = out.size() + size;
  switch (kind) {
    case Content::kLua:
      AppendLua(random, out, end);
      break;
    case Content::kCsv:
      AppendCsv(random, out, end);
      break;
    case Content::kXml:
      AppendXml(random, offset, out, end);
      break;
    case Content::kMesh:
      AppendMesh(random, offset, out, end);
      break;
    case Content::kTable:
      AppendTable(random, offset, out, end);
      break;
    case Content::kImage:
      AppendImage(random, file_seed, offset, out, end);
      break;
    case Content::kMedia:
      AppendMedia(random, offset, out, end);
      break;
    // The piece's seed becomes the file seed of the inner call, so an image piece gets a shape of
    // its own. The offset is passed on unchanged, so the headers tied to byte 0 appear only in a
    // first piece.
    case Content::kMixed:
      // Each piece is a file of its own kind and seed, cut in at this offset.
      AppendContent(PickMixedKind(random), piece_seed, offset, size, out);
      break;
  }
  // Only ever shortens, since the generators stop no earlier than `end`. It also removes a header
  // when `size` is smaller than that header, or zero.
  out.resize(end);
}

}  // namespace bench
